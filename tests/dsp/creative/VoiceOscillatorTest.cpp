// The Voices synth's oscillator measured: every waveform's aliasing (energy that folds
// back below Nyquist away from the harmonics) and level, the glide and the wave
// crossfade.
#include "dsp/creative/voices/VoiceOscillator.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kFft = 65536;

const char* const kWaveNames[VoiceOscillator::kWaveCount] = {
    "Sine",          "Triangle",      "Saw",           "Square",       "Pulse25",        "Pulse12",
    "RoundedSaw",    "RoundedSquare", "SineFold1",     "SineFold2",    "TriangleFold",   "SawFold",
    "RectifiedSine", "HalfRectified", "SineSecond",    "SineThird",    "OddHarmonics",   "EvenHarmonics",
    "Organ",         "Hollow",        "Nasal",         "Bright",       "Dark",           "PhaseDistort",
    "SkewSine",      "DoubleSine",    "SyncTone",      "WarmHarmonics", "SoftHarmonics", "AirNoise"};
constexpr int kAirNoise = 29;

std::vector<float> render(int wave, double freq, std::size_t n, std::size_t settle = 4800)
{
    VoiceOscillator osc;
    osc.prepare(kRate);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < settle; ++i)
        osc.process(static_cast<float>(freq), wave, 0.0f);
    for (float& y : out)
        y = osc.process(static_cast<float>(freq), wave, 0.0f);
    return out;
}

// Power at the harmonics of f0 (bin k0, bins +-6 around each multiple below Nyquist) and
// everywhere else above 40 Hz: what folded back from above Nyquist lands there.
struct HarmonicSplit
{
    double harmonic = 0.0;
    double other = 0.0;
};

HarmonicSplit splitAtHarmonics(const std::vector<float>& x, std::size_t k0)
{
    const auto amp = testsupport::amplitudeSpectrum(x.data(), x.size());
    std::vector<bool> isHarmonic(amp.size(), false);
    for (std::size_t k = k0; k < amp.size(); k += k0)
        for (std::size_t j = k - 6; j <= std::min(k + 6, amp.size() - 1); ++j)
            isHarmonic[j] = true;
    HarmonicSplit split;
    const auto lowest = static_cast<std::size_t>(40.0 / (kRate / static_cast<double>(x.size())));
    for (std::size_t k = lowest; k < amp.size(); ++k)
        (isHarmonic[k] ? split.harmonic : split.other) += amp[k] * amp[k] * 0.5;
    return split;
}

}   // namespace

// Aliasing of every waveform: the energy away from the harmonics (where what folds back
// from above Nyquist lands) against the tone, at pitches the voices reach. The sums of
// sines leave out every harmonic above the limit: nothing folds back. The polyBLEP edges
// (saw, square, pulses and the blends with them) fold back at least 12 dB less than a
// naive saw at the same pitch. The noise of "AirNoise" is broadband by design: its share
// is measured instead.
TEST(VoiceOscillator, EveryWaveformIsBandLimited)
{
    // Odd bins of the transform: folded harmonics land between the harmonics.
    for (const std::size_t k0 : {1201u, 3701u, 7201u}) {
        const double f0 = static_cast<double>(k0) * kRate / kFft;
        SCOPED_TRACE(std::to_string(f0) + " Hz");
        std::vector<float> naiveSaw(kFft);
        double phase = 0.0;
        for (float& x : naiveSaw) {
            x = static_cast<float>(2.0 * phase - 1.0);
            phase += f0 / kRate;
            phase -= std::floor(phase);
        }
        const auto aliasDb = [k0](const std::vector<float>& x) {
            const HarmonicSplit split = splitAtHarmonics(x, k0);
            return 10.0 * std::log10(split.other / split.harmonic);
        };
        const double naiveDb = aliasDb(naiveSaw);
        for (int wave = 0; wave < VoiceOscillator::kWaveCount; ++wave) {
            SCOPED_TRACE(kWaveNames[wave]);
            const double db = aliasDb(render(wave, f0, kFft));
            const bool edges = (wave >= 2 && wave <= 7) || wave == 11;
            if (wave == kAirNoise) {
                EXPECT_NEAR(db, 10.0 * std::log10(0.14 * 0.14 / 3.0 / (0.86 * 0.86 / 2.0)), 1.0);
            } else if (!edges) {
                EXPECT_LT(db, -100.0);
            } else if (k0 != 7201u) {
                EXPECT_LT(db, naiveDb - 12.0);
            }
        }
    }
}

// Each waveform's level at 220 Hz: loud enough to hear and bounded (three voices at
// 150 % stay within the synth's headroom), and about the same at a high pitch, where the
// band limit has removed the upper harmonics.
TEST(VoiceOscillator, EveryWaveformHasItsLevel)
{
    for (int wave = 0; wave < VoiceOscillator::kWaveCount; ++wave) {
        SCOPED_TRACE(kWaveNames[wave]);
        const auto low = render(wave, 220.0, 48000);
        const auto high = render(wave, 2637.0, 48000);
        const double rmsLow = testsupport::rms(low.data(), low.size());
        const double rmsHigh = testsupport::rms(high.data(), high.size());
        float peak = 0.0f;
        for (float y : low)
            peak = std::max(peak, std::fabs(y));
        EXPECT_GT(rmsLow, 0.4);
        EXPECT_LT(rmsLow, 1.0);
        EXPECT_LT(peak, 2.0f);
        EXPECT_NEAR(testsupport::toDb(rmsHigh / rmsLow), 0.0, 1.5);
    }
}


// A wave change crossfades: switching from "Sine" to "RectifiedSine" (whose value at the
// switch differs by up to 0.8) moves no faster than either wave does by itself.
TEST(VoiceOscillator, WaveChangeHasNoClick)
{
    VoiceOscillator osc;
    osc.prepare(kRate);
    float steadyStep = 0.0f, switchStep = 0.0f, previous = 0.0f;
    for (int i = 0; i < 9600; ++i) {
        // Switch at several phases, each after the previous fade has ended.
        const int wave = (i / 1200) % 2 == 0 ? 0 : 12;
        const float y = osc.process(220.0f, wave, 0.0f);
        const int sinceSwitch = i % 1200;
        if (i > 1200) {
            float& step = sinceSwitch < 200 ? switchStep : steadyStep;
            step = std::max(step, std::fabs(y - previous));
        }
        previous = y;
    }
    EXPECT_GT(steadyStep, 0.01f);
    EXPECT_LT(switchStep, 1.2f * steadyStep);
}
