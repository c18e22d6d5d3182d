// What the Easy layer's tests share, whoever hosts the Easy layer (a stand-in for its
// controller, or the controller with a recording component handler): user edits as
// complete gestures, values set the way a host or a loaded project sets them, and checks
// of the gestures that reached the host.
#pragma once

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

// The gestures the host saw are the expected ones: the same kinds and IDs in the same
// order, and the same values performed.
template <typename Edit>
void expectEdits(const std::vector<Edit>& actual, const std::vector<Edit>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Edit& a = actual[i];
        const Edit& b = expected[i];
        EXPECT_TRUE(a.kind == b.kind && a.id == b.id && (a.kind != Edit::Perform || std::abs(a.value - b.value) < 1e-12))
            << "edit " << i << ": kind " << a.kind << " id " << a.id << " value " << a.value;
    }
}

// Edit: a gesture step as the host records it, with kind Begin, Perform or End, id and value.
template <typename Edit>
class EasyLayerEdits : public ::testing::Test
{
protected:
    // A user's edit as a view makes it: one gesture with one change.
    virtual void edit(std::uint32_t id, double normalized) = 0;
    // A value as a host or a loaded project sets it: no gesture, no Easy layer.
    virtual void set(std::uint32_t id, double normalized) = 0;
    virtual double value(std::uint32_t id) = 0;
    // The gestures that reached the host, in order.
    virtual const std::vector<Edit>& hostEdits() const = 0;

    void press(std::uint32_t id) { edit(id, 1.0); }
    void set(std::initializer_list<std::uint32_t> ids, double normalized)
    {
        for (const auto id : ids)
            set(id, normalized);
    }
    void setPlain(std::uint32_t id, double plainValue) { set(id, vst3::toNormalized(id, plainValue)); }
    double plain(std::uint32_t id) { return vst3::toPlain(id, value(id)); }

    std::vector<double> values()
    {
        std::vector<double> all;
        for (const auto id : vst3::kStateParamIds)
            all.push_back(value(id));
        return all;
    }
    // The parameters whose values differ from an earlier snapshot.
    std::set<std::uint32_t> changedSince(const std::vector<double>& before)
    {
        std::set<std::uint32_t> changed;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (value(vst3::kStateParamIds[i]) != before[i])
                changed.insert(vst3::kStateParamIds[i]);
        return changed;
    }

    // Every module switched on and unlocked, Easy mode normal.
    void everyModuleOn()
    {
        using enum vst3::ParamId;
        set({
            kSpatialOn, kMicroOn, kCloneOn, kScatterOn, kWhisperOn, kDozizOvadaOn, kCloudEngineOn, kVoicesOn,
            kForgeLayersOn, kSliceRepeatOn, kTimeSketcherOn, kReverbOn, kFinishReverbOn, kComp3ReverbABOn, kMotionOn,
            kPanVariationOn, kAlignVariationOn, kAmbienceOn, kAudioTriggerOn, kSidechain3DTriggerOn, kTransientOn,
            kSourceEQToDirect, kPostEQOn, kSelfDuckOn, kPostCompOn, kComp2VocalOn, kEasyMode},
            1.0);
        set({
            kSpatialLock, kDozizOvadaLock, kCloudEngineLock, kForgeVoicesLock, kForgeLayersLock, kVariationLock,
            kTimeSketcherLock, kReverbLock, kReverbBLock, kMotionLock, kAmbienceLock, kTriggerLock, kTransientLock,
            kInputEQLock, kPostEQLock, kSoftDuckLock, kCompressorLock, kVoicesFXLock, kComp2VocalLock,
            kMicroBlastMode, kDeadSpaceMode, kLoCpu},
            0.0);
    }

    // Where the Easy macros' tests start: every module on, every other parameter at 0.5,
    // the macros cached at 0.5, "Algorithm Amount" full, "Random Amount" half, algorithm
    // 14 (intensity 0.75 x 0.75).
    void easyMacrosStart()
    {
        for (const auto id : vst3::kStateParamIds)
            if (!vst3::findParamDesc(id).isToggle)
                set(id, 0.5);
        everyModuleOn();
        set(vst3::kAlgorithmAmount, 1.0);
        setPlain(vst3::kEasyAlgorithm, 14.0);
        edit(vst3::kEasyMode, 1.0);   // refreshes the macro cache
    }

    std::vector<Edit> editsOf(std::uint32_t id) const
    {
        std::vector<Edit> found;
        for (const Edit& e : hostEdits())
            if (e.id == id)
                found.push_back(e);
        return found;
    }

    // What the host saw during one user edit of `id` is well formed: the user's gesture
    // opens first and closes last; between them every other parameter arrives as a
    // complete gesture of its own (begin, one perform, end), and the edited parameter
    // itself only as performs inside the user's gesture. Returns the number of generated
    // writes.
    int expectWellFormedGestures(std::uint32_t id, std::size_t from = 0) const
    {
        const auto& edits = hostEdits();
        EXPECT_GE(edits.size(), from + 3);
        if (edits.size() < from + 3)
            return 0;
        EXPECT_EQ(edits[from].kind, Edit::Begin);
        EXPECT_EQ(edits[from].id, id);
        EXPECT_EQ(edits.back().kind, Edit::End);
        EXPECT_EQ(edits.back().id, id);
        int generated = 0;
        for (std::size_t i = from + 1; i + 1 < edits.size();) {
            if (edits[i].id == id) {
                EXPECT_EQ(edits[i].kind, Edit::Perform) << "nested gesture on the edited parameter at " << i;
                ++i;
                continue;
            }
            const bool triple = i + 2 < edits.size() && edits[i].kind == Edit::Begin &&
                                edits[i + 1].kind == Edit::Perform && edits[i + 2].kind == Edit::End &&
                                edits[i + 1].id == edits[i].id && edits[i + 2].id == edits[i].id;
            EXPECT_TRUE(triple) << "incomplete gesture of " << edits[i].id << " at " << i;
            if (!triple)
                return generated;
            ++generated;
            i += 3;
        }
        return generated;
    }
};

}   // namespace radiruzadir::vadorudeda::testhost
