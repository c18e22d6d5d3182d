// The output meters and the analyzer of the built bundle's editor while the host plays a
// known signal: a 3 kHz tone in the mid (amplitude 0.4) and a 6 kHz tone in the side
// (0.2), passed dry. Read from the window's pixels as the user sees them: the meter bars
// at the tones' peak levels, the envelope at their RMS, the spectrum's bars in the bands
// of the tones at their levels, for mid and side through the analyzer's buttons; and
// everything at rest, no longer repainted, once the audio stops.
#include "HostedEditor.h"

#include "core/DisplayParamIds.h"
#include "core/ParamIds.h"
#include "host/LiveAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;
namespace vst3 = radiruzadir::vadorudeda::vst3;

constexpr double kRate = 48000.0;
constexpr double kMidHz = 3000.0, kMidAmplitude = 0.4;
constexpr double kSideHz = 6000.0, kSideAmplitude = 0.2;

// The meters' and the spectrum's scale: -60 dBFS at 0, +6 dBFS at 1.
double levelLaw(double amplitude)
{
    return (20.0 * std::log10(amplitude) + 60.0) / 66.0;
}

// The analyzer's band (of 32, logarithmic from 20 Hz to 20 kHz) that holds a frequency.
int bandOf(double hz)
{
    return static_cast<int>(32.0 * std::log(hz / 20.0) / std::log(1000.0));
}

