// The randomisers and Auto Generate: drawn values stay within their ranges over many
// seeds and every value written is one its parameter can hold by the reference
// parameter table (the Easy layer alone, with a stand-in controller whose generator can
// be seeded), locks and module switches hold over many random states and actions, and
// the global runs keep their promises (through user edits, with a host that records what
// reaches it).
#include "EasyLayerFixture.h"

#include "controller/EasyLayer.h"
#include "core/ParamIds.h"
#include "dsp/XorShift32.h"
#include "support/ParameterTableData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// The input EQ's common band gains.
const std::uint32_t kInputEQCommon[] = {
    kInputEQMidSideCommon60Hz, kInputEQMidSideCommon350Hz, kInputEQMidSideCommon750Hz, kInputEQMidSideCommon1p5kHz,
    kInputEQMidSideCommon3p2kHz, kInputEQMidSideCommon7kHz};

// The band gains a randomiser draws on the EQ curves: the input EQ's common bands and the
// two reverbs' EQs.
const std::set<std::uint32_t> kCurveBandGains = {
    kInputEQMidSideCommon60Hz, kInputEQMidSideCommon350Hz, kInputEQMidSideCommon750Hz, kInputEQMidSideCommon1p5kHz,
    kInputEQMidSideCommon3p2kHz, kInputEQMidSideCommon7kHz, kReverbEQ250, kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k,
    kReverbBEQ250, kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k};

// The EQ values (gains, frequencies, cuts) that keep to ranges of their own.
const std::set<std::uint32_t> kEqValues = {
    kSourceMidEQ60Hz, kSourceMidEQ350Hz, kSourceMidEQ750Hz, kSourceMidEQ1p5kHz, kSourceMidEQ3p2kHz, kSourceMidEQ7kHz,
    kMicroCloneLowCut, kMicroCloneHighCut, kMicroCloneEQ250, kMicroCloneEQ1kHz, kMicroCloneEQ3p5kHz,
    kMicroCloneEQ8kHz, kWetBusLowCut, kWetBusHighCut, kWetBusEQ250, kWetBusEQ1kHz, kWetBusEQ3p5kHz, kWetBusEQ8kHz,
    kReverbEQ250, kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k, kSourceSideEQBand1, kSourceSideEQBand2,
    kSourceSideEQBand3, kSourceSideEQBand4, kSourceSideEQBand5, kSourceSideEQBand6, kSourceMidEQFrequency1,
    kSourceMidEQFrequency2, kSourceMidEQFrequency3, kSourceMidEQFrequency4, kSourceMidEQFrequency5,
    kSourceMidEQFrequency6, kSourceSideEQFrequency1, kSourceSideEQFrequency2, kSourceSideEQFrequency3,
    kSourceSideEQFrequency4, kSourceSideEQFrequency5, kSourceSideEQFrequency6, kInputEQMidSideCommon60Hz,
    kInputEQMidSideCommon350Hz, kInputEQMidSideCommon750Hz, kInputEQMidSideCommon1p5kHz, kInputEQMidSideCommon3p2kHz,
    kInputEQMidSideCommon7kHz, kPostEQSideGain1, kPostEQSideGain2, kPostEQSideGain3, kPostEQSideGain4,
    kPostEQMidFrequency1, kPostEQMidFrequency2, kPostEQMidFrequency3, kPostEQMidFrequency4, kPostEQSideFrequency1,
    kPostEQSideFrequency2, kPostEQSideFrequency3, kPostEQSideFrequency4, kOSGlobal, kLoCpu, kEQInLowCut,
    kEQInHighCut, kReverbBLowCut, kReverbBHighCut, kReverbBEQ250, kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k};

// Stands in for the controller: a value per parameter and a generator of any seed.
class SeededHost final : public vst3::EasyLayerHost
{
public:
    // The generator state is derived from the seed, so each test seed gives its own repeatable
    // sequence of draws.
    explicit SeededHost(std::uint32_t seed) { random.state = seed * 2654435761u + 1u; }
    // An ID that was never set reads 0.0. randomState sets every state parameter, so this only
    // affects IDs outside the state.
    double paramValue(std::uint32_t id) override
    {
        const auto it = values.find(id);
        return it == values.end() ? 0.0 : it->second;
    }
    // Only writes made with their own gesture land in written as well as values. The range checks
    // below see exactly these writes.
    void writeWithGesture(std::uint32_t id, double normalized) override
    {
        values[id] = normalized;
        written[id] = normalized;
    }
    // Writes inside an open gesture update values only and never appear in written. Checks of such
    // values read values instead.
    void writeInOpenGesture(std::uint32_t id, double normalized) override { values[id] = normalized; }
    // Keeps the low 24 bits of the generator's output and divides by 2^24, giving a draw in [0,
    // 1).
    double nextRandom() noexcept override { return static_cast<double>(random.next() & 0xFFFFFFu) / 16777216.0; }

    std::map<std::uint32_t, double> values;
    std::map<std::uint32_t, double> written;
    vst3::XorShift32 random;
};

// Bit flags, so one table entry can cover several Easy modes. Tests pass a single mode and select
// entries with r.modes & mode.
enum ModeBits { Normal = 1, MicroBlast = 2, DeadSpace = 4, AnyMode = 7 };

// A drawn value's range, in plain units or normalized, for the modes named. A time range
// holds while the time stays free.
struct DrawnRange
{
    // The randomiser's button whose press draws the value.
    std::uint32_t button;
    // The modes the entry applies to, as ModeBits.
    int modes;
    std::uint32_t id;
    // When true, lo and hi are compared against toPlain of the written value; when false, against
    // the normalized value itself.
    bool plainUnits;
    double lo, hi;
};

