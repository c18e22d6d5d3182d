// The randomisers and Auto Generate: drawn values stay within their ranges over many
// seeds (the Easy layer alone, with a stand-in controller whose generator can be seeded),
// locks and module switches hold over many random states and actions, and the global
// runs keep their promises (through the controller and a recording host).
#include "EasyLayerFixture.h"

#include "controller/EasyLayer.h"
#include "dsp/XorShift32.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

// Stands in for the controller: a value per parameter and a generator of any seed.
class SeededHost final : public vst3::EasyLayerHost
{
public:
    // Multiplying by an odd constant modulo 2^32 maps distinct seeds to distinct generator states,
    // so each seed in the loops below drives its own random sequence.
    explicit SeededHost(std::uint32_t seed) { random.state = seed * 2654435761u + 1u; }
    // Parameters the test never set read as 0.0, so a switch that `randomState` leaves out counts
    // as off.
    double paramValue(std::uint32_t id) override
    {
        const auto it = values.find(id);
        return it == values.end() ? 0.0 : it->second;
    }
    // Gesture writes land in both maps, so `written` holds exactly what the layer sent as whole
    // gestures and nothing the test seeded.
    void writeWithGesture(std::uint32_t id, double normalized) override
    {
        values[id] = normalized;
        written[id] = normalized;
    }
    // Writes inside an already open gesture change `values` only. The range checks, which look at
    // `written`, never see them, while the choice checks, which read `values`, do.
    void writeInOpenGesture(std::uint32_t id, double normalized) override { values[id] = normalized; }
    // Keeps the low 24 bits and divides by 2^24, so the result lies in [0, 1) in steps of 2^-24;
    // the largest, 0xFFFFFF, gives 16777215/16777216.
    double nextRandom() noexcept override { return static_cast<double>(random.next() & 0xFFFFFFu) / 16777216.0; }

    // Current value per parameter, read back by the layer through `paramValue`.
    std::map<std::uint32_t, double> values;
    // Only the values sent through `writeWithGesture`, with the last write per ID kept.
    std::map<std::uint32_t, double> written;
    vst3::XorShift32 random;
};

// Bit flags so that a table entry can name several Easy modes at once; `AnyMode` is `Normal |
// MicroBlast | DeadSpace`.
enum ModeBits { Normal = 1, MicroBlast = 2, DeadSpace = 4, AnyMode = 7 };

// A drawn value's range, in plain units or normalized, for the modes named. A time range
// holds while the time stays free.
struct DrawnRange
{
    // The randomiser button whose press is expected to draw this value.
    Vst::ParamID button;
    // `ModeBits` mask; the entry is checked only while the host is in one of these modes.
    int modes;
    Vst::ParamID id;
    // When true, `lo` and `hi` are compared with `toPlain` of the written normalized value,
    // otherwise with the normalized value itself.
    bool plainUnits;
    double lo, hi;
};

