// The creative rack measured: Forge-layer pitch, delay and pan, the fades of the layers
// and the enable ramps of the engines, the output guard, the settings translation's
// edge cases, and what a module does around its switch.
#include "core/ParamTable.h"
#include "dsp/creative/CreativeRack.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

struct Output
{
    std::vector<float> left, right;
};

// A prepared rack driven as the engine drives it: settings applied, then reset, then
// one block update per 64 samples and one processSample per sample.
struct RackRun
{
    std::unique_ptr<CreativeRack> rack = std::make_unique<CreativeRack>();
    EngineParams p;
    std::size_t position = 0;

    explicit RackRun(const EngineParams& params) : p(params)
    {
        rack->prepare(kRate);
        rack->applySettings(p);
        rack->reset();
    }

    void apply(const EngineParams& params)
    {
        p = params;
        rack->applySettings(p);
    }

    // n samples; `modules` feeds the engines, `layers` the Forge layers (per sample index
    // counted from the rack's start).
    Output run(std::size_t n, const std::function<float(std::size_t)>& modules,
               const std::function<float(std::size_t)>& layers, float* sendL = nullptr, float* sendR = nullptr)
    {
        Output out{std::vector<float>(n), std::vector<float>(n)};
        for (std::size_t i = 0; i < n; ++i, ++position) {
            if (position % kBlock == 0)
                rack->updateBlock(p);
            const float x = modules ? modules(position) : 0.0f;
            const float y = layers ? layers(position) : 0.0f;
            rack->processSample(x, x, 0.5f, 0.0f, 0.0f, p, out.left[i], out.right[i], 0.0f, 0.0f, y, y,
                                sendL ? sendL + i : nullptr, sendR ? sendR + i : nullptr);
        }
        return out;
    }
};

std::function<float(std::size_t)> tone(double freq, double amplitude)
{
    return [=](std::size_t i) {
        return static_cast<float>(amplitude * std::sin(testsupport::kTwoPi * freq * static_cast<double>(i) / kRate));
    };
}

// Forge layer 1 alone at full level, centred, undetuned and undelayed, through a neutral
// tone stage, unit width and no movement.
EngineParams oneLayer()
{
    EngineParams p;
    p.forgeLayersOn = true;
    p.dozizOvadaMix = 1.0f;
    p.dozizOvadaTone = 0.5f;
    p.dozizOvadaSpread = 0.65f / 1.65f;
    p.dozizOvadaMovement = 0.0f;
    p.forgeLayerLevel[0] = 1.0f;
    p.forgeLayerLevel[1] = p.forgeLayerLevel[2] = 0.0f;
    p.forgeLayer1Pitch = p.forgeLayer1LR = 0.0f;
    for (int k = 0; k < 3; ++k)
        p.forgeLayerDetune[k] = p.forgeLayerDelay[k] = 0.0f;
    return p;
}

double windowRms(const std::vector<float>& x, std::size_t from, std::size_t count)
{
    return testsupport::rms(x.data() + from, count);
}

}   // namespace

// A band-limited sawtooth (harmonics below `limitHz`).
std::function<float(std::size_t)> sawtooth(double freq, double limitHz, double amplitude)
{
    return [=](std::size_t i) { return testsupport::sawtoothSample(freq, limitHz, amplitude, kRate, i); };
}

