// The reference layout of the settings record (tests/data/engine-params.tsv): its
// fields in order with type, parameter ID or fixed value, store rule and held range, and
// their offsets under natural alignment. Also compares two records field by field (padding
// bytes between fields carry no value).
#pragma once

#include "core/EngineParams.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testdata {

struct FieldRow
{
    std::string name;
    std::string type;   // float, int32, bool
    bool fixed = false;
    std::uint32_t id = 0;
    std::string rule;
    int low = 0;
    int high = 0;
    double fixedValue = 0.0;
    // The range the engine holds the field in: none, the parameter's range, or its own.
    enum class Held { No, ParamRange, Own } held = Held::No;
    double heldLow = 0.0;   // Own: engine units
    double heldHigh = 0.0;
    std::size_t offset = 0;   // natural-alignment layout, computed
    std::size_t size = 0;
};

inline std::vector<FieldRow> loadEngineParamsLayout(std::size_t& recordSize)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/engine-params.tsv");
    if (!in)
        throw std::runtime_error("cannot open engine-params.tsv");
    std::vector<FieldRow> rows;
    std::string line;
    std::size_t offset = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            f.push_back(cell);
        f.resize(8);
        FieldRow row;
        row.name = f[0];
        row.type = f[1];
        row.fixed = f[2] == "fixed";
        if (row.fixed)
            row.fixedValue = std::stod(f[6]);
        else
            row.id = static_cast<std::uint32_t>(std::stoul(f[2]));
        row.rule = f[3];
        if (!f[4].empty())
            row.low = std::stoi(f[4]);
        if (!f[5].empty())
            row.high = std::stoi(f[5]);
        if (f[7] == "range") {
            row.held = FieldRow::Held::ParamRange;
        } else if (const auto dots = f[7].find(".."); dots != std::string::npos) {
            row.held = FieldRow::Held::Own;
            row.heldLow = std::stod(f[7].substr(0, dots));
            row.heldHigh = std::stod(f[7].substr(dots + 2));
        }
        row.size = row.type == "bool" ? 1 : 4;
        offset = (offset + row.size - 1) / row.size * row.size;
        row.offset = offset;
        offset += row.size;
        rows.push_back(row);
    }
    recordSize = (offset + 3) / 4 * 4;
    return rows;
}

inline double readField(const vst3::EngineParams& p, const FieldRow& row)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p) + row.offset;
    if (row.type == "float") {
        float v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    if (row.type == "int32") {
        std::int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    return bytes[0];
}

// True when every field of the two records holds the same bytes.
inline bool sameFields(const vst3::EngineParams& a, const vst3::EngineParams& b)
{
    static const std::vector<FieldRow> rows = [] {
        std::size_t size = 0;
        return loadEngineParamsLayout(size);
    }();
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (const FieldRow& row : rows)
        if (std::memcmp(x + row.offset, y + row.offset, row.size) != 0)
            return false;
    return !rows.empty();
}

}   // namespace radiruzadir::vadorudeda::testdata
