/*
 * Loads a VST 3 module with dlopen, builds one plug-in instance from its factory and drives
 * process() over buffers owned by the caller. PluginModule::load resolves the module file with
 * moduleFileOf, calls ModuleEntry and keeps the factory. HostedPlugin::create uses that factory to
 * make the first audio module class and its controller, connects the two, installs the recording
 * ComponentHandler and copies the component state into the controller. The instance runs code from
 * the module's library, so it has to be destroyed before its PluginModule. A ProcessRunner wraps
 * one instance once setup() and activate(true) have run; each process() call uses up the parameter
 * changes and events queued for that block and then clears them.
 */
#include "PluginHost.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::testhost {

#ifndef DOVIDAR_BUNDLE_PATH
#define DOVIDAR_BUNDLE_PATH ""
#endif

std::string defaultBundlePath()
{
    // An empty DOVIDAR_BUNDLE counts as unset and falls through to the compiled-in path.
    if (const char* env = std::getenv("DOVIDAR_BUNDLE"); env && *env)
        return env;
    return DOVIDAR_BUNDLE_PATH;
}

std::string moduleFileOf(const std::string& bundlePath)
{
    std::string bundle = bundlePath;
    // Trailing slashes are dropped so that the name after the last '/' is the bundle folder
    // itself. The size check keeps a lone "/".
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    struct stat st{};
    if (stat(bundle.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return bundle;   // already the module file
    // Example: "/a/X.vst3/" becomes "/a/X.vst3", the name "X" and the expected file
    // "/a/X.vst3/Contents/x86_64-linux/X.so".
    std::string name = bundle.substr(bundle.find_last_of('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0)
        name.resize(name.size() - 5);
    const std::string dir = bundle + "/Contents/x86_64-linux/";
    const std::string expected = dir + name + ".so";
    if (stat(expected.c_str(), &st) == 0)
        return expected;
    // Otherwise the only shared object in the architecture folder.
    if (DIR* d = opendir(dir.c_str())) {
        std::string found;
        // If there are several ".so" files, the last one readdir returns is kept, and readdir
        // gives no fixed order.
        while (dirent* e = readdir(d)) {
            const std::string file = e->d_name;
            if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0)
                found = dir + file;
        }
        closedir(d);
        if (!found.empty())
            return found;
    }
    // When nothing is found, the expected path is still returned, so the dlopen error in load()
    // names that path.
    return expected;
}

std::string toUtf8(const Vst::TChar* text)
{
    std::string out;
    if (!text)
        return out;
    // Each 16-bit unit is encoded on its own into one to three bytes. Example: 'é' (0xE9) takes
    // the two-byte branch and becomes 0xC3 0xA9.
    for (; *text; ++text) {
        const char16_t c = static_cast<char16_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------
PluginModule::~PluginModule()
{
    // The factory is released first because its release() runs code inside the library, and that
    // code is gone after ModuleExit and dlclose.
    factory_ = nullptr;
    if (handle_) {
        if (auto exitFn = reinterpret_cast<ExitFn>(dlsym(handle_, "ModuleExit")))
            exitFn();
        dlclose(handle_);
    }
}

std::unique_ptr<PluginModule> PluginModule::load(const std::string& bundlePath, std::string& error)
{
    std::unique_ptr<PluginModule> module(new PluginModule());
    module->path_ = moduleFileOf(bundlePath);
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace, so two modules loaded in
    // one process do not resolve into each other.
    module->handle_ = dlopen(module->path_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module->handle_) {
        const char* why = dlerror();
        error = "cannot load " + module->path_ + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryFn>(dlsym(module->handle_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFn>(dlsym(module->handle_, "GetPluginFactory"));
    if (!entry || !getFactory) {
        error = module->path_ + " does not export ModuleEntry and GetPluginFactory";
        dlclose(module->handle_);
        module->handle_ = nullptr;
        return nullptr;
    }
    if (!entry(module->handle_)) {
        error = "ModuleEntry failed for " + module->path_;
        dlclose(module->handle_);
        module->handle_ = nullptr;
        return nullptr;
    }
    // owned() adopts the reference GetPluginFactory returns without adding another. If the factory
    // is null, the returned unique_ptr destroys the module, and its destructor still calls
    // ModuleExit and dlclose.
    module->factory_ = owned(getFactory());
    if (!module->factory_) {
        error = "GetPluginFactory returned no factory";
        return nullptr;
    }
    return module;
}

void* PluginModule::symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

// ---------------------------------------------------------------------------------
IMPLEMENT_FUNKNOWN_METHODS(ComponentHandler, Vst::IComponentHandler, Vst::IComponentHandler::iid)

ComponentHandler::ComponentHandler()
{
    FUNKNOWN_CTOR
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
    // Begin, perform and end are all appended to one vector in call order, so tests can check the
    // order of a gesture.
    edits.push_back({Edit::Begin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    edits.push_back({Edit::Perform, id, value});
    // The callback runs after the edit is recorded, on whatever thread the controller called from.
    if (onPerform)
        onPerform(id, value);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
    edits.push_back({Edit::End, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    restarts.push_back(flags);
    return kResultOk;
}

// ---------------------------------------------------------------------------------
IMPLEMENT_FUNKNOWN_METHODS(MemoryStream, IBStream, IBStream::iid)

MemoryStream::MemoryStream()
{
    FUNKNOWN_CTOR
}

MemoryStream::MemoryStream(std::vector<char> data) : bytes(std::move(data))
{
    FUNKNOWN_CTOR
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Reads stop at the end of the data. Example: with 10 bytes and pos 8, a request for 5 copies
    // 2. When pos is past the end, available is negative, so n is 0 and pos stays where it is.
    const int64 available = static_cast<int64>(bytes.size()) - pos;
    const int32 n = static_cast<int32>(std::max<int64>(0, std::min<int64>(numBytes, available)));
    if (n > 0)
        std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
    pos += n;
    if (numBytesRead)
        *numBytesRead = n;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Writing past the end grows the vector. After a seek beyond the end, resize fills the gap
    // with zero bytes.
    if (pos + numBytes > static_cast<int64>(bytes.size()))
        bytes.resize(static_cast<size_t>(pos + numBytes));
    if (numBytes > 0)
        std::memcpy(bytes.data() + pos, buffer, static_cast<size_t>(numBytes));
    pos += numBytes;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 position, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end of the data.
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : static_cast<int64>(bytes.size());
    // A target before the start is rejected and pos is left unchanged.
    if (base + position < 0)
        return kInvalidArgument;
    pos = base + position;
    if (result)
        *result = pos;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* position)
{
    if (position)
        *position = pos;
    return kResultOk;
}


HostedPlugin::~HostedPlugin()
{
    // Teardown runs in reverse order of create(): both connection directions are undone, the
    // handler is detached, and then each object is terminated before its pointer is released.
    if (connected_) {
        componentConnection_->disconnect(controllerConnection_);
        controllerConnection_->disconnect(componentConnection_);
    }
    if (controller_) {
        controller_->setComponentHandler(nullptr);
        // When the component is also the controller, the single terminate() on the component below
        // covers both.
        if (separateController_)
            controller_->terminate();
    }
    if (component_)
        component_->terminate();
    controllerConnection_ = nullptr;
    componentConnection_ = nullptr;
    controller_ = nullptr;
    processor_ = nullptr;
    component_ = nullptr;
}

std::unique_ptr<HostedPlugin> HostedPlugin::create(PluginModule& module, std::string& error)
{
    IPluginFactory* factory = module.factory();
    if (!factory) {
        error = "no factory";
        return nullptr;
    }
    // Every early return below destroys this partly built instance, so the destructor terminates
    // whatever was already created.
    std::unique_ptr<HostedPlugin> hosted(new HostedPlugin());
    hosted->hostContext_ = owned(new Vst::HostApplication());
    hosted->handler_ = owned(new ComponentHandler());

    // The first audio module class.
    TUID componentCid{};
    bool foundComponent = false;
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info{};
        // The first class whose category matches the audio effect category wins, and every later
        // one is ignored.
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
            std::memcpy(componentCid, info.cid, sizeof(TUID));
            foundComponent = true;
            break;
        }
    }
    if (!foundComponent) {
        error = "the factory has no audio module class";
        return nullptr;
    }
    Vst::IComponent* component = nullptr;
    if (factory->createInstance(componentCid, Vst::IComponent::iid, reinterpret_cast<void**>(&component)) !=
            kResultOk ||
        !component) {
        error = "cannot create the audio component";
        return nullptr;
    }
    hosted->component_ = owned(component);
    if (component->initialize(static_cast<Vst::IHostApplication*>(hosted->hostContext_.get())) != kResultOk) {
        error = "the audio component failed to initialise";
        return nullptr;
    }
    // The processor is a second interface of the same component object, not a separate instance.
    hosted->processor_ = U::cast<Vst::IAudioProcessor>(hosted->component_);
    if (!hosted->processor_) {
        error = "the component is not an audio processor";
        return nullptr;
    }

    // The controller: the component itself, or the class it names.
    hosted->controller_ = U::cast<Vst::IEditController>(hosted->component_);
    if (!hosted->controller_) {
        TUID controllerCid{};
        if (component->getControllerClassId(controllerCid) != kResultOk) {
            error = "the component names no controller class";
            return nullptr;
        }
        Vst::IEditController* controller = nullptr;
        if (factory->createInstance(controllerCid, Vst::IEditController::iid,
                                    reinterpret_cast<void**>(&controller)) != kResultOk ||
            !controller) {
            error = "cannot create the edit controller";
            return nullptr;
        }
        hosted->controller_ = owned(controller);
        hosted->separateController_ = true;
        if (controller->initialize(static_cast<Vst::IHostApplication*>(hosted->hostContext_.get())) != kResultOk) {
            error = "the edit controller failed to initialise";
            return nullptr;
        }
    }
    // The handler is installed before the state sync, so a restartComponent issued while the
    // controller reads the state is already recorded.
    hosted->controller_->setComponentHandler(hosted->handler_);

    if (hosted->separateController_) {
        hosted->componentConnection_ = U::cast<Vst::IConnectionPoint>(hosted->component_);
        hosted->controllerConnection_ = U::cast<Vst::IConnectionPoint>(hosted->controller_);
        // Connection happens only when both sides expose IConnectionPoint, and connected_ makes
        // the destructor disconnect only what was connected.
        if (hosted->componentConnection_ && hosted->controllerConnection_) {
            hosted->componentConnection_->connect(hosted->controllerConnection_);
            hosted->controllerConnection_->connect(hosted->componentConnection_);
            hosted->connected_ = true;
        }
    }
    hosted->syncControllerState();
    return hosted;
}

bool HostedPlugin::syncControllerState()
{
    auto stream = owned(new MemoryStream());
    if (component_->getState(stream) != kResultOk)
        return false;
    // getState leaves pos at the end of what it wrote, so the stream is rewound before the
    // controller reads it.
    stream->pos = 0;
    return controller_->setComponentState(stream) == kResultOk;
}

tresult HostedPlugin::setup(double sampleRate, int maxBlock, int sampleSize)
{
    // ProcessSetup is filled in field order: process mode, symbolic sample size, maximum block and
    // sample rate.
    Vst::ProcessSetup setup{Vst::kRealtime, sampleSize, maxBlock, sampleRate};
    return processor_->setupProcessing(setup);
}

tresult HostedPlugin::activate(bool on)
{
    if (on) {
        // Activation comes before processing is turned on, and stopping goes in the reverse order.
        const tresult result = component_->setActive(true);
        if (result != kResultOk)
            return result;
        processor_->setProcessing(true);
        return kResultOk;
    }
    processor_->setProcessing(false);
    return component_->setActive(false);
}

// ---------------------------------------------------------------------------------
ProcessRunner::ProcessRunner(HostedPlugin& plugin, int maxBlock) : plugin_(plugin), maxBlock_(maxBlock)
{
    // The buffer size is zero, so no sample storage is allocated here; process() points the
    // channel slots at the caller's arrays on every block.
    data_.prepare(*plugin.component(), 0, Vst::kSample32);
    data_.inputParameterChanges = &inChanges_;
    data_.outputParameterChanges = &outChanges_;
    data_.inputEvents = &events_;
    data_.processContext = &context_;
    // The defaults are a 48 kHz context at 120 BPM with the transport playing. setTempo and
    // clearTempo change them.
    context_.sampleRate = 48000.0;
    context_.tempo = 120.0;
    context_.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kPlaying;
}

void ProcessRunner::setParameter(Vst::ParamID id, double normalized, int sampleOffset)
{
    int32 index = 0;
    // addParameterData returns the existing queue for an ID, so calling this again for the same
    // parameter adds another point to that queue.
    if (auto* queue = inChanges_.addParameterData(id, index)) {
        int32 pointIndex = 0;
        queue->addPoint(sampleOffset, normalized, pointIndex);
    }
}

void ProcessRunner::addEvent(const Vst::Event& event)
{
    // EventList::addEvent takes a non-const reference, so a local copy is passed in.
    Vst::Event copy = event;
    events_.addEvent(copy);
}

void ProcessRunner::setTempo(double bpm, bool valid)
{
    context_.tempo = bpm;
    if (valid)
        context_.state |= Vst::ProcessContext::kTempoValid;
    else
        context_.state &= ~Vst::ProcessContext::kTempoValid;
}

void ProcessRunner::clearTempo()
{
    // Without a context, process() also stops advancing projectTimeSamples.
    data_.processContext = nullptr;
}

void ProcessRunner::setSidechain(int bus, const float* left, const float* right)
{
    // Only buses 1 to 3 can be set. Any other bus number is ignored.
    if (bus >= 1 && bus <= 3) {
        sidechain_[bus][0] = left;
        sidechain_[bus][1] = right;
    }
}

tresult ProcessRunner::process(const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    data_.numSamples = numSamples;
    for (int32 bus = 0; bus < data_.numInputs; ++bus) {
        Vst::AudioBusBuffers& buffers = data_.inputs[bus];
        // Bus 0 takes the main input. Buses 1 to 3 take their sidechain pointers, and bus 4 and
        // higher read slot 0, which setSidechain never fills, so their channels stay null.
        const float* left = bus == 0 ? inL : sidechain_[bus < 4 ? bus : 0][0];
        const float* right = bus == 0 ? inR : sidechain_[bus < 4 ? bus : 0][1];
        if (buffers.numChannels >= 1)
            buffers.channelBuffers32[0] = const_cast<float*>(left);
        if (buffers.numChannels >= 2)
            buffers.channelBuffers32[1] = const_cast<float*>(right);
        buffers.silenceFlags = 0;
    }
    if (data_.numOutputs > 0) {
        Vst::AudioBusBuffers& out = data_.outputs[0];
        if (out.numChannels >= 1)
            out.channelBuffers32[0] = outL;
        if (out.numChannels >= 2)
            out.channelBuffers32[1] = outR;
    }
    // Output changes are cleared before the call, so afterwards outputChanges() holds only this
    // block's values. Input changes and events are cleared after it, so the next block starts
    // empty.
    outChanges_.clearQueue();
    const tresult result = plugin_.processor()->process(data_);
    inChanges_.clearQueue();
    events_.clear();
    if (data_.processContext)
        context_.projectTimeSamples += numSamples;
    return result;
}

LoadedPlugin loadDefaultPlugin(std::string& error)
{
    LoadedPlugin loaded;
    loaded.module = PluginModule::load(defaultBundlePath(), error);
    // On a module failure the plugin stays null and error holds the reason from load().
    if (!loaded.module)
        return loaded;
    loaded.plugin = HostedPlugin::create(*loaded.module, error);
    return loaded;
}

}   // namespace radiruzadir::vadorudeda::testhost
