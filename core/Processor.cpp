#include "Processor.h"

#include "ClassIds.h"
#include "DenormalGuard.h"
#include "DisplayLaws.h"
#include "DisplayParamIds.h"
#include "MessageProtocol.h"
#include "MidiEventCursor.h"
#include "ParamConversion.h"
#include "ParamIds.h"
#include "ParamTable.h"
#include "StreamIo.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr int kSidechainCount = 3;

bool isMessage(Vst::IMessage* message, const char* id) noexcept
{
    const char* messageId = message->getMessageID();
    return messageId && std::strcmp(messageId, id) == 0;
}

// Adds a display value at the block's last sample; nothing without output changes.
void addOutputParamPoint(Vst::IParameterChanges* changes, Vst::ParamID id, double value, int32 n) noexcept
{
    if (!changes)
        return;
    int32 queueIndex = 0;
    Vst::IParamValueQueue* queue = changes->addParameterData(id, queueIndex);
    if (!queue)
        return;
    int32 pointIndex = 0;
    queue->addPoint(std::max(n - 1, 0), clampDisplay(value), pointIndex);
}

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
    // Before initialize and after terminate there are no buses to arrange.
    if (audioOutputs.empty() || static_cast<int32>(audioInputs.size()) < numIns)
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
    analyzerCapture_.reset();
    outputAnalyzer_.invalidate();
    publishSchedule_.restart(sampleRate_);
    peaks_.clear();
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
        settings_.storeNormalized(kOSGlobal, toNormalized(kOSGlobal, global));
    if (const int32 saturation = pendingSaturationFactor_.exchange(0); saturation != 0)
        settings_.storeNormalized(kOSSat, toNormalized(kOSSat, saturation));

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

    // Tempo.
    if (const Vst::ProcessContext* context = data.processContext;
        context && (context->state & Vst::ProcessContext::kTempoValid))
        changed = settings_.takeTempo(context->tempo) || changed;

    // Parameter changes: the last point of each queue, at the start of the block.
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

    // Not prepared: silence.
    if (!prepared_) {
        silenceFirstOutput(data);
        return kResultFalse;
    }

    // New settings reach the engine before the block.
    if (changed)
        engineHost_.updateParams(settings_.engineParams());

    // The block's note events, delivered as the engine reaches them.
    MidiEventCursor midi(data.inputEvents, engineHost_);

    // Only a block with a usable stereo output is processed; its notes still arrive.
    const int32 n = data.numSamples;
    if (data.numOutputs < 1 || !data.outputs || n <= 0) {
        midi.drain();
        return kResultOk;
    }
    if (data.symbolicSampleSize != Vst::kSample32) {
        midi.drain();
        return kInvalidArgument;
    }
    Vst::AudioBusBuffers& out = data.outputs[0];
    if (out.numChannels < 2 || !out.channelBuffers32 || !out.channelBuffers32[0] || !out.channelBuffers32[1]) {
        midi.drain();
        return kResultOk;
    }

    EngineHostBlock block;
    block.outL = out.channelBuffers32[0];
    block.outR = out.channelBuffers32[1];
    block.numSamples = n;

    // Main input: one channel is mono (both sides hear it), silent channels are null.
    if (data.numInputs > 0 && data.inputs && data.inputs[0].numChannels >= 1) {
        const Vst::AudioBusBuffers& in = data.inputs[0];
        block.mono = in.numChannels == 1;
        block.mainL = channelOf(in, 0);
        block.mainR = block.mono ? block.mainL : channelOf(in, 1);
    }

    // Sidechains: only while the host keeps their bus active. A bus without a buffer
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

    // Scope analysis while the editor keeps asking for it.
    engineHost_.setScopeActive(scopeKeepAlive_.advance(n, sampleRate_));

    // The engine, with denormals flushed; the caller's floating-point state returns.
    // Note events reach it through the per-sample dispatcher while one is pending.
    {
        DenormalGuard denormals;
        engineHost_.setEventCallback(midi.hasEvent() ? &MidiEventCursor::onSample : nullptr, &midi);
        engineHost_.process(block);
        engineHost_.setEventCallback(nullptr, nullptr);
    }

    // Note events beyond the block's end.
    midi.drain();

    // The output carries signal, unless the engine skipped silence.
    out.silenceFlags = engineHost_.lastBlockSkipped() ? allChannelsSilent(out.numChannels) : 0;

    // Analyzer capture, output peaks, and 30 times a second the meters and the
    // display parameters.
    measureOutput(data, block.outL, block.outR, n);
    return kResultOk;
}

