// Live audio through a hosted plug-in while its editor is open, as a DAW plays its
// transport: an audio thread of its own runs process() in real time on a signal, the
// output parameters that processing publishes (meters, scope values) reach the
// controller on the UI thread, and the controller's edits reach the processor at the
// next block. Used by the editor tests and the editor load measurement.
#pragma once

#include "PluginHost.h"

#include "pluginterfaces/gui/iplugview.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

class LiveAudio
{
public:
    // Fills one block of the main input; position counts samples from the start.
    using Source = std::function<void(float* left, float* right, int frames, std::int64_t position)>;

    LiveAudio(HostedPlugin& plugin, double sampleRate = 48000.0, int blockSize = 512);
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // Sets up and activates the processor and starts the audio thread; false with a reason.
    bool start(Source source, std::string& error);
    // Sets up and activates the processor without a thread: step() then plays blocks at
    // once on the calling thread (a measurement that counts the work per editor tick).
    bool startStepped(Source source, std::string& error);
    void step(int blocks);
    // Stops the audio thread (or the stepping) and deactivates the processor.
    void stop();
    bool running() const { return thread_.joinable() || stepped_ != nullptr; }

    // UI thread: hands the newest value of every output parameter that processing has
    // published since the last call to the controller. Returns how many.
    int deliverOutputs();
    // Calls deliverOutputs from a 15 ms timer of the host's run loop (the UI thread's
    // loop that also runs the editor).
    void deliverOn(Steinberg::Linux::IRunLoop* loop);

    std::uint64_t blocks() const { return blocks_.load(std::memory_order_acquire); }
    // CPU time the audio thread has used so far, in seconds.
    double audioThreadCpuSeconds() const;

    // A stereo test signal with the movement of music: plucked chords of rich tones
    // swinging between the speakers, a low drum and noisy high hats, about -12 dBFS.
    // Synthesized once (its first kDemoLoopSeconds, one round of its chords) and looped.
    static constexpr double kDemoLoopSeconds = 8.0;
    static Source demoSignal(double sampleRate);

private:
    struct Edit
    {
        Steinberg::Vst::ParamID id;
        double value;
    };
    class DeliveryTimer;

    bool prepare(Source source, std::string& error);
    void audioLoop();
    // Plays one block: the edits queued so far, the source, process() and its outputs.
    struct Buffers
    {
        std::vector<float> inL, inR, outL, outR;
    };
    void playBlock(ProcessRunner& runner, Buffers& buffers);
    void queueEdit(Steinberg::Vst::ParamID id, double value);
    int slotOf(Steinberg::Vst::ParamID id) const;

    HostedPlugin& plugin_;
    double sampleRate_;
    int blockSize_;
    Source source_;
    std::thread thread_;
    std::unique_ptr<ProcessRunner> stepped_;
    Buffers steppedBuffers_;
    std::int64_t position_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> blocks_{0};

    // Output parameters: sorted IDs and, per ID, the newest value and whether it is new.
    std::vector<Steinberg::Vst::ParamID> outputIds_;
    std::unique_ptr<std::atomic<double>[]> outputValues_;
    std::unique_ptr<std::atomic<bool>[]> outputFresh_;

    // Edits from the UI thread to the audio thread (single producer, single consumer).
    static constexpr std::size_t kEditCapacity = 1024;
    std::array<Edit, kEditCapacity> edits_{};
    std::atomic<std::size_t> editWrite_{0};
    std::atomic<std::size_t> editRead_{0};

    Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop_;
    Steinberg::IPtr<Steinberg::Linux::ITimerHandler> timer_;
};

}   // namespace radiruzadir::vadorudeda::testhost