// An entry is checked only when its button was pressed in a listed mode and the layer wrote its
// ID. Several entries may share an ID with different modes and limits, like ID 6 under `Normal`,
// `MicroBlast` and `DeadSpace`.
constexpr DrawnRange kRanges[] = {
    // "Randomize Spatial"
    {187, Normal, 2, false, 0.18, 0.82},      {187, Normal, 6, false, 0.06, 0.68},
    {187, Normal, 29, false, 0.52, 0.98},     {187, Normal, 6170, true, 100, 1050},
    {187, Normal, 6044, false, 0.25, 0.75},   {187, MicroBlast, 6, true, 0.35, 5.55},
    {187, MicroBlast, 8, true, -12, -1.5},    {187, MicroBlast, 31, true, 0.05, 0.8},
    {187, MicroBlast, 6044, false, 0.45, 0.55}, {187, DeadSpace, 2, false, 0.34, 0.88},
    {187, DeadSpace, 6, true, 8, 120},        {187, DeadSpace, 7, true, 9.76, 120},
    {187, DeadSpace, 8, true, -79.68, -6.16}, {187, DeadSpace, 14, true, -91.2, -7.7},
    {187, DeadSpace, 31, true, 4, 14.8},      {187, DeadSpace, 32, true, 7, 29.5},
    {187, DeadSpace, 6044, false, 0, 1},
    // "Randomize Forge Layers": the three layers spread left, centre, right
    {186, AnyMode, 166, true, -80, -44},      {186, AnyMode, 170, true, -18, 18},
    {186, AnyMode, 174, true, 44, 80},        {186, AnyMode, 165, true, 4, 13},
    {186, AnyMode, 167, true, 52.7, 86},      {186, AnyMode, 251, false, 0.002, 0.282},
    // "Randomize Cloud Engine": Micro Blast keeps both upper layers within 1.5 semitones
    {202, AnyMode, 6083, true, 70, 85},       {202, AnyMode, 6084, true, 35, 55},
    {202, Normal | MicroBlast, 103, true, 35, 110}, {202, DeadSpace, 103, true, 100, 350},
    {202, MicroBlast, 6081, true, -1.5, 1.5}, {202, MicroBlast, 6082, true, -1.5, 1.5},
    // "Randomize Motion"
    {203, Normal, 135, false, 0.01, 0.73},    {203, MicroBlast, 135, false, 0.01, 0.21},
    {203, DeadSpace, 135, false, 0.05, 0.67}, {203, DeadSpace, 72, false, 0.02, 0.96},
    {203, Normal, 136, false, 0.02, 0.9},
    // "Randomize Forge Voices"
    {380, AnyMode, 210, true, -1.5, 1.5},     {380, AnyMode, 213, true, 50, 70},
    // "Randomize Variation", "Randomize Time Sketcher", "Randomize Ambience"
    {382, AnyMode, 409, true, 120, 900},      {382, AnyMode, 404, true, 8, 120},
    {420, AnyMode, 422, false, 0.01, 0.59},   {420, AnyMode, 256, false, 0, 1},
    {384, AnyMode, 6047, true, 1, 20},        {384, AnyMode, 224, false, 0.46, 0.98},
    // "Randomize Reverb" on its own: the louder gain ranges
    {188, AnyMode, 183, true, 4, 6},          {188, AnyMode, 184, true, 2, 4},
    {188, AnyMode, 6046, true, 4, 6},         {188, AnyMode, 229, true, 2, 4},
    {188, AnyMode, 117, true, 1, 40},         {188, AnyMode, 126, true, 35, 220},
    // the small ones
    {386, AnyMode, 354, false, 0.14, 0.76},   {6094, AnyMode, 379, true, 60, 300},
    {6094, AnyMode, 137, true, -42, -16},     {6094, AnyMode, 373, true, 20, 70},
    {6099, AnyMode, 370, true, -36, -12},     {6099, AnyMode, 369, true, 15, 65},
    {6102, AnyMode, 160, true, 1.5, 5},       {6102, AnyMode, 185, true, -2, 3},
    {6152, AnyMode, 6070, true, -12, -6},     {6152, AnyMode, 6061, true, 1, 12},
    {6135, AnyMode, 261, false, 0, 1},
    // "Input EQ Randomize": side offsets and frequencies by the mode factor
    {6024, Normal, 6000, true, -0.25, 0.25},
    {6024, MicroBlast, 6000, true, -0.1, 0.1}, {6024, DeadSpace, 6000, true, -0.5, 0.5},
    {6024, Normal, 6006, true, 55.02, 65.43}, {6024, MicroBlast, 6006, true, 57.93, 62.14},
    {6024, DeadSpace, 6006, true, 50.45, 71.35},
};

// Discrete values a randomiser may write, in plain units.
struct DrawnChoices
{
    // The randomiser button whose press must leave the value on the list.
    Vst::ParamID button;
    int modes;
    Vst::ParamID id;
    // Allowed plain values; a one-element list pins the value, such as 6086 always at 0.
    std::vector<double> values;
};

