// The settings record against its reference layout (tests/data/engine-params.tsv):
// every parameter lands in its own field by its store rule and touches nothing else,
// the fixed fields hold their values, and a fresh record holds every table default.
#include "core/EngineParams.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "EngineParamsLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using radiruzadir::vadorudeda::testdata::FieldRow;
using radiruzadir::vadorudeda::testdata::loadEngineParamsLayout;
using radiruzadir::vadorudeda::testdata::readField;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// The store rules, written out independently of the record's dispatch.
float referencePercent(float v) { return v / 100.0f; }

// Computes the value a field should hold after plain value v is applied, following the row's store
// rule, and returns it as a double so float, int32 and bool fields compare the same way; an
// unknown rule name fails the current test and gives 0.
double expectedContent(const FieldRow& row, float v)
{
    // std::round rounds halves away from zero, so 2.5 gives 3 and -1.5 gives -2, as the
    // StoreRuleCases entries expect.
    const auto nearest = [](double x) { return std::round(x); };
    // NaN is sent to the lower bound explicitly, because std::clamp would pass NaN through
    // unchanged.
    const auto clampNan = [](double x, double lo, double hi) { return std::isnan(x) ? lo : std::clamp(x, lo, hi); };
    if (row.rule == "Plain")
        return v;
    if (row.rule == "Percent")
        return referencePercent(v);
    // Kept separate from Percent because v * 0.01f and v / 100.0f can differ in the last bit; at
    // 5.0 they do, as StoreRuleCases checks.
    if (row.rule == "PercentSingle")
        return v * 0.01f;
    // Clamps to 0..100 in double, narrows to float, then scales: 250 gives 1.0, -5 gives 0, and
    // NaN gives 0.
    if (row.rule == "PercentClamped")
        return static_cast<float>(clampNan(v, 0.0, 100.0)) * 0.01f;
    // NaN fails the comparison and gives 0; 0.49 gives 0 and 0.5 gives 1.
    if (row.rule == "Toggle")
        return v >= 0.5f ? 1.0 : 0.0;
    // Snaps to the factor set 1, 2, 4, 8, taking the largest power of two not above the clamped
    // whole part. For example 3.9 truncates to 3 and gives 2, 7.9 gives 4, and 12 clamps to 8; NaN
    // and infinities give 1.
    if (row.rule == "Factor") {
        if (!std::isfinite(v))
            return 1;
        const int f = static_cast<int>(std::clamp(static_cast<double>(v), 1.0, 8.0));
        return f == 8 ? 8 : f >= 4 ? 4 : f >= 2 ? 2 : 1;
    }
    // The bounds are the layout row's own low and high columns, which
    // RoundedChoicesKeepToTheTableRange ties to the parameter's range. For Easy Algorithm, 60.2
    // rounds to 60 and clamps to 48, and -3 clamps to 1.
    if (row.rule == "RoundClamp")
        return clampNan(nearest(v), row.low, row.high);
    if (row.rule == "Round")
        return std::isnan(v) ? 0.0 : nearest(v);
    // Truncates toward zero: 3.9 gives 3 and -2.5 gives -2, whereas Round would give 4 and -3.
    if (row.rule == "Truncate")
        return std::isnan(v) ? 0.0 : std::trunc(v);
    // Maps 1..16 onto 0..1: 1 gives 0, 16 gives 1, 40 clamps to 1, and NaN gives 0.
    if (row.rule == "SliceRepeat")
        return static_cast<float>(clampNan((v - 1.0f) / 15.0f, 0.0, 1.0));
    // Rounds into 1..3, then shifts to -1..1: 0.2 rounds to 0, clamps to 1 and gives -1; 2.4 gives
    // 0; 9 gives 1.
    if (row.rule == "Direction")
        return clampNan(nearest(v), 1.0, 3.0) - 2.0;
    ADD_FAILURE() << "unknown rule " << row.rule;
    return 0.0;
}

// Reloads the reference layout, together with the record size derived from it, before each test.
class EngineParamsLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rows = loadEngineParamsLayout(recordSize);
        // The row count is pinned, so adding or removing a record field needs the reference table
        // changed in step.
        ASSERT_EQ(rows.size(), 465u);
    }
    std::vector<FieldRow> rows;
    std::size_t recordSize = 0;
};

// Written over the whole record before a store, so that any changed byte outside the target field,
// padding included, shows up.
constexpr unsigned char kSentinel = 0x5A;

}   // namespace

