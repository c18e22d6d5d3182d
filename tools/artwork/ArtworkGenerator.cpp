// Draws the editor's bitmaps with cairo and writes them as PNG files into a folder (the
// bundle's resource folder at build time). Everything is drawn from code, so the
// artwork can be rebuilt and changed like any other source:
//   vadorudeda-artwork <output folder>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

// A small deterministic generator, so that every build draws the same picture.
class Random
{
public:
    // The xorshift state must never be zero, since zero shifts and xors to zero forever, so a zero
    // seed becomes 1.
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    // Advances the state with three xorshift steps and returns its low 24 bits scaled into [0, 1);
    // for example, a low part of 0x800000 gives 0.5.
    double next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ & 0xFFFFFF) / 16777216.0;
    }
    // Maps next() linearly onto [lo, hi): range(28, 90) with next() = 0.5 gives 59.
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state_;
};

struct Rgba
{
    double r, g, b, a;
};

// Converts 0..255 channels to cairo's 0..1 range and passes alpha through unchanged; rgb(0, 191,
// 245) is about (0, 0.749, 0.961).
constexpr Rgba rgb(int r, int g, int b, double a = 1.0)
{
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

void setColour(cairo_t* cr, Rgba c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void addStop(cairo_pattern_t* pattern, double offset, Rgba c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}


// Paints the whole surface with a radial gradient that fades from `inner` at the centre to the
// same colour at zero alpha at `radius`. Past the radius the last stop carries on, so nothing is
// added there.
void radialGlow(cairo_t* cr, double x, double y, double radius, Rgba inner)
{
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    addStop(glow, 0, inner);
    addStop(glow, 1, {inner.r, inner.g, inner.b, 0});
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
}

// Smooth value noise on a lattice, for the globe's land masses.
double latticeValue(int x, int y, std::uint32_t seed)
{
    // Hashes the lattice point and the seed into 32 bits. The low 16 bits of the final mix,
    // divided by 65535, give a value in [0, 1].
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Blends the four surrounding lattice values bilinearly, eased by smoothstep. The slope is then
// zero at cell edges, so cell boundaries do not show.
double valueNoise(double x, double y, int period, std::uint32_t seed)
{
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    // Only x wraps, using a double modulo so that negative cells also land in [0, period): for
    // period 6, cell -1 gives (-1 % 6 + 6) % 6 = 5. The noise therefore repeats every `period`
    // cells across, but not down.
    auto at = [&](int ix, int iy) { return latticeValue(((ix % period) + period) % period, iy, seed); };
    const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    const double sx = smooth(fx), sy = smooth(fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

bool writeImage(const std::string& folder, const std::string& name, int width, int height,
                const std::function<void(cairo_t*, int, int)>& draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, width, height);
    // Destroying the context ends the drawing before the write. The surface is destroyed whether
    // or not the write succeeded.
    cairo_destroy(cr);
    const std::string path = folder + "/" + name + ".png";
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // A failure is only reported and returned, so main goes on with the other images.
    if (!ok)
        std::fprintf(stderr, "vadorudeda-artwork: cannot write %s\n", path.c_str());
    return ok;
}

// ---------------------------------------------------------------------------------------
void drawSceneBackground(cairo_t* cr, int w, int h)
{
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    addStop(sky, 0.0, rgb(7, 21, 33));
    addStop(sky, 0.55, rgb(4, 13, 22));
    addStop(sky, 1.0, rgb(2, 7, 12));
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Three soft glows over the sky, each fading to nothing at its radius.
    radialGlow(cr, w * 0.13, h * 0.42, h * 0.75, rgb(18, 96, 120, 0.40));
    radialGlow(cr, w * 0.55, h * 0.05, h * 0.9, rgb(22, 70, 110, 0.22));
    radialGlow(cr, w * 0.88, h * 0.55, h * 0.7, rgb(70, 40, 120, 0.20));

    // A faint measuring grid.
    cairo_set_line_width(cr, 1.0);
    setColour(cr, rgb(60, 150, 180, 0.045));
    // Lines sit on half pixels, so each 1-pixel stroke fills exactly one pixel column or row. All
    // the lines build one path, which is stroked once at the end.
    for (int x = 0; x <= w; x += 40) {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, h);
    }
    for (int y = 0; y <= h; y += 40) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, w, y + 0.5);
    }
    cairo_stroke(cr);

    // Dust of small lights.
    Random random(0x5EED1234u);
    // The fixed seed gives the same 900 lights on every build. They stay in the upper 80% of the
    // height, with radius 0.4..1.4 and alpha 0.05..0.35.
    for (int i = 0; i < 900; ++i) {
        const double x = random.range(0, w), y = random.range(0, h * 0.8);
        const double size = random.range(0.4, 1.4);
        setColour(cr, rgb(150, 215, 235, random.range(0.05, 0.35)));
        cairo_arc(cr, x, y, size, 0, 2 * kPi);
        cairo_fill(cr);
    }

    // Vignette.
    cairo_pattern_t* vignette = cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.45, w / 2.0, h / 2.0, w * 0.62);
    // The vignette is clear within 0.45 of the height around the centre and darkens to 55% black
    // at 0.62 of the width, so the corners darken most.
    addStop(vignette, 0, rgb(0, 0, 0, 0));
    addStop(vignette, 1, rgb(0, 0, 0, 0.55));
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
}