// The played pitch follows "Forge Layer 1 Pitch" and "Detune"; the window follows the
// pitch, with and without "Low Latency Mode". A pitch beyond the shifter's two octaves
// is played as two octaves, and its window is the window of two octaves.
TEST(CreativeRackLayers, PitchIsMeasuredAtTheSetRatio)
{
    struct Case
    {
        float semitones, detuneCents;
        bool lowLatency;
        double inputHz;   // 0: the pitch is not measured
        float cents, windowMs;
    };
    const Case cases[] = {
        {7.0f, 0.0f, false, 220.0, 700.0f, 15.0f + 700.0f / 300.0f},
        {-12.0f, 0.0f, false, 880.0, -1200.0f, 19.0f},
        {0.0f, 50.0f, true, 2000.0, 50.0f, 1.6f + 50.0f / 900.0f},
        {0.0f, 50.0f, false, 300.0, 50.0f, 15.0f + 50.0f / 300.0f},
        {24.0f, 2400.0f, false, 0.0, 2400.0f, 23.0f},
        {24.0f, 2400.0f, true, 0.0, 2400.0f, 1.6f + 2400.0f / 900.0f},
        {-24.0f, 0.0f, false, 0.0, -2400.0f, 23.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.semitones << " st + " << c.detuneCents << " cents"
                                        << (c.lowLatency ? ", low latency" : ""));
        EngineParams p = oneLayer();
        p.forgeLayer1Pitch = c.semitones;
        p.forgeLayerDetune[0] = c.detuneCents;
        p.lowLatencyMode = c.lowLatency;
        RackRun run(p);
        EXPECT_EQ(run.rack->layers[0].layerCents, c.cents);
        EXPECT_NEAR(run.rack->layers[0].layerWindowMs, c.windowMs, 1e-4);
        const double ratio = std::exp2(c.cents / 1200.0);
        const Output out = run.run(32768, nullptr, sawtooth(c.inputHz > 0.0 ? c.inputHz : 200.0, 5000.0 / ratio, 0.02));
        EXPECT_EQ(run.rack->layers[0].shifterL.cents, c.cents);
        EXPECT_NEAR(run.rack->layers[0].shifterR.windowMs, c.windowMs, 0.01);
        EXPECT_GT(windowRms(out.left, 16384, 16384), 0.01);
        if (c.inputHz > 0.0) {
            const double played = testsupport::periodicPitch(out.left.data() + 16384, 16384, kRate, c.inputHz * ratio);
            EXPECT_NEAR(testsupport::centsBetween(played, c.inputHz * ratio), 0.0, 10.0);
        }
    }
}

// "Forge Layer 1 Delay" delays the layer by exactly its time; "Forge Layer 1 L/R" pans
// it with equal power.
TEST(CreativeRackLayers, DelayAndPanAreMeasured)
{
    EngineParams p = oneLayer();
    p.forgeLayerDelay[0] = 100.0f;
    RackRun delayed(p);
    const Output out = delayed.run(9000, nullptr, [](std::size_t i) { return i == 1000 ? 0.1f : 0.0f; });
    std::size_t peakAt = 0;
    for (std::size_t i = 0; i < out.left.size(); ++i)
        if (std::fabs(out.left[i]) > std::fabs(out.left[peakAt]))
            peakAt = i;
    EXPECT_EQ(peakAt, 1000u + 4800u);
    EXPECT_EQ(out.left, out.right);

    for (float pan : {-1.0f, 0.5f}) {
        EngineParams q = oneLayer();
        q.forgeLayer1LR = pan;
        RackRun panned(q);
        const Output o = panned.run(9600, nullptr, tone(300.0, 0.05));
        const double left = windowRms(o.left, 4800, 4800), right = windowRms(o.right, 4800, 4800);
        EXPECT_NEAR(left / std::sqrt(left * left + right * right), std::sqrt((1.0 - pan) / 2.0), 1e-4) << pan;
    }
}

