// The reverb field view inside an open editor: what a draw registers, when a refresh
// tick redraws, the activity that follows the processor's reports, and every way the
// mouse and keys edit (handles through the inverse time axis and tail model, value
// handles, the "ER COUNT" stepper, the algorithm list, typed entry), with the faults
// of a second click during a drag and of views too small for the layout.
#include "EditorTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamTable.h"
#include "editor/ReverbAlgorithmList.h"
#include "editor/ReverbSpaceView.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/events.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using Edit = testhost::ComponentHandler::Edit;
using Steinberg::Vst::ParamID;

namespace {

// Counts the view's redraw requests.
class CountingReverbSpaceView : public ReverbSpaceView
{
public:
    using ReverbSpaceView::ReverbSpaceView;
    int invalidations = 0;
    CRect lastInvalid;
    void invalidRect(const CRect& rect) override
    {
        ++invalidations;
        lastInvalid = rect;
        ReverbSpaceView::invalidRect(rect);
    }
};

const CButtonState kLeft(kLButton);

class ReverbSpaceViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = openEditor(controller.get());
        ASSERT_TRUE(editor);
        root = editor->frame()->getView(0)->asViewContainer();
        ASSERT_NE(root, nullptr);
        place(CRect(0, 0, 1337, 344));
    }

    // A fresh view of a size in a container of its own at the root's top left.
    void place(const CRect& size)
    {
        if (container)
            root->removeView(container);
        container = new CViewContainer(CRect(0, 0, std::max(size.right, 1.0), std::max(size.bottom, 1.0)));
        root->addView(container);
        view = new CountingReverbSpaceView(size, controller.get());
        container->addView(view);
        draw();
    }

    // One draw, as the frame does it, into a picture of the view's size; its pixels.
    std::vector<std::uint32_t> draw()
    {
        const CRect& size = view->getViewSize();
        auto picture = COffscreenContext::create(CPoint(std::max(size.right, 1.0), std::max(size.bottom, 1.0)));
        std::vector<std::uint32_t> pixels;
        if (!picture) {
            ADD_FAILURE() << "no offscreen context";
            return pixels;
        }
        picture->beginDraw();
        view->draw(picture);
        picture->endDraw();
        if (auto access = VSTGUI::owned(CBitmapPixelAccess::create(picture->getBitmap()))) {
            do {
                std::uint32_t value = 0;
                access->getValue(value);
                pixels.push_back(value);
            } while (++*access);
        }
        return pixels;
    }

    void tick() { view->notify(nullptr, CVSTGUITimer::kMsgTimer); }

    const ReverbSpaceView::DragHandle& handleOf(ParamID paramX, bool isTime = true) const
    {
        for (const auto& handle : view->handles())
            if (handle.paramX == paramX && handle.isTime == isTime)
                return handle;
        ADD_FAILURE() << "no handle for " << paramX;
        static const ReverbSpaceView::DragHandle none;
        return none;
    }

    const ReverbSpaceView::Field& fieldOf(ParamID id) const
    {
        for (const auto& field : view->fields())
            if (field.paramId == id)
                return field;
        ADD_FAILURE() << "no field for " << id;
        static const ReverbSpaceView::Field none;
        return none;
    }

    // A drag from a point to another, both in layout pixels.
    void dragFromTo(CPoint from, CPoint to)
    {
        CPoint down = view->toView(from);
        EXPECT_EQ(view->onMouseDown(down, kLeft), kMouseEventHandled);
        CPoint move = view->toView(to);
        view->onMouseMoved(move, kLeft);
        view->onMouseUp(move, kLeft);
    }

    std::vector<Edit> editsOf(ParamID id) const
    {
        std::vector<Edit> result;
        for (const auto& edit : controller.handler().edits)
            if (edit.id == id)
                result.push_back(edit);
        return result;
    }
    double plain(ParamID id) const { return toPlain(id, controller->getParamNormalized(id)); }

    TestController controller;
    std::unique_ptr<OpenEditor> editor;
    CViewContainer* root = nullptr;
    CViewContainer* container = nullptr;
    CountingReverbSpaceView* view = nullptr;
};

}   // namespace