void drawSceneCity(cairo_t* cr, int w, int h)
{
    // Clearing with CLEAR and then returning to OVER leaves fully transparent pixels, so only the
    // haze, buildings and windows carry alpha.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    // Haze over the horizon.
    cairo_pattern_t* haze = cairo_pattern_create_linear(0, 0, 0, h);
    addStop(haze, 0.0, rgb(30, 140, 170, 0));
    addStop(haze, 0.55, rgb(30, 140, 170, 0.10));
    addStop(haze, 1.0, rgb(10, 40, 60, 0.25));
    cairo_set_source(cr, haze);
    cairo_paint(cr);
    cairo_pattern_destroy(haze);

    // The fixed seed gives the same skyline on every build. Every draw counts, so changing how
    // many window slots are tried changes every building drawn after them.
    Random random(0xC175EEDu);
    // Three layers are drawn from far to near, each over the last. Nearer layers are more opaque
    // (alpha 0.55 at depth 0, 0.95 at depth 1), wider and lower.
    for (int layer = 0; layer < 3; ++layer) {
        const double depth = layer / 2.0;   // 0 far, 1 near
        const Rgba body = rgb(static_cast<int>(8 + 4 * depth), static_cast<int>(24 - 10 * depth),
                              static_cast<int>(36 - 16 * depth), 0.55 + 0.4 * depth);
        // Each layer starts up to 40 px left of the edge, so its first building is cut at a random
        // point. The loop stops once x passes the right edge.
        double x = -random.range(0, 40);
        while (x < w) {
            const double bw = random.range(28, 90) * (1.0 + 0.3 * depth);
            // For h = 300, far buildings run 0.18..0.62 × 300 × 1.2 = 64.8..223.2 px tall, and
            // near ones 0.18..0.50 × 300 × 0.7 = 37.8..105 px.
            const double bh = random.range(0.18, 0.62 - 0.12 * depth) * h * (0.7 + 0.5 * (1 - depth));
            const double top = h - bh;
            setColour(cr, body);
            cairo_rectangle(cr, x, top, bw, bh);
            cairo_fill(cr);
            // Rim light on the roof.
            setColour(cr, rgb(60, 190, 220, 0.25 + 0.2 * (1 - depth)));
            cairo_rectangle(cr, x, top, bw, 1.5);
            cairo_fill(cr);
            // Lit windows.
            for (double wy = top + 8; wy < h - 6; wy += 9) {
                for (double wx = x + 5; wx < x + bw - 6; wx += 8) {
                    // About 12% of the 3×4 window slots are lit, and 40% of the lit ones are warm.
                    // The second draw happens only for lit slots.
                    if (random.next() < 0.12) {
                        const bool warm = random.next() < 0.4;
                        setColour(cr, warm ? rgb(255, 190, 110, 0.55) : rgb(120, 220, 245, 0.45));
                        cairo_rectangle(cr, wx, wy, 3, 4);
                        cairo_fill(cr);
                    }
                }
            }
            x += bw + random.range(2, 14);
        }
    }
}

