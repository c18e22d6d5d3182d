// Parameter settings given on the command line as "NAME=VALUE": NAME is a parameter ID
// or its exact title, VALUE a plain value in the parameter's own unit. Resolved against
// the plug-in's parameter table, with the nearest titles suggested for unknown names
// and the range stated for values outside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::render {

struct ParameterSetting
{
    std::uint32_t id = 0;
    std::string title;
    double plain = 0.0;
    double normalized = 0.0;
};

// Resolves one "NAME=VALUE" argument. On failure returns false with a one-line reason.
bool parseParameterSetting(const std::string& argument, ParameterSetting& setting, std::string& error);

// Up to `count` titles closest to `name` (case-insensitive edit distance; titles that
// contain the name come first).
std::vector<std::string> nearestTitles(const std::string& name, std::size_t count);

// The accepted range of a parameter in words, e.g. "0 to 100 %".
std::string describeRange(std::uint32_t id);

}   // namespace radiruzadir::vadorudeda::render
