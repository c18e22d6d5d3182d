#include "OrbitScopeView.h"

#include "../core/DisplayParamIds.h"
#include "../core/ParamIds.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr double kPi = std::numbers::pi;
// A change of the picture's values by less than this (about half a pixel or half a
// colour level) is not worth a redraw.
constexpr double kVisibleChange = 0.5;
// The globe is rendered again once its turn has moved the rim of the disc by this many
// disc pixels: a smaller turn changes little more than the interpolation between texels,
// and each render is a repaint of the disc.
constexpr double kDiscRimStepPixels = 0.5;
constexpr double kDiscRimRadius = 119.25;

// How far a turn from one spin to another moves the disc's rim, in disc pixels.
double rimShiftPixels(float fromSpin, float toSpin)
{
    double turns = std::fabs(static_cast<double>(toSpin) - fromSpin);
    turns = std::min(turns, 1.0 - turns);
    return turns * 2.0 * kPi * kDiscRimRadius;
}

CColor rgba(int r, int g, int b, double a)
{
    return withAlpha(CColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)), a);
}

void ellipse(CDrawContext* context, CPoint centre, double rx, double ry, bool filled)
{
    drawEllipsePath(context, CRect(centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry), filled);
}

void strokeEllipse(CDrawContext* context, CPoint centre, double rx, double ry, const CColor& colour, double width)
{
    context->setFrameColor(colour);
    context->setLineWidth(width);
    ellipse(context, centre, rx, ry, false);
}

void fillCircle(CDrawContext* context, CPoint centre, double r, const CColor& colour)
{
    context->setFillColor(colour);
    ellipse(context, centre, r, r, true);
}

void line(CDrawContext* context, CPoint from, CPoint to, const CColor& colour, double width)
{
    context->setFrameColor(colour);
    context->setLineWidth(width);
    context->drawLine(from, to);
}