// Checked against `host.values`, not `written`, so a value left untouched must also be on its
// list.
const DrawnChoices kChoices[] = {
    {186, AnyMode, 164, {-24, -12, 0, 12, 24}},
    {202, Normal | DeadSpace, 6081, {-12, -7, -5, 0, 5, 7, 12}},
    {202, Normal | DeadSpace, 6082, {-15, -10, -8, -3, 2, 4, 9, -9, -4, -2, 3, 8, 10, 15}},
    {202, AnyMode, 6086, {0}},
    {202, AnyMode, 6087, {0, 1, 2, 3, 4, 5}},
    {202, AnyMode, 110, {0}},
    {203, AnyMode, 270, {0}},
    {380, AnyMode, 209, {-12}},
    {380, AnyMode, 219, {0, 12, 7}},
    {380, AnyMode, 6052, {0, 1, 6, 7, 18, 27, 28}},
    {382, AnyMode, 232, {0, 1}},
    {382, AnyMode, 236, {3, 4, 5, 6}},
    {188, AnyMode, 6034, {0}},
    {6024, AnyMode, 40, {0}},
    {6135, AnyMode, 270, {0}},
};

// Every module on and unlocked, the other values random, in the given Easy mode.
void randomState(SeededHost& host, std::uint32_t seed, int mode)
{
    // Seeding a separate `mt19937` with the same seed makes each state reproducible and
    // independent of the layer's own generator.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto id : vst3::kStateParamIds)
        host.values[id] = vst3::findParamDesc(id).isToggle ? 0.0 : unit(rng);
    // These switches are forced on after the random fill, giving every listed module its switch.
    for (const Vst::ParamID id : {249u, 6042u, 6043u, 441u, 442u, 400u, 101u, 204u, 83u, 231u, 255u, 114u, 190u,
                                  362u, 6019u, 260u, 264u, 6021u, 351u, 372u, 134u, 39u, 6095u, 368u, 157u})
        host.values[id] = 1.0;
    // At most one of 237 and 100 is on; with both off the layer runs in `Normal` mode.
    host.values[237] = mode == MicroBlast ? 1.0 : 0.0;
    host.values[100] = mode == DeadSpace ? 1.0 : 0.0;
}

bool isVoiceDelay(Vst::ParamID id)
{
    // Every sync-time parameter except the reverb pre-delay, which has its own range entry under
    // button 188.
    return vst3::isSyncTimeParam(id) && id != vst3::kReverbPreDelay;
}

}   // namespace

