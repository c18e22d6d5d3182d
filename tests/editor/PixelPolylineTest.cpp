// The analyzer's envelope line drawn on the device's pixels looks as the context's own
// stroke of the same points looks: the same ink, in the same place, column by column, at
// the editor's sizes, and nothing where the context cannot take it.
#include "EditorTestSupport.h"

#include "editor/PixelPolyline.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using radiruzadir::vadorudeda::editortest::Canvas;
using namespace VSTGUI;

namespace {

constexpr int kWidth = 420, kHeight = 90;
const CColor kColour(65, 155, 255, 245);

void strokeOf(CDrawContext* context, const std::vector<CPoint>& points, double width)
{
    auto path = owned(context->createGraphicsPath());
    path->beginSubpath(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i)
        path->addLine(points[i]);
    context->setFrameColor(kColour);
    context->setLineWidth(width);
    context->drawGraphicsPath(path, CDrawContext::kPathStroked);
}

// Each column's ink (its alpha summed down the column) and where its middle lies.
struct Column
{
    double ink = 0.0, middle = 0.0;
};
std::vector<Column> columnsOf(const Canvas& canvas)
{
    std::vector<Column> columns(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        double ink = 0.0, moment = 0.0;
        for (int y = 0; y < kHeight; ++y) {
            const double a = canvas.at(x, y).alpha / 255.0;
            ink += a;
            moment += a * (y + 0.5);
        }
        columns[static_cast<std::size_t>(x)] = {ink, ink > 0.0 ? moment / ink : 0.0};
    }
    return columns;
}

}   // namespace

TEST(PixelPolyline, DrawsTheInkOfTheStrokeInItsPlace)
{
    struct Case
    {
        const char* name;
        double scale;
        double amplitude;   // of the jagged wave, in view units
        double width;
    };
    const Case cases[] = {
        {"the envelope at the design size", 1.0, 3.0, 1.5},
        {"the envelope at the default size", 0.6935, 3.0, 1.5},
        {"a loud envelope at the smallest size", 0.54, 40.0, 1.5},
        {"a flat line at the largest size", 1.1034, 0.0, 1.5},
        {"a wider line", 0.8, 12.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPoint> points;
        for (int i = 0; i < 128; ++i)
            points.emplace_back(20.0 + 2.6931 * i / c.scale,
                                (45.0 + c.amplitude * c.scale * std::sin(2.7 * i) * std::cos(0.31 * i)) / c.scale);
        const auto draw = [&](bool pixels) {
            return [&, pixels](CDrawContext* context) {
                context->setDrawMode(kAntiAliasing);
                CDrawContext::Transform zoom(*context, CGraphicsTransform().scale(c.scale, c.scale));
                if (pixels) {
                    PixelPolyline line;
                    EXPECT_TRUE(line.draw(context, points, c.width, kColour));
                } else {
                    strokeOf(context, points, c.width);
                }
            };
        };
        const Canvas stroke(kWidth, kHeight, draw(false));
        const Canvas pixels(kWidth, kHeight, draw(true));
        const auto expected = columnsOf(stroke), drawn = columnsOf(pixels);
        double inkExpected = 0.0, inkDrawn = 0.0, farthest = 0.0;
        for (int x = 0; x < kWidth; ++x) {
            const Column& e = expected[static_cast<std::size_t>(x)];
            const Column& d = drawn[static_cast<std::size_t>(x)];
            inkExpected += e.ink;
            inkDrawn += d.ink;
            // Where a column holds a good part of a pixel's ink, its middle lies where the
            // stroke's does, within half a pixel (a point that lies half way between two
            // pixels may go to either).
            if (e.ink > 0.5 && d.ink > 0.5)
                farthest = std::max(farthest, std::fabs(e.middle - d.middle));
            else
                EXPECT_LT(std::fabs(e.ink - d.ink), 0.6) << "column " << x;
        }
        EXPECT_NEAR(inkDrawn, inkExpected, 0.06 * inkExpected);
        EXPECT_LT(farthest, 0.5);
        // The colour of the line where it covers most of a pixel.
        bool sawCore = false;
        for (int x = 0; x < kWidth && !sawCore; ++x)
            for (int y = 0; y < kHeight && !sawCore; ++y) {
                const CColor p = pixels.at(x, y);
                if (p.alpha >= 160) {
                    sawCore = true;
                    EXPECT_NEAR(p.red, kColour.red, 2);
                    EXPECT_NEAR(p.green, kColour.green, 2);
                    EXPECT_NEAR(p.blue, kColour.blue, 2);
                }
            }
        EXPECT_TRUE(sawCore);
    }
}

TEST(PixelPolyline, LeavesAContextThatDoesNotMapOntoPixelsToTheCaller)
{
    const std::vector<CPoint> points = {{10, 10}, {50, 30}, {90, 10}};
    Canvas canvas(100, 50, [&](CDrawContext* context) {
        CDrawContext::Transform turn(*context, CGraphicsTransform().rotate(10.0));
        PixelPolyline line;
        EXPECT_FALSE(line.draw(context, points, 1.5, kColour));
    });
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y)
            ASSERT_EQ(canvas.at(x, y).alpha, 0) << x << ", " << y;
}
