// The reverb field on the REVERB page of the built bundle's editor, used with the real
// mouse and keyboard as a musician uses it: dragging a pre-delay handle, choosing an
// algorithm from the list with the keys, typing a value (and a wrong one), and the
// panel animated by the reverbs while audio runs.
#include "HostedEditor.h"

#include "core/ParamIds.h"
#include "editor/ReverbTimeModel.h"
#include "host/LiveAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

class ReverbFieldTest : public HostedEditorTest
{
protected:
    void SetUp() override
    {
        HostedEditorTest::SetUp();
        openEditor();
        const int page = pageIndex("REVERB");
        ASSERT_GE(page, 0);
        clickPageTab(page);
        const auto rect = pageViewRect("PageReverb", "custom-view-name", "ReverbSpace");
        ASSERT_TRUE(rect);
        field = *rect;
        geometry = vst3::ReverbFieldGeometry::fit(field.width, field.height);
    }

    // The panel's time model from the controller's values, as the view draws it.
    vst3::ReverbTimeline timeline() const
    {
        return vst3::reverbTimeline([this](std::uint32_t id) {
            const double v = controller()->getParamNormalized(id);
            return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : (id == 5393 ? 0.12 : 0.0);
        });
    }

    // Design coordinates of a point of the panel's layout, and back from the window.
    double designX(double layoutX) const { return field.left + layoutX * geometry.scale; }
    double designY(double layoutY) const { return field.top + layoutY * geometry.scale; }
    double layoutXOfWindow(int windowX) const { return (windowX / zoom() - field.left) / geometry.scale; }

    void pointAt(double layoutX, double layoutY)
    {
        int x = 0, y = 0;
        toWindow(designX(layoutX), designY(layoutY), x, y);
        window->moveMouse(x, y);
        window->pump(milliseconds(30));
    }

    void clickLayout(double layoutX, double layoutY, int clicks = 1)
    {
        clickAt(designX(layoutX), designY(layoutY), clicks);
    }

    void type(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            window->pressKey(key);
            window->pump(milliseconds(15));
        }
        window->pump(milliseconds(80));
    }

    // Whether what changed between two captures lies inside a rect of the design (with
    // half a window pixel of rounding either side).
    ::testing::AssertionResult changedOnlyInside(const PixelDifference& d, const DesignRect& rect) const
    {
        const double z = zoom();
        const double left = rect.left * z - 1.0, top = rect.top * z - 1.0;
        const double right = (rect.left + rect.width) * z + 1.0, bottom = (rect.top + rect.height) * z + 1.0;
        if (d.count > 0 && d.left >= left && d.right <= right && d.top >= top && d.bottom <= bottom)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << d << ", not inside " << left << "," << top << " .. " << right << ","
                                             << bottom;
    }

    // A rect of the panel's layout in the design.
    DesignRect designRectOf(double left, double top, double right, double bottom) const
    {
        DesignRect rect = field;
        rect.left = designX(left);
        rect.top = designY(top);
        rect.width = (right - left) * geometry.scale;
        rect.height = (bottom - top) * geometry.scale;
        return rect;
    }

    // The bottom value field of a parameter ("DELAY" is the first), in layout pixels.
    double bottomFieldX(int index) const { return geometry.bottomField(index).centreX(); }
    double bottomFieldY() const { return geometry.bottomField(0).centreY(); }
    // The middle of an algorithm field.
    double algorithmFieldX(bool finish) const { return geometry.algorithmField(finish).centreX(); }
    double algorithmFieldY() const { return geometry.algorithmField(false).centreY(); }

    DesignRect field;
    vst3::ReverbFieldGeometry geometry;
};

}   // namespace