CPoint polar(CPoint centre, double radius, double angle)
{
    return CPoint(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

CColor satelliteColour(int n, double alpha)
{
    if (n <= 7)
        return rgba(44, 224, 230, alpha);
    if (n <= 9)
        return rgba(255, 145, 98, alpha);
    if (n <= 13)
        return rgba(140, 188, 255, alpha);
    if (n <= 17)
        return rgba(255, 174, 82, alpha);
    if (n <= 21)
        return rgba(142, 188, 255, alpha);
    return rgba(224, 250, 255, alpha);
}

}   // namespace

OrbitScopeView::OrbitScopeView(const CRect& size, Controller* controller, VSTGUI::CBitmap* texture)
: DataView(size, controller), texture(texture)
{
    setMouseEnabled(false);
    setTransparency(true);
    copyGlobeTexture();
}

OrbitScopeView::~OrbitScopeView() = default;

ParamReader OrbitScopeView::reader() const
{
    return [this](std::uint32_t id, float fallback) {
        // Scope values that are no longer published read as silence.
        if (!live && id >= kParamScopeCorrelation && id <= kParamOutputPeakR)
            return fallback;
        return readNormalized(id, fallback);
    };
}

float OrbitScopeView::maxRadius() const
{
    return OrbitScopeModel::maxRadius(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
}

CRect OrbitScopeView::discRect() const
{
    // The disc and its rim stroke.
    constexpr double half = OrbitScopeModel::kDiscRadius + 2.0;
    const double cx = getWidth() / 2.0, cy = getHeight() / 2.0;
    return CRect(cx - half, cy - half, cx + half, cy + half);
}

bool OrbitScopeView::copyGlobeTexture()
{
    if (!texture || !texture->getPlatformBitmap())
        return false;
    auto access = owned(CBitmapPixelAccess::create(texture, true));
    if (!access)
        return false;
    textureWidth = access->getBitmapWidth();
    textureHeight = access->getBitmapHeight();
    if (textureWidth < 2 || textureHeight < 2) {
        textureWidth = textureHeight = 0;
        return false;
    }
    texels.resize(static_cast<std::size_t>(textureWidth) * textureHeight);
    for (std::uint32_t y = 0; y < textureHeight; ++y) {
        for (std::uint32_t x = 0; x < textureWidth; ++x) {
            access->setPosition(x, y);
            CColor c;
            access->getColor(c);
            texels[static_cast<std::size_t>(y) * textureWidth + x] = {c.red, c.green, c.blue, c.alpha};
        }
    }
    access = nullptr;

    disc = makeOwned<CBitmap>(CPoint(kDiscSize, kDiscSize));
    if (!disc->getPlatformBitmap()) {
        disc = nullptr;
        texels.clear();
        return false;
    }
    renderGlobeDisc(model.spin);
    return true;
}

void OrbitScopeView::renderGlobeDisc(float spin)
{
    if (!disc || texels.empty() || textureWidth < 2 || textureHeight < 2)
        return;
    auto access = owned(CBitmapPixelAccess::create(disc, true));
    if (!access || !access->getPlatformBitmapPixelAccess())
        return;
    // Where the red, green, blue and alpha bytes of a native pixel lie in its 32 bits.
    int shiftR = 0, shiftG = 8, shiftB = 16, shiftA = 24;
    switch (access->getPlatformBitmapPixelAccess()->getPixelFormat()) {
    case IPlatformBitmapPixelAccess::kARGB: shiftA = 0, shiftR = 8, shiftG = 16, shiftB = 24; break;
    case IPlatformBitmapPixelAccess::kRGBA: shiftR = 0, shiftG = 8, shiftB = 16, shiftA = 24; break;
    case IPlatformBitmapPixelAccess::kABGR: shiftA = 0, shiftB = 8, shiftG = 16, shiftR = 24; break;
    case IPlatformBitmapPixelAccess::kBGRA: shiftB = 0, shiftG = 8, shiftR = 16, shiftA = 24; break;
    }

    renderedSpin = spin;
    ++discRenders;
    const float a = spin * 2.0f * std::numbers::pi_v<float>;
    const float c = std::cos(a), s = std::sin(a);
    const float centreX = (textureWidth - 1) / 2.0f, centreY = (textureHeight - 1) / 2.0f;
    const float k = static_cast<float>(std::min(textureWidth, textureHeight)) / kDiscSize;
    const float lastU = static_cast<float>(textureWidth - 1), lastV = static_cast<float>(textureHeight - 1);
    const auto texel = [&](int x, int y) -> const Texel& {
        return texels[static_cast<std::size_t>(y) * textureWidth + static_cast<std::size_t>(x)];
    };
    access->setPosition(0, 0);
    for (int y = 0; y < kDiscSize; ++y) {
        for (int x = 0; x < kDiscSize; ++x, ++*access) {
            const float dx = x - 119.5f, dy = y - 119.5f;
            std::uint32_t value = 0;   // fully transparent
            if (dx * dx + dy * dy <= 14220.5625f) {   // inside a circle of radius 119.25
                const float u = centreX + (c * dx + s * dy) * k;
                const float v = centreY + (c * dy - s * dx) * k;
                if (u >= 0.0f && u < lastU && v >= 0.0f && v < lastV) {
                    // Bilinear between the four texels around (u, v).
                    const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
                    const int x1 = std::min(x0 + 1, static_cast<int>(textureWidth) - 1);
                    const int y1 = std::min(y0 + 1, static_cast<int>(textureHeight) - 1);
                    const float fx = u - x0, fy = v - y0;
                    const Texel &p00 = texel(x0, y0), &p10 = texel(x1, y0), &p01 = texel(x0, y1), &p11 = texel(x1, y1);
                    const auto mix = [&](std::uint8_t Texel::*channel, int shift) {
                        const float top = p00.*channel + fx * (p10.*channel - p00.*channel);
                        const float bottom = p01.*channel + fx * (p11.*channel - p01.*channel);
                        return static_cast<std::uint32_t>(std::clamp(top + fy * (bottom - top), 0.0f, 255.0f)) << shift;
                    };
                    value = mix(&Texel::r, shiftR) | mix(&Texel::g, shiftG) | mix(&Texel::b, shiftB) |
                            mix(&Texel::a, shiftA);
                }
            }
            access->setValue(value);
        }
    }
}

bool OrbitScopeView::removed(CView* parent)
{
    wireLayer.forget();
    globeLayer.forget();
    return DataView::removed(parent);
}

void OrbitScopeView::onRefresh()
{
    if (!isShowing())
        return;
    if (readNormalized(kLoCpu, 0.5f) < 0.5f)
        sendRequest("Dovidar.Scope.Request");
    live = observePublication();
    const ParamReader read = reader();
    const bool renderDisc =
        model.advance(read) && rimShiftPixels(renderedSpin, model.spin) >= kDiscRimStepPixels;
    model.follow(read, maxRadius());
    if (renderDisc)
        renderGlobeDisc(model.spin);

    const Picture shown = picture();
    bool changed = !pictureDrawn;
    for (std::size_t i = 0; i < shown.size() && !changed; ++i)
        changed = std::fabs(shown[i] - drawnPicture[i]) > kVisibleChange;
    if (changed) {
        drawnPicture = shown;
        pictureDrawn = true;
        markChanged();
    } else if (renderDisc && disc) {
        markChanged(discRect());
    }
}

OrbitScopeView::Picture OrbitScopeView::picture() const
{
    const OrbitScopeModel& m = model;
    Picture p{};
    std::size_t i = 0;
    p[i++] = m.correlation * 100.0;   // the marker's colour
    p[i++] = m.motionPan * 10.0;
    p[i++] = m.panorama * 25.0;
    p[i++] = m.width * 20.0;
    p[i++] = m.depth * 7.0;
    p[i++] = m.wet * 52.0;
    for (float band : m.bands)
        p[i++] = band * 10.0;
    p[i++] = m.activity * 100.0;
    p[i++] = m.phase * (20.0 + 300.0 * m.activity);   // the ribbons' waves and the band ticks
    for (const auto& s : m.satellites) {
        p[i++] = s.x;
        p[i++] = s.y;
        p[i++] = s.tilt * 40.0;
        p[i++] = s.strength * 200.0;
    }
    return p;
}

void OrbitScopeView::draw(CDrawContext* context)
{
    const CRect r = getViewSize();
    const double halfW = r.getWidth() / 2.0, halfH = r.getHeight() / 2.0;
    const CPoint centre(r.left + halfW, r.top + halfH);
    const float maxR = maxRadius();
    if (!model.satellitesPlaced)
        model.follow(reader(), maxR);
    const OrbitScopeModel& m = model;
    const double a = m.activity;

    ConcatClip clip(*context, r);
    context->setDrawMode(kAntiAliasing);

    // Wire globe.
    const auto paintWire = [&](CDrawContext* c) {
        c->setDrawMode(kAntiAliasing);
        const CColor wire(62, 188, 196, 54);
        line(c, CPoint(centre.x - 241.92, centre.y), CPoint(centre.x + 241.92, centre.y), wire, 0.8);
        line(c, CPoint(centre.x, centre.y - 147.84), CPoint(centre.x, centre.y + 147.84), wire, 0.8);
        for (const auto& [rx, ry] : {std::pair{224.0, 62.72}, {224.0, 116.48}, {96.32, 224.0}, {161.28, 224.0}})
            strokeEllipse(c, centre, rx, ry, wire, 0.8);
    };
    if (!wireLayer.draw(context, r, [&](CDrawContext& layer) { paintWire(&layer); }))
        paintWire(context);

    // Band ticks: four per band level, turning with the phase.
    for (int i = 0; i < 24; ++i) {
        const double v = std::clamp(static_cast<double>(m.bands[i / 4]), 0.0, 1.0);
        if (v < 0.015)
            continue;
        const double angle = 2.0 * kPi * i / 24.0 + 0.08 * m.phase;
        line(context, polar(centre, OrbitScopeModel::kBandTickRadius, angle), polar(centre, 235.0 + 10.0 * v, angle),
             rgba(44, 224, 230, 92.0 * v + 28.0), 0.7 * v + 0.8);
    }

    // The globe disc and the rings: painted again when the disc has turned.
    const auto paintGlobe = [&](CDrawContext* c) {
        c->setDrawMode(kAntiAliasing);
        // The globe disc.
        fillCircle(c, centre, OrbitScopeModel::kDiscRadius, CColor(2, 12, 18, 255));
        const CRect discBox(centre.x - 120.0, centre.y - 120.0, centre.x + 120.0, centre.y + 120.0);
        if (disc)
            c->drawBitmap(disc, discBox, CPoint(0, 0), 1.0f);
        else if (texture && texture->getWidth() == kDiscSize && texture->getHeight() == kDiscSize)
            c->drawBitmap(texture, discBox, CPoint(0, 0), 1.0f);
        else
            fillCircle(c, centre, 117.6, CColor(9, 58, 66, 255));

        // Rings.
        strokeEllipse(c, centre, 224.0, 76.16, CColor(78, 227, 232, 84), 0.85);
        strokeEllipse(c, centre, 107.52, 224.0, CColor(78, 227, 232, 84), 0.85);
        strokeEllipse(c, centre, OrbitScopeModel::kGlobeRadius, OrbitScopeModel::kGlobeRadius,
                      CColor(39, 171, 181, 138), 1.35);
        strokeEllipse(c, centre, OrbitScopeModel::kDiscRadius, OrbitScopeModel::kDiscRadius,
                      CColor(76, 239, 243, 205), 1.5);
        strokeEllipse(c, centre, maxR, maxR, CColor(44, 224, 230, 92), 0.8);
        strokeEllipse(c, centre, 164.0, 164.0, CColor(210, 252, 252, 58), 0.8);
    };
    if (globeLayerRenders != discRenders) {
        globeLayer.forget();
        globeLayerRenders = discRenders;
    }
    if (!globeLayer.draw(context, r, [&](CDrawContext& layer) { paintGlobe(&layer); }))
        paintGlobe(context);

    // Panorama marker, orange at correlation -1, cyan at +1.
    const double theta =
        -kPi / 2.0 + 0.2 * std::clamp(0.28 * m.motionPan + 0.72 * m.panorama, -1.0, 1.0);
    const double rm = OrbitScopeModel::clampRadius(164.0f + 52.0f * m.wet + 7.0f * std::fabs(m.depth - 0.5f),
                                                   OrbitScopeModel::kSatelliteBaseRadius, maxR);
    const double j = std::clamp((1.0 + m.correlation) / 2.0, 0.0, 1.0);
    const double k = 4.5 * std::clamp(static_cast<double>(m.wet), 0.0, 1.0) + 3.5 + 2.0 * (1.0 - m.depth);
    const CPoint marker = polar(centre, rm, theta);
    fillCircle(context, marker, k, rgba(static_cast<int>(255 - 211 * j), static_cast<int>(145 + 79 * j),
                                        static_cast<int>(98 + 132 * j), 235 + 20 * j));
    strokeEllipse(context, marker, k + 2.0, k + 2.0, CColor(218, 246, 247, 235), 1.0);

    // Satellites with their glow and a tether towards the globe.
    for (int n = 0; n < OrbitScopeModel::kSatellites; ++n) {
        const auto& s = m.satellites[n];
        const double d = std::hypot(s.x, s.y);
        if (d <= OrbitScopeModel::kSatelliteVisibleRadius)
            continue;
        const double q = s.strength;
        const int alpha = static_cast<int>((60.0 * q + 24.0 + 150.0 * q * a) * std::clamp(1.0 - 0.18 * s.tilt, 0.75, 1.0));
        const double size = (2.0 * q * a + q + 1.7) * (1.0 - 0.2 * s.tilt);
        const CPoint dot(centre.x + s.x, centre.y + s.y);
        fillCircle(context, dot, 2.2 * size, satelliteColour(n, alpha / 5));
        fillCircle(context, dot, size, satelliteColour(n, alpha));
        const double reach = std::min<double>(OrbitScopeModel::kTetherReach, d - 2.0);
        line(context, CPoint(centre.x + s.x * reach / d, centre.y + s.y * reach / d), dot,
             satelliteColour(n, alpha / 4), 0.7);
    }

    // Width chord across the marker's angle.
    const double rw = OrbitScopeModel::clampRadius(164.0f + 12.0f * m.width, OrbitScopeModel::kSatelliteBaseRadius, maxR);
    const double h = 0.1 * m.width + 0.04;
    const CPoint chordA = polar(centre, rw, theta - h), chordB = polar(centre, rw, theta + h);
    line(context, chordA, chordB, CColor(38, 104, 112, 150), 1.0);
    const CColor chordDot = rgba(44, 224, 230, 130.0 * m.wet + 90.0);
    fillCircle(context, chordA, 2.0 * m.wet + 2.2, chordDot);
    fillCircle(context, chordB, 2.0 * m.wet + 2.2, chordDot);

    // Waveform ribbons to the left and the right.
    const double spanEnd = std::min(250.0, halfW - 38.0);
    if (spanEnd > OrbitScopeModel::kRibbonStart) {
        for (const double direction : {-1.0, 1.0}) {
            auto path = owned(context->createGraphicsPath());
            if (!path)
                break;
            const double g = std::clamp(1.0 + direction * 0.45 * m.panorama, 0.55, 1.45);
            for (int step = 0; step <= 80; ++step) {
                const double t = step / 80.0;
                double wave = 0.6 * std::sin(6.0 * kPi * t - 15.0 * m.phase);
                for (int b = 0; b < OrbitScopeModel::kBands; ++b)
                    wave += 0.17 * m.bands[b] * std::sin((2.0 * b + 4.0) * kPi * t - (b + 10.0) * m.phase);
                const CPoint p(centre.x + direction * (OrbitScopeModel::kRibbonStart +
                                                       t * (spanEnd - OrbitScopeModel::kRibbonStart)),
                               centre.y + (24.0 * a + 2.0) * wave * std::sin(kPi * t) * g);
                if (step == 0)
                    path->beginSubpath(p);
                else
                    path->addLine(p);
            }
            const std::pair<double, double> strokes[] = {{8.0, 10.0}, {15.0, 6.0}, {30.0, 3.2}, {180.0, 1.3}};
            for (const auto& [strength, width] : strokes) {
                context->setFrameColor(rgba(65, 232, 239, strength * (0.65 * a + 0.35)));
                context->setLineWidth(width);
                context->drawGraphicsPath(path, CDrawContext::kPathStroked);
            }
        }
    }
    setDirty(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
