// The stereo peak meter and the output analyzer inside an open editor, fed as the
// processor feeds them: meter and analyzer replies delivered to the controller, which
// unpacks them into its display parameters. What they show (ballistics, colour zones,
// the chosen signal, the analysis window in milliseconds), when they ask, when their
// data goes stale, Lo-CPU, and that they stop redrawing once nothing changes.
#include "EditorTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/ParamIds.h"
#include "editor/OutputAnalyzerView.h"
#include "editor/StereoPeakMeterView.h"
#include "plugin/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

const CButtonState kLeft(kLButton);

// A view of the given type in the editor, its controller connected to a peer that
// records the requests.
template <typename View>
class ViewFixture : public ViewInEditorTest
{
protected:
    void SetUp() override
    {
        ViewInEditorTest::SetUp();
        ASSERT_EQ(controller->connect(peer), kResultOk);
    }
    void TearDown() override { controller->disconnect(peer); }

    void place(View* v)
    {
        view = v;
        container->addView(view);
    }
    void tick() { ViewInEditorTest::tick(view); }
    void deliver(const IPtr<Vst::IMessage>& message) { ASSERT_EQ(controller->notify(message), kResultOk); }
    int requests(const std::string& id) const
    {
        return static_cast<int>(std::count(peer->received.begin(), peer->received.end(), id));
    }
    int invalidations() const { return static_cast<int>(view->invalidated.size()); }

    IPtr<RecordingPeer> peer = Steinberg::owned(new RecordingPeer());
    View* view = nullptr;
};

// ---------------------------------------------------------------------------------
// Stereo peak meter

class PeakMeterTest : public ViewFixture<RecordingInvalidations<StereoPeakMeterView>>
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        place(new RecordingInvalidations<StereoPeakMeterView>(CRect(0, 0, 97, 154), controller.get()));
    }
    // One tick after a new meter frame (the processor's tick advances with each).
    void frame(double mid, double side)
    {
        deliver(testhost::meterFrameMessage(++meterTick, mid, side));
        tick();
    }
    std::int64_t meterTick = 0;
};

TEST_F(PeakMeterTest, PeaksShowAtOnceFallAndHoldTheirLine)
{
    frame(0.5, 0.25);
    EXPECT_EQ(requests("Dovidar.OutputMeters.Request"), 1);
    EXPECT_FLOAT_EQ(view->mid().shown, 0.5f);
    EXPECT_FLOAT_EQ(view->side().shown, 0.25f);
    // Silence from here: the bars fall to 89 % per tick, the hold lines stay 24 ticks
    // and then fall by 0.012 per tick until they meet their bars.
    double shownMid = 0.5;
    for (int n = 1; n <= 24; ++n) {
        frame(0.0, 0.0);
        shownMid *= 0.89;
        EXPECT_NEAR(view->mid().shown, shownMid, 1e-6) << n;
        EXPECT_FLOAT_EQ(view->mid().hold, 0.5f) << n;
        EXPECT_FLOAT_EQ(view->side().hold, 0.25f) << n;
    }
    frame(0.0, 0.0);
    EXPECT_NEAR(view->mid().hold, 0.5 - 0.012, 1e-6);
    EXPECT_NEAR(view->side().hold, 0.25 - 0.012, 1e-6);
    for (int n = 0; n < 60; ++n)
        frame(0.0, 0.0);
    EXPECT_EQ(view->mid().hold, view->mid().shown);

    // At rest: nothing more to redraw however long the silence lasts.
    for (int n = 0; n < 200; ++n)
        frame(0.0, 0.0);
    const int before = invalidations();
    for (int n = 0; n < 10; ++n)
        frame(0.0, 0.0);
    EXPECT_EQ(view->mid().shown, 0.0f);
    EXPECT_EQ(invalidations(), before);

    // Hidden, it asks for nothing and keeps its state.
    container->setVisible(false);
    const int asked = requests("Dovidar.OutputMeters.Request");
    frame(0.7, 0.7);
    EXPECT_EQ(requests("Dovidar.OutputMeters.Request"), asked);
    EXPECT_EQ(view->mid().shown, 0.0f);
}

TEST_F(PeakMeterTest, LevelsGoStaleThreeHundredMillisecondsAfterTheLastFrame)
{
    frame(0.8, 0.6);
    EXPECT_TRUE(view->isFresh());
    tick();   // no new frame yet, still fresh: the last values stand
    EXPECT_FLOAT_EQ(view->mid().shown, 0.8f);
    std::this_thread::sleep_for(milliseconds(320));
    tick();
    EXPECT_FALSE(view->isFresh());
    EXPECT_NEAR(view->mid().shown, 0.8 * 0.89, 1e-6);
    EXPECT_NEAR(view->side().shown, 0.6 * 0.89, 1e-6);
}

