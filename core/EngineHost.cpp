#include "EngineHost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace radiruzadir::vadorudeda::vst3 {

int EngineHost::cappedFactor(double sampleRate, double requested) noexcept
{
    int f = requested >= 8.0 ? 8 : requested >= 4.0 ? 4 : requested < 2.0 ? 1 : 2;
    if (std::isnan(requested))
        f = 1;
    while (f > 1 && f * sampleRate > kMaxSampleRate + 0.01)
        f /= 2;
    return f;
}

void EngineHost::prepare(double sampleRate, int maxBlock, const EngineParams& params)
{
    if (!std::isfinite(sampleRate) || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate || maxBlock < 1)
        throw std::invalid_argument("Unsupported audio preparation");

    sampleRate_ = sampleRate;
    factor_ = cappedFactor(sampleRate, params.osGlobal);
    saturationFactor_ = quantizeOversamplingFactor(params.osSat);
    block_ = std::clamp(maxBlock, kMinChunk, kMaxChunk);

    for (auto& oversampler : inputOversamplers_)
        oversampler.prepare(factor_);
    for (auto& oversampler : outputOversamplers_)
        oversampler.prepare(factor_);

    const std::size_t workLength = static_cast<std::size_t>(block_) * static_cast<std::size_t>(factor_);
    for (auto& buffer : work_)
        buffer.assign(workLength, 0.0f);

    sleepAfter_ = static_cast<std::int64_t>(std::ceil(kSleepAfterSeconds * sampleRate));
    engine_.prepare(sampleRate * factor_, block_ * factor_);
    updateParams(params);
    reset();
}

void EngineHost::reset() noexcept
{
    engine_.reset();
    for (auto& oversampler : inputOversamplers_)
        oversampler.reset();
    for (auto& oversampler : outputOversamplers_)
        oversampler.reset();
    inputActive_.fill(false);
    clock_ = 0;
    phase_ = 0;
    midiRead_ = 0;
    midiWrite_ = 0;
    silentInput_ = silentOutput_ = 0;
    skipped_ = false;
}

void EngineHost::updateParams(const EngineParams& params) noexcept
{
    // Written straight into the engine's raw copy, which it keeps as it is: one copy of the
    // record per application, not two.
    EngineParams& raw = engine_.rawSettings;
    raw = params;
    raw.osGlobal = 1;
    raw.osSat = saturationFactor_;
    engine_.applySettings(&raw);
    silentOutput_ = 0;   // new settings may start what silence skipping does not move
}

int EngineHost::latencySamples() const noexcept
{
    const int saturation = engine_.saturationFactor();
    return (factor_ > 1 ? 128 : 0) + (saturation >= 2 ? (63 + factor_) / factor_ : 0);
}

void EngineHost::setScopeActive(bool on) noexcept
{
    engine_.setScopeActive(on);
}

void EngineHost::setEventCallback(EventCallback fn, void* context) noexcept
{
    hostEventCallback_ = fn;
    hostEventContext_ = fn ? context : nullptr;
}

void EngineHost::onEngineSample(void* context) noexcept
{
    auto& host = *static_cast<EngineHost*>(context);
    if (host.phase_ == 0 && host.hostEventCallback_)
        host.hostEventCallback_(host.hostEventContext_);
    while (host.midiRead_ != host.midiWrite_ && host.clock_ >= host.midiRing_[host.midiRead_].due) {
        host.applyMidi(host.midiRing_[host.midiRead_]);
        host.midiRead_ = (host.midiRead_ + 1) % kMidiRingSize;
    }
    ++host.clock_;
    if (++host.phase_ == host.factor_)
        host.phase_ = 0;
}

void EngineHost::pushNote(std::int32_t channel, std::int32_t pitch, bool noteOn, float velocity) noexcept
{
    TimedMidiEvent event;
    event.channel = channel;
    event.pitch = pitch;
    event.noteOn = noteOn;
    event.velocity = velocity;
    if (factor_ <= 1)
        applyMidi(event);
    else
        queueMidi(event);
}

void EngineHost::pushAllNotesOff(std::int32_t channel) noexcept
{
    TimedMidiEvent event;
    event.channel = channel;
    event.allNotesOff = true;
    if (factor_ <= 1)
        applyMidi(event);
    else
        queueMidi(event);
}

void EngineHost::allNotesOff(std::int32_t channel) noexcept
{
    engine_.rack.allNotesOff(channel);
}

void EngineHost::queueMidi(const TimedMidiEvent& event) noexcept
{
    const std::uint32_t next = (midiWrite_ + 1) % kMidiRingSize;
    if (next == midiRead_) {
        allNotesOff(-1);
        midiRead_ = 0;
        midiWrite_ = 0;
        return;
    }
    TimedMidiEvent& entry = midiRing_[midiWrite_];
    entry = event;
    entry.due = clock_ + kMidiDelayHostSamples * static_cast<std::uint64_t>(factor_);
    midiWrite_ = next;
}

void EngineHost::applyMidi(const TimedMidiEvent& event) noexcept
{
    if (event.allNotesOff)
        allNotesOff(event.channel);
    else
        engine_.rack.noteEvent(static_cast<std::uint32_t>(event.channel), static_cast<std::uint32_t>(event.pitch),
                               event.noteOn, event.velocity);
}

