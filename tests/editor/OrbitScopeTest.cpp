// The orbit scope: how its activity follows the signal, how the globe turns, where the
// module satellites sit for their parameters, that nothing leaves a small view, the
// globe rendered from its texture, and the requests it sends while it shows.
#include "EditorTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "editor/OrbitScopeModel.h"
#include "editor/OrbitScopeView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Parameter values as the controller would hold them (normalized); a missing one gives
// the reader's fallback, as a missing controller does.
struct Params
{
    std::map<std::uint32_t, float> values;
    ParamReader reader() const
    {
        return [this](std::uint32_t id, float fallback) {
            const auto it = values.find(id);
            return it == values.end() ? fallback : it->second;
        };
    }
};

constexpr float kPi = std::numbers::pi_v<float>;

// A texture whose columns are red left of splitX, green up to splitX2 and blue beyond.
SharedPointer<CBitmap> stripedTexture(int width, int height, int splitX, int splitX2)
{
    auto bitmap = makeOwned<CBitmap>(CPoint(width, height));
    auto access = VSTGUI::owned(CBitmapPixelAccess::create(bitmap, true));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            access->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            access->setColor(x < splitX ? CColor(255, 0, 0, 255) : x < splitX2 ? CColor(0, 255, 0, 255)
                                                                                : CColor(0, 0, 255, 255));
        }
    return bitmap;
}

CColor discPixel(CBitmap* disc, int x, int y)
{
    auto access = VSTGUI::owned(CBitmapPixelAccess::create(disc, true));
    access->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    CColor colour;
    access->getColor(colour);
    return colour;
}

}   // namespace

TEST(OrbitScopeModel, ActivityRisesWithTheSignalAndFallsInSilence)
{
    OrbitScopeModel model;
    Params params;
    const ParamReader read = params.reader();
    // A peak display value of 60/66 is a level of 3: the activity target is 1.
    params.values[kParamOutputPeakL] = 60.0f / 66.0f;
    for (int tick = 0; tick < 40; ++tick)
        model.advance(read);
    EXPECT_TRUE(model.gate);
    EXPECT_NEAR(model.activity, 1.0f, 1e-5f);

    // Between the thresholds the gate stays as it is: on here, so the activity settles
    // at 1.8 x the strongest value.
    params.values.clear();
    params.values[kParamScopeWetLevel] = 0.005f;
    for (int tick = 0; tick < 200; ++tick)
        model.advance(read);
    EXPECT_TRUE(model.gate);
    EXPECT_NEAR(model.activity, 0.009f, 1e-5f);

    // Silence: 7.5 percent less per tick, exactly 0 once below 0.0004.
    params.values.clear();
    int ticks = 0;
    while (model.activity > 0.0f && ticks < 100) {
        const float before = model.activity;
        model.advance(read);
        ++ticks;
        if (model.activity > 0.0f)
            EXPECT_NEAR(model.activity, before * 0.925f, 1e-7f);
        else
            EXPECT_LT(before * 0.925f, 0.0004f);
    }
    EXPECT_EQ(model.activity, 0.0f);
    EXPECT_FALSE(model.gate);
    EXPECT_EQ(ticks, 40);   // 0.009 x 0.925^40 < 0.0004 < 0.009 x 0.925^39

    // From off, a value between the thresholds does not open the gate.
    const double phase = model.phase;
    params.values[kParamScopeWetLevel] = 0.005f;
    for (int tick = 0; tick < 10; ++tick)
        model.advance(read);
    EXPECT_FALSE(model.gate);
    EXPECT_EQ(model.activity, 0.0f);
    EXPECT_EQ(model.phase, phase);   // the animation phase stands still without activity
}