TEST(RandomiserRanges, DrawnValuesStayWithinTheirRangesOverManySeeds)
{
    // 300 seeds for each button and mode give every range many draws for the end-coverage check
    // after the loops.
    constexpr int kSeeds = 300;
    // Keyed by table entry rather than ID, so the same ID drawn under different modes keeps
    // separate extremes.
    std::map<const DrawnRange*, std::pair<double, double>> seen;   // lowest and highest drawn
    std::map<const DrawnChoices*, std::set<double>> chosen;
    // The buttons under test come from `kRanges` alone, and the choice checks run inside this
    // loop.
    std::set<Vst::ParamID> buttons;
    for (const auto& r : kRanges)
        buttons.insert(r.button);
    // Counts presses of 186 that left two of the three layer pitches equal.
    int layerCollisions = 0;

    for (const Vst::ParamID button : buttons)
        for (const int mode : {Normal, MicroBlast, DeadSpace})
            for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
                SeededHost host(seed);
                randomState(host, seed, mode);
                // A snapshot before the press, used to tell delays that were synced from free
                // ones.
                const auto start = host.values;
                vst3::EasyLayer layer(host);
                // Passes 1.0 straight to the layer as a user press; the next line expects the
                // layer to have returned the button to 0.
                layer.afterUserEdit(button, 1.0);
                ASSERT_EQ(host.values[button], 0.0);

                for (const auto& r : kRanges) {
                    // Skips entries of other buttons, entries whose modes exclude this run, and
                    // IDs this press did not write.
                    if (r.button != button || !(r.modes & mode) || !host.written.count(r.id))
                        continue;
                    const double v = host.written[r.id];
                    // A sync-time value above `kSyncSplit` is a tempo step, not a time, so the
                    // plain-unit range does not apply.
                    if (vst3::isSyncTimeParam(r.id) && v > vst3::kSyncSplit)
                        continue;   // a synced time, checked below
                    const double x = r.plainUnits ? vst3::toPlain(r.id, v) : v;
                    // Relative tolerance with a floor of 1e-6; for 6170 (100 to 1050) it is 1e-6 ×
                    // 950 = 9.5e-4.
                    const double tolerance = 1e-6 * std::max(1.0, std::abs(r.hi - r.lo));
                    EXPECT_GE(x, r.lo - tolerance) << "button " << button << " mode " << mode << " ID " << r.id;
                    EXPECT_LE(x, r.hi + tolerance) << "button " << button << " mode " << mode << " ID " << r.id;
                    // The first draw seeds both the minimum and maximum; later draws widen them.
                    auto [it, fresh] = seen.try_emplace(&r, x, x);
                    it->second.first = std::min(it->second.first, x);
                    it->second.second = std::max(it->second.second, x);
                }
                for (const auto& c : kChoices) {
                    if (c.button != button || !(c.modes & mode))
                        continue;
                    const double x = vst3::toPlain(c.id, host.values[c.id]);
                    const bool listed = std::any_of(c.values.begin(), c.values.end(),
                                                    [x](double v) { return std::abs(v - x) < 1e-9; });
                    EXPECT_TRUE(listed) << "button " << button << " mode " << mode << " ID " << c.id << " wrote " << x;
                    // Rounding to six decimals merges values that differ only by conversion noise,
                    // so the coverage count below counts distinct choices.
                    chosen[&c].insert(std::round(x * 1e6) / 1e6);
                }
                // Delays that were free stay free; synced ones get a new step 3 to 7.
                for (const auto& [id, v] : host.written) {
                    if (!isVoiceDelay(id))
                        continue;
                    // A delay that started above the split was synced and must get a fresh step
                    // between −3 and −7. One that started below must stay among the free times.
                    if (start.at(id) > vst3::kSyncSplit) {
                        const double step = vst3::toPlain(id, v);
                        EXPECT_TRUE(step <= -3.0 && step >= -7.0) << "ID " << id << " step " << step;
                    } else {
                        EXPECT_LT(v, vst3::kSyncSplit) << "ID " << id << " left the times";
                    }
                }
                if (button == 186) {
                    // Three different normalized pitches for layers 164, 168 and 172; a set
                    // smaller than three means two layers collided.
                    std::set<double> pitches{host.values[164], host.values[168], host.values[172]};
                    layerCollisions += pitches.size() != 3;
                }
                // EQ curves: every band within 6 dB.
                for (const auto& [id, v] : host.written) {
                    // The gain bands of the three EQ curves, checked in plain units against ±6 dB.
                    const bool band = (id >= 6036 && id <= 6041) || (id >= 128 && id <= 131) ||
                                      (id >= 6122 && id <= 6125);
                    if (band) {
                        EXPECT_LE(std::abs(vst3::toPlain(id, v)), 6.0 + 1e-9) << "ID " << id;
                    }
                }
                if (button == 6024) {
                    // The two frequencies must be written with the identical value, not merely
                    // close ones.
                    EXPECT_EQ(host.written[6006], host.written[6012]);
                    if (mode == Normal) {   // no band reaches the 6 dB clamp: the curve is centred
                        // In `Normal` mode the six written band gains of 6036 to 6041 must add up
                        // to zero within 1e-6.
                        double sum = 0.0;
                        for (Vst::ParamID id = 6036; id <= 6041; ++id)
                            sum += vst3::toPlain(id, host.written[id]);
                        EXPECT_NEAR(sum, 0.0, 1e-6);
                    }
                }
            }

    // Every range was drawn, and over the seeds the draws reach near both of its ends.
    for (const auto& r : kRanges) {
        const auto it = seen.find(&r);
        ASSERT_NE(it, seen.end()) << "button " << r.button << " never wrote ID " << r.id;
        // 10 % of the span; for 187 in `DeadSpace` on ID 6 (8 to 120) the draws must reach at most
        // 19.2 and at least 108.8.
        const double margin = 0.1 * (r.hi - r.lo);
        EXPECT_LE(it->second.first, r.lo + margin) << "button " << r.button << " ID " << r.id;
        EXPECT_GE(it->second.second, r.hi - margin) << "button " << r.button << " ID " << r.id;
    }
    for (const auto& c : kChoices) {
        // Only lists of at most seven values must be fully covered; the 14-value list of 6082 is
        // only checked for membership.
        if (c.values.size() <= 7) {
            EXPECT_EQ(chosen[&c].size(), c.values.size()) << "button " << c.button << " ID " << c.id;
        }
    }
    EXPECT_EQ(layerCollisions, 0);
}

