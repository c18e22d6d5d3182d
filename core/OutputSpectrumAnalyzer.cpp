/*
 * The FFTW buffers and the plan are allocated in the constructor and freed in the destructor.
 * analyse rebuilds the window and band tables whenever the capture's rate differs from
 * configuredRate_. It then fills the envelope arrays and the band arrays, or zeroes the parts not
 * asked for, and frame() packs them in reply order. The two channel spectra share one plan and one
 * input buffer, one transform after the other.
 */
#include "OutputSpectrumAnalyzer.h"

#include "core/DisplayLaws.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// FFTW's planner is not re-entrant, and a host may load other code that plans with the
// same library on other threads: the library's own planner lock is switched on once,
// before the first plan (message thread only; the audio thread never plans).
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

inline float finiteOrZero(float x) noexcept
{
    return std::isfinite(x) ? x : 0.0f;
}

inline float magnitude(const fftwf_complex& c) noexcept
{
    return std::sqrt(c[0] * c[0] + c[1] * c[1]);
}

}   // namespace

OutputSpectrumAnalyzer::OutputSpectrumAnalyzer()
{
    input_ = fftwf_alloc_real(kLength);
    // A real-to-complex transform of kLength samples yields kLength / 2 + 1 complex bins, 0
    // through kBins.
    auto* a = fftwf_alloc_complex(kBins + 1);
    auto* b = fftwf_alloc_complex(kBins + 1);
    spectrumA_ = a;
    spectrumB_ = b;
    // If any allocation fails, plan_ stays null and every analyse returns false.
    if (input_ && a && b) {
        makePlannerThreadSafe();
        // The plan is bound to input_ and a but is later run on b as well, through
        // fftwf_execute_dft_r2c. FFTW_DESTROY_INPUT lets the transform overwrite input_, which is
        // refilled before each run.
        plan_ = fftwf_plan_dft_r2c_1d(kLength, input_, a, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
}

OutputSpectrumAnalyzer::~OutputSpectrumAnalyzer()
{
    if (plan_)
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(input_);
    fftwf_free(spectrumA_);
    fftwf_free(spectrumB_);
}

void OutputSpectrumAnalyzer::configure(double sampleRate) noexcept
{
    configuredRate_ = sampleRate;
    // rate_ is kept finite and at least 1, so the divisions by it below and in analyse never
    // divide by zero.
    rate_ = std::isfinite(sampleRate) ? std::max(sampleRate, 1.0) : 1.0;
    midRms_.fill(0.0f);
    sideRms_.fill(0.0f);
    stereoBands_.fill(0.0f);
    midBands_.fill(0.0f);
    sideBands_.fill(0.0f);

    float sum = 0.0f;
    for (int i = 0; i < kLength; ++i) {
        const float w = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kLength - 1)));
        window_[static_cast<std::size_t>(i)] = w;
        sum += w;
    }
    windowSum_ = sum;

    const double top = std::min(0.5 * rate_, 20000.0);
    // Halving top keeps bottom below top at very low rates. At a rate of 1, top is 0.5 and bottom
    // 0.25.
    const double bottom = std::min(0.5 * top, 20.0);
    const double ratio = top / bottom;
    const double binsPerHz = kLength / rate_;
    for (int j = 0; j < kBands; ++j) {
        // At 48 kHz, top is 20000, bottom 20, ratio 1000 and binsPerHz about 0.0853. Band 0 starts
        // at trunc(1.71) = 1 and ends at ceil(24.8 · 0.0853) = 3. Each band's last bin uses ceil
        // and the next band's first bin uses trunc of the same edge, so neighbouring bands can
        // share a bin.
        int first = static_cast<int>(std::trunc(bottom * std::pow(ratio, j / double(kBands)) * binsPerHz));
        // Bin 0 (DC) is never part of a band, and no band starts beyond the Nyquist bin.
        first = std::min(first == 0 ? 1 : first, kBins);
        const double a = std::ceil(bottom * std::pow(ratio, (j + 1) / double(kBands)) * binsPerHz);
        bandFirst_[static_cast<std::size_t>(j)] = first;
        // Clamped to the Nyquist bin and never below first, so each band holds at least one bin.
        bandLast_[static_cast<std::size_t>(j)] = a > kBins ? kBins : std::max(static_cast<int>(a), first);
    }
}

bool OutputSpectrumAnalyzer::analyse(const CaptureSlot& slot, std::int64_t parts) noexcept
{
    if (!plan_)
        return false;
    // Written as a negated equality so that a NaN rate, which equals nothing, reconfigures on
    // every call, with rate_ falling back to 1.
    if (!(slot.sampleRate == configuredRate_))
        configure(slot.sampleRate);
    // 4096 samples at 48 kHz make about 85.3 ms.
    frameLengthMs_ = static_cast<float>(kLength * 1000.0 / rate_);
    if ((parts & kAnalyzerEnvelope) != 0) {
        analyseEnvelope(slot);
    } else {
        midRms_.fill(0.0f);
        sideRms_.fill(0.0f);
    }
    if ((parts & kAnalyzerSpectrum) != 0) {
        analyseSpectrum(slot);
    } else {
        stereoBands_.fill(0.0f);
        midBands_.fill(0.0f);
        sideBands_.fill(0.0f);
    }
    return true;
}

