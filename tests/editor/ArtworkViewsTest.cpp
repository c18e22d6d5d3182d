// What the decorative views and the knob face put on screen, measured on pixels drawn
// into an offscreen context.
#include "EditorTestSupport.h"

#include "editor/DataView.h"
#include "editor/KnobFace.h"
#include "editor/ModuleGlassView.h"
#include "editor/SceneArtworkView.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/coffscreencontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

using namespace VSTGUI;
using namespace radiruzadir::vadorudeda::vst3;
using radiruzadir::vadorudeda::editortest::Canvas;

namespace {

// A bitmap whose top half is red and bottom half blue.
SharedPointer<CBitmap> splitBitmap(int width, int height)
{
    auto bitmap = makeOwned<CBitmap>(CPoint(width, height));
    // Wrapped in owned() so the pixel access is released on return; each setColor writes one pixel
    // at the position set just before it.
    auto access = owned(CBitmapPixelAccess::create(bitmap, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            access->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            // Rows below height / 2 are red and the rest blue. For 200 rows that is 0 .. 99 red
            // and 100 .. 199 blue; for an odd height such as 5, rows 0 and 1 are red and rows 2 ..
            // 4 blue.
            access->setColor(y < height / 2 ? CColor(255, 0, 0, 255) : CColor(0, 0, 255, 255));
        }
    return bitmap;
}

bool isRed(const CColor& c)
{
    // The thresholds are loose, not exact, so a pixel blended by scaling or antialiasing still
    // counts when it is mostly red (isBlue mirrors this).
    return c.alpha > 200 && c.red > 200 && c.blue < 60;
}

bool isBlue(const CColor& c)
{
    return c.alpha > 200 && c.blue > 200 && c.red < 60;
}

}   // namespace

TEST(SceneArtworkView, CoverFillsTheRectWithTheMiddleOfTheBitmap)
{
    auto bitmap = splitBitmap(200, 200);
    auto view = makeOwned<SceneArtworkView>(bitmap, SceneArtworkView::kCover);
    view->setViewSize(CRect(0, 0, 400, 100));
    double scale = 0;
    CPoint origin;
    // Cover takes the larger ratio: 400 / 200 = 2 across against 100 / 200 = 0.5 down. The
    // resulting 400 x 400 image is centred vertically at (100 - 400) / 2 = -150.
    ASSERT_TRUE(view->placement(scale, origin));
    EXPECT_DOUBLE_EQ(scale, 2.0);
    EXPECT_EQ(origin, CPoint(0, -150));
    // The visible band is the bitmap's rows 75 .. 125: red above its middle, blue below.
    Canvas canvas(400, 100, [&](CDrawContext* context) { view->draw(context); });
    // View row 20 maps to bitmap row (20 + 150) / 2 = 85, which is red, and row 80 maps to 115,
    // which is blue. The corners (2, 2) and (397, 97) land on rows 76 and 123.5, so the band fills
    // the view to both edges.
    EXPECT_TRUE(isRed(canvas.at(200, 20)));
    EXPECT_TRUE(isBlue(canvas.at(200, 80)));
    EXPECT_TRUE(isRed(canvas.at(2, 2)));
    EXPECT_TRUE(isBlue(canvas.at(397, 97)));
    // A finished draw must leave the view clean, so it does not ask to be drawn again.
    EXPECT_FALSE(view->isDirty());
}

TEST(SceneArtworkView, ContainShowsTheWholeBitmapCentred)
{
    auto bitmap = splitBitmap(200, 200);
    auto view = makeOwned<SceneArtworkView>(bitmap, SceneArtworkView::kContain);
    view->setViewSize(CRect(0, 0, 400, 100));
    double scale = 0;
    CPoint origin;
    // Contain takes the smaller ratio, 0.5, giving a 100 x 100 image centred across at (400 - 100)
    // / 2 = 150.
    ASSERT_TRUE(view->placement(scale, origin));
    EXPECT_DOUBLE_EQ(scale, 0.5);
    EXPECT_EQ(origin, CPoint(150, 0));
    Canvas canvas(400, 100, [&](CDrawContext* context) { view->draw(context); });
    // Columns 100 and 300 lie left and right of the image's columns 150 .. 250. Inside it, row 20
    // maps to bitmap row 40 (red) and row 80 to bitmap row 160 (blue).
    EXPECT_EQ(canvas.at(100, 50).alpha, 0);   // outside the 100 x 100 image
    EXPECT_EQ(canvas.at(300, 50).alpha, 0);
    EXPECT_TRUE(isRed(canvas.at(200, 20)));
    EXPECT_TRUE(isBlue(canvas.at(200, 80)));
}

TEST(SceneArtworkView, WithoutABitmapItDrawsNothingAndPassesClicksOn)
{
    auto empty = makeOwned<CBitmap>(CPoint(0, 0));
    // A null pointer and a 0 x 0 bitmap must both behave as a view with no picture.
    for (CBitmap* bitmap : {static_cast<CBitmap*>(nullptr), static_cast<CBitmap*>(empty)}) {
        auto view = makeOwned<SceneArtworkView>(bitmap, SceneArtworkView::kCover);
        view->setViewSize(CRect(0, 0, 50, 50));
        double scale = 0;
        CPoint origin;
        EXPECT_FALSE(view->placement(scale, origin));
        Canvas canvas(50, 50, [&](CDrawContext* context) { view->draw(context); });
        EXPECT_EQ(canvas.at(25, 25).alpha, 0);
        // With no picture the view takes no clicks and is transparent, so the views behind it
        // receive both the clicks and their own pixels.
        EXPECT_FALSE(view->getMouseEnabled());
        EXPECT_TRUE(view->getTransparency());
    }
}

TEST(SceneArtworkView, RedrawsCopyThePictureMadeForTheDevice)
{
    // A bitmap with detail everywhere (a scaled copy shows every interpolation error).
    auto bitmap = makeOwned<CBitmap>(CPoint(240, 160));
    {
        // The inner block ends the pixel access, so every write is finished before the view is
        // built from the bitmap.
        auto access = owned(CBitmapPixelAccess::create(bitmap, false));
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x) {
                access->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                // The channels wrap at 256, so neighbouring pixels differ in every direction, and
                // a resampling shift of even part of a pixel changes the result.
                access->setColor(CColor(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5),
                                        static_cast<uint8_t>((x ^ y) * 3), 255));
            }
    }
    auto view = makeOwned<SceneArtworkView>(bitmap, SceneArtworkView::kCover);
    // The view sits at (13, 7), so the picture must also follow the view's offset. The cover scale
    // here is 400 / 240 ≈ 1.667, the larger of that and 200 / 160 = 1.25.
    view->setViewSize(CRect(13, 7, 413, 207));
    double scale = 0;
    CPoint origin;
    ASSERT_TRUE(view->placement(scale, origin));

    // As the editor draws it: zoomed and moved by fractions of a pixel.
    for (const auto& [zoom, dx, dy] : {std::tuple{0.6955, 3.3, 1.6}, {1.0, 0.0, 0.0}, {0.41, 0.5, 0.25}}) {
        const CGraphicsTransform device(zoom, 0, 0, zoom, dx, dy);
        // The count is taken per transform, so exactly one new picture is expected for each device
        // transform, with the second draw reusing it.
        const std::uint32_t rendersBefore = view->getPictureRenders();
        Canvas cached(300, 160, [&](CDrawContext* context) {
            CDrawContext::Transform t(*context, device);
            view->draw(context);
            view->draw(context);   // a second redraw copies the same picture
        });
        EXPECT_EQ(view->getPictureRenders(), rendersBefore + 1) << zoom;
        // The reference is the bitmap drawn straight through the same device transform, clipped to
        // the view and placed with the view's own scale and origin.
        Canvas direct(300, 160, [&](CDrawContext* context) {
            CDrawContext::Transform t(*context, device);
            ConcatClip clip(*context, view->getViewSize());
            CDrawContext::Transform placed(*context, CGraphicsTransform(scale, 0, 0, scale, origin.x, origin.y));
            context->drawBitmap(bitmap, CRect(0, 0, 240, 160), CPoint(0, 0), 1.0f);
        });
        // Inside the view (its edge pixels, partly covered, may blend a little differently).
        CRect inside = view->getViewSize();
        // The view rectangle is mapped to device pixels and shrunk by 1.5, which leaves out the
        // partly covered pixels along its border.
        device.transform(inside);
        inside.inset(1.5, 1.5);
        int differ = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 300; ++x) {
                if (!inside.pointInside(CPoint(x + 0.5, y + 0.5)))
                    continue;
                const CColor a = cached.at(x, y), b = direct.at(x, y);
                // Each channel may differ by up to 3 out of 255 before the pixel counts as
                // different.
                const bool d = std::abs(a.red - b.red) > 3 || std::abs(a.green - b.green) > 3 ||
                          std::abs(a.blue - b.blue) > 3 || std::abs(a.alpha - b.alpha) > 3;
                differ += d;
            }
        EXPECT_EQ(differ, 0) << "zoom " << zoom;
    }
}

