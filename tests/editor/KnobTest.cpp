// The relative knob as the user works it: vertical drags with the pointer hidden and
// pinned, fine adjustment, quantising, the wheel, the arrow keys, reset, cancel and
// Escape; every change reported to the control's listener inside a begin/end edit.
#include "EditorTestSupport.h"

#include "editor/DataView.h"
#include "editor/ProRelativeKnob.h"

#include "vstgui/lib/events.h"

#include <gtest/gtest.h>

#include <string>

using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

// What a control reports: "begin", "end" and the values of its changes, in order.
class RecordingListener : public IControlListener
{
public:
    void valueChanged(CControl* control) override { log.push_back(std::to_string(control->getValueNormalized())); values.push_back(control->getValueNormalized()); }
    void controlBeginEdit(CControl*) override { log.push_back("begin"); }
    void controlEndEdit(CControl*) override { log.push_back("end"); }
    std::vector<std::string> log;
    std::vector<float> values;
};

class KnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.cursor = anchor;
        knob = makeOwned<ProRelativeKnob>();
        knob->setListener(&listener);
    }
    void TearDown() override
    {
        knob = nullptr;
    }

    CMouseEventResult down(std::int32_t buttons = kLButton)
    {
        CPoint where(21, 21);
        return knob->onMouseDown(where, CButtonState(buttons));
    }
    // Moves the pointer by dy screen pixels (the window system's view) and reports the
    // move to the knob at the given mouse position.
    CMouseEventResult move(int dy, std::int32_t buttons = kLButton, double mouseY = 21)
    {
        services.cursor.y += dy;
        CPoint where(21, mouseY);
        return knob->onMouseMoved(where, CButtonState(buttons));
    }
    CMouseEventResult up()
    {
        CPoint where(21, 21);
        return knob->onMouseUp(where, CButtonState(kLButton));
    }
    void key(VirtualKey virt, bool shift = false)
    {
        KeyboardEvent event(EventType::KeyDown);
        event.virt = virt;
        if (shift)
            event.modifiers.add(ModifierKey::Shift);
        knob->onKeyboardEvent(event);
        lastKeyConsumed = event.consumed;
    }
    void wheel(float delta)
    {
        MouseWheelEvent event;
        event.deltaY = delta;
        knob->onMouseWheelEvent(event);
    }
    static void runLoopFor(milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            testhost::RunLoop::processRunLoop()->runOnce(milliseconds(5));
    }

    const ScreenPoint anchor{800, 500};
    FakeWindowServices services;
    ScopedWindowServices installed{services};
    RecordingListener listener;
    SharedPointer<ProRelativeKnob> knob;
    bool lastKeyConsumed = false;
};

}   // namespace

TEST_F(KnobTest, DragUpwardsRaisesTheValueQuantisedToItsSteps)
{
    knob->setupKnob(4, 0.0f);
    knob->setValueNormalized(0.0f);
    ASSERT_EQ(down(), kMouseEventHandled);
    // 40 px upwards: 40 / 260 = 0.154 of the range, shown as the nearest of the steps.
    EXPECT_EQ(move(-40), kMouseEventHandled);
    EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.25f);
    EXPECT_NEAR(knob->getDragValue(), 40.0 / 260.0, 1e-9);
    // The unquantised value keeps accumulating below the display.
    move(-10);
    EXPECT_NEAR(knob->getDragValue(), 50.0 / 260.0, 1e-9);
    EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.25f);
    move(-60);
    EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.5f);
    up();
    EXPECT_EQ(listener.log, (std::vector<std::string>{"begin", std::to_string(0.25f), std::to_string(0.5f), "end"}));
}

TEST_F(KnobTest, PointerIsHiddenAndPinnedDuringADrag)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.5f);
    services.cursorCounter = 1;   // shown twice over: hidden only after two hide calls
    down();
    EXPECT_TRUE(knob->isCursorHidden());
    EXPECT_EQ(services.cursorCounter, -1);
    // It may stray a little; past that it is put back where the drag began.
    move(-13);
    move(-13);
    EXPECT_TRUE(services.warps.empty());
    move(-13 * 4);
    ASSERT_FALSE(services.warps.empty());
    EXPECT_EQ(services.warps.back(), anchor);
    EXPECT_EQ(services.cursor, anchor);
    EXPECT_NEAR(knob->getValueNormalized(), 0.8, 1e-6);
    move(+13);
    EXPECT_NEAR(knob->getValueNormalized(), 0.75, 1e-6);
    EXPECT_TRUE(knob->doesPinHold());
    up();
    EXPECT_FALSE(knob->isCursorHidden());
    EXPECT_EQ(services.cursorCounter, 1);
    EXPECT_EQ(services.cursor, anchor);
}

