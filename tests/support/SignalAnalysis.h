#pragma once
// Measurement helpers for the DSP tests: test signals, sine fitting, spectra (FFTW),
// level and pitch estimates, and a flush-to-zero scope like the engine's.

#include <fftw3.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace testsupport {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline std::vector<float> makeSine(double freqHz, double sampleRate, size_t count, double amplitude = 1.0,
                                   double phase = 0.0)
{
    std::vector<float> out(count);
    for (size_t n = 0; n < count; ++n)
        out[n] = static_cast<float>(amplitude * std::sin(kTwoPi * freqHz * static_cast<double>(n) / sampleRate + phase));
    return out;
}

inline double toDb(double linear) { return 20.0 * std::log10(std::max(linear, 1e-30)); }

inline double rms(const float* x, size_t count)
{
    double sum = 0.0;
    for (size_t n = 0; n < count; ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// RMS of samples [from, to) of x (to 0 or past the end: up to the end).
inline double rmsOf(const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    return to > from ? rms(x.data() + from, to - from) : 0.0;
}

// The sample index at a time, rounded down.
inline size_t samplesIn(double seconds, double sampleRate) { return static_cast<size_t>(seconds * sampleRate); }

// Amplitude and phase (of a sine, radians, referred to sample 0 of the excerpt) of the
// component at freqHz, estimated with a Hann window (leakage from other components
// well apart is small).
struct SineFit
{
    double amplitude;
    double phase;
};

inline SineFit fitSine(const float* x, size_t count, double freqHz, double sampleRate)
{
    std::complex<double> acc = 0.0;
    double windowSum = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * (static_cast<double>(n) + 0.5) / static_cast<double>(count));
        const double a = kTwoPi * freqHz * static_cast<double>(n) / sampleRate;
        acc += w * static_cast<double>(x[n]) * std::complex<double>(std::cos(a), -std::sin(a));
        windowSum += w;
    }
    acc *= 2.0 / windowSum;
    // x = A sin(wn + phi) = A cos(wn + phi - pi/2): the correlation yields A e^{j(phi - pi/2)}.
    return {std::abs(acc), std::arg(acc) + std::numbers::pi / 2.0};
}

// Phase difference b - a wrapped into -pi..pi.
inline double wrapPhase(double p)
{
    while (p > std::numbers::pi)
        p -= kTwoPi;
    while (p < -std::numbers::pi)
        p += kTwoPi;
    return p;
}

// Amplitude spectrum (sine amplitude per bin) with a 4-term Blackman-Harris window;
// count / 2 + 1 bins of sampleRate / count Hz.
inline std::vector<double> amplitudeSpectrum(const float* x, size_t count)
{
    const int n = static_cast<int>(count);
    std::vector<double> in(count);
    double windowSum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double p = kTwoPi * static_cast<double>(i) / static_cast<double>(count);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        in[i] = w * x[i];
        windowSum += w;
    }
    std::vector<fftw_complex> out(count / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> amp(count / 2 + 1);
    for (size_t k = 0; k < amp.size(); ++k)
        amp[k] = 2.0 * std::hypot(out[k][0], out[k][1]) / windowSum;
    return amp;
}

// Sum of the power of the spectrum in bins [from, to) (amplitude^2 / 2 each).
inline double bandPower(const std::vector<double>& amp, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t k = from; k < std::min(to, amp.size()); ++k)
        p += amp[k] * amp[k] * 0.5;
    return p;
}

// Level of the spectrum between fromHz and toHz in dB relative to a full-scale sine (a
// sine of amplitude 1 alone in the band reads 0 dB).
inline double bandLevelDb(const std::vector<double>& amp, double binHz, double fromHz, double toHz)
{
    const auto from = static_cast<size_t>(std::ceil(fromHz / binHz));
    const auto to = static_cast<size_t>(std::ceil(toHz / binHz));
    return 10.0 * std::log10(std::max(bandPower(amp, from, to) / 0.5, 1e-30));
}

// Level of x above fromHz (to the Nyquist frequency), dB relative to a full-scale sine.
inline double levelAboveDb(const float* x, size_t count, double sampleRate, double fromHz)
{
    const std::vector<double> amp = amplitudeSpectrum(x, count);
    return bandLevelDb(amp, sampleRate / static_cast<double>(count), fromHz, sampleRate);
}

