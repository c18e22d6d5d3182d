// The TRANSIENT + TRIGGER page of the built bundle's editor used as a musician uses it:
// dragging the transient's duration point and clicking its tone track with the real
// mouse (the edits reach the host as gestures), the Lo-CPU notices of the transient
// panel, the trigger views and the analyzer after a click on "LO-CPU", and the live
// activity while audio plays, at rest once it stops.
#include "HostedEditor.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "host/LiveAudio.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;
using enum radiruzadir::vadorudeda::vst3::ParamId;

namespace {

class TransientPanelTest : public HostedEditorTest
{
protected:
    void SetUp() override
    {
        HostedEditorTest::SetUp();
        openEditor();
        const int page = pageIndex("TRANSIENT + TRIGGER");
        ASSERT_GE(page, 0);
        clickPageTab(page);
        const auto curve = pageViewRect("PageTransientTrigger", "custom-view-name", "TransientCurve");
        const auto envelope = pageViewRect("PageTransientTrigger", "custom-view-name", "TriggerEnvelope");
        const auto badgeView = layout.find("view", "custom-view-name", "CpuTriggerStatus");
        const auto analyzerView = layout.find("view", "custom-view-name", "OutputAnalyzer");
        ASSERT_TRUE(curve && envelope && badgeView && analyzerView);
        panel = *curve;
        trigger = *envelope;
        badge = badgeView->rect;
        analyzer = analyzerView->rect;
        window->size(width, height);
    }

    double normalized(Vst::ParamID id) const { return controller()->getParamNormalized(id); }
    double plain(Vst::ParamID id) const { return vst3::toPlain(id, normalized(id)); }

    // The panel's geometry in design pixels (its own rect's left + 18, width - 36, ...).
    double axisLeft() const { return panel.left + 18.0; }
    double axisWidth() const { return panel.width - 36.0; }
    double baseline() const { return panel.top + panel.height - 30.0; }
    double span() const { return panel.height - 162.0; }
    double range() const { return std::max(250.0, plain(kTransientAttack) + plain(kTransientDuration) + 25.0); }

    // The pixels of a design rect of a capture.
    std::vector<std::uint32_t> region(const std::vector<std::uint32_t>& pixels, const DesignRect& rect) const
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        toWindow(rect.left, rect.top, left, top);
        toWindow(rect.left + rect.width, rect.top + rect.height, right, bottom);
        std::vector<std::uint32_t> out;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width); ++x)
                out.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
        return out;
    }
    // How many pixels of a region show the Lo-CPU notice's red.
    static int redPixels(const std::vector<std::uint32_t>& pixels)
    {
        int count = 0;
        for (const std::uint32_t p : pixels) {
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            count += r > 200 && g < 100 && b < 100;
        }
        return count;
    }

    DesignRect panel, trigger, badge, analyzer;
    int width = 0, height = 0;
};

}   // namespace

TEST_F(TransientPanelTest, DraggingTheDurationPointEditsDurationAndThresholdThroughTheHost)
{
    const double duration = plain(kTransientDuration);
    const double threshold = normalized(kTransientThreshold);
    const double frozenRange = range();
    const double x = axisLeft() + (plain(kTransientAttack) + duration) / frozenRange * axisWidth();
    const double y = baseline() - threshold * span();
    int windowX = 0, windowY = 0;
    toWindow(x, y, windowX, windowY);
    window->moveMouse(windowX, windowY);
    window->pump(milliseconds(30));
    window->mouseButton(1, true);
    window->pump(milliseconds(40));
    for (int step = 0; step < 5; ++step) {
        window->moveMouseBy(8, -4);
        window->pump(milliseconds(25));
    }
    window->mouseButton(1, false);
    ASSERT_TRUE(window->pumpUntil(
        [&] {
            const auto edits = editsOf(kTransientThreshold);
            return !edits.empty() && edits.back().kind == ComponentHandler::Edit::End;
        },
        milliseconds(3000)));

    // One gesture each, the values rising with the pointer (right and up).
    for (const Vst::ParamID id : {kTransientDuration, kTransientThreshold}) {
        SCOPED_TRACE(id);
        const auto edits = editsOf(id);
        ASSERT_GE(edits.size(), 3u);
        EXPECT_EQ(edits.front().kind, ComponentHandler::Edit::Begin);
        EXPECT_EQ(edits.back().kind, ComponentHandler::Edit::End);
        double last = 0.0;
        for (std::size_t i = 1; i + 1 < edits.size(); ++i) {
            ASSERT_EQ(edits[i].kind, ComponentHandler::Edit::Perform);
            EXPECT_GE(edits[i].value, last);
            last = edits[i].value;
        }
    }
    // 40 window pixels right and 20 up: the milliseconds of that stretch of the axis,
    // the threshold by that share of the span.
    const double right = 40.0 / zoom(), up = 20.0 / zoom();
    EXPECT_NEAR(plain(kTransientDuration), duration + right / axisWidth() * frozenRange,
                1.0 / zoom() / axisWidth() * frozenRange);
    EXPECT_NEAR(normalized(kTransientThreshold), threshold + up / span(), 1.0 / zoom() / span());
    EXPECT_TRUE(editsOf(kTransientAttack).empty());
}

