// The controller's parameter list as a host reads it: the 530 host parameters against
// the reference table, the read-only display parameters, and MIDI controller mapping.
#include "ControllerTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "support/ParameterTableData.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Short names for the ParameterInfo flag bits that the expected masks are built from.
constexpr int32 kAutomate = Vst::ParameterInfo::kCanAutomate;
constexpr int32 kReadOnly = Vst::ParameterInfo::kIsReadOnly;
constexpr int32 kList = Vst::ParameterInfo::kIsList;
constexpr int32 kHidden = Vst::ParameterInfo::kIsHidden;

// Parameters with whole-number steps (toggles have 1 unless listed).
const std::map<Vst::ParamID, int32> kStepCounts = {
    {kOSSat, 3}, {kOSGlobal, 3}, {kEasyAlgorithm, 47}, {kERPoints, 31}, {kCloudWindow, 3}, {kReverbType, 15},
    {kPostCompModel, 4}, {kSelfCompModel, 4}, {kSliceRepeat, 15}, {kWhisperAlgorithm, 9}, {kSliceStutter, 7},
    {kTimeSketcherScatterDirection, 2}, {kPanVariationAlgorithm, 49}, {kAlignVariationAlgorithm, 49},
    {kAlignVariationLfoShape, 19}, {kTriggerSource, 1}, {kTriggerMode, 4}, {kTransientFocus, 3}, {kCloudGrainCount, 35},
    {kTimeSketcherGrainCount, 35}, {kVariationScope, 2}, {kVoxVoice1Wave, 29}, {kVoxVoice2Wave, 29},
    {kVoxVoice3Wave, 29}, {kVoicesDistortionType, 11}, {kVoicesDistortionIIType, 11}, {kCloudQuality, 2},
    {kCloudLayer1Direction, 5}, {kCloudLayer2Direction, 5}, {kCloudLayer3Direction, 5}, {kTransientDetector, 2},
    {kVoicesTrackingCharacter, 5}, {kCloudMidiFollow, 0}};
// Sixteen host parameters that carry kIsHidden, which the count checked after the loop must match.
const std::set<Vst::ParamID> kHiddenFromHost = {kUnisonMasterDetune, kPitchShift, kPitchAlignment, kGrainJitter,
                                               kUnisonLfoOn, kUnisonLfoRate, kUnisonLfoStereoPhase, kUnisonL4Voices,
                                               kUnisonL4Detune, kUnisonL4Width, kUnisonL4Level, kUnisonNoteAnchor,
                                               kUnisonL4TextureDelay, kCloudMidiFollow, kCloudMidiRoot,
                                               kLoCpuTriggerRestore};
// Five parameters without kCanAutomate; each of the other 525 host parameters must have it.
const std::set<Vst::ParamID> kNotAutomatable = {kOSSat, kOSGlobal, kCloudMidiFollow, kCloudMidiRoot,
                                               kLoCpuTriggerRestore};
// Parameters whose default normalized value is 0 whatever the table's default is, so the plain
// round trip is not checked for them.
const std::set<Vst::ParamID> kDefaultZero = {kOSSat, kOSGlobal, kTransientDetector};

// What one display parameter must report: its ID, title, step count, whether it is hidden, and its
// default normalized value.
struct DisplayParamRow
{
    Vst::ParamID id;
    std::string title;
    int32 steps;
    bool hidden;
    double defaultValue;
};

