// The oversampler measured: round-trip passband flatness and delay, image rejection
// of the interpolator, alias rejection of the decimator, DC level and the factor-1
// pass-through.
#include "core/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kHostRate = 48000.0;
// Round-trip delay in host samples. The interpolator and decimator are linear-phase filters of
// 128·f+1 taps, and each delays by 64·f engine samples, which is 64 host samples. Together they
// give 128.
constexpr int kRoundTripDelay = 128;

// Complex amplitude of frequency f (Hz) in x at rate fs over a window that holds a
// whole number of its periods: |value| is the sine amplitude, arg its phase.
std::complex<double> toneAt(const std::vector<float>& x, std::size_t start, std::size_t length, double f, double fs)
{
    // Correlates x with e^(-j2πft/fs), using the absolute index start+i. Windows that start at the
    // same sample in two signals therefore give phases that can be compared directly.
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double phase = 2.0 * M_PI * f * static_cast<double>(start + i) / fs;
        sum += static_cast<double>(x[start + i]) * std::polar(1.0, -phase);
    }
    // The factor 2/length turns the correlation sum into the amplitude of a real sine. A sine of
    // amplitude 0.5 yields a magnitude of about 0.5.
    return 2.0 * sum / static_cast<double>(length);
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

std::vector<float> sine(double f, double fs, std::size_t n, double amplitude = 0.5)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * f * static_cast<double>(i) / fs));
    return x;
}

std::vector<float> upsample(PolyphaseOversampler& up, const std::vector<float>& x)
{
    const int f = up.factor();
    // Each input sample yields f consecutive outputs, written at offset i·f.
    std::vector<float> y(x.size() * static_cast<std::size_t>(f));
    for (std::size_t i = 0; i < x.size(); ++i)
        up.interpolate(x[i], y.data() + i * static_cast<std::size_t>(f));
    return y;
}

std::vector<float> downsample(PolyphaseOversampler& down, const std::vector<float>& y)
{
    const int f = down.factor();
    // Integer division drops any trailing samples that do not fill a whole frame of f.
    std::vector<float> x(y.size() / static_cast<std::size_t>(f));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = down.decimate(y.data() + i * static_cast<std::size_t>(f));
    return x;
}

std::vector<float> roundTrip(int factor, const std::vector<float>& x)
{
    // Two instances, so the interpolator and decimator each keep their own filter history.
    PolyphaseOversampler up, down;
    up.prepare(factor);
    down.prepare(factor);
    return downsample(down, upsample(up, x));
}

class Oversampler : public ::testing::TestWithParam<int>
{
};

}   // namespace