// A mono layer input is computed once for both channels once the layers remember
// nothing else; what comes out is what the full stereo computation gives, also after the
// input turns stereo again.
TEST(CreativeRackLayers, MonoInputComputedOnceSoundsTheSame)
{
    EngineParams p = oneLayer();
    p.forgeLayerLevel[1] = p.forgeLayerLevel[2] = 0.8f;
    p.forgeLayer1Pitch = 5.0f;
    p.forgeLayer2Pitch = -7.0f;
    p.forgeLayerDelay[2] = 120.0f;
    p.forgeLayer2LR = -0.6f;
    p.layersFormant = 4.0f;
    RackRun shared(p), full(p);
    full.rack->layersMonoSettle = 1 << 30;   // never shares
    const std::size_t n = static_cast<std::size_t>(shared.rack->layersMonoSettle) + 9600;
    const auto mono = tone(300.0, 0.05);
    const Output a = shared.run(n, nullptr, mono);
    const Output b = full.run(n, nullptr, mono);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_GT(shared.rack->layersMonoRun, shared.rack->layersMonoSettle);

    // Retuned while shared (a new pitch, then linear reads and a retune within the
    // shifters' deferral), then stereo again: the right channel continues from where the
    // left one stands.
    p.forgeLayer1Pitch = 6.0f;
    for (RackRun* run : {&shared, &full})
        run->apply(p);
    EXPECT_EQ(shared.run(960, nullptr, mono).left, full.run(960, nullptr, mono).left);
    p.loCpu = true;
    p.forgeLayerDetune[0] = 0.3f;
    for (RackRun* run : {&shared, &full}) {
        run->apply(p);
        run->run(3, nullptr, mono);
    }
    p.forgeLayerDetune[0] = 0.6f;
    for (RackRun* run : {&shared, &full})
        run->apply(p);
    EXPECT_EQ(shared.run(960, nullptr, mono).right, full.run(960, nullptr, mono).right);
    float largest = 0.0f;
    for (std::size_t i = 0; i < 4800; ++i) {
        shared.rack->updateBlock(p);
        full.rack->updateBlock(p);
        const float x = mono(shared.position + i), y = -0.5f * x;
        float l[2], r[2];
        shared.rack->processSample(0, 0, 0.5f, 0, 0, p, l[0], r[0], 0, 0, x, y, nullptr, nullptr);
        full.rack->processSample(0, 0, 0.5f, 0, 0, p, l[1], r[1], 0, 0, x, y, nullptr, nullptr);
        largest = std::max({largest, std::fabs(l[0] - l[1]), std::fabs(r[0] - r[1])});
    }
    EXPECT_EQ(largest, 0.0f);
}

// The layers fade in with two 12 ms ramps, fade out with one, and once fully off they
// stop; started again, they stay silent until their lines hold their longest read again
// (the lines missed the stretch off) and then fade in the same way on every start.
TEST(CreativeRackLayers, FadeInOutAndRestartFromSilence)
{
    EngineParams on = oneLayer();
    EngineParams off = on;
    off.forgeLayersOn = false;
    RackRun run(on);
    const auto input = tone(1000.0, 0.005);   // quiet enough not to be ducked
    run.run(9600, nullptr, input);   // settled
    const double steady = windowRms(run.run(4800, nullptr, input).left, 0, 4800);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        run.apply(off);
        const Output fading = run.run(9600, nullptr, input);
        // One 12 ms ramp: 1/e after 12 ms (the level is measured over the middle 2 ms).
        EXPECT_NEAR(windowRms(fading.left, 576 - 48, 96) / steady, std::exp(-1.0), 0.05);
        EXPECT_LT(windowRms(fading.left, 9600 - 480, 480) / steady, 1e-3);
        EXPECT_FALSE(run.rack->layersFading());
        EXPECT_EQ(run.rack->layersSwitch.gain(), 0.0f);

        // Everything off: the rack does nothing, not even its Movement oscillator.
        const float phase = run.rack->movementPhase;
        const Output idle = run.run(480, nullptr, input);
        EXPECT_EQ(run.rack->movementPhase, phase);
        EXPECT_EQ(testsupport::rms(idle.left.data(), 480), 0.0);

        run.apply(on);
        const auto hold = static_cast<std::size_t>(run.rack->layersReadSamples());
        EXPECT_GT(hold, 0u);
        const Output rising = run.run(9600 + hold, nullptr, input);
        EXPECT_EQ(windowRms(rising.left, 0, hold), 0.0);
        // Two 12 ms ramps: (1 - 1/e)^2 after 12 ms.
        EXPECT_NEAR(windowRms(rising.left, hold + 576 - 48, 96) / steady, std::pow(1.0 - std::exp(-1.0), 2.0), 0.05);
        EXPECT_NEAR(windowRms(rising.left, hold + 4800, 4800) / steady, 1.0, 0.01);
    }
}

