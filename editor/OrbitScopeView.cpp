#include "OrbitScopeView.h"

#include "PolylineThinning.h"

#include "../controller/Controller.h"
#include "../core/DisplayParamIds.h"
#include "../core/ParamIds.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr double kPi = std::numbers::pi;
// A change of the picture's values by less than this (about half a pixel or half a
// colour level) is not worth a redraw.
constexpr double kVisibleChange = 0.5;
// With more pieces changed than this, the whole view is redrawn at once: each part
// redrawn apart repeats the layers behind it.
constexpr std::size_t kMostPiecesApart = 4;
// The globe is rendered again once its turn has moved the rim of the disc by this many
// disc pixels: a smaller turn changes little more than the interpolation between texels,
// and each render is a repaint of the disc.
constexpr double kDiscRimStepPixels = 0.5;
constexpr double kDiscRimRadius = 119.25;
// Points along each waveform ribbon (before thinning).
constexpr int kRibbonSegments = 80;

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

// Room around a piece's geometry for its anti-aliased edges.
constexpr double kEdgeMargin = 1.5;
// The ribbons reach at most this far above and below the centre: (24 + 2) x the largest
// wave (0.6 + 6 x 0.17) x the widest panorama gain (1.45), plus half the widest stroke.
constexpr double kRibbonReach = 26.0 * 1.62 * 1.45 + 5.0;

CRect around(CPoint p, double radius)
{
    return CRect(p.x - radius, p.y - radius, p.x + radius, p.y + radius);
}

// A band tick: four per band level, turning with the phase; none below a level of 0.015.
struct Tick
{
    bool shown = false;
    double level = 0.0;
    CPoint inner, outer;
};
Tick tickOf(const OrbitScopeModel& m, CPoint centre, int i)
{
    Tick t;
    t.level = std::clamp(static_cast<double>(m.bands[static_cast<std::size_t>(i / 4)]), 0.0, 1.0);
    t.shown = t.level >= 0.015;
    const double angle = 2.0 * kPi * i / 24.0 + 0.08 * m.phase;
    t.inner = polar(centre, OrbitScopeModel::kBandTickRadius, angle);
    t.outer = polar(centre, 235.0 + 10.0 * t.level, angle);
    return t;
}

// The panorama marker, orange at correlation -1, cyan at +1, and the width chord across
// its angle.
struct Marker
{
    CPoint at;
    double radius = 0.0;
    double hue = 0.0;   // 0 at correlation -1, 1 at +1
    CPoint chordA, chordB;
    double chordDotRadius = 0.0;
};
Marker markerOf(const OrbitScopeModel& m, CPoint centre, float maxR)
{
    Marker k;
    const double theta = -kPi / 2.0 + 0.2 * std::clamp(0.28 * m.motionPan + 0.72 * m.panorama, -1.0, 1.0);
    const double rm = OrbitScopeModel::clampRadius(164.0f + 52.0f * m.wet + 7.0f * std::fabs(m.depth - 0.5f),
                                                   OrbitScopeModel::kSatelliteBaseRadius, maxR);
    k.hue = std::clamp((1.0 + m.correlation) / 2.0, 0.0, 1.0);
    k.radius = 4.5 * std::clamp(static_cast<double>(m.wet), 0.0, 1.0) + 3.5 + 2.0 * (1.0 - m.depth);
    k.at = polar(centre, rm, theta);
    const double rw = OrbitScopeModel::clampRadius(164.0f + 12.0f * m.width, OrbitScopeModel::kSatelliteBaseRadius, maxR);
    const double h = 0.1 * m.width + 0.04;
    k.chordA = polar(centre, rw, theta - h);
    k.chordB = polar(centre, rw, theta + h);
    k.chordDotRadius = 2.0 * m.wet + 2.2;
    return k;
}

