// The high cuts and peaking bands that sound at every engine rate as at 48 kHz: every
// setting between the fitted ones of a rate's table keeps to the 48 kHz design, and the
// engine makes its fits when it is prepared, none when its settings change (a preset
// that moves every band and cut at once costs designs only, no search).
#include "EngineFixture.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "dsp/Biquad.h"
#include "dsp/FittedDesigns.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace enginetest;
using namespace radiruzadir::vadorudeda::vst3;

namespace {

// The largest difference in dB from 100 Hz to 16 kHz (twelfth-octave steps) between the
// sections at their rate and the reference at 48 kHz.
double worstErrorDb(const Biquad& section, const Biquad& second, double fs, const Biquad& reference)
{
    double worst = 0.0;
    for (double f = 100.0; f <= 16000.0; f *= std::exp2(1.0 / 12.0))
        worst = std::max(worst, std::fabs(testsupport::toDb(gainAt(section, f, fs) * gainAt(second, f, fs) /
                                                             gainAt(reference, f, 48000.0))));
    return worst;
}

} // namespace

// Cutoffs and centres in steps of a hundredth of an octave (most of them between the
// fitted settings of the tables) at the rates of a 44.1 or 48 kHz host at 2x to 8x: the
// low-pass keeps to the 48 kHz design within 1.4 dB from 2 kHz and 0.5 dB from 10 kHz,
// a peaking band from 20 Hz up within 0.8 dB at +-12 dB, 0.4 dB at +-6 dB and 0.25 dB at
// +-3 dB (at 384 kHz a band's single-precision coefficients below 100 Hz alone are a
// tenth of a dB or two off).
TEST(FittedDesigns, EverySettingKeepsToThe48kHzDesign)
{
    const float cutQ = 0.70710677f;
    for (const double fs : {88200.0, 96000.0, 192000.0, 384000.0}) {
        for (double hz = 2000.0; hz <= 23000.0; hz *= std::exp2(0.01)) {
            Biquad section, warp, reference;
            designLowPassAsAt48kHz(section, warp, fs, static_cast<float>(hz), cutQ);
            designLowPass(reference, 48000.0, static_cast<float>(hz), cutQ);
            EXPECT_LT(worstErrorDb(section, warp, fs, reference), hz >= 10000.0 ? 0.5 : 1.4)
                << "low-pass at " << hz << " Hz, " << fs;
        }
        for (const float q : {0.8f, 0.85f})
            for (const float gainDb : {12.0f, -12.0f, 6.0f, -6.0f, 3.0f, -3.0f}) {
                const double tolerance = std::fabs(gainDb) > 6.0f ? 0.8 : std::fabs(gainDb) > 3.0f ? 0.4 : 0.25;
                for (double hz = 20.0; hz <= 23000.0; hz *= std::exp2(0.01)) {
                    Biquad section, reference;
                    designPeakingAsAt48kHz(section, fs, static_cast<float>(hz), q, gainDb);
                    designPeaking(reference, 48000.0, static_cast<float>(hz), q, gainDb);
                    EXPECT_LT(worstErrorDb(section, Biquad{}, fs, reference), tolerance)
                        << "peaking at " << hz << " Hz " << gainDb << " dB q " << q << ", " << fs;
                }
            }
    }
}

// An engine prepared at 96 kHz, then given two presets in turn that move every band and
// cut of the input EQ, the wet-bus EQ, both reverbs' EQs and the doublers' strip, and
// Reverb B's band limit, with blocks played between them: no fit is made after the
// prepare. A second engine prepared at the same rate makes none either (the tables are
// the process's).
TEST(FittedDesigns, SettingsMakeNoFitOnceTheEngineIsPrepared)
{
    using enum ParamId;
    const unsigned moved[] = {
        kSourceMidEQ60Hz, kSourceMidEQ350Hz, kSourceMidEQ750Hz, kSourceMidEQ1p5kHz, kSourceMidEQ3p2kHz,
        kSourceMidEQ7kHz, kSourceSideEQBand1, kSourceSideEQBand2, kSourceSideEQBand3, kSourceSideEQBand4,
        kSourceSideEQBand5, kSourceSideEQBand6, kSourceMidEQFrequency1, kSourceMidEQFrequency2,
        kSourceMidEQFrequency3, kSourceMidEQFrequency4, kSourceMidEQFrequency5, kSourceMidEQFrequency6,
        kSourceSideEQFrequency1, kSourceSideEQFrequency2, kSourceSideEQFrequency3, kSourceSideEQFrequency4,
        kSourceSideEQFrequency5, kSourceSideEQFrequency6, kEQInLowCut, kEQInHighCut, kMicroCloneLowCut,
        kMicroCloneHighCut, kMicroCloneEQ250, kMicroCloneEQ1kHz, kMicroCloneEQ3p5kHz, kMicroCloneEQ8kHz,
        kWetBusLowCut, kWetBusHighCut, kWetBusEQ250, kWetBusEQ1kHz, kWetBusEQ3p5kHz, kWetBusEQ8kHz,
        kPostEQSideGain1, kPostEQSideGain2, kPostEQSideGain3, kPostEQSideGain4, kPostEQMidFrequency1,
        kPostEQMidFrequency2, kPostEQMidFrequency3, kPostEQMidFrequency4, kPostEQSideFrequency1,
        kPostEQSideFrequency2, kPostEQSideFrequency3, kPostEQSideFrequency4, kReverbLowCut, kReverbHighCut,
        kReverbEQ250, kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k, kReverbBLowCut, kReverbBHighCut, kReverbBEQ250,
        kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k, kFinishReverbBandwidth};
    // Each moved parameter at a share of its range (the shares spread over it).
    auto preset = [&](double offset) {
        EngineParams p = paramsWith({{kReverbOn, 1}, {kFinishReverbOn, 1}, {kSourceEQToDirect, 1}, {kAmbience, 60}});
        int k = 0;
        for (const unsigned id : moved) {
            const auto desc = std::find_if(kParamDescs.begin(), kParamDescs.end(),
                                           [id](const ParamDesc& d) { return d.title && d.id == id; });
            EXPECT_NE(desc, kParamDescs.end()) << id;
            if (desc == kParamDescs.end())
                continue;
            const double share = std::fmod(offset + 0.37 * k++, 1.0);
            applyParamValue(p, id, static_cast<float>(desc->minValue + (desc->maxValue - desc->minValue) * share));
        }
        return p;
    };
    const double rate = 96000.0;
    const int block = 32;
    EngineRunner runner(preset(0.1), rate, block);
    const Stereo tone = [&] {
        Stereo s(static_cast<std::size_t>(block) * 200);
        s.left = s.right = testsupport::makeSine(200.0, rate, s.size(), 0.3);
        return s;
    }();
    const std::uint64_t afterPrepare = fitsMade();
    runner.run(tone);
    for (const double offset : {0.6, 0.85}) {
        runner.apply(preset(offset));
        runner.run(tone);
    }
    EXPECT_EQ(fitsMade(), afterPrepare);
    // The settings reached the bands.
    EXPECT_FLOAT_EQ(runner.engine->sourceEqMid.sixBandFreqs[5], runner.engine->settings.sourceMidEqFrequency6);

    EngineRunner second(preset(0.3), rate, block);
    EXPECT_EQ(fitsMade(), afterPrepare);
}
