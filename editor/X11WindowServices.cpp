// The window services on X11, over a connection of the editor's own to the display the
// host uses ($DISPLAY). Window ids are global to the X server, so the host's windows
// can be measured and moved from here. Requests that fail (a window already gone, no
// display) report failure and change nothing: xcb reports errors per request, never
// through a process-wide handler. Monitors are the RandR monitors of the screen (the
// whole screen where the server has none); the work area on one is its part of the
// window manager's work area.
//
// What X11 has no equivalent for: a host's top-level window belongs to the host's own
// connection and its border drags are the window manager's business, so the border
// hook is unavailable here and the window keeps its own resize behaviour.

#include "WindowServices.h"

#include "public.sdk/source/main/moduleinit.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

class X11WindowServices final : public WindowServices
{
public:
    ~X11WindowServices() override { disconnect(); }

    // Closes the connection and forgets what was learnt through it (a hidden pointer shows
    // again when its connection closes); the next request connects afresh.
    void disconnect()
    {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
        failed_ = false;
        hasXFixes_ = false;
        hasMonitors_ = false;
        screenRoot_ = XCB_NONE;
        workAreaAtom_ = currentDesktopAtom_ = frameExtentsAtom_ = wmStateAtom_ = XCB_NONE;
        cursorCounter_ = 0;
    }

    bool monitorWorkArea(NativeWindow window, ScreenRect& workArea) override
    {
        const xcb_window_t root = rootOf(window);
        ScreenRect target;
        if (root == XCB_NONE || !windowRect(window, target))
            return false;
        return workAreaAround(root, &target, workArea);
    }

    bool defaultWorkArea(ScreenRect& workArea) override
    {
        if (!connect())
            return false;
        ScreenPoint pointer;
        if (cursorPosition(pointer)) {
            const ScreenRect target{pointer.x, pointer.y, pointer.x + 1, pointer.y + 1};
            return workAreaAround(screenRoot_, &target, workArea);
        }
        return workAreaAround(screenRoot_, nullptr, workArea);
    }

