// The EQ curve view: its axis and cut-marker laws, the points and drags of a band with a
// common gain, which band a click takes, the mouse-button rule, the M/S switch hiding
// and showing the panel's gain knobs whoever sets it, and above all that the curve it
// plots is the engine's own response: the wet-bus EQ measured through the built plug-in,
// the input EQ measured on the engine's configured filters.
#include "EditorTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/EngineParams.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "dsp/DspEngine.h"
#include "editor/EqCurveModel.h"
#include "editor/InputEqCurveView.h"
#include "support/SignalAnalysis.h"

#include "vstgui/lib/controls/cknob.h"

#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/uidescription/uiviewswitchcontainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using Edit = testhost::ComponentHandler::Edit;

// A view of the size the layout gives the post EQ, at the origin.
constexpr CRect kViewRect(0, 0, 476, 150);

void setPlain(TestController& controller, Vst::ParamID id, double plain)
{
    controller->setParamNormalized(id, toNormalized(id, plain));
}

double plainOf(TestController& controller, Vst::ParamID id)
{
    return toPlain(id, controller->getParamNormalized(id));
}

CButtonState left()
{
    return CButtonState(kLButton);
}

// The gain of a path at a frequency: a sine through it, fitted after it settled.
double measureGainDb(const std::function<void(const float*, float*, int)>& process, double fs, double f)
{
    const std::size_t settle = static_cast<std::size_t>(0.3 * fs), length = static_cast<std::size_t>(0.3 * fs);
    const auto in = testsupport::makeSine(f, fs, settle + length, 0.05);
    std::vector<float> out(in.size());
    process(in.data(), out.data(), static_cast<int>(in.size()));
    const auto fitIn = testsupport::fitSine(in.data() + settle, length, f, fs);
    const auto fitOut = testsupport::fitSine(out.data() + settle, length, f, fs);
    return testsupport::toDb(fitOut.amplitude / fitIn.amplitude);
}

// Curve points spread over the audible axis (about 40 Hz, 150 Hz, 450 Hz, 1.3 kHz,
// 3.7 kHz, 10 kHz and 17 kHz).
constexpr int kProbePoints[] = {45, 83, 116, 148, 179, 211, 229};

}   // namespace

TEST(EqCurveModel, AxisAndCutMarkerLaws)
{
    EXPECT_DOUBLE_EQ(EqCurveModel::frequencyToX(10.0), 0.0);
    EXPECT_DOUBLE_EQ(EqCurveModel::frequencyToX(30000.0), 1.0);
    EXPECT_DOUBLE_EQ(EqCurveModel::frequencyToX(5.0), 0.0);
    EXPECT_NEAR(EqCurveModel::xToBandFrequency(EqCurveModel::frequencyToX(1000.0)), 1000.0, 1e-9);
    EXPECT_EQ(EqCurveModel::xToBandFrequency(0.0), 20.0);
    EXPECT_EQ(EqCurveModel::xToBandFrequency(1.0), 20000.0);

    struct Cut
    {
        bool high;
        double frequency, x;
    };
    // Off at the outer ends; the scales start at 20 Hz and at 2 kHz.
    for (const Cut c : {Cut{false, 0.0, 0.0}, Cut{false, 20.0, 0.025}, Cut{true, 30000.0, 1.0},
                        Cut{true, 2000.0, 0.975 * std::log(200.0) / std::log(3000.0)}}) {
        EXPECT_NEAR(EqCurveModel::cutFrequencyToX(c.frequency, c.high), c.x, 1e-12) << c.frequency;
    }
    // Dragging into the outer 2.5 percent switches a cut off; inside, the laws invert.
    EXPECT_EQ(EqCurveModel::xToCutFrequency(0.02, false), 0.0);
    EXPECT_EQ(EqCurveModel::xToCutFrequency(0.98, true), 30000.0);
    for (const double f : {35.0, 200.0, 1600.0})
        EXPECT_NEAR(EqCurveModel::xToCutFrequency(EqCurveModel::cutFrequencyToX(f, false), false), f, f * 1e-9);
    for (const double f : {2000.0, 9000.0, 25000.0})
        EXPECT_NEAR(EqCurveModel::xToCutFrequency(EqCurveModel::cutFrequencyToX(f, true), true), f, f * 1e-9);
    EXPECT_EQ(EqCurveModel::xToCutFrequency(0.9, false), 1600.0);   // the low cut's range ends at 1600 Hz
}

