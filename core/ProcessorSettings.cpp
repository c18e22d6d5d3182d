/*
 * Keeps each host parameter's normalized value in a lock-free atomic slot by state index, and
 * mirrors its plain value into the engine settings record through the table's conversions.
 * Defaults, single host values and whole loaded states all write the normalized slots through
 * setNormalized. The record is written through applyParamValue, while adopt keeps the audio
 * thread's host tempo across a published record.
 */
#include "ProcessorSettings.h"

#include "ParamConversion.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

// The message thread reads and writes these values while the audio thread runs, so a lock-based
// atomic could stall the audio thread; the build fails instead.
static_assert(std::atomic<double>::is_always_lock_free, "normalized values are shared without locks");

void ProcessorSettings::loadDefaults() noexcept
{
    for (int i = 0; i < kParamCount; ++i) {
        const std::uint32_t id = kStateParamIds[static_cast<std::size_t>(i)];
        const double plain = defaultPlainValue(id);
        // Both views start from the same plain default: the normalized value through toNormalized,
        // the record through applyParamValue.
        setNormalized(i, toNormalized(id, plain));
        applyParamValue(params_, id, static_cast<float>(plain));
    }
}

bool ProcessorSettings::storeNormalized(std::uint32_t id, double normalized) noexcept
{
    const int index = stateIndexOf(id);
    if (index < 0 || !std::isfinite(normalized))
        return false;
    setNormalized(index, normalized);
    applyParamValue(params_, id, static_cast<float>(toPlain(id, normalized)));
    return true;
}

bool ProcessorSettings::takeTempo(double bpm) noexcept
{
    // Besides the finiteness check, a tempo of 1 or less is refused; with the record at 120, a
    // host value of 120.0005 changes nothing and 120.002 is taken.
    if (!std::isfinite(bpm) || !(bpm > 1.0) || !(std::fabs(bpm - params_.hostTempo) > kTempoThreshold))
        return false;
    params_.hostTempo = static_cast<float>(bpm);
    return true;
}

void ProcessorSettings::adopt(const EngineParams& published) noexcept
{
    // The published record carries whatever tempo its author had, so the current host tempo is
    // saved before the copy and restored after it.
    const float tempo = params_.hostTempo;
    params_ = published;
    params_.hostTempo = tempo;
}

void ProcessorSettings::setNormalizedValues(const std::array<double, kParamCount>& values) noexcept
{
    for (int i = 0; i < kParamCount; ++i)
        setNormalized(i, values[static_cast<std::size_t>(i)]);
}

void ProcessorSettings::recordFor(const std::array<double, kParamCount>& values, EngineParams& record) noexcept
{
    // Starting from a default-constructed record means fields that no parameter writes keep their
    // constructed values, not those of any earlier record.
    record = EngineParams{};
    for (int i = 0; i < kParamCount; ++i) {
        const std::uint32_t id = kStateParamIds[static_cast<std::size_t>(i)];
        applyParamValue(record, id, static_cast<float>(toPlain(id, values[static_cast<std::size_t>(i)])));
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
