// A click on anything the mouse can drag in the built bundle's editor, given as a hand
// gives it (a little beside the point's centre, the pointer twitching by one window
// pixel down and across between press and release), changes no parameter: the points of
// the reflection field, of both EQ curves and of the transient panel, the EQ cut markers,
// the transient sliders' handles and 3D cells, and a knob. Only a drag moves them. At the
// editor's first size, its smallest and the largest the test screen holds.
#include "HostedEditor.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "editor/ReverbTimeModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// How far beside a point's centre the click lands (design pixels), inside every view's
// reach for grabbing.
constexpr double kBeside = 3.0;

// The size the user gives the editor (0 x 0: the size it opens at).
struct EditorSize
{
    const char* name;
    int width, height;
};

void PrintTo(const EditorSize& size, std::ostream* out)
{
    *out << size.name;
}

class ClickWithoutDragTest : public HostedEditorTest, public ::testing::WithParamInterface<EditorSize>
{
protected:
    void SetUp() override
    {
        HostedEditorTest::SetUp();
        openEditor();
        if (GetParam().width > 0) {
            ViewRect applied;
            ASSERT_EQ(window->userResize(GetParam().width, GetParam().height, applied), kResultOk);
            window->pump(milliseconds(600));
        }
    }

    struct Target
    {
        const char* what;
        double x, y;   // design pixels
        bool knob = false;
    };

    void showPage(const char* name)
    {
        const int page = pageIndex(name);
        ASSERT_GE(page, 0) << name;
        clickPageTab(page);
        window->pumpTimerCycles(2);
    }

    // Clicks each target as a hand does; nothing may change, and no gesture reaches the
    // host (a knob opens and closes its gesture with the press, without a value).
    void expectClicksChangeNothing(const std::vector<Target>& targets)
    {
        auto* c = controller();
        for (const Target& target : targets) {
            SCOPED_TRACE(target.what);
            std::vector<double> before;
            for (const auto id : vst3::kStateParamIds)
                before.push_back(c->getParamNormalized(id));
            loaded.plugin->handler().edits.clear();
            int x = 0, y = 0;
            toWindow(target.x + kBeside, target.y, x, y);
            window->moveMouse(x, y);
            window->pump(milliseconds(40));
            window->mouseButton(1, true);
            window->pump(milliseconds(40));
            window->moveMouseBy(1, 1);
            window->pump(milliseconds(40));
            window->mouseButton(1, false);
            window->pump(milliseconds(120));
            for (const auto& edit : loaded.plugin->handler().edits) {
                EXPECT_NE(edit.kind, ComponentHandler::Edit::Perform) << "parameter " << edit.id << " was edited";
                EXPECT_TRUE(target.knob) << "a gesture of parameter " << edit.id << " reached the host";
            }
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(c->getParamNormalized(vst3::kStateParamIds[i]), before[i])
                    << "parameter " << vst3::kStateParamIds[i] << " changed";
        }
    }

    double plain(Vst::ParamID id) const { return vst3::toPlain(id, controller()->getParamNormalized(id)); }
};

}   // namespace

TEST_P(ClickWithoutDragTest, ReflectionFieldPoints)
{
    showPage("REVERB");
    const auto rect = pageViewRect("PageReverb", "custom-view-name", "ReverbSpace");
    ASSERT_TRUE(rect);
    const auto geometry = vst3::ReverbFieldGeometry::fit(rect->width, rect->height);
    const vst3::ReverbTimeline t = vst3::reverbTimeline([this](std::uint32_t id) {
        const double v = controller()->getParamNormalized(id);
        return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : (id == 5393 ? 0.12 : 0.0);
    });
    const vst3::TimeAxis axis = geometry.axis(t.axisEnd);
    const double base = geometry.baseline(), h = geometry.plotHeight();
    const auto at = [&](const char* what, double layoutX, double layoutY) {
        return Target{what, rect->left + layoutX * geometry.scale, rect->top + layoutY * geometry.scale};
    };
    const auto n = [&](Vst::ParamID id) { return controller()->getParamNormalized(id); };
    expectClicksChangeNothing({
        at("A PRE", axis.toX(t.preDelayA), base - 16.0),
        at("B PRE", axis.toX(t.preDelayB), base - 33.0),
        at("A DECAY / LEVEL", axis.toX(t.erEnd + 0.28 * t.tailA), base - 0.42 * h * n(kTailLevel)),
        at("B TIME / MIX", axis.toX(t.preDelayB + 0.28 * t.tailB), base - 0.42 * h * n(kFinishReverbMix)),
        at("ECHO A", axis.toX(plain(kEchoTime) / 1000.0 + t.preDelayA), base - 0.5 * h * n(kEchoLevel)),
        at("ER A", axis.toX(t.erEnd), base - 0.58 * h * n(kERLevel)),
        at("DELAY field", geometry.bottomField(0).centreX(), geometry.bottomField(0).centreY()),
    });
}