// A satellite with its glow and a tether towards the globe; hidden inside the globe.
struct SatelliteDot
{
    bool shown = false;
    int alpha = 0;
    double size = 0.0;
    CPoint dot, tether;
};
SatelliteDot satelliteOf(const OrbitScopeModel& m, CPoint centre, int n)
{
    SatelliteDot t;
    const auto& s = m.satellites[static_cast<std::size_t>(n)];
    const double d = std::hypot(s.x, s.y);
    if (d <= OrbitScopeModel::kSatelliteVisibleRadius)
        return t;
    t.shown = true;
    const double q = s.strength, a = m.activity;
    t.alpha = static_cast<int>((60.0 * q + 24.0 + 150.0 * q * a) * std::clamp(1.0 - 0.18 * s.tilt, 0.75, 1.0));
    t.size = (2.0 * q * a + q + 1.7) * (1.0 - 0.2 * s.tilt);
    t.dot = CPoint(centre.x + s.x, centre.y + s.y);
    const double reach = std::min<double>(OrbitScopeModel::kTetherReach, d - 2.0);
    t.tether = CPoint(centre.x + s.x * reach / d, centre.y + s.y * reach / d);
    return t;
}

// The ribbons run from kRibbonStart to this distance from the centre (none when it is
// not beyond the start).
double ribbonEnd(double halfWidth)
{
    return std::min(250.0, halfWidth - 38.0);
}

// Where each piece paints, with room for its strokes and anti-aliased edges.
CRect ribbonBox(double direction, CPoint centre)
{
    const double end = ribbonEnd(centre.x);
    if (end <= OrbitScopeModel::kRibbonStart)
        return {};
    const double from = OrbitScopeModel::kRibbonStart - 6.0, to = end + 6.0;
    return direction < 0.0 ? CRect(centre.x - to, centre.y - kRibbonReach, centre.x - from, centre.y + kRibbonReach)
                           : CRect(centre.x + from, centre.y - kRibbonReach, centre.x + to, centre.y + kRibbonReach);
}
CRect tickBox(const Tick& t)
{
    if (!t.shown)
        return {};
    return around(t.inner, 1.0 + kEdgeMargin).unite(around(t.outer, 1.0 + kEdgeMargin));
}
CRect markerBox(const Marker& k)
{
    return around(k.at, k.radius + 2.5 + kEdgeMargin);
}
CRect chordBox(const Marker& k)
{
    return around(k.chordA, k.chordDotRadius + kEdgeMargin).unite(around(k.chordB, k.chordDotRadius + kEdgeMargin));
}
CRect satelliteBox(const SatelliteDot& t)
{
    if (!t.shown)
        return {};
    return around(t.dot, 2.2 * t.size + kEdgeMargin).unite(around(t.tether, 0.35 + kEdgeMargin));
}

// Where the red, green, blue and alpha bytes of a bitmap's native pixels lie.
struct ChannelBytes
{
    bool known = false;
    std::size_t r = 0, g = 1, b = 2, a = 3;
};
ChannelBytes channelBytesOf(CBitmap& bitmap)
{
    auto access = owned(CBitmapPixelAccess::create(&bitmap, true));
    if (!access || !access->getPlatformBitmapPixelAccess())
        return {};
    switch (access->getPlatformBitmapPixelAccess()->getPixelFormat()) {
    case IPlatformBitmapPixelAccess::kARGB: return {true, 1, 2, 3, 0};
    case IPlatformBitmapPixelAccess::kRGBA: return {true, 0, 1, 2, 3};
    case IPlatformBitmapPixelAccess::kABGR: return {true, 3, 2, 1, 0};
    case IPlatformBitmapPixelAccess::kBGRA: return {true, 2, 1, 0, 3};
    }
    return {};
}

