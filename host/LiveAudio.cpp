/*
 * Plays a hosted plug-in's audio processing, either on a thread of its own paced in real time or
 * block by block when the test calls step. The controller's edits cross to the processing side
 * through a ring indexed by two ever-growing counters and are applied at the start of each block.
 * Read-only outputs travel back through per-slot atomic values with a fresh flag, and a run-loop
 * timer hands them to the controller. prepare must succeed before either start; stop undoes things
 * in reverse order: delivery timer, thread or stepped runner, the edit hook, then deactivation.
 */
#include "LiveAudio.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::testhost {

// The run-loop timer that hands the outputs to the controller.
class LiveAudio::DeliveryTimer : public Linux::ITimerHandler
{
public:
    // Holds a raw pointer back to its owner; detach clears it, so a callback that arrives after
    // stop does nothing.
    explicit DeliveryTimer(LiveAudio& audio) : audio_(&audio) { FUNKNOWN_CTOR }
    virtual ~DeliveryTimer() = default;
    void PLUGIN_API onTimer() override
    {
        if (audio_)
            audio_->deliverOutputs();
    }
    void detach() { audio_ = nullptr; }
    DECLARE_FUNKNOWN_METHODS

private:
    LiveAudio* audio_;
};
IMPLEMENT_FUNKNOWN_METHODS(LiveAudio::DeliveryTimer, Linux::ITimerHandler, Linux::ITimerHandler::iid)

LiveAudio::LiveAudio(HostedPlugin& plugin, double sampleRate, int blockSize)
: plugin_(plugin), sampleRate_(sampleRate), blockSize_(std::max(1, blockSize))
{
    // Every read-only parameter of the controller can come back as an output.
    Vst::IEditController* controller = plugin_.controller();
    // Output slots are fixed here, sorted so that slotOf can binary-search them. For example,
    // read-only ids 7 and 3 give {3, 7}, and id 7 maps to slot 1. The arrays are sized once, so
    // the audio side never reallocates them.
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsReadOnly))
            outputIds_.push_back(info.id);
    }
    std::sort(outputIds_.begin(), outputIds_.end());
    outputValues_ = std::make_unique<std::atomic<double>[]>(outputIds_.size());
    outputFresh_ = std::make_unique<std::atomic<bool>[]>(outputIds_.size());
}

LiveAudio::~LiveAudio()
{
    stop();
}

bool LiveAudio::prepare(Source source, std::string& error)
{
    if (running()) {
        error = "already running";
        return false;
    }
    if (plugin_.setup(sampleRate_, blockSize_) != kResultOk) {
        error = "setupProcessing refused";
        return false;
    }
    if (plugin_.activate(true) != kResultOk) {
        error = "setActive refused";
        return false;
    }
    source_ = std::move(source);
    // The lambda captures this, so stop must clear it before the object goes away.
    plugin_.handler().onPerform = [this](Vst::ParamID id, double value) { queueEdit(id, value); };
    position_ = 0;
    return true;
}

bool LiveAudio::start(Source source, std::string& error)
{
    if (!prepare(std::move(source), error))
        return false;
    // Reset before the thread starts, so a flag left over from an earlier stop does not end the
    // new loop at once.
    stop_.store(false);
    thread_ = std::thread([this] { audioLoop(); });
    return true;
}

bool LiveAudio::startStepped(Source source, std::string& error)
{
    if (!prepare(std::move(source), error))
        return false;
    // The runner and buffers are kept as members because stepped blocks span several calls to
    // step; a non-null stepped_ also tells stop which mode is active.
    stepped_ = std::make_unique<ProcessRunner>(plugin_, blockSize_);
    stepped_->context().sampleRate = sampleRate_;
    const auto size = static_cast<std::size_t>(blockSize_);
    steppedBuffers_ = {std::vector<float>(size), std::vector<float>(size), std::vector<float>(size),
                       std::vector<float>(size)};
    return true;
}

void LiveAudio::step(int blocks)
{
    if (!stepped_)
        return;
    // Does nothing unless startStepped succeeded; the blocks run on the caller's thread.
    for (int i = 0; i < blocks; ++i)
        playBlock(*stepped_, steppedBuffers_);
}

void LiveAudio::stop()
{
    // The timer is unregistered and then detached, so a callback the run loop still holds finds
    // null and touches nothing of this object.
    if (timer_) {
        if (loop_)
            loop_->unregisterTimer(timer_);
        static_cast<DeliveryTimer*>(timer_.get())->detach();
        timer_ = nullptr;
        loop_ = nullptr;
    }
    if (stepped_) {
        stepped_ = nullptr;
    } else {
        // With neither mode running it returns before deactivating, so a second stop, such as the
        // destructor's, does nothing further.
        if (!thread_.joinable())
            return;
        stop_.store(true);
        thread_.join();
    }
    // Clearing the hook before deactivating keeps further edits out of the ring.
    plugin_.handler().onPerform = nullptr;
    plugin_.activate(false);
}

