// The interlocks that keep related parameters consistent after a user's edit.
#include "EasyLayerFixture.h"
#include "core/ParamIds.h"

#include <algorithm>

using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using EditInterlocks = EasyLayerFixture;

}   // namespace

// Each case sets its starting values directly, then edits one parameter through the fixture's
// path: begin, set, perform, the Easy layer's afterUserEdit, end. It then checks the listed values
// and that no other value moved, so any extra write by an interlock fails the case.
TEST_F(EditInterlocks, PairsThatExcludeOrRequireEachOther)
{
    // One interlock case. Values in before are set with set(), so the Easy layer never reacts to
    // them. Values in after are the exact normalized values expected once the edit has run.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, double>> before;
        std::uint32_t edited;
        double value;
        std::vector<std::pair<std::uint32_t, double>> after;
    } cases[] = {
        {"Micro Blast turns Dead Space off", {{kDeadSpaceMode, 1.0}, {kMicroBlastMode, 0.0}},
                                              kMicroBlastMode, 1.0, {{kDeadSpaceMode, 0.0}, {kMicroBlastMode, 1.0}}},
        {"Dead Space turns Micro Blast off", {{kDeadSpaceMode, 0.0}, {kMicroBlastMode, 1.0}},
                                              kDeadSpaceMode, 1.0, {{kDeadSpaceMode, 1.0}, {kMicroBlastMode, 0.0}}},
        {"Micro Blast off leaves Dead Space", {{kDeadSpaceMode, 1.0}, {kMicroBlastMode, 1.0}},
                                               kMicroBlastMode, 0.0, {{kDeadSpaceMode, 1.0}}},
        {"Voices On turns the creative group on", {{kDozizOvadaOn, 0.0}, {kDozizOvadaLock, 0.0}},
                                                   kVoicesOn, 1.0, {{kDozizOvadaOn, 1.0}}},
        {"... unless the group is locked", {{kDozizOvadaOn, 0.0}, {kDozizOvadaLock, 1.0}},
                                            kVoicesOn, 1.0, {{kDozizOvadaOn, 0.0}}},
        {"Morph Vox needs the Voices synth and the group", {{kVoicesOn, 0.0}, {kDozizOvadaOn, 0.0},
                                                            {kDozizOvadaLock, 0.0}},
                                                            kMorphVoxPreFX, 1.0, {{kVoicesOn, 1.0},
                                                            {kDozizOvadaOn, 1.0}}},
        {"... a locked group stays off", {{kVoicesOn, 0.0}, {kDozizOvadaOn, 0.0}, {kDozizOvadaLock, 1.0}},
                                          kMorphVoxPreFX, 1.0, {{kVoicesOn, 1.0}, {kDozizOvadaOn, 0.0}}},
        {"Vocal To Distortion turns distortion on with some send", {{kVoicesDistortionOn, 0.0},
                                                                    {kDryInputDistortionSend, 0.0}},
                                                                    kVocalToDistortion, 1.0, {{kVoicesDistortionOn, 1.0},
                                                                    {kDryInputDistortionSend, 0.25}}},
        {"... and keeps a send that is set", {{kVoicesDistortionOn, 0.0}, {kDryInputDistortionSend, 0.6}},
                                              kVocalToDistortion, 1.0, {{kVoicesDistortionOn, 1.0},
                                              {kDryInputDistortionSend, 0.6}}},
        {"Lo-CPU releases the trigger and remembers it", {{kAudioTriggerOn, 1.0}, {kLoCpu, 0.0},
                                                          {kLoCpuTriggerRestore, 0.0}},
                                                          kLoCpu, 1.0, {{kAudioTriggerOn, 0.0},
                                                          {kLoCpuTriggerRestore, 1.0}}},
        {"Lo-CPU off restores a remembered trigger", {{kAudioTriggerOn, 0.0}, {kLoCpu, 1.0},
                                                      {kLoCpuTriggerRestore, 1.0}},
                                                      kLoCpu, 0.0, {{kAudioTriggerOn, 1.0},
                                                      {kLoCpuTriggerRestore, 0.0}}},
        {"Lo-CPU off restores nothing that was off", {{kAudioTriggerOn, 0.0}, {kLoCpu, 1.0},
                                                      {kLoCpuTriggerRestore, 0.0}},
                                                      kLoCpu, 0.0, {{kAudioTriggerOn, 0.0},
                                                      {kLoCpuTriggerRestore, 0.0}}},
        {"Lo-CPU off turns off a trigger switched on under it", {{kAudioTriggerOn, 1.0}, {kLoCpu, 1.0},
                                                                 {kLoCpuTriggerRestore, 0.0}},
                                                                 kLoCpu, 0.0, {{kAudioTriggerOn, 0.0},
                                                                 {kLoCpuTriggerRestore, 0.0}}},
        {"Lo-CPU off again sets the trigger to the remembered off", {{kAudioTriggerOn, 1.0}, {kLoCpu, 0.0},
                                                                     {kLoCpuTriggerRestore, 0.0}},
                                                                     kLoCpu, 0.0, {{kAudioTriggerOn, 0.0}}},
        {"the trigger is refused under Lo-CPU", {{kAudioTriggerOn, 0.0}, {kLoCpu, 1.0}},
                                                 kAudioTriggerOn, 1.0, {{kAudioTriggerOn, 0.0}}},
        {"Easy Mode edits do not touch other values", {{kEasyMode, 0.0}}, kEasyMode, 1.0, {{kEasyMode, 1.0}}},
    };
    // All cases run in order on one fixture, so a value a case does not list carries over from the
    // cases before it. For example, "the trigger is refused under Lo-CPU" does not set
    // kLoCpuTriggerRestore and inherits 0 from the case above it.
    for (const auto& c : cases) {
        for (const auto& [id, v] : c.before)
            set(id, v);
        // The snapshot is taken after the setup and before the edit, so only the edit and the
        // interlocks it sets off count as changes.
        const auto snapshot = values();
        // edits is a reference to host.edits, so clearing it also empties the record that
        // hostEdits() returns. The gesture check then sees only this case's edits.
        edits.clear();
        edit(c.edited, c.value);
        // The edited parameter keeps the edit unless the case says otherwise.
        auto after = c.after;
        // A case that does not list the edited ID expects it to keep the edited value. "Voices On
        // turns the creative group on" gains {kVoicesOn, 1.0} this way. "the trigger is refused
        // under Lo-CPU" lists kAudioTriggerOn at 0.0, and that overrides the edit.
        if (std::none_of(after.begin(), after.end(), [&](const auto& a) { return a.first == c.edited; }))
            after.emplace_back(c.edited, c.value);
        // Only IDs whose expected value differs from the snapshot are expected to change. In
        // "Micro Blast off leaves Dead Space", Dead Space stays at 1.0 and is not expected, while
        // Micro Blast goes from 1 to 0 and is.
        std::set<std::uint32_t> expectedChanges;
        for (const auto& [id, v] : after) {
            // Exact equality holds because every expected value is a toggle state or a send level
            // such as 0.25 or 0.6, set without conversion.
            EXPECT_EQ(value(id), v) << c.what << ": " << id;
            if (v != snapshot[static_cast<std::size_t>(stateIndexOf(id))])
                expectedChanges.insert(id);
        }
        // The changed IDs must match the expected set exactly, both ways: a missing interlock
        // fails, and so does an extra write.
        EXPECT_EQ(changedSince(snapshot), expectedChanges) << c.what;
        expectWellFormedGestures(c.edited);
    }
}