TEST_F(ReverbFieldTest, DraggingThePreDelayHandleEditsItThroughTheHostGesture)
{
    const vst3::ReverbTimeline before = timeline();
    const double start = controller()->getParamNormalized(kReverbPreDelay);
    const vst3::TimeAxis axis = geometry.axis(before.axisEnd);
    pointAt(axis.toX(before.preDelayA), geometry.baseline() - 16.0);
    window->mouseButton(1, true);
    window->pump(milliseconds(40));
    for (int step = 0; step < 6; ++step) {
        window->moveMouseBy(12, 0);
        window->pump(milliseconds(25));
    }
    int rootX = 0, rootY = 0;
    window->pointerPosition(rootX, rootY);
    window->mouseButton(1, false);
    ASSERT_TRUE(window->pumpUntil(
        [&] { return !editsOf(kReverbPreDelay).empty() && editsOf(kReverbPreDelay).back().kind == ComponentHandler::Edit::End; },
        milliseconds(2000)));

    const auto edits = editsOf(kReverbPreDelay);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(edits.back().kind, ComponentHandler::Edit::End);
    double last = start;
    for (std::size_t i = 1; i + 1 < edits.size(); ++i) {
        ASSERT_EQ(edits[i].kind, ComponentHandler::Edit::Perform) << i;
        EXPECT_GE(edits[i].value, last) << "the pre-delay went back while dragging right";
        last = edits[i].value;
    }
    // No other handle moved (the controller's own follow-ups, such as the free
    // pre-delay it keeps in step, may come), and the drag ended where the pointer let
    // go: the time under the pointer on the axis that stayed put during the drag.
    for (const Vst::ParamID other : {kFinishReverbPreDelay, kLateTailTime, kTailLevel, kFinishReverbSize,
                                    kFinishReverbMix, kEchoTime, kEchoLevel, kEarlyTimeline, kERLevel})
        EXPECT_TRUE(editsOf(other).empty()) << other;
    int windowX = 0, windowY = 0;
    window->position(windowX, windowY);
    const double releaseX = layoutXOfWindow(rootX - windowX);
    const double lowest = vst3::toNormalized(kReverbPreDelay, 1000.0 * axis.toTime(releaseX - 0.5 / zoom() / geometry.scale));
    const double highest = vst3::toNormalized(kReverbPreDelay, 1000.0 * axis.toTime(releaseX + 0.5 / zoom() / geometry.scale));
    EXPECT_GE(last, lowest - 1e-6);
    EXPECT_LE(last, highest + 1e-6);
    EXPECT_GT(vst3::toPlain(kReverbPreDelay, last), 1000.0 * before.preDelayA + 5.0);
    EXPECT_DOUBLE_EQ(controller()->getParamNormalized(kReverbPreDelay), last);
}

TEST_F(ReverbFieldTest, AlgorithmListOpensOnClickAndChoosesWithTheKeyboard)
{
    ASSERT_NEAR(vst3::toPlain(kFinishReverbAlgorithm, controller()->getParamNormalized(kFinishReverbAlgorithm)), 3.0, 1e-9)
        << "the finish reverb starts on \"Long\"";
    const double algoB = algorithmFieldX(true);
    const double algoY = algorithmFieldY();
    int width = 0, height = 0;
    window->size(width, height);
    const auto closed = settledCapture();

    // Open, look, and leave with Escape: nothing changes.
    clickLayout(algoB, algoY);
    const auto open = settledCapture();
    EXPECT_GT(compare(open, closed, width).count, 2000) << "no list appeared";
    type({"Down", "Escape"});
    const PixelDifference afterEscape = compare(settledCapture(), closed, width);
    EXPECT_EQ(afterEscape.count, 0) << "the list did not close: " << afterEscape;
    EXPECT_TRUE(editsOf(kFinishReverbAlgorithm).empty());

    // Open again, two down from "Long" and Return: "Hall", in one gesture.
    clickLayout(algoB, algoY);
    type({"Down", "Down", "Return"});
    const auto edits = editsOf(kFinishReverbAlgorithm);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(edits[1].kind, ComponentHandler::Edit::Perform);
    EXPECT_NEAR(edits[1].value, vst3::toNormalized(kFinishReverbAlgorithm, 5.0), 1e-9);
    EXPECT_EQ(edits[2].kind, ComponentHandler::Edit::End);
    EXPECT_NEAR(controller()->getParamNormalized(kFinishReverbAlgorithm), vst3::toNormalized(kFinishReverbAlgorithm, 5.0), 1e-9);
    // The list is gone and has the keys no more.
    type({"Down", "Return"});
    EXPECT_EQ(editsOf(kFinishReverbAlgorithm).size(), 3u);
}

TEST_F(ReverbFieldTest, AlgorithmListsAndTheEntryBoxStayInsideTheirField)
{
    int width = 0, height = 0;
    window->size(width, height);
    // At the size the editor opened with, at its smallest and at its largest.
    struct Size
    {
        const char* name;
        int asked;   // the square the user drags the window to; 0: as it opened
    };
    for (const Size& size : {Size{"default size", 0}, Size{"smallest size", 1}, Size{"largest size", 100000}}) {
        if (size.asked > 0) {
            ViewRect applied;
            ASSERT_EQ(window->userResize(size.asked, size.asked, applied), kResultOk);
            window->size(width, height);
        }
        const auto closed = settledCapture();
        // Both algorithm lists: inside the panel, so inside the editor too.
        for (const double algoX : {algorithmFieldX(false), algorithmFieldX(true)}) {
            clickLayout(algoX, algorithmFieldY());
            EXPECT_TRUE(changedOnlyInside(compare(settledCapture(), closed, width), field))
                << "the list of the field at " << algoX << ", " << size.name;
            type({"Escape"});
            ASSERT_EQ(compare(settledCapture(), closed, width).count, 0);
        }
        // The typed entry covers its value box and no more (its neighbours stay visible).
        clickLayout(bottomFieldX(1), bottomFieldY(), 2);
        const vst3::LayoutBox delayLevel = geometry.bottomField(1);
        const DesignRect box = designRectOf(delayLevel.left, delayLevel.top, delayLevel.right, delayLevel.bottom);
        EXPECT_TRUE(changedOnlyInside(compare(settledCapture(), closed, width), box))
            << "the entry box of \"DELAY LEVEL\", " << size.name;
        type({"Escape"});
        window->pump(milliseconds(100));
    }
}