TEST_F(KnobTest, APointerThatDoesNotStayPutMovesTheKnobByItsOwnMoves)
{
    // A pen tablet or remote desktop: the pointer goes where the device is, whether or not
    // it was put back in between; a window system that refuses to move the pointer.
    for (const bool warpsMove : {true, false}) {
        services.warpsMove = warpsMove;
        knob->setupKnob(0, 0.0f);
        knob->setValueNormalized(0.0f);
        services.cursor = anchor;
        services.warps.clear();
        down();
        const auto to = [&](int offset) {
            services.cursor = {anchor.x, anchor.y + offset};
            CPoint where(21, 21);
            knob->onMouseMoved(where, CButtonState(kLButton));
        };
        // 10 px upwards in single pixels: 10 / 260 of the range.
        for (int offset = -1; offset >= -10; --offset)
            to(offset);
        EXPECT_NEAR(knob->getDragValue(), 10.0 / 260.0, 1e-9) << warpsMove;
        // 80 px more in steps of 8, beyond where the pointer is put back.
        for (int offset = -18; offset >= -90; offset -= 8)
            to(offset);
        EXPECT_NEAR(knob->getDragValue(), 90.0 / 260.0, 1e-9) << warpsMove;
        EXPECT_FALSE(services.warps.empty()) << "the pointer was never put back";
        EXPECT_FALSE(knob->doesPinHold());
        // And back down by 30.
        to(-60);
        EXPECT_NEAR(knob->getDragValue(), 60.0 / 260.0, 1e-9) << warpsMove;
        up();
    }
}

TEST_F(KnobTest, ShiftGivesATenthOfTheMovement)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.5f);
    down(kLButton | kShift);
    move(-260, kLButton | kShift);
    EXPECT_NEAR(knob->getValueNormalized(), 0.6, 1e-6);
    up();
}

TEST_F(KnobTest, WithoutThePointerPositionTheDragFollowsTheMouse)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.5f);
    services.cursorAvailable = false;
    down();
    EXPECT_FALSE(knob->isCursorHidden());
    EXPECT_EQ(services.cursorCounter, 0);
    move(0, kLButton, 21 - 26);
    EXPECT_NEAR(knob->getValueNormalized(), 0.6, 1e-6);
    EXPECT_TRUE(services.warps.empty());
    up();
}

TEST_F(KnobTest, DoubleClickOrControlClickResetsInOneGesture)
{
    knob->setupKnob(0, 0.7f);
    for (std::int32_t modifier : {kDoubleClick, kControl}) {
        knob->setValueNormalized(0.2f);
        listener.log.clear();
        EXPECT_EQ(down(kLButton | modifier), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.7f);
        EXPECT_EQ(listener.log, (std::vector<std::string>{"begin", std::to_string(0.7f), "end"}));
        EXPECT_FALSE(knob->isDragging());
    }
}

TEST_F(KnobTest, OnlyTheLeftButtonAloneStartsADrag)
{
    knob->setupKnob(0, 0.5f);
    EXPECT_EQ(down(kRButton), kMouseEventNotHandled);
    EXPECT_EQ(down(kLButton | kRButton), kMouseEventNotHandled);
    EXPECT_EQ(down(kMButton), kMouseEventNotHandled);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(down(kLButton | kShift | kAlt), kMouseEventHandled);
    // A move that arrives without the left button alone ends the drag.
    EXPECT_EQ(move(-10, kLButton | kRButton), kMouseEventHandled);
    EXPECT_FALSE(knob->isDragging());
    EXPECT_EQ(listener.log.back(), "end");
}

