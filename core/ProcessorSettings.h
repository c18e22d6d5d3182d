// The processor's parameter state: the current normalized value of every host
// parameter (by state index) and the plain settings record the engine receives.
// The audio thread writes both while processing; the normalized values are also read
// (and, on loading a state, written) by the message thread, so each is an atomic
// 64-bit value. The settings record belongs to whichever thread runs the processor's
// block loop or, with processing stopped, its setup; other threads hand it complete
// records through the processor's snapshot exchange.
#pragma once

#include "core/EngineParams.h"
#include "core/ParamTable.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class ProcessorSettings
{
public:
    // Tempo changes smaller than this are ignored (beats per minute).
    static constexpr double kTempoThreshold = 0.001;

    ProcessorSettings() noexcept { loadDefaults(); }

    // Every normalized value the table default, the record at all defaults.
    void loadDefaults() noexcept;
    // A normalized value from the host for one parameter: stored unclamped, and its
    // plain value stored into the record. Non-finite values and IDs that are not host
    // parameters are ignored; returns whether the value was stored.
    bool storeNormalized(std::uint32_t id, double normalized) noexcept;
    // The host tempo (finite and above 1 BPM): taken when it differs from the record's
    // by more than the threshold; returns whether it was taken.
    bool takeTempo(double bpm) noexcept;
    // A complete record handed over from another thread; the host tempo stays, since it
    // comes from the host and not from the record's author.
    void adopt(const EngineParams& published) noexcept;
    // Every normalized value at once (a loaded state, by the message thread).
    void setNormalizedValues(const std::array<double, kParamCount>& values) noexcept;

    // The record of a complete set of normalized values (state order, already clamped):
    // the record as constructed, with every parameter's plain value stored into it.
    static void recordFor(const std::array<double, kParamCount>& values, EngineParams& record) noexcept;

    double normalized(int stateIndex) const noexcept
    {
        return normalized_[static_cast<std::size_t>(stateIndex)].load(std::memory_order_relaxed);
    }
    void setNormalized(int stateIndex, double value) noexcept
    {
        normalized_[static_cast<std::size_t>(stateIndex)].store(value, std::memory_order_relaxed);
    }

    const EngineParams& engineParams() const noexcept { return params_; }

private:
    EngineParams params_;
    std::array<std::atomic<double>, kParamCount> normalized_{};
};

}   // namespace radiruzadir::vadorudeda::vst3