namespace {

// Whether every sample compares equal to zero as the engine sees it: with denormals
// taken as zero (the processor runs the engine that way), a sample is zero when its
// exponent bits are. Runs of 32 are tested with one vector reduction of those bits, so
// that the common silent block costs a few loads per run instead of a compare and a
// branch per sample.
bool allZero(const float* x, int n) noexcept
{
    if (!x)
        return true;
    constexpr int kRun = 32;
    constexpr std::uint32_t kExponentBits = 0x7f800000u;
    int i = 0;
    for (; i + kRun <= n; i += kRun) {
        std::uint32_t bits = 0;
        for (int k = 0; k < kRun; ++k)
            bits |= std::bit_cast<std::uint32_t>(x[i + k]);
        if ((bits & kExponentBits) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

}   // namespace

void EngineHost::process(const EngineHostBlock& block) noexcept
{
    if (block.numSamples <= 0 || !block.outL || !block.outR)
        return;
    const int n = block.numSamples;
    bool silentInput = allZero(block.mainL, n) && (block.mono || allZero(block.mainR, n));
    for (int s = 0; s < 3 && silentInput; ++s)
        silentInput = !block.sidechainActive[s] || (allZero(block.sidechainL[s], n) && allZero(block.sidechainR[s], n));
    const bool noEvents = !hostEventCallback_ && pendingMidiEvents() == 0;
    skipped_ = silentInput && noEvents && silentInput_ >= sleepAfter_ && silentOutput_ >= sleepAfter_ &&
               (factor_ == 1 || block_ > 0) && engine_.canSkipSilence();
    if (skipped_) {
        skipSilentBlock(block);
        return;
    }

    if (factor_ > 1) {
        if (block_ > 0)
            processOversampled(block);
    } else {
        processAtHostRate(block);
    }
    silentInput_ = silentInput ? silentInput_ + n : 0;
    silentOutput_ = allZero(block.outL, n) && allZero(block.outR, n) ? silentOutput_ + n : 0;
}

void EngineHost::skipSilentBlock(const EngineHostBlock& block) noexcept
{
    const int n = block.numSamples;
    std::fill(block.outL, block.outL + n, 0.0f);
    std::fill(block.outR, block.outR + n, 0.0f);
    if (factor_ == 1) {
        engine_.skipSilence(n, block.sidechainActive[0]);
        return;
    }
    // The chunks processOversampled would hand the engine; the oversamplers hold
    // nothing but silence and stay as they are, the event clock moves on.
    for (int start = 0; start < n; start += block_) {
        const int count = std::min(n - start, static_cast<int>(block_));
        engine_.skipSilence(count * factor_, block.sidechainActive[0]);
        clock_ += static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(factor_);
    }
}

void EngineHost::processAtHostRate(const EngineHostBlock& block) noexcept
{
    // At the host rate the engine works on the host's buffers directly.
    const bool* on = block.sidechainActive;
    engine_.setEventCallback(hostEventCallback_, hostEventContext_);
    engine_.processBlock(block.mainL, block.mono ? block.mainL : block.mainR, on[0] ? block.sidechainL[0] : nullptr,
                         on[0] ? block.sidechainR[0] : nullptr, block.outL, block.outR, block.numSamples, block.mono,
                         on[0], on[1] ? block.sidechainL[1] : nullptr, on[1] ? block.sidechainR[1] : nullptr, on[1],
                         on[2] ? block.sidechainL[2] : nullptr, on[2] ? block.sidechainR[2] : nullptr, on[2]);
    engine_.setEventCallback(nullptr, nullptr);
}

void EngineHost::processOversampled(const EngineHostBlock& block) noexcept
{
    const int f = factor_;
    const float* sources[kInputCount] = {
        block.mainL, block.mono ? block.mainL : block.mainR,
        block.sidechainL[0], block.sidechainR[0],
        block.sidechainL[1], block.sidechainR[1],
        block.sidechainL[2], block.sidechainR[2]};
    bool present[kInputCount] = {true, true};
    for (int s = 0; s < 3; ++s)
        present[2 + 2 * s] = present[3 + 2 * s] = block.sidechainActive[s];

    float* work[kInputCount + 2];
    for (std::size_t k = 0; k < work_.size(); ++k)
        work[k] = work_[k].data();
    float* engineOutL = work[kInputCount];
    float* engineOutR = work[kInputCount + 1];

    for (int start = 0; start < block.numSamples; start += block_) {
        const int count = std::min(block.numSamples - start, static_cast<int>(block_));

        for (int k = 0; k < kInputCount; ++k) {
            if (present[k]) {
                inputActive_[k] = true;
                inputOversamplers_[k].interpolateBlock(sources[k] ? sources[k] + start : nullptr, count, work[k]);
            } else if (inputActive_[k]) {
                inputOversamplers_[k].reset();
                inputActive_[k] = false;
            }
        }

        engine_.setEventCallback(&EngineHost::onEngineSample, this);
        engine_.processBlock(work[0], work[1], present[2] ? work[2] : nullptr, present[3] ? work[3] : nullptr,
                             engineOutL, engineOutR, count * f, false, present[2], present[4] ? work[4] : nullptr,
                             present[5] ? work[5] : nullptr, present[4], present[6] ? work[6] : nullptr,
                             present[7] ? work[7] : nullptr, present[6]);
        engine_.setEventCallback(nullptr, nullptr);

        outputOversamplers_[0].decimateBlock(engineOutL, count, block.outL + start);
        outputOversamplers_[1].decimateBlock(engineOutR, count, block.outR + start);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
