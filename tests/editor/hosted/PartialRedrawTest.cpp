// The live views redraw only the parts of them that changed and, within a part, only
// what reaches into it. Whatever they leave on screen must be what a full repaint shows:
// with audio playing through the built bundle on the first page and on the TRANSIENT +
// TRIGGER page (their modules on), then stopped, each live view at rest is compared
// with the same view once the X server has asked for the whole window again (an Expose,
// as when a window in front of it goes away).
#include "HostedEditor.h"

#include "host/LiveAudio.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

// A partial redraw of the zoomed window may land the end of a line or a corner of a
// curve a pixel away from where a full repaint puts it (a few dozen pixels per view); a
// piece left behind, cut off or missing (a satellite, a letter, a stretch of a wave or
// of a curve) differs in more.
constexpr int kFewPixels = 64;

class PartialRedraw : public HostedEditorTest
{
protected:
    // The X server asks for the editor's windows to be painted again in full.
    void exposeAll() const
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        const auto exposeTree = [&](auto& self, Window parent) -> void {
            XClearArea(display, parent, 0, 0, 0, 0, True);
            Window root = 0, above = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, parent, &root, &above, &children, &count)) {
                for (unsigned int i = 0; i < count; ++i)
                    self(self, children[i]);
                if (children)
                    XFree(children);
            }
        };
        exposeTree(exposeTree, static_cast<Window>(window->window()));
        XSync(display, False);
        XCloseDisplay(display);
    }

    // Where two captures differ inside a design rect.
    PixelDifference differenceIn(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                 const DesignRect& rect) const
    {
        int width = 0, height = 0;
        window->size(width, height);
        int left = 0, top = 0, right = 0, bottom = 0;
        toWindow(rect.left, rect.top, left, top);
        toWindow(rect.left + rect.width, rect.top + rect.height, right, bottom);
        std::vector<std::uint32_t> regionA, regionB;
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(width, right); ++x) {
                regionA.push_back(a[static_cast<std::size_t>(y) * width + x]);
                regionB.push_back(b[static_cast<std::size_t>(y) * width + x]);
            }
        return compare(regionA, regionB, std::max(1, right - left));
    }
};

}   // namespace

TEST_F(PartialRedraw, ViewsAtRestShowWhatAFullRepaintShows)
{
    openEditor();
    int width = 0, height = 0;
    window->size(width, height);
    std::string error;
    struct Page
    {
        const char* name;
        std::vector<Vst::ParamID> switches;   // "Transient On" and "Audio Trigger On"
        std::vector<std::pair<const char*, const char*>> views;   // page template, view name
    };
    const Page pages[] = {
        {"VOICES", {}, {{"view", "OrbitScope"}, {"view", "OutputAnalyzer"}, {"view", "StereoPeakMeter"}}},
        {"TRANSIENT + TRIGGER",
         {134, 351},
         {{"view", "OrbitScope"},
          {"PageTransientTrigger", "TransientCurve"},
          {"PageTransientTrigger", "TriggerEnvelope"}}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const int index = pageIndex(page.name);
        ASSERT_GE(index, 0);
        clickPageTab(index);
        for (const Vst::ParamID id : page.switches) {
            controller()->setParamNormalized(id, 1.0);
            loaded.plugin->handler().performEdit(id, 1.0);
        }
        {
            LiveAudio audio(*loaded.plugin);
            ASSERT_TRUE(audio.start(LiveAudio::demoSignal(48000.0), error)) << error;
            audio.deliverOn(&window->runLoop());
            window->pump(milliseconds(2000));
            audio.stop();
        }
        // The views fall to rest through many partial redraws.
        window->pump(milliseconds(4500));
        const auto atRest = settledCapture();

        exposeAll();
        const auto repainted = settledCapture();

        for (const auto& [pageTemplate, name] : page.views) {
            const auto rect = std::string(pageTemplate) == "view"
                                  ? std::optional<DesignRect>(layout.find("view", "custom-view-name", name)->rect)
                                  : pageViewRect(pageTemplate, "custom-view-name", name);
            ASSERT_TRUE(rect) << name;
            const PixelDifference d = differenceIn(atRest, repainted, *rect);
            EXPECT_LE(d.count, kFewPixels) << name << ": " << d;
        }
    }
}