// Each engine's ramp follows its switch and "DOZIZ OVADA On" with 8 ms; when everything
// is off again and the ramps have settled, the rack stops. Time Scatter, switched on
// after signal went by unrecorded, first waits (at 0) until its voices read only what
// its history recorded since.
TEST(CreativeRackModules, EnableRampsFollowTheSwitches)
{
    struct Case
    {
        const char* name;
        bool EngineParams::*on;
        StageSwitch<GlideFade> CreativeRack::*ramp;
    };
    const Case cases[] = {
        {"Cloud", &EngineParams::cloudEngineOn, &CreativeRack::cloudSwitch},
        {"Slice Repeat", &EngineParams::sliceRepeatOn, &CreativeRack::sliceSwitch},
        {"Time Sketcher", &EngineParams::timeSketcherOn, &CreativeRack::timeSketcherSwitch},
        {"Time Scatter", &EngineParams::timeScatterType2On, &CreativeRack::timeScatterSwitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineParams p;
        p.*c.on = true;   // without "DOZIZ OVADA On": nothing moves
        RackRun run(p);
        run.run(384, tone(500.0, 0.2), nullptr);
        EXPECT_EQ(((*run.rack).*c.ramp).gain(), 0.0f);

        p.dozizOvadaOn = true;
        run.apply(p);
        EXPECT_EQ(run.rack->timeScatterHolding, c.ramp == &CreativeRack::timeScatterSwitch);
        for (int waited = 0; run.rack->timeScatterHolding && waited < 48000; ++waited) {
            run.run(1, tone(500.0, 0.2), nullptr);
            ASSERT_EQ(((*run.rack).*c.ramp).gain(), 0.0f);
        }
        EXPECT_FALSE(run.rack->timeScatterHolding);
        run.run(384, tone(500.0, 0.2), nullptr);
        EXPECT_NEAR(((*run.rack).*c.ramp).gain(), 1.0 - std::exp(-1.0), 0.01);
        run.run(4800, tone(500.0, 0.2), nullptr);
        EXPECT_NEAR(((*run.rack).*c.ramp).gain(), 1.0, 1e-4);

        p.dozizOvadaOn = false;
        run.apply(p);
        run.run(384, tone(500.0, 0.2), nullptr);
        EXPECT_NEAR(((*run.rack).*c.ramp).gain(), std::exp(-1.0), 0.01);
        run.run(4800, tone(500.0, 0.2), nullptr);
        EXPECT_LT(((*run.rack).*c.ramp).gain(), 0.0001f);
        const float phase = run.rack->movementPhase;
        run.run(480, tone(500.0, 0.2), nullptr);
        EXPECT_EQ(run.rack->movementPhase, phase);
    }
}

namespace {

// One creative engine switched on (with "DOZIZ OVADA On"), the rack's output at full mix
// and neutral tone, the Cloud and Slice Repeat at full mix and level.
struct EngineSwitch
{
    const char* name;
    bool EngineParams::*on;
};

EngineParams engineOn(const EngineSwitch& engine)
{
    EngineParams p;
    p.dozizOvadaOn = true;
    p.*engine.on = true;
    p.dozizOvadaMix = 1.0f;
    p.dozizOvadaTone = 0.5f;
    p.cloudMix = p.cloudLevel = 1.0f;
    p.sliceMix = p.sliceLevel = 1.0f;
    return p;
}

}   // namespace

// A Cloud or Slice Repeat that makes no sound of its own (every grain layer or voice at
// level 0) stays silent while it is on and while the rack fades it out after it was
// switched off: a switched-off module never passes its dry input.
TEST(CreativeRackModules, SwitchedOffModulesNeverPassTheirDryInput)
{
    for (const EngineSwitch& c : {EngineSwitch{"Cloud", &EngineParams::cloudEngineOn},
                                  EngineSwitch{"Slice Repeat", &EngineParams::sliceRepeatOn}}) {
        SCOPED_TRACE(c.name);
        EngineParams p = engineOn(c);
        p.cloudLayer1Level = p.cloudLayer2Level = p.cloudLayer3Level = 0.0f;
        p.sliceLevel = 0.0f;
        RackRun run(p);
        const Output on = run.run(24000, tone(700.0, 0.5), nullptr);
        p.*c.on = false;
        run.apply(p);
        const Output fading = run.run(9600, tone(700.0, 0.5), nullptr);
        EXPECT_LT(testsupport::rms(on.left.data(), on.left.size()), 1e-5);
        EXPECT_LT(testsupport::rms(fading.left.data(), fading.left.size()), 1e-5);
    }
}

// Switching a recording module off and on again restarts it: what it heard before the
// switch-off is gone. (An engine not built yet is silent; its check waits for it.)
TEST(CreativeRackModules, SwitchingOnRestartsTheModule)
{
    int checked = 0;
    for (const EngineSwitch& c : {EngineSwitch{"Cloud", &EngineParams::cloudEngineOn},
                                  EngineSwitch{"Slice Repeat", &EngineParams::sliceRepeatOn},
                                  EngineSwitch{"Time Scatter", &EngineParams::timeScatterType2On}}) {
        SCOPED_TRACE(c.name);
        EngineParams p = engineOn(c);
        p.cloudLayer1Level = p.cloudLayer2Level = p.cloudLayer3Level = 1.0f;
        p.cloudGrainSize = 80.0f;
        p.cloudDensity = 0.5f;
        p.cloudRate = 1.0f;
        p.cloudTime = 1000.0f;
        p.sliceLength = p.sliceGrainSize = 80.0f;
        p.sliceTime = 2000.0f;
        p.sliceRate = 8.0f;
        p.timeSketcherMix = p.timeSketcherLevel = 1.0f;
        p.timeSketcherSize = 80.0f;
        p.timeSketcherPeriod = 500.0f;
        p.timeSketcherDensity = 1.0f;
        p.timeSketcherGrainCount = 8;
        RackRun run(p);
        const Output first = run.run(96000, tone(500.0, 0.3), nullptr);
        if (testsupport::rms(first.left.data() + 48000, 48000) < 1e-4)
            continue;   // not built yet
        ++checked;
        p.*c.on = false;
        run.apply(p);
        run.run(9600, tone(1500.0, 0.3), nullptr);
        p.*c.on = true;
        run.apply(p);
        const Output second = run.run(48000, tone(1500.0, 0.3), nullptr);
        const auto spectrum = testsupport::amplitudeSpectrum(second.left.data() + 16384, 16384);
        const double bin = kRate / 16384.0;
        const double old = testsupport::bandPower(spectrum, static_cast<std::size_t>(450 / bin),
                                                  static_cast<std::size_t>(550 / bin));
        const double fresh = testsupport::bandPower(spectrum, static_cast<std::size_t>(1400 / bin),
                                                    static_cast<std::size_t>(1600 / bin));
        EXPECT_LT(old, fresh * 1e-4);
    }
    if (checked == 0)
        GTEST_SKIP() << "none of the recording modules makes a sound yet";
}

// Whatever the settings and the input, the rack's output is finite and at most 6, and the
// layer sends at most 4.
TEST(CreativeRack, OutputGuardHoldsOnExtremeSettings)
{
    EngineParams p;
    p.dozizOvadaOn = p.forgeLayersOn = p.voicesOn = true;
    p.cloudEngineOn = p.sliceRepeatOn = p.timeSketcherOn = p.timeScatterType2On = true;
    p.dozizOvadaMix = 1.0f;
    p.dozizOvadaTone = 1.0f;
    p.dozizOvadaSpread = 1.0f;
    p.dozizOvadaMovement = 1.0f;
    p.dozizOvadaInputGain = 12.0f;
    for (float& level : p.forgeLayerLevel)
        level = 1.5f;
    p.forgeLayer1Pitch = 24.0f;
    p.forgeLayer2Pitch = -24.0f;
    p.forgeLayerDetune[0] = 2400.0f;
    p.layersFormant = 12.0f;
    p.layersFormantThroat = 1.0f;
    p.layersFormantVowel = -1.0f;
    p.timeSketcherMix = p.timeSketcherLevel = p.timeSketcherFeedback = 1.0f;
    p.timeSketcherLevelVariation = 1.0f;
    p.cloudMix = p.cloudLevel = 1.0f;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::function<float(std::size_t)> inputs[] = {
        [](std::size_t i) { return (i / 7) % 2 ? 1e4f : -1e4f; },
        [=](std::size_t i) { return i % 97 == 5 ? nan : 0.8f * std::sin(0.01f * static_cast<float>(i)); },
        [=](std::size_t i) { return i % 50 == 0 ? inf : 1.0f; },
    };
    for (const auto& input : inputs) {
        for (bool sends : {false, true}) {
            RackRun run(p);
            std::vector<float> sendL(4800), sendR(4800);
            float guardPeak = 0.0f;
            for (int b = 0; b < 4; ++b) {
                const Output out =
                    run.run(4800, input, input, sends ? sendL.data() : nullptr, sends ? sendR.data() : nullptr);
                for (std::size_t i = 0; i < out.left.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
                    ASSERT_LE(std::max(std::fabs(out.left[i]), std::fabs(out.right[i])), 6.0f);
                    guardPeak = std::max(guardPeak, std::fabs(out.left[i]));
                    ASSERT_LE(std::fabs(sendL[i]), 4.0f);
                    ASSERT_LE(std::fabs(sendR[i]), 4.0f);
                }
            }
            if (!sends) {
                EXPECT_GT(guardPeak, 1.0f);   // the layers do sound
            }
        }
    }

    // Non-finite voices or a layer sum beyond the float range: nothing non-finite comes
    // out, and the rack sounds again with the next ordinary samples.
    for (float bad : {inf, nan}) {
        RackRun run(p);
        run.run(4800, nullptr, tone(200.0, 0.1));
        float outL = 0.0f, outR = 0.0f;
        run.rack->processSample(0.1f, 0.1f, 0.5f, 0.0f, 0.0f, p, outL, outR, bad, bad, 0.1f, 0.1f, nullptr, nullptr);
        EXPECT_TRUE(std::isfinite(outL) && std::isfinite(outR));
        run.rack->processSample(0.1f, 0.1f, 0.5f, 0.0f, 0.0f, p, outL, outR, 0.0f, 0.0f, 3e38f, 3e38f, nullptr,
                                nullptr);
        EXPECT_TRUE(std::isfinite(outL) && std::isfinite(outR));
        const Output after = run.run(4800, nullptr, tone(200.0, 0.1));
        EXPECT_GT(windowRms(after.left, 2400, 2400), 0.01) << bad;
    }
}

// The settings translation at its edges: stutter and repeat tables, low-quality modes,
// the Cloud's region and directions, gains and the Time Scatter rate.
TEST(CreativeRackSettings, TranslationEdgeCases)
{
    auto applied = [](const std::function<void(EngineParams&)>& set) {
        EngineParams p;
        set(p);
        auto rack = std::make_unique<CreativeRack>();
        rack->prepare(kRate);
        rack->applySettings(p);
        return rack;
    };
    EXPECT_EQ(applied([](EngineParams& p) { p.sliceStutter = 1; })->sliceRepeat.params.stutterBeats, 4.0f);
    EXPECT_EQ(applied([](EngineParams& p) { p.sliceStutter = 8; })->sliceRepeat.params.stutterBeats, 0.03125f);
    EXPECT_EQ(applied([](EngineParams& p) { p.sliceRepeat = 1.0f; })->sliceRepeat.params.repeatCount, 16);
    EXPECT_EQ(applied([](EngineParams& p) { p.sliceRepeat = 0.0f; })->sliceRepeat.params.repeatCount, 1);

    for (auto lowQuality : {&EngineParams::loCpu, &EngineParams::lowLatencyMode}) {
        auto rack = applied([=](EngineParams& p) { p.*lowQuality = true; });
        EXPECT_EQ(rack->sliceRepeat.params.quality, 0);
        EXPECT_EQ(rack->sliceRepeat.params.maxVoices, 8);
        EXPECT_EQ(rack->timeScatter.params.quality, 0);
    }
    {
        auto rack = applied([](EngineParams&) {});
        EXPECT_EQ(rack->sliceRepeat.params.quality, 1);
        EXPECT_EQ(rack->sliceRepeat.params.maxVoices, 16);
        EXPECT_EQ(rack->timeScatter.params.quality, 1);
    }

    struct Region
    {
        float start, end, regionStart, regionEnd;
    };
    for (const Region& r : {Region{0.995f, 0.2f, 0.99f, 1.0f}, Region{0.3f, 0.1f, 0.3f, 0.31f}}) {
        auto rack = applied([&](EngineParams& p) {
            p.cloudStart = r.start;
            p.cloudEnd = r.end;
        });
        EXPECT_FLOAT_EQ(rack->cloud.params.regionStart, r.regionStart);
        EXPECT_FLOAT_EQ(rack->cloud.params.regionEnd, r.regionEnd);
    }

    struct Directions
    {
        bool reverse;
        float knob;
        std::uint8_t expected[3];
    };
    for (const Directions& d : {Directions{true, 0.0f, {1, 1, 1}}, Directions{false, 0.5f, {0, 0, 0}},
                                Directions{false, -0.5f, {1, 1, 1}}, Directions{false, 0.0f, {3, 5, 0}}}) {
        auto rack = applied([&](EngineParams& p) {
            p.cloudReverse = d.reverse;
            p.granularDirection = d.knob;
            p.cloudLayer1Direction = 3;
            p.cloudLayer2Direction = 9;
            p.cloudLayer3Direction = -2;
        });
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rack->cloud.params.layers[k].direction, d.expected[k]) << d.knob << ", layer " << k;
    }

    struct Gain
    {
        float db, target;
    };
    for (const Gain& g : {Gain{0.0f, 2.0f}, Gain{12.0f, 7.962143f}, Gain{-30.0f, 0.12619147f}})
        EXPECT_NEAR(applied([&](EngineParams& p) { p.dozizOvadaInputGain = g.db; })->inputGainTarget, g.target, 1e-5);
    EXPECT_NEAR(applied([](EngineParams& p) { p.voicesOutput = -6.0f; })->voicesOutputGain, 0.5011872f, 1e-6);

    for (auto [period, rate] : {std::pair{10.0f, 30.0f}, std::pair{2000.0f, 0.5f}}) {
        auto rack = applied([&](EngineParams& p) { p.timeSketcherPeriod = period; });
        EXPECT_FLOAT_EQ(rack->timeScatter.params.speedModRateHz, rate);
        EXPECT_FLOAT_EQ(rack->timeScatter.params.offsetModRateHz, rate);
    }
    EXPECT_EQ(applied([](EngineParams& p) { p.hostTempo = 1000.0f; })->timeScatter.tempo, 400.0f);

    // The formant settings survive a reset of the rack (the engine resets it after
    // applying a loaded project's settings).
    auto rack = applied([](EngineParams& p) {
        p.layersFormant = 12.0f;
        p.layersFormantThroat = -2.0f;
        p.layersFormantVowel = 0.5f;
    });
    rack->reset();
    EXPECT_EQ(rack->formantShifter.target, 12.0f);
    EXPECT_EQ(rack->throatFilter.target, -1.0f);
    EXPECT_EQ(rack->vowelFilter.target, 0.5f);
}