// Frequency of the strongest spectral peak, refined by parabolic interpolation of the
// log magnitude (bins below minHz are ignored).
inline double peakFrequency(const float* x, size_t count, double sampleRate, double minHz = 20.0)
{
    const std::vector<double> amp = amplitudeSpectrum(x, count);
    const double binHz = sampleRate / static_cast<double>(count);
    size_t best = std::max<size_t>(1, static_cast<size_t>(minHz / binHz));
    for (size_t k = best; k + 1 < amp.size(); ++k)
        if (amp[k] > amp[best])
            best = k;
    double offset = 0.0;
    if (best > 0 && best + 1 < amp.size()) {
        const double a = std::log(amp[best - 1] + 1e-30);
        const double b = std::log(amp[best] + 1e-30);
        const double c = std::log(amp[best + 1] + 1e-30);
        const double d = a - 2 * b + c;
        if (d < 0.0)
            offset = 0.5 * (a - c) / d;
    }
    return (static_cast<double>(best) + offset) * binHz;
}

inline double centsBetween(double f, double reference) { return 1200.0 * std::log2(f / reference); }

// Frequency of a steady sine near `nominalHz` (closer than sampleRate / count), from how
// far its phase moves between the two halves of the excerpt.
inline double frequencyNear(const float* x, size_t count, double nominalHz, double sampleRate)
{
    const size_t half = count / 2;
    const double a = fitSine(x, half, nominalHz, sampleRate).phase;
    // The second half's phase, referred to its own start.
    const double b = fitSine(x + half, half, nominalHz, sampleRate).phase;
    const double nominal = kTwoPi * nominalHz * static_cast<double>(half) / sampleRate;
    const double drift = wrapPhase(b - a - nominal); // beyond the nominal advance
    return nominalHz + drift * sampleRate / (kTwoPi * static_cast<double>(half));
}

// The signal through a band-pass of two second-order Butterworth high-passes at loHz and
// two low-passes at hiHz (audio-EQ cookbook sections, double precision).
inline std::vector<float> bandPassed(const std::vector<float>& x, double sampleRate, double loHz, double hiHz)
{
    struct Section
    {
        double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;
        double run(double v)
        {
            const double y = b0 * v + s1;
            s1 = b1 * v - a1 * y + s2;
            s2 = b2 * v - a2 * y;
            return y;
        }
    };
    auto section = [sampleRate](double hz, bool highPass) {
        const double w = kTwoPi * hz / sampleRate;
        const double alpha = std::sin(w) / (2.0 * std::numbers::sqrt2 / 2.0);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
        const double b0 = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        return Section{b0 / a0, b1 / a0, b0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    };
    Section chain[4] = {section(loHz, true), section(loHz, true), section(hiHz, false), section(hiHz, false)};
    std::vector<float> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double v = x[n];
        for (Section& s : chain)
            v = s.run(v);
        y[n] = static_cast<float>(v);
    }
    return y;
}

// The level of the loudest windowSeconds of x from `from` on, above splitHz: x (from its
// first sample) through an eighth-order Butterworth high-pass in double precision, where
// a tone an octave or more below the split falls over 100 dB, in dBFS (a full-scale sine
// reads 0 dBFS). What a click adds to a steady low tone.
inline double loudestWindowAboveDbfs(const float* x, size_t count, double sampleRate, double splitHz,
                                     double windowSeconds, size_t from = 0)
{
    std::vector<double> y(x, x + count);
    const double w = std::tan(std::numbers::pi * splitHz / sampleRate);
    for (int k = 0; k < 4; ++k) {
        const double q = 1.0 / (2.0 * std::cos(std::numbers::pi * (2.0 * k + 1.0) / 16.0));
        const double norm = 1.0 / (1.0 + w / q + w * w);
        const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
        const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;
        double s1 = 0.0, s2 = 0.0;
        for (double& v : y) {
            const double out = b0 * v + s1;
            s1 = b1 * v - a1 * out + s2;
            s2 = b2 * v - a2 * out;
            v = out;
        }
    }
    const auto window = std::max<size_t>(1, static_cast<size_t>(windowSeconds * sampleRate));
    if (from + window > count)
        return -300.0;
    double sum = 0.0;
    for (size_t i = from; i < from + window; ++i)
        sum += y[i] * y[i];
    double loudest = sum;
    for (size_t i = from + window; i < count; ++i) {
        sum += y[i] * y[i] - y[i - window] * y[i - window];
        loudest = std::max(loudest, sum);
    }
    return 10.0 * std::log10(std::max(2.0 * loudest / static_cast<double>(window), 1e-30));
}

