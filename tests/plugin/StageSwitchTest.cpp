// Switching a stage on or off, or moving a mix control from 0 to 100 % or back, while a
// steady tone plays must not click: through the built bundle, a 200 Hz tone at -10 dBFS
// on the wet path alone, the switch at a block boundary, and the energy above 3 kHz in
// every 5 ms from the switch on against a limit: 60 dB under the tone, or within 6 dB of
// what the stage itself sounds above that, which is its loudest 5 ms held in the state
// before the switch, or its loudest 5 ms near the same time (within kHeldNearSeconds) in
// a render that holds the state after the switch from the start. A stage whose own sound
// comes in bursts (grains, slices) is so judged by its own bursts around each moment,
// not by its loudest burst anywhere, which would hide a click at the switch.
#include "HostedPluginFixture.h"
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <iostream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kToneHz = 200.0;
constexpr double kToneDbfs = -10.0;
// The tone fades in (a smoothstep): a stage that replays the past (the Time Sketcher
// reads up to 3.2 s back) would otherwise replay the tone's abrupt start as a click.
constexpr double kToneFadeInSeconds = 0.02;
constexpr int kSettleBlocks = 60;      // 0.64 s before the switch
constexpr int kAfterBlocks = 110;      // 1.17 s after it
// The Time Sketcher's grains replay the tone from 0.66 to 3.2 s back at its defaults, and
// its history is written only while it runs: switched on from the start, it sounds fully
// only after about three seconds, so it is switched off (or its mix taken to 0) after
// that. Switched on, it stays silent for the first 0.66 s.
constexpr int kSketcherSettleBlocks = 300;   // 3.2 s
constexpr int kWindow = 240;           // 5 ms
constexpr double kSplitHz = 3000.0;
constexpr double kAbsoluteLimitDbfs = kToneDbfs - 60.0;
constexpr double kSteadyMarginDb = 6.0;
// How far apart in time the stage's own bursts may land in the switched and the held
// renders: a stage switched on starts its clock (the Slice Repeat trigger at 8 Hz) or its
// record afresh at the switch.
constexpr double kHeldNearSeconds = 0.15;

using Plain = std::vector<std::pair<const char*, double>>;

// The host parameter with this title (the table names each parameter once).
Vst::ParamID idOf(const char* title)
{
    for (const model::ParamDesc& desc : model::kParamDescs)
        if (desc.title && std::strcmp(desc.title, title) == 0)
            return desc.id;
    ADD_FAILURE() << "no parameter \"" << title << "\"";
    return 0;
}

// Eighth-order Butterworth high-pass (four biquads), in double precision: the tone
// falls more than 150 dB below what it lets through.
class HighPass
{
public:
    HighPass(double cornerHz, double rate)
    {
        const double w = std::tan(std::numbers::pi * cornerHz / rate);
        for (int k = 0; k < 4; ++k) {
            const double q = 1.0 / (2.0 * std::cos(std::numbers::pi * (2.0 * k + 1.0) / 16.0));
            const double norm = 1.0 / (1.0 + w / q + w * w);
            Stage& s = stages[k];
            s.b0 = norm;
            s.b1 = -2.0 * norm;
            s.b2 = norm;
            s.a1 = 2.0 * (w * w - 1.0) * norm;
            s.a2 = (1.0 - w / q + w * w) * norm;
        }
    }

    std::vector<double> run(const std::vector<float>& x)
    {
        std::vector<double> y(x.begin(), x.end());
        for (Stage& s : stages)
            for (double& v : y) {
                const double out = s.b0 * v + s.z1;
                s.z1 = s.b1 * v - s.a1 * out + s.z2;
                s.z2 = s.b2 * v - s.a2 * out;
                v = out;
            }
        return y;
    }

private:
    struct Stage
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    };
    Stage stages[4];
};