// ---------------------------------------------------------------------------------
// Through the controller

namespace {

// What each lock protects, and the switch without which its module's values keep still
// (0: the randomisers of that module do not follow a switch).
struct ModuleIds
{
    // Label used in failure messages.
    const char* name;
    // When this lock was on before an action, no ID in `ranges` may change.
    Vst::ParamID lock;
    // The module's own switch; 0 means being switched off does not protect the module.
    Vst::ParamID onSwitch;
    // An enclosing switch that must also be on; 400 for the modules inside the DOZIZ OVADA group.
    Vst::ParamID parentSwitch;
    // Inclusive ID intervals; a single ID appears as a pair of equal bounds.
    std::vector<std::pair<Vst::ParamID, Vst::ParamID>> ranges;
};

// Ranges overlap on purpose: a parent group and its child modules list the same IDs, so a change
// must pass both checks. Motion and pan and align variation share lock 247.
const ModuleIds kModules[] = {
    {"spatial", 244, 249, 0, {{2, 35}, {46, 51}, {201, 201}, {249, 249}, {441, 442}, {6042, 6045}, {6170, 6171}}},
    {"input EQ", 6023, 39, 0, {{39, 45}, {6000, 6017}, {6036, 6041}, {6118, 6119}}},
    {"post EQ", 6096, 6095, 0, {{52, 57}, {6095, 6095}, {6104, 6115}}},
    {"reverb A", 246, 114, 0, {{114, 133}, {144, 155}, {183, 184}, {6031, 6032}, {6034, 6034}}},
    {"reverb B", 6030, 190, 0,
     {{190, 197}, {229, 229}, {250, 250}, {362, 367}, {394, 394}, {6035, 6035}, {6046, 6046}, {6120, 6125}}},
    {"motion", 247, 6019, 0, {{70, 79}, {259, 259}, {6019, 6019}}},
    {"pan and align variation", 247, 0, 0, {{260, 270}, {350, 350}}},
    {"ambience", 383, 6021, 0, {{224, 228}, {238, 239}, {395, 395}, {6021, 6021}, {6047, 6050}}},
    {"trigger", 385, 0, 0, {{351, 361}, {372, 379}, {387, 390}}},
    {"transient", 6093, 134, 0, {{134, 138}, {391, 392}}},
    {"post compressor", 6101, 157, 0, {{157, 163}, {185, 185}}},
    {"self duck", 6098, 368, 0, {{368, 371}, {6100, 6100}}},
    {"vocal compressor", 6196, 6155, 0, {{6155, 6162}}},
    {"DOZIZ OVADA", 401, 400, 0,
     {{58, 59}, {61, 62}, {64, 64}, {66, 68}, {83, 83}, {101, 113}, {140, 140}, {142, 142}, {156, 156}, {164, 175},
      {180, 180}, {182, 182}, {198, 200}, {204, 204}, {207, 223}, {230, 236}, {240, 242}, {251, 258}, {393, 393},
      {400, 400}, {403, 440}, {6052, 6054}, {6061, 6089}, {6092, 6092}, {6128, 6141}, {6143, 6150}}},
    {"cloud", 245, 101, 400,
     {{66, 66}, {68, 68}, {101, 113}, {142, 142}, {156, 156}, {180, 180}, {182, 182}, {199, 199}, {207, 207},
      {230, 230}, {240, 242}, {393, 393}, {6073, 6088}}},
    {"forge layers", 243, 83, 400, {{83, 83}, {164, 175}, {251, 253}}},
    {"forge voices", 248, 204, 400, {{204, 204}, {209, 223}, {6052, 6054}}},
    {"voices FX", 6151, 0, 0, {{6061, 6070}, {6089, 6089}, {6128, 6134}, {6140, 6141}, {6143, 6145}, {6150, 6150}}},
    {"slice variation", 381, 231, 400, {{64, 64}, {67, 67}, {198, 198}, {231, 236}, {403, 418}}},
    {"time sketcher", 419, 0, 400, {{200, 200}, {255, 258}, {420, 440}, {6092, 6092}}},
};

using Randomisers = EasyLayerFixture;

}   // namespace