// Each entry is checked two ways: every draw lies in [lo, hi], and over 300 seeds the lowest and
// highest draws come within 10% of the span of each end.
constexpr DrawnRange kRanges[] = {
    // "Randomize Spatial"
    {kRandomizeSpatial, Normal, kMicroShiftDryWet, false, 0.18, 0.82},
    {kRandomizeSpatial, Normal, kMicroDelayL, false, 0.06, 0.68},
    {kRandomizeSpatial, Normal, kStereoWidth, false, 0.52, 0.98},
    {kRandomizeSpatial, Normal, kWhisperDecay, true, 100, 1050},
    {kRandomizeSpatial, Normal, kSpatial3DRotation, false, 0.25, 0.75},
    {kRandomizeSpatial, MicroBlast, kMicroDelayL, true, 0.35, 5.55},
    {kRandomizeSpatial, MicroBlast, kMicroPitchL, true, -12, -1.5},
    {kRandomizeSpatial, MicroBlast, kDelayDrift, true, 0.05, 0.8},
    {kRandomizeSpatial, MicroBlast, kSpatial3DRotation, false, 0.45, 0.55},
    {kRandomizeSpatial, DeadSpace, kMicroShiftDryWet, false, 0.34, 0.88},
    {kRandomizeSpatial, DeadSpace, kMicroDelayL, true, 8, 120},
    {kRandomizeSpatial, DeadSpace, kMicroDelayR, true, 9.76, 120},
    {kRandomizeSpatial, DeadSpace, kMicroPitchL, true, -79.68, -6.16},
    {kRandomizeSpatial, DeadSpace, kClonePitchL, true, -91.2, -7.7},
    {kRandomizeSpatial, DeadSpace, kDelayDrift, true, 4, 14.8},
    {kRandomizeSpatial, DeadSpace, kPitchDrift, true, 7, 29.5},
    {kRandomizeSpatial, DeadSpace, kSpatial3DRotation, false, 0, 1},
    // "Randomize Forge Layers": the three layers spread left, centre, right
    {kRandomizeForgeLayers, AnyMode, kForgeLayer1LR, true, -80, -44},
    {kRandomizeForgeLayers, AnyMode, kForgeLayer2LR, true, -18, 18},
    {kRandomizeForgeLayers, AnyMode, kForgeLayer3LR, true, 44, 80},
    {kRandomizeForgeLayers, AnyMode, kForgeLayer1Detune, true, 4, 13},
    {kRandomizeForgeLayers, AnyMode, kForgeLayer1Level, true, 52.7, 86},
    {kRandomizeForgeLayers, AnyMode, kForgeLayer1Delay, false, 0.002, 0.282},
    // "Randomize Cloud Engine": Micro Blast keeps both upper layers within 1.5 semitones
    {kRandomizeCloudEngine, AnyMode, kCloudLayer1Level, true, 70, 85},
    {kRandomizeCloudEngine, AnyMode, kCloudLayer2Level, true, 35, 55},
    {kRandomizeCloudEngine, Normal | MicroBlast, kCloudGrainSize, true, 35, 110},
    {kRandomizeCloudEngine, DeadSpace, kCloudGrainSize, true, 100, 350},
    {kRandomizeCloudEngine, MicroBlast, kCloudLayer2Pitch, true, -1.5, 1.5},
    {kRandomizeCloudEngine, MicroBlast, kCloudLayer3Pitch, true, -1.5, 1.5},
    // "Randomize Motion"
    {kRandomizeMotion, Normal, kTransientAttack, false, 0.01, 0.73},
    {kRandomizeMotion, MicroBlast, kTransientAttack, false, 0.01, 0.21},
    {kRandomizeMotion, DeadSpace, kTransientAttack, false, 0.05, 0.67},
    {kRandomizeMotion, DeadSpace, kTremoloRate, false, 0.02, 0.96},
    {kRandomizeMotion, Normal, kTransientDuration, false, 0.02, 0.9},
    // "Randomize Forge Voices"
    {kRandomizeForgeVoices, AnyMode, kForgeVoice1Detune, true, -1.5, 1.5},
    {kRandomizeForgeVoices, AnyMode, kForgeVoice1Level, true, 50, 70},
    // "Randomize Variation", "Randomize Time Sketcher", "Randomize Ambience"
    {kRandomizeVariation, AnyMode, kSliceTime, true, 120, 900},
    {kRandomizeVariation, AnyMode, kSliceLength, true, 8, 120},
    {kRandomizeTimeSketcher, AnyMode, kTimeSketcherDelay, false, 0.01, 0.59},
    {kRandomizeTimeSketcher, AnyMode, kTimeSketcherScatterDirection, false, 0, 1},
    {kRandomizeAmbience, AnyMode, kAmbiencePreDelay, true, 1, 20},
    {kRandomizeAmbience, AnyMode, kAmbienceL, false, 0.46, 0.98},
    // "Randomize Reverb" on its own: the louder gain ranges
    {kRandomizeReverb, AnyMode, kReverbAInputGain, true, 4, 6},
    {kRandomizeReverb, AnyMode, kRevOutA, true, 2, 4},
    {kRandomizeReverb, AnyMode, kReverbBInputGain, true, 4, 6},
    {kRandomizeReverb, AnyMode, kRevOutB, true, 2, 4},
    {kRandomizeReverb, AnyMode, kReverbPreDelay, true, 1, 40},
    {kRandomizeReverb, AnyMode, kReverbLowCut, true, 35, 220},
    // the small ones
    {kRandomizeTrigger, AnyMode, kTriggerThreshold, false, 0.14, 0.76},
    {kRandomTransient, AnyMode, k3DTriggerRelease, true, 60, 300},
    {kRandomTransient, AnyMode, kTransientThreshold, true, -42, -16},
    {kRandomTransient, AnyMode, k3DTriggerDepth, true, 20, 70},
    {kRandomSoftDuck, AnyMode, kSelfDuckThreshold, true, -36, -12},
    {kRandomSoftDuck, AnyMode, kSelfDuckAmount, true, 15, 65},
    {kRandomCompressor, AnyMode, kPostCompRatio, true, 1.5, 5},
    {kRandomCompressor, AnyMode, kWetCompressorInput, true, -2, 3},
    {kVoicesFXRandom, AnyMode, kVoicesOutput, true, -12, -6},
    {kVoicesFXRandom, AnyMode, kVoicesDistortionDrive, true, 1, 12},
    {kPanAlignRandom, AnyMode, kPanVariationFrequency, false, 0, 1},
    // "Input EQ Randomize": side offsets and frequencies by the mode factor
    {kInputEQRandomize, Normal, kSourceSideEQBand1, true, -0.25, 0.25},
    {kInputEQRandomize, MicroBlast, kSourceSideEQBand1, true, -0.1, 0.1},
    {kInputEQRandomize, DeadSpace, kSourceSideEQBand1, true, -0.5, 0.5},
    {kInputEQRandomize, Normal, kSourceMidEQFrequency1, true, 55.02, 65.43},
    {kInputEQRandomize, MicroBlast, kSourceMidEQFrequency1, true, 57.93, 62.14},
    {kInputEQRandomize, DeadSpace, kSourceMidEQFrequency1, true, 50.45, 71.35},
};

// Discrete values a randomiser may write, in plain units.
struct DrawnChoices
{
    // The randomiser's button.
    std::uint32_t button;
    // The modes the list applies to, as ModeBits.
    int modes;
    std::uint32_t id;
    // The allowed plain values. A list of seven or fewer must also have every entry drawn at least
    // once over the seeds.
    std::vector<double> values;
};

// The final plain value of each listed parameter must be one of its entries. The 14-entry
// kCloudLayer3Pitch list is only checked for membership.
const DrawnChoices kChoices[] = {
    {kRandomizeForgeLayers, AnyMode, kForgeLayer1Pitch, {-24, -12, 0, 12, 24}},
    {kRandomizeCloudEngine, Normal | DeadSpace, kCloudLayer2Pitch, {-12, -7, -5, 0, 5, 7, 12}},
    {kRandomizeCloudEngine, Normal | DeadSpace, kCloudLayer3Pitch,
     {-15, -10, -8, -3, 2, 4, 9, -9, -4, -2, 3, 8, 10, 15}},
    {kRandomizeCloudEngine, AnyMode, kCloudLayer1Direction, {0}},
    {kRandomizeCloudEngine, AnyMode, kCloudLayer2Direction, {0, 1, 2, 3, 4, 5}},
    {kRandomizeCloudEngine, AnyMode, kCloudPitch, {0}},
    {kRandomizeMotion, AnyMode, kAlignVariationShifting, {0}},
    {kRandomizeForgeVoices, AnyMode, kForgeVoice1Pitch, {-12}},
    {kRandomizeForgeVoices, AnyMode, kForgeVoice3Pitch, {0, 12, 7}},
    {kRandomizeForgeVoices, AnyMode, kVoxVoice1Wave, {0, 1, 6, 7, 18, 27, 28}},
    {kRandomizeVariation, AnyMode, kSliceReverse, {0, 1}},
    {kRandomizeVariation, AnyMode, kSliceStutter, {3, 4, 5, 6}},
    {kRandomizeReverb, AnyMode, kReverbAPanorama, {0}},
    {kInputEQRandomize, AnyMode, kSourceMidEQ60Hz, {0}},
    {kPanAlignRandom, AnyMode, kAlignVariationShifting, {0}},
};

