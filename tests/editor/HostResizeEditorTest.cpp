// Sizing of the editor window: the size constraint the host asks for, the first size for
// the screen, the refits, keeping the host window on screen and the border drag, with
// the window system played by fake services and the editor open in a real X window.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using radiruzadir::vadorudeda::vst3::HostResizeEditor;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

constexpr NativeWindow kHostWindow = 100;
constexpr NativeWindow kOwnerWindow = 200;

class HostResizeEditorTest : public ::testing::Test
{
protected:
    void open(const testhost::EditorWindowOptions& options = {})
    {
        editor = openEditor(controller.get(), options);
        ASSERT_TRUE(editor);
    }

    // A floating host window of a DAW: decorations of 16 x 23 around the editor.
    void addHostWindow(ScreenRect outer, int clientWidth, int clientHeight)
    {
        services.topLevel = kHostWindow;
        services.windows[kHostWindow] = {outer, {0, 0, clientWidth, clientHeight}, kOwnerWindow, true};
        services.windows[kOwnerWindow] = {{0, 0, 800, 600}, {0, 0, 800, 600}, 0, true};
    }

    // Whether the editor asked the host for this size (the stock binding first asks
    // for the design size while it builds the views).
    bool requested(int width, int height) const
    {
        for (const ViewRect& r : editor->window->resizeRequests())
            if (r.getWidth() == width && r.getHeight() == height)
                return true;
        return false;
    }

    ViewRect constrained(int width, int height)
    {
        ViewRect rect(0, 0, width, height);
        EXPECT_EQ(editor->editor->checkSizeConstraint(&rect), kResultOk);
        return rect;
    }

    FakeWindowServices services;
    ScopedWindowServices installed{services};
    TestController controller;
    std::unique_ptr<OpenEditor> editor;
};

}   // namespace