TEST_F(EngineParamsLayout, RecordHasTheReferenceLayout)
{
    // Every offset check below relies on the compiler's layout matching the natural-alignment
    // layout the table predicts; matching sizes is the first sign of that.
    EXPECT_EQ(sizeof(EngineParams), recordSize);
    std::set<std::uint32_t> fieldIds;
    for (const FieldRow& row : rows) {
        if (!row.fixed) {
            // Fixed rows carry no ID and are skipped; a failed insert means one ID feeds two
            // fields.
            EXPECT_TRUE(fieldIds.insert(row.id).second) << "ID " << row.id << " feeds two fields";
        }
    }
    // When every insert succeeds, 461 ID rows leave four fixed rows among the 465.
    EXPECT_EQ(fieldIds.size(), 461u);

    // Every host parameter either has its field or is one of the 69 without one.
    int withoutField = 0;
    // hasEngineField must agree with the table for each state ID; the 461 with a field plus the 69
    // without make all 530 state IDs.
    for (std::uint32_t id : kStateParamIds) {
        EXPECT_EQ(hasEngineField(id), fieldIds.count(id) == 1) << "ID " << id;
        withoutField += fieldIds.count(id) == 0;
    }
    EXPECT_EQ(withoutField, 69);
}

TEST_F(EngineParamsLayout, FreshRecordHoldsFixedValuesAndTableDefaults)
{
    const EngineParams p;
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Fixed float fields are narrowed to float before comparing, because the field stores a
        // float while the table value is a double. Other fields take the table default through the
        // same rule that any store uses.
        const double expected = row.fixed ? static_cast<double>(row.type == "float"
                                                                    ? static_cast<float>(row.fixedValue)
                                                                    : row.fixedValue)
                                          : expectedContent(row, static_cast<float>(defaultPlainValue(row.id)));
        EXPECT_EQ(readField(p, row), expected);
    }
    // A few defaults spelled out.
    EXPECT_EQ(p.easyAlgorithm, 1);
    EXPECT_EQ(p.osGlobal, 1);
    EXPECT_EQ(p.osSat, 1);
    EXPECT_FLOAT_EQ(p.wetMix, 0.7f);
    EXPECT_EQ(p.hostTempo, 120.0f);
    EXPECT_FALSE(p.trueDualLR);
    EXPECT_TRUE(p.monoSafe);
    EXPECT_TRUE(p.phaseGuard);
    EXPECT_FALSE(p.sourceEqToDirect);
}

// Each ID, at several values across and beyond its range, writes its own field by its
// rule and not one byte elsewhere.
TEST_F(EngineParamsLayout, EveryIdLandsInItsFieldAndNowhereElse)
{
    for (const FieldRow& row : rows) {
        if (row.fixed)
            continue;
        SCOPED_TRACE(row.name + " (ID " + std::to_string(row.id) + ")");
        const ParamDesc& d = findParamDesc(row.id);
        // Probes each range end, the default, the midpoint, points 1000 beyond either end, and
        // values on the rounding and toggle thresholds.
        const float values[] = {static_cast<float>(d.minValue), static_cast<float>(d.maxValue),
                                static_cast<float>(d.defaultValue), static_cast<float>((d.minValue + d.maxValue) / 2),
                                static_cast<float>(d.minValue - 1000), static_cast<float>(d.maxValue + 1000),
                                0.49f, 0.5f, 2.5f, -2.5f, 3.9f};
        for (float v : values) {
            // A new record for each value, so that the bytes left by one store cannot hide those
            // of the next.
            EngineParams p;
            std::memset(static_cast<void*>(&p), kSentinel, sizeof p);
            applyParamValue(p, row.id, v);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
            for (std::size_t b = 0; b < sizeof p; ++b) {
                // Every byte outside [offset, offset + size) must still hold the sentinel; ASSERT
                // ends the test at the first stray byte.
                if (b < row.offset || b >= row.offset + row.size) {
                    ASSERT_EQ(bytes[b], kSentinel) << "value " << v << " wrote byte " << b;
                }
            }
            const double content = readField(p, row);
            const double expected = expectedContent(row, v);
            // Both sides are narrowed to float for float fields, since expectedContent computes
            // some rules in double.
            if (row.type == "float")
                EXPECT_EQ(static_cast<float>(content), static_cast<float>(expected)) << "value " << v;
            else
                EXPECT_EQ(content, expected) << "value " << v;
        }
    }
}

// A choice stored as a rounded, clamped whole number is clamped to its parameter's range:
// a table range that grows reaches the engine.
TEST_F(EngineParamsLayout, RoundedChoicesKeepToTheTableRange)
{
    int choices = 0;
    for (const FieldRow& row : rows) {
        // Only the rounded-and-clamped choice rows are checked; their bounds must equal the table
        // range exactly.
        if (row.fixed || row.rule != "RoundClamp")
            continue;
        SCOPED_TRACE(row.name);
        const ParamDesc& d = findParamDesc(row.id);
        EXPECT_EQ(row.low, d.minValue);
        EXPECT_EQ(row.high, d.maxValue);
        ++choices;
    }
    // The count is pinned, so a row that changes rule must change this number too.
    EXPECT_EQ(choices, 28);
}