TEST_F(TransientPanelTest, TheAxisLabelsStandWhereThePointsOfTheirTimesAre)
{
    // The axis names its start, middle and end (half and the whole range). Find the
    // three labels in the window, drag the duration point onto the middle one and read
    // the time it sets: half the range.
    const auto pixels = settledCapture();
    int rowLeft = 0, rowTop = 0, rowRight = 0, rowBottom = 0;
    toWindow(axisLeft(), panel.top + panel.height - 23.0, rowLeft, rowTop);
    toWindow(axisLeft() + axisWidth(), panel.top + panel.height - 10.0, rowRight, rowBottom);
    std::vector<bool> inked(static_cast<std::size_t>(rowRight - rowLeft + 1), false);
    for (int y = rowTop; y <= rowBottom; ++y)
        for (int x = rowLeft; x <= rowRight; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (g > 140 && b > 140 && r < g)
                inked[static_cast<std::size_t>(x - rowLeft)] = true;
        }
    // Labels: runs of inked columns with gaps narrower than a word space between them.
    struct Label
    {
        int left, right;
    };
    std::vector<Label> labels;
    constexpr int kWordGap = 8;
    for (int x = 0; x < static_cast<int>(inked.size()); ++x) {
        if (!inked[static_cast<std::size_t>(x)])
            continue;
        if (!labels.empty() && x - labels.back().right <= kWordGap)
            labels.back().right = x;
        else
            labels.push_back({x, x});
    }
    ASSERT_EQ(labels.size(), 3u);
    for (Label& label : labels) {
        label.left += rowLeft;
        label.right += rowLeft;
    }
    const double frozenRange = range();
    // The first label starts at 0 ms, the last one ends at the end of the range: where
    // the default duration (1.5 + 140 ms of 250) stands, left of the last label.
    int zeroX = 0, endX = 0, unused = 0, durationX = 0;
    toWindow(axisLeft(), 0.0, zeroX, unused);
    toWindow(axisLeft() + axisWidth(), 0.0, endX, unused);
    toWindow(axisLeft() + (plain(kTransientAttack) + plain(kTransientDuration)) / frozenRange * axisWidth(), 0.0,
             durationX, unused);
    EXPECT_NEAR(labels[0].left, zeroX, 2);
    EXPECT_NEAR(labels[2].right, endX, 2);
    EXPECT_LT(durationX, labels[2].left);

    // The duration point onto the middle label's centre.
    const double y = baseline() - normalized(kTransientThreshold) * span();
    int pointX = 0, pointY = 0;
    toWindow(axisLeft() + (plain(kTransientAttack) + plain(kTransientDuration)) / frozenRange * axisWidth(), y, pointX,
             pointY);
    const int target = (labels[1].left + labels[1].right) / 2;
    window->moveMouse(pointX, pointY);
    window->pump(milliseconds(30));
    window->mouseButton(1, true);
    window->pump(milliseconds(40));
    for (int step = 1; step <= 4; ++step) {
        window->moveMouse(pointX + (target - pointX) * step / 4, pointY);
        window->pump(milliseconds(25));
    }
    window->mouseButton(1, false);
    window->pump(milliseconds(100));
    const double readMs = plain(kTransientAttack) + plain(kTransientDuration);
    const double msPerWindowPixel = frozenRange / axisWidth() / zoom();
    EXPECT_NEAR(readMs, frozenRange / 2.0, 3.0 * msPerWindowPixel)
        << "the point at the middle label reads " << readMs << " ms";
}

