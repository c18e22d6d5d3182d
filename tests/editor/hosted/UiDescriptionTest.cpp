// The UI description as the program relies on it: the template "view" at the design
// size, every bitmap that the views look up (present in the built bundle), every
// custom view of the controller's factory placed, and a control for every parameter
// the host shows (none for the ones it hides).
#include "host/PluginHost.h"
#include "host/UiLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace radiruzadir::vadorudeda::testhost;

namespace {

// The parameters hidden from the host's lists.
const std::set<int> kHiddenParameters = {60, 63, 65, 69, 139, 141, 143, 176, 177, 178, 179, 181, 254, 6073, 6074, 6142};

// Reads the built UI description through UiLayout and compares it with fixed lists and with the
// parameter table in the test data. Each test walks either the layout's raw elements (templates,
// bitmaps, control tags) or its placed views, gathers names, tag numbers or rectangles into sets
// and maps, and then checks membership or counts. parameterIds supplies the ids for the control
// test, which splits them by kHiddenParameters. The last test checks that each page's glass panels
// tile the page in rows joined by a fixed gap.
std::set<int> parameterIds()
{
    std::set<int> ids;
    // A table that cannot be opened yields no lines, so the set comes back empty and the control
    // test then has no ids to check.
    std::ifstream table(std::string(TEST_DATA_DIR) + "/parameters.tsv");
    std::string line;
    while (std::getline(table, line))
        if (!line.empty() && line[0] != '#')
            ids.insert(std::stoi(line.substr(0, line.find('\t'))));
    return ids;
}

class UiDescriptionTest : public ::testing::Test
{
protected:
    // gtest builds a fresh fixture for each test, so the description is parsed anew every time.
    UiLayout layout{UIDESC_PATH};
};

}   // namespace

TEST_F(UiDescriptionTest, MainTemplateHasTheDesignSize)
{
    bool found = false;
    for (const auto& t : layout.elements("template"))
        if (t.at("name") == "view") {
            found = true;
            // The size is compared as the exact attribute text, so "2320,1100" written without the
            // space would not match.
            EXPECT_EQ(t.at("size"), "2320, 1100");
        }
    // found stays false when no template is named "view"; if there are several, each one must have
    // the size.
    EXPECT_TRUE(found);
}

TEST_F(UiDescriptionTest, EveryBitmapTheViewsLookUpIsInTheBundle)
{
    std::map<std::string, std::string> bitmaps;
    // A later bitmap with the same name overwrites the earlier path, so the map holds one path per
    // name and count is 0 or 1.
    for (const auto& b : layout.elements("bitmap"))
        bitmaps[b.at("name")] = b.at("path");
    const std::string resources = defaultBundlePath() + "/Contents/Resources/";
    EXPECT_TRUE(std::filesystem::exists(resources + "vadorudeda.uidesc"));
    for (const char* name : {"SceneBackground", "SceneCity", "BrandLogo", "ReverbArtwork", "OutputArtwork",
                             "SpatialGlobeTexture_v0.34", "PostEqArtwork", "EqArtwork", "TransientArtwork", "BT10Knob",
                             "BT10KnobReverbB"}) {
        // ASSERT ends the test at the first missing name, before bitmaps[name] on the next line
        // could insert an empty path for it.
        ASSERT_EQ(bitmaps.count(name), 1u) << name;
        // Paths are relative to the Resources folder: a path "bg.png" is checked as
        // .../Contents/Resources/bg.png.
        EXPECT_TRUE(std::filesystem::is_regular_file(resources + bitmaps[name])) << bitmaps[name];
    }
}

TEST_F(UiDescriptionTest, EveryCustomViewIsPlaced)
{
    std::set<std::string> placed;
    // Views of every template count, and placed is a set, so a custom view placed several times
    // still counts once.
    for (const auto& view : layout.views())
        if (auto it = view.attributes.find("custom-view-name"); it != view.attributes.end())
            placed.insert(it->second);
    for (const char* name : {"ModuleGlass", "ModuleGlassLight", "SceneBackground", "SceneCity", "BrandLogo",
                             "ReverbArtwork", "AnalyzerArtwork", "BT8Knob", "BT8KnobFace", "OrbitScope", "ReverbSpace",
                             "PostEqCurve", "InputEqCurve", "TransientCurve", "CpuTriggerStatus", "TriggerEnvelope",
                             "OutputAnalyzer", "StereoPeakMeter"})
        EXPECT_EQ(placed.count(name), 1u) << name << " is not placed";
}