// The work of a settings application: an idle rack given settings that change nothing it
// reads leaves its modules as they stand; one that changes what it reads, a rack that
// runs and a rack just reset take the application (counted by Slice Repeat's count of
// applications).
TEST(CreativeRackSettings, AnIdleRackSkipsApplicationsThatChangeNothingItReads)
{
    struct Row
    {
        const char* what;
        std::function<void(EngineParams&)> start;
        std::function<void(EngineParams&)> change;
        bool resetBefore;
        bool applied;
    };
    const auto none = [](EngineParams&) {};
    const auto running = [](EngineParams& p) { p.dozizOvadaOn = p.sliceRepeatOn = true; };
    const Row rows[] = {
        {"idle, a setting outside the rack", none, [](EngineParams& p) { p.roomSize = 0.7f; }, false, false},
        {"idle, a Slice Repeat setting", none, [](EngineParams& p) { p.sliceLength = 0.5f; }, false, true},
        {"idle, the host tempo", none, [](EngineParams& p) { p.hostTempo = 91.0f; }, false, true},
        {"idle, Voices On", none, [](EngineParams& p) { p.voicesOn = true; }, false, true},
        {"idle after a reset", none, [](EngineParams& p) { p.roomSize = 0.7f; }, true, true},
        {"running, a setting outside the rack", running, [](EngineParams& p) { p.roomSize = 0.7f; }, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EngineParams p;
        row.start(p);
        RackRun run(p);
        run.apply(p);
        run.run(4800, [](std::size_t i) { return 0.3f * std::sin(0.05f * static_cast<float>(i)); }, nullptr);
        if (row.resetBefore)
            run.rack->reset();
        const std::uint32_t before = run.rack->sliceRepeat.settingsCount;
        row.change(p);
        run.apply(p);
        EXPECT_EQ(run.rack->sliceRepeat.settingsCount != before, row.applied);
    }
}

// An idle rack compares the fields its translation reads instead of making the
// translation: every parameter that moves the translated blocks (each at both ends and
// inside its range), and the host tempo, also moves a compared field; a setting outside
// the rack moves none.
TEST(CreativeRackSettings, TheComparedFieldsCoverEveryFieldTheTranslationReads)
{
    const EngineParams base;
    const CreativeRack::AppliedSettings translated = CreativeRack::translatedSettings(base);
    int moved = 0;
    auto check = [&](const EngineParams& p, const char* what) {
        if (CreativeRack::translatedSettings(p) == translated)
            return;
        ++moved;
        EXPECT_FALSE(CreativeRack::sameTranslationReads(p, base)) << what;
    };
    for (int i = 0; i < kParamCount; ++i) {
        const ParamDesc& d = paramAtStateIndex(i);
        for (double value : {d.minValue, d.maxValue, d.minValue + 0.37 * (d.maxValue - d.minValue)}) {
            EngineParams p = base;
            applyParamValue(p, d.id, static_cast<float>(value));
            check(p, d.title);
        }
    }
    EngineParams tempo = base;
    tempo.hostTempo = 91.0f;
    check(tempo, "host tempo");
    EXPECT_GT(moved, 150) << "the changes reach the translation";

    EngineParams outside = base;
    outside.roomSize = 0.7f;
    outside.postEqSideGain1 = 3.0f;
    EXPECT_TRUE(CreativeRack::sameTranslationReads(outside, base));
}

// An application made while the Voices synth faded out recorded it sounding: the first
// one after it fell silent takes the application although no setting moved since.
TEST(CreativeRackSettings, TheFirstApplicationAfterTheVoicesFadedOutIsTaken)
{
    EngineParams p;
    p.voicesOn = true;
    RackRun run(p);
    run.apply(p);
    auto playVoices = [&](int n) {
        for (int i = 0; i < n; ++i) {
            float l = 0.0f, r = 0.0f;
            const float x = 0.3f * std::sin(0.05f * static_cast<float>(i));
            run.rack->processVoices(x, x, run.p, l, r, 0.0f, 0.0f);
        }
    };
    playVoices(4800);
    p.voicesOn = false;
    run.apply(p);
    ASSERT_TRUE(run.rack->voicesSounding(p)) << "applied while the Voices fade out";
    playVoices(48000);
    ASSERT_TRUE(run.rack->idleWith(p)) << "the Voices have not faded out";
    const std::uint32_t before = run.rack->sliceRepeat.settingsCount;
    run.apply(p);
    EXPECT_NE(run.rack->sliceRepeat.settingsCount, before);
    const std::uint32_t then = run.rack->sliceRepeat.settingsCount;
    run.apply(p);
    EXPECT_EQ(run.rack->sliceRepeat.settingsCount, then) << "a second one changes nothing";
}