TEST(InputEqCurveView, CommonGainIsAddedAndADragWritesTheBandsOwnShare)
{
    TestController controller;
    auto view = makeOwned<InputEqCurveView>(kViewRect, controller.get(), false);
    // +6 dB common and +10 dB of its own: the 350 Hz point shows +12 (the limit).
    setPlain(controller, 6037, 6.0);
    setPlain(controller, 41, 10.0);
    const CRect plot = view->plotRect();
    CPoint point = view->bandPoint(1, false);
    EXPECT_NEAR(point.y, plot.top, 1e-9);
    EXPECT_NEAR(point.x, plot.left + plot.getWidth() * EqCurveModel::frequencyToX(350.0), 1e-9);

    // Dragged to +3 dB: the band's own gain becomes -3 dB; the frequency follows x.
    ASSERT_EQ(view->onMouseDown(point, left()), kMouseEventHandled);
    CPoint to(plot.left + plot.getWidth() * EqCurveModel::frequencyToX(500.0), plot.getCenter().y - 3.0 * plot.getHeight() / 24.0);
    EXPECT_EQ(view->onMouseMoved(to, left()), kMouseEventHandled);
    EXPECT_EQ(view->onMouseUp(to, left()), kMouseEventHandled);
    EXPECT_NEAR(plainOf(controller, kSourceMidEQ350Hz), -3.0, 1e-4);
    EXPECT_NEAR(plainOf(controller, kSourceMidEQFrequency2), 500.0, 0.01);
    EXPECT_NEAR(plainOf(controller, kInputEQMidSideCommon350Hz), 6.0, 1e-9) << "the common gain stays";

    // One gesture per parameter: gain and frequency begin, frequency then gain per move, end.
    const std::vector<std::tuple<Edit::Kind, Vst::ParamID>> expected = {
        {Edit::Begin, kSourceMidEQ350Hz},      {Edit::Begin, kSourceMidEQFrequency2},
        {Edit::Perform, kSourceMidEQFrequency2}, {Edit::Perform, kSourceMidEQ350Hz},
        {Edit::End, kSourceMidEQ350Hz},        {Edit::End, kSourceMidEQFrequency2}};
    const auto& edits = controller.handler().edits;
    ASSERT_EQ(edits.size(), expected.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i].kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(edits[i].id, std::get<1>(expected[i])) << i;
    }
}

TEST(InputEqCurveView, AClickTakesTheNearestPointOnlyWithTheLeftButtonAlone)
{
    TestController controller;
    auto view = makeOwned<InputEqCurveView>(kViewRect, controller.get(), true);
    // Bands 2 and 3 at the same place: the lower band is taken.
    setPlain(controller, 6110, 1000.0);
    CPoint point = view->bandPoint(1, false);
    struct Case
    {
        std::int32_t buttons;
        CMouseEventResult result;
        int band;
    };
    for (const Case c : {Case{kRButton, kMouseEventNotHandled, -1}, Case{kLButton | kRButton, kMouseEventNotHandled, -1},
                         Case{kLButton | kShift, kMouseEventHandled, 1}, Case{kLButton, kMouseEventHandled, 1}}) {
        EXPECT_EQ(view->onMouseDown(point, CButtonState(c.buttons)), c.result) << c.buttons;
        EXPECT_EQ(view->getDragBand(), c.band) << c.buttons;
        view->onMouseCancel();
    }
    // Nowhere near a point or a marker: not handled, nothing edited.
    controller.handler().edits.clear();
    CPoint empty(view->plotRect().left + 60.0, view->plotRect().top + 5.0);
    EXPECT_EQ(view->onMouseDown(empty, left()), kMouseEventNotHandled);
    EXPECT_TRUE(controller.handler().edits.empty());
    // Without a controller nothing is handled.
    auto orphan = makeOwned<InputEqCurveView>(kViewRect, nullptr, true);
    EXPECT_EQ(orphan->onMouseDown(point, left()), kMouseEventNotHandled);
}

