// What the hosted editor tests share: the built bundle loaded by the test host, its
// editor opened in a real X11 window, the UI description's layout to find things by,
// and the user's means: pointing at design coordinates, clicking, pages, the host's
// record of edit gestures, captures and screenshots.
#pragma once

#include "host/EditorHost.h"
#include "host/PluginHost.h"
#include "host/UiLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

inline constexpr double kDesignWidth = 2320.0;
inline constexpr double kDesignHeight = 1100.0;

// Where two captures of the same window differ visibly (by more than a few levels in a
// channel: partial redraws of the zoomed scene resample single pixels slightly
// differently): the number of pixels and their bounds.
struct PixelDifference
{
    int count = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

inline std::ostream& operator<<(std::ostream& out, const PixelDifference& d)
{
    return out << d.count << " pixels differ in " << d.left << "," << d.top << " .. " << d.right << "," << d.bottom;
}

inline PixelDifference compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width)
{
    PixelDifference d;
    if (a.size() != b.size() || width <= 0) {
        d.count = -1;
        return d;
    }
    d.left = width;
    d.top = static_cast<int>(a.size()) / width;
    auto channelDelta = [](std::uint32_t p, std::uint32_t q, int shift) {
        return std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int delta = std::max({channelDelta(a[i], b[i], 16), channelDelta(a[i], b[i], 8), channelDelta(a[i], b[i], 0)});
        if (delta <= 12)
            continue;
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        ++d.count;
        d.left = std::min(d.left, x);
        d.right = std::max(d.right, x);
        d.top = std::min(d.top, y);
        d.bottom = std::max(d.bottom, y);
    }
    return d;
}

class HostedEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        loaded = loadDefaultPlugin(error);
        ASSERT_TRUE(loaded.plugin) << error;
        ASSERT_FALSE(layout.empty()) << "cannot read " << UIDESC_PATH;
    }

    void openEditor(const EditorWindowOptions& options = {})
    {
        view = Steinberg::owned(loaded.plugin->controller()->createView(Steinberg::Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        std::string error;
        window = EditorWindow::open(view, error, options);
        ASSERT_TRUE(window) << error;
        // Input sent before would reach the host's window instead.
        if (options.waitUntilShown) {
            ASSERT_TRUE(window->pluginWindowViewable()) << "the plug-in's window did not show";
        }
        window->pump(std::chrono::milliseconds(150));
    }

    Steinberg::Vst::IEditController* controller() const { return loaded.plugin->controller(); }

    double zoom() const
    {
        int width = 0, height = 0;
        window->size(width, height);
        return width / kDesignWidth;
    }

    // The window position of a point of the design.
    void toWindow(double designX, double designY, int& x, int& y) const
    {
        x = static_cast<int>(std::lround(designX * zoom()));
        y = static_cast<int>(std::lround(designY * zoom()));
    }

    // A left click at a point of the design (two for a double click: sent in one piece,
    // the X server stamps them a moment apart however loaded the machine is).
    void clickAt(double designX, double designY, int clicks = 1)
    {
        int x = 0, y = 0;
        toWindow(designX, designY, x, y);
        window->moveMouse(x, y);
        window->pump(std::chrono::milliseconds(30));
        window->click(1, clicks);
        window->pump(std::chrono::milliseconds(60));
    }

    std::vector<ComponentHandler::Edit> editsOf(Steinberg::Vst::ParamID id) const
    {
        std::vector<ComponentHandler::Edit> result;
        for (const auto& edit : loaded.plugin->handler().edits)
            if (edit.id == id)
                result.push_back(edit);
        return result;
    }

    // The window's pixels, with the spatial scope's globe blanked out: it keeps turning.
    std::vector<std::uint32_t> capture() const
    {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(window->capture(pixels, width, height));
        if (const auto scope = layout.find("view", "custom-view-name", "OrbitScope")) {
            constexpr double kGlobeHalf = 124.0;   // the disc, its rim and a margin
            int left = 0, top = 0, right = 0, bottom = 0;
            toWindow(scope->rect.centreX() - kGlobeHalf, scope->rect.centreY() - kGlobeHalf, left, top);
            toWindow(scope->rect.centreX() + kGlobeHalf, scope->rect.centreY() + kGlobeHalf, right, bottom);
            for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
                for (int x = std::max(0, left); x < std::min(width, right); ++x)
                    pixels[static_cast<std::size_t>(y) * width + x] = 0;
        }
        return pixels;
    }

    // The window's pixels once painting has come to rest: two captures agree (as compare
    // sees them) with every timer of the editor run twice in between, so that whatever
    // was pending when the first was taken has been drawn into the second, however
    // slowly a loaded machine runs the editor.
    std::vector<std::uint32_t> settledCapture() const
    {
        int width = 0, height = 0;
        window->size(width, height);
        auto previous = capture();
        for (int attempt = 0; attempt < 20; ++attempt) {
            window->pumpTimerCycles(2);
            auto current = capture();
            if (compare(current, previous, width).count == 0)
                return current;
            previous = std::move(current);
        }
        return previous;
    }

    void saveScreenshot(const std::string& name) const
    {
        std::filesystem::create_directories(SCREENSHOT_DIR);
        EXPECT_TRUE(window->screenshot(std::string(SCREENSHOT_DIR) + "/" + name));
    }

    // The index of a page of the page selector by its name, -1 when there is none.
    int pageIndex(const std::string& name) const
    {
        auto tabs = layout.find("view", "control-tag", "EditorPage");
        if (!tabs)
            return -1;
        const std::string names = tabs->attributes.at("segment-names") + ",";
        int index = 0;
        for (std::size_t start = 0, comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1) {
            if (names.compare(start, comma - start, name) == 0)
                return index;
            ++index;
        }
        return -1;
    }

    void clickPageTab(int index)
    {
        auto tabs = layout.find("view", "control-tag", "EditorPage");
        ASSERT_TRUE(tabs);
        std::string names = tabs->attributes.at("segment-names");
        const int count = 1 + static_cast<int>(std::count(names.begin(), names.end(), ','));
        int x = 0, y = 0;
        toWindow(tabs->rect.left + (index + 0.5) * tabs->rect.width / count, tabs->rect.centreY(), x, y);
        window->moveMouse(x, y);
        window->pump(std::chrono::milliseconds(30));
        window->mouseButton(1, true);
        window->pump(std::chrono::milliseconds(30));
        window->mouseButton(1, false);
        window->pump(std::chrono::milliseconds(100));
    }

    // Where a view of a page template lies in the design: its rect inside the page plus
    // the origin of the page switch.
    std::optional<DesignRect> pageViewRect(const std::string& pageTemplate, const std::string& attribute,
                                           const std::string& value) const
    {
        auto inPage = layout.find(pageTemplate, attribute, value);
        std::optional<DesignRect> pages;
        for (const LayoutView& v : layout.views())
            if (v.templateName == "view" && v.attributes.count("class") && v.attributes.at("class") == "UIViewSwitchContainer")
                pages = v.rect;
        if (!inPage || !pages)
            return std::nullopt;
        DesignRect rect = inPage->rect;
        rect.left += pages->left;
        rect.top += pages->top;
        return rect;
    }

    UiLayout layout{UIDESC_PATH};
    LoadedPlugin loaded;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    std::unique_ptr<EditorWindow> window;
};

}   // namespace radiruzadir::vadorudeda::testhost
