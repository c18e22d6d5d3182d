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

// The LFO and the delay glide by one sample; returns the LFO's value.
inline float DoublerVoice::modulate(float delayMs, float humanize, const VoiceModulation& m)
{
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
    const float lfo = fastSin(static_cast<float>(lfoPhase));

    const float target = std::max(0.1f, delayMs + lfo * m.delayDriftMs * (0.65f * humanize + 0.35f));
    if (smoothedDelayMs < 0.0f)
        smoothedDelayMs = target;
    smoothedDelayMs += (target - smoothedDelayMs) * m.smoothCoef;
    return lfo;
}

float DoublerVoice::process(float x, float delayMs, float pitchCents, float humanize, const VoiceModulation& m)
{
    line.write(x);
    const float lfo = modulate(delayMs, humanize, m);
    const float y = line.read(smoothedDelayMs, m.readBlend);

    shifter.setPitch(lfo * m.pitchDriftCents * humanize * direction + pitchCents);
    return strip.process(shifter.process(y));
}

void DoublerVoice::advanceSilent(int n, float delayMs, float pitchCents, float humanize, const VoiceModulation& m)
{
    for (int i = 0; i < n; ++i) {
        line.write(0.0f);
        const float lfo = modulate(delayMs, humanize, m);
        shifter.setPitch(lfo * m.pitchDriftCents * humanize * direction + pitchCents);
        shifter.advanceSilent();
    }
}

} // namespace radiruzadir::vadorudeda::vst3