TEST_F(ReverbSpaceViewTest, DrawRegistersTheHandlesAndFieldsTheMouseFinds)
{
    // Handles and fields in the order the mouse searches them.
    const std::vector<ParamID> handles = {kFinishReverbSize, kFinishReverbPreDelay, kLateTailTime, kReverbPreDelay,
                                          kEchoTime, kEarlyTimeline, kLateTailTime, kRoomSize, kReverbDryWet, kERLevel,
                                          kReverbAPanorama, kFinishReverbSize, kFinishReverbMix, kFinishReverbDamping,
                                          kFinishReverbBandwidth, kReverbBPanorama, kEchoTime, kEchoLevel,
                                          kEchoFeedback, kReverbWidth, kFinishReverbWidth};
    const std::vector<ParamID> fields = {kLateTailTime, kRoomSize, kReverbDryWet, kERLevel, kReverbAPanorama,
                                         kFinishReverbSize, kFinishReverbMix, kFinishReverbDamping,
                                         kFinishReverbBandwidth, kReverbBPanorama, kReverbType, kFinishReverbAlgorithm,
                                         kEchoTime, kEchoLevel, kEchoFeedback, kERPoints};
    for (const CRect& size : {CRect(0, 0, 1337, 344), CRect(0, 0, 1120, 300)}) {
        place(size);
        ASSERT_EQ(view->handles().size(), handles.size());
        for (std::size_t i = 0; i < handles.size(); ++i)
            EXPECT_EQ(view->handles()[i].paramX, handles[i]) << i;
        ASSERT_EQ(view->fields().size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(view->fields()[i].paramId, fields[i]) << i;
        // Everything the mouse can reach lies inside the view.
        const CRect layout(0, 0, view->geometry().width, view->geometry().height);
        for (const auto& handle : view->handles())
            EXPECT_TRUE(layout.pointInside(CPoint(handle.x, handle.y))) << handle.paramX;
        for (const auto& field : view->fields())
            EXPECT_TRUE(layout.rectInside(field.rect)) << field.paramId;
    }
    // The pre-delay handle of A sits on the time axis at the pre-delay.
    const auto& pre = handleOf(kReverbPreDelay);
    EXPECT_NEAR(pre.x, view->timeToX(view->timeline().preDelayA), 1e-9);
    EXPECT_NEAR(pre.y, view->geometry().baseline() - 16.0, 1e-9);
}

TEST_F(ReverbSpaceViewTest, RedrawsOnlyForChangesAndActivity)
{
    tick();   // the first tick sees every value for the first time
    EXPECT_GT(view->invalidations, 0);
    view->invalidations = 0;
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(view->invalidations, 0) << "an idle panel redraws";

    controller->setParamNormalized(kEchoLevel, 0.5);
    tick();
    EXPECT_EQ(view->invalidations, 1);
    controller->setParamNormalized(kParamReverbHostTempo, 0.14);   // the host tempo counts too
    tick();
    EXPECT_EQ(view->invalidations, 2);

    // A change while the panel is hidden is picked up on its first showing tick.
    container->setVisible(false);
    controller->setParamNormalized(kEchoLevel, 0.25);
    tick();
    EXPECT_EQ(view->invalidations, 2);
    container->setVisible(true);
    view->invalidations = 0;
    tick();
    EXPECT_EQ(view->invalidations, 1);
}

TEST_F(ReverbSpaceViewTest, EveryValueThePanelShowsRedrawsIt)
{
    // Each parameter changed in turn: when the picture changes, the tick redraws. (At
    // half the layout's size, which draws the same and quicker.)
    place(CRect(0, 0, 669, 172));
    tick();
    std::vector<std::uint32_t> before = draw();
    ASSERT_FALSE(before.empty());
    int shown = 0;
    for (const ParamID id : kStateParamIds) {
        const double value = controller->getParamNormalized(id);
        controller->setParamNormalized(id, value < 0.5 ? value + 0.37 : value - 0.37);
        view->invalidations = 0;
        tick();
        auto after = draw();
        if (after != before) {
            ++shown;
            EXPECT_GT(view->invalidations, 0) << "parameter " << id << " changes the picture but does not redraw it";
        }
        before = std::move(after);
    }
    EXPECT_GT(shown, 20);
}

TEST_F(ReverbSpaceViewTest, ActivityFollowsTheReportsAndFadesWhenTheyStop)
{
    controller->setParamNormalized(kReverbOn, 1.0);
    controller->setParamNormalized(kFinishReverbOn, 0.0);
    controller->setParamNormalized(kParamReverbAActivity, 0.8);
    controller->setParamNormalized(kParamReverbBActivity, 0.8);
    double tickValue = 0.0;
    const auto reportedTick = [&] {
        tickValue += 1.0 / 65535.0;
        controller->setParamNormalized(kParamReverbActivityTick, tickValue);
        tick();
    };
    reportedTick();
    EXPECT_NEAR(view->getActivityA(), 0.38 * 0.8, 1e-6);   // a fast rise
    for (int i = 0; i < 30; ++i)
        reportedTick();
    EXPECT_NEAR(view->getActivityA(), 0.8, 1e-3);
    EXPECT_DOUBLE_EQ(view->getActivityB(), 0.0) << "the finish reverb is off";

    // The reports stop (the tick stays), the level stays high: nine still ticks keep
    // the activity, the tenth silences it, and it falls slowly to exactly 0.
    const double held = view->getActivityA();
    for (int i = 0; i < 9; ++i)
        tick();
    EXPECT_GE(view->getActivityA(), held - 1e-9);
    tick();
    EXPECT_NEAR(view->getActivityA(), held * (1.0 - 0.075), 1e-6);
    int ticks = 0;
    while (view->getActivityA() > 0.0 && ticks < 500) {
        tick();
        ++ticks;
    }
    EXPECT_DOUBLE_EQ(view->getActivityA(), 0.0);
    // It was active: one more redraw, then the panel rests.
    view->invalidations = 0;
    tick();
    tick();
    EXPECT_EQ(view->invalidations, 0);
    EXPECT_LT(ticks, 120);
}

TEST_F(ReverbSpaceViewTest, ActivityRedrawsOnlyWhereItShows)
{
    // At the layout's own size (one view pixel per layout pixel); both reverbs on, with
    // long tails and full levels, so that their pictures are large.
    constexpr double kWidth = ReverbFieldGeometry::kLayoutWidth, kHeight = ReverbFieldGeometry::kLayoutHeight;
    place(CRect(0, 0, kWidth, kHeight));
    for (const auto& [id, value] : {std::pair<ParamID, double>{kReverbOn, 1.0}, {kFinishReverbOn, 1.0},
                                    {kTailLevel, 1.0}, {kFinishReverbMix, 1.0}, {kERLevel, 1.0}, {kTailModulation, 1.0},
                                    {kFinishReverbModulation, 1.0}, {kParamReverbAActivity, 1.0},
                                    {kParamReverbBActivity, 1.0}})
        controller->setParamNormalized(id, value);
    tick();
    std::vector<std::uint32_t> previous = draw();
    const CRect area = view->getAnimatedArea();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_LT(area.getWidth() * area.getHeight(), 0.75 * kWidth * kHeight) << "the animation covers the whole panel";

    double heartbeat = 0.0;
    for (int frame = 0; frame < 40; ++frame) {
        heartbeat += 1.0 / 65535.0;
        controller->setParamNormalized(kParamReverbActivityTick, heartbeat);
        view->invalidations = 0;
        tick();
        ASSERT_EQ(view->invalidations, 1);
        EXPECT_EQ(view->lastInvalid, area) << "frame " << frame;
        const auto current = draw();
        ASSERT_EQ(current.size(), previous.size());
        int outside = 0;
        for (std::size_t i = 0; i < current.size(); ++i) {
            const auto columns = static_cast<std::size_t>(kWidth);
            const CPoint pixel(static_cast<double>(i % columns) + 0.5, static_cast<double>(i / columns) + 0.5);
            if (current[i] != previous[i] && !area.pointInside(pixel))
                ++outside;
        }
        EXPECT_EQ(outside, 0) << "frame " << frame << ": pixels changed outside the redrawn area";
        previous = current;
    }
}

TEST_F(ReverbSpaceViewTest, TimeHandlesFollowTheInverseAxisAndTailModel)
{
    struct Case
    {
        ParamID handle;
        double (*seconds)(const ReverbTimeline&);   // where on the time axis it is dropped
        double expectedPlain;
    };
    const Case cases[] = {
        {kReverbPreDelay, [](const ReverbTimeline&) { return 0.2; }, 200.0},
        {kFinishReverbPreDelay, [](const ReverbTimeline&) { return 0.05; }, 50.0},
        {kEchoTime, [](const ReverbTimeline& t) { return t.preDelayA + 0.5; }, 500.0},
        {kLateTailTime, [](const ReverbTimeline& t) { return t.erEnd + 0.28 * 3.0; }, 3.0},
        // "B TIME / MIX" at the pre-delay plus 0.28 of "Long"'s shortest tail: no size.
        {kFinishReverbSize, [](const ReverbTimeline& t) { return t.preDelayB + 0.28 * 7.0; }, 0.0},
    };
    for (const Case& c : cases) {
        draw();
        const auto& handle = handleOf(c.handle);
        dragFromTo(CPoint(handle.x, handle.y), CPoint(view->timeToX(c.seconds(view->timeline())), handle.y));
        EXPECT_NEAR(plain(c.handle), c.expectedPlain, 1e-3 * std::max(1.0, c.expectedPlain)) << c.handle;
    }
    draw();
    // Upward travel of one plot height is the whole range of the handle's second value.
    const double echoLevel = controller->getParamNormalized(kEchoLevel);
    const auto& echo = handleOf(kEchoTime);
    dragFromTo(CPoint(echo.x, echo.y), CPoint(echo.x, echo.y - view->geometry().plotHeight() / 4.0));
    EXPECT_NEAR(controller->getParamNormalized(kEchoLevel), echoLevel + 0.25, 1e-6);
    // "ER A": the early timeline follows 200 pixels per full range.
    draw();
    const double timeline = controller->getParamNormalized(kEarlyTimeline);
    const auto& er = handleOf(kEarlyTimeline);
    dragFromTo(CPoint(er.x, er.y), CPoint(er.x - 40.0, er.y));
    EXPECT_NEAR(controller->getParamNormalized(kEarlyTimeline), timeline - 0.2, 1e-6);
}

TEST_F(ReverbSpaceViewTest, ValueHandlesAndSlidersFollowTheMouse)
{
    struct Case
    {
        ParamID id;
        double dx, dy;
        double change;
    };
    const Case cases[] = {
        {kRoomSize, 50.0, 0.0, 0.25},               // side row: 200 px for the range, right raises
        {kFinishReverbMix, 0.0, -20.0, 0.1},        // up raises
        {kEchoFeedback, 30.0, -10.0, 0.2},
        {kReverbWidth, -33.0, 0.0, -0.5},           // width slider: 66 px for the range
        {kFinishReverbWidth, 400.0, 0.0, 1.0},      // clamped
    };
    for (const Case& c : cases) {
        draw();
        const double before = controller->getParamNormalized(c.id);
        const auto& handle = handleOf(c.id, false);
        dragFromTo(CPoint(handle.x, handle.y), CPoint(handle.x + c.dx, handle.y + c.dy));
        EXPECT_NEAR(controller->getParamNormalized(c.id), std::clamp(before + c.change, 0.0, 1.0), 1e-6) << c.id;
        const auto edits = editsOf(c.id);
        ASSERT_GE(edits.size(), 3u);
        EXPECT_EQ(edits.front().kind, Edit::Begin);
        EXPECT_EQ(edits.back().kind, Edit::End);
    }
    // Pressing on the field itself grabs its value handle.
    draw();
    const auto& box = fieldOf(kERLevel);
    const double before = controller->getParamNormalized(kERLevel);
    dragFromTo(box.rect.getCenter(), box.rect.getCenter() + CPoint(20.0, 0.0));
    EXPECT_NEAR(controller->getParamNormalized(kERLevel), before + 0.1, 1e-6);
}

TEST_F(ReverbSpaceViewTest, DragKeepsItsAxisAndOnlyItsOwnParameters)
{
    const double axisBefore = view->getAxisEnd();
    const double tailLevel = controller->getParamNormalized(kTailLevel);
    const auto& tail = handleOf(kLateTailTime);
    CPoint down = view->toView(CPoint(tail.x, tail.y));
    ASSERT_EQ(view->onMouseDown(down, kLeft), kMouseEventHandled);
    CPoint far = view->toView(CPoint(view->geometry().plotRight(), tail.y));
    view->onMouseMoved(far, kLeft);
    draw();   // the tail grew past the axis end, but the axis stays while dragging
    EXPECT_DOUBLE_EQ(view->getAxisEnd(), axisBefore);

    // A second press during the drag (its release got lost), on another handle: the
    // running drag goes on with its own parameters and nothing else begins.
    const auto& echo = handleOf(kEchoTime);
    CPoint second = view->toView(CPoint(echo.x, echo.y));
    EXPECT_EQ(view->onMouseDown(second, kLeft), kMouseEventHandled);
    EXPECT_TRUE(view->isDragging());
    CPoint back = view->toView(CPoint(view->timeToX(view->timeline().erEnd + 0.28 * 2.0), tail.y));
    view->onMouseMoved(back, kLeft);
    view->onMouseUp(back, kLeft);
    EXPECT_NEAR(plain(kLateTailTime), 2.0, 1e-3);
    EXPECT_NEAR(controller->getParamNormalized(kTailLevel), tailLevel, 1e-6) << "moved sideways only";
    EXPECT_TRUE(editsOf(kEchoTime).empty());
    EXPECT_TRUE(editsOf(kEchoLevel).empty());
    for (const ParamID id : {kLateTailTime, kTailLevel}) {
        const auto edits = editsOf(id);
        ASSERT_GE(edits.size(), 3u) << id;
        EXPECT_EQ(edits.front().kind, Edit::Begin);
        EXPECT_EQ(edits.back().kind, Edit::End);
        EXPECT_EQ(std::count_if(edits.begin(), edits.end(), [](const Edit& e) { return e.kind == Edit::Begin; }), 1);
    }
    draw();   // after the drag the axis follows the parameters again
    EXPECT_DOUBLE_EQ(view->getAxisEnd(), view->timeline().axisEnd);

    // Without the left button alone, or on empty space: not handled; a view going away
    // mid-drag closes its gestures.
    CPoint empty = view->toView(CPoint(600.0, 100.0));
    EXPECT_EQ(view->onMouseDown(empty, kLeft), kMouseEventNotHandled);
    EXPECT_EQ(view->onMouseDown(down, CButtonState(kLButton | kRButton)), kMouseEventNotHandled);
    draw();
    const auto& pre = handleOf(kFinishReverbPreDelay);
    CPoint grab = view->toView(CPoint(pre.x, pre.y));
    ASSERT_EQ(view->onMouseDown(grab, kLeft), kMouseEventHandled);
    EXPECT_TRUE(editsOf(kFinishReverbPreDelay).empty()) << "a press alone opens no gesture";
    CPoint away = view->toView(CPoint(pre.x + 20.0, pre.y));
    view->onMouseMoved(away, kLeft);
    container->removeView(view);
    view = nullptr;
    ASSERT_FALSE(editsOf(kFinishReverbPreDelay).empty());
    EXPECT_EQ(editsOf(kFinishReverbPreDelay).back().kind, Edit::End);
}

TEST_F(ReverbSpaceViewTest, ViewsSmallerThanTheMarginsEditWithFiniteValues)
{
    for (const CRect& size : {CRect(0, 0, 356, 144), CRect(0, 0, 200, 40), CRect(0, 0, 1, 1)}) {
        place(size);
        ASSERT_EQ(view->handles().size(), 21u);
        const std::size_t before = controller.handler().edits.size();
        for (std::size_t i = 0; i < view->handles().size(); ++i) {
            draw();
            const auto handle = view->handles()[i];
            dragFromTo(CPoint(handle.x, handle.y), CPoint(handle.x + 30.0, handle.y - 30.0));
        }
        for (std::size_t i = before; i < controller.handler().edits.size(); ++i) {
            const Edit& edit = controller.handler().edits[i];
            if (edit.kind == Edit::Perform) {
                EXPECT_TRUE(std::isfinite(edit.value)) << edit.id << " at " << size.getWidth();
                EXPECT_GE(edit.value, 0.0);
                EXPECT_LE(edit.value, 1.0);
            }
        }
    }
}

TEST_F(ReverbSpaceViewTest, NoTwoTextsOverlap)
{
    // The editor's size of the panel, the layout's own and half of it; at the defaults,
    // with the tails' handles near each other and with the tempo-synchronised hint.
    struct Setting
    {
        const char* name;
        std::vector<std::pair<ParamID, double>> values;
    };
    const Setting settings[] = {
        {"defaults", {}},
        {"tails together",
         {{kLateTailTime, 0.3}, {kFinishReverbSize, 0.3}, {kTailLevel, 0.6}, {kFinishReverbMix, 0.6}}},
        {"host sync", {{kReverbATempoSync, 1.0}, {kFinishReverbPreDelay, 0.0}, {kReverbPreDelay, 0.0}}},
    };
    for (const CRect size : {CRect(0, 0, 1122, 394), CRect(0, 0, 1337, 470), CRect(0, 0, 668.5, 235)}) {
        for (const Setting& setting : settings) {
            for (const auto& [id, value] : setting.values)
                controller->setParamNormalized(id, value);
            place(size);
            const auto texts = view->textRects();
            ASSERT_GT(texts.size(), 40u);
            for (std::size_t i = 0; i < texts.size(); ++i)
                for (std::size_t j = i + 1; j < texts.size(); ++j) {
                    const CRect& a = texts[i];
                    const CRect& b = texts[j];
                    EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                        << setting.name << " at " << size.getWidth() << " x " << size.getHeight() << ": text " << i
                        << " (" << a.left << "," << a.top << " .. " << a.right << "," << a.bottom << ") and " << j
                        << " (" << b.left << "," << b.top << " .. " << b.right << "," << b.bottom << ")";
                }
        }
    }
}

TEST_F(ReverbSpaceViewTest, NoTextSitsWhereTheLinesMove)
{
    // At the layout's own size, both reverbs on: every pixel that the activity changes
    // (the tails' glow, their ripples, the early reflections) against the panel at rest,
    // over forty ticks of full activity, lies outside every text, the handles' labels
    // among them.
    constexpr double kWidth = ReverbFieldGeometry::kLayoutWidth, kHeight = ReverbFieldGeometry::kLayoutHeight;
    struct Setting
    {
        const char* name;
        std::vector<std::pair<ParamID, double>> values;
    };
    const Setting settings[] = {
        {"defaults", {}},
        {"tails together",
         {{kLateTailTime, 0.3}, {kFinishReverbSize, 0.3}, {kTailLevel, 0.6}, {kFinishReverbMix, 0.6}}},
        {"full levels",
         {{kTailLevel, 1.0}, {kFinishReverbMix, 1.0}, {kERLevel, 1.0}, {kEchoLevel, 1.0}, {kTailModulation, 1.0},
          {kFinishReverbModulation, 1.0}}},
        {"quiet tails", {{kTailLevel, 0.1}, {kFinishReverbMix, 0.1}, {kERLevel, 0.2}, {kEchoLevel, 0.2}}},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        for (const auto& [id, value] : std::vector<std::pair<ParamID, double>>{
                 {kReverbOn, 1.0}, {kFinishReverbOn, 1.0}, {kParamReverbAActivity, 0.0}, {kParamReverbBActivity, 0.0}})
            controller->setParamNormalized(id, value);
        for (const auto& [id, value] : setting.values)
            controller->setParamNormalized(id, value);
        place(CRect(0, 0, kWidth, kHeight));
        const std::vector<std::uint32_t> rest = draw();
        std::vector<bool> moved(rest.size(), false);
        controller->setParamNormalized(kParamReverbAActivity, 1.0);
        controller->setParamNormalized(kParamReverbBActivity, 1.0);
        double heartbeat = 0.0;
        for (int frame = 0; frame < 40; ++frame) {
            heartbeat += 1.0 / 65535.0;
            controller->setParamNormalized(kParamReverbActivityTick, heartbeat);
            tick();
            const auto current = draw();
            ASSERT_EQ(current.size(), rest.size());
            for (std::size_t i = 0; i < current.size(); ++i)
                moved[i] = moved[i] || current[i] != rest[i];
        }
        const auto columns = static_cast<std::size_t>(kWidth);
        for (const CRect& text : view->textRects()) {
            int crossed = 0;
            for (auto y = static_cast<std::size_t>(std::max(text.top, 0.0)); y < std::min(text.bottom, kHeight); ++y)
                for (auto x = static_cast<std::size_t>(std::max(text.left, 0.0)); x < std::min(text.right, kWidth);
                     ++x)
                    crossed += moved[y * columns + x];
            EXPECT_EQ(crossed, 0) << "moving pixels in the text at " << text.left << "," << text.top << " .. "
                                  << text.right << "," << text.bottom;
        }
        for (const auto& [id, value] : setting.values)
            controller->setParamNormalized(id, toNormalized(id, findParamDesc(id).defaultValue));
    }
}

TEST_F(ReverbSpaceViewTest, ErCountStepsAndWraps)
{
    struct Case
    {
        double start;
        bool leftHalf;
        double expected;
    };
    const Case cases[] = {{1.0, true, 32.0}, {32.0, false, 1.0}, {8.0, true, 7.0}, {8.0, false, 9.0}};
    for (const Case& c : cases) {
        controller->setParamNormalized(kERPoints, toNormalized(kERPoints, c.start));
        draw();
        const auto& box = fieldOf(kERPoints);
        const std::size_t before = controller.handler().edits.size();
        CPoint at = view->toView(CPoint(box.rect.getCenter().x + (c.leftHalf ? -30.0 : 30.0), box.rect.getCenter().y));
        EXPECT_EQ(view->onMouseDown(at, kLeft), kMouseEventHandled);
        view->onMouseUp(at, kLeft);
        EXPECT_NEAR(plain(kERPoints), c.expected, 1e-9) << c.start;
        const auto& edits = controller.handler().edits;
        ASSERT_EQ(edits.size(), before + 3);   // one complete gesture
        EXPECT_EQ(edits[before].kind, Edit::Begin);
        EXPECT_EQ(edits[before + 2].kind, Edit::End);
    }
}

TEST_F(ReverbSpaceViewTest, AlgorithmListOpensOverTheEditorAndReportsTheChoice)
{
    const auto& algoA = fieldOf(kReverbType);
    // A double click on an algorithm field opens the list too, not a text entry.
    CPoint at = view->toView(algoA.rect.getCenter());
    EXPECT_EQ(view->onMouseDown(at, CButtonState(kLButton | kDoubleClick)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ReverbAlgorithmList* list = view->getAlgorithmList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(view->getTextEdit(), nullptr);
    EXPECT_TRUE(view->isPopupOpen());
    EXPECT_EQ(list->getParentView(), editor->frame()) << "the list lies over the whole editor";
    EXPECT_EQ(editor->frame()->getFocusView(), list);
    EXPECT_FALSE(list->isFinish());
    EXPECT_EQ(list->getCurrent(), 0);   // "Warm Hall"

    // Where the items are: 8 rows of 37.5 px in two columns of 372 px under a 45 px title,
    // here a little lower to stay inside the 344 px of the panel with its glow.
    const CRect panel = list->getPanel();
    const CRect area = list->getViewSize();
    EXPECT_DOUBLE_EQ(area.getWidth(), view->getViewSize().getWidth());
    EXPECT_DOUBLE_EQ(area.getHeight(), view->getViewSize().getHeight());
    EXPECT_DOUBLE_EQ(panel.getWidth(), 744.0);
    EXPECT_DOUBLE_EQ(panel.getHeight(), 344.0 - 2 * ReverbAlgorithmList::kGlowReach);
    EXPECT_DOUBLE_EQ(panel.bottom, area.bottom - ReverbAlgorithmList::kGlowReach);
    const double k = panel.getHeight() / 345.0;
    EXPECT_EQ(list->itemAt(panel.getTopLeft() + CPoint(372.0 + 10.0, k * (45.0 + 3.5 * 37.5))), 11);   // "Dense"
    EXPECT_EQ(list->itemAt(panel.getTopLeft() + CPoint(10.0, 20.0)), -1);                          // title band
    EXPECT_EQ(list->itemAt(panel.getTopLeft() + CPoint(-2.0, 100.0)), -1);                         // beside it
    EXPECT_EQ(std::string(ReverbAlgorithmList::itemName(false, 11)), "Dense");

    // Keys: Up from the first item wraps to the last; Return chooses it.
    KeyboardEvent up(EventType::KeyDown);
    up.virt = VirtualKey::Up;
    list->onKeyboardEvent(up);
    EXPECT_TRUE(static_cast<bool>(up.consumed));
    EXPECT_EQ(list->getHover(), 15);
    KeyboardEvent other(EventType::KeyDown);
    other.virt = VirtualKey::Left;
    list->onKeyboardEvent(other);
    EXPECT_FALSE(static_cast<bool>(other.consumed));
    KeyboardEvent ret(EventType::KeyDown);
    ret.virt = VirtualKey::Return;
    list->onKeyboardEvent(ret);
    EXPECT_NEAR(plain(kReverbType), 16.0, 1e-9);
    EXPECT_FALSE(view->isPopupOpen());
    tick();   // the next refresh takes the closed list away
    EXPECT_EQ(view->getAlgorithmList(), nullptr);
    EXPECT_TRUE(viewsOf<ReverbAlgorithmList>(editor->frame()).empty());
    EXPECT_NE(editor->frame()->getFocusView(), list);

    // The finish list: one column of six; a click in its title band chooses nothing.
    draw();
    const std::size_t edits = controller.handler().edits.size();
    CPoint algoB = view->toView(fieldOf(kFinishReverbAlgorithm).rect.getCenter());
    view->onMouseDown(algoB, kLeft);
    list = view->getAlgorithmList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isFinish());
    EXPECT_DOUBLE_EQ(list->getPanel().getHeight(), 270.0);
    // Inside the panel with its glow.
    CRect inner = list->getViewSize();
    inner.inset(ReverbAlgorithmList::kGlowReach, ReverbAlgorithmList::kGlowReach);
    EXPECT_EQ(CRect(list->getPanel()).bound(inner), list->getPanel());
    CPoint title = list->getPanel().getTopLeft() + CPoint(20.0, 20.0);
    EXPECT_EQ(list->onMouseDown(title, kLeft), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(view->isPopupOpen());
    EXPECT_EQ(controller.handler().edits.size(), edits);

    // No item under the pointer: Down picks the second item, Up the last.
    CPoint away = list->getPanel().getTopLeft() - CPoint(5.0, 5.0);
    auto probe =
        makeOwned<ReverbAlgorithmList>(list->getViewSize(), true, 2, fieldOf(kFinishReverbAlgorithm).rect, nullptr);
    probe->onMouseMoved(away, CButtonState());
    EXPECT_EQ(probe->getHover(), -1);
    KeyboardEvent down(EventType::KeyDown);
    down.virt = VirtualKey::Down;
    probe->onKeyboardEvent(down);
    EXPECT_EQ(probe->getHover(), 1);
}

TEST_F(ReverbSpaceViewTest, EditorsCloseWithTheView)
{
    CPoint at = view->toView(fieldOf(kFinishReverbAlgorithm).rect.getCenter());
    view->onMouseDown(at, kLeft);
    ASSERT_NE(view->getAlgorithmList(), nullptr);
    // The view leaves the editor while its list is open: the list goes with it.
    container->removeView(view);
    view = nullptr;
    EXPECT_TRUE(viewsOf<ReverbAlgorithmList>(editor->frame()).empty());
    EXPECT_TRUE(controller.handler().edits.empty());
}

TEST_F(ReverbSpaceViewTest, TypedEntryOpensOverTheFieldAndIsDroppedWithoutReturn)
{
    const auto& delay = fieldOf(kEchoTime);
    CPoint at = view->toView(delay.rect.getCenter());
    EXPECT_EQ(view->onMouseDown(at, CButtonState(kLButton | kDoubleClick)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    CTextEdit* edit = view->getTextEdit();
    ASSERT_NE(edit, nullptr);
    // The field's own box, half a screen pixel in from its edges (where its frame goes).
    const double pixel = 1.0 / editor->frame()->getZoom();
    CRect expected = view->toView(delay.rect);
    expected.inset(pixel / 2, pixel / 2);
    EXPECT_EQ(edit->getViewSize(), expected);
    EXPECT_DOUBLE_EQ(edit->getViewSize().getWidth(), delay.rect.getWidth() * view->geometry().scale - pixel);
    EXPECT_DOUBLE_EQ(edit->getViewSize().getHeight(), delay.rect.getHeight() * view->geometry().scale - pixel);
    EXPECT_EQ(edit->getText(), "260.000");
    EXPECT_EQ(edit->getTag(), static_cast<int32_t>(kEchoTime));
    EXPECT_EQ(editor->frame()->getFocusView(), edit);
    ASSERT_TRUE(edit->getPlatformTextEdit());

    // A valid value, but the box loses the focus instead of Return: nothing is applied.
    edit->getPlatformTextEdit()->setText("300");
    editor->frame()->setFocusView(nullptr);
    EXPECT_TRUE(controller.handler().edits.empty());
    EXPECT_NEAR(plain(kEchoTime), 260.0, 1e-9);
    tick();   // the closed box goes with the next refresh
    EXPECT_EQ(view->getTextEdit(), nullptr);
    EXPECT_TRUE(viewsOf<CTextEdit>(editor->frame()).empty());
}