// Every module on and unlocked, the other values random, in the given Easy mode.
void randomState(SeededHost& host, std::uint32_t seed, int mode)
{
    // A separate std::mt19937 builds the state, so the starting values do not consume draws from
    // the host's own generator.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Every toggle starts at 0, which leaves all locks off and both special modes off before the
    // switches below are set on.
    for (const auto id : vst3::kStateParamIds)
        host.values[id] = vst3::findParamDesc(id).isToggle ? 0.0 : unit(rng);
    for (const std::uint32_t id : {kSpatialOn, kMicroOn, kCloneOn, kScatterOn, kWhisperOn, kDozizOvadaOn, kCloudEngineOn,
                                 kVoicesOn, kForgeLayersOn, kSliceRepeatOn, kTimeSketcherOn, kReverbOn, kFinishReverbOn,
                                 kComp3ReverbABOn, kMotionOn, kPanVariationOn, kAlignVariationOn, kAmbienceOn,
                                 kAudioTriggerOn, kSidechain3DTriggerOn, kTransientOn, kSourceEQToDirect, kPostEQOn,
                                 kSelfDuckOn, kPostCompOn})
        host.values[id] = 1.0;
    // Normal mode is both flags off. The two flags are never set together.
    host.values[kMicroBlastMode] = mode == MicroBlast ? 1.0 : 0.0;
    host.values[kDeadSpaceMode] = mode == DeadSpace ? 1.0 : 0.0;
}

// Synced-time parameters other than the reverb pre-delay. The pre-delay's sync goes through its
// own tempo-sync flag, as the interlock tests show, so it is left out of the step rules checked
// here.
bool isVoiceDelay(std::uint32_t id)
{
    return vst3::isSyncTimeParam(id) && id != vst3::kReverbPreDelay;
}

// The buttons of the module randomisers, each run on its own.
constexpr std::uint32_t kRandomiserButtons[] = {
    kRandomizeForgeLayers, kRandomizeSpatial,   kRandomizeReverb,    kRandomizeCloudEngine, kRandomizeMotion,
    kRandomizeForgeVoices, kRandomizeVariation, kRandomizeAmbience,  kRandomizeTrigger,     kRandomizeDozizOvada,
    kRandomizeTimeSketcher, kInputEQRandomize,  kRandomTransient,    kRandomPostEQ,         kRandomSoftDuck,
    kRandomCompressor,     kReverbFast,         kPanAlignRandom,     kVoicesFXRandom,
};

// The share of a continuous value's draws that may end exactly on a limit of its
// parameter: a drawn range that runs well past a limit piles its draws there.
constexpr double kMostDrawsAtALimit = 0.05;

}   // namespace

// Whatever a randomiser draws, the value written is one its parameter holds by the
// reference table: toggles 0 or 1, a synced time a whole tempo step, anything else within
// the table's minimum and maximum, and a continuous draw that is not piled on a limit.
TEST(RandomiserRanges, EveryWrittenValueIsOneItsParameterHolds)
{
    // The reference rows keyed by ID, so each written ID can be looked up with its limits and
    // toggle flag.
    std::map<std::uint32_t, testdata::ParameterRow> table;
    for (const auto& row : testdata::loadParameterRows())
        table.emplace(row.id, row);
    constexpr int kSeeds = 100;

    // Each button is pressed on its own, in each of the three modes, from 100 random states.
    for (const std::uint32_t button : kRandomiserButtons)
        for (const int mode : {Normal, MicroBlast, DeadSpace}) {
            // Tallies for one parameter over all seeds of one button and mode.
            struct Draws
            {
                int count = 0, atLimit = 0;
                bool whole = true;   // every draw a whole number: a choice, not a continuous value
            };
            // Starts empty for each button and mode, so the limit share is judged per randomiser
            // and mode.
            std::map<std::uint32_t, Draws> draws;
            for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
                // A fresh host and layer for each seed, so no draws carry over between seeds.
                SeededHost host(seed);
                randomState(host, seed, mode);
                vst3::EasyLayer layer(host);
                // Presses the button by calling afterUserEdit with 1.0 directly. No gesture wraps
                // the press itself.
                layer.afterUserEdit(button, 1.0);
                for (const auto& [id, v] : host.written) {
                    // The layer writes its own button back, to 0 as the next test asserts, so that
                    // write is not a drawn value.
                    if (id == button)
                        continue;
                    const auto row = table.find(id);
                    // Every ID a randomiser writes must be a row of the reference table.
                    ASSERT_NE(row, table.end()) << "button " << button << " wrote ID " << id << ", not a parameter";
                    // The row's fields unpacked in their declared order; only title, lo, hi and
                    // isToggle are used.
                    const auto& [rowId, title, unit, lo, hi, def, isToggle] = row->second;
                    SCOPED_TRACE(testing::Message() << "button " << button << " mode " << mode << " \"" << title
                                                    << "\" seed " << seed);
                    // Every written value must already be a valid normalized value, before any
                    // conversion.
                    ASSERT_TRUE(v >= 0.0 && v <= 1.0) << v;
                    if (isToggle) {
                        // A toggle may only be fully off or fully on.
                        EXPECT_TRUE(v == 0.0 || v == 1.0) << v;
                        continue;
                    }
                    const double x = vst3::toPlain(id, v);
                    // For a synced-time parameter, normalized values above kSyncSplit encode tempo
                    // steps. Their plain value must be a whole step from -kSyncStepCount to -1,
                    // and the table's minimum and maximum do not apply.
                    if (vst3::isSyncTimeParam(id) && v > vst3::kSyncSplit) {
                        EXPECT_TRUE(x == std::floor(x) && x >= -vst3::kSyncStepCount && x <= -1.0) << "step " << x;
                        continue;
                    }
                    // The slack scales with the range. A 0 to 1000 range allows 1e-6 beyond each
                    // limit.
                    const double tolerance = 1e-9 * (hi - lo);
                    EXPECT_GE(x, lo - tolerance);
                    EXPECT_LE(x, hi + tolerance);
                    Draws& d = draws[id];
                    ++d.count;
                    // A draw counts as landing on a limit when it lies within the tolerance of
                    // either the table's minimum or its maximum.
                    d.atLimit += std::abs(x - lo) <= tolerance || std::abs(x - hi) <= tolerance;
                    // A single fractional draw marks the parameter as continuous. Parameters that
                    // only ever get whole numbers, such as semitone choices, are exempt from the
                    // limit share.
                    d.whole = d.whole && std::abs(x - std::round(x)) < 1e-9;
                }
            }
            for (const auto& [id, d] : draws)
                if (!d.whole) {
                    // For continuous parameters, at most 5% of draws may sit on a limit. With 100
                    // draws, six on a limit fails.
                    EXPECT_LE(d.atLimit, kMostDrawsAtALimit * d.count)
                        << "button " << button << " mode " << mode << ": \"" << table.at(id).title
                        << "\" ended on a limit in " << d.atLimit << " of " << d.count << " draws";
                }
        }
}

