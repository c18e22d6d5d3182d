// Parameter texts as a host shows them and as a user types them.
#include "ControllerTestSupport.h"

#include "core/ParamConversion.h"

#include <cmath>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

// 0.22 of normalized range split into seven bands of about 0.0314 each. For example, 0.78 + 3.5 ×
// kW / 7 = 0.89 is the middle of the fourth band, which ID 12 shows as "1/8 SYNC".
constexpr double kW = 1.0 - 0.78;   // width of the seven tempo bands above 0.78

// Normalized value of a plain value.
double n(std::uint32_t id, double plain)
{
    return vst3::toNormalized(id, plain);
}

// One expected display: `text` for `normalized` on `id`, with "Dead Space Mode" set to
// `deadSpace`.
struct TextCase
{
    Vst::ParamID id;
    double normalized;
    bool deadSpace;
    std::string text;
};

// Choice values are k / stepCount. ID 86 has 48 choices, so 7 / 47 selects the eighth ("08 FOCUSED
// 2"). Likewise 2 / 19 is the third of ID 239's twenty and 3 / 29 the fourth of ID 6052's thirty.
const TextCase kTextCases[] = {
    // Tempo-syncable times: adaptive units, divisions above the split.
    {6, 0.0, false, "0.10 ms"},
    {6, 0.7799, false, "119.9 ms"},
    {6, 0.78, false, "120.0 ms"},   // the split itself is still the longest time
    {6, 0.78 + 1e-9, false, "1/64 SYNC"},
    {12, 0.78 + 3.5 * kW / 7, false, "1/8 SYNC"},
    {22, 1.0, false, "1/1 SYNC"},
    {117, 0.77, false, "3.49 s"},
    {117, 0.78 + 0.5 * kW / 7, false, "1/64 SYNC"},
    {7, n(7, 7.5), false, "7.50 ms"},
    // "Dead Space Mode" stretches voice delays and pitches, not the pre-delay.
    {6, 0.78, true, "8.00 s"},
    {6, 0.0, true, "0.10 ms"},
    {117, 0.78, true, "4.00 s"},
    {8, n(8, -120), true, "-12.00 st"},
    {8, n(8, 0), true, "+0.0 ct"},
    {24, n(24, 1), true, "+38.2 ct"},
    {8, n(8, -2), false, "-2.00"},   // default text while the mode is off
    // Choice names.
    {86, 0.0, false, "01 BALANCED 1"},
    {86, 7.0 / 47, false, "08 FOCUSED 2"},
    {86, 1.0, false, "48 PAIRED 8"},
    {304, 0.01, false, "Dimension \u2014 Microshift-first width with restrained clone and tail."},
    {304, 1.0, false,
     "Max Chaos \u2014 Maximum safe-range morph: extreme delay, pitch, unison, grains and motion."},
    {84, 0.49, false, "2x"},
    {6116, 0.0, false, "1x"},
    {6116, 0.7, false, "4x"},
    {6230, 1.0, false, "ACT 8x"},
    {6231, 1.0 / 3, false, "ACT 2x"},
    {111, 0.3, false, "ALL REVERSE"},
    {111, 0.5, false, "PER LAYER"},
    {111, 0.7, false, "ALL FORWARD"},
    {6074, n(6074, 60), false, "C4 [60]"},
    {6074, 0.0, false, "C-1 [0]"},
    {6074, n(6074, 61), false, "C#4 [61]"},
    {6074, 1.0, false, "G9 [127]"},
    {6140, 0.2, false, "Vocal"},
    {6140, 0.3, false, "Bass"},
    {6140, 1.0, false, "Stable"},
    {6079, 0.5, false, "BALANCED"},
    {6087, 0.4, false, "PING PONG"},
    {6129, 1.0, false, "Bass"},
    {6052, 3.0 / 29, false, "Square"},
    {6054, 1.0, false, "AirNoise"},
    {158, 0.0, false, "Clean"},
    {394, 1.0, false, "Glue Bus"},
    {6157, 0.0, false, "Clean"},
    {6157, 0.5, false, "FET Fast"},
    {392, 2.0 / 3, false, "1.5 kHz"},
    {142, 1.0, false, "LONG"},
    {144, 2.0 / 15, false, "Warm Plate"},
    {144, 1.0, false, "Dovidar Void"},
    {201, 0.0, false, "01 Air Legacy"},
    {201, 1.0, false, "10 Broken Whisper"},
    {239, 2.0 / 19, false, "03 Vocal Booth"},
    {239, 1.0, false, "20 Dovidar Ambience"},
    {250, 0.4, false, "Long"},
    {6127, 0.5, false, "WET"},
    {6127, 1.0, false, "EXTERNAL SC"},
    {396, 0.5, false, "GRANULAR"},
    {232, 0.5, false, "REVERSE"},
    {232, 0.49, false, "FORWARD"},
    {236, 0.0, false, "4 BEATS"},
    {236, 1.0, false, "1/32 BEAT"},
    {256, 0.5, false, "BOTH"},
    {265, 0.0, false, "01 Sine"},
    {265, 1.0, false, "20 Morph Hold"},
    {263, 0.0, false, "01 Orbit 01"},
    {263, 20.0 / 49, false, "21 Pulse 21"},
    {266, 1.0, false, "50 Chaos 50"},
    {352, 0.0, false, "AUDIO IN"},
    {352, 0.49, false, "AUDIO IN"},
    {352, 1.0, false, "SIDECHAIN"},
    {353, 1.0, false, "RANDOM TRIGGER"},
    // Counts and directions.
    {198, 0.0, false, "1x"},
    {198, 1.0, false, "16x"},
    {403, n(403, 0.4), false, "BOTH"},
    {403, n(403, -0.6), false, "BACK"},
    {421, 1.0, false, "FWD"},
    {393, 1.0, false, "36"},
    {437, 0.0, false, "1"},
    {118, 1.0, false, "32"},
    {176, 0.5, false, "3"},
    // Switches read on from 0.5, as the processor reads them.
    {37, 0.5, false, "On"},
    {37, 0.49, false, "Off"},
    {300, 1.0, false, "On"},
    // Everything else: the parameter object's own text.
    {0, 0.7, false, "70.00"},
    {1, 1.0, false, "6.00"},
    {60, 0.5, false, "0.5000"},
    {305, 0.25, false, "0.2500"},
};