TEST_P(Oversampler, PrototypeHasUnityGainAndBranchesKeepTheLevel)
{
    PolyphaseOversampler os;
    os.prepare(GetParam());
    const int f = os.factor();
    // For example, factor 4 gives 513 taps.
    ASSERT_EQ(os.taps(), 128 * f + 1);
    const float* h = os.prototype();
    double sum = 0.0;
    for (int i = 0; i < os.taps(); ++i) {
        sum += h[i];
        EXPECT_EQ(h[i], h[os.taps() - 1 - i]) << "tap " << i;   // linear phase
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // Branch b holds taps b, b+f, b+2f and so on. Each branch, scaled by f, must sum to about 1 so
    // that every interpolated phase carries DC at the input level.
    for (int b = 0; b < f; ++b) {
        double branch = 0.0;
        for (int j = b; j < os.taps(); j += f)
            branch += f * static_cast<double>(h[j]);
        EXPECT_NEAR(branch, 1.0, 1e-3) << "branch " << b;
    }
}

TEST_P(Oversampler, RoundTripIsFlatAndDelaysByExactly128Samples)
{
    const int factor = GetParam();
    const std::size_t n = 48000;
    // An impulse comes back as a symmetric response centred on sample 128.
    std::vector<float> impulse(1024, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> response = roundTrip(factor, impulse);
    // The peak is found by magnitude, so a negative main lobe would also count.
    const auto peak = std::max_element(response.begin(), response.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - response.begin(), kRoundTripDelay);
    for (int k = 1; k < kRoundTripDelay; ++k)
        EXPECT_NEAR(response[kRoundTripDelay + k], response[kRoundTripDelay - k], 1e-6) << "lag " << k;
    // The sum of the impulse response is the DC gain of the whole chain.
    EXPECT_NEAR(std::accumulate(response.begin(), response.end(), 0.0), 1.0, 1e-5);

    // Tones across the audio band keep their level and arrive 128 samples late.
    for (double f : {50.0, 1000.0, 5000.0, 10000.0, 15000.0, 19000.0, 20000.0}) {
        SCOPED_TRACE("tone " + std::to_string(f) + " Hz");
        const std::vector<float> x = sine(f, kHostRate, n);
        const std::vector<float> y = roundTrip(factor, x);
        // 24000 samples are 0.5 s. Every listed frequency times 0.5 is an integer, so the window
        // holds whole periods, which toneAt needs.
        const std::size_t start = 1000, length = 24000;   // whole periods of every tone
        const auto in = toneAt(x, start, length, f, kHostRate);
        const auto out = toneAt(y, start, length, f, kHostRate);
        EXPECT_NEAR(db(std::abs(out) / std::abs(in)), 0.0, 0.001);
        double lag = std::arg(in / out) * kHostRate / (2.0 * M_PI * f);
        const double period = kHostRate / f;
        // Reduces a tone's measured phase difference to a delay in samples, and keeps only the
        // part left over after the expected 128 samples, modulo one period, folded into plus or
        // minus half a period. For example, a 20 kHz tone has a period of 2.4 samples. A phase
        // step only pins the delay modulo that period, so the impulse check above fixes the
        // absolute delay.
        lag = std::fmod(lag - kRoundTripDelay, period);
        if (lag > period / 2)
            lag -= period;
        if (lag < -period / 2)
            lag += period;
        EXPECT_NEAR(lag, 0.0, 1e-3);
    }

    // A constant keeps its value.
    const std::vector<float> y = roundTrip(factor, std::vector<float>(2048, 0.25f));
    // Starts at 600, well past the 128-sample delay and the start-up of both filters.
    for (std::size_t i = 600; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.25f, 2e-6f) << "sample " << i;
}

TEST_P(Oversampler, InterpolationRejectsImages)
{
    const int factor = GetParam();
    const double engineRate = kHostRate * factor;
    PolyphaseOversampler up;
    up.prepare(factor);
    for (double f : {1000.0, 10000.0, 20000.0}) {
        const std::vector<float> y = upsample(up, sine(f, kHostRate, 9600));
        // Skips 1024 host samples, expressed in engine samples.
        const std::size_t start = 1024 * static_cast<std::size_t>(factor);
        // 4800·factor engine samples are 100 ms at the engine rate, which is a whole number of
        // periods for each tone.
        const std::size_t length = 48 * 100 * static_cast<std::size_t>(factor);   // 100 ms
        const double wanted = std::abs(toneAt(y, start, length, f, engineRate));
        // 0.5 is the default amplitude of sine().
        EXPECT_NEAR(db(wanted / 0.5), 0.0, 0.001) << "tone " << f;
        for (int k = 1; k < factor; ++k) {
            // Images sit at k·48 kHz ± f. At factor 2 with f = 1 kHz they are 47 kHz and 49 kHz;
            // 49 kHz is at or above the 48 kHz engine Nyquist and is skipped.
            for (double image : {k * kHostRate - f, k * kHostRate + f}) {
                if (image >= engineRate / 2)
                    continue;
                const double level = db(std::abs(toneAt(y, start, length, image, engineRate)) / wanted);
                EXPECT_LT(level, -90.0) << "tone " << f << " image " << image;
            }
        }
    }
}

TEST_P(Oversampler, DecimationRejectsAliases)
{
    const int factor = GetParam();
    const double engineRate = kHostRate * factor;
    // Engine-rate tones above the host band, and where they would fold to.
    for (double f : {26000.0, 30000.0, 40000.0, 47000.0, 90000.0, 150000.0}) {
        // Tones at or above the engine Nyquist cannot be generated. At factor 2 the engine rate is
        // 96 kHz, so 90 kHz and 150 kHz are skipped.
        if (f >= engineRate / 2)
            continue;
        PolyphaseOversampler down;
        down.prepare(factor);
        const std::vector<float> x = downsample(down, sine(f, engineRate, 9600 * static_cast<std::size_t>(factor)));
        // Finds where the tone would alias at the host rate. For example, 90000 mod 48000 = 42000,
        // which is above 24000 and so folds to 6000 Hz.
        double folded = std::fmod(f, kHostRate);
        if (folded > kHostRate / 2)
            folded = kHostRate - folded;
        // 4800 host samples from sample 1000 make a 100 ms window, a whole number of periods for
        // each folded frequency.
        const double level = db(std::abs(toneAt(x, 1000, 4800, folded, kHostRate)) / 0.5);
        EXPECT_LT(level, -85.0) << "tone " << f << " folds to " << folded;
    }
}

// Names the instances 2x, 4x and 8x.
INSTANTIATE_TEST_SUITE_P(Factors, Oversampler, ::testing::Values(2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "x"; });

TEST(OversamplerFactor1, PassesSamplesThroughUnchanged)
{
    PolyphaseOversampler os;
    os.prepare(1);
    EXPECT_EQ(os.factor(), 1);
    for (float x : {0.0f, 1.0f, -0.37f, 1e-30f}) {
        // The sentinel 99 shows that interpolate really writes its output.
        float out = 99.0f;
        os.interpolate(x, &out);
        EXPECT_EQ(out, x);
        EXPECT_EQ(os.decimate(&x), x);
    }
}

TEST(OversamplerFactor, RequestsAreQuantised)
{
    PolyphaseOversampler os;
    // Requests round down to a power of two between 1 and 8. For example, 0 becomes 1, 7 becomes
    // 4, and 100 is capped at 8.
    for (auto [requested, expected] : {std::pair{0, 1}, {1, 1}, {3, 2}, {5, 4}, {7, 4}, {8, 8}, {100, 8}}) {
        os.prepare(requested);
        EXPECT_EQ(os.factor(), expected) << "requested " << requested;
    }
}
