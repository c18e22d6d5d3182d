// The engine's effective settings: range clamps against the parameter table, tempo-sync
// steps at several tempos, the Dead Space laws, the pre-delay rules and the rules that
// tie settings together; then what one application derives from them.
#include "EngineFixture.h"
#include "core/EngineParamsLayout.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

using namespace enginetest;
namespace vst3 = radiruzadir::vadorudeda::vst3;
namespace testdata = radiruzadir::vadorudeda::testdata;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Settings resolved or rewritten by rules of their own (delays, pitches, pre-delay,
// oversampling), checked separately.
const std::set<unsigned> kRuleBound = {
    kMicroDelayL, kMicroDelayR, kCloneDelayL, kCloneDelayR, kScatterDelayL, kScatterDelayR, kWhisperDelayL,
    kWhisperDelayR, kMicroPitchL, kMicroPitchR, kClonePitchL, kClonePitchR, kScatterPitchL, kScatterPitchR,
    kWhisperPitchL, kWhisperPitchR, kReverbPreDelay, kOSSat};

// Fixture giving each test a fresh heap engine and the EngineParams field layout loaded as test
// data; tests hand it raw records and read back what applySettings made of them, either the
// effective settings or the state of the engine's stages.
class EngineSettings : public ::testing::Test
{
protected:
    // Runs before each test, so a setting applied in one test never carries into the next.
    void SetUp() override
    {
        engine = std::make_unique<DspEngine>();
        // Each row gives a field's byte offset, type name, parameter ID and held range, which
        // writeField, engineValue and the range test read.
        layout = testdata::loadEngineParamsLayout(recordSize);
    }

    // For tests that read the engine's stages (ambience, position, transient filters) rather than
    // its effective settings.
    void apply(const EngineParams& raw) { engine->applySettings(&raw); }

    // Returns a reference into the engine, so the next application overwrites it; read what a
    // result is needed for before applying again.
    const EngineParams& effective(const EngineParams& raw)
    {
        engine->applySettings(&raw);
        return engine->settings;
    }

    // Writes the raw number straight into the field, past applyParamValue, so values far outside
    // the parameter's range reach the engine as given. Only "float" and "int32" rows are written;
    // any other type, such as "bool", leaves the record unchanged. The int32 cast truncates toward
    // zero.
    static void writeField(EngineParams& p, const testdata::FieldRow& row, double value)
    {
        // memcpy stores the 4 bytes without treating the record's storage as a float or int32
        // object.
        auto* bytes = reinterpret_cast<unsigned char*>(&p) + row.offset;
        if (row.type == "float") {
            const float v = static_cast<float>(value);
            std::memcpy(bytes, &v, 4);
        } else if (row.type == "int32") {
            const auto v = static_cast<std::int32_t>(value);
            std::memcpy(bytes, &v, 4);
        }
    }

    // The parameter's plain value stored as the processor stores it.
    static double engineValue(const testdata::FieldRow& row, double plain)
    {
        // From a default record, applyParamValue stores the plain value the way the processor does
        // and readField reads it back, so a parameter's min and max become the field's stored
        // ends.
        EngineParams p;
        vst3::applyParamValue(p, row.id, static_cast<float>(plain));
        return testdata::readField(p, row);
    }

    std::unique_ptr<DspEngine> engine;
    std::vector<testdata::FieldRow> layout;
    std::size_t recordSize = 0;
};

}   // namespace

// Every held setting ends at the ends of its held range (its parameter's range, or its
// own; a NaN at the low end); every other numeric setting passes through unchanged,
// however far out of range.
TEST_F(EngineSettings, RangeClampsFollowTheParameterTable)
{
    using Held = testdata::FieldRow::Held;
    // held counts every held row, including rows skipped below, while clamped counts only rows
    // checked here; their equality at the end requires that no held field is skipped.
    int clamped = 0, held = 0;
    for (const testdata::FieldRow& row : layout) {
        held += row.held != Held::No ? 1 : 0;
        // Fixed fields, booleans and the rule-bound settings are left out: their effective values
        // follow their own rules, checked in the tests below.
        if (row.fixed || row.type == "bool" || kRuleBound.count(row.id))
            continue;
        SCOPED_TRACE(row.name + " (" + std::to_string(row.id) + ")");
        const vst3::ParamDesc& desc = vst3::findParamDesc(row.id);
        // By default the held ends are the parameter's range as the field stores it; Own rows
        // replace them with their own ends.
        double low = engineValue(row, desc.minValue), high = engineValue(row, desc.maxValue);
        if (row.held == Held::Own) {
            low = row.heldLow;
            high = row.heldHigh;
        }
        const bool isClamped = row.held != Held::No;

        // ±100000 for integer fields still fits in int32, so the write itself does not wrap.
        const double far = row.type == "float" ? 1e9 : 100000.0;
        for (double raw : {far, -far}) {
            // A fresh default record per probe, so only the field under test differs from default.
            EngineParams p;
            writeField(p, row, raw);
            const double got = testdata::readField(effective(p), row);
            if (isClamped)
                EXPECT_FLOAT_EQ(got, raw > 0 ? high : low) << raw;
            else
                EXPECT_FLOAT_EQ(got, raw) << raw;
        }
        // Only a float field can hold NaN; a held one must come back at its low end.
        if (isClamped && row.type == "float") {
            EngineParams p;
            writeField(p, row, std::numeric_limits<double>::quiet_NaN());
            EXPECT_FLOAT_EQ(testdata::readField(effective(p), row), low);
        }
        clamped += isClamped ? 1 : 0;
    }
    EXPECT_EQ(clamped, held);
    // Pins the number of held fields, so adding or dropping a clamp fails here.
    EXPECT_EQ(clamped, 191);
}