// One typed text and the normalized value it must read as, to within 1e-9.
struct TypedCase
{
    Vst::ParamID id;
    std::string typed;
    bool deadSpace;
    double normalized;
};

// Typed texts match names regardless of case and surrounding spaces, a choice number alone, or a
// number with or without unit. "12" on ID 86 gives 11 / 47, the twelfth of 48 choices. "2,5 s"
// takes a comma as decimal point, and "250" on ID 0 is clamped to 1.0.
const TypedCase kTypedCases[] = {
    {239, "tight room", false, 0.0},
    {239, "03", false, 2.0 / 19},
    {239, " 03 Vocal Booth ", false, 2.0 / 19},
    {144, "Cathedral", false, 7.0 / 15},
    {6052, "3", false, 3.0 / 29},
    {6157, "opto smooth", false, 0.75},
    {6, "1/16 sync", false, n(6, -3)},
    {6, "1/16", false, n(6, -3)},
    {6, "120 ms", false, 0.78},
    {6, "4.5", false, n(6, 4.5)},
    {6, "-3 ms", false, 0.0},   // a typed time is never a tempo step
    {117, "2.5 s", false, n(117, 2500)},
    {117, "2,5 s", false, n(117, 2500)},
    {6, "8 s", true, 0.78},
    {8, "-12 st", true, 0.0},
    {8, "+0.0 ct", true, 0.5},
    {8, "-2", false, n(8, -2)},
    {6230, "ACT 8x", false, 1.0},
    {84, "4x", false, 2.0 / 3},
    {84, "3", false, 1.0 / 3},
    {6074, "c#3", false, n(6074, 49)},
    {6074, "C4 [60]", false, n(6074, 60)},
    {6074, "72", false, n(6074, 72)},
    {304, "Dead Space", false, 30.0 / 47},
    {86, "08 focused 2", false, 7.0 / 47},
    {86, "12", false, 11.0 / 47},
    {37, "off", false, 0.0},
    {37, "ON", false, 1.0},
    {0, "35", false, 0.35},
    {0, "250", false, 1.0},
    {111, "per layer", false, 0.5},
    {111, "-40 %", false, 0.3},
    {403, "back", false, 0.0},
    {198, "4x", false, 3.0 / 15},
    {6140, "pad", false, 0.8},
    {6127, "external sc", false, 1.0},
};