void drawBrandLogo(cairo_t* cr, int w, int h)
{
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    // The mark: a globe with two orbits.
    const double cx = h / 2.0, cy = h / 2.0, r = h * 0.30;
    // The gradient's small inner circle sits up and to the left of the centre, which puts a
    // highlight there.
    cairo_pattern_t* sphere = cairo_pattern_create_radial(cx - r * 0.4, cy - r * 0.4, r * 0.1, cx, cy, r);
    addStop(sphere, 0, rgb(120, 235, 255));
    addStop(sphere, 0.6, rgb(0, 150, 200));
    addStop(sphere, 1, rgb(0, 60, 100));
    cairo_set_source(cr, sphere);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(sphere);
    cairo_set_line_width(cr, h * 0.028);
    // Each orbit is a circle of radius 1.45r, squashed to 34% of its height and tilted by ±0.45
    // rad. The path is built under the transform, but the restore comes before the stroke, so the
    // pen width is not squashed with it.
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, i == 0 ? -0.45 : 0.45);
        cairo_scale(cr, 1.0, 0.34);
        cairo_arc(cr, 0, 0, r * 1.45, 0, 2 * kPi);
        cairo_restore(cr);
        setColour(cr, i == 0 ? rgb(0, 191, 245, 0.95) : rgb(183, 100, 245, 0.9));
        cairo_stroke(cr);
    }

    // The name.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Sizes and positions are in units of h. The name starts at 1.02h, to the right of the mark.
    cairo_set_font_size(cr, h * 0.36);
    cairo_pattern_t* ink = cairo_pattern_create_linear(0, h * 0.2, 0, h * 0.62);
    addStop(ink, 0, rgb(235, 248, 255));
    addStop(ink, 1, rgb(140, 215, 240));
    cairo_set_source(cr, ink);
    cairo_move_to(cr, h * 1.02, h * 0.58);
    cairo_show_text(cr, "DOVIDAR VUDEVIDI");
    cairo_pattern_destroy(ink);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, h * 0.17);
    setColour(cr, rgb(0, 191, 245, 0.9));
    cairo_move_to(cr, h * 1.04, h * 0.86);
    cairo_show_text(cr, "RadiruZadir");
    (void)w;
}

void drawPanelBase(cairo_t* cr, int w, int h, Rgba top, Rgba bottom)
{
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    addStop(fill, 0, top);
    addStop(fill, 1, bottom);
    cairo_set_source(cr, fill);
    cairo_paint(cr);
    cairo_pattern_destroy(fill);
}

// Lines start one step in and stop before the far edge, so none lies on the border. With step 32
// on a width of 1340, that makes 41 vertical lines.
void drawGraphPaper(cairo_t* cr, int w, int h, int step, Rgba colour)
{
    cairo_set_line_width(cr, 1.0);
    setColour(cr, colour);
    for (int x = step; x < w; x += step) {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, h);
    }
    for (int y = step; y < h; y += step) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, w, y + 0.5);
    }
    cairo_stroke(cr);
}