    bool windowRect(NativeWindow window, ScreenRect& rect) override
    {
        if (!connect() || window == 0)
            return false;
        const auto id = static_cast<xcb_window_t>(window);
        auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr));
        if (!geometry)
            return false;
        auto origin = reply(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, id, geometry->root, 0, 0), nullptr));
        if (!origin)
            return false;
        rect = {origin->dst_x, origin->dst_y, origin->dst_x + geometry->width, origin->dst_y + geometry->height};
        // Decorations a window manager has put around the window.
        const auto extents = cardinalProperty(id, atom(frameExtentsAtom_, "_NET_FRAME_EXTENTS"), 4);
        if (extents.size() == 4) {
            rect.left -= static_cast<std::int32_t>(extents[0]);
            rect.right += static_cast<std::int32_t>(extents[1]);
            rect.top -= static_cast<std::int32_t>(extents[2]);
            rect.bottom += static_cast<std::int32_t>(extents[3]);
        }
        return true;
    }

    bool clientRect(NativeWindow window, ScreenRect& rect) override
    {
        if (!connect() || window == 0)
            return false;
        auto geometry = reply(xcb_get_geometry_reply(
            connection_, xcb_get_geometry(connection_, static_cast<xcb_window_t>(window)), nullptr));
        if (!geometry)
            return false;
        rect = {0, 0, geometry->width, geometry->height};
        return true;
    }

    NativeWindow topLevelWindow(NativeWindow window) override
    {
        if (!connect() || window == 0)
            return 0;
        // Up the tree: the managed client window nearest to the root (it carries
        // WM_STATE), or without a window manager the ancestor just below the root.
        xcb_window_t current = static_cast<xcb_window_t>(window);
        xcb_window_t managed = XCB_NONE;
        for (int depth = 0; depth < 64; ++depth) {
            auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
            if (!tree)
                return 0;
            if (hasProperty(current, atom(wmStateAtom_, "WM_STATE")))
                managed = current;
            if (tree->parent == tree->root || tree->parent == XCB_NONE)
                return managed != XCB_NONE ? managed : current;
            current = tree->parent;
        }
        return 0;
    }

    NativeWindow rootOwner(NativeWindow window) override
    {
        if (!connect() || window == 0)
            return 0;
        NativeWindow current = window;
        for (int depth = 0; depth < 32; ++depth) {
            const auto owner = windowProperty(static_cast<xcb_window_t>(current), XCB_ATOM_WM_TRANSIENT_FOR);
            if (owner == XCB_NONE || owner == current || !isLiveWindow(owner))
                return current;
            const NativeWindow ownerTop = topLevelWindow(owner);
            if (ownerTop == 0 || ownerTop == current)
                return current;
            current = ownerTop;
        }
        return current;
    }

    bool isLiveWindow(NativeWindow window) override
    {
        if (!connect() || window == 0)
            return false;
        auto geometry = reply(xcb_get_geometry_reply(
            connection_, xcb_get_geometry(connection_, static_cast<xcb_window_t>(window)), nullptr));
        return geometry != nullptr;
    }

    bool moveWindow(NativeWindow window, std::int32_t x, std::int32_t y) override
    {
        if (!connect() || window == 0)
            return false;
        // With the default north-west gravity a window manager places the outer corner
        // of the frame at the requested position; without one it is the window's own.
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        const auto cookie = xcb_configure_window_checked(connection_, static_cast<xcb_window_t>(window),
                                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        auto error = reply(xcb_request_check(connection_, cookie));
        return error == nullptr;
    }

    void redrawWindow(NativeWindow window) override
    {
        if (!connect() || window == 0)
            return;
        xcb_clear_area(connection_, 1, static_cast<xcb_window_t>(window), 0, 0, 0, 0);
        xcb_flush(connection_);
    }

    bool installHostFrameHook(NativeWindow, HostFrameHook*) override { return false; }
    void removeHostFrameHook(NativeWindow, HostFrameHook*) override {}

    bool cursorPosition(ScreenPoint& position) override
    {
        if (!connect())
            return false;
        auto pointer = reply(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, screenRoot_), nullptr));
        if (!pointer || !pointer->same_screen)
            return false;
        position = {pointer->root_x, pointer->root_y};
        return true;
    }

    bool setCursorPosition(ScreenPoint position) override
    {
        if (!connect())
            return false;
        const auto cookie = xcb_warp_pointer_checked(connection_, XCB_NONE, screenRoot_, 0, 0, 0, 0,
                                                     static_cast<std::int16_t>(position.x),
                                                     static_cast<std::int16_t>(position.y));
        auto error = reply(xcb_request_check(connection_, cookie));
        return error == nullptr;
    }

    int showCursor(bool show) override
    {
        // A display counter as the pointer has on other systems: hidden below 0.
        cursorCounter_ += show ? 1 : -1;
        if (connect() && hasXFixes_) {
            if (!show && cursorCounter_ == -1)
                xcb_xfixes_hide_cursor(connection_, screenRoot_);
            else if (show && cursorCounter_ == 0)
                xcb_xfixes_show_cursor(connection_, screenRoot_);
            xcb_flush(connection_);
        }
        return cursorCounter_;
    }