// The level in dBFS (a full-scale sine reads 0 dBFS) of each kWindow samples starting a
// fifth of a window apart, the first at 0.
std::vector<double> windowLevelsDbfs(const std::vector<double>& x)
{
    std::vector<double> sums(x.size() + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        sums[i + 1] = sums[i] + x[i] * x[i];
    std::vector<double> levels;
    for (std::size_t start = 0; start + kWindow <= x.size(); start += kWindow / 5)
        levels.push_back(10.0 * std::log10(std::max(2.0 * (sums[start + kWindow] - sums[start]) / kWindow, 1e-30)));
    return levels;
}

// The loudest of the window levels whose windows start in [from, to) samples.
double loudestDbfs(const std::vector<double>& levels, std::size_t from, std::size_t to)
{
    double loudest = -300.0;
    for (std::size_t k = from / (kWindow / 5); k < levels.size() && k * (kWindow / 5) < to; ++k)
        loudest = std::max(loudest, levels[k]);
    return loudest;
}

struct SwitchCase
{
    const char* name;
    Plain setup;    // from the start
    Plain before;   // the control's value before the switch
    Plain after;    // ... and from the switch on
    int settleBlocks = kSettleBlocks;   // before the switch
};

// Every case runs on the wet path alone at full "Wet Mix" (unless it moves "Wet Mix"); the
// whisper cases without its breath noise, which would hide a click. A switch whose stage
// the tone would not reach gets what makes the stage act on it: the audio trigger a gain
// on the signal ("Envelope Amount", keyed by the tone, which crosses the threshold), the
// phase alignment the dry path it delays, the Voices clipper a drive that clips.
const std::vector<SwitchCase>& switchCases()
{
    static const std::vector<SwitchCase> cases = {
        {"MicroOn", {{"MicroShift Dry/Wet", 100}}, {{"Micro On", 0}}, {{"Micro On", 1}}},
        {"MicroOff", {{"MicroShift Dry/Wet", 100}}, {{"Micro On", 1}}, {{"Micro On", 0}}},
        {"MicroMixUp", {}, {{"MicroShift Dry/Wet", 0}}, {{"MicroShift Dry/Wet", 100}}},
        {"MicroMixDown", {}, {{"MicroShift Dry/Wet", 100}}, {{"MicroShift Dry/Wet", 0}}},
        {"CloneMixUp", {}, {{"Clone Dry/Wet", 0}}, {{"Clone Dry/Wet", 100}}},
        {"CloneMixDown", {}, {{"Clone Dry/Wet", 100}}, {{"Clone Dry/Wet", 0}}},
        {"ScatterMixUp", {}, {{"Scatter Dry/Wet", 0}}, {{"Scatter Dry/Wet", 100}}},
        {"ScatterMixDown", {}, {{"Scatter Dry/Wet", 100}}, {{"Scatter Dry/Wet", 0}}},
        {"WhisperMixUp", {{"Whisper Breath", 0}}, {{"Whisper Dry/Wet", 0}}, {{"Whisper Dry/Wet", 100}}},
        {"WhisperMixDown", {{"Whisper Breath", 0}}, {{"Whisper Dry/Wet", 100}}, {{"Whisper Dry/Wet", 0}}},
        {"AmbienceOn", {{"Ambience", 100}}, {{"Ambience On", 0}}, {{"Ambience On", 1}}},
        {"AmbienceOff", {{"Ambience", 100}}, {{"Ambience On", 1}}, {{"Ambience On", 0}}},
        {"ForgeLayersOn", {}, {{"Forge Layers On", 0}}, {{"Forge Layers On", 1}}},
        {"ForgeLayersOff", {}, {{"Forge Layers On", 1}}, {{"Forge Layers On", 0}}},
        {"VoicesOn", {}, {{"Voices On", 0}}, {{"Voices On", 1}}},
        {"VoicesOff", {}, {{"Voices On", 1}}, {{"Voices On", 0}}},
        {"TimeScatterOn", {{"DOZIZ OVADA On", 1}}, {{"Time Scatter Type 2 On", 0}}, {{"Time Scatter Type 2 On", 1}}},
        {"TimeScatterOff", {{"DOZIZ OVADA On", 1}}, {{"Time Scatter Type 2 On", 1}}, {{"Time Scatter Type 2 On", 0}}},
        {"WetMixUp", {}, {{"Wet Mix", 0}}, {{"Wet Mix", 100}}},
        {"WetMixDown", {}, {{"Wet Mix", 100}}, {{"Wet Mix", 0}}},
        {"SpatialOn", {}, {{"Spatial On", 0}}, {{"Spatial On", 1}}},
        {"SpatialOff", {}, {{"Spatial On", 1}}, {{"Spatial On", 0}}},
        {"CloneOn", {{"Clone Dry/Wet", 100}}, {{"Clone On", 0}}, {{"Clone On", 1}}},
        {"CloneOff", {{"Clone Dry/Wet", 100}}, {{"Clone On", 1}}, {{"Clone On", 0}}},
        {"ScatterOn", {{"Scatter Dry/Wet", 100}}, {{"Scatter On", 0}}, {{"Scatter On", 1}}},
        {"ScatterOff", {{"Scatter Dry/Wet", 100}}, {{"Scatter On", 1}}, {{"Scatter On", 0}}},
        {"WhisperOn", {{"Whisper Breath", 0}, {"Whisper Dry/Wet", 100}}, {{"Whisper On", 0}}, {{"Whisper On", 1}}},
        {"WhisperOff", {{"Whisper Breath", 0}, {"Whisper Dry/Wet", 100}}, {{"Whisper On", 1}}, {{"Whisper On", 0}}},
        {"ReverbOn", {{"Reverb Dry/Wet", 100}}, {{"Reverb On", 0}}, {{"Reverb On", 1}}},
        {"ReverbOff", {{"Reverb Dry/Wet", 100}}, {{"Reverb On", 1}}, {{"Reverb On", 0}}},
        {"ReverbMixUp", {{"Reverb On", 1}}, {{"Reverb Dry/Wet", 0}}, {{"Reverb Dry/Wet", 100}}},
        {"ReverbMixDown", {{"Reverb On", 1}}, {{"Reverb Dry/Wet", 100}}, {{"Reverb Dry/Wet", 0}}},
        {"FinishReverbOn", {{"Finish Reverb Mix", 100}}, {{"Finish Reverb On", 0}}, {{"Finish Reverb On", 1}}},
        {"FinishReverbOff", {{"Finish Reverb Mix", 100}}, {{"Finish Reverb On", 1}}, {{"Finish Reverb On", 0}}},
        {"FinishReverbMixUp", {{"Finish Reverb On", 1}}, {{"Finish Reverb Mix", 0}}, {{"Finish Reverb Mix", 100}}},
        {"FinishReverbMixDown", {{"Finish Reverb On", 1}}, {{"Finish Reverb Mix", 100}}, {{"Finish Reverb Mix", 0}}},
        {"ReturnCompOn", {{"Reverb On", 1}, {"Reverb Dry/Wet", 100}, {"Comp3 Threshold", -40}},
         {{"Comp3 - Reverb A/B On", 0}}, {{"Comp3 - Reverb A/B On", 1}}},
        {"ReturnCompOff", {{"Reverb On", 1}, {"Reverb Dry/Wet", 100}, {"Comp3 Threshold", -40}},
         {{"Comp3 - Reverb A/B On", 1}}, {{"Comp3 - Reverb A/B On", 0}}},
        {"MotionOn", {{"Motion Pan Dry/Wet", 100}}, {{"Motion On", 0}}, {{"Motion On", 1}}},
        {"MotionOff", {{"Motion Pan Dry/Wet", 100}}, {{"Motion On", 1}}, {{"Motion On", 0}}},
        {"MotionInOn", {{"Motion Pan Dry/Wet", 100}}, {{"Motion Dry/Wet In", 0}}, {{"Motion Dry/Wet In", 1}}},
        {"MotionInOff", {{"Motion Pan Dry/Wet", 100}}, {{"Motion Dry/Wet In", 1}}, {{"Motion Dry/Wet In", 0}}},
        {"TremoloMixUp", {}, {{"Tremolo Dry/Wet", 0}}, {{"Tremolo Dry/Wet", 100}}},
        {"TremoloMixDown", {}, {{"Tremolo Dry/Wet", 100}}, {{"Tremolo Dry/Wet", 0}}},
        {"MotionPanMixUp", {}, {{"Motion Pan Dry/Wet", 0}}, {{"Motion Pan Dry/Wet", 100}}},
        {"MotionPanMixDown", {}, {{"Motion Pan Dry/Wet", 100}}, {{"Motion Pan Dry/Wet", 0}}},
        {"AmbienceInOn", {{"Ambience", 100}}, {{"Ambience Dry/Wet In", 0}}, {{"Ambience Dry/Wet In", 1}}},
        {"AmbienceInOff", {{"Ambience", 100}}, {{"Ambience Dry/Wet In", 1}}, {{"Ambience Dry/Wet In", 0}}},
        {"PostEqOn", {{"Wet Bus EQ 250", 12}}, {{"Post EQ On", 0}}, {{"Post EQ On", 1}}},
        {"PostEqOff", {{"Wet Bus EQ 250", 12}}, {{"Post EQ On", 1}}, {{"Post EQ On", 0}}},
        {"PostCompOn", {{"Post Comp Threshold", -40}}, {{"Post Comp On", 0}}, {{"Post Comp On", 1}}},
        {"PostCompOff", {{"Post Comp Threshold", -40}}, {{"Post Comp On", 1}}, {{"Post Comp On", 0}}},
        {"TransientOn", {}, {{"Transient On", 0}}, {{"Transient On", 1}}},
        {"TransientOff", {}, {{"Transient On", 1}}, {{"Transient On", 0}}},
        {"DistortionOn", {{"Voices On", 1}}, {{"Voices Distortion On", 0}}, {{"Voices Distortion On", 1}}},
        {"DistortionOff", {{"Voices On", 1}}, {{"Voices Distortion On", 1}}, {{"Voices Distortion On", 0}}},
        {"RackOn", {{"Cloud Engine On", 1}}, {{"DOZIZ OVADA On", 0}}, {{"DOZIZ OVADA On", 1}}},
        {"RackOff", {{"Cloud Engine On", 1}}, {{"DOZIZ OVADA On", 1}}, {{"DOZIZ OVADA On", 0}}},
        {"CloudOn", {{"DOZIZ OVADA On", 1}}, {{"Cloud Engine On", 0}}, {{"Cloud Engine On", 1}}},
        {"CloudOff", {{"DOZIZ OVADA On", 1}}, {{"Cloud Engine On", 1}}, {{"Cloud Engine On", 0}}},
        {"CloudMixUp", {{"DOZIZ OVADA On", 1}, {"Cloud Engine On", 1}}, {{"Cloud Mix", 0}}, {{"Cloud Mix", 100}}},
        {"CloudMixDown", {{"DOZIZ OVADA On", 1}, {"Cloud Engine On", 1}}, {{"Cloud Mix", 100}}, {{"Cloud Mix", 0}}},
        {"SliceOn", {{"DOZIZ OVADA On", 1}}, {{"Slice Repeat On", 0}}, {{"Slice Repeat On", 1}}},
        {"SliceOff", {{"DOZIZ OVADA On", 1}}, {{"Slice Repeat On", 1}}, {{"Slice Repeat On", 0}}},
        {"SliceMixUp", {{"DOZIZ OVADA On", 1}, {"Slice Repeat On", 1}}, {{"Slice Mix", 0}}, {{"Slice Mix", 100}}},
        {"SliceMixDown", {{"DOZIZ OVADA On", 1}, {"Slice Repeat On", 1}}, {{"Slice Mix", 100}}, {{"Slice Mix", 0}}},
        {"TriggerOn", {{"Envelope Amount", 100}}, {{"Audio Trigger On", 0}}, {{"Audio Trigger On", 1}}},
        {"TriggerOff", {{"Envelope Amount", 100}}, {{"Audio Trigger On", 1}}, {{"Audio Trigger On", 0}}},
        {"TriggerDuckOn", {{"Envelope Amount", -100}}, {{"Audio Trigger On", 0}}, {{"Audio Trigger On", 1}}},
        {"TriggerDuckOff", {{"Envelope Amount", -100}}, {{"Audio Trigger On", 1}}, {{"Audio Trigger On", 0}}},
        {"PhaseAlignOn", {{"Dry Mix", 100}}, {{"Auto Phase Align", 0}}, {{"Auto Phase Align", 1}}},
        {"PhaseAlignOff", {{"Dry Mix", 100}}, {{"Auto Phase Align", 1}}, {{"Auto Phase Align", 0}}},
        {"ClipperOn", {{"Voices On", 1}, {"Voices Clipper Drive", 18}}, {{"Voices Clipper On", 0}}, {{"Voices Clipper On", 1}}},
        {"ClipperOff", {{"Voices On", 1}, {"Voices Clipper Drive", 18}}, {{"Voices Clipper On", 1}}, {{"Voices Clipper On", 0}}},
        {"DryMixUp", {}, {{"Dry Mix", 0}}, {{"Dry Mix", 100}}},
        {"DryMixDown", {}, {{"Dry Mix", 100}}, {{"Dry Mix", 0}}},
        {"RackMixUp", {{"DOZIZ OVADA On", 1}, {"Cloud Engine On", 1}}, {{"DOZIZ OVADA Mix", 0}}, {{"DOZIZ OVADA Mix", 100}}},
        {"RackMixDown", {{"DOZIZ OVADA On", 1}, {"Cloud Engine On", 1}}, {{"DOZIZ OVADA Mix", 100}}, {{"DOZIZ OVADA Mix", 0}}},
        {"ReturnCompMixUp", {{"Reverb On", 1}, {"Reverb Dry/Wet", 100}, {"Comp3 Threshold", -40}, {"Comp3 - Reverb A/B On", 1}},
         {{"Comp3 Mix", 0}}, {{"Comp3 Mix", 100}}},
        {"ReturnCompMixDown", {{"Reverb On", 1}, {"Reverb Dry/Wet", 100}, {"Comp3 Threshold", -40}, {"Comp3 - Reverb A/B On", 1}},
         {{"Comp3 Mix", 100}}, {{"Comp3 Mix", 0}}},
        {"BassOn", {{"Voices On", 1}}, {{"Voices 808 Bass On", 0}}, {{"Voices 808 Bass On", 1}}},
        {"BassOff", {{"Voices On", 1}}, {{"Voices 808 Bass On", 1}}, {{"Voices 808 Bass On", 0}}},
        {"SketcherOn", {{"DOZIZ OVADA On", 1}}, {{"Time Sketcher On", 0}}, {{"Time Sketcher On", 1}}},
        {"SketcherOff", {{"DOZIZ OVADA On", 1}}, {{"Time Sketcher On", 1}}, {{"Time Sketcher On", 0}},
         kSketcherSettleBlocks},
        {"SketcherMixUp", {{"DOZIZ OVADA On", 1}, {"Time Sketcher On", 1}}, {{"Time Sketcher Mix", 0}},
         {{"Time Sketcher Mix", 100}}},
        {"DeadSpaceOnMicro", {{"MicroShift Dry/Wet", 100}}, {{"Dead Space Mode", 0}}, {{"Dead Space Mode", 1}}},
        {"DeadSpaceOffMicro", {{"MicroShift Dry/Wet", 100}}, {{"Dead Space Mode", 1}}, {{"Dead Space Mode", 0}}},
        {"DeadSpaceOnClone", {{"Clone Dry/Wet", 100}}, {{"Dead Space Mode", 0}}, {{"Dead Space Mode", 1}}},
        {"DeadSpaceOnScatter", {{"Scatter Dry/Wet", 100}}, {{"Dead Space Mode", 0}}, {{"Dead Space Mode", 1}}},
        {"SketcherMixDown", {{"DOZIZ OVADA On", 1}, {"Time Sketcher On", 1}}, {{"Time Sketcher Mix", 100}},
         {{"Time Sketcher Mix", 0}}, kSketcherSettleBlocks},
    };
    return cases;
}

struct SwitchLevels
{
    double burst = -300.0;    // above 3 kHz, the loudest 5 ms from the switch on, dBFS
    double burstMs = 0.0;     // where it starts, after the switch
    double over = -300.0;     // the most a 5 ms window from the switch on exceeds its limit, dB
    double overMs = 0.0;      // where that window starts, after the switch
    double overLimit = 0.0;   // that window's limit, dBFS
};

// Plays the tone (starting at `phase` radians) through a fresh instance and returns both
// channels above kSplitHz: switched at a block boundary, or with the setting after the
// switch held from the start.
std::vector<std::vector<double>> renderHighs(const SwitchCase& c, double phase, bool switched)
{
    PlayingInstance instance(kRate, kBlock);
    if (!instance)
        return {};
    ProcessRunner& runner = *instance.runner;
    auto set = [&](const Plain& values) {
        for (const auto& [title, plain] : values) {
            const Vst::ParamID id = idOf(title);
            runner.setParameter(id, model::toNormalized(id, plain));
        }
    };

    const std::size_t total = static_cast<std::size_t>(c.settleBlocks + kAfterBlocks) * kBlock;
    const double amplitude = std::pow(10.0, kToneDbfs / 20.0);
    std::vector<float> tone(total), left(total), right(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double fade = std::min(1.0, static_cast<double>(i) / (kToneFadeInSeconds * kRate));
        tone[i] = static_cast<float>(amplitude * fade * fade * (3.0 - 2.0 * fade) *
                                     std::sin(2.0 * std::numbers::pi * kToneHz * static_cast<double>(i) / kRate + phase));
    }

    for (int b = 0; b < c.settleBlocks + kAfterBlocks; ++b) {
        if (b == 0) {
            set({{"Dry Mix", 0}, {"Wet Mix", 100}});
            set(c.setup);
            set(switched ? c.before : c.after);
        }
        if (b == c.settleBlocks && switched)
            set(c.after);
        const std::size_t pos = static_cast<std::size_t>(b) * kBlock;
        EXPECT_EQ(runner.process(tone.data() + pos, tone.data() + pos, left.data() + pos, right.data() + pos, kBlock),
                  kResultOk);
    }
    EXPECT_EQ(instance.loaded.plugin->activate(false), kResultOk);
    return {HighPass(kSplitHz, kRate).run(left), HighPass(kSplitHz, kRate).run(right)};
}

// The switch, measured on both channels against the stage held: before the switch in the
// second half of the time before it, after it around each moment in a render that holds
// the setting after it from the start.
SwitchLevels measureSwitch(const SwitchCase& c, double phase)
{
    SwitchLevels levels;
    const std::size_t at = static_cast<std::size_t>(c.settleBlocks) * kBlock;
    const auto near = static_cast<std::size_t>(kHeldNearSeconds * kRate);
    const std::vector<std::vector<double>> switched = renderHighs(c, phase, true);
    const std::vector<std::vector<double>> held = renderHighs(c, phase, false);
    if (switched.size() != 2 || held.size() != 2)
        return levels;
    // Each window's level is that of the louder channel.
    std::vector<double> sw = windowLevelsDbfs(switched[0]), hd = windowLevelsDbfs(held[0]);
    const std::vector<double> swRight = windowLevelsDbfs(switched[1]), hdRight = windowLevelsDbfs(held[1]);
    for (std::size_t k = 0; k < sw.size(); ++k) {
        sw[k] = std::max(sw[k], swRight[k]);
        hd[k] = std::max(hd[k], hdRight[k]);
    }
    const double before = loudestDbfs(sw, at / 2, at - kWindow + 1);
    for (std::size_t k = at / (kWindow / 5); k < sw.size(); ++k) {
        const std::size_t start = k * (kWindow / 5);
        const double ms = 1000.0 * static_cast<double>(start - at) / kRate;
        if (sw[k] > levels.burst) {
            levels.burst = sw[k];
            levels.burstMs = ms;
        }
        const double heldNear = loudestDbfs(hd, std::max(start, at + near) - near, start + near + 1);
        const double limit = std::max(kAbsoluteLimitDbfs, std::max(before, heldNear) + kSteadyMarginDb);
        if (sw[k] - limit > levels.over) {
            levels.over = sw[k] - limit;
            levels.overMs = ms;
            levels.overLimit = limit;
        }
    }
    return levels;
}

// A case prints as its name.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class StageSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

// A delayed signal that arrives as a step is loudest where the tone is at a peak, so the
// tone starts once in sine and once in cosine phase and the louder burst counts.
TEST_P(StageSwitch, NoClickAboveThreeKilohertz)
{
    const SwitchCase& c = GetParam();
    SwitchLevels worst;
    for (double phase : {0.0, std::numbers::pi / 2.0}) {
        const SwitchLevels levels = measureSwitch(c, phase);
        if (levels.burst > worst.burst) {
            worst.burst = levels.burst;
            worst.burstMs = levels.burstMs;
        }
        if (levels.over > worst.over) {
            worst.over = levels.over;
            worst.overMs = levels.overMs;
            worst.overLimit = levels.overLimit;
        }
    }
    std::cout << "[ switch   ] " << c.name << ": above 3 kHz loudest " << worst.burst << " dBFS " << worst.burstMs
              << " ms after the switch; nearest its limit " << worst.overLimit + worst.over << " dBFS "
              << worst.overMs << " ms after it, limit " << worst.overLimit << " dBFS\n";
    EXPECT_LE(worst.over, 0.0) << c.name << ": " << worst.overLimit + worst.over << " dBFS " << worst.overMs
                               << " ms after the switch, limit " << worst.overLimit << " dBFS";
}

INSTANTIATE_TEST_SUITE_P(WetPathTone, StageSwitch, ::testing::ValuesIn(switchCases()),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}   // namespace
