// The analyzer's measurement of one capture: band edges per sample rate, band levels of
// known sines, mid/side RMS, and the reply frame's layout.
#include "core/DisplayLaws.h"
#include "core/OutputSpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

using Analyzer = OutputSpectrumAnalyzer;

std::unique_ptr<CaptureSlot> sineSlot(double rate, double frequency, double left, double right)
{
    auto slot = std::make_unique<CaptureSlot>();
    slot->sampleRate = rate;
    for (int i = 0; i < CaptureSlot::kLength; ++i) {
        const double s = std::sin(2.0 * M_PI * frequency * i / rate);
        slot->left[i] = static_cast<float>(left * s);
        slot->right[i] = static_cast<float>(right * s);
    }
    return slot;
}

int bandOf(const Analyzer& analyzer, int bin)
{
    for (int j = 0; j < Analyzer::kBands; ++j)
        if (analyzer.bandFirstBin(j) <= bin && bin <= analyzer.bandLastBin(j))
            return j;
    return -1;
}

constexpr int kStereo = 2 * Analyzer::kRmsValues;
constexpr int kMid = kStereo + Analyzer::kBands;
constexpr int kSide = kMid + Analyzer::kBands;

}   // namespace

TEST(OutputSpectrumAnalyzer, BandsSpan20HzToTheTopOfTheRange)
{
    auto analyzer = std::make_unique<Analyzer>();
    struct Case { double rate; double top; };
    for (const Case c : {Case{48000, 20000}, Case{22050, 11025}, Case{8000, 4000}, Case{384000, 20000}}) {
        SCOPED_TRACE(c.rate);
        ASSERT_TRUE(analyzer->analyse(*sineSlot(c.rate, 100, 0, 0)));
        const double hzPerBin = c.rate / 4096;
        EXPECT_LE(analyzer->bandFirstBin(0) * hzPerBin, 20.0 + hzPerBin);
        EXPECT_GE(analyzer->bandFirstBin(0), 1);
        EXPECT_NEAR(analyzer->bandLastBin(31) * hzPerBin, c.top, hzPerBin);
        for (int j = 0; j < 32; ++j) {
            EXPECT_LE(analyzer->bandFirstBin(j), analyzer->bandLastBin(j)) << j;
            EXPECT_LE(analyzer->bandLastBin(j), 2048) << j;
            if (j > 0) {
                EXPECT_LE(analyzer->bandFirstBin(j), analyzer->bandLastBin(j - 1) + 1) << j;   // no gaps
            }
        }
        const Analyzer::Frame frame = analyzer->frame();
        EXPECT_FLOAT_EQ(frame[352], static_cast<float>(4096000.0 / c.rate));
        EXPECT_FLOAT_EQ(frame[353], static_cast<float>(c.top));
        EXPECT_FLOAT_EQ(frame[354], static_cast<float>(c.rate));
    }
}

// A full-scale sine reads about 1 (0.91 on the level law) in the band that holds it, and
// nothing far from it; in phase it is all mid, in opposite phase all side.
TEST(OutputSpectrumAnalyzer, FullScaleSineFillsItsBand)
{
    auto analyzer = std::make_unique<Analyzer>();
    const double rate = 48000;
    const int bin = 85;   // 996 Hz, on a bin
    const double fullScale = levelToMeterNorm(1.0);
    ASSERT_NEAR(fullScale, 60.0 / 66.0, 1e-12);

    ASSERT_TRUE(analyzer->analyse(*sineSlot(rate, bin * rate / 4096, 1.0, 1.0)));
    Analyzer::Frame frame = analyzer->frame();
    const int band = bandOf(*analyzer, bin);
    ASSERT_GE(band, 0);
    EXPECT_NEAR(frame[kStereo + band], fullScale, 1e-3);
    EXPECT_NEAR(frame[kMid + band], fullScale, 1e-3);
    EXPECT_EQ(frame[kSide + band], 0.0f);
    EXPECT_EQ(frame[kStereo + 2], 0.0f);    // below 30 Hz
    EXPECT_EQ(frame[kStereo + 31], 0.0f);   // near 20 kHz
    // A sine of amplitude 1 has an RMS of 1/sqrt(2) over whole periods; blocks of 32
    // samples hold about two thirds of one, so they scatter around it.
    double meanSquare = 0.0;
    for (int i = 0; i < Analyzer::kRmsValues; ++i)
        meanSquare += frame[static_cast<std::size_t>(i)] * frame[static_cast<std::size_t>(i)] / Analyzer::kRmsValues;
    EXPECT_NEAR(std::sqrt(meanSquare), std::sqrt(0.5), 1e-3);

    // Opposite phase, half amplitude, between two bins.
    ASSERT_TRUE(analyzer->analyse(*sineSlot(rate, 5000.5 * rate / 4096 / 4.0, 0.5, -0.5)));
    frame = analyzer->frame();
    const int sideBand = bandOf(*analyzer, 1250);
    EXPECT_NEAR(frame[kSide + sideBand], levelToMeterNorm(0.5), 0.02);   // scalloping is under 1.5 dB
    EXPECT_EQ(frame[kMid + sideBand], 0.0f);
    for (int i = 0; i < Analyzer::kRmsValues; ++i)
        ASSERT_EQ(frame[static_cast<std::size_t>(i)], 0.0f) << i;   // no mid at all
}