TEST(RandomiserRanges, DrawnValuesStayWithinTheirRangesOverManySeeds)
{
    // More seeds than the first test, so draws have room to reach near both ends of every range.
    constexpr int kSeeds = 300;
    // Keyed by the table entry rather than the ID, because one ID appears under several buttons
    // and modes with different ranges.
    std::map<const DrawnRange*, std::pair<double, double>> seen;   // lowest and highest drawn
    std::map<const DrawnChoices*, std::set<double>> chosen;
    // Only buttons that have a range entry are pressed. Every button in kChoices is among them.
    std::set<std::uint32_t> buttons;
    for (const auto& r : kRanges)
        buttons.insert(r.button);
    // Counts presses of "Randomize Forge Layers" where two layer pitches came out equal.
    int layerCollisions = 0;

    for (const std::uint32_t button : buttons)
        for (const int mode : {Normal, MicroBlast, DeadSpace})
            for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
                SeededHost host(seed);
                randomState(host, seed, mode);
                // A copy of the values before the press, used below to tell whether a delay
                // started synced or free.
                const auto start = host.values;
                vst3::EasyLayer layer(host);
                layer.afterUserEdit(button, 1.0);
                // The momentary button must be back at 0 after the press.
                ASSERT_EQ(host.values[button], 0.0);

                for (const auto& r : kRanges) {
                    // Skips entries for another button, entries for modes not in play, and
                    // parameters this press did not write with a gesture of its own.
                    if (r.button != button || !(r.modes & mode) || !host.written.count(r.id))
                        continue;
                    const double v = host.written[r.id];
                    // Synced voice delays are checked against their step rule in the loop below.
                    if (vst3::isSyncTimeParam(r.id) && v > vst3::kSyncSplit)
                        continue;   // a synced time, checked below
                    const double x = r.plainUnits ? vst3::toPlain(r.id, v) : v;
                    // Scales with the range but never drops below 1e-6. A 0.18 to 0.82 range gets
                    // 1e-6, and a 100 to 1050 range gets 9.5e-4.
                    const double tolerance = 1e-6 * std::max(1.0, std::abs(r.hi - r.lo));
                    EXPECT_GE(x, r.lo - tolerance) << "button " << button << " mode " << mode << " ID " << r.id;
                    EXPECT_LE(x, r.hi + tolerance) << "button " << button << " mode " << mode << " ID " << r.id;
                    // The first draw for an entry sets both its lowest and its highest to x; later
                    // draws widen them.
                    auto [it, fresh] = seen.try_emplace(&r, x, x);
                    it->second.first = std::min(it->second.first, x);
                    it->second.second = std::max(it->second.second, x);
                }
                for (const auto& c : kChoices) {
                    if (c.button != button || !(c.modes & mode))
                        continue;
                    // Reads the final value, whether or not it was written with a gesture. Each
                    // listed parameter must therefore end on a listed value after every press, not
                    // only when written.
                    const double x = vst3::toPlain(c.id, host.values[c.id]);
                    const bool listed = std::any_of(c.values.begin(), c.values.end(),
                                                    [x](double v) { return std::abs(v - x) < 1e-9; });
                    EXPECT_TRUE(listed) << "button " << button << " mode " << mode << " ID " << c.id << " wrote " << x;
                    // Rounded to 1e-6, so that the same choice reached through conversion counts
                    // once.
                    chosen[&c].insert(std::round(x * 1e6) / 1e6);
                }
                // Delays that were free stay free; synced ones get a new step 3 to 7.
                for (const auto& [id, v] : host.written) {
                    if (!isVoiceDelay(id))
                        continue;
                    // A delay that started above kSyncSplit was synced and must get a new step
                    // from -7 to -3. A free delay must stay below the split, a free time.
                    if (start.at(id) > vst3::kSyncSplit) {
                        const double step = vst3::toPlain(id, v);
                        EXPECT_TRUE(step <= -3.0 && step >= -7.0) << "ID " << id << " step " << step;
                    } else {
                        EXPECT_LT(v, vst3::kSyncSplit) << "ID " << id << " left the times";
                    }
                }
                if (button == kRandomizeForgeLayers) {
                    std::set<double> pitches{host.values[kForgeLayer1Pitch], host.values[kForgeLayer2Pitch],
                                             host.values[kForgeLayer3Pitch]};
                    // A set of three pitches with fewer than three members means two layers share
                    // a pitch. Every seed and mode counts toward the zero total checked at the
                    // end.
                    layerCollisions += pitches.size() != 3;
                }
                // EQ curves: every band within 6 dB.
                for (const auto& [id, v] : host.written) {
                    // Only band gains of the drawn EQ curves are held to the 6 limit; other EQ
                    // values keep their own ranges.
                    const bool band = kCurveBandGains.count(id) > 0;
                    if (band) {
                        // Band gains are compared in plain units on both sides of zero, so -6.2
                        // fails as well as 6.2.
                        EXPECT_LE(std::abs(vst3::toPlain(id, v)), 6.0 + 1e-9) << "ID " << id;
                    }
                }
                if (button == kInputEQRandomize) {
                    // The first mid and side frequencies must be written as the same value.
                    EXPECT_EQ(host.written[kSourceMidEQFrequency1], host.written[kSourceSideEQFrequency1]);
                    // In Normal mode the six common band gains must add up to zero. This holds
                    // only because no band reaches the 6 limit, as the trailing comment notes.
                    if (mode == Normal) {   // no band reaches the 6 dB clamp: the curve is centred
                        double sum = 0.0;
                        for (const std::uint32_t id : kInputEQCommon)
                            sum += vst3::toPlain(id, host.written[id]);
                        EXPECT_NEAR(sum, 0.0, 1e-6);
                    }
                }
            }

    // Every range was drawn, and over the seeds the draws reach near both of its ends.
    for (const auto& r : kRanges) {
        // Each range entry must have been written at least once over its button, modes and seeds.
        const auto it = seen.find(&r);
        ASSERT_NE(it, seen.end()) << "button " << r.button << " never wrote ID " << r.id;
        // The margin is 10% of the span. kWhisperDecay's 100 to 1050 range needs a draw at or
        // below 195 and one at or above 955.
        const double margin = 0.1 * (r.hi - r.lo);
        EXPECT_LE(it->second.first, r.lo + margin) << "button " << r.button << " ID " << r.id;
        EXPECT_GE(it->second.second, r.hi - margin) << "button " << r.button << " ID " << r.id;
    }
    for (const auto& c : kChoices) {
        // Lists of up to seven values must all be drawn. The 14-entry kCloudLayer3Pitch list is
        // exempt.
        if (c.values.size() <= 7) {
            EXPECT_EQ(chosen[&c].size(), c.values.size()) << "button " << c.button << " ID " << c.id;
        }
    }
    // No press of "Randomize Forge Layers" in any mode or seed may give two layers the same pitch.
    EXPECT_EQ(layerCollisions, 0);
}

// ---------------------------------------------------------------------------------
// Through user edits