// Power per third-octave band (dB) of the whole signal, for the bands whose centres run
// from fromHz to toHz (base-2 centres: 1000 x 2^(k/3)).
inline std::vector<double> thirdOctaveLevelsDb(const std::vector<float>& x, double sampleRate, double fromHz,
                                               double toHz)
{
    const std::vector<double> amp = amplitudeSpectrum(x.data(), x.size());
    const double binHz = sampleRate / static_cast<double>(x.size());
    std::vector<double> levels;
    for (int k = static_cast<int>(std::floor(3.0 * std::log2(fromHz / 1000.0) + 0.5));; ++k) {
        const double centre = 1000.0 * std::exp2(k / 3.0);
        if (centre > toHz * 1.01)
            break;
        const auto from = static_cast<size_t>(centre * std::exp2(-1.0 / 6.0) / binHz + 0.5);
        const auto to = static_cast<size_t>(centre * std::exp2(1.0 / 6.0) / binHz + 0.5);
        levels.push_back(10.0 * std::log10(bandPower(amp, from, to) + 1e-30));
    }
    return levels;
}

// Reverberation time (seconds to fall by 60 dB) of an impulse response: Schroeder's
// backward-integrated energy decay, with a least-squares line through the part between
// fromDb and toDb below its start.
inline double decayTime(const std::vector<float>& ir, double sampleRate, double fromDb = -5.0, double toDb = -45.0)
{
    std::vector<double> remaining(ir.size() + 1, 0.0);
    for (size_t n = ir.size(); n-- > 0;)
        remaining[n] = remaining[n + 1] + static_cast<double>(ir[n]) * ir[n];
    double st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0;
    int count = 0;
    for (size_t n = 0; n < ir.size(); ++n) {
        const double db = 10.0 * std::log10(remaining[n] / remaining[0] + 1e-300);
        if (db > fromDb || db < toDb)
            continue;
        const double t = static_cast<double>(n) / sampleRate;
        st += t;
        sd += db;
        stt += t * t;
        std_ += t * db;
        ++count;
    }
    const double slope = (count * std_ - st * sd) / (count * stt - st * st);   // dB per second
    return -60.0 / slope;
}

// The largest normalized cross-correlation of a and b over lags of up to maxLag samples
// either way, from sample `from` on (1: one is a scaled, shifted copy of the other).
inline double peakCorrelation(const std::vector<float>& a, const std::vector<float>& b, size_t from, int maxLag)
{
    double ea = 0.0, eb = 0.0;
    for (size_t n = from; n < a.size(); ++n) {
        ea += static_cast<double>(a[n]) * a[n];
        eb += static_cast<double>(b[n]) * b[n];
    }
    double best = 0.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double c = 0.0;
        for (size_t n = from + static_cast<size_t>(maxLag); n + static_cast<size_t>(maxLag) < a.size(); ++n)
            c += static_cast<double>(a[n]) * b[static_cast<size_t>(static_cast<long>(n) + lag)];
        best = std::max(best, std::fabs(c) / std::sqrt(ea * eb + 1e-300));
    }
    return best;
}

// Pitch of a periodic signal from the normalised autocorrelation peak nearest the
// expected period (within a quarter of it), refined by a parabola. Unlike a spectral
// peak it is not misled by the sidebands a crossfading pitch shifter leaves on a tone.
inline double periodicPitch(const float* x, size_t n, double sampleRate, double expectedHz)
{
    const double period = sampleRate / expectedHz;
    const int lo = static_cast<int>(period / 1.25), hi = static_cast<int>(period * 1.25) + 1;
    const size_t m = n - static_cast<size_t>(hi) - 2;
    std::vector<double> r(static_cast<size_t>(hi) + 2);
    for (int lag = lo - 1; lag <= hi + 1; ++lag) {
        double s = 0.0, e0 = 0.0, e1 = 0.0;
        for (size_t t = 0; t < m; ++t) {
            s += static_cast<double>(x[t]) * x[t + lag];
            e0 += static_cast<double>(x[t]) * x[t];
            e1 += static_cast<double>(x[t + lag]) * x[t + lag];
        }
        r[static_cast<size_t>(lag)] = s / std::sqrt(e0 * e1);
    }
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[lag] > r[best])
            best = lag;
    const double d = r[best - 1] - 2.0 * r[best] + r[best + 1];
    const double offset = d < 0.0 ? 0.5 * (r[best - 1] - r[best + 1]) / d : 0.0;
    return sampleRate / (best + offset);
}

// Sample n of a band-limited sawtooth (harmonics below limitHz) of the given amplitude
// of its fundamental.
inline float sawtoothSample(double freqHz, double limitHz, double amplitude, double sampleRate, size_t n)
{
    double x = 0.0;
    for (int h = 1; h * freqHz < limitHz; ++h)
        x += std::sin(kTwoPi * freqHz * h * static_cast<double>(n) / sampleRate) / h;
    return static_cast<float>(amplitude * x);
}

// Flush-to-zero and denormals-are-zero while in scope, as around the engine.
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr(saved_); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    unsigned saved_;
};

} // namespace testsupport