// The display parameters in registration order.
std::vector<DisplayParamRow> expectedDisplayParams()
{
    // These rows are in registration order, not ID order: 6230 and 6231 come right after 300, 5394
    // to 5396 come before 5393, and 322 is last. These 29 rows, the 352 numbered ones and the
    // three appended at the end make 384.
    std::vector<DisplayParamRow> rows = {
        {300, "Input Audible", 1, false, 0},        {6230, "Active Global OS", 3, false, 0},
        {6231, "Active Saturation OS", 3, false, 0}, {301, "Wet Audible", 1, false, 0},
        {304, "Algorithm Info", 47, false, 0},      {305, "Scope Correlation", 0, false, 1},
        {306, "Scope Motion Pan", 0, false, 0.5},   {307, "Scope Panorama", 0, false, 0.5},
        {308, "Scope Width", 0, false, 0},          {309, "Scope Depth", 0, false, 0},
        {310, "Scope Wet Level", 0, false, 0},      {311, "Scope 120 Hz", 0, false, 0},
        {312, "Scope 400 Hz", 0, false, 0},         {313, "Scope 1.2 kHz", 0, false, 0},
        {314, "Scope 4 kHz", 0, false, 0},          {315, "Scope 10 kHz", 0, false, 0},
        {316, "Scope Air", 0, false, 0},            {6500, "Dry Envelope (Input RMS)", 0, false, 0},
        {6501, "Transient Activity", 0, false, 0},  {317, "Trigger Envelope", 0, false, 0},
        {318, "Sidechain 3D Activity", 0, false, 0}, {319, "Output Peak L", 0, false, 0},
        {320, "Output Peak R", 0, false, 0},        {321, "Output Mid Peak", 0, false, 0},
        {5394, "Reverb A Activity", 0, true, 0},    {5395, "Reverb B Activity", 0, true, 0},
        {5396, "Reverb Activity Tick", 0, true, 0}, {5393, "Reverb Host Tempo", 0, true, 0.12},
        {322, "Output Side Peak", 0, false, 0}};
    // Appends count hidden rows with consecutive IDs and numbered titles: numbered(5000, 128,
    // "Output Wave", 0.5) gives 5000 "Output Wave 0" through 5127 "Output Wave 127", all with no
    // steps and a default of 0.5.
    const auto numbered = [&rows](Vst::ParamID first, int count, const std::string& title, double def) {
        for (int i = 0; i < count; ++i)
            rows.push_back({first + static_cast<Vst::ParamID>(i), title + " " + std::to_string(i), 0, true, def});
    };
    numbered(5000, 128, "Output Wave", 0.5);
    numbered(5128, 32, "Output Band", 0);
    numbered(5200, 128, "Output Side Wave", 0.5);
    numbered(5328, 32, "Output Mid Band", 0);
    numbered(5360, 32, "Output Side Band", 0);
    // These three are registered after every numbered block, so 5160 and 5161 come after 5392 even
    // though their IDs lie between Output Band and Output Side Wave.
    rows.push_back({5392, "Analyzer Sample Rate", 0, true, 0.125});
    rows.push_back({5160, "Output Window", 0, true, 0});
    rows.push_back({5161, "Output Spectrum Top Hz", 0, true, 1});
    return rows;
}

}   // namespace

using ControllerParameters = ControllerFixture;