namespace {

// What each lock protects, and the switch without which its module's values keep still
// (0: the randomisers of that module do not follow a switch).
struct ModuleIds
{
    // Used only in failure messages.
    const char* name;
    // While this lock is on, no ID in ids may change.
    std::uint32_t lock;
    // The module's own switch; 0 means the module is protected only by its lock. The same switch
    // often appears in ids, so an off module must also stay off.
    std::uint32_t onSwitch;
    // A switch above the module. The module counts as off when either this or its own switch is
    // off.
    std::uint32_t parentSwitch;
    std::vector<std::uint32_t> ids;
};

// Two entries share kMotionLock, so setting that lock protects both the motion and the pan and
// align lists.
const ModuleIds kModules[] = {
    {"spatial", kSpatialLock, kSpatialOn, 0,
     {
      kMicroShiftDryWet, kCloneDryWet, kScatterDryWet, kWhisperDryWet, kMicroDelayL, kMicroDelayR, kMicroPitchL,
      kMicroPitchR, kMicroLevelL, kMicroLevelR, kCloneDelayL, kCloneDelayR, kClonePitchL, kClonePitchR,
      kScatterDelayL, kScatterDelayR, kScatterPitchL, kScatterPitchR, kReflectionDecay, kWhisperDelayL,
      kWhisperDelayR, kWhisperPitchL, kWhisperPitchR, kWhisperBreath, kWhisperDuck, kTailFollow, kConsonants,
      kStereoWidth, kHumanize, kDelayDrift, kPitchDrift, kPositionL, kPositionR, kDepth, kMicroCloneLowCut,
      kMicroCloneHighCut, kMicroCloneEQ250, kMicroCloneEQ1kHz, kMicroCloneEQ3p5kHz, kMicroCloneEQ8kHz,
      kWhisperAlgorithm, kSpatialOn, kScatterOn, kWhisperOn, kMicroOn, kCloneOn, kSpatial3DRotation,
      kSpatialRememberedModules, kWhisperDecay, kWhisperRelease}},
    {"input EQ", kInputEQLock, kSourceEQToDirect, 0,
     {
      kSourceEQToDirect, kSourceMidEQ60Hz, kSourceMidEQ350Hz, kSourceMidEQ750Hz, kSourceMidEQ1p5kHz,
      kSourceMidEQ3p2kHz, kSourceMidEQ7kHz, kSourceSideEQBand1, kSourceSideEQBand2, kSourceSideEQBand3,
      kSourceSideEQBand4, kSourceSideEQBand5, kSourceSideEQBand6, kSourceMidEQFrequency1, kSourceMidEQFrequency2,
      kSourceMidEQFrequency3, kSourceMidEQFrequency4, kSourceMidEQFrequency5, kSourceMidEQFrequency6,
      kSourceSideEQFrequency1, kSourceSideEQFrequency2, kSourceSideEQFrequency3, kSourceSideEQFrequency4,
      kSourceSideEQFrequency5, kSourceSideEQFrequency6, kInputEQMidSideCommon60Hz, kInputEQMidSideCommon350Hz,
      kInputEQMidSideCommon750Hz, kInputEQMidSideCommon1p5kHz, kInputEQMidSideCommon3p2kHz,
      kInputEQMidSideCommon7kHz, kEQInLowCut, kEQInHighCut}},
    {"post EQ", kPostEQLock, kPostEQOn, 0,
     {
      kWetBusLowCut, kWetBusHighCut, kWetBusEQ250, kWetBusEQ1kHz, kWetBusEQ3p5kHz, kWetBusEQ8kHz, kPostEQOn,
      kPostEQSideGain1, kPostEQSideGain2, kPostEQSideGain3, kPostEQSideGain4, kPostEQMidFrequency1,
      kPostEQMidFrequency2, kPostEQMidFrequency3, kPostEQMidFrequency4, kPostEQSideFrequency1, kPostEQSideFrequency2,
      kPostEQSideFrequency3, kPostEQSideFrequency4}},
    {"reverb A", kReverbLock, kReverbOn, 0,
     {
      kReverbOn, kReverbDryWet, kLateTailTime, kReverbPreDelay, kERPoints, kReverbDensity, kReverbDiffusion,
      kRoomSize, kTailModulation, kReverbWidth, kReverbDecorrelation, kTailDamping, kReverbLowCut, kReverbHighCut,
      kReverbEQ250, kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k, kEarlyTimeline, kTailBuildUp, kReverbType,
      kReverbModRate, kReverbLowDecay, kReverbHighDecay, kEchoFeedback, kEchoTime, kERLevel, kEchoLevel, kTailLevel,
      kERToTail, kEchoToTail, kTailSpace, kReverbAInputGain, kRevOutA, kReverbATempoSync, kReverbAFreePreDelay,
      kReverbAPanorama}},
    {"reverb B", kReverbBLock, kFinishReverbOn, 0,
     {
      kFinishReverbOn, kFinishReverbMix, kFinishReverbSize, kFinishReverbWidth, kFinishReverbPreDelay,
      kFinishReverbBandwidth, kFinishReverbDamping, kFinishReverbModulation, kRevOutB, kFinishReverbAlgorithm,
      kComp3ReverbABOn, kComp3Threshold, kComp3Ratio, kComp3Attack, kComp3Release, kComp3Mix, kSelfCompModel,
      kReverbBPanorama, kReverbBInputGain, kReverbBLowCut, kReverbBHighCut, kReverbBEQ250, kReverbBEQ1k,
      kReverbBEQ3p5k, kReverbBEQ8k}},
    {"motion", kMotionLock, kMotionOn, 0,
     {
      kTremoloDryWet, kTremoloDepth, kTremoloRate, kTremoloStereoPhase, kMotionPanDryWet, kMotionPanDepth,
      kMotionPanRate, kMotionResponse, kPanSelfDuck, kPanSidechain, kMotionGain, kMotionOn}},
    {"pan and align variation", kMotionLock, 0, 0,
     {
      kPanVariationOn, kPanVariationFrequency, kPanVariationDepth, kPanVariationAlgorithm, kAlignVariationOn,
      kAlignVariationLfoShape, kAlignVariationAlgorithm, kAlignVariationTorque, kAlignVariationDepth,
      kAlignVariationTimeMicro, kAlignVariationShifting, kAlignVarSafe}},
    {"ambience", kAmbienceLock, kAmbienceOn, 0,
     {
      kAmbienceL, kAmbienceR, kAmbienceDelay, kAmbienceWidth, kAmbience, kAmbienceDeep, kAmbienceAlgorithm,
      kAmbienceGain, kAmbienceOn, kAmbiencePreDelay, kAmbienceDamping, kAmbienceCrossfeed, kAmbienceERBalance}},
    {"trigger", kTriggerLock, 0, 0,
     {
      kAudioTriggerOn, kTriggerSource, kTriggerMode, kTriggerThreshold, kTriggerSensitivity, kTriggerHold,
      kEnvelopeAttack, kEnvelopeDecay, kEnvelopeSustain, kEnvelopeRelease, kEnvelopeAmount, kSidechain3DTriggerOn,
      k3DTriggerDepth, k3DTriggerWidth, k3DTriggerZDepth, k3DTriggerRotation, k3DTriggerTorque, k3DTriggerResponse,
      k3DTriggerRelease, kTriggerLinkSpatial, kTriggerLinkGranular, kTriggerLinkAmbience, kTriggerLinkReverb}},
    {"transient", kTransientLock, kTransientOn, 0,
     {
      kTransientOn, kTransientAttack, kTransientDuration, kTransientThreshold, kTransientTone, kTransientDepth,
      kTransientFocus}},
    {"post compressor", kCompressorLock, kPostCompOn, 0,
     {
      kPostCompOn, kPostCompModel, kPostCompThreshold, kPostCompRatio, kPostCompAttack, kPostCompRelease,
      kComp1ExternalSC, kWetCompressorInput}},
    {"self duck", kSoftDuckLock, kSelfDuckOn, 0,
     {kSelfDuckOn, kSelfDuckAmount, kSelfDuckThreshold, kSelfDuckRelease, kSoftDuckAttack}},
    {"vocal compressor", kComp2VocalLock, kComp2VocalOn, 0,
     {
      kComp2VocalOn, kComp2SidechainEffect, kComp2Model, kComp2Threshold, kComp2Ratio, kComp2Attack, kComp2Release,
      kComp2Mix}},
    {"DOZIZ OVADA", kDozizOvadaLock, kDozizOvadaOn, 0,
     {
      kDozizOvadaMix, kDozizOvadaDensity, kDozizOvadaSpread, kDozizOvadaTexture, kSliceRepeatPitchFine,
      kCloudFeedback, kSliceGrainSize, kCloudPan, kForgeLayersOn, kCloudEngineOn, kCloudMix, kCloudGrainSize,
      kCloudDensity, kGranularAttackTime, kCloudHold, kCloudDecay, kCloudStart, kCloudJitter, kCloudPitch,
      kGranularDirection, kGranularStereo, kCloudReverse, kDozizOvadaMovement, kCloudWindow, kCloudSpray,
      kForgeLayer1Pitch, kForgeLayer1Detune, kForgeLayer1LR, kForgeLayer1Level, kForgeLayer2Pitch,
      kForgeLayer2Detune, kForgeLayer2LR, kForgeLayer2Level, kForgeLayer3Pitch, kForgeLayer3Detune, kForgeLayer3LR,
      kForgeLayer3Level, kCloudStereo, kCloudInputFollow, kSliceRepeat, kCloudRate, kTimeSketcherPitchShift,
      kVoicesOn, kCloudEnd, kDozizOvadaTone, kForgeVoice1Pitch, kForgeVoice1Detune, kForgeVoice1LR,
      kForgeVoice1Delay, kForgeVoice1Level, kForgeVoice2Pitch, kForgeVoice2Detune, kForgeVoice2LR, kForgeVoice2Delay,
      kForgeVoice2Level, kForgeVoice3Pitch, kForgeVoice3Detune, kForgeVoice3LR, kForgeVoice3Delay, kForgeVoice3Level,
      kCloudLevel, kSliceRepeatOn, kSliceReverse, kSliceRepeatDecay, kSliceScatter, kSliceGate, kSliceStutter,
      kCloudShift, kCloudDelay, kCloudTime, kForgeLayer1Delay, kForgeLayer2Delay, kForgeLayer3Delay,
      kUnisonL4TextureDelay, kTimeSketcherOn, kTimeSketcherScatterDirection, kTimeSketcherPeriodMod,
      kTimeSketcherDensityMod, kCloudGrainCount, kDozizOvadaOn, kSliceDirection, kSliceLength, kSliceDelay,
      kSliceDensity, kSlicePitch, kSliceLevel, kSliceTime, kSliceDecay, kSliceRate, kSliceStart, kSliceEnd,
      kSliceMix, kSliceFeedback, kSlicePan, kSliceOffset, kSliceHold, kTimeSketcherLock, kRandomizeTimeSketcher,
      kTimeSketcherDirection, kTimeSketcherDelay, kTimeSketcherDensity, kTimeSketcherPitch, kTimeSketcherPeriod,
      kTimeSketcherTime, kTimeSketcherDecay, kTimeSketcherLevel, kTimeSketcherPan, kTimeSketcherSpread,
      kTimeSketcherJitter, kTimeSketcherForward, kTimeSketcherBackward, kTimeSketcherSize, kTimeSketcherFeedback,
      kTimeSketcherMix, kTimeSketcherGrainCount, kTimeSketcherDelayTime, kTimeSketcherDecayCurve,
      kTimeSketcherLevelVariation, kVoxVoice1Wave, kVoxVoice2Wave, kVoxVoice3Wave, kVoicesDistortionDrive,
      kVoicesDistortionAmount, kVoicesDistortionType, kVoices808SubFrequency, kVoices808SubBoost,
      kVoices808BodyBoost, kVoices808Harmonics, kVoicesAttack, kVoicesRelease, kVoicesOutput, kVoicesDistortionOn,
      kVoices808BassOn, kCloudMidiFollow, kCloudMidiRoot, kCloudFine, kCloudHistoryFreeze, kCloudDiffusion,
      kCloudFeedbackBrightness, kCloudQuality, kCloudLayer1Pitch, kCloudLayer2Pitch, kCloudLayer3Pitch,
      kCloudLayer1Level, kCloudLayer2Level, kCloudLayer3Level, kCloudLayer1Direction, kCloudLayer2Direction,
      kCloudLayer3Direction, kVoicesSyncPhaseGuard, kTimeScatterType2On, kVoicesDistortionTwoStep,
      kVoicesDistortionIIType, kVoicesDistortionIIDrive, kVoicesDistortionIIAmount, kVoicesDistortionTone,
      kVoicesDistortionPhase, kVoicesDistortionOverride, kPanAlignRandom, kMorphVoxPreFX, kVocINHostAux2Source,
      kDryInputSend, kVoiceSynthFX, kVoicesTrackingCharacter, kVoicesAutoTune, kVoicesDecay, kVoicesSustain,
      kVoicesBassBodyFrequency, kVocalToDistortion, kDryInputDistortionSend, kVoicesClipperOn, kVoicesClipperDrive}},
    {"cloud", kCloudEngineLock, kCloudEngineOn, kDozizOvadaOn,
     {
      kCloudFeedback, kCloudPan, kCloudEngineOn, kCloudMix, kCloudGrainSize, kCloudDensity, kGranularAttackTime,
      kCloudHold, kCloudDecay, kCloudStart, kCloudJitter, kCloudPitch, kGranularDirection, kGranularStereo,
      kCloudReverse, kCloudWindow, kCloudSpray, kCloudStereo, kCloudInputFollow, kCloudRate, kCloudEnd, kCloudLevel,
      kCloudShift, kCloudDelay, kCloudTime, kCloudGrainCount, kCloudMidiFollow, kCloudMidiRoot, kCloudFine,
      kCloudHistoryFreeze, kCloudDiffusion, kCloudFeedbackBrightness, kCloudQuality, kCloudLayer1Pitch,
      kCloudLayer2Pitch, kCloudLayer3Pitch, kCloudLayer1Level, kCloudLayer2Level, kCloudLayer3Level,
      kCloudLayer1Direction, kCloudLayer2Direction, kCloudLayer3Direction}},
    {"forge layers", kForgeLayersLock, kForgeLayersOn, kDozizOvadaOn,
     {
      kForgeLayersOn, kForgeLayer1Pitch, kForgeLayer1Detune, kForgeLayer1LR, kForgeLayer1Level, kForgeLayer2Pitch,
      kForgeLayer2Detune, kForgeLayer2LR, kForgeLayer2Level, kForgeLayer3Pitch, kForgeLayer3Detune, kForgeLayer3LR,
      kForgeLayer3Level, kForgeLayer1Delay, kForgeLayer2Delay, kForgeLayer3Delay}},
    {"forge voices", kForgeVoicesLock, kVoicesOn, kDozizOvadaOn,
     {
      kVoicesOn, kForgeVoice1Pitch, kForgeVoice1Detune, kForgeVoice1LR, kForgeVoice1Delay, kForgeVoice1Level,
      kForgeVoice2Pitch, kForgeVoice2Detune, kForgeVoice2LR, kForgeVoice2Delay, kForgeVoice2Level, kForgeVoice3Pitch,
      kForgeVoice3Detune, kForgeVoice3LR, kForgeVoice3Delay, kForgeVoice3Level, kVoxVoice1Wave, kVoxVoice2Wave,
      kVoxVoice3Wave}},
    {"voices FX", kVoicesFXLock, 0, 0,
     {
      kVoicesDistortionDrive, kVoicesDistortionAmount, kVoicesDistortionType, kVoices808SubFrequency,
      kVoices808SubBoost, kVoices808BodyBoost, kVoices808Harmonics, kVoicesAttack, kVoicesRelease, kVoicesOutput,
      kVoicesSyncPhaseGuard, kVoicesDistortionTwoStep, kVoicesDistortionIIType, kVoicesDistortionIIDrive,
      kVoicesDistortionIIAmount, kVoicesDistortionTone, kVoicesDistortionPhase, kVoicesDistortionOverride,
      kVoicesTrackingCharacter, kVoicesAutoTune, kVoicesDecay, kVoicesSustain, kVoicesBassBodyFrequency,
      kVoicesClipperDrive}},
    {"slice variation", kVariationLock, kSliceRepeatOn, kDozizOvadaOn,
     {
      kSliceRepeatPitchFine, kSliceGrainSize, kSliceRepeat, kSliceRepeatOn, kSliceReverse, kSliceRepeatDecay,
      kSliceScatter, kSliceGate, kSliceStutter, kSliceDirection, kSliceLength, kSliceDelay, kSliceDensity,
      kSlicePitch, kSliceLevel, kSliceTime, kSliceDecay, kSliceRate, kSliceStart, kSliceEnd, kSliceMix,
      kSliceFeedback, kSlicePan, kSliceOffset, kSliceHold}},
    {"time sketcher", kTimeSketcherLock, 0, kDozizOvadaOn,
     {
      kTimeSketcherPitchShift, kTimeSketcherOn, kTimeSketcherScatterDirection, kTimeSketcherPeriodMod,
      kTimeSketcherDensityMod, kRandomizeTimeSketcher, kTimeSketcherDirection, kTimeSketcherDelay,
      kTimeSketcherDensity, kTimeSketcherPitch, kTimeSketcherPeriod, kTimeSketcherTime, kTimeSketcherDecay,
      kTimeSketcherLevel, kTimeSketcherPan, kTimeSketcherSpread, kTimeSketcherJitter, kTimeSketcherForward,
      kTimeSketcherBackward, kTimeSketcherSize, kTimeSketcherFeedback, kTimeSketcherMix, kTimeSketcherGrainCount,
      kTimeSketcherDelayTime, kTimeSketcherDecayCurve, kTimeSketcherLevelVariation, kTimeScatterType2On}},
};

using Randomisers = EasyLayerFixture;

}   // namespace