TEST_F(ReverbFieldTest, TypedValuesAreTakenOnReturnAndRefusedWhenTheyDoNotParse)
{
    // The values the host was sent since the last look (the first click of the double
    // click grabs the field's value handle and sends the value it has).
    std::size_t seen = 0;
    const auto sentSinceLastLook = [&] {
        std::vector<double> values;
        const auto edits = editsOf(kEchoTime);
        int open = 0;
        for (std::size_t i = seen; i < edits.size(); ++i) {
            open += edits[i].kind == ComponentHandler::Edit::Begin ? 1 : edits[i].kind == ComponentHandler::Edit::End ? -1 : 0;
            EXPECT_GE(open, 0) << "an end without a begin";
            if (edits[i].kind == ComponentHandler::Edit::Perform)
                values.push_back(vst3::toPlain(kEchoTime, edits[i].value));
        }
        EXPECT_EQ(open, 0) << "a gesture was left open";
        seen = edits.size();
        return values;
    };
    const auto enter = [&](std::initializer_list<const char*> keys) {
        clickLayout(bottomFieldX(0), bottomFieldY(), 2);
        // Clear the box's text ("%.3f" of the value) and type.
        type({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
              "BackSpace", "BackSpace", "BackSpace"});
        type(keys);
        window->pump(milliseconds(100));   // the closed box goes with the next refresh
        return sentSinceLastLook();
    };

    auto sent = enter({"2", "5", "0", "comma", "5", "space", "m", "s", "Return"});
    ASSERT_FALSE(sent.empty());
    EXPECT_NEAR(sent.back(), 250.5, 1e-3);
    const double accepted = controller()->getParamNormalized(kEchoTime);
    EXPECT_NEAR(vst3::toPlain(kEchoTime, accepted), 250.5, 1e-3);

    // Refused cleanly: words, a wrong unit, a valid number left with Escape.
    for (const auto& keys : {std::initializer_list<const char*>{"a", "b", "c", "Return"},
                             std::initializer_list<const char*>{"3", "0", "0", "space", "s", "e", "c", "Return"},
                             std::initializer_list<const char*>{"3", "0", "0", "Escape"}}) {
        for (const double value : enter(keys))
            EXPECT_NEAR(value, 250.5, 1e-3) << "a refused entry reached the host";
        EXPECT_DOUBLE_EQ(controller()->getParamNormalized(kEchoTime), accepted);
    }

    // Out of range: clamped.
    sent = enter({"9", "9", "9", "9", "9", "Return"});
    ASSERT_FALSE(sent.empty());
    EXPECT_NEAR(sent.back(), 1800.0, 1e-6);
}

TEST_F(ReverbFieldTest, OpenEditorsCloseWhenThePageChanges)
{
    int width = 0, height = 0;
    window->size(width, height);
    const auto closed = settledCapture();
    const int reverbPage = pageIndex("REVERB");
    const int otherPage = pageIndex("VOICES");
    ASSERT_GE(otherPage, 0);

    // The algorithm list open, then the typed entry: both go when another page shows,
    // and coming back finds the panel as it was, still working.
    clickLayout(algorithmFieldX(false), algorithmFieldY());
    clickPageTab(otherPage);
    clickPageTab(reverbPage);
    EXPECT_EQ(compare(settledCapture(), closed, width).count, 0) << "the list outlived its page";
    clickLayout(bottomFieldX(0), bottomFieldY(), 2);
    clickPageTab(otherPage);
    type({"7", "Return"});
    clickPageTab(reverbPage);
    EXPECT_EQ(compare(settledCapture(), closed, width).count, 0) << "the entry box outlived its page";

    const std::size_t before = editsOf(kERPoints).size();
    clickLayout(bottomFieldX(3) + 40.0, bottomFieldY());   // "ER COUNT", right half: one more
    EXPECT_EQ(editsOf(kERPoints).size(), before + 3);
    EXPECT_NEAR(vst3::toPlain(kERPoints, controller()->getParamNormalized(kERPoints)), 9.0, 1e-9);
}