TEST(OutputSpectrumAnalyzer, RmsOfBlocksAndSilence)
{
    auto analyzer = std::make_unique<Analyzer>();
    auto slot = std::make_unique<CaptureSlot>();
    slot->sampleRate = 44100;
    for (int i = 0; i < 4096; ++i) {
        slot->left[i] = i < 2048 ? 0.5f : 0.0f;
        slot->right[i] = i < 2048 ? 0.25f : 0.0f;
    }
    slot->left[4000] = std::numeric_limits<float>::quiet_NaN();   // counts as 0
    ASSERT_TRUE(analyzer->analyse(*slot));
    Analyzer::Frame frame = analyzer->frame();
    for (int b = 0; b < 128; ++b) {
        EXPECT_FLOAT_EQ(frame[static_cast<std::size_t>(b)], b < 64 ? 0.375f : 0.0f) << b;
        EXPECT_FLOAT_EQ(frame[static_cast<std::size_t>(128 + b)], b < 64 ? 0.125f : 0.0f) << b;
    }

    std::memset(slot->left, 0, sizeof slot->left);
    std::memset(slot->right, 0, sizeof slot->right);
    ASSERT_TRUE(analyzer->analyse(*slot));
    frame = analyzer->frame();
    for (int i = 0; i < 352; ++i)
        ASSERT_EQ(frame[static_cast<std::size_t>(i)], 0.0f) << i;
}

TEST(OutputSpectrumAnalyzer, OnlyThePartsAskedForAreComputed)
{
    // A 1 kHz tone: the envelope alone leaves every band at zero, the spectrum alone every
    // RMS value; each part is what the whole analysis gives.
    auto slot = sineSlot(48000.0, 1000.0, 0.5, 0.25);
    auto analyzer = std::make_unique<Analyzer>();
    ASSERT_TRUE(analyzer->analyse(*slot));
    const Analyzer::Frame whole = analyzer->frame();
    ASSERT_GT(whole[0], 0.1f);
    ASSERT_GT(*std::max_element(whole.begin() + kMid, whole.begin() + kMid + Analyzer::kBands), 0.5f);

    ASSERT_TRUE(analyzer->analyse(*slot, kAnalyzerEnvelope));
    Analyzer::Frame part = analyzer->frame();
    for (int i = 0; i < kAnalyzerFrameFloats; ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(part[at], i < kStereo || i >= kSide + Analyzer::kBands ? whole[at] : 0.0f) << "envelope, " << i;
    }
    ASSERT_TRUE(analyzer->analyse(*slot, kAnalyzerSpectrum));
    part = analyzer->frame();
    for (int i = 0; i < kAnalyzerFrameFloats; ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(part[at], i >= kStereo ? whole[at] : 0.0f) << "spectrum, " << i;
    }
}

TEST(OutputSpectrumAnalyzer, FrameIsLittleEndianFloats)
{
    Analyzer::Frame frame{};
    frame[0] = 1.0f;          // 0x3F800000
    frame[354] = -2.5f;       // 0xC0200000
    AnalyzerFrameBytes bytes{};
    encodeAnalyzerFrame(frame, bytes);
    ASSERT_EQ(bytes.size(), 1420u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[3], 0x3F);
    EXPECT_EQ(bytes[2], 0x80);
    EXPECT_EQ(bytes[1416 + 3], 0xC0);
    EXPECT_EQ(bytes[1416 + 2], 0x20);

    AnalyzerFrame back{};
    decodeAnalyzerFrame(bytes.data(), back);
    EXPECT_EQ(back, frame);
}