// Sixty random states, each followed by eight random actions. After each action, any locked or
// switched-off module must show no change among its IDs.
TEST_F(Randomisers, LocksAndSwitchesHoldOverManyRandomStatesAndActions)
{
    // The randomiser buttons, Randomize and Auto Generate, and the five macros, which are moved to
    // random positions.
    const std::uint32_t actions[] = {kRandomize, kAutoGenerate, kRandomizeForgeLayers, kRandomizeSpatial,
                                   kRandomizeReverb, kRandomizeCloudEngine, kRandomizeMotion, kRandomizeForgeVoices,
                                   kRandomizeVariation, kRandomizeAmbience, kRandomizeTrigger, kRandomizeDozizOvada,
                                   kRandomizeTimeSketcher, kInputEQRandomize, kRandomTransient, kRandomPostEQ,
                                   kRandomSoftDuck, kRandomCompressor, kReverbFast, kPanAlignRandom, kVoicesFXRandom,
                                   kEasyMass, kEasySpace, kEasyMotion, kSpectralColor, kEasyChaos};
    std::set<std::uint32_t> locks;
    for (const auto& m : kModules)
        locks.insert(m.lock);
    // Counts module checks that actually applied, so the test cannot pass with almost no locked or
    // off modules.
    int protectedChecks = 0;

    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Values are set with set(), around the Easy layer. Momentary buttons start released, each
        // lock is on with probability 0.35, other toggles are on with probability 0.6, and
        // everything else is uniform.
        for (const auto id : kStateParamIds) {
            const bool toggle = findParamDesc(id).isToggle;
            if (vst3::isMomentaryButton(id))
                set(id, 0.0);
            else if (locks.count(id))
                set(id, unit(rng) < 0.35 ? 1.0 : 0.0);
            else
                set(id, toggle ? (unit(rng) < 0.6 ? 1.0 : 0.0) : unit(rng));
        }
        // Editing Easy Mode to its own value runs afterUserEdit, so the layer's macro cache
        // catches up with the state set directly above.
        edit(kEasyMode, value(kEasyMode));   // the macro cache follows the new state

        // The eight actions build on one another, so later actions start from states earlier
        // actions produced.
        for (int step = 0; step < 8; ++step) {
            // The action is drawn from the same std::mt19937 that built the state, so each seed's
            // sequence repeats.
            const std::uint32_t action = actions[rng() % std::size(actions)];
            const auto before = values();
            // Locks and switches are judged by their values before the action, so a module is
            // judged by its state when the action began.
            const auto was = [&](std::uint32_t id) { return before[static_cast<std::size_t>(stateIndexOf(id))]; };
            edits.clear();
            const bool macro = action == kEasyMass || action == kEasySpace || action == kEasyMotion ||
                               action == kSpectralColor || action == kEasyChaos;
            // Macros take a random position in [0, 1); buttons are pressed with 1.0.
            edit(action, macro ? unit(rng) : 1.0);
            const auto changed = changedSince(before);
            // Auto Generate and "Reverb Fast" may switch modules on. Against them, a switched-off
            // but unlocked module is not protected, while locks still hold.
            const bool switchesModulesOn = action == kAutoGenerate || action == kReverbFast;
            for (const auto& m : kModules) {
                // A lock reading 0.5 or more counts as on, the same threshold used for switches.
                const bool locked = was(m.lock) >= 0.5;
                const bool off = m.onSwitch != 0 &&
                                 (was(m.onSwitch) < 0.5 || (m.parentSwitch != 0 && was(m.parentSwitch) < 0.5));
                // A module that is neither locked nor off, or is off and unlocked while the action
                // switches modules on, may change freely.
                if (!locked && (!off || switchesModulesOn))
                    continue;
                ++protectedChecks;
                // Any changed ID in the module's list fails, including its own switch.
                for (const auto id : changed)
                    EXPECT_FALSE(std::find(m.ids.begin(), m.ids.end(), id) != m.ids.end())
                        << m.name << (locked ? " locked" : " off") << ": action " << action << " changed " << id
                        << " (seed " << seed << ")";
            }
        }
    }
    // 60 seeds times 8 actions gives 480 actions, with up to 20 modules checked after each. More
    // than 1000 applied checks means locks and off switches came up often.
    EXPECT_GT(protectedChecks, 1000);
}