TEST(InputEqCurveView, CurveIsFlatAboveTheHostsNyquistRange)
{
    TestController controller;
    auto view = makeOwned<InputEqCurveView>(kViewRect, controller.get(), true);
    // A host at 8 kHz; the 8 kHz band (+9 dB) lies above 0.48 x 8000 = 3840 Hz.
    controller->setParamNormalized(kParamAnalyzerSampleRate, 8000.0 / 384000.0);
    setPlain(controller, 57, 9.0);
    int flatFrom = -1;
    for (int k = 0; k <= EqCurveModel::kCurveSegments; ++k)
        if (view->plottedFrequency(k) >= 3840.0 - 1e-9) {
            flatFrom = k;
            break;
        }
    ASSERT_GT(flatFrom, 0);
    for (int k = flatFrom; k <= EqCurveModel::kCurveSegments; ++k)
        EXPECT_DOUBLE_EQ(view->plottedDb(k, false), view->plottedDb(flatFrom, false)) << k;
    EXPECT_GT(view->plottedDb(flatFrom, false), 3.0);
}

TEST(InputEqCurveView, MidSideSwitchShowsTheGainKnobsOfTheEditedChannel)
{
    TestController controller;
    auto editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    auto* root = editor->frame()->getView(0)->asViewContainer();
    root->removeAll();
    auto* panel = new CViewContainer(CRect(0, 0, 600, 300));
    root->addView(panel);
    // The panel's knobs: the four mid and side gains sharing places, and one other.
    std::map<Vst::ParamID, CKnob*> knobs;
    for (const Vst::ParamID id : {kWetBusEQ250, kWetBusEQ1kHz, kWetBusEQ3p5kHz, kWetBusEQ8kHz, kPostEQSideGain1,
                                 kPostEQSideGain2, kPostEQSideGain3, kPostEQSideGain4, kWetBusLowCut}) {
        auto* knob = new CKnob(CRect(0, 200, 40, 240), nullptr, static_cast<int32_t>(id), nullptr, nullptr);
        knobs[id] = knob;
        panel->addView(knob);
    }
    auto* view = new InputEqCurveView(kViewRect, controller.get(), true);
    panel->addView(view);
    auto expectShown = [&](bool side, const char* when) {
        for (const auto& [id, knob] : knobs) {
            const bool isSide = id == kPostEQSideGain1 || id == kPostEQSideGain2 || id == kPostEQSideGain3 ||
                                id == kPostEQSideGain4;
            EXPECT_EQ(knob->isVisible(), id == kWetBusLowCut || isSide == side) << when << ": knob " << id;
        }
    };
    expectShown(false, "attached");

    // The view's own button, in one complete gesture.
    CPoint button = view->switchRect().getCenter();
    EXPECT_EQ(view->onMouseDown(button, left()), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    const auto& edits = controller.handler().edits;
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, Edit::Begin);
    EXPECT_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2].kind, Edit::End);
    expectShown(true, "after the button");

    // The host (automation) switches back: within a tick.
    controller->setParamNormalized(kPostEQViewSide, 0.0);
    editor->window->pump(milliseconds(120));
    expectShown(false, "after automation");
}

TEST(InputEqCurveView, SharedKnobPlacesSayWhichChannelTheyEdit)
{
    // The editor as it opens (POST EQ on the right) and the EQ page's INPUT EQ.
    TestController controller;
    auto editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    // The "EQ + DYNAMICS" page, through the page switch.
    for (UIViewSwitchContainer* pages : viewsOf<UIViewSwitchContainer>(editor->frame()))
        pages->setCurrentViewIndex(3);
    editor->window->pump(milliseconds(120));
    // The texts shown above a knob (the labels whose rect ends where the knob begins).
    const auto shownLabels = [&](Vst::ParamID id) {
        std::vector<std::string> texts;
        for (CKnob* knob : viewsOf<CKnob>(editor->frame())) {
            if (knob->getTag() != static_cast<int32_t>(id))
                continue;
            for (CTextLabel* label : viewsOf<CTextLabel>(editor->frame())) {
                const CRect& l = label->getViewSize();
                const CRect& k = knob->getViewSize();
                if (label->getParentView() == knob->getParentView() && label->isVisible() && l.left <= k.left &&
                    l.right >= k.right && l.bottom <= k.top && l.bottom >= k.top - 2.0)
                    texts.push_back(label->getText().getString());
            }
        }
        return texts;
    };
    struct Place
    {
        Vst::ParamID mid, side, switchId;
        const char* midText;
        const char* sideText;
    };
    const Place places[] = {{54, 6104, 6103, "Mid Gain 1", "Side Gain 1"},
                            {57, 6107, 6103, "Mid Gain 4", "Side Gain 4"},
                            {40, 6000, 6018, "Mid Gain 1", "Side Gain 1"}};
    for (const Place& place : places) {
        for (const bool side : {false, true}) {
            controller->setParamNormalized(place.switchId, side ? 1.0 : 0.0);
            editor->window->pump(milliseconds(120));
            const std::vector<std::string> expected{side ? place.sideText : place.midText};
            EXPECT_EQ(shownLabels(place.mid), expected) << place.mid << (side ? " side" : " mid");
            EXPECT_EQ(shownLabels(place.side), expected) << place.side << (side ? " side" : " mid");
        }
    }
}