TEST_F(Randomisers, LocksAndSwitchesHoldOverManyRandomStatesAndActions)
{
    // The momentary buttons plus the five Easy macros 87 to 91.
    const Vst::ParamID actions[] = {93,   94,   186,  187,  188,  202,  203,  380,  382,  384, 386, 402, 420,
                                    6024, 6094, 6097, 6099, 6102, 6126, 6135, 6152, 87,   88,  89,  90,  91};
    std::set<Vst::ParamID> locks;
    for (const auto& m : kModules)
        locks.insert(m.lock);
    int protectedChecks = 0;

    // Each of the 60 seeds builds a random controller state and then runs eight random actions on
    // it.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (const auto id : kStateParamIds) {
            const bool toggle = findParamDesc(id).isToggle;
            // Momentary buttons start at 0, so a later press is a real edge.
            if (vst3::isMomentaryButton(id))
                set(id, 0.0);
            else if (locks.count(id))
                set(id, unit(rng) < 0.35 ? 1.0 : 0.0);
            else
                set(id, toggle ? (unit(rng) < 0.6 ? 1.0 : 0.0) : unit(rng));
        }
        // Re-sending Easy Mode's own value refreshes the macro cache, so the first macro move
        // starts from this state.
        edit(85, value(85));   // the macro cache follows the new state

        for (int step = 0; step < 8; ++step) {
            // Drawn from the same generator as the state, so each seed repeats its exact sequence
            // of actions.
            const Vst::ParamID action = actions[rng() % std::size(actions)];
            const auto before = values();
            const auto was = [&](Vst::ParamID id) { return before[static_cast<std::size_t>(stateIndexOf(id))]; };
            handler->edits.clear();
            // Macros move to a random position; buttons are pressed with 1.0.
            edit(action, action >= 87 && action <= 91 ? unit(rng) : 1.0);
            const auto changed = changedSince(before);
            // 94 and 6126 switch modules on, so for them only locks protect; a switched-off module
            // may change.
            const bool switchesModulesOn = action == 94 || action == 6126;
            for (const auto& m : kModules) {
                // Lock and switch states are read from before the action, since the action may
                // change them.
                const bool locked = was(m.lock) >= 0.5;
                const bool off = m.onSwitch != 0 &&
                                 (was(m.onSwitch) < 0.5 || (m.parentSwitch != 0 && was(m.parentSwitch) < 0.5));
                // Modules that are neither locked nor protected by being off are not checked.
                if (!locked && (!off || switchesModulesOn))
                    continue;
                ++protectedChecks;
                // No changed ID may fall inside any interval of a protected module.
                for (const auto& [first, last] : m.ranges)
                    for (const auto id : changed)
                        EXPECT_FALSE(id >= first && id <= last)
                            << m.name << (locked ? " locked" : " off") << ": action " << action << " changed " << id
                            << " (seed " << seed << ")";
            }
        }
    }
    // 60 seeds × 8 steps give 480 actions, so this asks for more than two protected modules per
    // action on average.
    EXPECT_GT(protectedChecks, 1000);
}