void drawReverbArtwork(cairo_t* cr, int w, int h)
{
    drawPanelBase(cr, w, h, rgb(8, 26, 38), rgb(3, 10, 18));
    drawGraphPaper(cr, w, h, 32, rgb(60, 150, 180, 0.06));
    // Wave fronts spreading from the source at the left.
    cairo_set_line_width(cr, 1.2);
    // Half circles are centred 5% of the width left of the image and open rightwards. Radii grow
    // by w/24, so the last of the 26 passes the right edge. Alpha is 0.16·e^(−i/10): about 0.145
    // for the first, 0.059 for the tenth and 0.012 for the last.
    for (int i = 1; i <= 26; ++i) {
        const double radius = i * w / 24.0;
        setColour(cr, rgb(0, 191, 245, 0.16 * std::exp(-i / 10.0)));
        // Each stroke clears the path, so every arc starts fresh and no joining line is drawn
        // between arcs.
        cairo_arc(cr, -w * 0.05, h * 0.62, radius, -kPi / 2, kPi / 2);
        cairo_stroke(cr);
    }
    radialGlow(cr, w * 0.05, h * 0.62, h * 0.9, rgb(0, 140, 190, 0.18));
    radialGlow(cr, w * 0.82, h * 0.35, h * 0.9, rgb(120, 60, 200, 0.12));
}

void drawOutputArtwork(cairo_t* cr, int w, int h)
{
    drawPanelBase(cr, w, h, rgb(6, 22, 32), rgb(2, 9, 15));
    drawGraphPaper(cr, w, h, 24, rgb(60, 150, 180, 0.07));
    // The glow is centred below the bottom edge, so only its top reaches into the image.
    radialGlow(cr, w * 0.5, h * 1.1, h * 1.3, rgb(0, 150, 200, 0.22));
}

void drawEqArtwork(cairo_t* cr, int w, int h, Rgba accent)
{
    drawPanelBase(cr, w, h, rgb(7, 24, 34), rgb(2, 9, 15));
    // Logarithmic decade lines, as on an analyser.
    cairo_set_line_width(cr, 1.0);
    for (int decade = 0; decade < 4; ++decade) {
        for (int k = 1; k < 10; ++k) {
            // 3.5 decades span the width, so the fourth decade fits lines only up to k = 3: (3 +
            // log10 3) / 3.5 ≈ 0.993, while k = 4 gives about 1.029 and ends that decade. Decade
            // starts (k = 1) are drawn brighter.
            const double x = (decade + std::log10(k)) / 3.5 * w;
            if (x > w)
                break;
            setColour(cr, rgb(60, 150, 180, k == 1 ? 0.10 : 0.04));
            cairo_move_to(cr, std::round(x) + 0.5, 0);
            cairo_line_to(cr, std::round(x) + 0.5, h);
            cairo_stroke(cr);
        }
    }
    // The accent's own alpha is ignored, and the glow always starts at 0.10.
    radialGlow(cr, w * 0.5, h * 0.5, w * 0.5, {accent.r, accent.g, accent.b, 0.10});
}

void drawTransientArtwork(cairo_t* cr, int w, int h)
{
    drawPanelBase(cr, w, h, rgb(8, 22, 34), rgb(3, 9, 16));
    drawGraphPaper(cr, w, h, 20, rgb(60, 150, 180, 0.05));
    // A faint impulse and its decay.
    cairo_set_line_width(cr, 2.0);
    setColour(cr, rgb(255, 170, 80, 0.10));
    cairo_move_to(cr, 0, h * 0.9);
    for (int x = 0; x <= w; x += 4) {
        const double t = x / static_cast<double>(w);
        // The envelope rises linearly over the first 8% of the width, then decays. At t = 0.28 it
        // is e^-1 ≈ 0.37, drawn at 0.9h − 0.37·0.7h.
        const double envelope = t < 0.08 ? t / 0.08 : std::exp(-(t - 0.08) * 5.0);
        cairo_line_to(cr, x, h * 0.9 - envelope * h * 0.7);
    }
    cairo_stroke(cr);
}