TEST(InputEqCurveView, KnobsSayWhatTheySetWithoutAFrequencyThatMoves)
{
    // A band's frequency moves: its knobs are named by what they set (gain, frequency)
    // and the band's number, never by the frequency the band starts at.
    TestController controller;
    auto editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    for (UIViewSwitchContainer* pages : viewsOf<UIViewSwitchContainer>(editor->frame()))
        pages->setCurrentViewIndex(3);
    editor->window->pump(milliseconds(120));
    const auto labelOf = [&](Vst::ParamID id) {
        for (CKnob* knob : viewsOf<CKnob>(editor->frame())) {
            if (knob->getTag() != static_cast<int32_t>(id))
                continue;
            for (CTextLabel* label : viewsOf<CTextLabel>(editor->frame())) {
                const CRect& l = label->getViewSize();
                const CRect& k = knob->getViewSize();
                if (label->getParentView() == knob->getParentView() && label->isVisible() && l.left <= k.left &&
                    l.right >= k.right && l.bottom <= k.top && l.bottom >= k.top - 2.0)
                    return std::string(label->getText().getString());
            }
        }
        return std::string("(none)");
    };
    const std::pair<Vst::ParamID, const char*> knobs[] = {
        {kSourceMidEQ60Hz, "Mid Gain 1"},           {kSourceMidEQ7kHz, "Mid Gain 6"},
        {kInputEQMidSideCommon60Hz, "Both Gain 1"}, {kInputEQMidSideCommon3p2kHz, "Both Gain 5"},
        {kSourceMidEQFrequency1, "Mid Freq 1"},     {kSourceMidEQFrequency4, "Mid Freq 4"},
        {kSourceSideEQFrequency1, "Side Freq 1"},   {kSourceSideEQFrequency6, "Side Freq 6"},
        {kEQInLowCut, "Low Cut"},                   {kEQInHighCut, "High Cut"},
        {kWetBusEQ250, "Mid Gain 1"},               {kWetBusEQ8kHz, "Mid Gain 4"},
        {kPostEQMidFrequency1, "Mid Freq 1"},       {kPostEQSideFrequency4, "Side Freq 4"},
        {kWetBusLowCut, "Low Cut"},                 {kWetBusHighCut, "High Cut"},
    };
    for (const auto& [id, text] : knobs)
        EXPECT_EQ(labelOf(id), text) << id;
}

TEST(InputEqCurveView, PlottedWetBusCurveIsThePluginsMeasuredResponse)
{
    // The wet-bus EQ acts on the whole output mix: measured through the built plug-in,
    // against the same path with the EQ flat.
    std::string error;
    auto loaded = testhost::loadDefaultPlugin(error);
    ASSERT_TRUE(loaded.plugin) << error;
    auto& plugin = *loaded.plugin;
    ASSERT_EQ(plugin.setup(48000.0, 512), kResultOk);
    ASSERT_EQ(plugin.activate(true), kResultOk);
    testhost::ProcessRunner runner(plugin, 512);

    // Both channels shaped differently, both cuts on, band frequencies moved.
    const std::map<Vst::ParamID, double> settings = {
        {kWetBusEQ250, 6.0}, {kWetBusEQ1kHz, -9.0}, {kWetBusEQ3p5kHz, 4.5}, {kWetBusEQ8kHz, -3.0},
        {kPostEQMidFrequency1, 180.0}, {kPostEQMidFrequency2, 1300.0}, {kPostEQSideGain1, -6.0},
        {kPostEQSideGain2, 9.0}, {kPostEQSideGain3, -4.0}, {kPostEQSideGain4, 8.0}, {kPostEQSideFrequency2, 700.0},
        {kPostEQSideFrequency4, 11000.0}, {kWetBusLowCut, 70.0}, {kWetBusHighCut, 14000.0},
    };
    // In both runs: "Mono Safe" and "Phase Guard" off (they would hold the side back), and
    // the wet voices all but silent ("Wet Mix" at 0.01 %, which keeps the wet-bus EQ
    // working): their drifting delays and pitches would blur a sine's measured level.
    const std::map<Vst::ParamID, double> both = {{kMonoSafe, 0.0}, {kPhaseGuard, 0.0}, {kWetMix, 0.01}};
    TestController controller;
    auto view = makeOwned<InputEqCurveView>(kViewRect, controller.get(), true);
    for (const auto& [id, plain] : settings)
        setPlain(controller, id, plain);

    auto measure = [&](bool eq, bool side, double f) {
        for (const auto& [id, plain] : settings)
            runner.setParameter(id, toNormalized(id, eq ? plain : defaultPlainValue(id)));
        for (const auto& [id, plain] : both)
            runner.setParameter(id, toNormalized(id, plain));
        return measureGainDb(
            [&](const float* in, float* out, int count) {
                std::vector<float> l(512), r(512), outL(512), outR(512);
                for (int offset = 0; offset < count; offset += 512) {
                    const int n = std::min(512, count - offset);
                    for (int i = 0; i < n; ++i) {
                        l[i] = in[offset + i];
                        r[i] = side ? -in[offset + i] : in[offset + i];
                    }
                    runner.process(l.data(), r.data(), outL.data(), outR.data(), n);
                    for (int i = 0; i < n; ++i)
                        out[offset + i] = side ? (outL[i] - outR[i]) / 2.0f : (outL[i] + outR[i]) / 2.0f;
                }
            },
            48000.0, f);
    };
    for (const bool side : {false, true}) {
        for (const int k : kProbePoints) {
            const double f = view->plottedFrequency(k);
            const double measured = measure(true, side, f) - measure(false, side, f);
            EXPECT_NEAR(view->plottedDb(k, side), measured, 0.05) << (side ? "side" : "mid") << " at " << f << " Hz";
        }
    }
    plugin.activate(false);
}

