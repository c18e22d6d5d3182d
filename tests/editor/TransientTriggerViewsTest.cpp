// The transient curve view and the trigger envelope view inside an open editor: the
// time axis, every way the mouse edits the transient panel (points on a range frozen at
// mouse down, sliders that jump to the pointer, the 3D cells) with its gestures, the
// trigger envelope's shape, the live activity and level (following the processor only
// while it publishes, and coming to rest after), and the Lo-CPU notices.
#include "EditorTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "editor/TransientCurveView.h"
#include "editor/TriggerEnvelopeView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using Edit = testhost::ComponentHandler::Edit;
using Steinberg::Vst::ParamID;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

const CButtonState kLeft(kLButton);

class ViewsTest : public ViewInEditorTest
{
protected:
    // The processor's publication: its tick advances with every one.
    void publish() { controller->setParamNormalized(vst3::kParamReverbActivityTick, (++publications % 65536) / 65535.0); }
    void setPlain(ParamID id, double plain) { controller->setParamNormalized(id, toNormalized(id, plain)); }
    double plain(ParamID id) const { return toPlain(id, controller->getParamNormalized(id)); }
    std::vector<std::tuple<Edit::Kind, ParamID>> gestures() const
    {
        std::vector<std::tuple<Edit::Kind, ParamID>> result;
        for (const auto& edit : controller.handler().edits)
            result.emplace_back(edit.kind, edit.id);
        return result;
    }

    int publications = 0;
};

// ---------------------------------------------------------------------------------
// Transient curve view

class TransientViewTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        view = new RecordingInvalidations<TransientCurveView>(CRect(10, 20, 570, 320), controller.get());
        container->addView(view);
    }
    CPoint point(std::int32_t handle) const { return view->handlePoint(handle); }
    CMouseEventResult down(CPoint where, const CButtonState& buttons = kLeft) { return view->onMouseDown(where, buttons); }
    void move(CPoint where, const CButtonState& buttons = kLeft) { view->onMouseMoved(where, buttons); }
    void up(CPoint where) { view->onMouseUp(where, kLeft); }
    double left() const { return view->getViewSize().left + 18.0; }
    double width() const { return view->getViewSize().getWidth() - 36.0; }
    double span() const { return view->getViewSize().getHeight() - 162.0; }

    RecordingInvalidations<TransientCurveView>* view = nullptr;
};

TEST_F(TransientViewTest, TimeAxisSpansAttackPlusDurationAndAtLeast250ms)
{
    struct Case
    {
        double attack, duration, range;
        const char* end;
    };
    const Case cases[] = {{1.5, 140.0, 250.0, "250 ms"},
                          {80.0, 1200.0, 1305.0, "1305 ms"},
                          {0.1, 5.0, 250.0, "250 ms"},
                          {40.0, 300.0, 365.0, "365 ms"}};
    for (const Case& c : cases) {
        setPlain(kTransientAttack, c.attack);
        setPlain(kTransientDuration, c.duration);
        EXPECT_NEAR(view->timeRange(), c.range, 1e-3) << c.attack << " + " << c.duration;
        // The labels name the start, the middle and the end of the range, each drawn at
        // its time: the first from there, the middle centred on it, the last up to it.
        const auto labels = view->axisLabels();
        EXPECT_EQ(labels[0].text, "0 ms");
        EXPECT_EQ(labels[2].text, c.end);
        EXPECT_NEAR(labels[1].ms, c.range / 2.0, 1e-9);
        EXPECT_NEAR(view->axisLabelBox(labels[0]).left, left(), 1e-9);
        EXPECT_NEAR(view->axisLabelBox(labels[1]).getCenter().x, left() + width() / 2.0, 1e-9);
        EXPECT_NEAR(view->axisLabelBox(labels[2]).right, left() + width(), 1e-9);
        // The duration point sits at attack + duration on the axis.
        EXPECT_NEAR(point(TransientCurveView::kDurationPoint).x, left() + (c.attack + c.duration) / c.range * width(),
                    1e-3);
    }
    EXPECT_EQ(view->headerText(), "TRANSIENT / ATTACK 40.0 ms / DURATION 300 ms / TH -30.0 dB / DEPTH 55%");
    // The sliders and cells read as the knobs do: the focus band by its frequency.
    EXPECT_EQ(view->sliderText(TransientCurveView::kFocusSlider), "FOCUS [1.5 kHz]");
    EXPECT_EQ(view->sliderText(TransientCurveView::kToneSlider), "TONE [0.0 dB]");
    EXPECT_EQ(view->cellText(3), "ROT [25 %]");
}

