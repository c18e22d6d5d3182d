// An open editor with nothing new to show must not keep repainting: what the X server
// sees drawn into the plug-in's window (the DAMAGE extension reports every painted
// rectangle), while the host does not process and while it processes silence, on the
// first page, on the REVERB page with its reflection field and on the TRANSIENT +
// TRIGGER page with its live panels. Only the turning globe of the spatial scope may
// repaint, and only its own square.
#include "HostedEditor.h"
#include "host/LiveAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

// The globe disc with its rim: 244 x 244 design pixels around the scope's centre.
constexpr double kDiscHalf = 122.0;

std::string describe(const std::vector<EditorWindow::Rect>& rects)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < rects.size() && i < 12; ++i)
        out << "\n  " << rects[i].x << "," << rects[i].y << " " << rects[i].width << " x " << rects[i].height;
    if (rects.size() > 12)
        out << "\n  ...";
    return out.str();
}

}   // namespace

using IdleRedraw = HostedEditorTest;

TEST_F(IdleRedraw, OnlyTheTurningGlobeRepaints)
{
    const auto scope = layout.find("view", "custom-view-name", "OrbitScope");
    ASSERT_TRUE(scope);
    std::string error;
    openEditor();
    window->pump(milliseconds(1350));   // the first paint and the editor's refit
    int width = 0, height = 0;
    window->size(width, height);
    const double zoom = width / kDesignWidth;
    // The disc's square in window pixels, one pixel wider for rounding at the zoom.
    const double left = (scope->rect.centreX() - kDiscHalf) * zoom - 1.0;
    const double top = (scope->rect.centreY() - kDiscHalf) * zoom - 1.0;
    const double right = (scope->rect.centreX() + kDiscHalf) * zoom + 1.0;
    const double bottom = (scope->rect.centreY() + kDiscHalf) * zoom + 1.0;
    ASSERT_TRUE(window->recordDamage());
    const auto outsideGlobe = [&](const std::vector<EditorWindow::Rect>& damage) {
        std::vector<EditorWindow::Rect> outside;
        for (const auto& r : damage)
            if (r.x < left || r.y < top || r.x + r.width > right || r.y + r.height > bottom)
                outside.push_back(r);
        return outside;
    };

    LiveAudio audio(*loaded.plugin);
    for (const bool processing : {false, true}) {
        SCOPED_TRACE(processing ? "processing silence" : "not processing");
        if (processing) {
            ASSERT_TRUE(audio.start(
                [](float* l, float* r, int n, std::int64_t) {
                    std::fill(l, l + n, 0.0f);
                    std::fill(r, r + n, 0.0f);
                },
                error))
                << error;
            audio.deliverOn(&window->runLoop());
            window->pump(milliseconds(500));
        }
        for (const int page : {0, pageIndex("REVERB"), pageIndex("TRANSIENT + TRIGGER")}) {
            ASSERT_GE(page, 0);
            SCOPED_TRACE("page " + std::to_string(page + 1));
            clickPageTab(page);
            // The page's first paint, however long a loaded machine takes for it: until
            // 300 ms pass with nothing painted outside the globe (or for as long as the
            // fault this test looks for goes on).
            window->takeDamage();
            window->pumpUntil(
                [&] {
                    window->pump(milliseconds(300));
                    return outsideGlobe(window->takeDamage()).empty();
                },
                milliseconds(10000));
            window->takeDamage();
            const auto start = std::chrono::steady_clock::now();
            window->pump(milliseconds(1000));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto damage = window->takeDamage();
            const auto outside = outsideGlobe(damage);
            EXPECT_TRUE(outside.empty()) << outside.size() << " of " << damage.size()
                                         << " painted rectangles lie outside the globe (" << left << "," << top
                                         << " .. " << right << "," << bottom << "):" << describe(outside);
            // The globe turns on, ten times a second (fewer on a loaded machine).
            EXPECT_LE(damage.size() / seconds, 15.0) << describe(damage);
            EXPECT_GE(damage.size() / seconds, 1.0) << "the globe stands still";
        }
    }
    audio.stop();
}