void Processor::measureOutput(Vst::ProcessData& data, const float* outL, const float* outR, int n) noexcept
{
    const EngineParams& params = settings_.engineParams();
    analyzerCapture_.push(outL, outR, n, sampleRate_, !params.loCpu);
    // Skipped silence is all zeros, which raises no peak.
    if (!engineHost_.lastBlockSkipped())
        peaks_.track(outL, outR, n);
    if (publishSchedule_.advance(n))
        publishDisplayValues(data.outputParameterChanges, n);
}

void Processor::publishDisplayValues(Vst::IParameterChanges* changes, int n) noexcept
{
    const EngineStatus& status = engineHost_.engine().status;
    const EngineParams& params = settings_.engineParams();
    const auto levelA = static_cast<float>(levelToReverbNorm(status.reverbALevel));
    const auto levelB = static_cast<float>(levelToReverbNorm(status.reverbBLevel));
    const std::uint32_t tick = publishSchedule_.tick();
    reverbLevelA_.store(levelA, std::memory_order_relaxed);
    reverbLevelB_.store(levelB, std::memory_order_relaxed);
    publishedTempo_.store(params.hostTempo, std::memory_order_relaxed);
    publishedTick_.store(tick, std::memory_order_relaxed);

    const OutputPeaks peaks = peaks_.take();
    meterState_.publish(peaks.mid, peaks.side);
    if (!changes)
        return;

    const auto put = [changes, n](Vst::ParamID id, double value) { addOutputParamPoint(changes, id, value, n); };
    put(kParamInputAudible, flagToNorm(status.inputAudible ? 1 : 0));
    put(kParamWetAudible, flagToNorm(status.wetAudible ? 1 : 0));
    put(kParamAlgorithmInfo, algorithmInfoToNorm(status.algorithm));
    put(kParamActiveGlobalOs, globalOversamplingToNorm(engineHost_.factor()));
    put(kParamActiveSaturationOs, saturationOversamplingToNorm(engineHost_.saturationFactor()));
    put(kParamReverbHostTempo, tempoToNorm(params.hostTempo));
    put(kParamReverbAActivity, levelA);
    put(kParamReverbBActivity, levelB);
    put(kParamReverbActivityTick, tickToNorm(tick));
    put(kParamScopeCorrelation, bipolarToNorm(status.correlation));
    put(kParamScopeMotionPan, bipolarToNorm(status.motionPan));
    put(kParamScopePanorama, bipolarToNorm(status.panorama));
    put(kParamScopeWidth, unitToNorm(status.width));
    put(kParamScopeDepth, unitToNorm(status.depth));
    put(kParamScopeWetLevel, scaledToNorm(status.wetLevel));
    for (int band = 0; band < 5; ++band)
        put(kParamScopeBand + static_cast<Vst::ParamID>(band), unitToNorm(status.bandLevels[band]));
    put(kParamScopeAir, unitToNorm(status.air));
    put(kParamTriggerEnvelope, unitToNorm(status.triggerEnvelope));
    put(kParamDryEnvelope, unitToNorm(status.inputRms));
    put(kParamTransientActivity, unitToNorm(status.transientActivity));
    put(kParamSidechain3DActivity, unitToNorm(status.sidechain3DActivity));
    put(kParamOutputPeakL, levelToMeterNorm(peaks.left));
    put(kParamOutputPeakR, levelToMeterNorm(peaks.right));
    put(kParamOutputMidPeak, levelToMeterNorm(peaks.mid));
    put(kParamOutputSidePeak, levelToMeterNorm(peaks.side));
    put(kParamAnalyzerSampleRate, sampleRateToNorm(sampleRate_));
}

// ---------------------------------------------------------------------------------
// Project state

tresult PLUGIN_API Processor::getState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    StateValues values{};
    for (int i = 0; i < kParamCount; ++i)
        values[static_cast<std::size_t>(i)] = settings_.normalized(i);
    // Oversampling factors the editor has set take effect only at the next activation;
    // a project saved before that keeps them, as the editor shows them.
    const auto savePending = [&values](std::uint32_t id, const std::atomic<int32>& pending) {
        if (const int32 factor = pending.load(std::memory_order_relaxed); factor != 0)
            values[static_cast<std::size_t>(stateIndexOf(id))] = toNormalized(id, factor);
    };
    savePending(kOSGlobal, pendingGlobalFactor_);
    savePending(kOSSat, pendingSaturationFactor_);
    StateBlob blob{};
    encodeProcessorState(values, blob);
    return writeExactly(state, blob.data(), blob.size()) ? kResultOk : kResultFalse;
}

// All or nothing: the whole blob is read and checked before anything changes. Then the
// new values are stored at once (each value is shared with the audio thread as a single
// atomic, so the state reads back straight away), and the settings record built from
// them reaches the audio thread as one snapshot that it adopts before its next block (or
// at the next setup or activation). The record never travels with the values: an
// adoption of an older snapshot must not overwrite the values of a newer state.
tresult PLUGIN_API Processor::setState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    StateValues values{};
    if (!readProcessorState(state, values))
        return kResultFalse;

    // The loaded factors replace any the editor set since the last activation.
    pendingGlobalFactor_.store(0, std::memory_order_relaxed);
    pendingSaturationFactor_.store(0, std::memory_order_relaxed);
    ProcessorSettings::recordFor(values, loadedRecord_);
    settings_.setNormalizedValues(values);
    publishSettings(loadedRecord_);
    return kResultOk;
}