TEST_F(TransientViewTest, DraggingThePointsFollowsThePointerOnTheRangeFrozenAtMouseDown)
{
    // Attack 1.5 ms and duration 140 ms: a range of 250 ms. The duration point dragged
    // to the right edge and up: attack + duration end at the edge of the range of the
    // mouse down (though the range grows meanwhile), the threshold rises with the pointer.
    const double threshold = controller->getParamNormalized(kTransientThreshold);
    const CPoint start = point(TransientCurveView::kDurationPoint);
    EXPECT_EQ(down(start + CPoint(3, -2)), kMouseEventHandled);
    EXPECT_EQ(view->getActiveHandle(), TransientCurveView::kDurationPoint);
    move(CPoint(start.x + 200, start.y - 10));
    EXPECT_GT(view->timeRange(), 250.0);
    move(CPoint(left() + width() + 3, start.y - 20 - 2));
    up(CPoint(left() + width() + 3, start.y - 22));
    // (The view reads its values in single precision.)
    EXPECT_NEAR(plain(kTransientAttack) + plain(kTransientDuration), 250.0, 1e-4);
    EXPECT_NEAR(controller->getParamNormalized(kTransientThreshold), threshold + 20.0 / span(), 1e-6);
    using G = std::tuple<Edit::Kind, ParamID>;
    const auto kinds = gestures();
    ASSERT_GE(kinds.size(), 6u);
    EXPECT_EQ(kinds[0], G(Edit::Begin, kTransientDuration));
    EXPECT_EQ(kinds[1], G(Edit::Begin, kTransientThreshold));
    EXPECT_EQ(kinds[kinds.size() - 2], G(Edit::End, kTransientDuration));
    EXPECT_EQ(kinds.back(), G(Edit::End, kTransientThreshold));
    EXPECT_EQ(view->getActiveHandle(), TransientCurveView::kNone);

    // The attack point: milliseconds on the axis, the depth upwards.
    setPlain(kTransientAttack, 10.0);
    setPlain(kTransientDuration, 100.0);
    const CPoint attack = point(TransientCurveView::kAttackPoint);
    const double depth = controller->getParamNormalized(kTransientDepth);
    down(attack);
    move(CPoint(attack.x + width() * 20.0 / 250.0, attack.y + 10));
    up(CPoint(attack.x, attack.y));
    EXPECT_NEAR(plain(kTransientAttack), 30.0, 1e-4);
    EXPECT_NEAR(controller->getParamNormalized(kTransientDepth), depth - 10.0 / span(), 1e-6);
}