TEST_F(UiDescriptionTest, EveryVisibleParameterHasAControl)
{
    // Views refer to a tag by name; this maps each name to its parameter number.
    std::map<std::string, int> tags;
    for (const auto& t : layout.elements("control-tag"))
        tags[t.at("name")] = std::stoi(t.at("tag"));
    std::set<int> controlled;
    for (const auto& view : layout.views()) {
        auto tag = view.attributes.find("control-tag");
        // A view without a tag, or with a tag name that no control-tag declares, is skipped rather
        // than failing.
        if (tag == view.attributes.end() || !tags.count(tag->second))
            continue;
        const std::string& cls = view.attributes.at("class");
        // Only knobs and text buttons count as controls; a tagged view of another class neither
        // satisfies nor breaks the checks below.
        if (cls == "CKnob" || cls == "CTextButton")
            controlled.insert(tags[tag->second]);
    }
    for (int id : parameterIds()) {
        // A hidden parameter fails if any knob or button is bound to it; every other id needs at
        // least one.
        if (kHiddenParameters.count(id))
            EXPECT_EQ(controlled.count(id), 0u) << id << " is hidden from the host";
        else
            EXPECT_EQ(controlled.count(id), 1u) << id << " has no control";
    }
}

TEST_F(UiDescriptionTest, PanelsLineUpInsideTheirPages)
{
    // Each page's panels (their glass views) by page.
    std::map<std::string, std::vector<DesignRect>> pages;
    for (const auto& view : layout.views()) {
        const auto name = view.attributes.find("custom-view-name");
        // rfind at position 0 is a prefix test: a template "PageReverb" matches, one named
        // "SubPage" does not.
        if (view.templateName.rfind("Page", 0) == 0 && name != view.attributes.end() &&
            (name->second == "ModuleGlass" || name->second == "ModuleGlassLight"))
            pages[view.templateName].push_back(view.rect);
    }
    // A Page template with no glass panels never enters the map, so it makes this count fail.
    ASSERT_EQ(pages.size(), 7u);
    constexpr double kPageWidth = 1176.0, kPageHeight = 1004.0, kGap = 10.0;
    const auto right = [](const DesignRect& r) { return r.left + r.width; };
    const auto bottom = [](const DesignRect& r) { return r.top + r.height; };
    for (const auto& [page, panels] : pages) {
        // left starts at the page width, so the first panel's left edge replaces it; rightmost and
        // lowest start at 0.
        double left = kPageWidth, rightmost = 0.0, lowest = 0.0;
        for (const DesignRect& p : panels) {
            left = std::min(left, p.left);
            rightmost = std::max(rightmost, right(p));
            lowest = std::max(lowest, bottom(p));
            EXPECT_TRUE(p.left >= 0.0 && right(p) <= kPageWidth && p.top >= 0.0 && bottom(p) <= kPageHeight)
                << page << ": a panel at " << p.left << "," << p.top << " leaves the page";
        }
        for (const DesignRect& p : panels) {
            // The panels beside it reach both edges of the page's content, and the next
            // one below starts a gap below it.
            double rowLeft = p.left, rowRight = right(p);
            // The lowest panels need no panel under them.
            bool below = bottom(p) == lowest;
            for (const DesignRect& q : panels) {
                // The vertical extents must overlap strictly: a panel ending at 100 and one
                // starting at 100 are not in the same row.
                if (q.top < bottom(p) && p.top < bottom(q)) {
                    rowLeft = std::min(rowLeft, q.left);
                    rowRight = std::max(rowRight, right(q));
                }
                // q counts as below p when its top lies kGap under p's bottom, within half a unit,
                // and the two overlap horizontally; with p's bottom at 300, a q whose top is at
                // 310 matches.
                below = below || (std::abs(q.top - bottom(p) - kGap) < 0.5 && q.left < right(p) && p.left < right(q));
            }
            // The doubles are compared exactly: each row must reach the leftmost and the rightmost
            // panel edge of the whole page.
            EXPECT_EQ(rowLeft, left) << page << ": the row of the panel at " << p.left << "," << p.top;
            EXPECT_EQ(rowRight, rightmost) << page << ": the row of the panel at " << p.left << "," << p.top;
            EXPECT_TRUE(below) << page << ": a hole below the panel at " << p.left << "," << p.top;
        }
    }
}