TEST_F(EngineSettings, TempoSyncStepsResolveAtTheClampedHostTempo)
{
    struct Case
    {
        float tempo, value, ms;
    };
    // Negative values are steps that double per step (at 120 BPM -1, -3, -5, -7 give 31.25, 125,
    // 500, 2000 ms) and scale by 120/tempo (-4 at 90 BPM: 250 × 120/90 = 333.33 ms); 400 and 999
    // BPM give the same 9.375 ms; -9 gives what -7 gives and -0.4 what -1 gives; positive values
    // are milliseconds kept between 0.05 and 120.
    const Case cases[] = {
        {120, -5, 500.0f},   {120, -1, 31.25f},  {120, -3, 125.0f},   {120, -7, 2000.0f}, {20, -7, 8000.0f},
        {400, -1, 9.375f},   {999, -1, 9.375f},  {120, -9, 2000.0f},  {120, -0.4f, 31.25f}, {90, -4, 333.3333f},
        {120, 200, 120.0f},  {120, 0.01f, 0.05f}, {120, 45.5f, 45.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tempo) + " BPM, " + std::to_string(c.value));
        EngineParams p;
        p.hostTempo = c.tempo;
        // All eight delays get the same value, so every voice must resolve by the same rule.
        for (float* d : {&p.microDelayL, &p.microDelayR, &p.cloneDelayL, &p.cloneDelayR, &p.scatterDelayL,
                         &p.scatterDelayR, &p.whisperDelayL, &p.whisperDelayR})
            *d = c.value;
        // The tolerance is relative: 1e-5 of the expected milliseconds.
        const EngineParams& e = effective(p);
        for (float d : {e.microDelayL, e.microDelayR, e.cloneDelayL, e.cloneDelayR, e.scatterDelayL, e.scatterDelayR,
                        e.whisperDelayL, e.whisperDelayR})
            EXPECT_NEAR(d, c.ms, c.ms * 1e-5f);
    }
}

TEST_F(EngineSettings, DeadSpaceStretchesDelaysAndPitches)
{
    const std::pair<float, float> delays[] = {{0.1f, 0.1f},      {1.0f, 83.70f},   {4.5f, 482.13f},
                                              {12.0f, 1238.22f}, {120.0f, 8000.0f}, {500.0f, 8000.0f}};
    const std::pair<float, float> pitches[] = {{60.0f, 728.52f}, {-2.0f, -62.94f}, {100.0f, 1052.38f}, {0.0f, 0.0f}};
    for (bool microBlast : {false, true}) {
        SCOPED_TRACE(microBlast ? "with Micro Blast Mode" : "Dead Space Mode alone");
        for (auto [in, out] : delays) {
            EngineParams p;
            p.deadSpaceMode = true;
            p.microBlastMode = microBlast;
            p.cloneDelayR = p.whisperDelayL = in;
            const EngineParams& e = effective(p);
            // Alone, Dead Space maps 1 ms to 83.70 ms and reaches 8000 ms from 120 ms up, leaving
            // 0.1 ms as it is; with Micro Blast Mode the stretch is not applied, delays are only
            // held at 120 ms and Dead Space reads back off.
            const float expected = microBlast ? std::min(in, 120.0f) : out;
            EXPECT_NEAR(e.cloneDelayR, expected, 0.01f) << in;
            EXPECT_NEAR(e.whisperDelayL, expected, 0.01f) << in;
            EXPECT_EQ(e.deadSpaceMode, !microBlast);
        }
        for (auto [in, out] : pitches) {
            EngineParams p;
            p.deadSpaceMode = true;
            p.microBlastMode = microBlast;
            // Pitches are stretched with their sign kept (-2 gives -62.94) and 0 stays 0.
            p.microPitchL = p.scatterPitchR = in;
            const EngineParams& e = effective(p);
            EXPECT_NEAR(e.microPitchL, microBlast ? in : out, 0.01f) << in;
            EXPECT_NEAR(e.scatterPitchR, microBlast ? in : out, 0.01f) << in;
        }
    }
    // Without Dead Space Mode pitches are left alone.
    EngineParams p;
    // 500 comes back unchanged: no pitch clamp applies here without Dead Space.
    p.microPitchL = 500.0f;
    EXPECT_EQ(effective(p).microPitchL, 500.0f);
}