void drawGlobeTexture(cairo_t* cr, int w, int h)
{
    // Pixels are written straight into the target, so this needs the image surface that writeImage
    // creates. Flushing first and marking the surface dirty afterwards keep cairo in step with
    // these direct writes.
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        // Latitude runs from 0 at the top row to 1 at the bottom. Polar is 0 at the middle row and
        // nears 1 at the top and bottom.
        const double latitude = (y + 0.5) / h;   // 0 north .. 1 south
        const double polar = std::abs(latitude - 0.5) * 2.0;
        for (int x = 0; x < w; ++x) {
            const double u = x / static_cast<double>(w);
            // Four octaves use frequencies 6, 12, 24 and 48, with amplitude starting at 0.55 and
            // halving, so n lies between 0 and about 1.03. Each period equals its frequency, so
            // the texture wraps left to right. The vertical frequency is half, so on 512×256 each
            // noise cell is 512/f pixels both ways.
            double n = 0.0, amplitude = 0.55, frequency = 6.0;
            for (int octave = 0; octave < 4; ++octave) {
                const int period = static_cast<int>(frequency);
                n += amplitude * valueNoise(u * period, latitude * frequency * 0.5, period, 977u + octave * 31u);
                amplitude *= 0.5;
                frequency *= 2.0;
            }
            // The land threshold rises from 0.52 at the middle row to 0.62 at the top and bottom
            // rows, so there is less land towards them.
            const bool land = n > 0.52 + 0.1 * polar;
            double r, g, b;
            if (land) {
                // Higher land is lighter: n = 0.62 gives shade 0.3, and n ≥ 0.853 gives the full
                // 1.
                const double shade = std::clamp((n - 0.52) * 3.0, 0.0, 1.0);
                r = 30 + 60 * shade;
                g = 150 + 80 * shade;
                b = 170 + 60 * shade;
            } else {
                r = 4 + 10 * n;
                g = 40 + 40 * n;
                b = 70 + 50 * n;
            }
            // Graticule every 30 degrees.
            const bool meridian = (x % (w / 12)) == 0;
            const bool parallel = (y % (h / 6)) == 0;
            if (meridian || parallel) {
                r = r * 0.6 + 0.4 * 90;
                g = g * 0.6 + 0.4 * 220;
                b = b * 0.6 + 0.4 * 250;
            }
            // Each pixel is four bytes written blue, green, red, then alpha 255. At full alpha the
            // premultiplied colour equals the plain colour.
            unsigned char* pixel = data + y * stride + x * 4;
            pixel[0] = static_cast<unsigned char>(std::clamp(b, 0.0, 255.0));
            pixel[1] = static_cast<unsigned char>(std::clamp(g, 0.0, 255.0));
            pixel[2] = static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
            pixel[3] = 255;
        }
    }
    cairo_surface_mark_dirty(surface);
}

