// The built bundle's editor, opened by the test host in a real X11 window as a DAW opens
// it, and used as a musician uses it: the first size, resizing, knob drags with the
// mouse, the page selector, and the debug build's editing tools that must stay out of
// reach. Every test runs on a private 2560 x 1440 X server without a window manager.
#include "HostedEditor.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/base/keycodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1440;

using EditorWindowTest = HostedEditorTest;

bool isDark(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 40 && ((rgb >> 8) & 0xFF) < 60 && (rgb & 0xFF) < 80;
}

}   // namespace

TEST_F(EditorWindowTest, OpensAtAThirdOfTheScreenWithTheBundleArtwork)
{
    openEditor();
    int width = 0, height = 0;
    window->size(width, height);
    // A third of the screen's area, on the design's aspect.
    const double scale = std::sqrt(kScreenWidth * kScreenHeight / 3.0 / (kDesignWidth * kDesignHeight));
    EXPECT_EQ(width, static_cast<int>(std::floor(scale * kDesignWidth)));
    EXPECT_EQ(height, static_cast<int>(std::floor(scale * kDesignHeight)));
    ASSERT_FALSE(window->resizeRequests().empty());

    // The editor's own window fills the host window.
    int x = -1, y = -1, frameWidth = 0, frameHeight = 0;
    ASSERT_TRUE(window->pluginWindowGeometry(x, y, frameWidth, frameHeight));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(frameWidth, width);
    EXPECT_EQ(frameHeight, height);

    // The bitmaps come from the bundle's resource folder: the scene is not the frame's
    // black, and the knob faces are light.
    const auto pixels = settledCapture();
    int sceneX = 0, sceneY = 0;
    toWindow(kDesignWidth / 2, kDesignHeight - 8, sceneX, sceneY);
    EXPECT_NE(pixels[sceneY * width + sceneX] & 0xFFFFFF, 0u) << "no scene artwork behind the panels";
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    int knobX = 0, knobY = 0;
    toWindow(knob->rect.centreX() + knob->rect.width * 0.2, knob->rect.centreY() + knob->rect.height * 0.2, knobX,
             knobY);
    EXPECT_FALSE(isDark(pixels[knobY * width + knobX])) << "the knob face is missing";
    saveScreenshot("editor.png");
}

