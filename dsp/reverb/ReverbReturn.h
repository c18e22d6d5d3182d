#pragma once
// What both reverbs do around their own network, one record per reverb: the warm-up and
// fade of the reverb's switch, the smoothed panorama of its return, the return
// compressor ("Comp3") and the safety limiter. The reverb itself, what feeds it and where
// its return goes stay with the caller.

#include "core/EngineParams.h"
#include "dsp/Compressor.h"
#include "dsp/DspMath.h"
#include "dsp/SafetyLimiter.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// What the engine keeps to notice that the tail of a reverb has died away (see
// DspEngine::watchReverbTails).
struct ReverbTailWatch
{
    std::uint32_t inputBits = 0;   // the chunk's input samples OR'ed together, sign bits dropped
    bool ran = false;              // the reverb ran in this chunk
    bool silenced = false;         // the tail was cleared and nothing has come in since
    std::int64_t untilLook = 0;    // samples of silent input left before the next look at the tail

    void noteInput(float l, float r)
    {
        inputBits |= (std::bit_cast<std::uint32_t>(l) | std::bit_cast<std::uint32_t>(r)) << 1;
        ran = true;
    }
};

struct ReverbReturn
{
    // A reverb switched on starts from silence with its input ramping in over this time,
    // its return held silent until the ramp has ended.
    static constexpr double kWarmupSeconds = 0.025;
    // The return's fade in and out when the reverb is switched.
    static constexpr double kFadeSeconds = 0.03;
    // Smoothing of "Reverb A Panorama" / "Reverb B Panorama".
    static constexpr double kPanSeconds = 0.02;
    // A fade below this counts as faded out: the reverb stops, and starts from silence
    // when switched on again.
    static constexpr float kFadedOut = 1e-5f;

    // Rate constants (prepare).
    float fadeCoef = 0.0f;
    float panCoef = 0.0f;
    float limiterAttackCoef = 0.0f;
    float limiterReleaseCoef = 0.0f;
    std::int32_t warmupSamples = 1200;

    // State.
    float fade = 0.0f;          // 0..1, the return's gain from the switch
    float pan = 0.0f;           // -1..1, the smoothed panorama
    float limiterGain = 1.0f;
    bool wasOn = false;         // the switch as last seen
    bool fresh = true;          // nothing has played through the return since the reset
    std::int32_t warmup = 0;    // samples of the warm-up left
    float level = 0.0f;         // the return's mono level at its last sample, 0 while faded out
    float compMix = -1.0f;      // smoothed "Comp3" mix, 0 while off; -1: unset, snaps to its target
    Compressor compressor;
    ReverbTailWatch tailWatch;

    void prepare(double sampleRate)
    {
        fadeCoef = smootherCoefFromSeconds(sampleRate, kFadeSeconds);
        panCoef = smootherCoefFromSeconds(sampleRate, kPanSeconds);
        limiterAttackCoef = smootherCoefFromSeconds(sampleRate, SafetyLimiter::kAttackSeconds);
        limiterReleaseCoef = smootherCoefFromSeconds(sampleRate, SafetyLimiter::kReleaseSeconds);
        warmupSamples = std::max(1, static_cast<int>(sampleRate * kWarmupSeconds));
        compressor.prepare(sampleRate);
    }

    // Faded out, the switch seen as off, the limiter open, the compressor at rest.
    void reset()
    {
        fade = 0.0f;
        pan = 0.0f;
        limiterGain = 1.0f;
        wasOn = false;
        fresh = true;
        warmup = 0;
        level = 0.0f;
        compMix = -1.0f;
        compressor.reset();
        tailWatch = {};
    }

    // After an overload: the return and its limiter drop to silence and fade back in.
    void silence()
    {
        fade = 0.0f;
        pan = 0.0f;
        limiterGain = 0.0f;
    }

    // Notes the switch. True when the reverb comes on after it had faded out: the caller
    // then starts the reverb from silence. Switched on while audio plays, the return
    // warms up and fades in; on from the first sample after a reset (the plug-in starting,
    // a project loaded), it sounds at once, so that the first hit of a render gets its
    // reverb.
    bool switchedOn(bool on)
    {
        const bool starting = on && !wasOn && fade < kFadedOut;
        if (starting && fresh)
            fade = 1.0f;
        else if (starting)
            warmup = warmupSamples;
        if (starting)
            compMix = -1.0f;
        wasOn = on;
        fresh = false;
        return starting;
    }

