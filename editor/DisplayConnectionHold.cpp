/*
 * Keeps VSTGUI's X run loop initialised from the first hold until a release made while no window
 * is attached to the host run-loop router. On that release it finishes cairo's xcb device for the
 * still-open connection and then exits the run loop. Both calls return at once when called out of
 * turn, so repeats are harmless.
 */
#include "DisplayConnectionHold.h"

#include "HostRunLoopRouter.h"

#include "vstgui/lib/platform/linux/x11platform.h"

#include <cairo/cairo-xcb.h>
#include <xcb/xcb.h>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Set only by holdDisplayConnection and cleared only by a release that goes ahead.
bool gHeld = false;

// Walks every allowed depth and its visuals for the screen's root visual; null when none matches.
xcb_visualtype_t* rootVisual(const xcb_screen_t& screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual)
                return visuals.data;
    return nullptr;
}

// Finishes cairo's device for the connection (the device is reached through a surface).
void finishCairoDevice(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_visualtype_t* visual = screen ? rootVisual(*screen) : nullptr;
    if (!visual)
        return;
    // A 1x1 surface on the root window serves only to reach the device and is destroyed right
    // after.
    cairo_surface_t* surface = cairo_xcb_surface_create(connection, screen->root, visual, 1, 1);
    if (cairo_device_t* device = cairo_surface_get_device(surface))
        cairo_device_finish(device);
    cairo_surface_destroy(surface);
}

}   // namespace

void holdDisplayConnection()
{
    if (gHeld)
        return;
    VSTGUI::X11::RunLoop::init();
    gHeld = true;
}

void releaseDisplayConnection()
{
    if (!gHeld)
        return;
    // gHeld stays true here, so a later call can still release.
    if (const HostRunLoopRouter* router = HostRunLoopRouter::current(); router && router->hasWindows())
        return;
    gHeld = false;
    // A connection in error is not handed to cairo; the run loop exits either way.
    if (xcb_connection_t* connection = VSTGUI::X11::RunLoop::instance().getXcbConnection();
        connection && !xcb_connection_has_error(connection))
        finishCairoDevice(connection);
    VSTGUI::X11::RunLoop::exit();
}

}   // namespace radiruzadir::vadorudeda::vst3
