// The three formant filters of the Forge layers, measured: their magnitude responses
// against the cookbook peaking sections their settings call for, their crossfade with
// the dry signal, the glide to a new setting, and a reset that keeps the setting.
#include "dsp/creative/FormantShifter.h"
#include "dsp/creative/ThroatFilter.h"
#include "dsp/creative/VowelFilter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr double kLowRate = 8000.0;

struct Peak
{
    double freq, q, gainDb;
};

// The audio-EQ cookbook peaking section, evaluated at f.
std::complex<double> peaking(const Peak& s, double f, double rate)
{
    const double A = std::pow(10.0, s.gainDb / 40.0);
    const double w0 = testsupport::kTwoPi * s.freq / rate;
    const double alpha = std::sin(w0) / (2.0 * s.q);
    const std::complex<double> z1 = std::polar(1.0, -testsupport::kTwoPi * f / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = (1.0 + alpha * A) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * A) * z2;
    const std::complex<double> den = (1.0 + alpha / A) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / A) * z2;
    return num / den;
}

// |dry + (sections - dry) x wet| in dB.
double expectedDb(const std::vector<Peak>& sections, double wet, double f, double rate = kRate)
{
    std::complex<double> h = 1.0;
    for (const Peak& s : sections)
        h *= peaking(s, f, rate);
    return testsupport::toDb(std::abs(1.0 - wet + wet * h));
}

// Gain in dB of `process` for a sine at f, once the filter has settled on its setting.
template <typename Filter>
double measuredDb(Filter filter, double f)
{
    const std::size_t settle = 8000, measure = 4096;
    const auto x = testsupport::makeSine(f, filter.sampleRate, settle + measure, 0.25);
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        float l = x[i], r = x[i];
        filter.process(&l, &r);
        y[i] = l;
        EXPECT_EQ(l, r);
    }
    return testsupport::toDb(testsupport::fitSine(y.data() + settle, measure, f, filter.sampleRate).amplitude / 0.25);
}

template <typename Filter>
Filter preparedWithTarget(float target, double rate = kRate)
{
    Filter filter;
    filter.sampleRate = rate;
    filter.prepare();
    filter.target = target;
    return filter;
}

// The sections each setting calls for; frequencies limited to a share of the rate.
std::vector<Peak> shifterSections(double semitones, double rate = kRate)
{
    const double hz[5] = {350, 700, 1250, 2350, 3400}, db[5] = {4.5, 5.5, 5, 4, 3};
    std::vector<Peak> s;
    for (int k = 0; k < 5; ++k) {
        s.push_back({std::min(hz[k], 0.4 * rate), 0.85, -db[k]});
        s.push_back({std::max(75.0, std::min(hz[k] * std::exp2(semitones / 12.0), 0.42 * rate)), 0.9, db[k]});
    }
    return s;
}

std::vector<Peak> throatSections(double b)
{
    const double q = 0.8 + 0.45 * std::fabs(b);
    return {{230 + 115 * b, q, 3.8 * b}, {720 - 240 * b, q, -2.6 * b}, {1820 + 300 * b, q, 2 * b}};
}

std::vector<Peak> vowelSections(double a, double rate = kRate)
{
    const double A[4] = {320, 900, 1900, 3100}, B[4] = {800, 1350, 2600, 3600};
    const double t = (a + 1) / 2;
    std::vector<Peak> s;
    for (int k = 0; k < 4; ++k)
        s.push_back({std::min(A[k] + t * (B[k] - A[k]), 0.4 * rate), k == 0 ? 0.7 : 1.15,
                     std::fabs(a) * (k < 3 ? 3.8 : -2.0)});
    return s;
}

}   // namespace