void LiveAudio::deliverOn(Linux::IRunLoop* loop)
{
    // A null loop is ignored, and so is a second call while a timer exists: there is at most one
    // delivery timer.
    if (!loop || timer_)
        return;
    loop_ = loop;
    timer_ = owned(new DeliveryTimer(*this));
    // Every 15 ms, the outputs that changed since the last delivery reach the controller.
    loop_->registerTimer(timer_, 15);
}

int LiveAudio::slotOf(Vst::ParamID id) const
{
    const auto it = std::lower_bound(outputIds_.begin(), outputIds_.end(), id);
    // Returns -1 for ids that are not read-only outputs.
    return it != outputIds_.end() && *it == id ? static_cast<int>(it - outputIds_.begin()) : -1;
}

int LiveAudio::deliverOutputs()
{
    int delivered = 0;
    for (std::size_t i = 0; i < outputIds_.size(); ++i) {
        // The exchange clears the flag and pairs with playBlock's release store. Several blocks
        // between deliveries collapse into the latest value, which is delivered once.
        if (!outputFresh_[i].exchange(false, std::memory_order_acquire))
            continue;
        plugin_.controller()->setParamNormalized(outputIds_[i], outputValues_[i].load(std::memory_order_relaxed));
        ++delivered;
    }
    return delivered;
}

void LiveAudio::queueEdit(Vst::ParamID id, double value)
{
    const std::size_t write = editWrite_.load(std::memory_order_relaxed);
    // Write minus read is the number of queued edits. Once that reaches kEditCapacity the edit is
    // dropped, because writing it would overwrite an unread slot.
    if (write - editRead_.load(std::memory_order_acquire) >= kEditCapacity)
        return;   // the audio thread is far behind; a DAW would drop or coalesce too
    edits_[write % kEditCapacity] = {id, value};
    // The release store publishes the slot's contents before the reader can see the new count.
    editWrite_.store(write + 1, std::memory_order_release);
}

double LiveAudio::audioThreadCpuSeconds() const
{
    // Returns 0 when there is no audio thread, which includes stepped mode.
    if (!thread_.joinable())
        return 0.0;
    clockid_t clock{};
    timespec ts{};
    // This is the CPU time the audio thread has used, not wall time. The const_cast is needed
    // because native_handle is not const.
    if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0)
        return 0.0;
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void LiveAudio::playBlock(ProcessRunner& runner, Buffers& buffers)
{
    // Applies every edit queued before this block. Storing the read count after each edit frees
    // that slot for the writer.
    for (std::size_t read = editRead_.load(std::memory_order_relaxed); read != editWrite_.load(std::memory_order_acquire);
         ++read) {
        const Edit& edit = edits_[read % kEditCapacity];
        runner.setParameter(edit.id, edit.value);
        editRead_.store(read + 1, std::memory_order_release);
    }
    // Without a source, the input buffers keep the contents of the previous block.
    if (source_)
        source_(buffers.inL.data(), buffers.inR.data(), blockSize_, position_);
    runner.process(buffers.inL.data(), buffers.inR.data(), buffers.outL.data(), buffers.outR.data(), blockSize_);
    auto& changes = runner.outputChanges();
    // Only the last point of each queue is kept, which is the value at the end of the block.
    for (int32 q = 0; q < changes.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = changes.getParameterData(q);
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        if (!queue || queue->getPointCount() <= 0 ||
            queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
            continue;
        const int slot = slotOf(queue->getParameterId());
        if (slot < 0)
            continue;
        outputValues_[slot].store(value, std::memory_order_relaxed);
        outputFresh_[slot].store(true, std::memory_order_release);
    }
    position_ += blockSize_;
    blocks_.fetch_add(1, std::memory_order_release);
}

void LiveAudio::audioLoop()
{
    using Clock = std::chrono::steady_clock;
    ProcessRunner runner(plugin_, blockSize_);
    runner.context().sampleRate = sampleRate_;
    const auto size = static_cast<std::size_t>(blockSize_);
    Buffers buffers{std::vector<float>(size), std::vector<float>(size), std::vector<float>(size),
                    std::vector<float>(size)};
    // For example, 256 frames at 48000 Hz give about 5.33 ms per block.
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSize_ / sampleRate_));
    auto due = Clock::now();
    while (!stop_.load(std::memory_order_relaxed)) {
        playBlock(runner, buffers);
        // Real time: one block per block duration; after a stall, start again from now.
        due += blockTime;
        const auto now = Clock::now();
        // More than 100 ms behind, the schedule restarts from now instead of playing a burst of
        // catch-up blocks.
        if (now > due + std::chrono::milliseconds(100))
            due = now;
        std::this_thread::sleep_until(due);
    }
}