TEST(InputEqCurveView, PlottedInputCurveIsTheEnginesConfiguredFilters)
{
    // The input EQ shapes the wet chain's input: measured on the engine's own sections
    // after it applied the settings (at 2x, where the engine runs at 96 kHz).
    const std::map<Vst::ParamID, double> settings = {
        {kSourceMidEQ60Hz, 5.0}, {kSourceMidEQ350Hz, -7.0}, {kSourceMidEQ1p5kHz, 10.0}, {kSourceMidEQ7kHz, -4.0},
        {kInputEQMidSideCommon60Hz, 3.0}, {kInputEQMidSideCommon1p5kHz, 4.0}, {kSourceMidEQFrequency3, 900.0},
        {kSourceSideEQBand1, -8.0}, {kSourceSideEQBand3, 6.0}, {kSourceSideEQBand5, 12.0},
        {kSourceSideEQFrequency2, 500.0}, {kSourceSideEQFrequency5, 4200.0}, {kEQInLowCut, 55.0},
        {kEQInHighCut, 9000.0},
    };
    TestController controller;
    auto view = makeOwned<InputEqCurveView>(kViewRect, controller.get(), false);
    for (const auto& [id, plain] : settings)
        setPlain(controller, id, plain);
    controller->setParamNormalized(kParamActiveGlobalOs, toNormalized(kOSGlobal, 2.0));   // the factor in use

    auto engine = std::make_unique<DspEngine>();
    engine->prepare(96000.0, 256);
    EngineParams params;
    applyTableDefaults(params);
    for (const auto& [id, plain] : settings)
        applyParamValue(params, id, static_cast<float>(plain));
    engine->applySettings(&params);
    for (const bool side : {false, true}) {
        for (const int k : kProbePoints) {
            const double f = view->plottedFrequency(k);
            PeakingEqBank bank = side ? engine->sourceEqSide : engine->sourceEqMid;
            Biquad highPass = side ? engine->inputHighPassSide : engine->inputHighPassMid;
            Biquad lowPass = side ? engine->inputLowPassSide : engine->inputLowPassMid;
            Biquad lowPassWarp = side ? engine->inputLowPassWarpSide : engine->inputLowPassWarpMid;
            bank.clear();
            highPass.clear();
            lowPass.clear();
            lowPassWarp.clear();
            const double measured = measureGainDb(
                [&](const float* in, float* out, int count) {
                    for (int i = 0; i < count; ++i)
                        out[i] = lowPassWarp.process(lowPass.process(highPass.process(bank.process(in[i]))));
                },
                96000.0, f);
            EXPECT_NEAR(view->plottedDb(k, side), measured, 0.05) << (side ? "side" : "mid") << " at " << f << " Hz";
        }
    }
}
