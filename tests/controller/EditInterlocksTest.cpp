// The interlocks that keep related parameters consistent after a user's edit.
#include "EasyLayerFixture.h"
#include "plugin/ControllerTestSupport.h"

#include <algorithm>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using EditInterlocks = EasyLayerFixture;

}   // namespace

TEST_F(EditInterlocks, PairsThatExcludeOrRequireEachOther)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<Vst::ParamID, double>> before;
        Vst::ParamID edited;
        double value;
        std::vector<std::pair<Vst::ParamID, double>> after;
    } cases[] = {
        {"Micro Blast turns Dead Space off", {{100, 1.0}, {237, 0.0}}, 237, 1.0, {{100, 0.0}, {237, 1.0}}},
        {"Dead Space turns Micro Blast off", {{100, 0.0}, {237, 1.0}}, 100, 1.0, {{100, 1.0}, {237, 0.0}}},
        {"Micro Blast off leaves Dead Space", {{100, 1.0}, {237, 1.0}}, 237, 0.0, {{100, 1.0}}},
        {"Voices On turns the creative group on", {{400, 0.0}, {401, 0.0}}, 204, 1.0, {{400, 1.0}}},
        {"... unless the group is locked", {{400, 0.0}, {401, 1.0}}, 204, 1.0, {{400, 0.0}}},
        {"Morph Vox needs the Voices synth and the group", {{204, 0.0}, {400, 0.0}, {401, 0.0}}, 6136, 1.0,
         {{204, 1.0}, {400, 1.0}}},
        {"... a locked group stays off", {{204, 0.0}, {400, 0.0}, {401, 1.0}}, 6136, 1.0, {{204, 1.0}, {400, 0.0}}},
        {"Vocal To Distortion turns distortion on with some send", {{6071, 0.0}, {6148, 0.0}}, 6147, 1.0,
         {{6071, 1.0}, {6148, 0.25}}},
        {"... and keeps a send that is set", {{6071, 0.0}, {6148, 0.6}}, 6147, 1.0, {{6071, 1.0}, {6148, 0.6}}},
        {"Lo-CPU releases the trigger and remembers it", {{351, 1.0}, {6117, 0.0}, {6142, 0.0}}, 6117, 1.0,
         {{351, 0.0}, {6142, 1.0}}},
        {"Lo-CPU off restores a remembered trigger", {{351, 0.0}, {6117, 1.0}, {6142, 1.0}}, 6117, 0.0,
         {{351, 1.0}, {6142, 0.0}}},
        {"Lo-CPU off restores nothing that was off", {{351, 0.0}, {6117, 1.0}, {6142, 0.0}}, 6117, 0.0,
         {{351, 0.0}, {6142, 0.0}}},
        {"Lo-CPU off turns off a trigger switched on under it", {{351, 1.0}, {6117, 1.0}, {6142, 0.0}}, 6117, 0.0,
         {{351, 0.0}, {6142, 0.0}}},
        {"Lo-CPU off again sets the trigger to the remembered off", {{351, 1.0}, {6117, 0.0}, {6142, 0.0}}, 6117,
         0.0, {{351, 0.0}}},
        {"the trigger is refused under Lo-CPU", {{351, 0.0}, {6117, 1.0}}, 351, 1.0, {{351, 0.0}}},
        {"Easy Mode edits do not touch other values", {{85, 0.0}}, 85, 1.0, {{85, 1.0}}},
    };
    for (const auto& c : cases) {
        for (const auto& [id, v] : c.before)
            set(id, v);
        const auto snapshot = values();
        handler->edits.clear();
        edit(c.edited, c.value);
        // The edited parameter keeps the edit unless the case says otherwise.
        auto after = c.after;
        if (std::none_of(after.begin(), after.end(), [&](const auto& a) { return a.first == c.edited; }))
            after.emplace_back(c.edited, c.value);
        std::set<Vst::ParamID> expectedChanges;
        for (const auto& [id, v] : after) {
            EXPECT_EQ(value(id), v) << c.what << ": " << id;
            if (v != snapshot[static_cast<std::size_t>(stateIndexOf(id))])
                expectedChanges.insert(id);
        }
        EXPECT_EQ(changedSince(snapshot), expectedChanges) << c.what;
        expectWellFormedGestures(c.edited);
    }
}

TEST_F(EditInterlocks, SpatialOnRemembersTheFourSwitchesWhileOff)
{
    const Vst::ParamID switches[] = {6042, 6043, 441, 442};
    set({6042, 442}, 1.0);
    set({6043, 441}, 0.0);
    edit(249, 0.0);
    for (const auto s : switches)
        EXPECT_EQ(value(s), 0.0);
    EXPECT_EQ(plain(6045), 9.0);   // bits 0 and 3

    // Turning it off again stores nothing new; switches turned on meanwhile are turned off.
    set(6043, 1.0);
    handler->edits.clear();
    edit(249, 0.0);
    EXPECT_TRUE(editsOf(6045).empty());
    EXPECT_EQ(value(6043), 0.0);

    // On again: exactly the stored switches, including the ones that were off.
    set(441, 1.0);
    edit(249, 1.0);
    EXPECT_EQ(value(6042), 1.0);
    EXPECT_EQ(value(6043), 0.0);
    EXPECT_EQ(value(441), 0.0);
    EXPECT_EQ(value(442), 1.0);
    // Once restored, a further "on" changes nothing.
    set(6043, 1.0);
    edit(249, 1.0);
    EXPECT_EQ(value(6043), 1.0);

    // A project saved with "Spatial On" off restores the remembered switches.
    std::vector<double> state;
    for (const auto id : kStateParamIds)
        state.push_back(id == 249 ? 0.0 : id == 6045 ? toNormalized(6045, 6.0) : value(id));
    MemoryStream stream(stateBlob(state));
    ASSERT_EQ(controller->setComponentState(&stream), kResultOk);
    edit(249, 1.0);
    EXPECT_EQ(value(6042), 0.0);
    EXPECT_EQ(value(6043), 1.0);
    EXPECT_EQ(value(441), 1.0);
    EXPECT_EQ(value(442), 0.0);
}

TEST_F(EditInterlocks, ReverbPreDelayAndItsTempoSyncFollowEachOther)
{
    setPlain(117, 25.0);
    set(6031, 0.0);

    // A sync step turns tempo sync on and leaves the free time.
    setPlain(6032, 25.0);
    edit(117, toNormalized(117, -4.0));
    EXPECT_EQ(value(6031), 1.0);
    EXPECT_NEAR(plain(6032), 25.0, 1e-9);
    // Sync off restores the free time.
    edit(6031, 0.0);
    EXPECT_NEAR(plain(117), 25.0, 1e-6);
    EXPECT_EQ(value(6031), 0.0);

    // Sync on keeps the time and selects the third division.
    setPlain(117, 60.0);
    edit(6031, 1.0);
    EXPECT_NEAR(plain(6032), 60.0, 1e-6);
    EXPECT_EQ(plain(117), -3.0);

    // A time turns sync off and becomes the free time.
    edit(117, toNormalized(117, 140.0));
    EXPECT_EQ(value(6031), 0.0);
    EXPECT_NEAR(plain(6032), 140.0, 1e-6);
}