void OutputSpectrumAnalyzer::analyseEnvelope(const CaptureSlot& slot) noexcept
{
    // Mid and side RMS of each block of 32 samples.
    for (int block = 0; block < kRmsValues; ++block) {
        double midEnergy = 0.0, sideEnergy = 0.0;
        for (int i = block * kRmsBlock; i < (block + 1) * kRmsBlock; ++i) {
            // Non-finite samples count as silence, so a single NaN cannot poison a block's RMS.
            const double l = finiteOrZero(slot.left[i]);
            const double r = finiteOrZero(slot.right[i]);
            const double mid = (l + r) * 0.5;
            const double side = (l - r) * 0.5;
            midEnergy += mid * mid;
            sideEnergy += side * side;
        }
        midRms_[static_cast<std::size_t>(block)] = static_cast<float>(std::sqrt(midEnergy / kRmsBlock));
        sideRms_[static_cast<std::size_t>(block)] = static_cast<float>(std::sqrt(sideEnergy / kRmsBlock));
    }
}

void OutputSpectrumAnalyzer::analyseSpectrum(const CaptureSlot& slot) noexcept
{
    // Windowed spectra of both channels (unscaled forward transforms).
    auto* a = static_cast<fftwf_complex*>(spectrumA_);
    auto* b = static_cast<fftwf_complex*>(spectrumB_);
    const auto plan = static_cast<fftwf_plan>(plan_);
    for (int i = 0; i < kLength; ++i)
        input_[i] = window_[static_cast<std::size_t>(i)] * finiteOrZero(slot.left[i]);
    fftwf_execute_dft_r2c(plan, input_, a);
    for (int i = 0; i < kLength; ++i)
        input_[i] = window_[static_cast<std::size_t>(i)] * finiteOrZero(slot.right[i]);
    fftwf_execute_dft_r2c(plan, input_, b);

    // A sine of amplitude A at a bin centre gives a windowed magnitude of about A · windowSum / 2.
    // That is why the stereo value carries an explicit factor 2. |a + b| is already twice the mid
    // spectrum, so mid and side read A with this scale alone. A zero sum (window never built)
    // makes the scale 0.
    const float scale = windowSum_ > 0.0f ? 1.0f / windowSum_ : 0.0f;
    for (int j = 0; j < kBands; ++j) {
        const auto band = static_cast<std::size_t>(j);
        float stereo = 0.0f, mid = 0.0f, side = 0.0f;
        if (bandLast_[band] >= bandFirst_[band]) {
            for (int bin = bandFirst_[band]; bin <= bandLast_[band]; ++bin) {
                const float ma = magnitude(a[bin]);
                const float mb = magnitude(b[bin]);
                const fftwf_complex sum = {a[bin][0] + b[bin][0], a[bin][1] + b[bin][1]};
                const fftwf_complex difference = {a[bin][0] - b[bin][0], a[bin][1] - b[bin][1]};
                // The stereo value is the RMS of the two channel magnitudes, so equal sines in
                // both channels read the same as one channel.
                stereo = std::max(stereo, 2.0f * std::sqrt((ma * ma + mb * mb) * 0.5f) * scale);
                mid = std::max(mid, magnitude(sum) * scale);
                side = std::max(side, magnitude(difference) * scale);
            }
        }
        stereoBands_[band] = static_cast<float>(levelToMeterNorm(stereo));
        midBands_[band] = static_cast<float>(levelToMeterNorm(mid));
        sideBands_[band] = static_cast<float>(levelToMeterNorm(side));
    }
}

OutputSpectrumAnalyzer::Frame OutputSpectrumAnalyzer::frame() const noexcept
{
    Frame f{};
    auto out = f.begin();
    out = std::copy(midRms_.begin(), midRms_.end(), out);
    out = std::copy(sideRms_.begin(), sideRms_.end(), out);
    out = std::copy(stereoBands_.begin(), stereoBands_.end(), out);
    out = std::copy(midBands_.begin(), midBands_.end(), out);
    // After the five arrays, out points at the last three slots, which the static_assert on
    // kAnalyzerFrameFloats sizes exactly.
    out = std::copy(sideBands_.begin(), sideBands_.end(), out);
    *out++ = frameLengthMs_;
    *out++ = static_cast<float>(std::min(configuredRate_ / 2.0, 20000.0));
    *out++ = static_cast<float>(configuredRate_);
    return f;
}

}   // namespace radiruzadir::vadorudeda::vst3
