// The live views of the built editor as a musician meets them, in a real X window with
// audio playing through the plug-in on an audio thread of the host: the spatial scope
// moves with the music and comes to rest when the host stops, the wet-bus EQ curve
// follows its settings, a drag of a band point or a cut marker edits its parameters
// through the host's gesture, and the M/S button swaps the panel's gain knobs.
// Screenshots go to build/screenshots/.
#include "HostedEditor.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "host/LiveAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;
using radiruzadir::vadorudeda::vst3::toNormalized;
using radiruzadir::vadorudeda::vst3::toPlain;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

class LiveViewsTest : public HostedEditorTest
{
protected:
    // A design rect as window pixels.
    struct Box
    {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Box toWindow(const DesignRect& r) const
    {
        Box b;
        HostedEditorTest::toWindow(r.left, r.top, b.left, b.top);
        HostedEditorTest::toWindow(r.left + r.width, r.top + r.height, b.right, b.bottom);
        return b;
    }

    // The wet-bus EQ view's plot (design pixels).
    DesignRect postPlot() const
    {
        const auto view = layout.find("view", "custom-view-name", "PostEqCurve");
        EXPECT_TRUE(view);
        return {view->rect.left + 10.0, view->rect.top + 34.0, view->rect.width - 20.0, view->rect.height - 54.0};
    }
    double postPlotX(double frequency) const
    {
        const DesignRect plot = postPlot();
        return plot.left + plot.width * std::log(frequency / 10.0) / std::log(3000.0);
    }

    std::vector<std::uint32_t> rawCapture(int& width) const
    {
        std::vector<std::uint32_t> pixels;
        int height = 0;
        EXPECT_TRUE(window->capture(pixels, width, height));
        return pixels;
    }

    // Pixels of the scope that differ between two captures, leaving out the turning globe.
    int scopeChanges(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width) const
    {
        const auto scope = layout.find("view", "custom-view-name", "OrbitScope");
        EXPECT_TRUE(scope);
        const Box box = toWindow(scope->rect);
        const double zoomed = 124.0 * zoom();
        const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
        int changed = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                if (std::fabs(x - cx) < zoomed && std::fabs(y - cy) < zoomed)
                    continue;
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                changed += compare({a[i]}, {b[i]}, 1).count;
            }
        return changed;
    }

    // Where the edited (mid) curve crosses the window column at design x: the mean row of
    // its bright blue pixels inside the plot, as a level in dB; NaN when there is none.
    double midCurveDbAt(double designX) const
    {
        int width = 0;
        const auto pixels = rawCapture(width);
        const DesignRect plot = postPlot();
        const Box box = toWindow(plot);
        int x = 0, unused = 0;
        HostedEditorTest::toWindow(designX, plot.top, x, unused);
        double sum = 0.0;
        int count = 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (b > 170 && b - r > 90 && g > 90 && g < 200) {
                sum += y;
                ++count;
            }
        }
        if (count == 0)
            return std::nan("");
        const double centre = (box.top + box.bottom) / 2.0;
        return (centre - sum / count) * 24.0 / (box.bottom - box.top);
    }

    void setParameter(Vst::ParamID id, double plain)
    {
        loaded.plugin->controller()->setParamNormalized(id, toNormalized(id, plain));
    }
    double plainOf(Vst::ParamID id) const { return toPlain(id, loaded.plugin->controller()->getParamNormalized(id)); }

    // A left-button drag in window pixels, in steps, as a hand moves a mouse.
    void drag(int fromX, int fromY, int toX, int toY)
    {
        window->moveMouse(fromX, fromY);
        window->pump(milliseconds(40));
        window->mouseButton(1, true);
        window->pump(milliseconds(40));
        for (int step = 1; step <= 5; ++step) {
            window->moveMouse(fromX + (toX - fromX) * step / 5, fromY + (toY - fromY) * step / 5);
            window->pump(milliseconds(30));
        }
        window->mouseButton(1, false);
        window->pump(milliseconds(80));
    }
};

}   // namespace

TEST_F(LiveViewsTest, ScopeMovesWithTheMusicAndComesToRestWhenTheHostStops)
{
    openEditor();
    LiveAudio audio(*loaded.plugin);
    std::string error;
    ASSERT_TRUE(audio.start(LiveAudio::demoSignal(48000.0), error)) << error;
    audio.deliverOn(&window->runLoop());
    window->pump(milliseconds(1500));
    int width = 0;
    const auto first = rawCapture(width);
    window->pump(milliseconds(200));
    const auto second = rawCapture(width);
    EXPECT_GT(scopeChanges(first, second, width), 200) << "the scope stands still while the music plays";
    saveScreenshot("editor-live-audio.png");

    // The host stops processing: the last published values stand, and the scope comes to
    // rest once its activity and the satellites have settled (a few seconds).
    audio.stop();
    auto previous = rawCapture(width);
    EXPECT_TRUE(window->pumpUntil(
        [&] {
            window->pump(milliseconds(300));
            auto now = rawCapture(width);
            const bool still = scopeChanges(previous, now, width) == 0;
            previous = std::move(now);
            return still;
        },
        milliseconds(9000)))
        << "the scope keeps animating old values";
}

