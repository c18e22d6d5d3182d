// The X11 window services against real windows on the test's private X server (no
// window manager): the work area, window geometry with and without decorations, the
// top-level window and its owner, moving windows, the pointer and its visibility.
#include "editor/WindowServices.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status, ...) collide with other headers: Xlib comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

class X11WindowServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        root = DefaultRootWindow(display);
    }
    void TearDown() override
    {
        XDeleteProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False));
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)   // children before parents
            XDestroyWindow(display, *it);
        XCloseDisplay(display);
    }

    Window makeWindow(Window parent, int x, int y, int width, int height)
    {
        const Window w = XCreateSimpleWindow(display, parent, x, y, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(display, w);
        XSync(display, False);
        windows.push_back(w);
        return w;
    }

    void setCardinals(Window w, const char* name, std::vector<long> values)
    {
        XChangeProperty(display, w, XInternAtom(display, name, False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
        XSync(display, False);
    }

    Display* display = nullptr;
    Window root = 0;
    std::vector<Window> windows;
    WindowServices& services = platformWindowServices();
};

}   // namespace

TEST_F(X11WindowServicesTest, WorkAreaIsTheWindowManagersOrTheScreen)
{
    const Window w = makeWindow(root, 10, 10, 100, 100);
    ScreenRect area;
    ASSERT_TRUE(services.monitorWorkArea(w, area));
    EXPECT_EQ(area, (ScreenRect{0, 0, 2560, 1440}));

    // Two desktops; the second is current and leaves room for a panel at the top.
    setCardinals(root, "_NET_WORKAREA", {0, 0, 2560, 1440, 0, 32, 2560, 1408});
    setCardinals(root, "_NET_CURRENT_DESKTOP", {1});
    ASSERT_TRUE(services.monitorWorkArea(w, area));
    EXPECT_EQ(area, (ScreenRect{0, 32, 2560, 1440}));
    XDeleteProperty(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False));
    XSync(display, False);
    EXPECT_FALSE(services.monitorWorkArea(0, area));
}

TEST_F(X11WindowServicesTest, WorkAreaBeforeThereIsAWindow)
{
    ScreenRect area;
    ASSERT_TRUE(services.defaultWorkArea(area));
    EXPECT_EQ(area, (ScreenRect{0, 0, 2560, 1440}));
    setCardinals(root, "_NET_WORKAREA", {64, 0, 2496, 1400});
    ASSERT_TRUE(services.defaultWorkArea(area));
    EXPECT_EQ(area, (ScreenRect{64, 0, 2560, 1400}));
}

// Which monitor a window or the pointer is on, and the work area on it, for a desktop of
// two monitors side by side (a 2560 x 1440 one, and a 1920 x 1080 one at its right).
TEST(MonitorChoice, MostOfTheTargetOrTheNearestAndTheWorkAreaOnIt)
{
    const std::vector<ScreenRect> monitors{{0, 0, 2560, 1440}, {2560, 0, 4480, 1080}};
    struct Case
    {
        ScreenRect target;
        int monitor;
    };
    const Case cases[] = {
        {{1000, 500, 1001, 501}, 0},      // the pointer on the first
        {{3000, 200, 3001, 201}, 1},      // on the second
        {{2000, 100, 3500, 900}, 1},      // a window mostly on the second
        {{2100, 100, 2700, 900}, 0},      // mostly on the first
        {{3000, 1200, 3400, 1400}, 1},    // below the second, on no monitor: the nearest
        {{-900, 100, -100, 500}, 0},      // left of the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitorIndexFor(monitors, c.target), c.monitor) << c.target.left << "," << c.target.top;
    EXPECT_EQ(monitorIndexFor({}, ScreenRect{0, 0, 1, 1}), -1);

    // A window manager's work area over both, less a panel along the top of the desktop.
    const ScreenRect desktop{0, 32, 4480, 1440};
    EXPECT_EQ(workAreaOnMonitor(monitors[0], desktop), (ScreenRect{0, 32, 2560, 1440}));
    EXPECT_EQ(workAreaOnMonitor(monitors[1], desktop), (ScreenRect{2560, 32, 4480, 1080}));
    // A work area that misses the monitor altogether leaves the whole monitor.
    EXPECT_EQ(workAreaOnMonitor(monitors[1], ScreenRect{0, 0, 2560, 1440}), monitors[1]);
}

TEST_F(X11WindowServicesTest, GeometryWithDecorationsAndTheTopLevelWindow)
{
    const Window top = makeWindow(root, 300, 200, 800, 400);
    const Window inner = makeWindow(top, 20, 30, 640, 300);
    ScreenRect rect, client;
    ASSERT_TRUE(services.windowRect(inner, rect));
    EXPECT_EQ(rect, (ScreenRect{320, 230, 960, 530}));
    ASSERT_TRUE(services.clientRect(inner, client));
    EXPECT_EQ(client, (ScreenRect{0, 0, 640, 300}));
    EXPECT_EQ(services.topLevelWindow(inner), top);
    EXPECT_EQ(services.topLevelWindow(top), top);

    // Decorations a window manager announces widen the outer rect.
    setCardinals(top, "_NET_FRAME_EXTENTS", {4, 4, 24, 4});
    ASSERT_TRUE(services.windowRect(top, rect));
    EXPECT_EQ(rect, (ScreenRect{296, 176, 1104, 604}));
    ASSERT_TRUE(services.clientRect(top, client));
    EXPECT_EQ(client.width(), 800);
}

TEST_F(X11WindowServicesTest, OwnerChainAndLiveness)
{
    const Window owner = makeWindow(root, 0, 0, 400, 300);
    const Window floating = makeWindow(root, 50, 50, 200, 100);
    EXPECT_EQ(services.rootOwner(floating), floating);
    XSetTransientForHint(display, floating, owner);
    XSync(display, False);
    EXPECT_EQ(services.rootOwner(floating), owner);
    EXPECT_TRUE(services.isLiveWindow(floating));
    XDestroyWindow(display, floating);
    XSync(display, False);
    windows.erase(std::find(windows.begin(), windows.end(), floating));
    EXPECT_FALSE(services.isLiveWindow(floating));
    ScreenRect rect;
    EXPECT_FALSE(services.windowRect(floating, rect));
    EXPECT_FALSE(services.isLiveWindow(0));
}

TEST_F(X11WindowServicesTest, MovesAWindowAndItsPointer)
{
    const Window w = makeWindow(root, -300, 40, 500, 200);
    ASSERT_TRUE(services.moveWindow(w, 0, 40));
    XSync(display, False);
    ScreenRect rect;
    ASSERT_TRUE(services.windowRect(w, rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 40);

    ASSERT_TRUE(services.setCursorPosition({640, 360}));
    ScreenPoint position;
    ASSERT_TRUE(services.cursorPosition(position));
    EXPECT_EQ(position, (ScreenPoint{640, 360}));

    // The pointer's display counter: hidden below 0, shown again at 0.
    EXPECT_EQ(services.showCursor(false), -1);
    EXPECT_EQ(services.showCursor(false), -2);
    EXPECT_EQ(services.showCursor(true), -1);
    EXPECT_EQ(services.showCursor(true), 0);
}

TEST_F(X11WindowServicesTest, BorderHookIsNotAvailable)
{
    const Window w = makeWindow(root, 0, 0, 100, 100);
    EXPECT_FALSE(services.installHostFrameHook(w, nullptr));
}
