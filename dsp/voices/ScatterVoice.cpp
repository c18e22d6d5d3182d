/*
 * Implements the scatter voice. prepare sizes the input line and shifter and sets the LFO rate and
 * drift direction; restart clears them so the next delay snaps. process writes the input, steps
 * the LFO, glides the delay toward a depth- and scale-multiplied target with drift, reads the line
 * and detunes it through the shifter. processRun does the same work in passes through
 * voicerun::run.
 */
#include "dsp/voices/ScatterVoice.h"

#include "dsp/FastSine.h"
#include "dsp/voices/VoiceDelayLimits.h"
#include "dsp/voices/VoiceRun.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void ScatterVoice::prepare(double sampleRate, int index, bool isRight)
{
    line.prepare(sampleRate, kScatterLineMs);
    shifter.prepare(sampleRate, 18.0f);
    // For example, index 2 at 48 kHz gives 0.117 Hz, so 0.117 / 48000 cycles per sample.
    lfoStep = (0.063 + 0.027 * index) / sampleRate;
    direction = isRight ? 1.0f : -1.0f;
}

void ScatterVoice::restart()
{
    line.clear();
    shifter.reset();
    smoothedDelayMs = -1.0f;
}

float ScatterVoice::process(float x, float delayMs, float pitchCents, float humanize, float depth,
                            const VoiceModulation& m)
{
    line.write(x);
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
    const float lfo = fastSin(static_cast<float>(lfoPhase));

    const float scaled = (1.0f + 0.35f * depth) * delayMs * delayScale;
    // The target never falls below 0.1 ms, even when the drift swings it negative.
    const float target = std::max(0.1f, scaled + lfo * m.delayDriftMs * (0.65f * humanize + 0.35f));
    // After restart the delay is -1, so it snaps to the target and the glide below moves nothing
    // on this sample.
    if (smoothedDelayMs < 0.0f)
        smoothedDelayMs = target;
    smoothedDelayMs += (target - smoothedDelayMs) * m.smoothCoef;
    const float y = line.read(smoothedDelayMs, m.readBlend);

    shifter.setPitch(lfo * m.pitchDriftCents * humanize * direction + (pitchCents + pitchOffsetCents));
    return shifter.process(y);
}

void ScatterVoice::processRun(const float* x, const float* delayMs, int count, float pitchCents, float humanize,
                              float depth, const VoiceModulation& m, float* out)
{
    using namespace lanes;
    const auto shape = [&](F8 lfo, F8 delay, F8& target, F8& cents) {
        const F8 scaled = (1.0f + 0.35f * depth) * delay * delayScale;
        const F8 drifted = scaled + lfo * m.delayDriftMs * (0.65f * humanize + 0.35f);
        target = 0.1f < drifted ? drifted : splat(0.1f);
        cents = lfo * m.pitchDriftCents * humanize * direction + (pitchCents + pitchOffsetCents);
    };
    // Passes of at most kMostPerPass samples; shape repeats process's target and pitch formulas
    // lane by lane.
    for (int start = 0; start < count; start += voicerun::kMostPerPass) {
        const int length = std::min(voicerun::kMostPerPass, count - start);
        voicerun::run(lfoPhase, lfoStep, smoothedDelayMs, line, shifter, x + start, delayMs + start, length, m, shape,
                      out + start);
    }
}

} // namespace radiruzadir::vadorudeda::vst3
