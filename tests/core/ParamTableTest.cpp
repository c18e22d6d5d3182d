/*
 * Checks the parameter table against the reference rows: 530 host parameters in ascending state
 * order, each with its title, unit, range, default and toggle flag. State index lookups are
 * checked in both directions. Table slots hold the IDs up to 442 first, then the 6000-range IDs in
 * six fixed runs, then empty entries. Also checked are the gaps in the ID space, the fallback for
 * unknown IDs, toggle ranges and counts, and the named ID constants.
 */
#include "core/ParamTable.h"
#include "ParamIdTitles.h"
#include "support/ParameterTableData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace radiruzadir::vadorudeda::vst3;
using radiruzadir::vadorudeda::testdata::loadParameterRows;

TEST(ParamTable, EveryRowMatchesTheReferenceTable)
{
    const auto rows = loadParameterRows();
    ASSERT_EQ(rows.size(), 530u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("ID " + std::to_string(rows[i].id));
        // The reference rows come in state order, so row i must be state index i in both
        // directions.
        ASSERT_EQ(kStateParamIds[i], rows[i].id);
        const ParamDesc& d = findParamDesc(rows[i].id);
        EXPECT_EQ(d.id, rows[i].id);
        EXPECT_STREQ(d.title, rows[i].title.c_str());
        ASSERT_NE(d.unit, nullptr);
        EXPECT_STREQ(d.unit, rows[i].unit.c_str());
        EXPECT_EQ(d.minValue, rows[i].minValue);
        EXPECT_EQ(d.maxValue, rows[i].maxValue);
        EXPECT_EQ(d.defaultValue, rows[i].defaultValue);
        EXPECT_EQ(d.isToggle, rows[i].isToggle);
        EXPECT_EQ(stateIndexOf(d.id), static_cast<int>(i));
        EXPECT_EQ(&paramAtStateIndex(static_cast<int>(i)), &d);
    }
}

TEST(ParamTable, SlotsFollowTheFixedRunsThenZeros)
{
    std::vector<std::uint32_t> expected;
    for (std::uint32_t id : kStateParamIds)
        if (id <= 442)
            expected.push_back(id);
    ASSERT_EQ(expected.size(), 358u);
    // The runs are not in ascending order: 6042..6051 comes before 6000..6041, and 6155..6162
    // before 6137..6154.
    const std::pair<std::uint32_t, std::uint32_t> runs[] = {
        {6042, 6051}, {6000, 6041}, {6052, 6136}, {6155, 6162}, {6137, 6154}, {6163, 6202}};
    for (auto [first, last] : runs)
        for (std::uint32_t id : kStateParamIds)
            if (id >= first && id <= last)
                expected.push_back(id);
    ASSERT_EQ(expected.size(), 530u);
    for (size_t slot = 0; slot < 530; ++slot)
        EXPECT_EQ(kParamDescs[slot].id, expected[slot]) << "slot " << slot;
    // Every slot past the 530 used ones must be entirely zero, with null title and unit.
    for (size_t slot = 530; slot < kParamDescs.size(); ++slot) {
        const ParamDesc& d = kParamDescs[slot];
        EXPECT_TRUE(d.id == 0 && d.title == nullptr && d.unit == nullptr && d.minValue == 0 && d.maxValue == 0 &&
                    d.defaultValue == 0 && !d.isToggle)
            << "slot " << slot;
    }
}

TEST(ParamTable, StateOrderIsStrictlyAscendingAndCoversTheSlots)
{
    for (size_t i = 1; i < kStateParamIds.size(); ++i)
        EXPECT_LT(kStateParamIds[i - 1], kStateParamIds[i]);
    std::set<std::uint32_t> slotIds;
    for (size_t slot = 0; slot < 530; ++slot)
        slotIds.insert(kParamDescs[slot].id);
    EXPECT_EQ(slotIds, std::set<std::uint32_t>(kStateParamIds.begin(), kStateParamIds.end()));
    EXPECT_EQ(kStateParamIds.front(), 0u);
    EXPECT_EQ(kStateParamIds.back(), 6202u);
}