    // One sample of the warm-up and the fade; returns the gain of the reverb's input
    // (ramping from 0 to 1 over the warm-up; kept at 1 while the return fades out after
    // the switch goes off, since a step of the input reaches the return at once).
    float advance(bool on)
    {
        if (warmup > 0)
            --warmup;
        fade += ((on && warmup == 0 ? 1.0f : 0.0f) - fade) * fadeCoef;
        if (!on && fade < kFadedOut)
            fade = 0.0f;
        if (!on || warmup == 0)
            return 1.0f;
        return 1.0f - static_cast<float>(warmup) / static_cast<float>(warmupSamples);
    }

    bool fadedOut() const { return !(fade > 0.0f); }

    // Switched off and settled: seen off, faded out to exactly 0, no warm-up left, no
    // level. Another sample of the switch off changes nothing.
    bool restsOff() const
    {
        return !wasOn && !fresh && warmup == 0 && fade == 0.0f && level == 0.0f;
    }

    // One sample of the panorama smoother toward `target`; the gains of the two sides.
    void panGains(float target, float& gainL, float& gainR)
    {
        pan += (target - pan) * panCoef;
        gainL = 1.0f - std::max(0.0f, pan);
        gainR = 1.0f + std::min(0.0f, pan);
    }

    // "Comp3" on the return while "Comp3 - Reverb A/B On" is on, keyed by the return itself
    // or, with "Comp3 Reverb Sidechain" and the bus connected, by sample i of that bus. Its
    // mix glides as the switch's fade does, so that switching it does not step the return.
    void compress(float& l, float& r, const float* sideL, const float* sideR, bool sideOn, int i,
                  const EngineParams& s)
    {
        // Off and at rest: nothing to move.
        if (!s.comp3ReverbABOn && compMix == 0.0f)
            return;
        const float target = s.comp3ReverbABOn ? s.comp3Mix : 0.0f;
        if (compMix < 0.0f)
            compMix = target;
        else
            compMix += (target - compMix) * fadeCoef;
        if (!(compMix > 1e-5f)) {
            compMix = std::max(0.0f, target);
            return;
        }
        const bool useSide = s.comp3ReverbSidechain && sideOn;
        const float kL = useSide ? readSample(sideL, i) : l;
        const float kR = useSide ? readSample(sideR, i) : r;
        float cL = l, cR = r;
        compressor.process(l, r, kL, kR, useSide, s.selfCompModel, s.comp3Threshold, s.comp3Ratio, s.comp3Attack,
                           s.comp3Release, &cL, &cR);
        l = lerp(l, cL, compMix);
        r = lerp(r, cR, compMix);
    }

    void limit(float& l, float& r) { SafetyLimiter::process(&l, &r, &limiterGain, limiterAttackCoef, limiterReleaseCoef); }

    // Whether one more sample of silence through the return, with the switch at `on`,
    // leaves every smoother and the compressor and limiter where they are and gives
    // silence: a copy takes that sample. (Any sidechain is silent when the engine asks.)
    bool restsInSilence(bool on, float panTarget, const EngineParams& s) const
    {
        ReverbReturn probe = *this;
        probe.advance(on);
        float l = 0.0f, r = 0.0f, gainL = 0.0f, gainR = 0.0f;
        probe.panGains(panTarget, gainL, gainR);
        probe.compress(l, r, nullptr, nullptr, s.comp3ReverbSidechain, 0, s);
        probe.limit(l, r);
        return warmup == 0 && probe.fade == fade && probe.pan == pan && probe.compMix == compMix &&
               probe.limiterGain == limiterGain && probe.compressor.envelope == compressor.envelope &&
               probe.compressor.gainDb == compressor.gainDb && l == 0.0f && r == 0.0f;
    }

    // The recursive state, for the engine's finiteness check.
    bool stateIsFinite() const
    {
        return allFinite({fade, pan, limiterGain, level, compMix, compressor.envelope, compressor.gainDb});
    }
};

} // namespace radiruzadir::vadorudeda::vst3
