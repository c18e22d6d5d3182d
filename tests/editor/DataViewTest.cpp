// The conventions the live data views share: reading the controller, the refresh timer,
// the visibility test that gates requests to the processor, the freshness rule and the
// edit gesture, checked on a probe view built on the common base inside an open editor.
#include "EditorTestSupport.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "editor/DataView.h"
#include "editor/RefreshClock.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace VSTGUI {
void PrintTo(const CRect& r, std::ostream* out)
{
    *out << r.left << "," << r.top << " .. " << r.right << "," << r.bottom;
}
}   // namespace VSTGUI

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// A data view that sends a request of its own on every tick while it shows (the
// editor's live views send theirs through the same controller), and records the
// rectangles it invalidates. Its drawing shows "Wet Mix" (0); a test can
// mark a part of it changed for the next tick, as an animation does.
constexpr const char* kProbeRequest = "Dovidar.Probe.Request";

class ProbeView : public DataView
{
public:
    ProbeView(const CRect& size, Controller* controller) : DataView(size, controller) { setDrawnParams({kWetMix}); }
    int ticks = 0;
    int requests = 0;
    std::vector<CRect> invalidated;
    std::optional<CRect> nextPart;

    void invalidRect(const CRect& rect) override
    {
        invalidated.push_back(rect);
        DataView::invalidRect(rect);
    }

protected:
    void onRefresh() override
    {
        ++ticks;
        if (isShowing() && sendRequest(kProbeRequest))
            ++requests;
        if (nextPart) {
            markChanged(*nextPart);
            nextPart.reset();
        }
    }
};

class DataViewTest : public ViewInEditorTest
{
protected:
    void SetUp() override
    {
        ViewInEditorTest::SetUp();
        probe = new ProbeView(CRect(20, 20, 120, 80), controller.get());
        container->addView(probe);
    }

    ProbeView* probe = nullptr;
};

}   // namespace

TEST_F(DataViewTest, ShowingNeedsTheViewAndEveryAncestorVisible)
{
    EXPECT_TRUE(probe->isShowing());
    container->setVisible(false);
    EXPECT_FALSE(probe->isShowing());
    container->setVisible(true);
    container->setAlphaValue(0.0f);
    EXPECT_FALSE(probe->isShowing());
    container->setAlphaValue(1.0f);
    probe->setAlphaValue(0.0f);
    EXPECT_FALSE(probe->isShowing());
    probe->setAlphaValue(1.0f);
    probe->setViewSize(CRect(20, 20, 20, 80));
    EXPECT_FALSE(probe->isShowing());
    probe->setViewSize(CRect(20, 20, 120, 80));
    EXPECT_TRUE(probe->isShowing());
    probe->remember();
    container->removeView(probe, false);
    EXPECT_FALSE(probe->isShowing());
    probe->forget();
}

TEST_F(DataViewTest, RequestsOnlyWhileShowingAndConnected)
{
    EXPECT_EQ(probe->getRefreshInterval(), DataView::kRefreshIntervalMs);
    EXPECT_TRUE(probe->isRefreshRunning());
    // No peer yet: the ticks run but nothing is sent.
    EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->ticks >= 3; }, milliseconds(2000)));
    EXPECT_EQ(probe->requests, 0);

    IPtr<RecordingPeer> peer = Steinberg::owned(new RecordingPeer());
    ASSERT_EQ(controller->connect(peer), kResultOk);
    const auto received = [&] { return std::count(peer->received.begin(), peer->received.end(), kProbeRequest); };
    EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->requests >= 3; }, milliseconds(2000)));
    EXPECT_EQ(received(), probe->requests);

    // Hidden behind its container: ticks go on, requests stop (the editor's own views
    // go on asking).
    container->setVisible(false);
    const auto sent = received();
    const int ticks = probe->ticks;
    EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->ticks >= ticks + 3; }, milliseconds(2000)));
    EXPECT_EQ(received(), sent);
    controller->disconnect(peer);
}

TEST_F(DataViewTest, RefreshRunsEveryThirtyThreeMilliseconds)
{
    EXPECT_EQ(probe->getRefreshInterval(), 33u);
    // Never faster than every 33 ms; redrawing the whole editor on a software X server
    // may make it slower, but it keeps running.
    editor->window->pump(milliseconds(100));   // past the first full paint
    const int before = probe->ticks;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->ticks >= before + 5; }, milliseconds(2000)));
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed * 1000.0, 4 * 33.0 - 5.0);
}

TEST_F(DataViewTest, ViewsOfAWindowTickTogetherOnOneClockThatEndsWithThem)
{
    // A second probe in the same window ticks on the same clock: with every tick of the
    // window's clock, each probe ticks once, one right after the other.
    auto* second = new ProbeView(CRect(130, 20, 230, 80), controller.get());
    container->addView(second);
    ASSERT_TRUE(second->isRefreshRunning());
    editor->window->pump(milliseconds(100));
    const int firstBefore = probe->ticks, secondBefore = second->ticks;
    EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->ticks >= firstBefore + 10; }, milliseconds(3000)));
    EXPECT_NEAR(second->ticks - secondBefore, probe->ticks - firstBefore, 1);
    // The editor's own views at 33 ms and its badge at 100 ms: two clocks in all.
    EXPECT_EQ(RefreshClock::runningClocks(), 2u);

    // A view taken out of the window no longer ticks; the window's clocks end with it.
    container->removeView(second);
    const int ticks = probe->ticks;
    EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->ticks >= ticks + 3; }, milliseconds(2000)));
    editor.reset();
    EXPECT_EQ(RefreshClock::runningClocks(), 0u);
}

