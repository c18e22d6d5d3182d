// The window-system services the editor needs around its own frame: the work area of
// the monitor a window is on, window and client geometry, the host's top-level window
// and its owner, moving and redrawing a window, a border-drag hook on the host's
// top-level window, and the mouse pointer (position, warping, hiding).
//
// The editor and the knobs reach them through windowServices(); the platform's own
// implementation is used unless a test installs another with setWindowServices().
// Everything here runs on the UI thread.
#pragma once

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

// A native window handle as hosts and VSTGUI pass it around (an X11 window id on
// Linux). 0 means no window.
using NativeWindow = std::uintptr_t;

struct ScreenRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// What a host's top-level window reports while the user drags one of its borders.
enum class HostFrameEvent
{
    EnterSizeMove,   // a move or border drag begins
    Sizing,          // the border is being dragged; the rect is the proposed window rect
    ExitSizeMove,    // the drag ended
    Destroyed        // the window is going away; the hook is removed with it
};

// Border edges of a sizing event: left 1, right 2, top 3, top-left 4, top-right 5,
// bottom 6, bottom-left 7, bottom-right 8.
enum HostFrameEdge : int
{
    kEdgeLeft = 1,
    kEdgeRight = 2,
    kEdgeTop = 3,
    kEdgeTopLeft = 4,
    kEdgeTopRight = 5,
    kEdgeBottom = 6,
    kEdgeBottomLeft = 7,
    kEdgeBottomRight = 8
};

class HostFrameHook
{
public:
    virtual ~HostFrameHook() = default;
    // Returns true when the hook handled the event itself, so that the window
    // system's default handling is skipped (a sizing rect the hook has rewritten).
    virtual bool onHostFrameEvent(NativeWindow window, HostFrameEvent event, int edge, ScreenRect* rect) = 0;
};

class WindowServices
{
public:
    virtual ~WindowServices() = default;

    // Work area (the screen without panels and docks) of the monitor nearest to the window.
    virtual bool monitorWorkArea(NativeWindow window, ScreenRect& workArea) = 0;
    // Work area of the monitor a window opened now would most likely appear on, known
    // before there is any window: the monitor under the pointer, else the primary one.
    virtual bool defaultWorkArea(ScreenRect& workArea) = 0;
    // The window's outer rect in screen coordinates, decorations included.
    virtual bool windowRect(NativeWindow window, ScreenRect& rect) = 0;
    // The window's client area, with its origin at 0, 0.
    virtual bool clientRect(NativeWindow window, ScreenRect& rect) = 0;
    // The top-level window that contains the window, or 0.
    virtual NativeWindow topLevelWindow(NativeWindow window) = 0;
    // The last window of a top-level window's owner chain (the window that a floating
    // window belongs to); the window itself when it has no owner, 0 on failure.
    virtual NativeWindow rootOwner(NativeWindow window) = 0;
    virtual bool isLiveWindow(NativeWindow window) = 0;
    // Moves a top-level window so that its outer rect starts at x, y; its size stays.
    virtual bool moveWindow(NativeWindow window, std::int32_t x, std::int32_t y) = 0;
    // Asks the window system to repaint the whole window and its children.
    virtual void redrawWindow(NativeWindow window) = 0;

    // Routes the border-drag events of a host's top-level window to the hook. False when
    // the platform cannot (the window then keeps its own border behaviour).
    virtual bool installHostFrameHook(NativeWindow window, HostFrameHook* hook) = 0;
    virtual void removeHostFrameHook(NativeWindow window, HostFrameHook* hook) = 0;

    // The pointer position in screen coordinates.
    virtual bool cursorPosition(ScreenPoint& position) = 0;
    virtual bool setCursorPosition(ScreenPoint position) = 0;
    // Shows (true) or hides (false) the pointer and returns the display counter after
    // the change: the pointer is visible while the counter is at least 0.
    virtual int showCursor(bool show) = 0;
};

// Of a list of monitors, the one that holds the largest part of the target rect (a
// point as a rect of 1 x 1), or where none overlaps it the nearest; -1 for no monitors.
int monitorIndexFor(const std::vector<ScreenRect>& monitors, const ScreenRect& target);
// The work area on one monitor: window managers give one work area for the whole
// desktop, so its part on the monitor; the whole monitor where they do not overlap.
ScreenRect workAreaOnMonitor(const ScreenRect& monitor, const ScreenRect& desktopWorkArea);

// The services in use: the platform's own unless a test has installed others.
WindowServices& windowServices();
// Installs other services (tests); nullptr restores the platform's own.
void setWindowServices(WindowServices* services);
// The platform's own implementation (X11 here).
WindowServices& platformWindowServices();

}   // namespace radiruzadir::vadorudeda::vst3
