#include "Processor.h"

#include "ClassIds.h"
#include "DenormalGuard.h"
#include "ParamConversion.h"
#include "ParamTable.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr int kSidechainCount = 3;

// A channel of a bus, or null when the host marks it silent or gives no buffer.
const float* channelOf(const Vst::AudioBusBuffers& bus, int32 channel) noexcept
{
    if (!bus.channelBuffers32 || channel >= bus.numChannels || channel >= 64)
        return nullptr;
    if (bus.silenceFlags & (uint64{1} << channel))
        return nullptr;
    return bus.channelBuffers32[channel];
}

uint64 allChannelsSilent(int32 numChannels) noexcept
{
    if (numChannels <= 0)
        return 0;
    return numChannels >= 64 ? ~uint64{0} : (uint64{1} << numChannels) - 1;
}

// Zeros every channel of the first output bus and marks them silent.
void silenceFirstOutput(Vst::ProcessData& data) noexcept
{
    if (data.numOutputs < 1 || !data.outputs || data.numSamples <= 0)
        return;
    Vst::AudioBusBuffers& out = data.outputs[0];
    const auto n = static_cast<std::size_t>(data.numSamples);
    if (data.symbolicSampleSize == Vst::kSample64) {
        if (!out.channelBuffers64)
            return;
        for (int32 c = 0; c < out.numChannels; ++c)
            if (out.channelBuffers64[c])
                std::memset(out.channelBuffers64[c], 0, n * sizeof(Vst::Sample64));
    } else {
        if (!out.channelBuffers32)
            return;
        for (int32 c = 0; c < out.numChannels; ++c)
            if (out.channelBuffers32[c])
                std::memset(out.channelBuffers32[c], 0, n * sizeof(Vst::Sample32));
    }
    out.silenceFlags = allChannelsSilent(out.numChannels);
}

}   // namespace

Processor::Processor()
{
    setControllerClass(ControllerClassId);
}

void* Processor::operator new(std::size_t size)
{
    return ::operator new(size, std::align_val_t{kAlignment});
}

void* Processor::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::align_val_t{kAlignment}, std::nothrow);
}

void Processor::operator delete(void* memory) noexcept
{
    ::operator delete(memory, std::align_val_t{kAlignment});
}

void Processor::operator delete(void* memory, const std::nothrow_t&) noexcept
{
    ::operator delete(memory, std::align_val_t{kAlignment});
}

tresult PLUGIN_API Processor::initialize(FUnknown* context)
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;

    processContextRequirements.needTempo();

    addAudioInput(STR16("Input"), Vst::SpeakerArr::kStereo, Vst::kMain);
    addAudioInput(STR16("Comp1 Sidechain"), Vst::SpeakerArr::kStereo, Vst::kAux);
    addAudioInput(STR16("Comp2 Vocal Input SC"), Vst::SpeakerArr::kStereo, Vst::kAux);
    addAudioInput(STR16("Comp3 Reverb SC"), Vst::SpeakerArr::kStereo, Vst::kAux);
    addAudioOutput(STR16("Output"), Vst::SpeakerArr::kStereo, Vst::kMain);
    addEventInput(STR16("MIDI Input"), 16, Vst::kMain);
    // Active from the start, as their default flag announces; a host that does not call
    // activateBus still has them, and one that deactivates a bus is obeyed.
    for (auto* list : {&audioInputs, &audioOutputs, &eventInputs})
        for (const auto& bus : *list)
            bus->setActive(true);
    return kResultOk;
}

tresult PLUGIN_API Processor::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numOuts != 1 || !outputs || outputs[0] != Vst::SpeakerArr::kStereo)
        return kResultFalse;
    if (numIns < 0 || numIns > 4 || (numIns > 0 && !inputs))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (inputs[i] != Vst::SpeakerArr::kStereo && inputs[i] != Vst::SpeakerArr::kMono)
            return kResultFalse;

    for (int32 i = 0; i < numIns; ++i)
        if (auto* bus = FCast<Vst::AudioBus>(audioInputs.at(i)))
            bus->setArrangement(inputs[i]);
    if (auto* bus = FCast<Vst::AudioBus>(audioOutputs.at(0)))
        bus->setArrangement(outputs[0]);
    return kResultOk;
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Processor::getLatencySamples()
{
    return static_cast<uint32>(engineHost_.latencySamples());
}

// Reverb and echo tails last many seconds and the engine has no way to tell when its
// output has died away, so the host must keep calling process on silent input.
uint32 PLUGIN_API Processor::getTailSamples()
{
    return Vst::kInfiniteTail;
}

void Processor::loadDefaults() noexcept
{
    settings_.loadDefaults();
}

void Processor::storeNormalized(Vst::ParamID id, double normalized) noexcept
{
    settings_.storeNormalized(id, normalized);
}

void Processor::publishSettings(const EngineParams& params) noexcept
{
    settingsHandoff_.publish(params);
}

bool Processor::adoptPublishedSettings() noexcept
{
    const EngineParams* published = settingsHandoff_.take();
    if (!published)
        return false;
    settings_.adopt(*published);
    return true;
}

tresult Processor::prepareEngine() noexcept
{
    try {
        engineHost_.prepare(sampleRate_, maxBlock_, settings_.engineParams());
        prepared_ = true;
        return kResultOk;
    } catch (const std::bad_alloc&) {
        prepared_ = false;
        return kOutOfMemory;
    } catch (...) {
        prepared_ = false;
        return kResultFalse;
    }
}

void Processor::clearAudioThreadState() noexcept
{
    scopeKeepAlive_.clear();
    // The analyzer capture, the publish counter and the output peaks are cleared here
    // too once they exist.
}

