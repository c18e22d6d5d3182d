// A small VST 3 host that loads the built bundle the way a DAW does: dlopen the
// module, call its entry, take the factory, create and connect the component and the
// controller, and drive processing with the SDK's hosting classes. Shared by the
// integration tests and the tools.
#pragma once

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

using Steinberg::IPtr;

// The bundle built alongside the tests; DOVIDAR_BUNDLE overrides it.
std::string defaultBundlePath();
// The module file inside a bundle folder ("X.vst3/Contents/x86_64-linux/X.so").
std::string moduleFileOf(const std::string& bundlePath);

// A loaded plug-in module with its entry called. Unloads in the destructor.
class PluginModule
{
public:
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();

    ~PluginModule();
    // Loads the module of a bundle and calls ModuleEntry. Null with a reason on failure.
    static std::unique_ptr<PluginModule> load(const std::string& bundlePath, std::string& error);

    Steinberg::IPluginFactory* factory() const { return factory_.get(); }
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }

private:
    PluginModule() = default;
    void* handle_ = nullptr;
    std::string path_;
    IPtr<Steinberg::IPluginFactory> factory_;
};

// The host side of the controller's edit gestures and restart requests.
class ComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    struct Edit
    {
        enum Kind { Begin, Perform, End } kind;
        Steinberg::Vst::ParamID id;
        double value;
    };

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    std::vector<Edit> edits;
    std::vector<Steinberg::int32> restarts;
    // Called for every performEdit (a DAW forwards it to the processor).
    std::function<void(Steinberg::Vst::ParamID, double)> onPerform;

    DECLARE_FUNKNOWN_METHODS
    ComponentHandler();
    virtual ~ComponentHandler() = default;
};

// A seekable stream over a byte vector (project state in and out of the plug-in).
class MemoryStream : public Steinberg::IBStream
{
public:
    MemoryStream();
    explicit MemoryStream(std::vector<char> data);
    virtual ~MemoryStream() = default;

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 position, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* position) override;

    std::vector<char> bytes;
    Steinberg::int64 pos = 0;
    DECLARE_FUNKNOWN_METHODS
};

// One instance of the plug-in: component, processor and controller, initialised and
// connected, with a host context and a component handler.
class HostedPlugin
{
public:
    ~HostedPlugin();
    static std::unique_ptr<HostedPlugin> create(PluginModule& module, std::string& error);

    Steinberg::Vst::IComponent* component() const { return component_.get(); }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_.get(); }
    Steinberg::Vst::IEditController* controller() const { return controller_.get(); }
    ComponentHandler& handler() const { return *handler_; }
    Steinberg::Vst::HostApplication& hostContext() const { return *hostContext_; }

    // Copies the component's state into the controller, as a host does after loading.
    bool syncControllerState();

    // setupProcessing with 32-bit samples (or 64 when asked) in realtime mode.
    Steinberg::tresult setup(double sampleRate, int maxBlock,
                             int sampleSize = Steinberg::Vst::kSample32);
    // setActive(true) + setProcessing(true), or the reverse.
    Steinberg::tresult activate(bool on);

private:
    HostedPlugin() = default;
    IPtr<Steinberg::Vst::HostApplication> hostContext_;
    IPtr<ComponentHandler> handler_;
    IPtr<Steinberg::Vst::IComponent> component_;
    IPtr<Steinberg::Vst::IAudioProcessor> processor_;
    IPtr<Steinberg::Vst::IEditController> controller_;
    IPtr<Steinberg::Vst::IConnectionPoint> componentConnection_;
    IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection_;
    bool connected_ = false;
    bool separateController_ = false;
};

// Drives process() over planar float buffers, as a DAW's audio thread does.
class ProcessRunner
{
public:
    ProcessRunner(HostedPlugin& plugin, int maxBlock);

    // Parameter changes and events for the next block; cleared after each block.
    void setParameter(Steinberg::Vst::ParamID id, double normalized, int sampleOffset = 0);
    void addEvent(const Steinberg::Vst::Event& event);
    void setTempo(double bpm, bool valid = true);
    void clearTempo();

    // Input bus i gets planar channel pointers (nullptr channel = no buffer); the
    // output bus 0 is written into outL/outR. Returns process()'s result.
    Steinberg::tresult process(const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    Steinberg::Vst::HostProcessData& data() { return data_; }
    Steinberg::Vst::ParameterChanges& inputChanges() { return inChanges_; }
    Steinberg::Vst::ParameterChanges& outputChanges() { return outChanges_; }
    Steinberg::Vst::EventList& events() { return events_; }
    Steinberg::Vst::ProcessContext& context() { return context_; }
    // Sidechain buffers for input bus 1..3 (nullptr = silent / no buffer).
    void setSidechain(int bus, const float* left, const float* right);

private:
    HostedPlugin& plugin_;
    Steinberg::Vst::HostProcessData data_;
    Steinberg::Vst::ParameterChanges inChanges_;
    Steinberg::Vst::ParameterChanges outChanges_;
    Steinberg::Vst::EventList events_;
    Steinberg::Vst::ProcessContext context_{};
    int maxBlock_;
    const float* sidechain_[4][2] = {};
};

// Convenience for tests: the module loaded from the default bundle, one instance.
struct LoadedPlugin
{
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<HostedPlugin> plugin;
};
LoadedPlugin loadDefaultPlugin(std::string& error);

std::string toUtf8(const Steinberg::Vst::TChar* text);

}   // namespace radiruzadir::vadorudeda::testhost