TEST_F(DataViewTest, RedrawsOnlyWhatChangedWhileShowing)
{
    auto pumpTicks = [&](int count) {
        const int target = probe->ticks + count;
        EXPECT_TRUE(editor->window->pumpUntil([&] { return probe->ticks >= target; }, milliseconds(3000)));
    };
    pumpTicks(2);   // the first tick sees the drawn value for the first time
    probe->invalidated.clear();
    const CRect whole = probe->getViewSize();

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool hidden;
        std::vector<CRect> expected;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false, {}},
        {"a drawn parameter changed", [&] { controller->setParamNormalized(kWetMix, 0.25); }, false, {whole}},
        {"another parameter changed", [&] { controller->setParamNormalized(kWetOutput, 0.25); }, false, {}},
        {"a part moved", [&] { probe->nextPart = CRect(10, 5, 30, 25); }, false, {CRect(30, 25, 50, 45)}},
        {"a part beyond the view", [&] { probe->nextPart = CRect(90, 50, 150, 90); }, false, {CRect(110, 70, 120, 80)}},
        {"hidden, a drawn parameter changed", [&] { controller->setParamNormalized(kWetMix, 0.5); }, true, {}},
        {"hidden, a part moved", [&] { probe->nextPart = CRect(0, 0, 10, 10); }, true, {}},
    };
    for (const Case& c : cases) {
        container->setVisible(!c.hidden);
        pumpTicks(1);
        probe->invalidated.clear();
        c.act();
        pumpTicks(3);
        ASSERT_EQ(probe->invalidated.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(probe->invalidated[i], c.expected[i]) << c.what;
    }
}

TEST_F(DataViewTest, ReadsFallBackWithoutControllerOrFiniteValue)
{
    EXPECT_FLOAT_EQ(probe->readNormalized(kWetMix, 0.3f), 0.7f);   // "Wet Mix" at its default, 70 %
    EXPECT_FLOAT_EQ(probe->readPlain(kWetOutput, 99.0f), -3.0f);      // "Wet Output" at its default, -3 dB
    controller->setParamNormalized(kWetOutput, 0.25);
    EXPECT_FLOAT_EQ(probe->readPlain(kWetOutput, 99.0f), static_cast<float>(toPlain(kWetOutput, 0.25)));
    controller->setParamNormalized(kWetMix, std::nan(""));
    if (std::isnan(controller->getParamNormalized(kWetMix))) {
        EXPECT_FLOAT_EQ(probe->readNormalized(kWetMix, 0.3f), 0.3f);
        EXPECT_FLOAT_EQ(probe->readPlain(kWetMix, 12.0f), 12.0f);
    }
    auto orphan = makeOwned<ProbeView>(CRect(0, 0, 10, 10), nullptr);
    EXPECT_FLOAT_EQ(orphan->readNormalized(kWetMix, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(orphan->readPlain(kWetOutput, 12.0f), 12.0f);
    EXPECT_FALSE(orphan->sendRequest("Dovidar.Scope.Request"));
}

TEST_F(DataViewTest, GestureEndsWhenTheViewGoesAway)
{
    using Edit = testhost::ComponentHandler::Edit;
    auto& edits = controller.handler().edits;
    probe->beginParamEdit(kWetMix);
    probe->beginParamEdit(kWetOutput);
    probe->writeParam(kWetMix, 0.25);
    probe->writeParam(kWetOutput, 0.75);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kWetMix), 0.25);
    EXPECT_TRUE(probe->isEditingParam(kWetOutput));
    container->removeView(probe);   // destroys it in the middle of the drag
    probe = nullptr;
    const std::vector<std::tuple<Edit::Kind, Vst::ParamID>> expected = {
        {Edit::Begin, kWetMix}, {Edit::Begin, kWetOutput}, {Edit::Perform, kWetMix},
        {Edit::Perform, kWetOutput}, {Edit::End, kWetMix},    {Edit::End, kWetOutput}};
    ASSERT_EQ(edits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(edits[i].kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(edits[i].id, std::get<1>(expected[i])) << i;
    }
}

TEST_F(DataViewTest, ClickEditIsOneCompleteGesture)
{
    using Edit = testhost::ComponentHandler::Edit;
    auto& edits = controller.handler().edits;
    probe->editParamOnce(kTrueDualLR, 1.0);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, Edit::Begin);
    EXPECT_EQ(edits[1].kind, Edit::Perform);
    EXPECT_DOUBLE_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2].kind, Edit::End);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kTrueDualLR), 1.0);
    probe->endParamEdit(kTrueDualLR);   // no open gesture: nothing
    EXPECT_EQ(edits.size(), 3u);
}

TEST(DataFreshness, FreshForThreeHundredMillisecondsAfterTheLastChange)
{
    constexpr std::int64_t ms = 1'000'000;
    DataFreshness freshness(1000 * ms);
    EXPECT_TRUE(freshness.isFresh(1000 * ms));
    EXPECT_FALSE(freshness.isFresh(1000 * ms, true));   // nothing but 0 seen yet
    freshness.observe(7, 2000 * ms);
    freshness.observe(7, 2200 * ms);   // unchanged: the time of the change stays
    EXPECT_TRUE(freshness.isFresh(2300 * ms, true));
    EXPECT_TRUE(freshness.isFresh(2000 * ms + 300 * ms));
    EXPECT_FALSE(freshness.isFresh(2000 * ms + 300 * ms + 1));
    freshness.observe(8, 2400 * ms);
    EXPECT_TRUE(freshness.isFresh(2700 * ms));
    EXPECT_EQ(freshness.lastSeen(), 8u);
}