TEST_F(LiveViewsTest, PostEqCurveFollowsItsSettings)
{
    openEditor();
    const DesignRect plot = postPlot();
    // Flat: the curve lies on the centre line everywhere.
    window->pump(milliseconds(200));
    for (const double f : {60.0, 1000.0, 7000.0})
        EXPECT_NEAR(midCurveDbAt(postPlotX(f)), 0.0, 1.0) << f << " Hz, flat";

    // +12 dB at 1 kHz; a low cut at 1600 Hz pulls 60 Hz below the plot.
    setParameter(kWetBusEQ1kHz, 12.0);
    window->pump(milliseconds(200));
    EXPECT_NEAR(midCurveDbAt(postPlotX(1000.0)), 12.0, 1.0);
    EXPECT_NEAR(midCurveDbAt(postPlotX(60.0)), 0.0, 1.0);
    setParameter(kWetBusLowCut, 1600.0);
    window->pump(milliseconds(200));
    EXPECT_NEAR(midCurveDbAt(postPlotX(60.0)), -12.0, 1.0);
    saveScreenshot("editor-post-eq.png");
    (void)plot;
}

TEST_F(LiveViewsTest, DraggingABandPointOrACutEditsThroughTheHostGesture)
{
    openEditor();
    const DesignRect plot = postPlot();
    auto& edits = loaded.plugin->handler().edits;

    // The mid band at 1 kHz sits on the centre line: drag it 20 px up and 30 px right.
    int x = 0, y = 0;
    HostedEditorTest::toWindow(postPlotX(1000.0), plot.centreY(), x, y);
    edits.clear();
    drag(x, y, x + 30, y - 20);
    const auto gain = editsOf(kWetBusEQ1kHz), frequency = editsOf(kPostEQMidFrequency2);
    ASSERT_GE(gain.size(), 3u);
    ASSERT_GE(frequency.size(), 3u);
    EXPECT_EQ(gain.front().kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(gain.back().kind, ComponentHandler::Edit::End);
    EXPECT_EQ(frequency.front().kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(frequency.back().kind, ComponentHandler::Edit::End);
    int begins = 0, ends = 0;
    for (const auto& e : edits) {
        begins += e.kind == ComponentHandler::Edit::Begin;
        ends += e.kind == ComponentHandler::Edit::End;
    }
    EXPECT_EQ(begins, 2);   // one gesture per parameter, nothing else edited
    EXPECT_EQ(ends, 2);
    const double z = zoom();
    EXPECT_NEAR(plainOf(kWetBusEQ1kHz), 20.0 / z * 24.0 / plot.height, 24.0 / plot.height / z * 1.5);
    const double expectedFrequency = 1000.0 * std::pow(3000.0, 30.0 / z / plot.width);
    EXPECT_NEAR(std::log(plainOf(kPostEQMidFrequency2) / expectedFrequency), 0.0, std::log(3000.0) * 1.5 / z / plot.width);

    // The low cut marker lies at the left end while off: drag it to the middle, then
    // back into the off zone.
    HostedEditorTest::toWindow(plot.left, plot.centreY() + plot.height / 4, x, y);
    int middle = 0, unused = 0;
    HostedEditorTest::toWindow(plot.centreX(), plot.centreY(), middle, unused);
    edits.clear();
    drag(x, y, middle, y);
    const auto cut = editsOf(kWetBusLowCut);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.front().kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(cut.back().kind, ComponentHandler::Edit::End);
    const double b = std::log(2.0) / std::log(3000.0);
    const double expectedCut = 10.0 * std::pow(3000.0, (1.0 - b) * (0.5 - 0.025) / 0.975 + b);
    EXPECT_NEAR(plainOf(kWetBusLowCut), expectedCut, expectedCut * 0.03);
    int left = 0;
    HostedEditorTest::toWindow(plot.left + 2.0, plot.centreY(), left, unused);
    drag(middle, y, left, y);
    EXPECT_EQ(plainOf(kWetBusLowCut), 0.0) << "the off zone switches the cut off";
    saveScreenshot("editor-post-eq-dragged.png");
}

TEST_F(LiveViewsTest, MidSideButtonSwapsTheGainKnobs)
{
    openEditor();
    // The mid and the side gain at 1 kHz share one place in the panel: turn them apart.
    setParameter(kWetBusEQ1kHz, 12.0);
    setParameter(kPostEQSideGain2, -12.0);
    window->pump(milliseconds(200));
    const auto knob = layout.find("view", "control-tag", "WetBusEQ1kHz_55", "BT8Knob");
    ASSERT_TRUE(knob);
    const Box knobBox = toWindow(knob->rect);
    auto knobPixels = [&] {
        int width = 0;
        const auto pixels = rawCapture(width);
        std::vector<std::uint32_t> region;
        for (int y = knobBox.top; y < knobBox.bottom; ++y)
            for (int x = knobBox.left; x < knobBox.right; ++x)
                region.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
        return region;
    };
    const auto mid = knobPixels();

    const auto view = layout.find("view", "custom-view-name", "PostEqCurve");
    ASSERT_TRUE(view);
    // The M/S button in the view's top right corner.
    auto click = [&] {
        clickAt(view->rect.left + view->rect.width - 20.0, view->rect.top + 17.0);
        window->pump(milliseconds(150));
    };
    click();
    const auto switched = editsOf(kPostEQViewSide);
    ASSERT_EQ(switched.size(), 3u);
    EXPECT_EQ(switched[0].kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(switched[1].kind, ComponentHandler::Edit::Perform);
    EXPECT_EQ(switched[1].value, 1.0);
    EXPECT_EQ(switched[2].kind, ComponentHandler::Edit::End);
    const auto side = knobPixels();
    EXPECT_GT(compare(mid, side, 1).count, 20) << "the side knob did not take the mid knob's place";
    saveScreenshot("editor-post-eq-side.png");
    click();
    EXPECT_EQ(compare(mid, knobPixels(), 1).count, 0) << "the mid knob did not come back";
}