TEST_F(KnobTest, CancelAndEscapeRestoreTheStartValue)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.3f);
    down();
    move(-52);
    EXPECT_NEAR(knob->getValueNormalized(), 0.5, 1e-6);
    EXPECT_EQ(knob->onMouseCancel(), kMouseEventHandled);
    EXPECT_NEAR(knob->getValueNormalized(), 0.3, 1e-6);
    EXPECT_EQ(listener.log.back(), "end");

    down();
    move(-52);
    key(VirtualKey::Up);   // other keys during a drag are swallowed
    EXPECT_TRUE(lastKeyConsumed);
    EXPECT_NEAR(knob->getValueNormalized(), 0.5, 1e-6);
    key(VirtualKey::Escape);
    EXPECT_TRUE(lastKeyConsumed);
    EXPECT_NEAR(knob->getValueNormalized(), 0.3, 1e-6);
    EXPECT_FALSE(knob->isDragging());
    EXPECT_FALSE(knob->isCursorHidden());
    EXPECT_EQ(services.cursorCounter, 0);
    key(VirtualKey::Escape);   // not dragging: left to others
    EXPECT_FALSE(lastKeyConsumed);
}

TEST_F(KnobTest, ArrowKeysStepInCompleteGestures)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.5f);
    key(VirtualKey::Up);
    EXPECT_TRUE(lastKeyConsumed);
    EXPECT_NEAR(knob->getValueNormalized(), 0.51, 1e-6);   // the wheel increment, 0.01
    key(VirtualKey::Left, true);
    EXPECT_NEAR(knob->getValueNormalized(), 0.509, 1e-6);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"begin", std::to_string(0.51f), "end", "begin",
                                                      std::to_string(knob->getValueNormalized()), "end"}));
    key(VirtualKey::Home);
    EXPECT_FALSE(lastKeyConsumed);

    knob->setupKnob(5, 0.0f);
    knob->setValueNormalized(0.0f);
    key(VirtualKey::Right);
    EXPECT_NEAR(knob->getValueNormalized(), 0.2, 1e-6);
    key(VirtualKey::Down);
    key(VirtualKey::Down);
    EXPECT_NEAR(knob->getValueNormalized(), 0.0, 1e-6);
}

TEST_F(KnobTest, SteppedWheelMovesWholeStepsInOneDirection)
{
    knob->setupKnob(4, 0.0f);
    knob->setValueNormalized(0.0f);
    wheel(0.5f);
    EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.0f);
    wheel(0.5f);
    EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.25f);
    // A remainder that points the other way is dropped.
    wheel(0.5f);
    wheel(-0.5f);
    wheel(-0.5f);
    EXPECT_FLOAT_EQ(knob->getValueNormalized(), 0.0f);
    // The wheel edit ends half a second after the last event.
    EXPECT_EQ(listener.log.front(), "begin");
    EXPECT_NE(listener.log.back(), "end");
    runLoopFor(milliseconds(650));
    EXPECT_EQ(listener.log.back(), "end");
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "begin"), 1);
}

TEST_F(KnobTest, ContinuousWheelUsesTheWheelIncrementAndIgnoresDrags)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.5f);
    wheel(1.0f);
    EXPECT_NEAR(knob->getValueNormalized(), 0.51, 1e-6);
    down();
    wheel(1.0f);
    EXPECT_NEAR(knob->getValueNormalized(), 0.51, 1e-6);
    up();
}

TEST_F(KnobTest, DestroyingTheKnobDuringADragEndsTheEditAndShowsThePointer)
{
    knob->setupKnob(0, 0.5f);
    knob->setValueNormalized(0.5f);
    down();
    move(-26);
    knob = nullptr;
    EXPECT_EQ(listener.log.back(), "end");
    EXPECT_EQ(services.cursorCounter, 0);
    EXPECT_EQ(services.cursor, anchor);
}

TEST(MouseButtons, LeftButtonAloneWithAnyModifiers)
{
    struct Case
    {
        std::int32_t buttons;
        bool handled;
    };
    const Case cases[] = {
        {kLButton, true},
        {kLButton | kShift, true},
        {kLButton | kControl | kDoubleClick, true},
        {kRButton, false},
        {kLButton | kRButton, false},
        {kLButton | kMButton, false},
        {kLButton | kButton4, false},
        {kLButton | kButton5, false},
        {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataView::isLeftButtonOnly(CButtonState(c.buttons)), c.handled) << std::hex << c.buttons;
}
