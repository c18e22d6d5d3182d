// The audio component of the plug-in.
#pragma once

#include "AnalyzerCapture.h"
#include "EngineHost.h"
#include "EngineParams.h"
#include "OutputMeterState.h"
#include "OutputPeaks.h"
#include "OutputSpectrumAnalyzer.h"
#include "ProcessorSettings.h"
#include "ProcessorState.h"
#include "PublishSchedule.h"
#include "ScopeKeepAlive.h"
#include "SnapshotExchange.h"

#include "public.sdk/source/vst/vstaudioeffect.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace radiruzadir::vadorudeda::vst3 {

class alignas(64) Processor : public Steinberg::Vst::AudioEffect
{
public:
    static constexpr std::size_t kAlignment = 64;

    Processor();

    // The processor holds the whole engine by value and is allocated 64-byte aligned;
    // the last release() deletes it through the same aligned path.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;

    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;

    // The project state: every normalized value, written and read as one blob. A blob
    // that cannot be read whole, has another version or holds a non-finite value is
    // refused and changes nothing.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) SMTG_OVERRIDE;

    // Requests from the edit controller: scope keep-alive, meter, analyzer and reverb
    // replies, oversampling configuration for the next activation.
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;

    // Every normalized value and the settings record at the table defaults.
    void loadDefaults() noexcept;
    // One normalized value for a parameter ID (ignored when not finite or not a host
    // parameter), converted into the settings record.
    void storeNormalized(Steinberg::Vst::ParamID id, double normalized) noexcept;
    // Message thread: hands a complete settings record to the audio thread, which adopts
    // it at the start of its next block (or the next setup or activation).
    void publishSettings(const EngineParams& params) noexcept;

    // The engine host, for inspection (tests, diagnostics); never while processing.
    const EngineHost& engineHost() const noexcept { return engineHost_; }

private:
    // Adopts a record published by the message thread; true when there was one.
    bool adoptPublishedSettings() noexcept;
    // Prepares the engine host with the stored rate, block size and settings.
    Steinberg::tresult prepareEngine() noexcept;
    void clearAudioThreadState() noexcept;
    // Output capture, peaks and, when due, the publication of the display values.
    void measureOutput(Steinberg::Vst::ProcessData& data, const float* outL, const float* outR, int n) noexcept;
    void publishDisplayValues(Steinberg::Vst::IParameterChanges* changes, int n) noexcept;

    Steinberg::tresult replyMeters();
    // The parts of the analysis asked for (MessageProtocol.h).
    Steinberg::tresult replyAnalyzer(std::int64_t parts);
    Steinberg::tresult replyReverbLevels();
    Steinberg::tresult configureOversampling(Steinberg::Vst::IMessage* message) noexcept;

    EngineHost engineHost_;
    ScopeKeepAlive scopeKeepAlive_;
    std::atomic<Steinberg::int32> pendingGlobalFactor_{0};       // 0: none; applied at activation
    std::atomic<Steinberg::int32> pendingSaturationFactor_{0};   // 0: none; applied at activation
    bool prepared_ = false;
    OutputSpectrumAnalyzer outputAnalyzer_;
    AnalyzerCapture analyzerCapture_;
    CaptureSlot analysisSlot_;                  // the capture notify takes from the queue
    PublishSchedule publishSchedule_;
    OutputPeaks peaks_;
    OutputMeterState meterState_;
    ProcessorSettings settings_;
    SnapshotExchange<EngineParams> settingsHandoff_;
    EngineParams loadedRecord_;                 // message thread: the record of a state being loaded
    double sampleRate_ = 48000.0;
    Steinberg::int32 maxBlock_ = 1024;
    // Values of the last publication, written by process and read by notify.
    std::atomic<float> reverbLevelA_{0.0f};
    std::atomic<float> reverbLevelB_{0.0f};
    std::atomic<float> publishedTempo_{120.0f};
    std::atomic<Steinberg::uint32> publishedTick_{0};
};

}   // namespace radiruzadir::vadorudeda::vst3