private:
    bool connect()
    {
        if (connection_)
            return !failed_;
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            failed_ = true;
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            failed_ = true;
            return false;
        }
        screenRoot_ = it.data->root;
        // The extension must be told our version before its requests are accepted.
        if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_xfixes_id);
            ext && ext->present) {
            auto version = reply(xcb_xfixes_query_version_reply(
                connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr));
            hasXFixes_ = version && version->major_version >= 4;
        }
        // Monitors (RandR 1.5): the parts of the screen that are separate displays.
        if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_randr_id);
            ext && ext->present) {
            auto version = reply(xcb_randr_query_version_reply(
                connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
            hasMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
        }
        return true;
    }

    // The work area on the monitor that holds most of the target (a window or the
    // pointer), or without a target on the primary monitor: the window manager's work
    // area of the current desktop where it covers the monitor, else the whole monitor.
    bool workAreaAround(xcb_window_t root, const ScreenRect* target, ScreenRect& workArea)
    {
        int primary = -1;
        std::vector<ScreenRect> monitors = monitorsOf(root, primary);
        if (monitors.empty()) {
            auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root), nullptr));
            if (!geometry)
                return false;
            monitors.push_back({0, 0, geometry->width, geometry->height});
        }
        int index = target ? monitorIndexFor(monitors, *target) : -1;
        if (index < 0)
            index = primary >= 0 ? primary : 0;
        const ScreenRect& monitor = monitors[static_cast<std::size_t>(index)];
        ScreenRect desktop;
        workArea = desktopWorkArea(root, desktop) ? workAreaOnMonitor(monitor, desktop) : monitor;
        return workArea.width() > 0 && workArea.height() > 0;
    }

    std::vector<ScreenRect> monitorsOf(xcb_window_t root, int& primary)
    {
        std::vector<ScreenRect> monitors;
        primary = -1;
        if (!hasMonitors_)
            return monitors;
        auto answer = reply(
            xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root, 1), nullptr));
        if (!answer)
            return monitors;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(answer.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t& info = *it.data;
            if (info.width == 0 || info.height == 0)
                continue;
            if (info.primary)
                primary = static_cast<int>(monitors.size());
            monitors.push_back({info.x, info.y, info.x + info.width, info.y + info.height});
        }
        return monitors;
    }

    // The window manager's work area of the current desktop (one rect over all monitors).
    bool desktopWorkArea(xcb_window_t root, ScreenRect& workArea)
    {
        std::uint32_t desktop = 0;
        if (auto value = cardinalProperty(root, atom(currentDesktopAtom_, "_NET_CURRENT_DESKTOP"), 1); !value.empty())
            desktop = value[0];
        const auto area = cardinalProperty(root, atom(workAreaAtom_, "_NET_WORKAREA"), 4 * 64);
        if (area.size() < 4)
            return false;
        const std::size_t index = area.size() >= 4 * (std::size_t{desktop} + 1) ? 4 * std::size_t{desktop} : 0;
        workArea.left = static_cast<std::int32_t>(area[index]);
        workArea.top = static_cast<std::int32_t>(area[index + 1]);
        workArea.right = workArea.left + static_cast<std::int32_t>(area[index + 2]);
        workArea.bottom = workArea.top + static_cast<std::int32_t>(area[index + 3]);
        return workArea.width() > 0 && workArea.height() > 0;
    }

    xcb_window_t rootOf(NativeWindow window)
    {
        if (!connect() || window == 0)
            return XCB_NONE;
        auto tree = reply(xcb_query_tree_reply(
            connection_, xcb_query_tree(connection_, static_cast<xcb_window_t>(window)), nullptr));
        return tree ? tree->root : XCB_NONE;
    }

    xcb_atom_t atom(xcb_atom_t& cache, const char* name)
    {
        if (cache == XCB_NONE) {
            auto answer = reply(xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr));
            if (answer)
                cache = answer->atom;
        }
        return cache;
    }

    std::vector<std::uint32_t> cardinalProperty(xcb_window_t window, xcb_atom_t property, std::uint32_t maxItems)
    {
        std::vector<std::uint32_t> values;
        if (property == XCB_NONE)
            return values;
        auto answer = reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_CARDINAL, 0, maxItems), nullptr));
        if (!answer || answer->format != 32 || answer->type != XCB_ATOM_CARDINAL)
            return values;
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
        const int count = xcb_get_property_value_length(answer.get()) / 4;
        values.assign(data, data + std::max(0, count));
        return values;
    }

    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property)
    {
        auto answer = reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!answer || answer->format != 32 || xcb_get_property_value_length(answer.get()) < 4)
            return XCB_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(answer.get()));
    }

    bool hasProperty(xcb_window_t window, xcb_atom_t property)
    {
        if (property == XCB_NONE)
            return false;
        auto answer = reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        return answer && answer->type != XCB_NONE;
    }

    xcb_connection_t* connection_ = nullptr;
    bool failed_ = false;
    bool hasXFixes_ = false;
    bool hasMonitors_ = false;
    xcb_window_t screenRoot_ = XCB_NONE;
    xcb_atom_t workAreaAtom_ = XCB_NONE;
    xcb_atom_t currentDesktopAtom_ = XCB_NONE;
    xcb_atom_t frameExtentsAtom_ = XCB_NONE;
    xcb_atom_t wmStateAtom_ = XCB_NONE;
    int cursorCounter_ = 0;
};

X11WindowServices& x11WindowServices()
{
    static X11WindowServices services;
    return services;
}

// The connection closes when the module shuts down (ModuleExit), not only when its code
// is unloaded: a host may keep the library loaded, and enter it again later.
const Steinberg::ModuleTerminator gDisconnectAtExit([] { x11WindowServices().disconnect(); });

}   // namespace

WindowServices& platformWindowServices()
{
    return x11WindowServices();
}

}   // namespace radiruzadir::vadorudeda::vst3