// Bilinear between a texel, its right neighbour, the one below and the one below right
// (a pair of texels side by side at `above` and at `below`), the four channels at once;
// each result channel clamped to 0..255 and cut to its whole part.
std::uint32_t mixTexels(const std::uint8_t* above, const std::uint8_t* below, float fx, float fy)
{
    const __m256 top2 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above))));
    const __m256 bottom2 =
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(below))));
    const __m128 p00 = _mm256_castps256_ps128(top2), p10 = _mm256_extractf128_ps(top2, 1);
    const __m128 p01 = _mm256_castps256_ps128(bottom2), p11 = _mm256_extractf128_ps(bottom2, 1);
    const __m128 wx = _mm_set1_ps(fx), wy = _mm_set1_ps(fy);
    const __m128 top = _mm_fmadd_ps(wx, _mm_sub_ps(p10, p00), p00);
    const __m128 bottom = _mm_fmadd_ps(wx, _mm_sub_ps(p11, p01), p01);
    const __m128 mixed = _mm_min_ps(_mm_max_ps(_mm_fmadd_ps(wy, _mm_sub_ps(bottom, top), top), _mm_setzero_ps()),
                                    _mm_set1_ps(255.0f));
    const __m128i words = _mm_cvttps_epi32(mixed);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(words, words), words)));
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
    disc = makeOwned<CBitmap>(CPoint(kDiscSize, kDiscSize));
    const ChannelBytes order = disc->getPlatformBitmap() ? channelBytesOf(*disc) : ChannelBytes{};
    if (!order.known) {
        disc = nullptr;
        return false;
    }
    auto access = owned(CBitmapPixelAccess::create(texture, true));
    if (!access) {
        disc = nullptr;
        return false;
    }
    textureWidth = access->getBitmapWidth();
    textureHeight = access->getBitmapHeight();
    if (textureWidth < 2 || textureHeight < 2) {
        textureWidth = textureHeight = 0;
        disc = nullptr;
        return false;
    }
    texels.resize(static_cast<std::size_t>(textureWidth) * textureHeight);
    for (std::uint32_t y = 0; y < textureHeight; ++y) {
        for (std::uint32_t x = 0; x < textureWidth; ++x) {
            access->setPosition(x, y);
            CColor c;
            access->getColor(c);
            Texel& t = texels[static_cast<std::size_t>(y) * textureWidth + x];
            t[order.r] = c.red;
            t[order.g] = c.green;
            t[order.b] = c.blue;
            t[order.a] = c.alpha;
        }
    }
    access = nullptr;
    renderGlobeDisc(model.spin);
    return true;
}

void OrbitScopeView::renderGlobeDisc(float spin)
{
    if (!disc)
        return;
    renderedSpin = spin;
    ++discRenders;
    // Pixel (x, y) of the disc shows the point (x - 119.5, y - 119.5) from its centre.
    discCurrent = renderGlobe(*disc, spin, -(kDiscSize - 1) / 2.0, -(kDiscSize - 1) / 2.0, 1.0);
}

VSTGUI::CBitmap* OrbitScopeView::getDisc() const
{
    if (disc && !discCurrent)
        discCurrent = renderGlobe(*disc, renderedSpin, -(kDiscSize - 1) / 2.0, -(kDiscSize - 1) / 2.0, 1.0);
    return disc;
}

bool OrbitScopeView::renderGlobe(CBitmap& target, float spin, double firstX, double firstY, double step) const
{
    if (texels.empty() || textureWidth < 2 || textureHeight < 2)
        return false;
    auto access = owned(CBitmapPixelAccess::create(&target, true));
    if (!access || !access->getPlatformBitmapPixelAccess())
        return false;
    IPlatformBitmapPixelAccess& pixels = *access->getPlatformBitmapPixelAccess();
    std::uint8_t* const rows = pixels.getAddress();
    const std::uint32_t bytesPerRow = pixels.getBytesPerRow();
    const int width = static_cast<int>(target.getWidth()), height = static_cast<int>(target.getHeight());
    if (!rows || width < 1 || height < 1 || bytesPerRow < 4u * static_cast<std::uint32_t>(width))
        return false;

    const float a = spin * 2.0f * std::numbers::pi_v<float>;
    const float c = std::cos(a), s = std::sin(a);
    const float centreX = (textureWidth - 1) / 2.0f, centreY = (textureHeight - 1) / 2.0f;
    const float k = static_cast<float>(std::min(textureWidth, textureHeight)) / kDiscSize;
    const float lastU = static_cast<float>(textureWidth - 1), lastV = static_cast<float>(textureHeight - 1);
    const auto* texelBytes = reinterpret_cast<const std::uint8_t*>(texels.data());
    const std::size_t texelRow = static_cast<std::size_t>(textureWidth) * 4;
    const float x0 = static_cast<float>(firstX), y0 = static_cast<float>(firstY), pitch = static_cast<float>(step);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = rows + static_cast<std::size_t>(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, out += 4) {
            const float dx = x0 + x * pitch, dy = y0 + y * pitch;
            std::uint32_t value = 0;   // fully transparent
            if (dx * dx + dy * dy <= 14220.5625f) {   // inside a circle of radius 119.25
                const float u = centreX + (c * dx + s * dy) * k;
                const float v = centreY + (c * dy - s * dx) * k;
                // (Inside these limits the texels right of and below (u, v) exist.)
                if (u >= 0.0f && u < lastU && v >= 0.0f && v < lastV) {
                    const int tx = static_cast<int>(u), ty = static_cast<int>(v);
                    const std::uint8_t* above = texelBytes + static_cast<std::size_t>(ty) * texelRow + 4u * tx;
                    value = mixTexels(above, above + texelRow, u - tx, v - ty);
                }
            }
            std::memcpy(out, &value, 4);
        }
    }
    return true;
}