// "Reverb A Tempo Sync" chooses between the two pre-delay settings; a synchronised
// pre-delay is held to the 4000 ms the reverb can play.
TEST_F(EngineSettings, ReverbPreDelayFollowsTheSyncSwitch)
{
    struct Case
    {
        bool sync;
        float preDelay, freePreDelay, tempo, ms;
    };
    // Sync off plays a positive pre-delay as milliseconds (18 ms), falls back to the free
    // pre-delay for a negative one (40 ms) and holds 5000 ms at 4000; sync on resolves steps at
    // the tempo (-5 at 120 BPM is 500 ms, -7 at 30 BPM is held at 4000) and reads 18 as 125 ms; a
    // free pre-delay of 0 ends at 0.05 ms.
    const Case cases[] = {
        {false, 18.0f, 40.0f, 120, 18.0f},   {true, 18.0f, 40.0f, 120, 125.0f},   {false, -5.0f, 40.0f, 120, 40.0f},
        {true, -5.0f, 40.0f, 120, 500.0f},   {true, -7.0f, 40.0f, 30, 4000.0f},   {false, 5000.0f, 40.0f, 120, 4000.0f},
        {false, -2.0f, 0.0f, 120, 0.05f},
    };
    for (const Case& c : cases) {
        EngineParams p;
        p.reverbATempoSync = c.sync;
        p.reverbPreDelay = c.preDelay;
        p.reverbAFreePreDelay = c.freePreDelay;
        p.hostTempo = c.tempo;
        EXPECT_NEAR(effective(p).reverbPreDelay, c.ms, 1e-3f)
            << "sync " << c.sync << ", pre-delay " << c.preDelay << ", free " << c.freePreDelay;
    }
}

TEST_F(EngineSettings, RulesThatTieSettingsTogether)
{
    // "Motion On" off switches the alignment variation off and parks its shape.
    EngineParams p = paramsWith({{kMotionOn, 0}, {kAlignVariationOn, 1}, {kAlignVarSafe, 1}, {kAutoPhaseAlign, 1},
                                 {kPhaseFine, 0.7f}, {kAlignVariationDepth, 12}, {kAlignVariationLfoShape, 7},
                                 {kAlignVariationAlgorithm, 33}, {kAlignVariationTorque, 90},
                                 {kAlignVariationTimeMicro, 1500}, {kAlignVariationShifting, -40}});
    // The parked values exist only in the effective copy; p still holds the given ones, which is
    // why turning Motion On back brings algorithm 33 back.
    const EngineParams& e = effective(p);
    EXPECT_FALSE(e.alignVariationOn);
    EXPECT_FALSE(e.alignVarSafe);
    EXPECT_FALSE(e.autoPhaseAlign);
    EXPECT_EQ(e.phaseFine, 0.0f);
    EXPECT_EQ(e.alignVariationDepth, 0.0f);
    EXPECT_EQ(e.alignVariationLfoShape, 1);
    EXPECT_EQ(e.alignVariationAlgorithm, 1);
    EXPECT_FLOAT_EQ(e.alignVariationTorque, 0.35f);
    EXPECT_FLOAT_EQ(e.alignVariationTimeMicro, 320.0f);
    EXPECT_FLOAT_EQ(e.alignVariationShifting, 0.5f);
    // ... and everything returns with it.
    p.motionOn = true;
    EXPECT_TRUE(effective(p).alignVariationOn);
    EXPECT_EQ(effective(p).alignVariationAlgorithm, 33);

    // The saturation factor in use.
    for (auto [in, out] : {std::pair{0, 1}, {1, 1}, {3, 2}, {5, 4}, {7, 4}, {8, 8}, {64, 8}}) {
        EngineParams q;
        // The factor in use is the largest of 1, 2, 4 and 8 not above the request: 0 gives 1, 5
        // and 7 give 4, 64 gives 8.
        q.osSat = in;
        EXPECT_EQ(effective(q).osSat, out) << in;
    }

    // "Cloud Rate" below 1 Hz reaches the stages as 1 Hz.
    EXPECT_EQ(effective(paramsWith({{kCloudRate, 0.5f}})).cloudRate, 1.0f);

    // Low-CPU caps.
    const EngineParams& lo = effective(paramsWith({{kLoCpu, 1}, {kCloudGrainCount, 36}, {kTimeSketcherGrainCount, 36},
                                                   {kCloudQuality, 2}}));
    // Low CPU caps cloud grains at 12, time-sketcher grains at 8 and cloud quality at 0; without
    // it 36 grains are kept.
    EXPECT_EQ(lo.cloudGrainCount, 12);
    EXPECT_EQ(lo.timeSketcherGrainCount, 8);
    EXPECT_EQ(lo.cloudQuality, 0);
    EXPECT_TRUE(lo.loCpu);
    EXPECT_EQ(effective(paramsWith({{kCloudGrainCount, 36}})).cloudGrainCount, 36);

    // The raw copy stays as given.
    EngineParams raw;
    raw.hostTempo = 120.0f;
    raw.microDelayL = -5.0f;
    // applySettings keeps the given record in rawSettings and the resolved one in settings: step
    // -5 at 120 BPM becomes 500 ms only in the latter.
    engine->applySettings(&raw);
    EXPECT_EQ(engine->rawSettings.microDelayL, -5.0f);
    EXPECT_FLOAT_EQ(engine->settings.microDelayL, 500.0f);
}