TEST(ModuleGlassView, TranslucentRoundedPanel)
{
    for (bool light : {false, true}) {
        auto view = makeOwned<ModuleGlassView>(light);
        view->setViewSize(CRect(0, 0, 100, 60));
        EXPECT_FALSE(view->getMouseEnabled());
        Canvas canvas(100, 60, [&](CDrawContext* context) { view->draw(context); });
        const CColor centre = canvas.at(50, 30);
        // Both variants share the tint (7, 22, 31) at the centre; only the opacity differs, 144
        // for the dark panel and 86 for the light one.
        EXPECT_NEAR(centre.alpha, light ? 86 : 144, 2);
        EXPECT_NEAR(centre.red, 7, 2);
        EXPECT_NEAR(centre.green, 22, 2);
        EXPECT_NEAR(centre.blue, 31, 2);
        EXPECT_EQ(canvas.at(0, 0).alpha, 0);   // the rounded corner
        const CColor edge = canvas.at(50, 0);   // the frame
        EXPECT_GT(edge.blue, 100);
    }
}

TEST(KnobFace, IndicatorPointsAlongTheAngle)
{
    auto face = makeOwned<BT8KnobFace>();
    face->setViewSize(CRect(0, 0, 100, 100));
    // Without a bitmap: a light disc with a dark line pointing straight up.
    Canvas up(100, 100, [&](CDrawContext* context) { face->draw(context); });
    // Samples are taken 16 pixels above and below the centre. The line makes the upper sample dark
    // (channel sum under 100) while the disc keeps the lower one light (over 600); (2, 2) lies
    // outside the disc.
    const CColor onLine = up.at(50, 50 - 16);
    const CColor below = up.at(50, 50 + 16);
    EXPECT_LT(onLine.red + onLine.green + onLine.blue, 100);
    EXPECT_GT(below.red + below.green + below.blue, 600);
    EXPECT_EQ(up.at(2, 2).alpha, 0);

    // At 0 radians the line points to the right (angles turn clockwise, y downwards).
    Canvas right(100, 100, [&](CDrawContext* context) { drawKnobFace(context, CRect(0, 0, 100, 100), nullptr, 0.0); });
    // With no bitmap and angle 0, the same line must lie to the right, so the sample right of
    // centre is dark and the one above is light.
    const CColor onRight = right.at(50 + 16, 50);
    EXPECT_LT(onRight.red + onRight.green + onRight.blue, 100);
    const CColor above = right.at(50, 50 - 16);
    EXPECT_GT(above.red + above.green + above.blue, 600);
}