TEST_F(PeakMeterTest, BarsFillToTheirLevelInTheirZoneColours)
{
    const CRect& r = view->getViewSize();
    const double bw = (r.getWidth() - 14.0) / 4.0;
    const double top = r.top + 16.0, bottom = r.bottom - 4.0, h = bottom - top - 1.0;
    const CColor side(183, 100, 245, 235), mid(65, 155, 255, 235);
    const CColor amber(255, 190, 70, 245), red(255, 72, 72, 245);
    const CColor well(7, 23, 29, 255);
    const double zeroMark = bottom - h * 10.0 / 11.0;
    // A colour drawn with its alpha over an opaque one.
    const auto over = [](const CColor& a, const CColor& b) {
        const auto mix = [&](int x, int y) { return static_cast<uint8_t>(std::lround((x * a.alpha + y * (255 - a.alpha)) / 255.0)); };
        return CColor(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), 255);
    };
    struct Case
    {
        float mid, side;
        CColor midColour, sideColour;
    };
    const Case cases[] = {{0.5f, 0.25f, mid, side},     {0.82f, 0.8201f, mid, amber},
                          {0.94f, 0.9401f, amber, red}, {1.0f, 0.9f, red, amber}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mid " << c.mid << ", side " << c.side);
        frame(c.mid, c.side);
        const Canvas canvas(static_cast<int>(r.right), static_cast<int>(r.bottom),
                            [&](CDrawContext* context) { view->draw(context); });
        // Bars S, M, M, S: the fill, over its dark well, in the zone's colour up to where
        // the level puts it (the 0 dBFS mark crosses it; the hold line tops it).
        for (int k = 0; k < 4; ++k) {
            const bool isSide = k == 0 || k == 3;
            const float level = isSide ? c.side : c.mid;
            const CColor want = over(isSide ? c.sideColour : c.midColour, well);
            const int x = static_cast<int>(r.left + 4.0 + k * (bw + 2.0) + bw / 2.0);
            const auto isFill = [&](int y) {
                const CColor p = canvas.at(x, y);
                return std::abs(p.red - want.red) < 6 && std::abs(p.green - want.green) < 6 &&
                       std::abs(p.blue - want.blue) < 6;
            };
            EXPECT_TRUE(isFill(static_cast<int>(bottom) - 3)) << "bar " << k;
            int fillTop = static_cast<int>(bottom) - 3;
            while (fillTop > top && (isFill(fillTop - 1) || std::abs(fillTop - 1 - zeroMark) <= 1.0))
                --fillTop;
            EXPECT_NEAR(fillTop, bottom - level * h, 2.0) << "bar " << k;
        }
    }
}

// ---------------------------------------------------------------------------------
// Output analyzer

class AnalyzerTest : public ViewFixture<RecordingInvalidations<OutputAnalyzerView>>
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        place(new RecordingInvalidations<OutputAnalyzerView>(CRect(0, 0, 534, 173), controller.get()));
    }
    // A frame as the processor sends it at a rate: mid and side RMS and band levels
    // that tell the two signals apart, and the analysis window of 4096 samples.
    static std::vector<float> frameAt(double rate, float scale = 1.0f)
    {
        std::vector<float> f(355, 0.0f);
        for (int i = 0; i < 128; ++i) {
            f[i] = scale * i / 256.0f;
            f[128 + i] = scale * (0.5f - i / 512.0f);
        }
        for (int j = 0; j < 32; ++j) {
            f[288 + j] = scale * j / 40.0f;
            f[320 + j] = scale * (31 - j) / 40.0f;
        }
        f[352] = static_cast<float>(4096000.0 / rate);
        f[353] = static_cast<float>(std::min(rate / 2.0, 20000.0));
        f[354] = static_cast<float>(rate);
        return f;
    }
    void frame(const std::vector<float>& f)
    {
        deliver(testhost::analyzerFrameMessage(f));
        tick();
    }
    void click(const CRect& button)
    {
        CPoint where = button.getCenter();
        EXPECT_EQ(view->onMouseDown(where, kLeft), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    }
};