TEST(ParamTable, IdSpaceIsTheParametersAndTheListedGaps)
{
    const std::pair<std::uint32_t, std::uint32_t> gaps[] = {
        {96, 96},     {205, 206},   {271, 349},   {397, 399},   {443, 5999},  {6029, 6029}, {6055, 6060},
        {6146, 6146}, {6153, 6153}, {6173, 6175}, {6178, 6178}, {6181, 6195}, {6197, 6199}};
    auto inGap = [&](std::uint32_t id) {
        return std::any_of(std::begin(gaps), std::end(gaps), [id](auto g) { return id >= g.first && id <= g.second; });
    };
    // An ID up to 6202 has a state index exactly when it lies outside every listed gap.
    for (std::uint32_t id = 0; id <= 6202; ++id)
        EXPECT_NE(stateIndexOf(id) >= 0, inGap(id)) << id;
    // The display parameters of the controller are not host parameters of the table.
    for (std::uint32_t id : {300u, 322u, 5000u, 5396u, 6230u, 6231u, 6500u, 6501u})
        EXPECT_EQ(stateIndexOf(id), -1) << id;
}

TEST(ParamTable, UnknownIdsFallBackToTheFirstEntry)
{
    // Unknown IDs get slot 0, so callers receive Wet Mix's range and its default of 70 rather than
    // an error.
    for (std::uint32_t id : {96u, 7000u, 300u, 5000u, 0xFFFFFFFFu}) {
        const ParamDesc& d = findParamDesc(id);
        EXPECT_EQ(&d, &kParamDescs[0]);
        EXPECT_STREQ(d.title, "Wet Mix");
        EXPECT_EQ(defaultPlainValue(id), 70.0);
    }
}

TEST(ParamTable, TogglesChoicesAndDefaults)
{
    int toggles = 0;
    for (std::uint32_t id : kStateParamIds) {
        const ParamDesc& d = findParamDesc(id);
        SCOPED_TRACE(d.title);
        if (d.isToggle) {
            ++toggles;
            EXPECT_EQ(d.minValue, 0.0);
            EXPECT_EQ(d.maxValue, 1.0);
            EXPECT_TRUE(d.defaultValue == 0.0 || d.defaultValue == 1.0);
        }
        // Every range is strictly increasing and contains its default, toggles included.
        EXPECT_LT(d.minValue, d.maxValue);
        EXPECT_GE(d.defaultValue, d.minValue);
        EXPECT_LE(d.defaultValue, d.maxValue);
    }
    // The toggle count is pinned, so changing a flag in the table must update this number.
    EXPECT_EQ(toggles, 114);

    // Linear search by title that returns nullptr when no parameter has that title.
    auto byTitle = [](const char* title) -> const ParamDesc* {
        for (std::uint32_t id : kStateParamIds)
            if (std::string(findParamDesc(id).title) == title)
                return &findParamDesc(id);
        return nullptr;
    };
    const ParamDesc* algorithm = byTitle("Easy Algorithm");
    ASSERT_NE(algorithm, nullptr);
    EXPECT_EQ(algorithm->minValue, 1.0);
    EXPECT_EQ(algorithm->maxValue, 48.0);
    const ParamDesc* wave = byTitle("Vox Voice 1 Wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->minValue, 0.0);
    EXPECT_EQ(wave->maxValue, 29.0);
}

// The named IDs cannot drift from the table: each names the parameter whose title it was
// made from, and together they name every parameter once.
TEST(ParamTable, EveryNamedIdIsTheTableEntryWithItsTitle)
{
    std::set<std::uint32_t> named;
    for (const auto& [id, title] : paramidtest::kNamedIds) {
        SCOPED_TRACE(title);
        ASSERT_GE(stateIndexOf(id), 0);
        EXPECT_STREQ(findParamDesc(id).title, title);
        EXPECT_TRUE(named.insert(id).second);
    }
    // Unique IDs, each with a state index, numbering kParamCount, mean that every parameter is
    // named exactly once.
    EXPECT_EQ(named.size(), static_cast<std::size_t>(kParamCount));
}