TEST(OrbitScopeModel, GlobeTurnsWithTheMotionPanRateAndIsRenderedEveryThirdTick)
{
    struct Case
    {
        float rate;          // normalized "Motion Pan Rate"
        float turnPerTick;
    };
    for (const Case c : {Case{0.0f, 0.0001f}, Case{1.0f, 0.00015f}, Case{0.5f, 0.000125f}}) {
        OrbitScopeModel model;
        Params params;
        params.values[kMotionPanRate] = c.rate;
        params.values[kLoCpu] = 0.0f;   // without a controller Lo-CPU reads as on
        std::vector<int> renders;
        for (int tick = 1; tick <= 9; ++tick)
            if (model.advance(params.reader()))
                renders.push_back(tick);
        EXPECT_EQ(renders, (std::vector<int>{3, 6, 9})) << c.rate;
        EXPECT_NEAR(model.spin, 9 * c.turnPerTick, 1e-7f) << c.rate;
        // A whole turn in 1 / turnPerTick ticks, wrapping at 1.
        model.spin = 0.99995f;
        model.advance(params.reader());
        EXPECT_GE(model.spin, 0.0f);
        EXPECT_LT(model.spin, 0.0002f);
    }
    // With Lo-CPU on the globe keeps turning but is not rendered again.
    OrbitScopeModel model;
    Params params;
    params.values[kLoCpu] = 1.0f;
    for (int tick = 0; tick < 9; ++tick)
        EXPECT_FALSE(model.advance(params.reader()));
    EXPECT_GT(model.spin, 0.0f);
}

TEST(OrbitScopeModel, SatellitesRestAtTheirBaseAnglesWithEveryModuleAtItsDefaults)
{
    // The base angle of each satellite (the right-hand one; the left mirrors it).
    const float base[OrbitScopeModel::kSatellites] = {
        -0.48f, -0.48f, -0.16f, -0.16f, 0.16f, 0.16f, 0.48f, 0.48f,      // MicroShift, Clone, Scatter, Whisper
        0.72f,  0.72f,                                                   // Cloud
        0.88f,  0.88f,  1.08f,  0.0f,                                    // Forge layers, spare
        -0.9f,  -0.9f,  -1.08f, -1.08f,                                  // Ambience
        -0.65f, -0.65f, 0.65f,  0.65f,                                   // Motion
        -1.28f, -1.28f, 1.28f,  1.28f};                                  // 3D trigger
    OrbitScopeModel model;
    const Params defaults;   // no controller: every module at its default
    model.follow(defaults.reader(), 200.0f);
    auto normalizedDefault = [](std::uint32_t id) { return toNormalized(id, defaultPlainValue(id)); };
    for (int n = 0; n < OrbitScopeModel::kSatellites; ++n) {
        const auto& s = model.satellites[n];
        const float expectedAngle = n % 2 == 0 ? kPi - base[n] : base[n];
        EXPECT_NEAR(s.angle, expectedAngle, 1e-6f) << "satellite " << n;
        EXPECT_NEAR(s.radius, 176.0f, 1e-4f) << "satellite " << n;
        EXPECT_NEAR(std::hypot(s.x, s.y), 176.0f, 1e-3f) << "satellite " << n;
    }
    // The MicroShift pair shines with its mix times its level; the spare not at all.
    EXPECT_NEAR(model.satellites[0].strength, normalizedDefault(2) * normalizedDefault(10), 1e-6);
    EXPECT_NEAR(model.satellites[1].strength, normalizedDefault(2) * normalizedDefault(11), 1e-6);
    EXPECT_EQ(model.satellites[13].strength, 0.0f);
    // Without a controller the marker is cyan (correlation 1) and the pans are centred.
    EXPECT_EQ(model.correlation, 1.0f);
    EXPECT_EQ(model.panorama, 0.0f);
    EXPECT_EQ(model.motionPan, 0.0f);
}