TEST_F(EngineSettings, AmbienceTapsAndDamping)
{
    apply(paramsWith({{kAmbienceAlgorithm, 1}, {kAmbienceDelay, 10}, {kAmbiencePreDelay, 0}, {kAmbienceDeep, 0}}));
    const float expected[8] = {6.23f, 10.28f, 15.20f, 6.19f, 12.29f, 16.38f, 22.44f, 25.32f};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(engine->ambience.tapMs[k], expected[k], 0.01f) << k;
    EXPECT_NEAR(engine->ambience.spread[0], 0.618034f, 1e-6f);
    EXPECT_NEAR(engine->ambience.spread[1], 0.41421357f, 1e-6f);

    // With delay 120, pre-delay 60 and deep 100 the last tap lands on 258 ms exactly.
    apply(paramsWith({{kAmbienceAlgorithm, 1}, {kAmbienceDelay, 120}, {kAmbiencePreDelay, 60}, {kAmbienceDeep, 100}}));
    EXPECT_NEAR(engine->ambience.tapMs[6], 253.2f, 0.05f);
    EXPECT_EQ(engine->ambience.tapMs[7], 258.0f);

    // Damping corner: 20 kHz at 0 %, 400 Hz at 100 %.
    for (auto [damping, corner] : {std::pair{0.0f, 20000.0}, {100.0f, 400.0}}) {
        apply(paramsWith({{kAmbienceDamping, damping}}));
        // A one-pole coefficient 1 - exp(-2π·fc/48000): 20 kHz gives about 0.927, 400 Hz about
        // 0.0510.
        EXPECT_NEAR(engine->ambience.dampCoef, 1.0 - std::exp(-2.0 * M_PI * corner / 48000.0), 1e-6) << damping;
    }
}

TEST_F(EngineSettings, PositionGains)
{
    apply(paramsWith({{kPositionL, -100}, {kPositionR, 100}}));
    const float hard[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(engine->positionMatrix[k], hard[k], 1e-6f) << k;
    // Centred on both sides, every entry of the matrix is the same.
    apply(paramsWith({{kPositionL, 0}, {kPositionR, 0}}));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(engine->positionMatrix[k], 0.7078f, 1e-4f) << k;
}

// "Transient Focus" 4 with "Transient Tone" +12 dB: the tone filter peaks at 4 kHz and
// the focus band lies between 2162 Hz and 7400 Hz, measured on the designed sections.
TEST_F(EngineSettings, TransientFiltersFollowFocusAndTone)
{
    apply(paramsWith({{kTransientFocus, 4}, {kTransientTone, 12}}));
    // The section is taken by value, so running a second of sine through it leaves the engine's
    // filter state untouched; RMS is taken from sample 24000 on, after the filter has settled.
    auto gainDb = [](vst3::Biquad section, double freq) {
        const auto x = sine(freq, 48000.0, 48000, 1.0);
        std::vector<float> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = section.process(x[i]);
        return 20.0 * std::log10(rmsOf(y, 24000) / rmsOf(x, 24000));
    };
    // The tone filter boosts 4 kHz by 12 dB and leaves 400 Hz flat within 0.3 dB; the focus band
    // edges sit 3 dB down at 2162.2 Hz and 7400 Hz.
    EXPECT_NEAR(gainDb(engine->transientShaper.toneFilterL, 4000.0), 12.0, 0.1);
    EXPECT_NEAR(gainDb(engine->transientShaper.toneFilterR, 400.0), 0.0, 0.3);
    EXPECT_NEAR(gainDb(engine->transientShaper.focusHighPassL, 2162.2), -3.0, 0.1);
    EXPECT_NEAR(gainDb(engine->transientShaper.focusLowPassR, 7400.0), -3.0, 0.1);
}