TEST_F(ControllerParameters, HostParametersFollowTheTableInStateOrder)
{
    // Sorted by ID because the first 530 registered parameters must appear in ascending ID order,
    // which the per-index check against infoAt(i) enforces.
    auto rows = testdata::loadParameterRows();
    ASSERT_EQ(rows.size(), 530u);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // 530 host parameters followed by the 384 read-only display parameters.
    ASSERT_EQ(controller->getParameterCount(), 530 + 384);

    int automatable = 0;
    int hidden = 0;
    for (int i = 0; i < 530; ++i) {
        const testdata::ParameterRow& row = rows[static_cast<std::size_t>(i)];
        const Vst::ParameterInfo info = infoAt(i);
        SCOPED_TRACE("ID " + std::to_string(row.id) + " " + row.title);
        ASSERT_EQ(info.id, row.id);
        EXPECT_EQ(toUtf8(info.title), row.title);
        EXPECT_EQ(toUtf8(info.units), row.unit);
        EXPECT_EQ(toUtf8(info.shortTitle), "");
        EXPECT_EQ(info.unitId, 0);

        const auto steps = kStepCounts.find(row.id);
        // An entry in kStepCounts decides first, so kCloudMidiFollow must report 0 steps and
        // kTriggerSource 1 whatever the table says; otherwise toggles report 1 step and everything
        // else reports 0.
        EXPECT_EQ(info.stepCount, steps != kStepCounts.end() ? steps->second : row.isToggle ? 1 : 0);

        // The mask is compared whole, so any extra flag fails: automatable unless listed in
        // kNotAutomatable, hidden if listed in kHiddenFromHost, and kIsList for
        // kVoicesTrackingCharacter only.
        int32 flags = kNotAutomatable.count(row.id) ? 0 : kAutomate;
        if (kHiddenFromHost.count(row.id))
            flags |= kHidden;
        if (row.id == kVoicesTrackingCharacter)
            flags |= kList;
        EXPECT_EQ(info.flags, flags);
        automatable += (info.flags & kAutomate) ? 1 : 0;
        hidden += (info.flags & kHidden) ? 1 : 0;

        const double defaultNormalized =
            kDefaultZero.count(row.id) ? 0.0 : vst3::toNormalized(row.id, row.defaultValue);
        EXPECT_NEAR(info.defaultNormalizedValue, defaultNormalized, 1e-12);
        // Nothing has been set yet, so the controller's current value must still equal the default
        // it reports.
        EXPECT_NEAR(controller->getParamNormalized(row.id), info.defaultNormalizedValue, 1e-12);
        // The default reads back as the table's default in plain units.
        if (!kDefaultZero.count(row.id)) {
            // The tolerance grows with the value: for a default of 20000 it is 2e-5, and for
            // defaults below 1 in magnitude it is 1e-9.
            EXPECT_NEAR(vst3::toPlain(row.id, info.defaultNormalizedValue), row.defaultValue,
                        1e-9 * std::max(1.0, std::fabs(row.defaultValue)));
        }
    }
    // The totals tie the loop to the sets above: 530 minus the five that are not automatable is
    // 525, and the sixteen in kHiddenFromHost are the only hidden ones.
    EXPECT_EQ(automatable, 525);
    EXPECT_EQ(hidden, 16);
}

TEST_F(ControllerParameters, DisplayParametersAreReadOnlyAndExactlyTheListedOnes)
{
    const std::vector<DisplayParamRow> expected = expectedDisplayParams();
    ASSERT_EQ(expected.size(), 384u);
    ASSERT_EQ(controller->getParameterCount(), 530 + 384);

    // The listed IDs: 300, 301, 304 to 322, 5000 to 5161, 5200 to 5396, 6230, 6231, 6500, 6501.
    std::set<Vst::ParamID> listed = {300, 301, 6230, 6231, 6500, 6501};
    // Ranges of 19, 162 and 197 IDs plus the six single IDs make the 384 expected.
    for (Vst::ParamID id = 304; id <= 322; ++id)
        listed.insert(id);
    for (Vst::ParamID id = 5000; id <= 5161; ++id)
        listed.insert(id);
    for (Vst::ParamID id = 5200; id <= 5396; ++id)
        listed.insert(id);

    std::set<Vst::ParamID> registered;
    for (int i = 0; i < 384; ++i) {
        const DisplayParamRow& row = expected[static_cast<std::size_t>(i)];
        // Display parameters follow the host parameters, so the i-th expected row sits at index
        // 530 + i.
        const Vst::ParameterInfo info = infoAt(530 + i);
        SCOPED_TRACE("ID " + std::to_string(row.id));
        ASSERT_EQ(info.id, row.id);
        registered.insert(info.id);
        EXPECT_EQ(toUtf8(info.title), row.title);
        // Only the two active-oversampling display parameters carry a unit, "x".
        const bool oversampling = row.id == vst3::kParamActiveGlobalOs || row.id == vst3::kParamActiveSaturationOs;
        EXPECT_EQ(toUtf8(info.units), oversampling ? "x" : "");
        EXPECT_EQ(info.stepCount, row.steps);
        // Exactly read-only, plus hidden where the row says so; no display parameter may be
        // automatable.
        EXPECT_EQ(info.flags, kReadOnly | (row.hidden ? kHidden : 0));
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, row.defaultValue);
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(row.id), row.defaultValue);
    }
    // The per-index checks prove the order; comparing the sets also proves that no listed ID is
    // missing and no other ID is registered.
    EXPECT_EQ(registered, listed);

    // 302, 303 and 5162 to 5199 are not parameters.
    for (const Vst::ParamID id : {302u, 303u, 5162u, 5180u, 5199u}) {
        Vst::String128 text{};
        // IDs in the gaps between the ranges are refused both for text conversion and for setting
        // a value.
        EXPECT_NE(controller->getParamStringByValue(id, 0.5, text), kResultOk) << id;
        EXPECT_NE(controller->setParamNormalized(id, 0.5), kResultOk) << id;
    }
}

