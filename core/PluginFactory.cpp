// GetPluginFactory: the factory with the audio processor and the edit controller.

#include "ClassIds.h"
#include "Processor.h"
#include "../controller/Controller.h"
#include "../editor/HostRunLoopRouter.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/main/pluginfactory.h"

#include <new>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::vst3;

namespace {

FUnknown* createProcessor(void*)
{
    // Processor has its own 64-byte aligned operator new/delete; the new-expression
    // releases the memory itself if the constructor throws. No exception may reach
    // the host.
    try {
        auto* processor = new Processor();
        return static_cast<Vst::IAudioProcessor*>(processor);
    } catch (...) {
        return nullptr;
    }
}

FUnknown* createController(void*)
{
    try {
        auto* controller = new Controller();
        return static_cast<Vst::IEditController*>(controller);
    } catch (...) {
        return nullptr;
    }
}

// The SDK's factory. A host context that offers a run loop makes the SDK install that run
// loop as VSTGUI's run loop for the whole module; the editors' router takes its place
// again at once and keeps the context's run loop for what belongs to no window.
class PluginFactory final : public CPluginFactory
{
public:
    using CPluginFactory::CPluginFactory;

    tresult PLUGIN_API setHostContext(FUnknown* context) override
    {
        const tresult result = CPluginFactory::setHostContext(context);
        HostRunLoopRouter::install();
        return result;
    }
};

const PClassInfo2& processorClassInfo()
{
    static const PClassInfo2 info(ProcessorClassId.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass,
                                  kProcessorName, Vst::kDistributable, kSubCategories, nullptr, kVersionString,
                                  kSdkVersionString);
    return info;
}

const PClassInfo2& controllerClassInfo()
{
    static const PClassInfo2 info(ControllerClassId.toTUID(), PClassInfo::kManyInstances,
                                  kVstComponentControllerClass, kControllerName, 0, "", nullptr, kVersionString,
                                  kSdkVersionString);
    return info;
}

}   // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo(kVendorName, kVendorUrl, kVendorEmail, PFactoryInfo::kUnicode);
    gPluginFactory = new (std::nothrow) PluginFactory(factoryInfo);
    if (!gPluginFactory)
        return nullptr;
    gPluginFactory->registerClass(&processorClassInfo(), createProcessor);
    gPluginFactory->registerClass(&controllerClassInfo(), createController);
    return gPluginFactory;
}