TEST_F(EditorWindowTest, HostResizesStayOnTheAspect)
{
    openEditor();
    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // The least-squares fit of the design, limited by the screen (the largest that fits
    // 2560 x 1440) and by the smallest scale (0.54).
    const Case cases[] = {
        {2000, 800, 1943, 921},
        {3000, 2000, 2560, 1214},
        {100, 50, 1253, 594},
        {1392, 660, 1392, 660},
    };
    for (const Case& c : cases) {
        ViewRect applied;
        ASSERT_EQ(window->userResize(c.width, c.height, applied), kResultOk);
        EXPECT_EQ(applied.getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(applied.getHeight(), c.expectedHeight) << c.width << " x " << c.height;
        int x = 0, y = 0, frameWidth = 0, frameHeight = 0;
        ASSERT_TRUE(window->pluginWindowGeometry(x, y, frameWidth, frameHeight));
        EXPECT_EQ(frameWidth, c.expectedWidth);
        EXPECT_EQ(frameHeight, c.expectedHeight);
    }
    // Dragging only the width keeps the width and follows it with the height.
    ViewRect applied;
    ASSERT_EQ(window->userResize(1500, 660, applied), kResultOk);
    EXPECT_EQ(applied.getWidth(), 1500);
    EXPECT_EQ(applied.getHeight(), static_cast<int>(std::lround(1500 / kDesignWidth * kDesignHeight)));
}

TEST_F(EditorWindowTest, AWindowOffTheAspectIsFilledToItsEdges)
{
    // Hosts that size the window themselves: wider than the aspect (Ardour gives 2320 x
    // 1066 for the design's 2320 x 1100) and taller than it.
    openEditor();
    struct Case
    {
        int width, height;
    };
    for (const Case c : {Case{2320, 1066}, Case{1400, 800}}) {
        ASSERT_EQ(window->hostResize(c.width, c.height), kResultOk);
        int width = 0, height = 0;
        window->size(width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        window->pumpTimerCycles(3);
        const auto pixels = capture();
        // The strip beyond the picture (a pixel in from its edge): no black left.
        const double scale = std::min(c.width / kDesignWidth, c.height / kDesignHeight);
        const int left = static_cast<int>(std::ceil(kDesignWidth * scale)) + 1;
        const int top = static_cast<int>(std::ceil(kDesignHeight * scale)) + 1;
        int strip = 0, black = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (x < left && y < top)
                    continue;
                ++strip;
                black += (pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == 0;
            }
        ASSERT_GT(strip, 0) << c.width << " x " << c.height;
        EXPECT_LT(black, strip / 100) << c.width << " x " << c.height << ": " << black << " of " << strip
                                      << " pixels beyond the picture are black";
    }
}

TEST_F(EditorWindowTest, KnobDragEditsItsParameterThroughTheHostGesture)
{
    openEditor();
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    // Low enough that the drag below stays inside the range.
    loaded.plugin->controller()->setParamNormalized(kWetMix, 0.2);
    loaded.plugin->handler().performEdit(0, 0.2);
    window->pump(milliseconds(100));
    loaded.plugin->handler().edits.clear();
    const double before = loaded.plugin->controller()->getParamNormalized(kWetMix);
    int x = 0, y = 0;
    toWindow(knob->rect.centreX(), knob->rect.centreY(), x, y);
    window->moveMouse(x, y);
    window->pump(milliseconds(30));
    window->mouseButton(1, true);
    ASSERT_TRUE(window->pumpUntil([&] { return !editsOf(kWetMix).empty(); }, milliseconds(1000)));
    EXPECT_EQ(editsOf(kWetMix).front().kind, ComponentHandler::Edit::Begin);

    int anchorX = 0, anchorY = 0;
    window->pointerPosition(anchorX, anchorY);
    // Four moves of 20 px upwards: the pointer strays no farther than a few moves from
    // where the drag began before it is put back there.
    for (int step = 0; step < 4; ++step) {
        window->moveMouseBy(0, -20);
        window->pump(milliseconds(60));
        int px = 0, py = 0;
        window->pointerPosition(px, py);
        EXPECT_EQ(px, anchorX);
        EXPECT_LE(std::abs(py - anchorY), 64) << "the pointer was not pinned at step " << step;
    }
    window->mouseButton(1, false);
    ASSERT_TRUE(window->pumpUntil([&] { return editsOf(kWetMix).back().kind == ComponentHandler::Edit::End; },
                                  milliseconds(1000)));

    const auto edits = editsOf(kWetMix);
    int begins = 0, ends = 0;
    double last = before;
    for (const auto& edit : edits) {
        begins += edit.kind == ComponentHandler::Edit::Begin;
        ends += edit.kind == ComponentHandler::Edit::End;
        if (edit.kind == ComponentHandler::Edit::Perform) {
            EXPECT_GT(edit.value, last);
            last = edit.value;
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // 260 px sweep the whole range.
    EXPECT_NEAR(last - before, 80.0 / 260.0, 0.005);
    EXPECT_NEAR(loaded.plugin->controller()->getParamNormalized(kWetMix), last, 1e-6);
    // Back where the drag began once it ends.
    ASSERT_TRUE(window->pumpUntil(
        [&] {
            int px = 0, py = 0;
            window->pointerPosition(px, py);
            return px == anchorX && py == anchorY;
        },
        milliseconds(1000)));
}

TEST_F(EditorWindowTest, KnobDragFollowsAPointerThatDoesNotStayPut)
{
    // A pen tablet or a remote desktop puts the pointer where the device is, whatever the
    // knob did with it in between: here absolute moves from the test's side.
    openEditor();
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    loaded.plugin->controller()->setParamNormalized(kWetMix, 0.0);
    loaded.plugin->handler().performEdit(0, 0.0);
    window->pump(milliseconds(100));
    int x = 0, y = 0;
    toWindow(knob->rect.centreX(), knob->rect.centreY(), x, y);
    window->moveMouse(x, y);
    window->pump(milliseconds(30));
    window->mouseButton(1, true);
    ASSERT_TRUE(window->pumpUntil([&] { return !editsOf(kWetMix).empty(); }, milliseconds(1000)));
    const auto valueNow = [&] { return loaded.plugin->controller()->getParamNormalized(kWetMix); };
    // 10 px upwards in single pixels, then 80 px more in steps of 8 (past where the
    // pointer would be put back).
    for (int offset = 1; offset <= 10; ++offset) {
        window->moveMouse(x, y - offset);
        window->pump(milliseconds(40));
    }
    EXPECT_NEAR(valueNow(), 10.0 / 260.0, 0.005);
    for (int offset = 18; offset <= 90; offset += 8) {
        window->moveMouse(x, y - offset);
        window->pump(milliseconds(40));
    }
    EXPECT_NEAR(valueNow(), 90.0 / 260.0, 0.005);
    window->mouseButton(1, false);
    ASSERT_TRUE(window->pumpUntil([&] { return editsOf(kWetMix).back().kind == ComponentHandler::Edit::End; },
                                  milliseconds(1000)));
}

TEST_F(EditorWindowTest, DoubleClickResetsAKnobInOneGesture)
{
    openEditor();
    auto* controller = loaded.plugin->controller();
    controller->setParamNormalized(kWetMix, 0.2);
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    clickAt(knob->rect.centreX(), knob->rect.centreY(), 2);
    // The default of "Wet Mix" is 70 %.
    EXPECT_TRUE(window->pumpUntil(
        [&] {
            return std::abs(controller->getParamNormalized(kWetMix) - 0.7) < 1e-6 && !editsOf(kWetMix).empty() &&
                   editsOf(kWetMix).back().kind == ComponentHandler::Edit::End;
        },
        std::chrono::seconds(20)));
    EXPECT_NEAR(controller->getParamNormalized(kWetMix), 0.7, 1e-6);
    const auto edits = editsOf(kWetMix);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits[edits.size() - 3].kind, ComponentHandler::Edit::Begin);
    EXPECT_EQ(edits[edits.size() - 2].kind, ComponentHandler::Edit::Perform);
    EXPECT_NEAR(edits[edits.size() - 2].value, 0.7, 1e-6);
    EXPECT_EQ(edits.back().kind, ComponentHandler::Edit::End);
}

TEST_F(EditorWindowTest, AFrequencyKnobMovesTheSameOctavesForTheSameDragAnywhere)
{
    // The wet-bus EQ's band frequency (20 Hz to 20 kHz), low cut (0 = off, to 1.6 kHz)
    // and high cut (2 to 30 kHz), each from a low and a high start: 20 window pixels up
    // move each by the same number of octaves wherever it starts, the share of its
    // octaves that 20 of the 260 pixels of a full sweep make. The parameters keep their
    // own normalized law (linear in Hz).
    openEditor();
    auto* controller = loaded.plugin->controller();
    struct Case
    {
        const char* tag;
        Vst::ParamID id;
        double lowStart, highStart, octaves;   // the knob's octaves: from 20 Hz or its minimum
    };
    const Case cases[] = {{"PostEQMidFrequency1_6108", kPostEQMidFrequency1, 60.0, 8000.0, std::log2(20000.0 / 20.0)},
                          {"WetBusLowCut_52", kWetBusLowCut, 40.0, 600.0, std::log2(1600.0 / 20.0)},
                          {"WetBusHighCut_53", kWetBusHighCut, 2500.0, 16000.0, std::log2(30000.0 / 2000.0)}};
    constexpr int kDragPx = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto knob = layout.find("view", "control-tag", c.tag, "BT8Knob");
        ASSERT_TRUE(knob);
        const vst3::ParamDesc& desc = vst3::findParamDesc(c.id);
        std::vector<double> moved;
        for (const double start : {c.lowStart, c.highStart}) {
            const double normalized = (start - desc.minValue) / (desc.maxValue - desc.minValue);
            controller->setParamNormalized(c.id, normalized);
            loaded.plugin->handler().performEdit(c.id, normalized);
            window->pump(milliseconds(100));
            int x = 0, y = 0;
            toWindow(knob->rect.centreX(), knob->rect.centreY(), x, y);
            window->moveMouse(x, y);
            window->pump(milliseconds(30));
            window->mouseButton(1, true);
            window->pump(milliseconds(40));
            for (int step = 0; step < 2; ++step) {
                window->moveMouseBy(0, -kDragPx / 2);
                window->pump(milliseconds(60));
            }
            window->mouseButton(1, false);
            window->pump(milliseconds(100));
            const double end = desc.minValue + controller->getParamNormalized(c.id) * (desc.maxValue - desc.minValue);
            moved.push_back(std::log2(end / start));
        }
        const double expected = kDragPx / 260.0 * c.octaves;
        EXPECT_NEAR(moved[0], expected, 0.02) << "from " << c.lowStart << " Hz";
        EXPECT_NEAR(moved[1], expected, 0.02) << "from " << c.highStart << " Hz";
    }
}

TEST_F(EditorWindowTest, OneWheelNotchOrArrowKeyMovesAKnobByTheFineStep)
{
    openEditor();
    auto* controller = loaded.plugin->controller();
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    controller->setParamNormalized(kWetMix, 0.5);
    loaded.plugin->handler().performEdit(kWetMix, 0.5);
    window->pump(milliseconds(100));
    int x = 0, y = 0;
    toWindow(knob->rect.centreX(), knob->rect.centreY(), x, y);
    window->moveMouse(x, y);
    window->pump(milliseconds(30));
    // A click without a move gives the knob the keyboard and changes nothing.
    window->click(1);
    window->pump(milliseconds(60));
    ASSERT_NEAR(controller->getParamNormalized(kWetMix), 0.5, 1e-6);

    // X buttons 4 and 5 are one wheel notch up and down.
    struct Case
    {
        const char* what;
        int button;            // a wheel notch, or 0 for the key
        const char* key;
        double step;
    };
    const Case cases[] = {{"wheel up", 4, nullptr, 0.01},   {"wheel down", 5, nullptr, -0.01},
                          {"arrow up", 0, "Up", 0.01},      {"arrow down", 0, "Down", -0.01},
                          {"arrow right", 0, "Right", 0.01}, {"arrow left", 0, "Left", -0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double before = controller->getParamNormalized(kWetMix);
        if (c.button != 0)
            window->click(c.button);
        else
            window->pressKey(c.key);
        ASSERT_TRUE(window->pumpUntil([&] { return controller->getParamNormalized(kWetMix) != before; },
                                      milliseconds(2000)));
        EXPECT_NEAR(controller->getParamNormalized(kWetMix) - before, c.step, 1e-6);
    }
}

TEST_F(EditorWindowTest, EasyButtonsActThroughTheHostAndSpringBack)
{
    openEditor();
    auto* controller = loaded.plugin->controller();
    for (const auto& [tag, id] : {std::pair<const char*, Vst::ParamID>{"Randomize_93", 93},
                                  std::pair<const char*, Vst::ParamID>{"AutoGenerate_94", 94}}) {
        auto button = layout.find("view", "control-tag", tag);
        ASSERT_TRUE(button) << tag;
        std::vector<double> before;
        for (const auto pid : vst3::kStateParamIds)
            before.push_back(controller->getParamNormalized(pid));
        auto& edits = loaded.plugin->handler().edits;
        edits.clear();
        int x = 0, y = 0;
        toWindow(button->rect.centreX(), button->rect.centreY(), x, y);
        window->moveMouse(x, y);
        window->pump(milliseconds(30));
        window->mouseButton(1, true);
        window->pump(milliseconds(30));
        window->mouseButton(1, false);
        ASSERT_TRUE(window->pumpUntil([&] { return !edits.empty() && edits.back().kind == ComponentHandler::Edit::End &&
                                                   edits.back().id == id; },
                                      milliseconds(1000)))
            << tag;

        // The press opens the button's gesture, the generated values arrive each as a
        // complete gesture of its own, and the button is back at 0 when the gesture ends.
        ASSERT_GE(edits.size(), 3u);
        EXPECT_EQ(edits.front().kind, ComponentHandler::Edit::Begin);
        EXPECT_EQ(edits.front().id, id);
        EXPECT_EQ(edits[1].kind, ComponentHandler::Edit::Perform);
        EXPECT_EQ(edits[1].value, 1.0);
        int generated = 0;
        for (std::size_t i = 2; i + 1 < edits.size();) {
            if (edits[i].id == id) {
                EXPECT_EQ(edits[i].kind, ComponentHandler::Edit::Perform) << tag;
                EXPECT_EQ(edits[i].value, 0.0) << tag;
                ++i;
                continue;
            }
            ASSERT_TRUE(i + 2 < edits.size() && edits[i].kind == ComponentHandler::Edit::Begin &&
                        edits[i + 1].kind == ComponentHandler::Edit::Perform &&
                        edits[i + 2].kind == ComponentHandler::Edit::End && edits[i + 2].id == edits[i].id)
                << tag << ": incomplete gesture of " << edits[i].id;
            ++generated;
            i += 3;
        }
        EXPECT_GT(generated, 50) << tag;
        EXPECT_EQ(controller->getParamNormalized(id), 0.0) << tag;
        int changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            changed += controller->getParamNormalized(vst3::kStateParamIds[i]) != before[i];
        EXPECT_GT(changed, 50) << tag;
    }
}

TEST_F(EditorWindowTest, PageSelectorShowsEveryPage)
{
    openEditor();
    auto tabs = layout.find("view", "control-tag", "EditorPage");
    ASSERT_TRUE(tabs);
    const std::string names = tabs->attributes.at("segment-names");
    const int count = 1 + static_cast<int>(std::count(names.begin(), names.end(), ','));
    ASSERT_GE(count, 2);
    std::vector<std::vector<std::uint32_t>> pages;
    for (int page = 0; page < count; ++page) {
        clickPageTab(page);
        pages.push_back(settledCapture());
        saveScreenshot("editor-page-" + std::to_string(page + 1) + ".png");
    }
    int width = 0, height = 0;
    window->size(width, height);
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
            EXPECT_GT(compare(pages[a], pages[b], width).count, width * height / 20)
                << "pages " << a + 1 << " and " << b + 1 << " look alike";
    clickPageTab(0);
    const PixelDifference back = compare(settledCapture(), pages[0], width);
    EXPECT_EQ(back.count, 0) << back;
}

TEST_F(EditorWindowTest, DebugEditingToolsStayOutOfReach)
{
    openEditor();
    const auto requestsBefore = window->resizeRequests().size();
    const auto before = settledCapture();

    // The UI-description editor's shortcut, as a host forwards keys to the view.
    view->onKeyDown('e', 0, kCommandKey);
    view->onKeyUp('e', 0, kCommandKey);
    window->pumpTimerCycles(2);   // the binding would switch to its editing view on a timer
    EXPECT_EQ(window->resizeRequests().size(), requestsBefore);
    int width = 0, height = 0;
    window->size(width, height);
    const PixelDifference afterKey = compare(settledCapture(), before, width);
    EXPECT_EQ(afterKey.count, 0) << "Control+E changed the editor: " << afterKey;

    // A right click on a knob opens no menu of the editor's own.
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    int x = 0, y = 0;
    toWindow(knob->rect.centreX(), knob->rect.centreY(), x, y);
    window->moveMouse(x, y);
    window->pump(milliseconds(30));
    window->mouseButton(3, true);
    window->pump(milliseconds(30));
    window->mouseButton(3, false);
    window->pumpTimerCycles(2);
    EXPECT_EQ(window->resizeRequests().size(), requestsBefore);
    const PixelDifference afterClick = compare(settledCapture(), before, width);
    EXPECT_EQ(afterClick.count, 0) << "the right click opened something: " << afterClick;
}

TEST_F(EditorWindowTest, FloatingHostWindowIsKeptOnScreen)
{
    EditorWindowOptions options;
    options.floatingOverOwner = true;
    options.x = -400;
    options.y = -120;
    openEditor(options);
    int x = 0, y = 0;
    window->position(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(EditorWindowTest, OpensAgainAfterClosing)
{
    openEditor();
    window.reset();
    view = nullptr;
    openEditor();
    int width = 0, height = 0;
    window->size(width, height);
    EXPECT_GT(width, 0);
    EXPECT_NEAR(static_cast<double>(width) / height, kDesignWidth / kDesignHeight, 0.01);
    // Timers of the second editor run: a knob drag still reaches the host.
    auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    int kx = 0, ky = 0;
    toWindow(knob->rect.centreX(), knob->rect.centreY(), kx, ky);
    window->moveMouse(kx, ky);
    window->pump(milliseconds(30));
    window->mouseButton(1, true);
    window->pump(milliseconds(30));
    window->mouseButton(1, false);
    EXPECT_TRUE(window->pumpUntil([&] { return !editsOf(kWetMix).empty() && editsOf(kWetMix).back().kind == ComponentHandler::Edit::End; },
                                  milliseconds(1000)));
}

TEST_F(EditorWindowTest, PageStaysWhenTheHostBuildsTheEditorAgain)
{
    // A host closes the editor and asks the same instance for a new one (a DAW does on
    // every show and hide): it opens on the page shown last.
    for (const char* page : {"REVERB", "TRANSIENT + TRIGGER", "VOICES"}) {
        SCOPED_TRACE(page);
        openEditor();
        const int index = pageIndex(page);
        ASSERT_GE(index, 0);
        clickPageTab(index);
        window.reset();
        view = nullptr;

        openEditor();
        const auto reopened = settledCapture();
        // Clicking the page's tab again changes nothing when it is already shown.
        clickPageTab(index);
        const auto clicked = settledCapture();
        int width = 0, height = 0;
        window->size(width, height);
        EXPECT_EQ(compare(reopened, clicked, width).count, 0) << compare(reopened, clicked, width);
        window.reset();
        view = nullptr;
    }
}

TEST_F(EditorWindowTest, ResizedEditorShowsWhatAFreshOneShowsAtThatSize)
{
    // The views keep their static layers as pictures made for the editor's size: after a
    // resize every picture must be made again. A window whose editor paints first at each
    // size is the reference; the editor under test paints first at its default size and
    // is then resized, from the largest to the smallest size and back to the default.
    const int sizes[][2] = {{kScreenWidth, kScreenHeight}, {1, 1}, {0, 0}};
    std::vector<std::vector<std::uint32_t>> references;
    int defaultWidth = 0, defaultHeight = 0;
    for (const auto& size : sizes) {
        EditorWindowOptions options;
        options.waitUntilShown = false;
        options.mapBeforeAttach = false;
        openEditor(options);
        if (size[0] == 0) {
            window->size(defaultWidth, defaultHeight);
        } else {
            ViewRect applied;
            ASSERT_EQ(window->userResize(size[0], size[1], applied), kResultOk);
        }
        window->mapWindow();
        ASSERT_TRUE(window->pumpUntil([&] { return window->pluginWindowViewable(); }, milliseconds(5000)));
        window->pump(milliseconds(500));
        references.push_back(settledCapture());
        window.reset();
        view = nullptr;
    }

    openEditor();
    window->pump(milliseconds(500));
    settledCapture();
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        ViewRect applied;
        const int width = sizes[i][0] == 0 ? defaultWidth : sizes[i][0];
        const int height = sizes[i][0] == 0 ? defaultHeight : sizes[i][1];
        ASSERT_EQ(window->userResize(width, height, applied), kResultOk);
        window->pump(milliseconds(500));
        const auto resized = settledCapture();
        int w = 0, h = 0;
        window->size(w, h);
        ASSERT_EQ(resized.size(), references[i].size()) << w << " x " << h;
        const PixelDifference d = compare(resized, references[i], w);
        // A few pixels of the zoomed scene may resample differently; a stale picture
        // differs over whole panels.
        EXPECT_LT(d.count, w * h / 2000) << w << " x " << h << ": " << d;
    }
}