// ---------------------------------------------------------------------------------
// Messages from the controller

tresult PLUGIN_API Processor::notify(Vst::IMessage* message)
{
    if (!message)
        return AudioEffect::notify(message);
    if (isMessage(message, kMsgScopeRequest)) {
        scopeKeepAlive_.request();
        return kResultOk;
    }
    if (isMessage(message, kMsgOutputMetersRequest))
        return replyMeters();
    if (isMessage(message, kMsgAnalyzerRequest)) {
        analyzerCapture_.request();
        std::int64_t parts = kAnalyzerAllParts;
        if (Vst::IAttributeList* attributes = message->getAttributes()) {
            int64 shown = 0;
            if (attributes->getInt(kAnalyzerShowAttribute, shown) == kResultOk && (shown & kAnalyzerAllParts) != 0)
                parts = shown & kAnalyzerAllParts;
        }
        return replyAnalyzer(parts);
    }
    if (isMessage(message, kMsgOsConfigure))
        return configureOversampling(message);
    if (isMessage(message, kMsgReverbRequest))
        return replyReverbLevels();
    // The base reads the attribute list of the messages it knows without checking it.
    if (!message->getAttributes())
        return kResultFalse;
    return AudioEffect::notify(message);
}

tresult Processor::replyMeters()
{
    OutputMeterState::Reading reading;
    if (!meterState_.read(reading))
        return kResultOk;   // nothing published yet, or a publication in progress
    IPtr<Vst::IMessage> reply = owned(allocateMessage());
    if (!reply)
        return kResultFalse;
    reply->setMessageID(kMsgOutputMetersFrame);
    Vst::IAttributeList* attributes = reply->getAttributes();
    if (!attributes)
        return kResultFalse;
    attributes->setFloat("Mid", reading.mid);
    attributes->setFloat("Side", reading.side);
    attributes->setInt("Tick", reading.sequence);
    return sendMessage(reply);
}

tresult Processor::replyAnalyzer(std::int64_t parts)
{
    if (!analyzerCapture_.pop(analysisSlot_) || !outputAnalyzer_.analyse(analysisSlot_, parts))
        return kResultOk;   // nothing new to show
    IPtr<Vst::IMessage> reply = owned(allocateMessage());
    if (!reply)
        return kResultFalse;
    reply->setMessageID(kMsgAnalyzerFrame);
    Vst::IAttributeList* attributes = reply->getAttributes();
    if (!attributes)
        return kResultFalse;
    AnalyzerFrameBytes bytes{};
    encodeAnalyzerFrame(outputAnalyzer_.frame(), bytes);
    attributes->setBinary("Frame", bytes.data(), static_cast<uint32>(bytes.size()));
    return sendMessage(reply);
}

tresult Processor::replyReverbLevels()
{
    IPtr<Vst::IMessage> reply = owned(allocateMessage());
    if (!reply)
        return kResultFalse;
    reply->setMessageID(kMsgReverbLevels);
    Vst::IAttributeList* attributes = reply->getAttributes();
    if (!attributes)
        return kResultFalse;
    attributes->setFloat("A", reverbLevelA_.load(std::memory_order_relaxed));
    attributes->setFloat("B", reverbLevelB_.load(std::memory_order_relaxed));
    attributes->setFloat("Tempo", publishedTempo_.load(std::memory_order_relaxed));
    attributes->setInt("Tick", publishedTick_.load(std::memory_order_relaxed));
    return sendMessage(reply);
}

// Factors for the next activation: each clamped to 1..8 and quantised to 1, 2, 4 or 8.
tresult Processor::configureOversampling(Vst::IMessage* message) noexcept
{
    Vst::IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        return kResultFalse;
    int64 global = 0;
    int64 saturation = 0;
    if (attributes->getInt("Global", global) != kResultOk || attributes->getInt("Sat", saturation) != kResultOk)
        return kResultFalse;
    const auto quantise = [](int64 requested) {
        const int64 f = std::clamp<int64>(requested, 1, 8);
        return static_cast<int32>(f < 2 ? 1 : f < 4 ? 2 : f < 8 ? 4 : 8);
    };
    pendingGlobalFactor_.store(quantise(global), std::memory_order_relaxed);
    pendingSaturationFactor_.store(quantise(saturation), std::memory_order_relaxed);
    return kResultOk;
}

}   // namespace radiruzadir::vadorudeda::vst3