TEST(EngineParams, IdsWithoutFieldChangeNothing)
{
    // Starts with IDs outside the table: a gap ID, display IDs, IDs past the last parameter and
    // the largest uint32. The state IDs that have no engine field are added after these.
    std::vector<std::uint32_t> ids = {96, 300, 301, 5000, 6203, 6500, 7000, 0xFFFFFFFFu};
    for (std::uint32_t id : kStateParamIds)
        if (!hasEngineField(id))
            ids.push_back(id);
    EXPECT_EQ(ids.size(), 8u + 69u);
    for (std::uint32_t id : ids) {
        EngineParams p;
        std::memset(static_cast<void*>(&p), kSentinel, sizeof p);
        const EngineParams before = p;
        // Zero, one, huge values of either sign and NaN are applied in turn, and none of them may
        // change any byte.
        for (float v : {0.0f, 1.0f, 1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN()})
            applyParamValue(p, id, v);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "ID " << id;
    }
}

TEST(EngineParams, StoreRuleCases)
{
    EngineParams p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct IntCase { std::uint32_t id; float plain; std::int32_t EngineParams::*field; std::int32_t expected; };
    // Oversampling snaps 7.9 to 4 and NaN to 1, and 12 to 8. Comp 2 Model truncates 3.9 to 3 while
    // Post Comp Model rounds it to 4. A half rounds away from zero in both directions (2.5 to 3,
    // -1.5 to -2).
    const IntCase ints[] = {
        {kEasyAlgorithm, 60.2f, &EngineParams::easyAlgorithm, 48},
        {kEasyAlgorithm, -3.0f, &EngineParams::easyAlgorithm, 1},
        {kVoxVoice1Wave, -2.0f, &EngineParams::voxVoice1Wave, 0},
        {kVoxVoice1Wave, 31.0f, &EngineParams::voxVoice1Wave, 29},
        {kComp2Model, 3.9f, &EngineParams::comp2Model, 3},
        {kPostCompModel, 3.9f, &EngineParams::postCompModel, 4},
        {kOSSat, 7.9f, &EngineParams::osSat, 4},
        {kOSSat, nan, &EngineParams::osSat, 1},
        {kOSGlobal, 12.0f, &EngineParams::osGlobal, 8},
        {kOSGlobal, 3.0f, &EngineParams::osGlobal, 2},
        {kVocINHostAux2Source, 2.5f, &EngineParams::vocInHostAux2Source, 3},
        {kVoicesTrackingCharacter, -1.5f, &EngineParams::voicesTrackingCharacter, -2},
    };
    // One record is shared by all cases; each case overwrites only its own field.
    for (const IntCase& c : ints) {
        applyParamValue(p, c.id, c.plain);
        EXPECT_EQ(p.*c.field, c.expected) << "ID " << c.id << " plain " << c.plain;
    }
    struct FloatCase { std::uint32_t id; float plain; float EngineParams::*field; float expected; };
    const FloatCase floats[] = {
        {kTimeSketcherScatterDirection, 0.2f, &EngineParams::timeSketcherScatterDirection, -1.0f},
        {kTimeSketcherScatterDirection, 2.4f, &EngineParams::timeSketcherScatterDirection, 0.0f},
        {kTimeSketcherScatterDirection, 9.0f, &EngineParams::timeSketcherScatterDirection, 1.0f},
        {kSliceRepeat, 1.0f, &EngineParams::sliceRepeat, 0.0f},
        {kSliceRepeat, 16.0f, &EngineParams::sliceRepeat, 1.0f},
        {kSliceRepeat, 40.0f, &EngineParams::sliceRepeat, 1.0f},
        {kVoicesV117SidechainDepth, 250.0f, &EngineParams::voicesV117SidechainDepth, 1.0f},
        {kVoicesV117SidechainDepth, -5.0f, &EngineParams::voicesV117SidechainDepth, 0.0f},
        {kWetMix, 70.0f, &EngineParams::wetMix, 70.0f / 100.0f},
    };
    for (const FloatCase& c : floats) {
        applyParamValue(p, c.id, c.plain);
        EXPECT_EQ(p.*c.field, c.expected) << "ID " << c.id << " plain " << c.plain;
    }
    // The six single-precision percentages multiply by 0.01f; elsewhere it is a division.
    applyParamValue(p, kReverbAPanorama, 5.0f);
    applyParamValue(p, kWetMix, 5.0f);
    EXPECT_EQ(p.reverbAPanorama, 5.0f * 0.01f);
    EXPECT_EQ(p.wetMix, 5.0f / 100.0f);
    // At 5 the float product and the float quotient differ, which is what tells the two percent
    // rules apart.
    EXPECT_NE(p.reverbAPanorama, p.wetMix);
}
