// The reference parameter table (tests/data/parameters.tsv), read for comparisons.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testdata {

// One row of the reference table, with the fields in column order: id, title, unit, minimum,
// maximum, default and the toggle flag.
struct ParameterRow
{
    std::uint32_t id;
    std::string title;
    std::string unit;
    double minValue;
    double maxValue;
    double defaultValue;
    bool isToggle;
};

// Reads every data row in file order. It throws std::runtime_error when the file cannot be opened,
// and std::stoul or std::stod throw on a non-numeric number field.
inline std::vector<ParameterRow> loadParameterRows()
{
    std::ifstream in(TEST_DATA_DIR "/parameters.tsv");
    if (!in)
        throw std::runtime_error("cannot open parameters.tsv");
    std::vector<ParameterRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t'))
            fields.push_back(field);
        // Missing trailing columns become empty strings, so a six-column row reads as not a
        // toggle.
        while (fields.size() < 7)
            fields.emplace_back();
        // The toggle flag is set only by exactly "yes".
        rows.push_back({static_cast<std::uint32_t>(std::stoul(fields[0])), fields[1], fields[2], std::stod(fields[3]),
                        std::stod(fields[4]), std::stod(fields[5]), fields[6] == "yes"});
    }
    return rows;
}

}   // namespace radiruzadir::vadorudeda::testdata
