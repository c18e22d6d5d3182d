// The scene behind the panels (the sky and the city's skyline along the bottom) as the
// window shows it: wherever no view covers it, it must be the bundle's own artwork, each
// bitmap covering its rect of the design at the editor's scale, whatever size the editor
// opened at or was resized to. The reference is painted here with cairo from the PNGs in
// the bundle; the two are compared as block averages, which scaling filters leave alone
// and a missing, moved or stretched picture does not.
#include "HostedEditor.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

SurfacePtr loadPng(const std::string& path)
{
    SurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        surface.reset();
    return surface;
}

struct Artwork
{
    SurfacePtr bitmap{nullptr, &cairo_surface_destroy};
    DesignRect rect;   // where the UI description places it
};

// The scene as the design places it, in a window of width x height at the editor's
// scale: each bitmap scaled to cover its rect, centred, cropped to it.
std::vector<std::uint32_t> paintScene(const std::vector<Artwork>& artworks, int width, int height, double zoom)
{
    SurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(target.get());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_scale(cr, zoom, zoom);
    for (const Artwork& art : artworks) {
        const double bw = cairo_image_surface_get_width(art.bitmap.get());
        const double bh = cairo_image_surface_get_height(art.bitmap.get());
        const double s = std::max(art.rect.width / bw, art.rect.height / bh);
        cairo_save(cr);
        cairo_rectangle(cr, art.rect.left, art.rect.top, art.rect.width, art.rect.height);
        cairo_clip(cr);
        cairo_translate(cr, art.rect.left + (art.rect.width - bw * s) / 2, art.rect.top + (art.rect.height - bh * s) / 2);
        cairo_scale(cr, s, s);
        cairo_set_source_surface(cr, art.bitmap.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target.get());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const unsigned char* data = cairo_image_surface_get_data(target.get());
    const int stride = cairo_image_surface_get_stride(target.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] & 0xFFFFFFu;
    return pixels;
}

bool intersects(const DesignRect& a, double left, double top, double right, double bottom)
{
    return a.left < right && left < a.left + a.width && a.top < bottom && top < a.top + a.height;
}

class SceneArtworkTest : public HostedEditorTest
{
protected:
    void SetUp() override
    {
        HostedEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string resources = defaultBundlePath() + "/Contents/Resources/";
        for (const char* name : {"SceneBackground", "SceneCity"}) {
            const auto placed = layout.find("view", "custom-view-name", name);
            ASSERT_TRUE(placed) << name << " is not in the layout";
            Artwork art;
            art.bitmap = loadPng(resources + name + ".png");
            ASSERT_TRUE(art.bitmap) << "cannot read " << resources << name << ".png";
            art.rect = placed->rect;
            artworks.push_back(std::move(art));
        }
        // What lies in front of the scene on the page shown first: the main template's
        // views but the scene and the page switch, and the first page's views.
        std::optional<LayoutView> pages;
        for (const LayoutView& v : layout.views())
            if (v.templateName == "view" && v.attributes.at("class") == "UIViewSwitchContainer")
                pages = v;
        ASSERT_TRUE(pages);
        const std::string pageNames = pages->attributes.at("template-names");
        const std::string firstPage = pageNames.substr(0, pageNames.find(','));
        for (const LayoutView& v : layout.views()) {
            const auto custom = v.attributes.find("custom-view-name");
            const bool scene = custom != v.attributes.end() && custom->second.rfind("Scene", 0) == 0;
            if (v.templateName == "view" && !scene && v.attributes.at("class") != "UIViewSwitchContainer") {
                covered.push_back(v.rect);
            } else if (v.templateName == firstPage) {
                DesignRect r = v.rect;
                r.left += pages->rect.left;
                r.top += pages->rect.top;
                covered.push_back(r);
            }
        }
    }

    struct Comparison
    {
        int compared = 0;
        int differing = 0;
        std::string firstDifferences;
    };

    // Blocks of kBlock x kBlock window pixels wholly in front of nothing but the scene,
    // split at the top of the skyline's rect: [0] the sky above it, [1] the skyline.
    std::array<Comparison, 2> compareScene(const std::string& screenshotName)
    {
        std::array<Comparison, 2> result;
        int width = 0, height = 0;
        window->size(width, height);
        const double scale = std::min(width / kDesignWidth, height / kDesignHeight);
        const auto shown = settledCapture();
        saveScreenshot(screenshotName);
        const auto expected = paintScene(artworks, width, height, scale);
        if (shown.size() != expected.size()) {
            ADD_FAILURE() << "the capture is not " << width << " x " << height;
            return result;
        }
        const double skylineTop = artworks[1].rect.top;
        for (int by = 0; by + kBlock <= height; by += kBlock)
            for (int bx = 0; bx + kBlock <= width; bx += kBlock) {
                // In design units, with a margin for the views' anti-aliased edges.
                const double left = bx / scale - kMargin, top = by / scale - kMargin;
                const double right = (bx + kBlock) / scale + kMargin, bottom = (by + kBlock) / scale + kMargin;
                if (right > kDesignWidth || bottom > kDesignHeight)
                    continue;
                if (std::any_of(covered.begin(), covered.end(),
                                [&](const DesignRect& r) { return intersects(r, left, top, right, bottom); }))
                    continue;
                if (top < skylineTop && bottom > skylineTop)
                    continue;
                Comparison& c = result[top >= skylineTop ? 1 : 0];
                std::array<double, 3> sumShown{}, sumExpected{};
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x)
                        for (int ch = 0; ch < 3; ++ch) {
                            const std::size_t i = static_cast<std::size_t>(y) * width + x;
                            sumShown[ch] += (shown[i] >> (16 - 8 * ch)) & 0xFF;
                            sumExpected[ch] += (expected[i] >> (16 - 8 * ch)) & 0xFF;
                        }
                double worst = 0.0;
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::abs(sumShown[ch] - sumExpected[ch]) / (kBlock * kBlock));
                ++c.compared;
                if (worst <= kTolerance)
                    continue;
                if (++c.differing <= 5) {
                    std::ostringstream where;
                    where << "\n  block at " << bx << "," << by << ": shown " << sumShown[0] / (kBlock * kBlock) << " "
                          << sumShown[1] / (kBlock * kBlock) << " " << sumShown[2] / (kBlock * kBlock)
                          << ", artwork " << sumExpected[0] / (kBlock * kBlock) << " "
                          << sumExpected[1] / (kBlock * kBlock) << " " << sumExpected[2] / (kBlock * kBlock);
                    c.firstDifferences += where.str();
                }
            }
        return result;
    }

    void expectTheArtwork(const std::string& what)
    {
        SCOPED_TRACE(what);
        const auto regions = compareScene("scene-" + what + ".png");
        const char* names[] = {"sky", "skyline"};
        for (int r = 0; r < 2; ++r) {
            const Comparison& c = regions[static_cast<std::size_t>(r)];
            EXPECT_GE(c.compared, kLeastBlocks) << "too little of the " << names[r] << " shows to compare";
            EXPECT_LE(c.differing, c.compared / 100)
                << c.differing << " of " << c.compared << " blocks of the " << names[r]
                << " are not the artwork (by more than " << kTolerance << " levels)" << c.firstDifferences;
        }
    }

    static constexpr int kBlock = 8;
    static constexpr double kMargin = 2.0;
    // Painted alike, the averages agree to a fraction of a level.
    static constexpr double kTolerance = 3.0;
    // Enough of each region to see a picture missing or moved (the sky between the
    // panels shows least at the smallest size).
    static constexpr int kLeastBlocks = 40;
    std::vector<Artwork> artworks;   // the sky, then the skyline
    std::vector<DesignRect> covered;
};

}   // namespace

TEST_F(SceneArtworkTest, SkyAndSkylineAreTheArtworkAtEverySize)
{
    openEditor();
    int defaultWidth = 0, defaultHeight = 0;
    window->size(defaultWidth, defaultHeight);
    expectTheArtwork("default");

    struct Step
    {
        const char* what;
        int width, height;   // asked for; the editor keeps its aspect and limits
    };
    const Step steps[] = {
        {"largest", 4 * static_cast<int>(kDesignWidth), 4 * static_cast<int>(kDesignHeight)},
        {"smallest", 1, 1},
        {"default-again", defaultWidth, defaultHeight},
    };
    for (const Step& step : steps) {
        ViewRect applied;
        ASSERT_EQ(window->userResize(step.width, step.height, applied), kResultOk) << step.what;
        window->pump(milliseconds(200));
        expectTheArtwork(step.what);
    }
}

TEST_F(SceneArtworkTest, AHostThatRefusesResizesShowsTheArtworkToo)
{
    // The window made once at the size the editor reports before it opens.
    EditorWindowOptions options;
    options.acceptResizeRequests = false;
    openEditor(options);
    expectTheArtwork("refused-resizes");
}
