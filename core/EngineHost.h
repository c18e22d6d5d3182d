// Runs the DSP engine at 1, 2, 4 or 8 times the host rate: prepares it at the
// oversampled rate, upsamples the main input and the three sidechains (one polyphase
// oversampler per channel), runs the engine in chunks and decimates the two outputs
// back to the host rate. Hands settings snapshots to the engine, reports the latency
// that oversampling adds, and delivers note events to the engine's note table: at once
// at the host rate, through a timed queue when oversampled. Plain C++, held by value in
// the processor.
//
// Long silence is skipped: once the input has been silent (null channels or exact zeros)
// and the output exactly zero for kSleepAfterSeconds, and the engine's running stages
// allow it, a silent block writes zeros and has the engine move on only its free-running
// modulation; the first block with a non-silent input sample, a note event or new
// settings is processed in full again.
#pragma once

#include "core/EngineParams.h"
#include "core/PolyphaseOversampler.h"
#include "core/TimedMidiEvent.h"
#include "dsp/DspEngine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

// One host block as the processor hands it over. Null channel pointers are silence.
struct EngineHostBlock
{
    const float* mainL = nullptr;
    const float* mainR = nullptr;
    bool mono = false;   // one main channel: mainR repeats mainL
    const float* sidechainL[3] = {};
    const float* sidechainR[3] = {};
    bool sidechainActive[3] = {};
    float* outL = nullptr;
    float* outR = nullptr;
    int numSamples = 0;
};

class EngineHost
{
public:
    using EventCallback = DspEngine::EventCallback;

    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 384000.0;
    static constexpr int kMinChunk = 16;
    static constexpr int kMaxChunk = 1024;
    static constexpr int kInputCount = 8;   // main L/R, sidechain 1 L/R, 2 L/R, 3 L/R
    // Timed note queue: a ring of 1024 entries that holds at most 1023.
    static constexpr std::uint32_t kMidiRingSize = 1024;
    // Host samples a queued note waits: the group delay of the input oversamplers.
    static constexpr std::uint64_t kMidiDelayHostSamples = 64;
    // Silent input and exactly silent output for this long before silence is skipped:
    // longer than any line of the stages that allow skipping holds (a doubler's 8 s line,
    // then the short spatial, alignment and phase lines), so that every one of them has
    // been written with silence throughout.
    static constexpr double kSleepAfterSeconds = 10.0;

    // The global factor to run at: the request quantised to 1, 2, 4 or 8, halved while
    // the engine rate would exceed 384000 Hz.
    static int cappedFactor(double sampleRate, double requested) noexcept;

    // Message thread, processing stopped. Throws std::invalid_argument ("Unsupported
    // audio preparation") for a rate outside 8000..384000 Hz or a block below 1, and
    // std::bad_alloc when memory runs out.
    void prepare(double sampleRate, int maxBlock, const EngineParams& params);
    // Clears the engine, the oversampler histories and the event clock. Never throws.
    void reset() noexcept;
    // Hands a settings snapshot to the engine: the global factor reads 1, the saturation
    // factor the one in use.
    void updateParams(const EngineParams& params) noexcept;
    // Host samples of delay: 128 when oversampled, plus ceil(64 / F) while the engine's
    // saturation oversamples.
    int latencySamples() const noexcept;
    void setScopeActive(bool on) noexcept;
    // The host-rate event dispatcher of the current block, or null. At the host rate it is
    // the engine's own per-sample callback; oversampled it runs at the first engine sample
    // of every host sample.
    void setEventCallback(EventCallback fn, void* context) noexcept;

    // Note events (audio thread). At the host rate they reach the engine's note table at
    // once; oversampled they are queued and reach it 64 host samples (64 x F engine
    // samples) later, aligned with the upsampled audio. A full queue releases every note
    // and empties itself; the event that did not fit is dropped.
    void pushNote(std::int32_t channel, std::int32_t pitch, bool noteOn, float velocity) noexcept;
    void pushAllNotesOff(std::int32_t channel) noexcept;
    // Releases the held notes of a channel 0..15, or of all channels when negative.
    void allNotesOff(std::int32_t channel) noexcept;
    // Entries waiting in the timed queue.
    std::uint32_t pendingMidiEvents() const noexcept { return (midiWrite_ - midiRead_) % kMidiRingSize; }
    // One host block (audio thread, allocation-free).
    void process(const EngineHostBlock& block) noexcept;
    // Whether the last block was skipped silence: its output is all zeros.
    bool lastBlockSkipped() const noexcept { return skipped_; }

    int factor() const noexcept { return factor_; }
    int saturationFactor() const noexcept { return saturationFactor_; }
    int chunkSize() const noexcept { return block_; }
    double sampleRate() const noexcept { return sampleRate_; }
    std::uint64_t clock() const noexcept { return clock_; }
    DspEngine& engine() noexcept { return engine_; }
    const DspEngine& engine() const noexcept { return engine_; }

private:
    static void onEngineSample(void* context) noexcept;
    void processAtHostRate(const EngineHostBlock& block) noexcept;
    void processOversampled(const EngineHostBlock& block) noexcept;
    void skipSilentBlock(const EngineHostBlock& block) noexcept;
    void queueMidi(const TimedMidiEvent& event) noexcept;
    void applyMidi(const TimedMidiEvent& event) noexcept;

    double sampleRate_ = 48000.0;
    std::int32_t factor_ = 1;
    std::int32_t saturationFactor_ = 1;
    std::int32_t block_ = 0;
    std::int32_t phase_ = 0;   // position of the current engine sample within its group of F
    DspEngine engine_;
    std::array<PolyphaseOversampler, kInputCount> inputOversamplers_;
    std::array<PolyphaseOversampler, 2> outputOversamplers_;
    std::array<std::vector<float>, kInputCount + 2> work_;   // upsampled inputs, then the two outputs
    std::array<bool, kInputCount> inputActive_{};
    std::array<TimedMidiEvent, kMidiRingSize> midiRing_{};
    std::uint32_t midiRead_ = 0;    // next entry to apply
    std::uint32_t midiWrite_ = 0;   // next entry to fill
    std::uint64_t clock_ = 0;   // engine samples since the last reset
    EventCallback hostEventCallback_ = nullptr;
    void* hostEventContext_ = nullptr;
    std::int64_t silentInput_ = 0;    // host samples of silent input in a row
    std::int64_t silentOutput_ = 0;   // host samples of exactly zero output in a row, since the last settings
    std::int64_t sleepAfter_ = 0;     // kSleepAfterSeconds in host samples
    bool skipped_ = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