TEST(ArtworkBackground, FillsFramesAndCoversWithTheBitmap)
{
    auto bitmap = splitBitmap(100, 100);
    // A 200 x 100 rect at (10, 10) on a 220 x 120 canvas, which leaves (5, 5) in the margin
    // outside it.
    const CRect rect(10, 10, 210, 110);
    Canvas canvas(220, 120, [&](CDrawContext* context) { drawArtworkBackground(context, bitmap, rect, 1.0f); });
    EXPECT_EQ(canvas.at(5, 5).alpha, 0);           // outside
    // The rect's middle row is y = 60. (110, 30) above it must show the bitmap's red half, and
    // (110, 90) below it the blue half.
    EXPECT_TRUE(isRed(canvas.at(110, 30)));        // covered: the bitmap's upper half above the middle
    EXPECT_TRUE(isBlue(canvas.at(110, 90)));
    // Alpha 0 leaves only the dark fill.
    Canvas faded(220, 120, [&](CDrawContext* context) { drawArtworkBackground(context, bitmap, rect, 0.0f); });
    // At alpha 0 only the fill remains at the centre, with an alpha of about 70.
    const CColor fill = faded.at(110, 60);
    EXPECT_NEAR(fill.alpha, 70, 2);
    EXPECT_NEAR(fill.green, 14, 4);   // low alpha: the stored channels are coarse
}