TEST_F(HostResizeEditorTest, SizeConstraintWithoutMonitorInformation)
{
    // Without monitor information the editor opens at its smallest size.
    open();
    ASSERT_EQ(editor->editor->getLastRect().getWidth(), 1253);
    ASSERT_EQ(editor->editor->getLastRect().getHeight(), 594);
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {2320, 1100, 2320, 1100},   // the design size
        {2321, 1100, 2321, 1100},   // within half a pixel of the aspect: unchanged
        {1400, 594, 1400, 664},     // the width was dragged (the height is the last one)
        {100, 50, 1253, 594},       // the smallest scale, 0.54
        {5000, 2371, 4640, 2200},   // on the aspect but above twice the content scale
        {9000, 1100, 4640, 2200},
    };
    for (const Case& c : cases) {
        const ViewRect rect = constrained(c.width, c.height);
        EXPECT_EQ(rect.getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(rect.getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
    ViewRect empty(0, 0, 0, 100);
    EXPECT_EQ(editor->editor->checkSizeConstraint(&empty), kInvalidArgument);
    EXPECT_EQ(editor->editor->checkSizeConstraint(nullptr), kInvalidArgument);

    // At content scale 2 the limit is the fallback of 4 without monitor information.
    ASSERT_EQ(editor->editor->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(constrained(9280, 4400).getWidth(), 9280);
    const ViewRect tooLarge = constrained(9500, 4505);
    EXPECT_EQ(tooLarge.getWidth(), 9280);
    EXPECT_EQ(tooLarge.getHeight(), 4400);
}

TEST_F(HostResizeEditorTest, SizeConstraintFollowsTheWorkArea)
{
    services.workArea = ScreenRect{0, 0, 1920, 1040};
    open();
    // The largest size that fits the work area: its width limits (1920 / 2320).
    const ViewRect large = constrained(3000, 1422);
    EXPECT_EQ(large.getWidth(), 1920);
    EXPECT_EQ(large.getHeight(), 910);
    // Twice the content scale does not lift the work-area limit.
    ASSERT_EQ(editor->editor->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(constrained(3000, 1422).getWidth(), 1920);
    EXPECT_EQ(editor->editor->setContentScaleFactor(0.0f), kInvalidArgument);
    EXPECT_EQ(editor->editor->setContentScaleFactor(std::nanf("")), kInvalidArgument);
}

TEST_F(HostResizeEditorTest, FirstSizeIsAThirdOfTheWorkAreaAndLegible)
{
    struct Case
    {
        ScreenRect workArea;
        int width, height;
    };
    const Case cases[] = {
        {{0, 0, 2560, 1440}, 1609, 763},   // a third of the area
        {{0, 0, 1920, 1080}, 1253, 594},   // a third would be 0.52: the smallest scale instead
        {{0, 0, 1024, 768}, 1024, 485},    // too small even for that: the largest that fits
    };
    for (const Case& c : cases) {
        services.workArea = c.workArea;
        open();
        // The size the host is given before the editor opens is that size already.
        EXPECT_TRUE(requested(c.width, c.height)) << c.workArea.width();
        int width = 0, height = 0, x = 0, y = 0;
        ASSERT_TRUE(editor->window->pluginWindowGeometry(x, y, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_NEAR(editor->frame()->getZoom(), c.height / 1100.0, 2e-3);
        EXPECT_TRUE(editor->editor->isRefitAccepted());
        editor.reset();
    }
}

TEST_F(HostResizeEditorTest, SizeBeforeOpeningFitsTheMonitorAHostWindowWouldOpenOn)
{
    services.workArea = ScreenRect{0, 0, 2560, 1440};
    services.pointerWorkArea = ScreenRect{0, 0, 1920, 1040};
    IPtr<IPlugView> view = owned(controller->createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(view);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1253);
    EXPECT_EQ(size.getHeight(), 594);
    EXPECT_EQ(view->canResize(), kResultTrue);
    // Nothing larger than that monitor is accepted before the view is attached.
    ViewRect large(0, 0, 2320, 1100);
    ASSERT_EQ(view->checkSizeConstraint(&large), kResultOk);
    EXPECT_EQ(large.getWidth(), 1920);
    EXPECT_EQ(large.getHeight(), 910);
}

TEST_F(HostResizeEditorTest, FirstSizeLeavesRoomForTheHostWindowsDecorations)
{
    services.workArea = ScreenRect{0, 0, 2560, 1440};
    addHostWindow({100, 100, 100 + 1236, 100 + 613}, 1220, 590);
    open();
    // The work area less 16 x 23 of decorations.
    EXPECT_TRUE(requested(1591, 754));
    EXPECT_EQ(editor->editor->getLastRect().getWidth(), 1591);
}

TEST_F(HostResizeEditorTest, RefusedRefitIsRepeatedOnceAfterFiftyMilliseconds)
{
    // The host window opens on another monitor than the one the pointer was on.
    services.pointerWorkArea = ScreenRect{0, 0, 1920, 1080};
    services.workArea = ScreenRect{0, 0, 2560, 1440};
    testhost::EditorWindowOptions options;
    options.acceptResizeRequests = false;
    options.waitUntilShown = false;
    options.runBrieflyAfterAttach = false;   // the refit timer waits for the test
    open(options);
    HostResizeEditor* e = editor->editor;
    EXPECT_EQ(e->getRefitCount(), 1u);
    EXPECT_FALSE(e->isRefitAccepted());
    EXPECT_FALSE(e->isUserSized());

    // The host now accepts and sizes the view from inside the request: that is the
    // editor's own doing, not the user's.
    editor->window->setAcceptResizeRequests(true);
    ASSERT_TRUE(editor->window->pumpUntil([&] { return e->getRefitCount() == 2; }, milliseconds(1000)));
    EXPECT_TRUE(e->isRefitAccepted());
    EXPECT_FALSE(e->isUserSized());
    EXPECT_EQ(e->getLastRect().getWidth(), 1609);

    // The same size arriving later from the host is the user's.
    ViewRect same = e->getLastRect();
    ASSERT_EQ(e->onSize(&same), kResultOk);
    EXPECT_TRUE(e->isUserSized());
    editor->window->pump(milliseconds(120));
    EXPECT_EQ(e->getRefitCount(), 2u);
}

TEST_F(HostResizeEditorTest, AtMostTwoRefitsWhenTheHostKeepsRefusing)
{
    services.pointerWorkArea = ScreenRect{0, 0, 1920, 1080};
    services.workArea = ScreenRect{0, 0, 2560, 1440};
    testhost::EditorWindowOptions options;
    options.acceptResizeRequests = false;
    options.waitUntilShown = false;
    open(options);
    EXPECT_TRUE(editor->window->pumpUntil([&] { return !editor->editor->isRefitTimerRunning(); }, milliseconds(5000)));
    editor->window->pump(milliseconds(200));
    EXPECT_EQ(editor->editor->getRefitCount(), 2u);
}

TEST_F(HostResizeEditorTest, HostThatAcceptsWithoutSizingLetsTheEditorSizeItself)
{
    services.pointerWorkArea = ScreenRect{0, 0, 1920, 1080};
    services.workArea = ScreenRect{0, 0, 2560, 1440};
    testhost::EditorWindowOptions options;
    options.onSizeFromResizeRequest = false;
    open(options);
    EXPECT_TRUE(editor->editor->isRefitAccepted());
    EXPECT_EQ(editor->editor->getLastRect().getWidth(), 1609);
    EXPECT_EQ(editor->editor->getLastRect().getHeight(), 763);
    EXPECT_FALSE(editor->editor->isUserSized());
}

TEST_F(HostResizeEditorTest, SecondOnSizeDuringOneIsRefused)
{
    open();
    tresult nested = kResultOk;
    int calls = 0;
    services.onRedraw = [&] {
        if (calls++ == 0) {
            ViewRect other(0, 0, 1000, 474);
            nested = editor->editor->onSize(&other);
        }
    };
    ViewRect applied;
    ASSERT_EQ(editor->window->userResize(1600, 759, applied), kResultOk);
    EXPECT_EQ(nested, kResultFalse);
    EXPECT_EQ(editor->editor->getLastRect().getWidth(), 1600);
}

TEST_F(HostResizeEditorTest, FloatingHostWindowIsMovedIntoTheWorkArea)
{
    services.workArea = ScreenRect{0, 0, 1920, 1080};
    addHostWindow({-300, 50, -300 + 1000, 50 + 500}, 984, 477);
    open();
    EXPECT_EQ(editor->editor->getHostWindow(), kHostWindow);
    ASSERT_FALSE(services.moves.empty());
    EXPECT_EQ(services.moves.front(), std::make_tuple(kHostWindow, 0, 50));

    // A window larger than the work area is aligned to its left and top edges.
    editor.reset();
    services.moves.clear();
    addHostWindow({-50, -20, -50 + 2500, -20 + 1320}, 2484, 1297);
    open();
    ASSERT_FALSE(services.moves.empty());
    EXPECT_EQ(services.moves.front(), std::make_tuple(kHostWindow, 0, 0));
}

TEST_F(HostResizeEditorTest, WindowWithoutOwnerIsNotTheEditorsToMove)
{
    services.workArea = ScreenRect{0, 0, 1920, 1080};
    services.topLevel = kHostWindow;
    services.windows[kHostWindow] = {{-300, 50, 700, 550}, {0, 0, 984, 477}, 0, true};
    open();
    EXPECT_EQ(editor->editor->getHostWindow(), 0u);
    EXPECT_TRUE(services.moves.empty());
}

// ---------------------------------------------------------------------------------------
// Border drags of a host window whose events the editor follows.
class BorderDragTest : public HostResizeEditorTest
{
protected:
    static constexpr int kChromeWidth = 16;
    static constexpr int kChromeHeight = 23;

    void SetUp() override
    {
        services.workArea = ScreenRect{0, 0, 2560, 1440};
        services.hookAvailable = true;
        addHostWindow({200, 150, 200 + kChromeWidth + 1392, 150 + kChromeHeight + 660}, 1392, 660);
        testhost::EditorWindowOptions options;
        options.acceptResizeRequests = false;   // keep the editor at the size set below
        options.waitUntilShown = false;
        open(options);
        ViewRect size(0, 0, 1392, 660);
        ASSERT_EQ(editor->editor->onSize(&size), kResultOk);
        ASSERT_EQ(services.hooks.size(), 1u);
        ASSERT_EQ(editor->editor->getSubclassedWindow(), kHostWindow);
    }

    HostFrameHook* hook() const { return services.hooks.front().second; }

    // Starts a drag with the pointer at (x, y), moves it by (dx, dy) and returns the
    // window rect the hook makes of the proposed one.
    ScreenRect drag(int edge, int dx, int dy, bool* handled = nullptr)
    {
        services.cursor = {700, 400};
        hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::EnterSizeMove, 0, nullptr);
        services.cursor = {700 + dx, 400 + dy};
        ScreenRect rect{1, 2, 3, 4};
        const bool result = hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::Sizing, edge, &rect);
        if (handled)
            *handled = result;
        hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::ExitSizeMove, 0, nullptr);
        return rect;
    }
};

TEST_F(BorderDragTest, RightEdgeGrowsBothSidesAboutTheCentre)
{
    bool handled = false;
    const ScreenRect rect = drag(vst3::kEdgeRight, 10, 0, &handled);
    EXPECT_TRUE(handled);
    // 10 px to the right: 20 px wider, the height in proportion, the centre kept.
    EXPECT_EQ(rect.width() - kChromeWidth, 1412);
    EXPECT_EQ(rect.height() - kChromeHeight, static_cast<int>(std::lround(1412 / 2320.0 * 1100)));
    const ScreenRect before = services.windows[kHostWindow].rect;
    EXPECT_NEAR((rect.left + rect.right) / 2.0, (before.left + before.right) / 2.0, 1.0);
    EXPECT_NEAR((rect.top + rect.bottom) / 2.0, (before.top + before.bottom) / 2.0, 1.0);
    EXPECT_TRUE(editor->editor->isUserSized());
    EXPECT_FALSE(editor->editor->isRefitTimerRunning());
}

TEST_F(BorderDragTest, EdgesAndCorners)
{
    struct Case
    {
        int edge, dx, dy;
        double scale;
    };
    const double w = 1392, h = 660;
    const Case cases[] = {
        {vst3::kEdgeLeft, -10, 0, (w + 20) / 2320},
        {vst3::kEdgeTop, 0, -10, (h + 20) / 1100},
        {vst3::kEdgeBottom, 0, 10, (h + 20) / 1100},
        // A corner takes the best fit of both.
        {vst3::kEdgeBottomRight, 10, 30, ((w + 20) * 2320 + (h + 60) * 1100) / 6592400.0},
        {vst3::kEdgeTopLeft, 10, 30, ((w - 20) * 2320 + (h - 60) * 1100) / 6592400.0},
    };
    for (const Case& c : cases) {
        const ScreenRect rect = drag(c.edge, c.dx, c.dy);
        EXPECT_EQ(rect.width() - kChromeWidth, std::lround(c.scale * 2320)) << "edge " << c.edge;
        EXPECT_EQ(rect.height() - kChromeHeight, std::lround(c.scale * 1100)) << "edge " << c.edge;
    }
}

TEST_F(BorderDragTest, WindowStaysInsideTheWorkAreaAndAboveTheSmallestScale)
{
    // Far to the right: the window grows about its centre only as far as the work area
    // allows on the nearer side.
    const ScreenRect wide = drag(vst3::kEdgeRight, 3000, 0);
    EXPECT_GE(wide.left, 0);
    EXPECT_LE(wide.right, 2560);
    EXPECT_LE(wide.bottom, 1440);
    // Far to the left from the right edge: down to the smallest scale (0.54).
    const ScreenRect narrow = drag(vst3::kEdgeRight, -3000, 0);
    EXPECT_EQ(narrow.width() - kChromeWidth, 1253);
    EXPECT_EQ(narrow.height() - kChromeHeight, 594);
}

TEST_F(BorderDragTest, UnknownEdgeOrPointerLeavesTheRect)
{
    bool handled = false;
    ScreenRect rect = drag(0, 10, 0, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(rect, (ScreenRect{1, 2, 3, 4}));
    rect = drag(9, 10, 0, &handled);
    EXPECT_EQ(rect, (ScreenRect{1, 2, 3, 4}));

    services.cursor = {700, 400};
    hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::EnterSizeMove, 0, nullptr);
    services.cursorAvailable = false;
    rect = {1, 2, 3, 4};
    EXPECT_TRUE(hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::Sizing, vst3::kEdgeRight, &rect));
    EXPECT_EQ(rect, (ScreenRect{1, 2, 3, 4}));
}

TEST_F(BorderDragTest, SizingOfAnotherWindowOrWithoutRectIsLeftToTheWindowSystem)
{
    ScreenRect rect{1, 2, 3, 4};
    EXPECT_FALSE(hook()->onHostFrameEvent(kOwnerWindow, vst3::HostFrameEvent::Sizing, vst3::kEdgeRight, &rect));
    EXPECT_FALSE(hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::Sizing, vst3::kEdgeRight, nullptr));
    EXPECT_EQ(rect, (ScreenRect{1, 2, 3, 4}));
    // A sizing event without a preceding begin starts the drag itself.
    services.cursor = {700, 400};
    EXPECT_TRUE(hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::Sizing, vst3::kEdgeRight, &rect));
    EXPECT_TRUE(editor->editor->isInSizeMove());
}

TEST_F(BorderDragTest, DestroyedWindowLosesTheHook)
{
    hook()->onHostFrameEvent(kHostWindow, vst3::HostFrameEvent::Destroyed, 0, nullptr);
    EXPECT_TRUE(services.hooks.empty());
    EXPECT_EQ(editor->editor->getSubclassedWindow(), 0u);
}
