// Whether the editor's texts can be read: at the size it opens at (a third of a 2560 x
// 1440 screen, about 0.69 of the design) every label, value, button and title of every
// page is drawn at least 9 pixels high, as the views' fonts and the editor's scale make
// it, and so are the texts the data views draw (curves, meters, analyzer, the reflection
// field, which scales its own layout into its panel); at the smallest size the editor
// accepts, at least 7 pixels.
#include "HostedEditor.h"

#include "editor/ReverbTimeModel.h"
#include "editor/ViewTextSize.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using LegibilityTest = HostedEditorTest;

}   // namespace

TEST_F(LegibilityTest, EveryTextStaysReadableAtTheDefaultAndTheSmallestSize)
{
    openEditor();
    struct Case
    {
        const char* size;
        bool smallest;              // the user drags the window as small as it goes
        double leastTextHeight;     // window pixels
    };
    for (const Case c : {Case{"default", false, 9.0}, Case{"smallest", true, 7.0}}) {
        SCOPED_TRACE(c.size);
        if (c.smallest) {
            Steinberg::ViewRect applied;
            ASSERT_EQ(window->userResize(1, 1, applied), Steinberg::kResultOk);
            window->pump(std::chrono::milliseconds(100));
        }
        const double scale = zoom();
        if (!c.smallest) {
            ASSERT_LT(scale, 0.75) << "the editor did not open at its default size";
        }

        std::map<std::string, double> fontSizes;
        for (const auto& font : layout.elements("font"))
            fontSizes[font.at("name")] = std::stod(font.at("size"));
        int texts = 0, tooSmall = 0;
        std::string examples;
        for (const LayoutView& view : layout.views()) {
            const auto font = view.attributes.find("font");
            if (font == view.attributes.end())
                continue;
            ++texts;
            ASSERT_EQ(fontSizes.count(font->second), 1u) << "no font " << font->second;
            if (fontSizes[font->second] * scale >= c.leastTextHeight)
                continue;
            if (++tooSmall <= 10) {
                const auto title = view.attributes.find("title");
                const auto tag = view.attributes.find("control-tag");
                examples += "\n  " + view.templateName + ": " + view.attributes.at("class") + " " +
                            (title != view.attributes.end() ? title->second
                             : tag != view.attributes.end() ? tag->second
                                                            : "") +
                            " in " + font->second + " (" + std::to_string(fontSizes[font->second] * scale) + " px)";
            }
        }
        EXPECT_GT(texts, 500);
        EXPECT_EQ(tooSmall, 0) << "texts under " << c.leastTextHeight << " px at a scale of " << scale
                               << ", the first of them:" << examples;

        EXPECT_GE(vst3::kViewTextSize * scale, c.leastTextHeight) << "the data views' texts";
        const auto field = pageViewRect("PageReverb", "custom-view-name", "ReverbSpace");
        ASSERT_TRUE(field);
        const auto geometry = vst3::ReverbFieldGeometry::fit(field->width, field->height);
        EXPECT_GE(vst3::ReverbFieldGeometry::kTextSize * geometry.scale * scale, c.leastTextHeight)
            << "the reflection field's texts";
    }
}
