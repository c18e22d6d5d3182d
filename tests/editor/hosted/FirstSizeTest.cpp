// The size the editor gives a host before it is opened, on the screen the test runs on
// (ctest runs these on a 2560 x 1440 and on a 1920 x 1080 screen): hosts make the window
// at that size, and some keep it whatever the editor asks for later, so it must fit the
// monitor's work area, and the editor must show the whole design in it.
#include "HostedEditor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

struct Area
{
    int left, top, width, height;
};

// A window manager's work area on the test's X server (none: the whole screen).
class WorkArea
{
public:
    WorkArea() : display(XOpenDisplay(nullptr)) {}
    ~WorkArea()
    {
        if (!display)
            return;
        XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False));
        XCloseDisplay(display);
    }
    bool ok() const { return display != nullptr; }
    int screenWidth() const { return DisplayWidth(display, DefaultScreen(display)); }
    int screenHeight() const { return DisplayHeight(display, DefaultScreen(display)); }

    void set(const Area& area)
    {
        std::vector<long> values{area.left, area.top, area.width, area.height};
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(values.data()), 4);
        XSync(display, False);
    }

private:
    Display* display;
};

using FirstSizeTest = HostedEditorTest;

bool isDark(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 40 && ((rgb >> 8) & 0xFF) < 60 && (rgb & 0xFF) < 80;
}

}   // namespace

TEST_F(FirstSizeTest, ReportedBeforeOpeningFitsTheWorkAreaAndShowsTheWholeDesign)
{
    WorkArea workArea;
    ASSERT_TRUE(workArea.ok());
    const int screenWidth = workArea.screenWidth(), screenHeight = workArea.screenHeight();
    struct Case
    {
        const char* what;
        Area area;               // width 0: no window manager, the whole screen
        int width, height;       // the size reported
    };
    std::vector<Case> cases;
    if (screenWidth == 2560 && screenHeight == 1440) {
        cases = {
            {"the whole screen: a third of it", {0, 0, 0, 0}, 1609, 763},
            {"a panel at the top", {0, 48, 2560, 1392}, 1582, 750},
        };
    } else if (screenWidth == 1920 && screenHeight == 1080) {
        // A third of the screen would be 0.52 of the design: the smallest legible size.
        cases = {
            {"the whole screen: the smallest size", {0, 0, 0, 0}, 1253, 594},
            {"a panel at the top", {0, 40, 1920, 1040}, 1253, 594},
        };
    }
    ASSERT_FALSE(cases.empty()) << "no sizes known for a screen of " << screenWidth << " x " << screenHeight;
    // Narrower than the smallest size: the largest that fits.
    cases.push_back({"a work area narrower than the smallest size", {100, 0, 1100, 700}, 1100, 521});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.area.width > 0)
            workArea.set(c.area);
        const Area area = c.area.width > 0 ? c.area : Area{0, 0, screenWidth, screenHeight};

        view = owned(controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->canResize(), kResultTrue);
        ViewRect reported;
        ASSERT_EQ(view->getSize(&reported), kResultOk);
        EXPECT_EQ(reported.getWidth(), c.width);
        EXPECT_EQ(reported.getHeight(), c.height);
        // The host's size constraint keeps to the work area too before the view is attached.
        ViewRect large(0, 0, 2 * screenWidth, 2 * screenHeight);
        ASSERT_EQ(view->checkSizeConstraint(&large), kResultOk);
        EXPECT_LE(large.getWidth(), area.width);
        EXPECT_LE(large.getHeight(), area.height);

        // A host that makes the window at the reported size and refuses every later
        // request: the editor fills it with the whole design.
        EditorWindowOptions options;
        options.x = area.left;
        options.y = area.top;
        options.acceptResizeRequests = false;
        std::string error;
        window = EditorWindow::open(view, error, options);
        ASSERT_TRUE(window) << error;
        window->pumpTimerCycles(3);
        int width = 0, height = 0;
        window->size(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        int x = -1, y = -1, frameWidth = 0, frameHeight = 0;
        ASSERT_TRUE(window->pluginWindowGeometry(x, y, frameWidth, frameHeight));
        EXPECT_EQ(frameWidth, width);
        EXPECT_EQ(frameHeight, height);
        // The design is scaled into the window: a knob shows its face where the scale
        // puts it, and the design's bottom right corner is inside the window.
        const auto pixels = settledCapture();
        const auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
        ASSERT_TRUE(knob);
        int light = 0;   // of four points on the face around its centre (its pointer may cover one)
        for (const double dx : {-0.2, 0.2})
            for (const double dy : {-0.2, 0.2}) {
                int knobX = 0, knobY = 0;
                toWindow(knob->rect.centreX() + knob->rect.width * dx, knob->rect.centreY() + knob->rect.height * dy,
                         knobX, knobY);
                ASSERT_LT(knobX, width);
                ASSERT_LT(knobY, height);
                light += !isDark(pixels[static_cast<std::size_t>(knobY) * width + knobX]);
            }
        EXPECT_GE(light, 3) << "no knob face where it belongs";
        int sceneX = 0, sceneY = 0;
        toWindow(kDesignWidth - 8, kDesignHeight - 8, sceneX, sceneY);
        EXPECT_NE(pixels[static_cast<std::size_t>(sceneY) * width + sceneX] & 0xFFFFFF, 0u)
            << "the design's bottom right corner is not in the window";
        window.reset();
        view = nullptr;
    }
}
