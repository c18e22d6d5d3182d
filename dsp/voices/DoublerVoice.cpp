#include "dsp/voices/DoublerVoice.h"

#include "dsp/FastSine.h"
#include "dsp/voices/VoiceDelayLimits.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void DoublerVoice::prepare(double sampleRate, double lfoHz, bool isRight)
{
    line.prepare(sampleRate, kVoiceLineMs);
    shifter.prepare(sampleRate, 18.0f);
    strip.prepare(sampleRate);
    lfoStep = lfoHz / sampleRate;
    direction = isRight ? 1.0f : -1.0f;
}

void DoublerVoice::restart()
{
    line.clear();
    shifter.reset();
    strip.clear();
    smoothedDelayMs = -1.0f;
}

float DoublerVoice::process(float x, float delayMs, float pitchCents, float humanize, const VoiceModulation& m)
{
    line.write(x);
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
    const float lfo = fastSin(static_cast<float>(lfoPhase));

    const float target = std::max(0.1f, delayMs + lfo * m.delayDriftMs * (0.65f * humanize + 0.35f));
    if (smoothedDelayMs < 0.0f)
        smoothedDelayMs = target;
    smoothedDelayMs += (target - smoothedDelayMs) * m.smoothCoef;
    const float y = line.read(smoothedDelayMs, m.readBlend);

    shifter.setPitch(lfo * m.pitchDriftCents * humanize * direction + pitchCents);
    return strip.process(shifter.process(y));
}

} // namespace radiruzadir::vadorudeda::vst3
