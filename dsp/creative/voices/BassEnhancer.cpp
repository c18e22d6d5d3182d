/*
 * Configures the Voices synth's per-channel bass stage. prepare stores the rate, zeroes both band
 * frequencies and clears the filters. configure then clamps the settings, redesigns a band-pass
 * only when its clamped frequency differs, and converts the boosts to the gains shape uses.
 */
#include "BassEnhancer.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void BassEnhancer::prepare(double rate)
{
    sampleRate = std::max(rate, 8000.0);
    // Designed afresh for this rate at the next configure.
    subFreqHz = bodyFreqHz = 0.0f;
    reset();
}

void BassEnhancer::reset() noexcept
{
    subBand.clear();
    bodyBand.clear();
}

void BassEnhancer::configure(bool on, float subHz, float subBoostDb, float bodyHz, float bodyBoostDb,
                             float amount) noexcept
{
    enabled = on;
    subHz = std::clamp(finiteOr(subHz, 20.0f), 20.0f, 40.0f);
    // Narrower than the record's 40..300 Hz body range: 200 Hz becomes 120.
    bodyHz = std::clamp(finiteOr(bodyHz, 80.0f), 80.0f, 120.0f);
    if (subHz != subFreqHz) {
        subFreqHz = subHz;
        designBandPass(subBand, sampleRate, subFreqHz, 1.15f);
    }
    if (bodyHz != bodyFreqHz) {
        bodyFreqHz = bodyHz;
        designBandPass(bodyBand, sampleRate, bodyFreqHz, 1.0f);
    }
    // 0 dB leaves a band out, since shape adds (gain − 1) times that band.
    subGain = dbToGain(std::clamp(finiteOr(subBoostDb, 0.0f), 0.0f, 15.0f));
    bodyGain = dbToGain(std::clamp(finiteOr(bodyBoostDb, 0.0f), 0.0f, 15.0f));
    harmonics = clamp01(finiteOr(amount, 0.0f));
}

}   // namespace radiruzadir::vadorudeda::vst3