TEST_F(ReverbFieldTest, AnOpenAlgorithmListHidesWhatMovesBeneathIt)
{
    // The list of reverb A opened over the quiet panel (what the click changed below the
    // field is the list; its edges and glow left out); then both reverbs sound and their
    // tails move under it: nothing of that shows through the list's panel, which stays
    // the same frame after frame.
    int width = 0, height = 0;
    window->size(width, height);
    const auto closed = settledCapture();
    clickLayout(algorithmFieldX(false), algorithmFieldY());
    const auto opened = settledCapture();
    int fieldBottom = 0, unused = 0;
    toWindow(0.0, designY(geometry.algorithmField(false).bottom), unused, fieldBottom);
    PixelDifference list;
    list.left = width;
    list.top = height;
    for (int y = fieldBottom + 4; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (compare({opened[i]}, {closed[i]}, 1).count == 0)
                continue;
            list.left = std::min(list.left, x);
            list.right = std::max(list.right, x);
            list.top = std::min(list.top, y);
            list.bottom = std::max(list.bottom, y);
        }
    ASSERT_GT(list.right - list.left, 200) << "no list appeared";

    LiveAudio audio(*loaded.plugin);
    std::string error;
    ASSERT_TRUE(audio.start(LiveAudio::demoSignal(48000.0), error)) << error;
    audio.deliverOn(&window->runLoop());
    for (const Vst::ParamID on : {kReverbOn, kFinishReverbOn}) {
        controller()->setParamNormalized(on, 1.0);
        loaded.plugin->handler().performEdit(on, 1.0);
    }
    window->pump(milliseconds(1500));
    constexpr int kEdge = 8;
    const auto inside = [&](const std::vector<std::uint32_t>& pixels) {
        std::vector<std::uint32_t> region;
        for (int y = list.top + kEdge; y < list.bottom - kEdge; ++y)
            for (int x = list.left + kEdge; x < list.right - kEdge; ++x)
                region.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
        return region;
    };
    const auto first = inside(capture());
    int changed = 0;
    for (int frame = 0; frame < 8; ++frame) {
        ASSERT_TRUE(window->pumpTimerCycles(3));
        const auto current = inside(capture());
        ASSERT_EQ(current.size(), first.size());
        for (std::size_t i = 0; i < current.size(); ++i)
            changed += current[i] != first[i];
    }
    EXPECT_EQ(changed, 0) << "what moves beneath the list shows through it";
    saveScreenshot("reverb-algorithm-list.png");
    type({"Escape"});
    audio.stop();
}

TEST_F(ReverbFieldTest, MovesWithTheReverbsWhileAudioPlaysAndRestsAfter)
{
    LiveAudio audio(*loaded.plugin);
    std::string error;
    ASSERT_TRUE(audio.start(LiveAudio::demoSignal(48000.0), error)) << error;
    audio.deliverOn(&window->runLoop());
    // Both reverbs on, as the editor's switches send them to the playing processor.
    for (const Vst::ParamID on : {kReverbOn, kFinishReverbOn}) {
        controller()->setParamNormalized(on, 1.0);
        loaded.plugin->handler().performEdit(on, 1.0);
    }

    // The panel, in window pixels.
    const auto panel = [&] {
        int width = 0, height = 0;
        window->size(width, height);
        const auto pixels = capture();
        std::vector<std::uint32_t> region;
        const double z = zoom();
        for (int y = static_cast<int>(field.top * z); y < static_cast<int>((field.top + field.height) * z); ++y)
            for (int x = static_cast<int>(field.left * z); x < static_cast<int>((field.left + field.width) * z); ++x)
                region.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
        return region;
    };
    // It moves: frames a few ticks apart differ.
    window->pump(milliseconds(1500));
    int moving = 0;
    auto previous = panel();
    for (int frame = 0; frame < 10; ++frame) {
        // Three turns of every timer apart (about 100 ms, longer on a loaded machine).
        ASSERT_TRUE(window->pumpTimerCycles(3));
        auto current = panel();
        moving += current != previous;
        previous = std::move(current);
    }
    EXPECT_GE(moving, 8) << "the reverb field does not follow the reverbs";
    // A picture at the design size (the README shows the panel from it).
    ViewRect applied;
    ASSERT_EQ(window->userResize(static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight), applied), kResultOk);
    window->pump(milliseconds(600));
    saveScreenshot("reverb-field-running.png");

    // The audio stops: the reports stop changing, the activity fades over some hundred
    // ticks (which a starved machine runs slowly), and the panel rests: it stays the same
    // over several turns of every timer.
    audio.stop();
    const bool rests = window->pumpUntil(
        [&] {
            auto a = panel();
            return window->pumpTimerCycles(4) && panel() == a;
        },
        milliseconds(90000));
    EXPECT_TRUE(rests) << "the reverb field kept moving after the audio stopped";
}