TEST_F(TransientPanelTest, ClickOnTheToneTrackSetsTheToneAtOnce)
{
    clickAt(axisLeft() + 0.25 * axisWidth(), panel.top + 48.0 + 4.0);
    const auto edits = editsOf(kTransientTone);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(edits[1].kind, ComponentHandler::Edit::Perform);
    EXPECT_EQ(edits[2].kind, ComponentHandler::Edit::End);
    EXPECT_NEAR(edits[1].value, 0.25, 1.0 / zoom() / axisWidth());
    EXPECT_NEAR(plain(kTransientTone), -6.0, 24.0 / zoom() / axisWidth());
}

TEST_F(TransientPanelTest, LoCpuNoticesAppearAndGo)
{
    const auto before = settledCapture();
    EXPECT_EQ(redPixels(region(before, badge)), 0);
    EXPECT_EQ(redPixels(region(before, trigger)), 0);
    const auto button = layout.find("view", "control-tag", "LoCPU_6117");
    ASSERT_TRUE(button);

    clickAt(button->rect.centreX(), button->rect.centreY());
    ASSERT_GT(normalized(kLoCpu), 0.5);
    EXPECT_TRUE(window->pumpUntil([&] { return redPixels(region(capture(), badge)) > 20; }, milliseconds(3000)))
        << "no Lo-CPU badge";
    const auto on = settledCapture();
    EXPECT_GT(redPixels(region(on, trigger)), 20) << "no notice in the trigger envelope";
    // The transient panel's header and the analyzer's title change to their notices.
    const DesignRect header{panel.left, panel.top, panel.width, 26.0};
    const DesignRect title{analyzer.left, analyzer.top, analyzer.width - 68.0, 24.0};
    EXPECT_NE(region(on, header), region(before, header)) << "no transient notice";
    EXPECT_NE(region(on, title), region(before, title)) << "no analyzer notice";
    saveScreenshot("transient-lo-cpu.png");

    clickAt(button->rect.centreX(), button->rect.centreY());
    ASSERT_LT(normalized(kLoCpu), 0.5);
    EXPECT_TRUE(window->pumpUntil([&] { return redPixels(region(capture(), badge)) == 0; }, milliseconds(3000)));
    const auto off = settledCapture();
    EXPECT_EQ(redPixels(region(off, trigger)), 0);
    EXPECT_EQ(region(off, header), region(before, header));
}

TEST_F(TransientPanelTest, ActivityMovesWhileAudioPlaysAndRestsAfter)
{
    LiveAudio audio(*loaded.plugin);
    std::string error;
    ASSERT_TRUE(audio.start(LiveAudio::demoSignal(48000.0), error)) << error;
    audio.deliverOn(&window->runLoop());
    // The shaper and the trigger on, as their switches and knobs send them.
    for (const auto& [id, value] : {std::pair<Vst::ParamID, double>{kTransientOn, 1.0}, {kAudioTriggerOn, 1.0},
                                                                   {kEnvelopeAmount, 0.8}}) {
        controller()->setParamNormalized(id, value);
        loaded.plugin->handler().performEdit(id, value);
    }
    const DesignRect wave{panel.left, baseline() - span(), panel.width, span() + 30.0};
    const auto moves = [&](const DesignRect& rect) {
        int changed = 0;
        auto previous = region(capture(), rect);
        for (int frame = 0; frame < 8; ++frame) {
            window->pump(milliseconds(100));
            auto current = region(capture(), rect);
            changed += current != previous;
            previous = std::move(current);
        }
        return changed >= 6;
    };
    EXPECT_TRUE(window->pumpUntil([&] { return moves(wave); }, milliseconds(15000)))
        << "the transient activity does not move";
    ViewRect applied;
    ASSERT_EQ(window->userResize(static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight), applied), kResultOk);
    window->pump(milliseconds(600));
    window->size(width, height);
    saveScreenshot("transient-trigger-running.png");

    audio.stop();
    const auto rests = [&](const DesignRect& rect) {
        auto a = region(capture(), rect);
        window->pump(milliseconds(200));
        return region(capture(), rect) == a;
    };
    EXPECT_TRUE(window->pumpUntil([&] { return rests(wave) && rests(trigger); }, milliseconds(15000)))
        << "the panel kept moving after the audio stopped";
}
