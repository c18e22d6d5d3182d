#pragma once
// High-pass, four-band peaking bank and low-pass in series (Q 0.70710677 for the cuts).
// The low-pass sounds at every rate as it does at 48 kHz: above 48 kHz it is two
// sections (LowPassAsAt48kHz). set() is cheap when nothing changed, so callers call it on
// every settings update; a change while the strip sounds moves the sections to their new
// designs over a glide (CoefficientGlide) instead of replacing them at once.

#include "dsp/Biquad.h"
#include "dsp/CoefficientGlide.h"
#include "dsp/FittedDesigns.h"
#include "dsp/PeakingEqBank.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

struct FilterStrip
{
    double sampleRate = 48000.0;
    float highPassHz = 20.0f;
    float lowPassHz = 20000.0f;
    float gainsDb[4] = {};
    float freqsHz[4] = {250.0f, 1000.0f, 3500.0f, 8000.0f};
    Biquad highPass;
    Biquad lowPass;
    Biquad lowPassWarp;           // the low-pass's second section above 48 kHz, else the identity
    bool lowPassWarped = false;   // lowPassWarp is not the identity (or was while it glided)
    // The cut sections' glides; `gliding` while one of them runs (the bank glides its
    // bands itself).
    CoefficientGlide highPassGlide, lowPassGlide, lowPassWarpGlide;
    bool gliding = false;
    // Reads between samples (moving cubic reads) the signal passes through before the
    // strip: above 48 kHz the low-pass also takes what they lose at 48 kHz beyond what
    // they lose here (LowPassAsAt48kHz). Set before prepare.
    int cubicReadsBefore = 0;
    // The rate's low-pass designs (taken in prepare above 48 kHz; null: designLowPass).
    const LowPassAsAt48kHz* lowPassDesigns = nullptr;
    PeakingEqBank bank = [] {
        PeakingEqBank fourBand;
        fourBand.sixBand = false;
        return fourBand;
    }();

    static constexpr float kCutQ = 0.70710677f;
    // Band frequencies for callers that have none of their own.
    static constexpr float kDefaultFreqsHz[4] = {250.0f, 1000.0f, 3500.0f, 8000.0f};

    // Off the audio thread (the first strip at a rate above 48 kHz makes its tables).
    void prepare(double sampleRate);
    // Redesigns only when one of the ten values changed (a NaN always counts as a
    // change). The sections and bands move to their new designs over glideSamples
    // samples, at once for 0 (a strip that has not sounded since it was cleared).
    void set(float highPassHz, float lowPassHz, std::span<const float, 4> gainsDb,
             std::span<const float, 4> freqsHz, int glideSamples = 0);
    // Whether set would keep the strip as it is: the ten values are the ones it holds.
    bool holds(float highPassHz, float lowPassHz, std::span<const float, 4> gainsDb,
               std::span<const float, 4> freqsHz) const;
    // The state back to silence; a running glide ends at its design.
    void clear();
    // One sample's step of the cut sections' glides.
    void stepGlides();

    float process(float x)
    {
        if (gliding) [[unlikely]]
            stepGlides();
        const float y = lowPass.process(bank.process(highPass.process(x)));
        return lowPassWarped ? lowPassWarp.process(y) : y;
    }

    // x[i] = process(x[i]) for i from 0 to count - 1. While neither a glide nor the bank
    // runs, the sections run in registers without their guard against a non-finite
    // state, which is looked at once after the run: a recursion that went non-finite
    // stays so (an infinity only turns into a NaN), so a finite end means that no sample
    // met the guard. Otherwise the run is taken again with it.
    void processRun(float* x, int count)
    {
        constexpr int kMostPerPass = 64;
        if (gliding || !bank.passThrough) {
            for (int i = 0; i < count; ++i)
                x[i] = process(x[i]);
            return;
        }
        for (int start = 0; start < count; start += kMostPerPass) {
            const int length = std::min(kMostPerPass, count - start);
            float* io = x + start;
            float y[kMostPerPass];
            Biquad hp = highPass, lp = lowPass, warp = lowPassWarp;
            const auto section = [](Biquad& b, float in) {
                const float out = b.b0 * in + b.s1;
                b.s1 = b.b1 * in - b.a1 * out + b.s2;
                b.s2 = b.b2 * in - b.a2 * out;
                return out;
            };
            if (lowPassWarped) {
                for (int i = 0; i < length; ++i)
                    y[i] = section(warp, section(lp, section(hp, io[i])));
            } else {
                for (int i = 0; i < length; ++i)
                    y[i] = section(lp, section(hp, io[i]));
            }
            if (std::isfinite(hp.s1) && std::isfinite(hp.s2) && std::isfinite(lp.s1) && std::isfinite(lp.s2) &&
                std::isfinite(warp.s1) && std::isfinite(warp.s2)) {
                highPass = hp;
                lowPass = lp;
                lowPassWarp = warp;
                std::copy(y, y + length, io);
            } else {
                for (int i = 0; i < length; ++i)
                    io[i] = process(io[i]);
            }
        }
    }

private:
    void designLowPassSections(Biquad& section, Biquad& warp) const;
};

} // namespace radiruzadir::vadorudeda::vst3