TEST_F(Randomisers, RandomizeMovesEveryFreeValueWithinTheAmountAndRepeatsForTheSameGenerator)
{
    everyModuleOn();
    set(kRandomAmount, 0.0);
    // With Random Amount at 0, the press must change nothing at all.
    auto before = values();
    press(kRandomize);
    EXPECT_EQ(changedSince(before), std::set<std::uint32_t>{});

    set(kRandomAmount, 0.4);   // amount 0.4 x 0.5 x 0.72
    // The largest move per value. With Algorithm Amount at 0.72, this gives 0.4 x 0.5 x 0.72 =
    // 0.144.
    const double amount = 0.4 * 0.5 * value(kAlgorithmAmount);
    // A second Easy layer on a host of its own, with a fresh generator, at the same values.
    RecordingEasyLayerHost twinHost;
    // The twin's host builds its generator from the same constant seed as the fixture's host.
    EasyLayer twin{twinHost};
    // The same preparation the fixture's SetUp gives its layer.
    twin.refreshMacroCache();
    // Copies every state value, Random Amount 0.4 included, so both layers press from identical
    // states.
    for (const auto id : kStateParamIds)
        twinHost.set(id, value(id));
    before = values();
    press(kRandomize);
    // At amount 0.144, a press must move more than 100 values.
    EXPECT_GT(changedSince(before).size(), 100u);
    // The same press from the same values and generator state gives the same setting.
    twinHost.set(kRandomize, 1.0);
    // The press the twin gets: the button set, then afterUserEdit, the same order edit() uses but
    // without a gesture record.
    twin.afterUserEdit(kRandomize, 1.0);
    // Equal bit for bit, since both layers start from the same values and generator state.
    for (const auto id : kStateParamIds)
        EXPECT_EQ(twinHost.paramValue(id), value(id)) << id;

    // Values without a range of their own end within the amount of where they were; the
    // reverb gains within Randomize's quieter ranges.
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Pairs before[i] with kStateParamIds[i], so this check relies on that list being in
        // state-index order.
        const auto id = kStateParamIds[i];
        // Values with rules of their own are excluded: toggles, synced times, pitches, EQ values,
        // panoramas centred on generation, and dynamics and reverb gains with their own ranges.
        const bool ownRange = findParamDesc(id).isToggle || id == kReverbAFreePreDelay || isSyncTimeParam(id) ||
                              vst3::hasPitchTitle(id) || kEqValues.count(id) > 0 ||
                              id == kReverbAPanorama || id == kReverbBPanorama || id == kAlignVariationShifting ||
                              id == kSelfDuckAmount || id == kSelfDuckThreshold || id == kPostCompThreshold ||
                              id == kPostCompRatio || id == kWetCompressorInput || id == kReverbAInputGain ||
                              id == kRevOutA || id == kRevOutB || id == kReverbBInputGain;
        if (!ownRange) {
            // A value at 0.5 must end between 0.356 and 0.644.
            EXPECT_LE(std::abs(value(id) - before[i]), amount + 1e-12) << id;
        }
    }
    // Randomize keeps the reverb gains quieter than "Randomize Reverb" on its own. Input A stays
    // within 1 to 3 here, against 4 to 6 for that button, and output A at or below 2, against 2 to
    // 4.
    EXPECT_GE(plain(kReverbAInputGain), 1.0 - 1e-9);
    EXPECT_LE(plain(kReverbAInputGain), 3.0 + 1e-9);
    EXPECT_LE(plain(kRevOutA), 2.0 + 1e-9);
    // "Randomize" is a bulk run: the filter cuts keep still.
    for (const std::uint32_t id : {kMicroCloneLowCut, kMicroCloneHighCut, kWetBusLowCut, kWetBusHighCut, kReverbLowCut,
                                 kReverbHighCut, kEQInLowCut, kEQInHighCut, kReverbBLowCut, kReverbBHighCut})
        EXPECT_EQ(value(id), before[static_cast<std::size_t>(stateIndexOf(id))]) << id;
}

