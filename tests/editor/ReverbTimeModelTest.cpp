// The reverb field's time model and typed entry, without a window: the time axis and
// its inverse, the finish-tail model and its inverse, the timeline worked out from the
// parameters, the panel geometry at any size, and the parse rules of a typed value.
#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamTable.h"
#include "editor/NumericEntry.h"
#include "editor/ReverbTimeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

using namespace radiruzadir::vadorudeda::vst3;

TEST(ReverbTimeModel, TimeAxisAndItsInverseRoundTrip)
{
    for (const double end : {5.0, 23.18, 41.0}) {
        const TimeAxis axis{178.0, 942.0, end};
        EXPECT_DOUBLE_EQ(axis.toX(0.0), 178.0);
        EXPECT_NEAR(axis.toX(end), 942.0, 1e-9);
        // Logarithmic above 60 ms: 60 ms lies at log(2) / log(1 + end / 60 ms) of the width.
        EXPECT_NEAR((axis.toX(0.06) - 178.0) / 764.0, std::log(2.0) / std::log1p(end / 0.06), 1e-12);
        for (const double t : {0.0, 0.0005, 0.018, 0.06, 0.26, 1.0, 4.2, end}) {
            if (t > end)
                continue;
            EXPECT_NEAR(axis.toTime(axis.toX(t)), t, 1e-9 * std::max(t, 1.0)) << "t " << t << " end " << end;
        }
        for (const double x : {178.0, 300.5, 611.0, 941.0})
            EXPECT_NEAR(axis.toX(axis.toTime(x)), x, 1e-9) << x;
        // Outside the axis: its ends; negative times sit at 0.
        EXPECT_DOUBLE_EQ(axis.toTime(100.0), 0.0);
        EXPECT_NEAR(axis.toTime(2000.0), end, 1e-9);
        EXPECT_DOUBLE_EQ(axis.toX(-1.0), 178.0);
    }
    // An axis without width still gives finite times.
    const TimeAxis flat{178.0, 178.0, 5.0};
    for (const double x : {0.0, 178.0, 179.0, 1e6})
        EXPECT_TRUE(std::isfinite(flat.toTime(x))) << x;
}

TEST(ReverbTimeModel, FinishTailModelAndItsInverse)
{
    // "Long" reaches 32 s at full size and 7 s at none.
    EXPECT_NEAR(finishTailSeconds(2, 1.0), 32.0, 1e-12);
    EXPECT_NEAR(finishTailSeconds(2, 0.0), 7.0, 1e-12);
    for (int algorithm = 0; algorithm < 6; ++algorithm) {
        for (const double size : {0.0, 0.1, 0.5, 0.72, 1.0})
            EXPECT_NEAR(finishSizeForTail(algorithm, finishTailSeconds(algorithm, size)), size, 1e-12)
                << algorithm << " " << size;
        EXPECT_DOUBLE_EQ(finishSizeForTail(algorithm, 0.5), 0.0);
        EXPECT_DOUBLE_EQ(finishSizeForTail(algorithm, 100.0), 1.0);
    }
    EXPECT_EQ(finishAlgorithmIndex(1.0), 0);
    EXPECT_EQ(finishAlgorithmIndex(6.4), 5);
    EXPECT_EQ(finishAlgorithmIndex(-3.0), 0);
    EXPECT_EQ(finishAlgorithmIndex(9.0), 5);
}

TEST(ReverbTimeModel, TimelineFromTheParameters)
{
    // Normalized values by ID; every other parameter at its default.
    const auto timelineOf = [](std::map<std::uint32_t, double> values) {
        return reverbTimeline([&](std::uint32_t id) {
            if (auto it = values.find(id); it != values.end())
                return it->second;
            return id == 5393 ? 0.12 : toNormalized(id, defaultPlainValue(id));
        });
    };

    const ReverbTimeline defaults = timelineOf({});
    EXPECT_DOUBLE_EQ(defaults.bpm, 120.0);
    EXPECT_NEAR(defaults.preDelayA, 0.018, 1e-9);
    EXPECT_NEAR(defaults.preDelayB, 0.028, 1e-9);
    EXPECT_NEAR(defaults.tailA, 5.5, 1e-9);
    EXPECT_NEAR(defaults.tailB, 7.0 + 25.0 * std::pow(0.72, 1.52), 1e-6);   // "Long" at 72 %
    EXPECT_NEAR(defaults.erEnd, (1.85 * 0.62 + 0.48) * 0.3 * 0.52 + 0.018 + 0.025, 1e-6);
    EXPECT_NEAR(defaults.axisEnd, defaults.tailB + defaults.preDelayB + 1.0, 1e-9);

    // A tempo step of the pre-delay: 1 beat (step 5, "1/4") at 120 bpm is 0.5 s; a tempo
    // display of 0 reads as 30 bpm, 2 s per beat.
    EXPECT_NEAR(timelineOf({{kReverbPreDelay, toNormalized(kReverbPreDelay, -5.0)}}).preDelayA, 0.5, 1e-9);
    const ReverbTimeline slow =
        timelineOf({{kReverbPreDelay, toNormalized(kReverbPreDelay, -5.0)}, {kParamReverbHostTempo, 0.0}});
    EXPECT_DOUBLE_EQ(slow.bpm, 30.0);
    EXPECT_NEAR(slow.preDelayA, 2.0, 1e-9);
    EXPECT_NEAR(
        timelineOf({{kReverbPreDelay, toNormalized(kReverbPreDelay, -7.0)}, {kParamReverbHostTempo, 1.0}}).preDelayA,
        60.0 / 400.0 * 4.0, 1e-9);

    // No early timeline: the reflections end 25 ms after the pre-delay.
    const ReverbTimeline tight = timelineOf({{kEarlyTimeline, 0.0}});
    EXPECT_NEAR(tight.erEnd, tight.preDelayA + 0.025, 1e-12);

    // The longest finish tail sets the axis; short tails leave it at 5 s.
    const ReverbTimeline longest = timelineOf({{kFinishReverbSize, 1.0}, {kFinishReverbPreDelay, 1.0}});
    EXPECT_NEAR(longest.tailB, 32.0, 1e-9);
    EXPECT_NEAR(longest.axisEnd, 32.0 + longest.preDelayB + 1.0, 1e-9);
    const ReverbTimeline shortest = timelineOf({{kFinishReverbAlgorithm, toNormalized(kFinishReverbAlgorithm, 6.0)},
                                                {kFinishReverbSize, 0.0},
                                                {kLateTailTime, 0.0}});
    EXPECT_DOUBLE_EQ(shortest.axisEnd, 5.0);
}