// Responses at 48 kHz, and at 8 kHz where the shifter's boosts stop at 0.42 and the
// vowel bands at 0.4 of the rate.
TEST(FormantFilters, ResponsesFollowTheirSettings)
{
    struct Case
    {
        const char* name;
        std::function<double(double)> measure;   // dB at f
        std::vector<Peak> sections;
        double wet;
        double rate = kRate;
    };
    const Case cases[] = {
        {"shifter +12", [](double f) { return measuredDb(preparedWithTarget<FormantShifter>(12), f); },
         shifterSections(12), 1.0},
        {"shifter -12", [](double f) { return measuredDb(preparedWithTarget<FormantShifter>(-12), f); },
         shifterSections(-12), 1.0},
        {"shifter +2", [](double f) { return measuredDb(preparedWithTarget<FormantShifter>(2), f); },
         shifterSections(2), 0.5},
        {"throat +1", [](double f) { return measuredDb(preparedWithTarget<ThroatFilter>(1), f); }, throatSections(1),
         1.0},
        {"throat -0.2", [](double f) { return measuredDb(preparedWithTarget<ThroatFilter>(-0.2f), f); },
         throatSections(-0.2), 0.44},
        {"vowel -1", [](double f) { return measuredDb(preparedWithTarget<VowelFilter>(-1), f); }, vowelSections(-1),
         1.0},
        {"vowel +1", [](double f) { return measuredDb(preparedWithTarget<VowelFilter>(1), f); }, vowelSections(1),
         1.0},
        {"vowel +0.25", [](double f) { return measuredDb(preparedWithTarget<VowelFilter>(0.25f), f); },
         vowelSections(0.25), 0.5},
        {"shifter +12 at 8 kHz",
         [](double f) { return measuredDb(preparedWithTarget<FormantShifter>(12, kLowRate), f); },
         shifterSections(12, kLowRate), 1.0, kLowRate},
        {"vowel +1 at 8 kHz", [](double f) { return measuredDb(preparedWithTarget<VowelFilter>(1, kLowRate), f); },
         vowelSections(1, kLowRate), 1.0, kLowRate},
    };
    for (const Case& c : cases) {
        double largest = 0.0;
        for (double f : {120.0, 175.0, 350.0, 500.0, 700.0, 900.0, 1250.0, 1800.0, 2350.0, 2600.0, 3400.0, 4700.0,
                         6800.0, 10000.0}) {
            if (f > 0.45 * c.rate)
                continue;
            const double expected = expectedDb(c.sections, c.wet, f, c.rate);
            largest = std::max(largest, std::fabs(expected));
            EXPECT_NEAR(c.measure(f), expected, 0.05) << c.name << " at " << f << " Hz";
        }
        EXPECT_GT(largest, 0.25) << c.name;   // the setting measurably shapes the response
    }
}

// A setting of zero passes the signal bit for bit.
TEST(FormantFilters, NeutralSettingIsExact)
{
    FormantShifter shifter = preparedWithTarget<FormantShifter>(0);
    ThroatFilter throat = preparedWithTarget<ThroatFilter>(0);
    VowelFilter vowel = preparedWithTarget<VowelFilter>(0);
    const auto x = testsupport::makeSine(440.0, kRate, 2000, 0.7);
    for (float v : x) {
        float l = v, r = -v;
        shifter.process(&l, &r);
        throat.process(&l, &r);
        vowel.process(&l, &r);
        ASSERT_EQ(l, v);
        ASSERT_EQ(r, -v);
    }
}

// A new setting is reached in steps: the shifter needs 43 retunes of 128 samples from 0
// to 12 semitones, the throat and vowel filters 29 retunes of 96 samples from 0 to 1.
// A reset restarts the glide from neutral but keeps the setting, so a loaded project
// reaches its formant settings without any parameter change.
TEST(FormantFilters, GlideToTheSettingAndResetKeepsIt)
{
    const auto samplesToReach = [](auto& filter, float target) {
        for (int n = 1; n <= 20000; ++n) {
            float l = 0.1f, r = 0.1f;
            filter.process(&l, &r);
            if (filter.current == target)
                return n;
        }
        return -1;
    };
    FormantShifter shifter = preparedWithTarget<FormantShifter>(12);
    ThroatFilter throat = preparedWithTarget<ThroatFilter>(1);
    VowelFilter vowel = preparedWithTarget<VowelFilter>(-1);
    // The first retune happens on the first sample.
    EXPECT_EQ(samplesToReach(shifter, 12.0f), 42 * 128 + 1);
    EXPECT_EQ(samplesToReach(throat, 1.0f), 28 * 96 + 1);
    EXPECT_EQ(samplesToReach(vowel, -1.0f), 28 * 96 + 1);

    shifter.reset();
    throat.reset();
    EXPECT_EQ(shifter.target, 12.0f);
    EXPECT_EQ(shifter.current, 0.0f);
    EXPECT_EQ(shifter.wet, 0.0f);
    EXPECT_EQ(samplesToReach(shifter, 12.0f), 42 * 128 + 1);
    EXPECT_EQ(samplesToReach(throat, 1.0f), 28 * 96 + 1);
    EXPECT_NEAR(measuredDb(shifter, 6800.0), expectedDb(shifterSections(12), 1.0, 6800.0), 0.05);

    // Prepare starts from nothing, the setting included.
    shifter.prepare();
    EXPECT_EQ(shifter.target, 0.0f);
}