TEST_F(Randomisers, AutoGenerateSwitchesEveryUnlockedModuleOnWithSafeValues)
{
    set({kReverbLock, kMotionLock}, 1.0);
    // The dynamics start outside their safe ranges, so the checks below see them pulled in. A
    // ratio of 8 must end at or below 1.8.
    setPlain(kPostCompThreshold, -40.0);
    setPlain(kPostCompRatio, 8.0);
    setPlain(kSelfDuckAmount, 60.0);
    setPlain(kSelfDuckThreshold, -50.0);
    setPlain(kWetCompressorInput, 9.0);
    // Snapshot taken before the press, after the locks and dynamics are set.
    const auto before = values();
    // Runs Auto Generate through a button press.
    press(kAutoGenerate);

    // Reads a value as it was before the press.
    const auto was = [&](std::uint32_t id) { return before[static_cast<std::size_t>(stateIndexOf(id))]; };
    for (const std::uint32_t id : {kEasyMode, kSpatialOn, kMicroOn, kCloneOn, kScatterOn, kWhisperOn, kAmbienceOn,
                                 kAudioTriggerOn, kSidechain3DTriggerOn, kTransientOn, kSourceEQToDirect, kPostEQOn,
                                 kSelfDuckOn, kPostCompOn, kFinishReverbOn, kComp3ReverbABOn, kDozizOvadaOn,
                                 kCloudEngineOn, kSliceRepeatOn, kTimeSketcherOn, kTimeScatterType2On, kVoicesOn,
                                 kForgeLayersOn})
        EXPECT_EQ(value(id), 1.0) << id;
    // Locked modules keep every value, the reverb gains included.
    for (const std::uint32_t id : {kReverbOn, kReverbDryWet, kReverbPreDelay, kReverbAInputGain, kRevOutA, kMotionOn,
                                 kPanVariationOn, kTremoloDryWet, kMotionPanDryWet, kPanVariationFrequency,
                                 kAlignVariationTimeMicro})
        EXPECT_EQ(value(id), was(id)) << id;
    // The Voices synth plays an octave below, unison and an octave above.
    EXPECT_EQ(plain(kForgeVoice1Pitch), -12.0);
    // Together with the line above and below, the three voices sit at -12, 0 and 12 semitones.
    EXPECT_EQ(plain(kForgeVoice2Pitch), 0.0);
    EXPECT_EQ(plain(kForgeVoice3Pitch), 12.0);
    // The first voice is generated with no detune.
    EXPECT_EQ(plain(kForgeVoice1Detune), 0.0);
    // The dynamics end within their safe ranges, the filter cuts where they were.
    EXPECT_GE(plain(kPostCompThreshold), -10.0 - 1e-9);
    // The ratio of 8 set above must come down to 1.8 or less.
    EXPECT_LE(plain(kPostCompRatio), 1.8 + 1e-9);
    EXPECT_LE(plain(kSelfDuckAmount), 18.0 + 1e-9);
    EXPECT_GE(plain(kSelfDuckThreshold), -22.0 - 1e-9);
    // The compressor input of 9 must end within 0 to 2.
    EXPECT_GE(plain(kWetCompressorInput), -1e-9);
    EXPECT_LE(plain(kWetCompressorInput), 2.0 + 1e-9);
    // The filter cuts are not generated; they keep their values from before the press.
    for (const std::uint32_t id : {kMicroCloneLowCut, kMicroCloneHighCut, kWetBusLowCut, kWetBusHighCut, kReverbLowCut,
                                 kReverbHighCut, kEQInLowCut, kEQInHighCut, kReverbBLowCut, kReverbBHighCut})
        EXPECT_EQ(value(id), was(id)) << id;

    // A locked Voices synth stays as it is.
    set(kForgeVoicesLock, 1.0);
    set(kVoicesOn, 0.0);
    // A locked Voices synth, switched off, with a pitch of 5 set directly.
    setPlain(kForgeVoice1Pitch, 5.0);
    press(kAutoGenerate);
    // The lock keeps Voices off even though Auto Generate switches modules on.
    EXPECT_EQ(value(kVoicesOn), 0.0);
    // Compared with a tolerance because the pitch is read back through a plain conversion.
    EXPECT_NEAR(plain(kForgeVoice1Pitch), 5.0, 1e-9);
}

// With Random Amount at 0, Auto Generate only switches modules on, recentres the panoramas,
// returns the reverb gains to their defaults and limits the dynamics. Every other value stays
// where it was.
TEST_F(Randomisers, AutoGenerateWithoutRandomAmountOnlySwitchesModulesOn)
{
    set(kRandomAmount, 0.0);
    // Set off their defaults, so the return to defaults can be seen.
    setPlain(kReverbAInputGain, 1.5);
    setPlain(kRevOutB, 0.5);
    set({kReverbOn, kFinishReverbOn}, 1.0);
    const auto before = values();
    press(kAutoGenerate);
    // Both switches were off at the defaults, and Auto Generate turns them on.
    EXPECT_EQ(value(kMotionOn), 1.0);
    EXPECT_EQ(value(kDozizOvadaOn), 1.0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto id = kStateParamIds[i];
        // Toggles change as modules switch on, and kSpatialRememberedModules changes with them, so
        // neither is compared with its old value.
        if (findParamDesc(id).isToggle || id == kSpatialRememberedModules)
            continue;
        switch (id) {
        case kReverbAInputGain:
        case kRevOutA:
        case kRevOutB:
        // With no random amount, the four reverb gains go back to their table defaults instead of
        // being drawn.
        case kReverbBInputGain:   // from their defaults
            EXPECT_NEAR(plain(id), defaultPlainValue(id), 1e-9) << id;
            break;
        case kAlignVariationShifting:
        case kReverbAPanorama:
        // A plain 0 is the centre; a normalized 0.5 was the centre in the guarded-write cases.
        case kReverbBPanorama:   // always generated at their centre
            EXPECT_NEAR(plain(id), 0.0, 1e-9) << id;
            break;
        case kSelfDuckAmount:
        case kSelfDuckThreshold:
        case kPostCompThreshold:
        case kPostCompRatio:
        // Checked after the loop, because switching the modules on moves them.
        case kWetCompressorInput:   // limited to their safe ranges
            break;
        default:
            // Anything else must be exactly as before.
            EXPECT_EQ(value(id), before[i]) << id;
            break;
        }
    }
    // The self duck and post compressor were switched on: their defaults are limited.
    EXPECT_NEAR(plain(kSelfDuckAmount), 18.0, 1e-9);
    EXPECT_NEAR(plain(kSelfDuckThreshold), -22.0, 1e-9);
    EXPECT_NEAR(plain(kPostCompThreshold), -10.0, 1e-9);
    EXPECT_NEAR(plain(kPostCompRatio), 1.8, 1e-9);
    EXPECT_NEAR(plain(kWetCompressorInput), 0.0, 1e-9);
}