TEST(ReverbTimeModel, GeometryFitsAnySize)
{
    const ReverbFieldGeometry full = ReverbFieldGeometry::fit(1337.0, 470.0);
    EXPECT_DOUBLE_EQ(full.scale, 1.0);
    EXPECT_DOUBLE_EQ(full.plotRight() - full.plotLeft(), 1337.0 - 356.0);
    EXPECT_DOUBLE_EQ(full.plotHeight(), 258.0);
    EXPECT_DOUBLE_EQ(full.baseline(), 470.0 - 150.0);
    // Larger views keep the scale and widen the plot.
    EXPECT_DOUBLE_EQ(ReverbFieldGeometry::fit(1600.0, 500.0).scale, 1.0);
    // The editor's panel (1122 x 394): the whole layout, scaled down, never stretched.
    const ReverbFieldGeometry panel = ReverbFieldGeometry::fit(1122.0, 394.0);
    EXPECT_NEAR(panel.scale, 394.0 / 470.0, 1e-12);
    EXPECT_GE(panel.width, 1337.0);
    EXPECT_NEAR(panel.height, 470.0, 1e-9);
    // Degenerate sizes: a plot of at least one pixel, finite everywhere.
    for (const auto& [w, h] : {std::pair{356.0, 144.0}, {0.0, 0.0}, {1.0, 1.0}, {5000.0, 2.0}}) {
        const ReverbFieldGeometry g = ReverbFieldGeometry::fit(w, h);
        EXPECT_GT(g.scale, 0.0);
        EXPECT_GE(g.plotHeight(), 1.0);
        EXPECT_GE(g.plotRight() - g.plotLeft(), 1.0);
        EXPECT_TRUE(std::isfinite(g.axis(25.0).toTime(g.plotLeft() + 3.0)));
    }
    // A geometry given margins larger than itself keeps a one-pixel plot.
    ReverbFieldGeometry cramped;
    cramped.width = 356.0;
    cramped.height = 144.0;
    EXPECT_DOUBLE_EQ(cramped.plotHeight(), 1.0);
    EXPECT_DOUBLE_EQ(cramped.plotRight() - cramped.plotLeft(), 1.0);
}

TEST(NumericEntry, ParsesNumbersWithTheParameterUnit)
{
    struct Case
    {
        std::uint32_t id;
        const char* text;
        std::optional<double> plain;   // nothing: refused
    };
    const Case cases[] = {
        {149, "250,5 ms", 250.5},   // comma as decimal separator, blank, the unit
        {149, "250.5", 250.5},
        {149, "  250.5ms", 250.5},
        {149, "+300", 300.0},
        {149, "2.5e2", 250.0},
        {149, "250,5 sec", std::nullopt},   // wrong unit
        {149, "250,5 ms ", std::nullopt},   // trailing blank after the unit
        {149, "250,5 MS", std::nullopt},    // the unit is case-sensitive
        {149, "ms", std::nullopt},
        {149, "", std::nullopt},
        {149, nullptr, std::nullopt},
        {149, "inf", std::nullopt},
        {149, "nan ms", std::nullopt},
        {149, "1e999", std::nullopt},
        {149, "abc", std::nullopt},
        {149, "9999", 1800.0},   // clamped to the range
        {149, "-5 ms", 10.0},
        {118, "40.4", 32.0},   // "ER Points": clamped, then a whole count
        {118, "3.6", 4.0},
        {118, "3.4", 3.0},
        {116, "2,25 s", 2.25},
        {121, "62 %", 62.0},
        {6034, "-12.5 %", -12.5},
    };
    for (const Case& c : cases) {
        const auto normalized = parseNumericEntry(c.text, c.id);
        const std::string shown = c.text ? c.text : "(null)";
        ASSERT_EQ(normalized.has_value(), c.plain.has_value()) << c.id << " \"" << shown << "\"";
        if (c.plain) {
            EXPECT_NEAR(toPlain(c.id, *normalized), *c.plain, 1e-6) << c.id << " \"" << shown << "\"";
        }
    }
}