struct Rgb
{
    int r, g, b;
};
Rgb rgb(std::uint32_t p)
{
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
// The mid colour (blue) and the side colour (violet) of the meters and the analyzer.
bool isMidColour(std::uint32_t p)
{
    const Rgb c = rgb(p);
    return c.b > 180 && c.g > 100 && c.r < 120;
}
bool isSideColour(std::uint32_t p)
{
    const Rgb c = rgb(p);
    return c.b > 180 && c.r > 130 && c.g < 140;
}

class OutputMetersTest : public HostedEditorTest
{
protected:
    void SetUp() override
    {
        HostedEditorTest::SetUp();
        const auto meterView = layout.find("view", "custom-view-name", "StereoPeakMeter");
        const auto analyzerView = layout.find("view", "custom-view-name", "OutputAnalyzer");
        ASSERT_TRUE(meterView && analyzerView);
        meter = meterView->rect;
        analyzer = analyzerView->rect;
        openEditor();
        window->size(width, height);
        scale = zoom();
    }

    // A pixel of a capture at a point of the design (the window keeps its size here).
    std::uint32_t pixel(const std::vector<std::uint32_t>& pixels, double designX, double designY) const
    {
        const int x = static_cast<int>(std::lround(designX * scale));
        const int y = static_cast<int>(std::lround(designY * scale));
        return pixels[static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    }

    // How high (design pixels) a column of a colour rises above a floor: the highest
    // pixel of the colour, stepping up one window pixel at a time from just above the
    // floor; 0 when there is none.
    template <typename IsColour>
    double columnHeight(const std::vector<std::uint32_t>& pixels, double designX, double floor, double limit,
                        IsColour isColour) const
    {
        double top = floor;
        for (double y = floor - 2.0; y > floor - limit; y -= 1.0 / scale)
            if (isColour(pixel(pixels, designX, y)))
                top = y;
        return floor - top;
    }

    // The four meter bars: their fill heights as levels (S, M, M, S).
    std::array<double, 4> meterLevels(const std::vector<std::uint32_t>& pixels) const
    {
        const double bw = (meter.width - 14.0) / 4.0;
        const double top = meter.top + 16.0, bottom = meter.top + meter.height - 4.0;
        const double h = bottom - top - 1.0;
        std::array<double, 4> levels{};
        for (int k = 0; k < 4; ++k) {
            const bool side = k == 0 || k == 3;
            const double x = meter.left + 4.0 + k * (bw + 2.0) + bw / 2.0;
            // Amber and red zones count too (a loud signal).
            const auto isBar = [&](std::uint32_t p) {
                const Rgb c = rgb(p);
                return (side ? isSideColour(p) : isMidColour(p)) || (c.r > 230 && c.g > 50 && c.b < 100);
            };
            levels[k] = columnHeight(pixels, x, bottom, h + 1.0, isBar) / h;
        }
        return levels;
    }

    // The analyzer's plot.
    double plotLeft() const { return analyzer.left + 10.0; }
    double plotRight() const { return analyzer.left + analyzer.width - 10.0; }
    double plotTop() const { return analyzer.top + 34.0; }
    double plotBottom() const { return analyzer.top + analyzer.height - 20.0; }
    double plotHeight() const { return plotBottom() - plotTop(); }

    // The envelope line's height above the centre line as a fraction of 0.45 of the
    // plot (its RMS value): in each of a dozen columns the row that shows the most of the
    // signal's colour (blue over red for the mid, red and blue over green for the side;
    // the thin line is blended with the background), their median.
    std::optional<double> envelopeValue(const std::vector<std::uint32_t>& pixels, bool side) const
    {
        const double centre = (plotTop() + plotBottom()) / 2.0;
        std::vector<double> rows;
        for (int column = 0; column < 12; ++column) {
            const double x = plotLeft() + (0.15 + 0.06 * column) * (plotRight() - plotLeft());
            double bestY = 0.0;
            int best = 0;
            for (double y = plotTop() + 1.0; y < plotBottom(); y += 1.0 / scale) {
                const Rgb c = rgb(pixel(pixels, x, y));
                const int score = side ? (c.r + c.b) / 2 - c.g : c.b - c.r;
                if (score > best) {
                    best = score;
                    bestY = y;
                }
            }
            if (best > 50)
                rows.push_back(bestY);
        }
        if (rows.size() < 8)
            return std::nullopt;
        std::sort(rows.begin(), rows.end());
        return (centre - rows[rows.size() / 2]) / (0.45 * plotHeight());
    }

    // The spectrum's 32 bars as levels.
    std::array<double, 32> spectrum(const std::vector<std::uint32_t>& pixels, bool side) const
    {
        const double bw = (plotRight() - plotLeft()) / 32.0;
        std::array<double, 32> bars{};
        for (int i = 0; i < 32; ++i)
            bars[i] = columnHeight(pixels, plotLeft() + (i + 0.5) * bw, plotBottom(), plotHeight() + 1.0,
                                   side ? isSideColour : isMidColour) /
                      plotHeight();
        return bars;
    }

    void clickAnalyzerButton(bool modeButton)
    {
        const double right = analyzer.left + analyzer.width;
        clickAt(modeButton ? right - 20.0 : right - 50.0, analyzer.top + 17.0);
    }

    DesignRect meter, analyzer;
    int width = 0, height = 0;
    double scale = 1.0;
};

}   // namespace

TEST_F(OutputMetersTest, MetersAndAnalyzerShowTheSignalAndRestWhenItStops)
{
    LiveAudio audio(*loaded.plugin, kRate);
    std::string error;
    ASSERT_TRUE(audio.start(
        [](float* l, float* r, int n, std::int64_t position) {
            for (int i = 0; i < n; ++i) {
                const double t = static_cast<double>(position + i) / kRate;
                const double mid = kMidAmplitude * std::sin(2.0 * std::numbers::pi * kMidHz * t);
                const double side = kSideAmplitude * std::sin(2.0 * std::numbers::pi * kSideHz * t);
                l[i] = static_cast<float>(mid + side);
                r[i] = static_cast<float>(mid - side);
            }
        },
        error))
        << error;
    audio.deliverOn(&window->runLoop());
    // Dry only, as the "Wet Mix" knob sends it to the playing processor.
    controller()->setParamNormalized(kWetMix, 0.0);
    loaded.plugin->handler().performEdit(0, 0.0);

    // Meters: each bar at its signal's peak level (within a window pixel and a half).
    const double h = meter.height - 21.0;
    const double tolerance = 1.5 / scale / h;
    const std::array<double, 4> expectedLevels = {levelLaw(kSideAmplitude), levelLaw(kMidAmplitude),
                                                  levelLaw(kMidAmplitude), levelLaw(kSideAmplitude)};
    std::array<double, 4> levels{};
    const auto metersShow = [&] {
        levels = meterLevels(capture());
        for (int k = 0; k < 4; ++k)
            if (std::abs(levels[k] - expectedLevels[k]) > tolerance)
                return false;
        return true;
    };
    EXPECT_TRUE(window->pumpUntil(metersShow, milliseconds(15000)))
        << "meters S, M, M, S at " << levels[0] << ", " << levels[1] << ", " << levels[2] << ", " << levels[3]
        << " instead of " << expectedLevels[0] << ", " << expectedLevels[1];

    // Envelope: the RMS of each signal (a steady tone: amplitude / sqrt 2), mid, then side.
    const double envelopeTolerance = 1.5 / scale / (0.45 * plotHeight());
    for (const bool side : {false, true}) {
        SCOPED_TRACE(side ? "side envelope" : "mid envelope");
        if (side)
            clickAnalyzerButton(false);
        const double rms = (side ? kSideAmplitude : kMidAmplitude) / std::sqrt(2.0);
        std::optional<double> value;
        EXPECT_TRUE(window->pumpUntil(
            [&] {
                value = envelopeValue(capture(), side);
                return value && std::abs(*value - rms) < envelopeTolerance;
            },
            milliseconds(10000)))
            << "envelope at " << value.value_or(-1.0) << " instead of " << rms;
    }

    // While the envelope shows, the spectrum is not computed: its bands stay at zero.
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(controller()->getParamNormalized(vst3::kParamOutputMidBand + i), 0.0) << "mid band " << i;
        EXPECT_EQ(controller()->getParamNormalized(vst3::kParamOutputSideBand + i), 0.0) << "side band " << i;
    }

    // Spectrum: the tone's band at its level, the others (far from it) near the floor.
    clickAnalyzerButton(true);
    for (const bool side : {true, false}) {
        SCOPED_TRACE(side ? "side spectrum" : "mid spectrum");
        if (!side)
            clickAnalyzerButton(false);
        const int band = bandOf(side ? kSideHz : kMidHz);
        const double level = levelLaw(side ? kSideAmplitude : kMidAmplitude);
        std::array<double, 32> bars{};
        const bool shows = window->pumpUntil(
            [&] {
                bars = spectrum(capture(), side);
                return std::abs(bars[band] - level) < 2.0 / scale / plotHeight();
            },
            milliseconds(10000));
        EXPECT_TRUE(shows) << "band " << band << " at " << bars[band] << " instead of " << level;
        for (int i = 0; i < 32; ++i) {
            if (std::abs(i - band) > 1) {
                EXPECT_LT(bars[i], 0.1) << "band " << i;
            }
        }
    }
    saveScreenshot("output-meters-running.png");
    // While the spectrum shows, the envelope is not computed: it stays flat.
    for (std::uint32_t i = 0; i < 128; ++i)
        EXPECT_EQ(controller()->getParamNormalized(vst3::kParamOutputWave + i), 0.5) << "mid envelope " << i;

    // The audio stops: the meters fall, the bars go and the panel comes to rest; then
    // nothing there is repainted.
    audio.stop();
    DesignRect both{std::min(meter.left, analyzer.left), analyzer.top, analyzer.width,
                    meter.top + meter.height - analyzer.top};
    const auto panel = [&] {
        const auto pixels = capture();
        std::vector<std::uint32_t> out;
        for (double y = both.top; y < both.top + both.height; y += 1.0 / scale)
            for (double x = both.left; x < both.left + both.width; x += 1.0 / scale)
                out.push_back(pixel(pixels, x, y));
        return out;
    };
    const auto atRest = [&] {
        const auto pixels = capture();
        const auto meters = meterLevels(pixels);
        const auto bars = spectrum(pixels, false);
        if (*std::max_element(meters.begin(), meters.end()) > 0.0 || *std::max_element(bars.begin(), bars.end()) > 0.0)
            return false;
        const auto before = panel();
        window->pump(milliseconds(500));
        return panel() == before;
    };
    EXPECT_TRUE(window->pumpUntil(atRest, milliseconds(20000))) << "the meters or the spectrum kept moving";
    ASSERT_TRUE(window->recordDamage());
    window->pump(milliseconds(300));
    window->takeDamage();
    window->pump(milliseconds(1000));
    int left = 0, top = 0, right = 0, bottom = 0;
    toWindow(both.left, both.top, left, top);
    toWindow(both.left + both.width, both.top + both.height, right, bottom);
    for (const auto& r : window->takeDamage()) {
        EXPECT_TRUE(r.x + r.width <= left || r.x >= right || r.y + r.height <= top || r.y >= bottom)
            << "repainted at " << r.x << "," << r.y << " " << r.width << " x " << r.height;
    }
}