TEST_F(ControllerParameters, MidiControllersMapOntoTheStateList)
{
    auto mapping = U::cast<Vst::IMidiMapping>(controller);
    ASSERT_TRUE(mapping);
    // Returns nullopt when the mapping is refused. The ID starts as 0xFFFFFFFF, the VST3 value for
    // no parameter, so an accepted call that leaves it unwritten cannot match any expected ID.
    const auto assigned = [&](int32 bus, int16 channel, int16 cc) -> std::optional<Vst::ParamID> {
        Vst::ParamID id = 0xFFFFFFFF;
        if (mapping->getMidiControllerAssignment(bus, channel, cc, id) != kResultOk)
            return std::nullopt;
        return id;
    };
    const auto& ids = vst3::kStateParamIds;
    // On bus 0 the state index is channel * 128 + controller: channel 3, controller 5 is index
    // 389, and channel 4, controller 17 is index 529, the last of the 530.
    EXPECT_EQ(assigned(0, 0, 0), ids[0]);
    EXPECT_EQ(assigned(0, 0, 127), ids[127]);
    EXPECT_EQ(assigned(0, 1, 0), ids[128]);
    EXPECT_EQ(assigned(0, 3, 5), ids[3 * 128 + 5]);
    EXPECT_EQ(assigned(0, 4, 17), ids[529]);

    EXPECT_FALSE(assigned(0, 4, 18));   // state index 530
    // Bus 1, and negative or out-of-range bus, channel and controller numbers, all map to nothing.
    EXPECT_FALSE(assigned(0, 15, 127));
    EXPECT_FALSE(assigned(1, 0, 0));
    EXPECT_FALSE(assigned(-1, 0, 0));
    EXPECT_FALSE(assigned(0, 16, 0));
    EXPECT_FALSE(assigned(0, -1, 0));
    EXPECT_FALSE(assigned(0, 0, -1));
    EXPECT_FALSE(assigned(0, 0, Vst::kAfterTouch));   // 128 and up are not controllers 0..127
    EXPECT_FALSE(assigned(0, 0, Vst::kPitchBend));
    // The two oversampling selectors have state indices too, but the controller slot at each of
    // those indices is left unassigned.
    for (const Vst::ParamID os : {kOSSat, kOSGlobal}) {
        const int index = vst3::stateIndexOf(os);
        EXPECT_FALSE(assigned(0, static_cast<int16>(index / 128), static_cast<int16>(index % 128))) << os;
    }

    // Over all channels and controllers: every host parameter but the two oversampling
    // selectors, each exactly once.
    std::multiset<Vst::ParamID> seen;
    // All 2048 channel and controller pairs on bus 0; a multiset keeps duplicates, so a parameter
    // mapped twice fails the comparison.
    for (int16 channel = 0; channel < 16; ++channel)
        for (int16 cc = 0; cc < 128; ++cc)
            if (const auto id = assigned(0, channel, cc))
                seen.insert(*id);
    std::multiset<Vst::ParamID> expected(ids.begin(), ids.end());
    // multiset::erase by key removes every copy of that ID.
    expected.erase(84);
    expected.erase(6116);
    EXPECT_EQ(seen, expected);
}