LiveAudio::Source LiveAudio::demoSignal(double sampleRate)
{
    struct Voice
    {
        double frequency = 0.0;
        double phase = 0.0;
        double age = 1e9;   // seconds since the pluck
    };
    struct State
    {
        double rate = 48000.0;
        Voice voice;
        double drumPhase = 0.0;
        double hatLast = 0.0;
        std::uint32_t noise = 0x2545F491u;
    };
    auto state = std::make_shared<State>();
    if (sampleRate > 0.0)
        state->rate = sampleRate;
    const auto synthesize = [state](float* left, float* right, int frames, std::int64_t position) {
        constexpr double kTwoPi = 2.0 * std::numbers::pi;
        // A minor, F, C and G, two seconds each, arpeggiated in eighths at 120 BPM.
        static constexpr double kChords[4][4] = {
            {220.0, 261.63, 329.63, 440.0}, {174.61, 220.0, 261.63, 349.23},
            {261.63, 329.63, 392.0, 523.25}, {196.0, 246.94, 293.66, 392.0}};
        State& s = *state;
        const double dt = 1.0 / s.rate;
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(position + i) * dt;
            // At 120 BPM there are four eighths per second. For example, t = 4.3 s is eighth 17,
            // 0.2 of the way in.
            const auto eighth = static_cast<std::int64_t>(t * 4.0);
            const double inEighth = t * 4.0 - static_cast<double>(eighth);
            // t*4 grows by 4*dt per sample, so this holds only on the first sample of each eighth.
            if (inEighth < dt * 4.0) {   // a new eighth begins
                // Each chord lasts 16 eighths, and its four notes cycle with eighth % 4. For
                // example, eighth 17 selects chord 1, note 1: 220 Hz.
                const auto chord = static_cast<int>((eighth / 16) % 4);
                s.voice.frequency = kChords[chord][eighth % 4];
                s.voice.age = 0.0;
            }
            // A plucked tone of six harmonics.
            double tone = 0.0;
            for (int k = 1; k <= 6; ++k)
                tone += std::sin(s.voice.phase * k) / k;
            // The amplitude decays with a 0.3 s time constant from the pluck.
            tone *= std::exp(-s.voice.age / 0.3) * 0.22;
            s.voice.phase = std::fmod(s.voice.phase + kTwoPi * s.voice.frequency * dt, kTwoPi);
            s.voice.age += dt;
            // Drum on the beats: a falling sine.
            const double inBeat = std::fmod(t, 0.5);
            // Within each half-second beat, the pitch falls from 120 Hz toward 50 Hz.
            const double drumFrequency = 50.0 + 70.0 * std::exp(-inBeat / 0.04);
            s.drumPhase = std::fmod(s.drumPhase + kTwoPi * drumFrequency * dt, kTwoPi);
            const double drum = std::sin(s.drumPhase) * std::exp(-inBeat / 0.12) * 0.3;
            // High hats between the beats: differentiated noise.
            s.noise ^= s.noise << 13;
            s.noise ^= s.noise >> 17;
            s.noise ^= s.noise << 5;
            const double white = static_cast<double>(s.noise) / 4294967296.0 * 2.0 - 1.0;
            // Shifting t by 0.25 makes the decay restart halfway between beats.
            const double hat = (white - s.hatLast) * 0.5 * std::exp(-std::fmod(t + 0.25, 0.5) / 0.03) * 0.2;
            s.hatLast = white;
            // The tone swings between the speakers.
            const double angle = std::numbers::pi / 4.0 * (1.0 + 0.8 * std::sin(kTwoPi * 0.23 * t));
            left[i] = static_cast<float>(tone * std::cos(angle) * 1.41 + drum + hat * 0.7);
            right[i] = static_cast<float>(tone * std::sin(angle) * 1.41 + drum + hat);
        }
    };
    // Synthesized once, a whole round of the chords, and then played in a loop: a
    // measurement of the plug-in's cost then counts next to nothing for the signal.
    struct Loop
    {
        std::vector<float> left, right;
    };
    auto loop = std::make_shared<Loop>();
    // The length in frames is the loop duration times the rate, rounded to whole frames.
    const auto length = static_cast<std::size_t>(std::llround(kDemoLoopSeconds * state->rate));
    loop->left.resize(length);
    loop->right.resize(length);
    synthesize(loop->left.data(), loop->right.data(), static_cast<int>(length), 0);
    return [loop](float* left, float* right, int frames, std::int64_t position) {
        const std::size_t n = loop->left.size();
        for (int i = 0; i < frames; ++i) {
            // The position wraps modulo the loop length, so an ever-growing position_ keeps
            // playing the same round seamlessly.
            const auto at = static_cast<std::size_t>(position + i) % n;
            left[i] = loop->left[at];
            right[i] = loop->right[at];
        }
    };
}

}   // namespace radiruzadir::vadorudeda::testhost