OrbitScopeView::DotSprite& OrbitScopeView::dotSprite(const CColor& colour, CPoint size)
{
    ++dotUses;
    DotSprite* oldest = &dotSprites[0];
    for (DotSprite& sprite : dotSprites) {
        if (sprite.lastUse != 0 && sprite.colour == colour && sprite.size == size) {
            sprite.lastUse = dotUses;
            return sprite;
        }
        if (sprite.lastUse < oldest->lastUse)
            oldest = &sprite;
    }
    oldest->layer.forget();
    oldest->colour = colour;
    oldest->size = size;
    oldest->lastUse = dotUses;
    return *oldest;
}

void OrbitScopeView::drawDot(CDrawContext* context, CPoint centre, double radius, const CColor& colour)
{
    const CGraphicsTransform& device = context->getCurrentTransform();
    if (radius > 0.0 && device.m11 == device.m22 && CachedLayer::canCache(context)) {
        CRect box(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
        device.transform(box);
        // A path's points are put on whole device pixels when drawn: so are the dot's
        // edges, and a dot of the same colour and pixel size looks the same anywhere. The
        // picture has a pixel of room on each side for the anti-aliased edge.
        const CRect pixels(std::round(box.left), std::round(box.top), std::round(box.right), std::round(box.bottom));
        const CPoint size(pixels.getWidth() + 2.0, pixels.getHeight() + 2.0);
        if (pixels.getWidth() >= 1.0 && pixels.getHeight() >= 1.0) {
            const CColor opaque = withAlpha(colour, 255);
            const auto paint = [&](CDrawContext& picture) {
                picture.setDrawMode(kAntiAliasing);
                picture.setFillColor(opaque);
                drawEllipsePath(&picture, CRect(1.0, 1.0, size.x - 1.0, size.y - 1.0), true);
            };
            if (dotSprite(opaque, size).layer.drawPixels(context, CPoint(pixels.left - 1.0, pixels.top - 1.0), size,
                                                         colour.alpha / 255.0f, paint))
                return;
        }
    }
    fillCircle(context, centre, radius, colour);
}

bool OrbitScopeView::drawGlobeOnPixels(CDrawContext* context, const CRect& discBox)
{
    // Only where the context maps the view onto its pixels by an even scale and a move.
    const CGraphicsTransform& device = context->getCurrentTransform();
    if (!CachedLayer::canCache(context) || device.m11 != device.m22)
        return false;
    const double scale = device.m11;
    CRect onPixels = discBox;
    device.transform(onPixels);
    const CPoint at(std::floor(onPixels.left), std::floor(onPixels.top));
    const CPoint size(std::ceil(onPixels.right) - at.x, std::ceil(onPixels.bottom) - at.y);
    if (size.x < 1.0 || size.y < 1.0 || size.x > 4096.0 || size.y > 4096.0)
        return false;
    if (!globePixels || globePixels->getWidth() != size.x || globePixels->getHeight() != size.y)
        globePixels = makeOwned<CBitmap>(size);
    if (!globePixels->getPlatformBitmap())
        return false;
    // Pixel (x, y) shows the disc's point under its centre, in disc pixels from the
    // disc's centre (the texture sampled once, at the device's own resolution).
    const CPoint middle = onPixels.getCenter();
    const double step = 1.0 / scale;
    if (!renderGlobe(*globePixels, renderedSpin, (at.x + 0.5 - middle.x) * step, (at.y + 0.5 - middle.y) * step, step))
        return false;
    CDrawContext::Transform pixelForPixel(*context, device.inverse() * CGraphicsTransform().translate(at.x, at.y));
    context->drawBitmap(globePixels, CRect(0, 0, size.x, size.y), CPoint(0, 0), 1.0f);
    return true;
}

bool OrbitScopeView::removed(CView* parent)
{
    wireLayer.forget();
    globeLayer.forget();
    ringLayer.forget();
    for (DotSprite& sprite : dotSprites) {
        sprite.layer.forget();
        sprite.lastUse = 0;
    }
    piecesShown = false;
    return DataView::removed(parent);
}

void OrbitScopeView::onRefresh()
{
    if (!isShowing())
        return;
    if (readNormalized(kLoCpu, 0.5f) < 0.5f)
        sendRequest("Dovidar.Scope.Request");
    live = observePublication();
    if (const Controller* controller = getController()) {
        if (const std::uint32_t generation = controller->getSettingsGeneration(); generation != settingsSeen) {
            settingsSeen = generation;
            model.settingsChanged();
        }
    }
    const ParamReader read = reader();
    const bool renderDisc =
        model.advance(read) && rimShiftPixels(renderedSpin, model.spin) >= kDiscRimStepPixels;
    model.follow(read, maxRadius());
    if (renderDisc && disc) {
        // The globe is drawn from the texture at the device's own pixels (see draw); the
        // disc bitmap follows the same turn when it is asked for.
        renderedSpin = model.spin;
        ++discRenders;
        discCurrent = false;
    }

    const Pieces now = pieces();
    if (!piecesShown) {
        shownPieces = now;
        piecesShown = true;
        markChanged();
        return;
    }
    std::array<std::size_t, kMostPiecesApart + 1> changed{};
    std::size_t changes = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        bool differs = false;
        for (std::size_t v = 0; v < now[i].look.size() && !differs; ++v)
            differs = std::fabs(now[i].look[v] - shownPieces[i].look[v]) > kVisibleChange;
        if (!differs)
            continue;
        if (changes <= kMostPiecesApart)
            changed[changes] = i;
        ++changes;
    }
    if (changes > kMostPiecesApart) {
        shownPieces = now;
        markChanged();
        return;
    }
    for (std::size_t c = 0; c < changes; ++c) {
        // Where it was and where it is now.
        const std::size_t i = changed[c];
        markChanged(shownPieces[i].box);
        markChanged(now[i].box);
        shownPieces[i] = now[i];
    }
    if (renderDisc && disc)
        markChanged(discRect());
}