tresult PLUGIN_API Processor::setupProcessing(Vst::ProcessSetup& setup)
{
    if (setup.symbolicSampleSize != Vst::kSample32 || !std::isfinite(setup.sampleRate) ||
        setup.sampleRate < EngineHost::kMinSampleRate || setup.sampleRate > EngineHost::kMaxSampleRate ||
        setup.maxSamplesPerBlock <= 0)
        return kResultFalse;

    const tresult base = AudioEffect::setupProcessing(setup);
    if (base != kResultOk)
        return base;
    sampleRate_ = setup.sampleRate;
    maxBlock_ = setup.maxSamplesPerBlock;

    adoptPublishedSettings();
    const tresult result = prepareEngine();
    if (result != kResultOk)
        return result;
    clearAudioThreadState();
    return kResultOk;
}

tresult PLUGIN_API Processor::setActive(TBool state)
{
    if (!state)
        return AudioEffect::setActive(state);

    adoptPublishedSettings();
    // Oversampling changes received by message take effect here, never inside process.
    if (const int32 global = pendingGlobalFactor_.exchange(0); global != 0)
        settings_.storeNormalized(kParamOsGlobal, toNormalized(kParamOsGlobal, global));
    if (const int32 saturation = pendingSaturationFactor_.exchange(0); saturation != 0)
        settings_.storeNormalized(kParamOsSat, toNormalized(kParamOsSat, saturation));

    const EngineParams& params = settings_.engineParams();
    const bool sameFactors = engineHost_.factor() == EngineHost::cappedFactor(sampleRate_, params.osGlobal) &&
                             engineHost_.saturationFactor() == quantizeOversamplingFactor(params.osSat);
    if (prepared_ && sameFactors) {
        engineHost_.updateParams(params);
        engineHost_.reset();
    } else {
        const tresult result = prepareEngine();
        if (result != kResultOk)
            return result;
    }
    clearAudioThreadState();
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API Processor::process(Vst::ProcessData& data)
{
    // A settings record handed over by the message thread replaces the current one.
    bool changed = adoptPublishedSettings();

    // 1. Tempo.
    if (const Vst::ProcessContext* context = data.processContext;
        context && (context->state & Vst::ProcessContext::kTempoValid))
        changed = settings_.takeTempo(context->tempo) || changed;

    // 2. Parameter changes: the last point of each queue, at the start of the block.
    if (Vst::IParameterChanges* changes = data.inputParameterChanges) {
        const int32 queues = changes->getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            Vst::IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue)
                continue;
            const Vst::ParamID id = queue->getParameterId();
            if (stateIndexOf(id) < 0)
                continue;   // not one of our parameters: no value to store, nothing changed
            const int32 points = queue->getPointCount();
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
                continue;
            changed = true;
            settings_.storeNormalized(id, value);
        }
    }

    // 3. Not prepared: silence.
    if (!prepared_) {
        silenceFirstOutput(data);
        return kResultFalse;
    }

    // 4. New settings reach the engine before the block.
    if (changed)
        engineHost_.updateParams(settings_.engineParams());

    // 5. (The block's MIDI input is opened here once note intake exists.)

    // 6. Only a block with a usable stereo output is processed.
    const int32 n = data.numSamples;
    if (data.numOutputs < 1 || !data.outputs || n <= 0)
        return kResultOk;
    if (data.symbolicSampleSize != Vst::kSample32)
        return kInvalidArgument;
    Vst::AudioBusBuffers& out = data.outputs[0];
    if (out.numChannels < 2 || !out.channelBuffers32 || !out.channelBuffers32[0] || !out.channelBuffers32[1])
        return kResultOk;

    EngineHostBlock block;
    block.outL = out.channelBuffers32[0];
    block.outR = out.channelBuffers32[1];
    block.numSamples = n;

    // 7. Main input: one channel is mono (both sides hear it), silent channels are null.
    if (data.numInputs > 0 && data.inputs && data.inputs[0].numChannels >= 1) {
        const Vst::AudioBusBuffers& in = data.inputs[0];
        block.mono = in.numChannels == 1;
        block.mainL = channelOf(in, 0);
        block.mainR = block.mono ? block.mainL : channelOf(in, 1);
    }

    // 8. Sidechains: only while the host keeps their bus active. A bus without a buffer
    // array or with a null channel is silence.
    for (int s = 0; s < kSidechainCount; ++s) {
        const int32 bus = s + 1;
        if (data.numInputs <= bus || !data.inputs || static_cast<int32>(audioInputs.size()) <= bus)
            continue;
        const IPtr<Vst::Bus>& declared = audioInputs[static_cast<std::size_t>(bus)];
        const Vst::AudioBusBuffers& in = data.inputs[bus];
        if (!declared || !declared->isActive() || in.numChannels < 1)
            continue;
        block.sidechainActive[s] = true;
        block.sidechainL[s] = channelOf(in, 0);
        block.sidechainR[s] = in.numChannels >= 2 ? channelOf(in, 1) : block.sidechainL[s];
    }

    // 9. Scope analysis while the editor keeps asking for it.
    engineHost_.setScopeActive(scopeKeepAlive_.advance(n, sampleRate_));

    // 10. The engine, with denormals flushed; the caller's floating-point state returns.
    {
        DenormalGuard denormals;
        engineHost_.process(block);
    }

    // 11. (Note events still pending after the block are dispatched here.)

    // 12. The output carries signal.
    out.silenceFlags = 0;

    // 13, 14. (Analyzer capture, output peaks and the 30 Hz publication of meters and
    // display parameters follow here.)
    return kResultOk;
}

}   // namespace radiruzadir::vadorudeda::vst3