TEST_P(ClickWithoutDragTest, EqCurvePointsAndCutMarkers)
{
    // The plot of a curve view: its rect less 10 at the sides, 34 at the top, 20 below;
    // frequencies on a log axis from 10 Hz to 30 kHz; 0 dB on the middle line; the cut
    // markers at the ends while off.
    const auto targetsOf = [&](const char* name, const DesignRect& view, std::initializer_list<double> bands) {
        const double left = view.left + 10.0, width = view.width - 20.0;
        const double top = view.top + 34.0, height = view.height - 54.0;
        std::vector<Target> targets;
        for (const double f : bands)
            targets.push_back({name, left + width * std::log(f / 10.0) / std::log(3000.0), top + height / 2.0});
        targets.push_back({name, left, top + 0.75 * height});
        targets.push_back({name, left + width - 2.0 * kBeside, top + 0.75 * height});
        return targets;
    };
    showPage("EQ + DYNAMICS");
    const auto input = pageViewRect("PageEqDynamics", "custom-view-name", "InputEqCurve");
    const auto post = layout.find("view", "custom-view-name", "PostEqCurve");
    ASSERT_TRUE(input && post);
    expectClicksChangeNothing(targetsOf("INPUT EQ", *input, {60.0, 350.0, 750.0, 1500.0, 3200.0, 7000.0}));
    expectClicksChangeNothing(targetsOf("POST EQ", post->rect, {250.0, 1000.0, 3500.0, 8000.0}));
}

TEST_P(ClickWithoutDragTest, TransientPointsSliderHandlesAndCells)
{
    showPage("TRANSIENT + TRIGGER");
    const auto rect = pageViewRect("PageTransientTrigger", "custom-view-name", "TransientCurve");
    ASSERT_TRUE(rect);
    // The panel's geometry: its rect's left + 18, width - 36, baseline 30 above its
    // bottom, the curve's span its height - 162, the sliders 48 and 74 below its top, the
    // cells 96 to 124 below it.
    const double left = rect->left + 18.0, width = rect->width - 36.0;
    const double base = rect->top + rect->height - 30.0, span = rect->height - 162.0;
    const double range = std::max(250.0, plain(kTransientAttack) + plain(kTransientDuration) + 25.0);
    const auto n = [&](Vst::ParamID id) { return controller()->getParamNormalized(id); };
    std::vector<Target> targets = {
        {"attack point", left + plain(kTransientAttack) / range * width, base - n(kTransientDepth) * span},
        {"duration point", left + (plain(kTransientAttack) + plain(kTransientDuration)) / range * width,
         base - n(kTransientThreshold) * span},
        {"tone handle", left + n(kTransientTone) * width, rect->top + 48.0},
        {"focus handle", left + n(kTransientFocus) * width, rect->top + 74.0},
    };
    for (int cell = 0; cell < 5; ++cell)
        targets.push_back({"3D cell", left + (cell + 0.5) * width / 5.0, rect->top + 110.0});
    expectClicksChangeNothing(targets);
}

TEST_P(ClickWithoutDragTest, Knob)
{
    const auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    expectClicksChangeNothing({{"Wet Mix knob", knob->rect.centreX() - kBeside, knob->rect.centreY(), true}});
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClickWithoutDragTest,
                         ::testing::Values(EditorSize{"first", 0, 0}, EditorSize{"smallest", 1, 1},
                                           EditorSize{"largest", 2560, 1440}),
                         [](const ::testing::TestParamInfo<EditorSize>& info) { return std::string(info.param.name); });