TEST(OrbitScopeModel, EachModuleMovesItsOwnSatellites)
{
    struct Case
    {
        std::uint32_t id;
        float value;
        std::set<int> moved;
    };
    const std::set<int> even = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
    const Case cases[] = {
        {kMicroPitchL, 1.0f, {0}},
        {kClonePitchR, 0.0f, {3}},
        {kReflectionDecay, 1.0f, {4, 5}},   // the scatter voices' depth
        {kCloudPitch, 1.0f, {8, 9}},
        {kForgeLayer2Pitch, 1.0f, {11}},
        {kForgeLayer3Delay, 1.0f, {12}},
        {kAmbienceDelay, 1.0f, {14, 15, 16, 17}},
        {kAmbienceL, 0.2f, {14, 16}},
        {kDelayAlignmentL, 1.0f, {18, 20}},
        {k3DTriggerWidth, 1.0f, {22, 23, 24, 25}},
        {kStereoWidth, 0.2f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},   // the voices and the Cloud
        {kPositionL, 0.5f, even},   // every left satellite
    };
    const Params defaults;
    OrbitScopeModel model;
    for (const Case& c : cases) {
        Params changed;
        changed.values[c.id] = c.value;
        for (int n = 0; n < OrbitScopeModel::kSatellites; ++n) {
            const auto before = model.satelliteTarget(defaults.reader(), n, 240.0f);
            const auto after = model.satelliteTarget(changed.reader(), n, 240.0f);
            const bool moved = std::fabs(after.angle - before.angle) > 1e-5f ||
                               std::fabs(after.radius - before.radius) > 1e-3f ||
                               std::fabs(after.strength - before.strength) > 1e-6f;
            EXPECT_EQ(moved, c.moved.count(n) == 1) << "parameter " << c.id << ", satellite " << n;
        }
    }
}

TEST(OrbitScopeModel, ReadsTheSettingsAgainOnlyAfterTheyChanged)
{
    // A tick reads the live values and a few switches; the satellites' placement is read
    // from the settings once, and again only after they changed.
    Params params;
    int reads = 0;
    const ParamReader counting = [&](std::uint32_t id, float fallback) {
        ++reads;
        return params.reader()(id, fallback);
    };
    OrbitScopeModel model;
    model.advance(counting);
    model.follow(counting, 230.0f);
    const int first = reads;
    EXPECT_GT(first, 300) << "the first tick reads every satellite's settings";

    reads = 0;
    for (int tick = 0; tick < 10; ++tick) {
        model.advance(counting);
        model.follow(counting, 230.0f);
    }
    EXPECT_LE(reads, 10 * 30) << "reads per tick with the settings unchanged";

    // A setting moves its satellite once the model is told that the settings changed.
    const float before = model.satellites[0].angle;
    params.values[kMicroPitchL] = 1.0f;
    model.follow(counting, 230.0f);
    EXPECT_EQ(model.satellites[0].angle, before);
    model.settingsChanged();
    for (int tick = 0; tick < 20; ++tick)
        model.follow(counting, 230.0f);
    EXPECT_GT(std::fabs(model.satellites[0].angle - before), 0.01f);
}

TEST(OrbitScopeModel, NothingLeavesASmallView)
{
    // The lower bounds of the radii (152, 156) exceed the outer limit in small views;
    // the outer limit wins and never falls below 0.
    struct Clamp
    {
        float value, lower, upper, expected;
    };
    for (const Clamp c : {Clamp{300, 152, 200, 200}, Clamp{100, 152, 200, 152}, Clamp{170, 156, 60, 60},
                          Clamp{100, 156, 60, 60}, Clamp{170, 156, -10, 0}})
        EXPECT_EQ(OrbitScopeModel::clampRadius(c.value, c.lower, c.upper), c.expected)
            << c.value << " in " << c.lower << ".." << c.upper;

    struct Size
    {
        float width, height, maxR;
    };
    // Every module far from its defaults and a loud signal push the satellites outwards.
    Params loud;
    for (std::uint32_t id : {kMicroShiftDryWet, kCloneDryWet, kScatterDryWet, kWhisperDryWet, kMicroDelayL,
                            kMicroDelayR, kCloneDelayL, kScatterDelayL, kWhisperDelayL, kStereoWidth, kDepth, kCloudMix,
                            kCloudGrainSize, kCloudStart, kAmbienceL, kAmbienceDelay, kMotionGain, k3DTriggerDepth})
        loud.values[id] = 1.0f;
    loud.values[kParamOutputPeakL] = 1.0f;
    for (const Size s : {Size{520, 520, 230}, Size{460, 460, 200}, Size{300, 300, 120}, Size{200, 120, 36},
                         Size{40, 40, 0}, Size{0, 0, 0}}) {
        EXPECT_EQ(OrbitScopeModel::maxRadius(s.width, s.height), s.maxR) << s.width << " x " << s.height;
        OrbitScopeModel model;
        for (int tick = 0; tick < 60; ++tick) {
            model.advance(loud.reader());
            model.follow(loud.reader(), s.maxR);
        }
        for (int n = 0; n < OrbitScopeModel::kSatellites; ++n) {
            const auto& sat = model.satellites[n];
            ASSERT_TRUE(std::isfinite(sat.x) && std::isfinite(sat.y)) << n;
            EXPECT_LE(std::hypot(sat.x, sat.y), s.maxR + 1e-3f) << s.width << " x " << s.height << ", satellite " << n;
        }
    }
}