TEST_F(Randomisers, RandomizeMovesEveryFreeValueWithinTheAmountAndRepeatsForTheSameGenerator)
{
    // With "Random Amount" (92) at 0, pressing 93 must leave every value as it was, the button
    // included.
    everyModuleOn();
    set(92, 0.0);
    auto before = values();
    press(93);
    EXPECT_EQ(changedSince(before), std::set<Vst::ParamID>{});

    set(92, 0.4);   // amount 0.4 x 0.5 x 0.72
    // The bound is read from 99 at run time, so it follows whatever the fixture holds there.
    const double amount = 0.4 * 0.5 * value(99);
    // A second controller started from the same values; it must reach the same result from the
    // same press.
    IPtr<CountingController> twin = Steinberg::owned(new CountingController());
    ASSERT_EQ(twin->initialize(hostContext), kResultOk);
    for (const auto id : kStateParamIds)
        twin->setParamNormalized(id, value(id));
    before = values();
    press(93);
    EXPECT_GT(changedSince(before).size(), 100u);
    // The same press from the same values and generator state gives the same setting.
    twin->beginEdit(93);
    twin->setParamNormalized(93, 1.0);
    twin->performEdit(93, 1.0);
    twin->endEdit(93);
    // Exact equality: the two runs must draw identical random numbers, not merely similar
    // settings.
    for (const auto id : kStateParamIds)
        EXPECT_EQ(twin->getParamNormalized(id), value(id)) << id;
    twin->terminate();

    // Values without a range of their own end within the amount of where they were; the
    // reverb gains within Randomize's quieter ranges.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto id = kStateParamIds[i];
        // IDs excluded here get their own ranges, steps, centres or limits from Randomize, so the
        // amount bound does not apply to them.
        const bool ownRange = findParamDesc(id).isToggle || id == 6032 || isSyncTimeParam(id) || vst3::hasPitchTitle(id) || (id >= 40 && id <= 57) ||
                              (id >= 128 && id <= 131) || (id >= 6000 && id <= 6017) || (id >= 6036 && id <= 6041) ||
                              (id >= 6104 && id <= 6125) || id == 6034 || id == 6035 || id == 270 ||
                              id == 369 || id == 370 || id == 159 || id == 160 || id == 185 || id == 183 ||
                              id == 184 || id == 229 || id == 6046;
        if (!ownRange) {
            EXPECT_LE(std::abs(value(id) - before[i]), amount + 1e-12) << id;
        }
    }
    // The reverb gains must stay within Randomize's quieter ranges: 1 to 3 for 183, at most 2 for
    // 184.
    EXPECT_GE(plain(183), 1.0 - 1e-9);
    EXPECT_LE(plain(183), 3.0 + 1e-9);
    EXPECT_LE(plain(184), 2.0 + 1e-9);
    // "Randomize" is a bulk run: the filter cuts keep still.
    for (const Vst::ParamID id : {46u, 47u, 52u, 53u, 126u, 127u, 6118u, 6119u, 6120u, 6121u})
        EXPECT_EQ(value(id), before[static_cast<std::size_t>(stateIndexOf(id))]) << id;
}