OrbitScopeView::Pieces OrbitScopeView::pieces() const
{
    const OrbitScopeModel& m = model;
    const CPoint centre(getWidth() / 2.0, getHeight() / 2.0);
    const float maxR = maxRadius();
    const double a = m.activity;
    Pieces p{};

    // The ribbons: their waves, height and strength.
    for (int side = 0; side < 2; ++side) {
        Piece& ribbon = p[static_cast<std::size_t>(side)];
        ribbon.box = ribbonBox(side == 0 ? -1.0 : 1.0, centre);
        std::size_t v = 0;
        ribbon.look[v++] = m.phase * (20.0 + 300.0 * a);
        ribbon.look[v++] = a * 120.0;
        ribbon.look[v++] = m.panorama * 25.0;
        for (float band : m.bands)
            ribbon.look[v++] = band * 10.0;
    }

    for (int i = 0; i < kTicks; ++i) {
        const Tick t = tickOf(m, centre, i);
        Piece& tick = p[static_cast<std::size_t>(kFirstTick + i)];
        tick.box = tickBox(t);
        if (t.shown)
            tick.look = {1000.0, t.inner.x, t.inner.y, t.outer.x, t.outer.y, 92.0 * t.level, 7.0 * t.level};
    }

    const Marker k = markerOf(m, centre, maxR);
    p[kMarker].box = markerBox(k);
    p[kMarker].look = {k.at.x, k.at.y, k.radius, 211.0 * k.hue};
    p[kChord].box = chordBox(k);
    p[kChord].look = {k.chordA.x, k.chordA.y, k.chordB.x, k.chordB.y, k.chordDotRadius, 130.0 * m.wet};

    for (int n = 0; n < OrbitScopeModel::kSatellites; ++n) {
        const SatelliteDot t = satelliteOf(m, centre, n);
        Piece& satellite = p[static_cast<std::size_t>(kFirstSatellite + n)];
        satellite.box = satelliteBox(t);
        if (t.shown)
            satellite.look = {1000.0, t.dot.x, t.dot.y, 2.2 * t.size, static_cast<double>(t.alpha)};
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

    // Only the pieces that reach into the area being redrawn are drawn.
    CRect redrawn;
    context->getClipRect(redrawn);
    const auto reaches = [&](const CRect& box) {
        if (box.isEmpty())
            return false;
        CRect onView = box;
        onView.offset(r.left, r.top);
        return onView.rectOverlap(redrawn);
    };
    const CPoint localCentre(halfW, halfH);
    const auto toView = [&](CPoint p) { return CPoint(p.x + r.left, p.y + r.top); };

    // Band ticks: four per band level, turning with the phase. The four of a band look
    // alike and lie apart, so that they are stroked together.
    for (int band = 0; band < OrbitScopeModel::kBands; ++band) {
        SharedPointer<CGraphicsPath> ticks;
        double level = 0.0;
        for (int i = 4 * band; i < std::min(4 * band + 4, kTicks); ++i) {
            const Tick t = tickOf(m, localCentre, i);
            if (!reaches(tickBox(t)))
                continue;
            if (!ticks)
                ticks = owned(context->createGraphicsPath());
            if (!ticks)
                break;
            ticks->beginSubpath(toView(t.inner));
            ticks->addLine(toView(t.outer));
            level = t.level;
        }
        if (!ticks)
            continue;
        context->setFrameColor(rgba(44, 224, 230, 92.0 * level + 28.0));
        context->setLineWidth(0.7 * level + 0.8);
        context->drawGraphicsPath(ticks, CDrawContext::kPathStroked);
    }

    // The globe disc, painted again when it has turned, and the rings over it.
    const auto paintDisc = [&](CDrawContext* c) {
        c->setDrawMode(kAntiAliasing);
        fillCircle(c, centre, OrbitScopeModel::kDiscRadius, CColor(2, 12, 18, 255));
        const CRect discBox(centre.x - 120.0, centre.y - 120.0, centre.x + 120.0, centre.y + 120.0);
        if (disc && drawGlobeOnPixels(c, discBox))
            return;
        if (disc)
            c->drawBitmap(getDisc(), discBox, CPoint(0, 0), 1.0f);
        else if (texture && texture->getWidth() == kDiscSize && texture->getHeight() == kDiscSize)
            c->drawBitmap(texture, discBox, CPoint(0, 0), 1.0f);
        else
            fillCircle(c, centre, 117.6, CColor(9, 58, 66, 255));
    };
    if (globeLayerRenders != discRenders) {
        globeLayer.forget();
        globeLayerRenders = discRenders;
    }
    CRect discArea = discRect();
    discArea.offset(r.left, r.top);
    if (!globeLayer.draw(context, discArea, [&](CDrawContext& layer) { paintDisc(&layer); }))
        paintDisc(context);

    const auto paintRings = [&](CDrawContext* c) {
        c->setDrawMode(kAntiAliasing);
        strokeEllipse(c, centre, 224.0, 76.16, CColor(78, 227, 232, 84), 0.85);
        strokeEllipse(c, centre, 107.52, 224.0, CColor(78, 227, 232, 84), 0.85);
        strokeEllipse(c, centre, OrbitScopeModel::kGlobeRadius, OrbitScopeModel::kGlobeRadius,
                      CColor(39, 171, 181, 138), 1.35);
        strokeEllipse(c, centre, OrbitScopeModel::kDiscRadius, OrbitScopeModel::kDiscRadius,
                      CColor(76, 239, 243, 205), 1.5);
        strokeEllipse(c, centre, maxR, maxR, CColor(44, 224, 230, 92), 0.8);
        strokeEllipse(c, centre, 164.0, 164.0, CColor(210, 252, 252, 58), 0.8);
    };
    if (!ringLayer.draw(context, r, [&](CDrawContext& layer) { paintRings(&layer); }))
        paintRings(context);

    // Panorama marker, orange at correlation -1, cyan at +1.
    const Marker k = markerOf(m, localCentre, maxR);
    if (reaches(markerBox(k))) {
        const double j = k.hue;
        fillCircle(context, toView(k.at), k.radius,
                   rgba(static_cast<int>(255 - 211 * j), static_cast<int>(145 + 79 * j), static_cast<int>(98 + 132 * j),
                        235 + 20 * j));
        strokeEllipse(context, toView(k.at), k.radius + 2.0, k.radius + 2.0, CColor(218, 246, 247, 235), 1.0);
    }

    // Satellites with their glow and a tether towards the globe.
    for (int n = 0; n < OrbitScopeModel::kSatellites; ++n) {
        const SatelliteDot t = satelliteOf(m, localCentre, n);
        if (!reaches(satelliteBox(t)))
            continue;
        drawDot(context, toView(t.dot), 2.2 * t.size, satelliteColour(n, t.alpha / 5));
        drawDot(context, toView(t.dot), t.size, satelliteColour(n, t.alpha));
        line(context, toView(t.tether), toView(t.dot), satelliteColour(n, t.alpha / 4), 0.7);
    }

    // Width chord across the marker's angle.
    if (reaches(chordBox(k))) {
        line(context, toView(k.chordA), toView(k.chordB), CColor(38, 104, 112, 150), 1.0);
        const CColor chordDot = rgba(44, 224, 230, 130.0 * m.wet + 90.0);
        drawDot(context, toView(k.chordA), k.chordDotRadius, chordDot);
        drawDot(context, toView(k.chordB), k.chordDotRadius, chordDot);
    }

    // Waveform ribbons to the left and the right: one wave, scaled on each side by its
    // panorama gain.
    const double spanEnd = ribbonEnd(halfW);
    if (spanEnd > OrbitScopeModel::kRibbonStart) {
        const double tolerance = thinningTolerance(context);
        const double glowTolerance = thinningTolerance(context, kGlowThinningTolerancePixels);
        std::array<double, kRibbonSegments + 1> swing{};
        bool waveDone = false;
        for (const double direction : {-1.0, 1.0}) {
            if (!reaches(ribbonBox(direction, localCentre)))
                continue;
            auto path = owned(context->createGraphicsPath());
            auto glow = owned(context->createGraphicsPath());
            if (!path || !glow)
                break;
            if (!waveDone) {
                for (int step = 0; step <= kRibbonSegments; ++step) {
                    const double t = static_cast<double>(step) / kRibbonSegments;
                    double wave = 0.6 * std::sin(6.0 * kPi * t - 15.0 * m.phase);
                    for (int b = 0; b < OrbitScopeModel::kBands; ++b)
                        wave += 0.17 * m.bands[b] * std::sin((2.0 * b + 4.0) * kPi * t - (b + 10.0) * m.phase);
                    swing[static_cast<std::size_t>(step)] = (24.0 * a + 2.0) * wave * std::sin(kPi * t);
                }
                waveDone = true;
            }
            const double g = std::clamp(1.0 + direction * 0.45 * m.panorama, 0.55, 1.45);
            std::array<CPoint, kRibbonSegments + 1> points;
            for (int step = 0; step <= kRibbonSegments; ++step) {
                const double t = static_cast<double>(step) / kRibbonSegments;
                points[static_cast<std::size_t>(step)] =
                    CPoint(centre.x + direction * (OrbitScopeModel::kRibbonStart +
                                                   t * (spanEnd - OrbitScopeModel::kRibbonStart)),
                           centre.y + swing[static_cast<std::size_t>(step)] * g);
            }
            // The two wide glows from fewer points than the lines over them.
            std::array<CPoint, kRibbonSegments + 1> glowPoints = points;
            const std::size_t glowKept = thinPolyline(glowPoints, glowTolerance);
            const std::size_t kept = thinPolyline(points, tolerance);
            glow->beginSubpath(glowPoints[0]);
            for (std::size_t i = 1; i < glowKept; ++i)
                glow->addLine(glowPoints[i]);
            path->beginSubpath(points[0]);
            for (std::size_t i = 1; i < kept; ++i)
                path->addLine(points[i]);
            const std::pair<double, double> strokes[] = {{8.0, 10.0}, {15.0, 6.0}, {30.0, 3.2}, {180.0, 1.3}};
            for (const auto& [strength, width] : strokes) {
                context->setFrameColor(rgba(65, 232, 239, strength * (0.65 * a + 0.35)));
                context->setLineWidth(width);
                context->drawGraphicsPath(width >= 6.0 ? glow : path, CDrawContext::kPathStroked);
            }
        }
    }
    setDirty(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