// The expectations here show the encoding. Negative plain values of kReverbPreDelay are tempo
// steps (-4, -3). Positive values are free times that kReverbAFreePreDelay keeps while sync is on.
TEST_F(EditInterlocks, ReverbPreDelayAndItsTempoSyncFollowEachOther)
{
    // setPlain goes around the Easy layer, so the sync flag is set to match by hand, and so is the
    // free time below.
    setPlain(kReverbPreDelay, 25.0);
    set(kReverbATempoSync, 0.0);

    // A sync step turns tempo sync on and leaves the free time.
    setPlain(kReverbAFreePreDelay, 25.0);
    // Editing to step -4 is the case where the layer turns sync on by itself. The free time stays
    // at 25.
    edit(kReverbPreDelay, toNormalized(kReverbPreDelay, -4.0));
    EXPECT_EQ(value(kReverbATempoSync), 1.0);
    // The free time must survive the switch to sync, because the next step restores from it.
    EXPECT_NEAR(plain(kReverbAFreePreDelay), 25.0, 1e-9);
    // Sync off restores the free time.
    edit(kReverbATempoSync, 0.0);
    // Turning sync off copies the kept 25 back into the pre-delay. The 1e-6 tolerance covers the
    // trip through normalized values.
    EXPECT_NEAR(plain(kReverbPreDelay), 25.0, 1e-6);
    EXPECT_EQ(value(kReverbATempoSync), 0.0);

    // Sync on keeps the time and selects the third division.
    setPlain(kReverbPreDelay, 60.0);
    // Turning sync on with a free 60 stores 60 as the free time and replaces the pre-delay with a
    // step.
    edit(kReverbATempoSync, 1.0);
    EXPECT_NEAR(plain(kReverbAFreePreDelay), 60.0, 1e-6);
    // The step is exact: -3.0 is the third division, a whole-number plain value.
    EXPECT_EQ(plain(kReverbPreDelay), -3.0);

    // A time turns sync off and becomes the free time.
    edit(kReverbPreDelay, toNormalized(kReverbPreDelay, 140.0));
    // A positive time edited while synced turns sync off by itself, the reverse of the -4 case
    // above.
    EXPECT_EQ(value(kReverbATempoSync), 0.0);
    EXPECT_NEAR(plain(kReverbAFreePreDelay), 140.0, 1e-6);
}