void drawKnob(cairo_t* cr, int w, int h, Rgba rim)
{
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Only w sets the geometry, so the knob assumes a square image. The layers are drawn dots,
    // shadow, rim, face, each covering the last.
    const double c = w / 2.0;
    const double outer = w * 0.5;

    // Scale: small dots along the 270 degree sweep.
    for (int i = 0; i <= 10; ++i) {
        // Eleven dots run from 0.75π to 2.25π. With y pointing down, this sweep starts lower left,
        // passes the top and ends lower right. Dots 0, 5 and 10 are larger and more opaque; for w
        // = 128 they sit 59.5 px from the centre.
        const double angle = 0.75 * kPi + 1.5 * kPi * i / 10.0;
        const double radius = outer * 0.93;
        setColour(cr, {rim.r, rim.g, rim.b, i == 0 || i == 10 || i == 5 ? 0.95 : 0.55});
        cairo_arc(cr, c + radius * std::cos(angle), c + radius * std::sin(angle), w * (i % 5 == 0 ? 0.022 : 0.015), 0,
                  2 * kPi);
        cairo_fill(cr);
    }

    // Shadow under the body.
    cairo_pattern_t* shadow = cairo_pattern_create_radial(c, c + w * 0.03, outer * 0.6, c, c + w * 0.03, outer * 0.86);
    addStop(shadow, 0, rgb(0, 0, 0, 0.55));
    addStop(shadow, 1, rgb(0, 0, 0, 0));
    cairo_set_source(cr, shadow);
    // The shadow disc sits 3% of the width below the centre and fades out between 0.6 and 0.86 of
    // the outer radius.
    cairo_arc(cr, c, c + w * 0.03, outer * 0.86, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(shadow);

    // Coloured rim.
    const double body = outer * 0.76;
    // The rim is lightened at the top and darkened at the bottom. The min calls keep the lightened
    // channels at or below 1.
    cairo_pattern_t* ring = cairo_pattern_create_linear(0, c - body, 0, c + body);
    addStop(ring, 0, {std::min(1.0, rim.r + 0.25), std::min(1.0, rim.g + 0.2), std::min(1.0, rim.b + 0.1), 1});
    addStop(ring, 1, {rim.r * 0.45, rim.g * 0.45, rim.b * 0.5, 1});
    cairo_set_source(cr, ring);
    cairo_arc(cr, c, c, body, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);

    // Light brushed face.
    const double face = body * 0.88;
    // The face is 0.88 of the rim radius (about 42.8 px at w = 128) and is lit from the upper
    // left.
    cairo_pattern_t* metal = cairo_pattern_create_radial(c - face * 0.35, c - face * 0.45, face * 0.05, c, c, face);
    addStop(metal, 0, rgb(255, 255, 255));
    addStop(metal, 0.55, rgb(232, 237, 245));
    addStop(metal, 1, rgb(186, 196, 212));
    cairo_set_source(cr, metal);
    cairo_arc(cr, c, c, face, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    cairo_set_line_width(cr, w * 0.01);
    setColour(cr, rgb(255, 255, 255, 0.8));
    // The highlight follows the upper arc of the face, from 1.05π to 1.95π, just inside its edge.
    cairo_arc(cr, c, c, face - w * 0.006, 1.05 * kPi, 1.95 * kPi);
    cairo_stroke(cr);
    (void)h;
}

}   // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; otherwise the program prints usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    // `&=` keeps going after a failed image, so every image is attempted, and the exit code is 1
    // if any failed. Each image gets a fixed size and is written as <name>.png.
    ok &= writeImage(folder, "SceneBackground", 2320, 1100, drawSceneBackground);
    ok &= writeImage(folder, "SceneCity", 2320, 300, drawSceneCity);
    ok &= writeImage(folder, "BrandLogo", 640, 100, drawBrandLogo);
    ok &= writeImage(folder, "ReverbArtwork", 1340, 344, drawReverbArtwork);
    ok &= writeImage(folder, "OutputArtwork", 534, 173, drawOutputArtwork);
    ok &= writeImage(folder, "SpatialGlobeTexture_v0.34", 512, 256, drawGlobeTexture);
    // The lambdas bind an accent or rim colour, so the shared drawers fit writeImage's
    // three-argument signature.
    ok &= writeImage(folder, "PostEqArtwork", 530, 169, [](cairo_t* cr, int w, int h) {
        drawEqArtwork(cr, w, h, rgb(183, 100, 245));
    });
    ok &= writeImage(folder, "EqArtwork", 470, 140, [](cairo_t* cr, int w, int h) {
        drawEqArtwork(cr, w, h, rgb(0, 191, 245));
    });
    ok &= writeImage(folder, "TransientArtwork", 530, 169, drawTransientArtwork);
    ok &= writeImage(folder, "BT10Knob", 128, 128, [](cairo_t* cr, int w, int h) { drawKnob(cr, w, h, rgb(0, 191, 245)); });
    ok &= writeImage(folder, "BT10KnobReverbB", 128, 128,
                     [](cairo_t* cr, int w, int h) { drawKnob(cr, w, h, rgb(183, 100, 245)); });
    return ok ? 0 : 1;
}
