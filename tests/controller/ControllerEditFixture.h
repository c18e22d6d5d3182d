// The controller as the editor's views drive it, with a recording component handler in
// place of the host: user edits as complete gestures, values set the way a host or a
// loaded project sets them, and what reached the host.
#pragma once

#include "controller/Controller.h"
#include "core/ParamConversion.h"
#include "core/ParamTable.h"
#include "easylayer/EasyLayerEdits.h"
#include "host/PluginHost.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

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

class ControllerEditFixture : public EasyLayerEdits<Edit>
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

    void edit(std::uint32_t id, double normalized) override
    {
        controller->beginEdit(id);
        controller->setParamNormalized(id, normalized);
        controller->performEdit(id, normalized);
        controller->endEdit(id);
    }
    using EasyLayerEdits::set;
    void set(std::uint32_t id, double normalized) override { controller->setParamNormalized(id, normalized); }
    double value(std::uint32_t id) override { return controller->getParamNormalized(id); }
    const std::vector<Edit>& hostEdits() const override { return handler->edits; }

    Steinberg::IPtr<Steinberg::Vst::HostApplication> hostContext = Steinberg::owned(new Steinberg::Vst::HostApplication());
    Steinberg::IPtr<ComponentHandler> handler = Steinberg::owned(new ComponentHandler());
    Steinberg::IPtr<CountingController> controller = Steinberg::owned(new CountingController());
};

}   // namespace radiruzadir::vadorudeda::testhost