TEST_F(Randomisers, AutoGenerateSwitchesEveryUnlockedModuleOnWithSafeValues)
{
    set({246, 247}, 1.0);   // "Reverb Lock", "Motion Lock"
    // The dynamics are placed outside their safe ranges so that Auto Generate has to pull them in.
    setPlain(159, -40.0);
    setPlain(160, 8.0);
    setPlain(369, 60.0);
    setPlain(370, -50.0);
    setPlain(185, 9.0);
    const auto before = values();
    press(94);

    const auto was = [&](Vst::ParamID id) { return before[static_cast<std::size_t>(stateIndexOf(id))]; };
    // Every unlocked module switch, and Easy Mode 85, must be on after the press.
    for (const Vst::ParamID id : {85u, 249u, 6042u, 6043u, 441u, 442u, 6021u, 351u, 372u, 134u, 39u, 6095u, 368u,
                                  157u, 190u, 362u, 400u, 101u, 231u, 255u, 6092u, 204u, 83u})
        EXPECT_EQ(value(id), 1.0) << id;
    // Locked modules keep every value, the reverb gains included.
    for (const Vst::ParamID id : {114u, 115u, 117u, 183u, 184u, 6019u, 260u, 70u, 74u, 261u, 269u})
        EXPECT_EQ(value(id), was(id)) << id;
    // The Voices synth plays an octave below, unison and an octave above.
    EXPECT_EQ(plain(209), -12.0);
    EXPECT_EQ(plain(214), 0.0);
    EXPECT_EQ(plain(219), 12.0);
    EXPECT_EQ(plain(210), 0.0);
    // The dynamics end within their safe ranges, the filter cuts where they were.
    EXPECT_GE(plain(159), -10.0 - 1e-9);
    EXPECT_LE(plain(160), 1.8 + 1e-9);
    EXPECT_LE(plain(369), 18.0 + 1e-9);
    EXPECT_GE(plain(370), -22.0 - 1e-9);
    EXPECT_GE(plain(185), -1e-9);
    EXPECT_LE(plain(185), 2.0 + 1e-9);
    for (const Vst::ParamID id : {46u, 47u, 52u, 53u, 126u, 127u, 6118u, 6119u, 6120u, 6121u})
        EXPECT_EQ(value(id), was(id)) << id;

    // A locked Voices synth stays as it is.
    set(248, 1.0);
    set(204, 0.0);
    // With "Forge Voices Lock" on, the switched-off synth and its off-grid pitch of 5 must both
    // survive the press.
    setPlain(209, 5.0);
    press(94);
    EXPECT_EQ(value(204), 0.0);
    EXPECT_NEAR(plain(209), 5.0, 1e-9);
}

TEST_F(Randomisers, AutoGenerateWithoutRandomAmountOnlySwitchesModulesOn)
{
    set(92, 0.0);
    // The reverb gains start away from their defaults so that Auto Generate's reset to defaults is
    // visible.
    setPlain(183, 1.5);
    setPlain(229, 0.5);
    set({114, 190}, 1.0);
    const auto before = values();
    press(94);
    EXPECT_EQ(value(6019), 1.0);
    EXPECT_EQ(value(400), 1.0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto id = kStateParamIds[i];
        // 6045 holds the spatial switch memory, which switching "Spatial On" on may rewrite.
        if (findParamDesc(id).isToggle || id == 6045)
            continue;
        switch (id) {
        case 183: case 184: case 229: case 6046:   // from their defaults
            EXPECT_NEAR(plain(id), defaultPlainValue(id), 1e-9) << id;
            break;
        case 270: case 6034: case 6035:   // always generated at their centre
            EXPECT_NEAR(plain(id), 0.0, 1e-9) << id;
            break;
        // Their limited values are checked after the loop.
        case 369: case 370: case 159: case 160: case 185:   // limited to their safe ranges
            break;
        default:
            EXPECT_EQ(value(id), before[i]) << id;
            break;
        }
    }
    // The self duck and post compressor were switched on: their defaults are limited.
    EXPECT_NEAR(plain(369), 18.0, 1e-9);
    EXPECT_NEAR(plain(370), -22.0, 1e-9);
    EXPECT_NEAR(plain(159), -10.0, 1e-9);
    EXPECT_NEAR(plain(160), 1.8, 1e-9);
    EXPECT_NEAR(plain(185), 0.0, 1e-9);
}
