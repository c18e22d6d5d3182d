#include "Controller.h"

#include "../core/ParamConversion.h"
#include "../core/ParamTable.h"

#include "pluginterfaces/base/ustring.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cstring>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {

tresult PLUGIN_API Controller::initialize(FUnknown* context)
{
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk)
        return result;

    for (const std::uint32_t id : kStateParamIds) {
        const ParamDesc& desc = findParamDesc(id);
        Steinberg::UString128 title(desc.title);
        Steinberg::UString128 unit(desc.unit);
        const int32 steps = desc.isToggle ? 1 : 0;
        parameters.addParameter(title, unit, steps, toNormalized(id, desc.defaultValue),
                                Vst::ParameterInfo::kCanAutomate, static_cast<Vst::ParamID>(id));
    }
    return kResultOk;
}

}   // namespace radiruzadir::vadorudeda::vst3