TEST_F(TransientViewTest, SlidersJumpToThePointerAndCellsFollowRightOrUp)
{
    struct Case
    {
        const char* what;
        CPoint press;
        CPoint drag;
        ParamID id;
        double expected;   // normalized, after the drag
    };
    const double y2 = point(TransientCurveView::kToneSlider).y;
    const double y3 = point(TransientCurveView::kFocusSlider).y;
    const CRect cell = view->cellRect(3);
    const double rotation = controller->getParamNormalized(k3DTriggerRotation);
    const Case cases[] = {
        // A click on the tone track away from its handle sets the tone there at once.
        {"tone track", CPoint(left() + 0.2 * width(), y2 + 5), CPoint(0, 0), kTransientTone, 0.2},
        {"focus dragged", CPoint(left() + 0.9 * width(), y3 - 4), CPoint(-0.3 * width(), 40), kTransientFocus, 0.6},
        // 180 pixels right or up make the full range.
        {"rotation cell", cell.getCenter(), CPoint(18, -18), 376, rotation + 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.handler().edits.clear();
        ASSERT_EQ(down(c.press), kMouseEventHandled);
        if (c.drag != CPoint(0, 0))
            move(c.press + c.drag);
        up(c.press + c.drag);
        EXPECT_NEAR(controller->getParamNormalized(c.id), c.expected, 1e-6);
        const auto& edits = controller.handler().edits;
        ASSERT_GE(edits.size(), 3u);
        EXPECT_EQ(edits.front().kind, Edit::Begin);
        EXPECT_EQ(edits.back().kind, Edit::End);
        for (const auto& edit : edits)
            EXPECT_EQ(edit.id, c.id);
    }
}

TEST_F(TransientViewTest, GesturesEndOnEveryWayOut)
{
    const CPoint tone = point(TransientCurveView::kToneSlider);
    const CPoint focus = point(TransientCurveView::kFocusSlider);
    const CPoint nothing(left() + 5, view->getViewSize().top + 8);
    using G = std::tuple<Edit::Kind, ParamID>;

    EXPECT_EQ(down(tone, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_EQ(down(tone, CButtonState(kLButton | kRButton)), kMouseEventNotHandled);
    EXPECT_TRUE(gestures().empty());

    // A press on a handle holds it and opens no gesture until the pointer moves away.
    EXPECT_EQ(down(tone, CButtonState(kLButton | kShift)), kMouseEventHandled);
    EXPECT_TRUE(gestures().empty());
    move(tone + CPoint(2, 1));
    EXPECT_TRUE(gestures().empty()) << "a hand's jitter is no drag";
    // Shift does not count against the left button; a press on nothing leaves the drag;
    // the next press on a slider's track ends it before its own begins.
    move(tone + CPoint(10, 0), CButtonState(kLButton | kShift));
    EXPECT_EQ(down(nothing), kMouseEventNotHandled);
    EXPECT_EQ(view->getActiveHandle(), TransientCurveView::kToneSlider);
    down(focus + CPoint(60, 0));
    auto g = gestures();
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[2], G(Edit::End, kTransientTone));
    EXPECT_EQ(g[3], G(Edit::Begin, kTransientFocus));

    // A move without the left button alone ends it; so do cancel and removal.
    move(focus + CPoint(10, 0), CButtonState(kLButton | kRButton));
    EXPECT_EQ(gestures().back(), G(Edit::End, kTransientFocus));
    EXPECT_EQ(view->getActiveHandle(), TransientCurveView::kNone);
    down(point(TransientCurveView::kAttackPoint));
    move(point(TransientCurveView::kAttackPoint) + CPoint(10, 0));
    view->onMouseCancel();
    g = gestures();
    EXPECT_EQ(g[g.size() - 2], G(Edit::End, kTransientAttack));
    EXPECT_EQ(g.back(), G(Edit::End, kTransientDepth));
    down(view->cellRect(0).getCenter());
    move(view->cellRect(0).getCenter() + CPoint(10, 0));
    container->removeView(view);
    view = nullptr;
    EXPECT_EQ(gestures().back(), G(Edit::End, 373));
}

TEST_F(TransientViewTest, ActivityFollowsTheShaperWhilePublishedAndRestsAfter)
{
    controller->setParamNormalized(kTransientOn, 1.0);
    controller->setParamNormalized(kParamTransientActivity, 0.5);
    tick(view);   // the first tick sees the drawn values
    view->invalidated.clear();
    for (int n = 0; n < 40; ++n) {
        publish();
        tick(view);
    }
    EXPECT_NEAR(view->getActivity(), 0.5, 1e-3);
    // While only the activity moves, the ticks redraw the wave and the bar, each apart,
    // not the panel, nor the axis text between them.
    ASSERT_EQ(view->invalidated.size(), 80u);
    const CRect& r = view->getViewSize();
    const CRect axisText(r.left, r.bottom - 25.0, r.right, r.bottom - 9.0);
    for (const CRect& part : view->invalidated) {
        EXPECT_GE(part.top, r.top + 124.0);
        EXPECT_LT(part.getHeight(), r.getHeight() - 124.0);
        EXPECT_FALSE(CRect(part).bound(axisText).getHeight() > 0.0 && CRect(part).bound(axisText).getWidth() > 0.0);
    }

    // Lo-CPU: the wave fades out; then nothing more is redrawn.
    controller->setParamNormalized(kLoCpu, 1.0);
    EXPECT_EQ(view->headerText(), "TRANSIENT BYPASS - LO-CPU / 3D CONTROLS REMAIN ACTIVE");
    for (int n = 0; n < 60; ++n) {
        publish();
        tick(view);
    }
    EXPECT_EQ(view->getActivity(), 0.0f);
    view->invalidated.clear();
    publish();
    tick(view);
    EXPECT_TRUE(view->invalidated.empty());

    // Back on, then the host stops processing: the last report stands, yet the
    // activity comes to rest.
    controller->setParamNormalized(kLoCpu, 0.0);
    for (int n = 0; n < 40; ++n) {
        publish();
        tick(view);
    }
    EXPECT_NEAR(view->getActivity(), 0.5, 1e-3);
    std::this_thread::sleep_for(milliseconds(320));
    for (int n = 0; n < 60; ++n)
        tick(view);
    EXPECT_EQ(view->getActivity(), 0.0f);
    view->invalidated.clear();
    tick(view);
    EXPECT_TRUE(view->invalidated.empty());
}

// ---------------------------------------------------------------------------------
// Trigger envelope view

class TriggerViewTest : public ViewsTest
{
protected:
    RecordingInvalidations<TriggerEnvelopeView>* place(TriggerEnvelopeView::Mode mode, const CRect& size)
    {
        auto* view = new RecordingInvalidations<TriggerEnvelopeView>(size, controller.get(), mode);
        container->addView(view);
        return view;
    }
};

TEST_F(TriggerViewTest, EnvelopeShapeFollowsItsFourTimes)
{
    auto* view = place(TriggerEnvelopeView::kEnvelope, CRect(0, 0, 300, 120));
    const double bottom = 113.0, peak = 8.0;
    struct Case
    {
        double sustain;
        double y;
    };
    for (const Case c : {Case{0.0, bottom}, Case{100.0, peak}, Case{50.0, (bottom + peak) / 2.0}}) {
        setPlain(kEnvelopeSustain, c.sustain);
        const auto p = view->envelopePoints();
        EXPECT_DOUBLE_EQ(p[2].y, c.y) << c.sustain;
        EXPECT_DOUBLE_EQ(p[3].y, c.y) << c.sustain;
        EXPECT_DOUBLE_EQ(p[1].y, peak);
        EXPECT_DOUBLE_EQ(p[0].x, 6.0);
        EXPECT_DOUBLE_EQ(p[4].x, 294.0);
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(p[i].x, p[i + 1].x);
    }
    // A 20000 times longer attack widens its segment only some five times.
    setPlain(kEnvelopeAttack, 0.1);
    const auto shortAttack = view->envelopePoints();
    setPlain(kEnvelopeAttack, 2000.0);
    const auto longAttack = view->envelopePoints();
    const double ratio = (longAttack[1].x - longAttack[0].x) / (shortAttack[1].x - shortAttack[0].x);
    EXPECT_GT(ratio, 3.0);
    EXPECT_LT(ratio, 7.0);
    EXPECT_LT(longAttack[2].x - longAttack[1].x, shortAttack[2].x - shortAttack[1].x);
}

TEST_F(TriggerViewTest, LevelFollowsTheTriggerWhilePublishedAndRestsAfter)
{
    auto* view = place(TriggerEnvelopeView::kEnvelope, CRect(0, 0, 300, 120));
    tick(view);
    view->invalidated.clear();
    controller->setParamNormalized(kParamTriggerEnvelope, 0.6);
    for (int n = 1; n <= 10; ++n) {
        publish();
        tick(view);
        EXPECT_NEAR(view->getLevel(), 0.6 * (1.0 - std::pow(0.78, n)), 1e-5) << n;
    }
    // Only the bar along the bottom is redrawn.
    for (const CRect& part : view->invalidated)
        EXPECT_GE(part.top, 100.0);
    controller->setParamNormalized(kParamTriggerEnvelope, 0.0);
    publish();
    const float level = view->getLevel();
    tick(view);
    EXPECT_NEAR(view->getLevel(), 0.78 * level, 1e-6);

    // The processor stops publishing with the trigger up: the level still comes to rest.
    controller->setParamNormalized(kParamTriggerEnvelope, 0.8);
    for (int n = 0; n < 40; ++n) {
        publish();
        tick(view);
    }
    EXPECT_NEAR(view->getLevel(), 0.8, 1e-3);
    std::this_thread::sleep_for(milliseconds(320));
    for (int n = 0; n < 60; ++n)
        tick(view);
    EXPECT_EQ(view->getLevel(), 0.0f);
    view->invalidated.clear();
    tick(view);
    EXPECT_TRUE(view->invalidated.empty());
}

TEST_F(TriggerViewTest, LoCpuNoticesInBothModes)
{
    auto* badge = place(TriggerEnvelopeView::kBadge, CRect(0, 0, 280, 16));
    auto* box = place(TriggerEnvelopeView::kEnvelope, CRect(0, 30, 300, 150));
    EXPECT_EQ(badge->getRefreshInterval(), 100u);
    EXPECT_EQ(box->getRefreshInterval(), 33u);
    const CColor red(242, 48, 52, 255);
    const auto draw = [&] {
        return Canvas(300, 150, [&](CDrawContext* context) {
            badge->draw(context);
            box->draw(context);
        });
    };
    const auto near = [](const CColor& a, const CColor& b) {
        return std::abs(a.red - b.red) < 8 && std::abs(a.green - b.green) < 8 && std::abs(a.blue - b.blue) < 8;
    };
    // The envelope's cyan lines (above the level bar along the bottom).
    const auto envelopeShows = [&](const Canvas& canvas) {
        int count = 0;
        for (int y = 31; y < 140; ++y)
            for (int x = 1; x < 300; ++x) {
                const CColor p = canvas.at(x, y);
                count += p.alpha > 128 && p.red < 100 && p.green > 150 && p.blue > 150;
            }
        return count > 50;
    };
    {
        const Canvas off = draw();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 280; ++x)
                ASSERT_EQ(off.at(x, y).alpha, 0) << "the badge draws with Lo-CPU off at " << x << "," << y;
        EXPECT_TRUE(envelopeShows(off));
    }
    controller->setParamNormalized(kLoCpu, 1.0);
    const Canvas on = draw();
    EXPECT_TRUE(near(on.at(7, 8), red));
    EXPECT_TRUE(near(on.at(16, 47), red));
    EXPECT_FALSE(envelopeShows(on));
}

}   // namespace
