// The controller as the editor's views drive it, with a recording component handler in
// place of the host: user edits as complete gestures, values set the way a host or a
// loaded project sets them, and what reached the host.
#pragma once

#include "controller/Controller.h"
#include "core/ParamConversion.h"
#include "core/ParamTable.h"
#include "host/PluginHost.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

using Edit = ComponentHandler::Edit;

// Counts how often the controller's own edit hooks are entered.
class CountingController : public vst3::Controller
{
public:
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        ++performEdits;
        return Controller::performEdit(id, value);
    }
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override
    {
        ++endEdits;
        return Controller::endEdit(id);
    }
    int performEdits = 0;
    int endEdits = 0;
};

class EasyLayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(controller->initialize(hostContext), Steinberg::kResultOk);
        controller->setComponentHandler(handler);
    }
    void TearDown() override
    {
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }

    // A user's edit as a view makes it: one gesture with one change.
    void edit(Steinberg::Vst::ParamID id, double normalized)
    {
        controller->beginEdit(id);
        controller->setParamNormalized(id, normalized);
        controller->performEdit(id, normalized);
        controller->endEdit(id);
    }
    void press(Steinberg::Vst::ParamID id) { edit(id, 1.0); }

    // A value as a host or a loaded project sets it: no gesture, no Easy layer.
    void set(Steinberg::Vst::ParamID id, double normalized) { controller->setParamNormalized(id, normalized); }
    void set(std::initializer_list<Steinberg::Vst::ParamID> ids, double normalized)
    {
        for (const auto id : ids)
            set(id, normalized);
    }
    void setPlain(Steinberg::Vst::ParamID id, double plainValue) { set(id, vst3::toNormalized(id, plainValue)); }

    double value(Steinberg::Vst::ParamID id) { return controller->getParamNormalized(id); }
    double plain(Steinberg::Vst::ParamID id) { return vst3::toPlain(id, value(id)); }

    std::vector<double> values()
    {
        std::vector<double> all;
        for (const auto id : vst3::kStateParamIds)
            all.push_back(value(id));
        return all;
    }
    // The parameters whose values differ from an earlier snapshot.
    std::set<Steinberg::Vst::ParamID> changedSince(const std::vector<double>& before)
    {
        std::set<Steinberg::Vst::ParamID> changed;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (value(vst3::kStateParamIds[i]) != before[i])
                changed.insert(vst3::kStateParamIds[i]);
        return changed;
    }

    // Every module switched on and unlocked, Easy mode normal.
    void everyModuleOn()
    {
        set({249, 6042, 6043, 441, 442, 400, 101, 204, 83, 231, 255, 114, 190, 362, 6019, 260, 264, 6021, 351, 372,
             134, 39, 6095, 368, 157, 6155, 85},
            1.0);
        set({244, 401, 245, 248, 243, 381, 419, 246, 6030, 247, 383, 385, 6093, 6023, 6096, 6098, 6101, 6151, 6196,
             237, 100, 6117},
            0.0);
    }

    std::vector<Edit> editsOf(Steinberg::Vst::ParamID id) const
    {
        std::vector<Edit> found;
        for (const Edit& e : handler->edits)
            if (e.id == id)
                found.push_back(e);
        return found;
    }

    // What the host saw during one user edit of `id` is well formed: the user's gesture
    // opens first and closes last; between them every other parameter arrives as a
    // complete gesture of its own (begin, one perform, end), and the edited parameter
    // itself only as performs inside the user's gesture. Returns the number of generated
    // writes.
    int expectWellFormedGestures(Steinberg::Vst::ParamID id, std::size_t from = 0) const
    {
        const auto& edits = handler->edits;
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

    Steinberg::IPtr<Steinberg::Vst::HostApplication> hostContext = Steinberg::owned(new Steinberg::Vst::HostApplication());
    Steinberg::IPtr<ComponentHandler> handler = Steinberg::owned(new ComponentHandler());
    Steinberg::IPtr<CountingController> controller = Steinberg::owned(new CountingController());
};

}   // namespace radiruzadir::vadorudeda::testhost