TEST(OrbitScopeView, GlobeDiscShowsTheTexturesMiddleTurnedClockwise)
{
    // A square texture, red on the left half and blue on the right.
    auto square = stripedTexture(256, 256, 128, 128);
    auto view = makeOwned<OrbitScopeView>(CRect(0, 0, 460, 460), nullptr, square);
    CBitmap* disc = view->getDisc();
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->getWidth(), 240);
    EXPECT_EQ(disc->getHeight(), 240);
    auto isRed = [](CColor c) { return c.red > 200 && c.blue < 50 && c.alpha == 255; };
    auto isBlue = [](CColor c) { return c.blue > 200 && c.red < 50 && c.alpha == 255; };
    EXPECT_TRUE(isRed(discPixel(disc, 60, 120)));
    EXPECT_TRUE(isBlue(discPixel(disc, 180, 120)));
    EXPECT_EQ(discPixel(disc, 2, 2).alpha, 0) << "outside the circle";
    EXPECT_EQ(discPixel(disc, 237, 237).alpha, 0) << "outside the circle";
    // A quarter turn clockwise brings the left half to the top.
    view->renderGlobeDisc(0.25f);
    EXPECT_TRUE(isRed(discPixel(disc, 120, 60)));
    EXPECT_TRUE(isBlue(discPixel(disc, 120, 180)));

    // A wide texture: its central square (the shorter side) spans the disc, nothing of
    // its outer quarters shows.
    auto wide = stripedTexture(512, 256, 128, 384);
    auto wideView = makeOwned<OrbitScopeView>(CRect(0, 0, 460, 460), nullptr, wide);
    ASSERT_NE(wideView->getDisc(), nullptr);
    for (int x = 2; x < 238; x += 5) {
        const CColor c = discPixel(wideView->getDisc(), x, 120);
        EXPECT_TRUE(c.green > 200 && c.red < 50 && c.blue < 50) << "x " << x;
    }
    // Without a usable texture there is no disc (the drawing falls back to a plain one).
    auto none = makeOwned<OrbitScopeView>(CRect(0, 0, 460, 460), nullptr, nullptr);
    EXPECT_EQ(none->getDisc(), nullptr);
    auto tiny = makeOwned<OrbitScopeView>(CRect(0, 0, 460, 460), nullptr, stripedTexture(1, 8, 1, 1));
    EXPECT_EQ(tiny->getDisc(), nullptr);
}