// Texts the controller must refuse: unknown names, non-numbers, "nan", a division outside the
// tempo bands, "H2" as a note, and even a plain "1" on ID 302.
const std::pair<Vst::ParamID, const char*> kRefusedTexts[] = {
    {144, "Nowhere"}, {6, "fast"}, {6, "1/3 SYNC"}, {0, "nan"},  {0, "abc"},
    {84, "many"},     {86, "x"},   {6074, "H2"},    {37, "maybe"}, {302, "1"},
};

}   // namespace

using ControllerTexts = ControllerFixture;

TEST_F(ControllerTexts, ValuesShowTheProgramsTexts)
{
    for (const TextCase& c : kTextCases) {
        // The mode is set on every case because it persists on the controller from the case
        // before.
        setDeadSpaceMode(c.deadSpace);
        EXPECT_EQ(textOf(c.id, c.normalized), c.text) << "ID " << c.id << " at " << c.normalized;
    }
}

TEST_F(ControllerTexts, TypedTextsBecomeValues)
{
    for (const TypedCase& c : kTypedCases) {
        setDeadSpaceMode(c.deadSpace);
        const auto value = valueOf(c.id, c.typed);
        // ASSERT, since dereferencing an empty result below would be undefined.
        ASSERT_TRUE(value) << "ID " << c.id << " \"" << c.typed << "\"";
        EXPECT_NEAR(*value, c.normalized, 1e-9) << "ID " << c.id << " \"" << c.typed << "\"";
    }
    // Back to the default so refusals are checked against the ordinary texts.
    setDeadSpaceMode(false);
    for (const auto& [id, typed] : kRefusedTexts)
        EXPECT_FALSE(valueOf(id, typed)) << "ID " << id << " \"" << typed << "\"";
}

TEST_F(ControllerTexts, OutOfRangeValuesReadAsTheirLimits)
{
    // NaN reads as the first choice and 7.0 as the last. Below 0 is the minimum time and above 1
    // the maximum value.
    EXPECT_EQ(textOf(144, std::nan("")), "Warm Hall");
    EXPECT_EQ(textOf(144, 7.0), "Dovidar Void");
    EXPECT_EQ(textOf(6, -1.0), "0.10 ms");
    EXPECT_EQ(textOf(0, 2.0), "100.00");
}

// Every parameter's text reads back to the same value (within what the text shows) or the
// same step, with "Dead Space Mode" off and on.
TEST_F(ControllerTexts, EveryTextReadsBackToItsValue)
{
    const int count = controller->getParameterCount();
    // Pins the parameter count, so adding or removing a parameter means changing this number.
    ASSERT_EQ(count, 914);
    for (const bool deadSpace : {false, true}) {
        setDeadSpaceMode(deadSpace);
        for (int index = 0; index < count; ++index) {
            const Vst::ParameterInfo info = infoAt(index);
            std::vector<double> samples;
            if (info.stepCount > 0) {
                // Stepped parameters are sampled at every step: stepCount 2 gives 0, 0.5 and 1.
                for (int k = 0; k <= info.stepCount; ++k)
                    samples.push_back(static_cast<double>(k) / info.stepCount);
            } else {
                // Continuous parameters get fixed points, including both sides of the 0.78 tempo
                // split.
                samples = {0.0, 0.013, 0.1, 0.25, 1.0 / 3, 0.5, 0.61, 0.7799, 0.78, 0.8, 0.93, 1.0};
            }
            samples.push_back(info.defaultNormalizedValue);
            for (const double v : samples) {
                const std::string shown = textOf(info.id, v);
                const auto back = valueOf(info.id, shown);
                // Every text the controller shows must be accepted back.
                ASSERT_TRUE(back) << "ID " << info.id << " \"" << shown << "\" dead space " << deadSpace;
                // Passes if the read-back value shows the same text, since rounding in the text
                // can move the value, or else lies within 1e-3 of the sample.
                const bool sameText = textOf(info.id, *back) == shown;
                EXPECT_TRUE(sameText || std::fabs(*back - v) <= 1e-3)
                    << "ID " << info.id << " at " << v << " shows \"" << shown << "\", reads back as " << *back
                    << " showing \"" << textOf(info.id, *back) << "\"";
            }
        }
    }
}
