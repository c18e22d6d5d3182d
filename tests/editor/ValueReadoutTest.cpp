// The values the editor shows: one way of writing each unit ("60 Hz", "1.50 kHz",
// "18.3 kHz", "-3.0 dB", "72 %"), the program's own texts for choices and tempo steps; in
// the opened editor every value under a knob, on every page, shows its parameter's
// readout with its unit, and the widest value a readout can show stays clear of those
// beside it (an algorithm's long name does not run into its neighbour's value).
#include "EditorTestSupport.h"

#include "controller/ParamDisplayText.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "editor/ReadoutText.h"
#include "editor/ValueReadout.h"

#include "vstgui/lib/cfont.h"
#include "vstgui/uidescription/uiviewswitchcontainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

}   // namespace

TEST(ReadoutText, OneWayOfWritingEachUnit)
{
    struct Case
    {
        double plain;
        const char* unit;
        const char* text;
    };
    const Case cases[] = {
        {60.0, "Hz", "60.0 Hz"},       {350.0, "Hz", "350 Hz"},       {1500.0, "Hz", "1.50 kHz"},
        {4670.0, "Hz", "4.67 kHz"},    {18319.0, "Hz", "18.3 kHz"},   {30000.0, "Hz", "30.0 kHz"},
        {4.0, "Hz", "4.00 Hz"},        {0.22, "Hz", "0.22 Hz"},       {18.0, "Hz", "18.0 Hz"},
        {-3.0, "dB", "-3.0 dB"},       {6.0, "dB", "+6.0 dB"},        {-0.04, "dB", "0.0 dB"},
        {70.0, "%", "70 %"},           {4.5, "%", "4.5 %"},           {-90.0, "%", "-90 %"},
        {4.5, "ms", "4.50 ms"},        {140.0, "ms", "140.0 ms"},     {4000.0, "ms", "4.00 s"},
        {3.17, "s", "3.17 s"},         {12.0, "s", "12.0 s"},         {-2.0, "cent", "-2.0 ct"},    {100.0, "cent", "+100 ct"},
        {12.0, "st", "+12.0 st"},      {3.0, "x", "3.00 x"},          {8.0, "", "8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainReadout(c.plain, c.unit), c.text) << c.plain << " " << c.unit;
    // Axis marks drop the zeros a knob keeps.
    EXPECT_EQ(frequencyReadout(1500.0, true), "1.5 kHz");
    EXPECT_EQ(frequencyReadout(7000.0, true), "7 kHz");
    EXPECT_EQ(frequencyReadout(60.0, true), "60 Hz");
    // Choices and tempo steps read as the host reads them.
    EXPECT_EQ(readoutText(kTransientFocus, toNormalized(kTransientFocus, 3.0)), "1.5 kHz");
    EXPECT_EQ(readoutText(kWhisperAlgorithm, toNormalized(kWhisperAlgorithm, 5.0)), "05 Consonant Slice");
    EXPECT_EQ(readoutText(kMicroDelayL, 1.0), "1/1 SYNC");
    // The EQ cuts at the ends where they switch off.
    EXPECT_EQ(readoutText(kWetBusHighCut, 1.0), "Off");
    EXPECT_EQ(readoutText(kEQInLowCut, 0.0), "Off");
    EXPECT_EQ(readoutText(kEQInLowCut, toNormalized(kEQInLowCut, 120.0)), "120 Hz");
    EXPECT_EQ(readoutText(kReverbLowCut, 0.0), "20.0 Hz");
}

TEST(ValueReadout, EveryValueShowsItsUnitAndKeepsClearOfItsNeighbours)
{
    TestController controller;
    auto editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    auto measure = COffscreenContext::create(CPoint(16, 16));
    ASSERT_TRUE(measure);

    // The units whose values carry them, and how their texts end.
    const std::map<std::string, std::vector<std::string>> endings = {
        {"Hz", {" Hz", " kHz"}}, {"dB", {" dB"}}, {"%", {" %"}}, {"ms", {" ms", " s"}},
        {"s", {" s"}},           {"cent", {" ct"}}, {"st", {" st"}}, {"x", {" x"}}};
    const auto endsWithOneOf = [](const std::string& text, const std::vector<std::string>& ends) {
        for (const std::string& end : ends)
            if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
                return true;
        return false;
    };

    int pagesSeen = 0, readoutsSeen = 0;
    for (int page = 0; page < 7; ++page) {
        for (UIViewSwitchContainer* pages : viewsOf<UIViewSwitchContainer>(editor->frame()))
            pages->setCurrentViewIndex(page);
        // The binding hands the new page's controls their values on its deferred updates.
        editor->window->pump(milliseconds(400));
        ++pagesSeen;
        // The widest text each readout can show, centred on it, by panel and row.
        struct Extent
        {
            CViewContainer* panel;
            double top, left, right;
            std::uint32_t id;
            std::string widest;
        };
        std::vector<Extent> extents;
        for (ValueReadout* readout : viewsOf<ValueReadout>(editor->frame())) {
            if (!readout->isVisible() || readout->getTag() < 0)
                continue;
            ++readoutsSeen;
            const auto id = static_cast<std::uint32_t>(readout->getTag());
            SCOPED_TRACE(findParamDesc(id).title);
            const double normalized = controller->getParamNormalized(id);
            EXPECT_EQ(readout->text(), readoutText(id, normalized));
            const std::string unit = findParamDesc(id).unit;
            const auto ending = endings.find(unit);
            const int steps = controller->getParameterObject(id) ? controller->getParameterObject(id)->getInfo().stepCount
                                                                 : 0;
            const int samples = steps > 0 ? steps : 100;
            std::string widest;
            double widestWidth = 0.0;
            measure->setFont(readout->getFont());
            for (int i = 0; i <= samples; ++i) {
                const std::string text = readoutText(id, static_cast<double>(i) / samples);
                // Tempo steps and texts of their own read as the host reads them.
                if (ending != endings.end() && !paramValueText(id, static_cast<double>(i) / samples, false) &&
                    text != "Off") {
                    EXPECT_TRUE(endsWithOneOf(text, ending->second)) << text;
                }
                const double width = measure->getStringWidth(text.c_str());
                if (width > widestWidth) {
                    widestWidth = width;
                    widest = text;
                }
            }
            const CRect& r = readout->getViewSize();
            extents.push_back({readout->getParentView()->asViewContainer(), r.top, r.getCenter().x - widestWidth / 2.0,
                               r.getCenter().x + widestWidth / 2.0, id, widest});
        }
        // Readouts in one row of one panel: their widest texts keep 4 px apart.
        constexpr double kGap = 4.0;
        for (std::size_t i = 0; i < extents.size(); ++i)
            for (std::size_t j = i + 1; j < extents.size(); ++j) {
                const Extent& a = extents[i];
                const Extent& b = extents[j];
                if (a.panel != b.panel || std::abs(a.top - b.top) > 1.0)
                    continue;
                EXPECT_TRUE(a.right + kGap <= b.left || b.right + kGap <= a.left)
                    << "page " << page << ": \"" << a.widest << "\" (" << findParamDesc(a.id).title << ") and \""
                    << b.widest << "\" (" << findParamDesc(b.id).title << ") run into each other";
            }
    }
    EXPECT_EQ(pagesSeen, 7);
    EXPECT_GT(readoutsSeen, 500);
}