TEST(OrbitScopeView, GlobeDrawnAtEveryScaleShowsTheDiscTurnedAsTheTickDecided)
{
    // The globe is drawn from the texture at the device's own pixels: at each scale of
    // the editor it shows the disc's halves, and after a quarter turn the left half on top.
    auto square = stripedTexture(256, 256, 128, 128);
    for (const double scale : {0.54, 1.0, 1.6}) {
        auto view = makeOwned<OrbitScopeView>(CRect(0, 0, 520, 520), nullptr, square);
        const auto drawScaled = [&](CDrawContext* context) {
            CDrawContext::Transform zoom(*context, CGraphicsTransform().scale(scale, scale));
            view->draw(context);
        };
        const int size = static_cast<int>(std::ceil(520 * scale));
        const int middle = size / 2, off = static_cast<int>(60 * scale);
        auto isRed = [](CColor c) { return c.red > 200 && c.blue < 50 && c.alpha == 255; };
        auto isBlue = [](CColor c) { return c.blue > 200 && c.red < 50 && c.alpha == 255; };
        const Canvas still(size, size, drawScaled);
        EXPECT_TRUE(isRed(still.at(middle - off, middle))) << scale;
        EXPECT_TRUE(isBlue(still.at(middle + off, middle))) << scale;
        view->renderGlobeDisc(0.25f);
        const Canvas turned(size, size, drawScaled);
        EXPECT_TRUE(isRed(turned.at(middle, middle - off))) << scale;
        EXPECT_TRUE(isBlue(turned.at(middle, middle + off))) << scale;
    }
}

TEST(OrbitScopeView, DrawsAtEverySizeWithoutLeavingItsRect)
{
    auto texture = stripedTexture(256, 256, 128, 128);
    for (const int size : {520, 460, 240, 100, 20}) {
        auto view = makeOwned<OrbitScopeView>(CRect(10, 10, 10 + size, 10 + size), nullptr, texture);
        const int canvasSize = size + 20;
        Canvas canvas(canvasSize, canvasSize, [&](CDrawContext* context) { view->draw(context); });
        // The globe is in the middle; nothing is painted outside the view's rect.
        EXPECT_GT(canvas.at(canvasSize / 2, canvasSize / 2).alpha, 200) << size;
        for (int i = 0; i < canvasSize; i += 3) {
            EXPECT_EQ(canvas.at(i, 4).alpha, 0) << size << ": top margin at " << i;
            EXPECT_EQ(canvas.at(4, i).alpha, 0) << size << ": left margin at " << i;
            EXPECT_EQ(canvas.at(canvasSize - 5, i).alpha, 0) << size << ": right margin at " << i;
        }
    }
}

TEST(OrbitScopeView, AsksForScopeDataEveryTickWhileShowingUnlessLoCpu)
{
    TestController controller;
    auto editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    auto* root = editor->frame()->getView(0)->asViewContainer();
    root->removeAll();   // this scope alone asks the processor
    auto* scope = new OrbitScopeView(CRect(0, 0, 460, 460), controller.get(), stripedTexture(256, 256, 128, 128));
    root->addView(scope);
    IPtr<RecordingPeer> peer = Steinberg::owned(new RecordingPeer());
    ASSERT_EQ(controller->connect(peer), kResultOk);

    const float spin0 = scope->getModel().spin;
    EXPECT_TRUE(editor->window->pumpUntil([&] { return peer->received.size() >= 12; }, milliseconds(3000)));
    EXPECT_GT(scope->getModel().spin, spin0);
    for (const auto& id : peer->received)
        EXPECT_EQ(id, "Dovidar.Scope.Request");

    // Lo-CPU: no requests, and the globe stands still on screen while it turns on.
    controller->setParamNormalized(kLoCpu, 1.0);
    editor->window->pump(milliseconds(100));
    const auto requestsBefore = peer->received.size();
    const CColor before = discPixel(scope->getDisc(), 100, 60);
    const float spinBefore = scope->getModel().spin;
    editor->window->pump(milliseconds(400));
    EXPECT_EQ(peer->received.size(), requestsBefore);
    EXPECT_GT(scope->getModel().spin, spinBefore);
    // A turn of a fraction of a degree: the disc's texels stay exactly as they were.
    const CColor after = discPixel(scope->getDisc(), 100, 60);
    EXPECT_EQ(std::make_tuple(before.red, before.green, before.blue, before.alpha),
              std::make_tuple(after.red, after.green, after.blue, after.alpha));
    controller->disconnect(peer);
}