TEST_F(AnalyzerTest, ShowsTheNewestFrameOfTheChosenSignal)
{
    // Before the first frame is counted the envelope lies flat, whatever the parameters say.
    for (int i = 0; i < 128; ++i)
        controller->setParamNormalized(kParamOutputWave + i, 0.9);
    tick();
    EXPECT_EQ(requests("Dovidar.Analyzer.Request"), 1);
    for (const float v : view->getEnvelope())
        ASSERT_EQ(v, 0.0f);

    const auto f = frameAt(48000.0);
    frame(f);
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(view->getEnvelope()[i], f[i], 1e-6) << i;
    for (int j = 0; j < 32; ++j)
        ASSERT_NEAR(view->getSpectrum()[j], f[288 + j], 1e-6) << j;
    EXPECT_EQ(view->titleText(), "OUTPUT ENVELOPE / MID / 85.3 ms");

    // Side: the envelope switches at once, the bars start again from the next frame.
    click(view->sideButton());
    EXPECT_TRUE(view->isSide());
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(view->getEnvelope()[i], f[128 + i], 1e-6) << i;
    for (const float v : view->getSpectrum())
        ASSERT_EQ(v, 0.0f);
    frame(f);
    for (int j = 0; j < 32; ++j)
        ASSERT_NEAR(view->getSpectrum()[j], f[320 + j], 1e-6) << j;

    click(view->modeButton());
    EXPECT_TRUE(view->isSpectrumMode());
    EXPECT_EQ(view->titleText(), "OUTPUT SPECTRUM / SIDE / -60..+6 dBFS");
    EXPECT_EQ(view->captionText(), "20 Hz / log frequency / 20.0 kHz");
    // Louder bars rise at once; quieter ones fall by 12 % per tick.
    frame(frameAt(48000.0, 0.5f));
    EXPECT_NEAR(view->getSpectrum()[0], 0.88 * f[320], 1e-6);

    CPoint elsewhere(100, 100);
    EXPECT_EQ(view->onMouseDown(elsewhere, kLeft), kMouseEventNotHandled);
    CPoint onButton = view->sideButton().getCenter();
    EXPECT_EQ(view->onMouseDown(onButton, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_TRUE(view->isSide());
}

TEST_F(AnalyzerTest, WindowShowsInMillisecondsAtEveryRate)
{
    struct Case
    {
        double rate;
        const char* title;
        const char* caption;
    };
    // The slowest rates have the longest windows (512 ms at 8000 Hz).
    const Case cases[] = {{48000.0, "OUTPUT ENVELOPE / MID / 85.3 ms", "20 Hz / log frequency / 20.0 kHz"},
                          {8000.0, "OUTPUT ENVELOPE / MID / 512.0 ms", "20 Hz / log frequency / 4.00 kHz"},
                          {22050.0, "OUTPUT ENVELOPE / MID / 185.8 ms", "20 Hz / log frequency / 11.0 kHz"},
                          {384000.0, "OUTPUT ENVELOPE / MID / 10.7 ms", "20 Hz / log frequency / 20.0 kHz"}};
    for (const Case& c : cases) {
        frame(frameAt(c.rate));
        EXPECT_EQ(view->titleText(), c.title);
        EXPECT_EQ(view->captionText(), c.caption);
    }
}

TEST_F(AnalyzerTest, GoesStaleWhenFramesStopAndComesToRest)
{
    click(view->modeButton());
    frame(frameAt(48000.0));
    const auto bars = view->getSpectrum();
    std::this_thread::sleep_for(milliseconds(320));
    tick();
    for (const float v : view->getEnvelope())
        ASSERT_EQ(v, 0.0f);
    for (int j = 0; j < 32; ++j)
        ASSERT_NEAR(view->getSpectrum()[j], 0.88 * bars[j], 1e-6) << j;
    for (int n = 0; n < 80; ++n)
        tick();
    for (const float v : view->getSpectrum())
        ASSERT_EQ(v, 0.0f);
    const int before = invalidations();
    for (int n = 0; n < 10; ++n)
        tick();
    EXPECT_EQ(invalidations(), before);
}

TEST_F(AnalyzerTest, LoCpuClearsOnceStopsAskingAndLeavesTheButtons)
{
    frame(frameAt(48000.0));
    controller->setParamNormalized(kLoCpu, 1.0);
    tick();
    EXPECT_EQ(view->titleText(), "ANALYZER BYPASS - LO-CPU");
    for (const float v : view->getEnvelope())
        ASSERT_EQ(v, 0.0f);
    for (const float v : view->getSpectrum())
        ASSERT_EQ(v, 0.0f);
    const int asked = requests("Dovidar.Analyzer.Request");
    const int drawn = invalidations();
    for (int n = 0; n < 5; ++n)
        frame(frameAt(48000.0));
    EXPECT_EQ(requests("Dovidar.Analyzer.Request"), asked);
    EXPECT_EQ(invalidations(), drawn);
    for (const float v : view->getEnvelope())
        ASSERT_EQ(v, 0.0f);
    click(view->modeButton());
    EXPECT_TRUE(view->isSpectrumMode());
    EXPECT_GT(invalidations(), drawn);

    controller->setParamNormalized(kLoCpu, 0.0);
    frame(frameAt(48000.0));
    EXPECT_EQ(requests("Dovidar.Analyzer.Request"), asked + 1);
    EXPECT_NEAR(view->getSpectrum()[5], 5 / 40.0, 1e-6);
}

}   // namespace
