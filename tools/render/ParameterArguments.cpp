/*
 * Turns "NAME=VALUE" arguments into parameter settings using the plug-in's state parameter table.
 * parseParameterSetting splits at the last '=', and findByName resolves the name as a numeric ID
 * or an exact title. The value is then parsed, with on/off words for toggles, and checked against
 * the kind of range the parameter has. On success it is stored both as the plain value and as
 * toNormalized's value. For an unknown name, nearestTitles ranks every table title by edit
 * distance to suggest alternatives; describeRange puts a parameter's accepted values into words
 * for out-of-range messages.
 */
#include "ParameterArguments.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace radiruzadir::vadorudeda::render {
namespace {

using vst3::ParamDesc;

std::string lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Levenshtein distance kept in a single row: row[j] holds the previous row's value until it is
// overwritten, and diagonal carries the previous row's value at j-1. Example: "cat" against "cut"
// gives 1, one substitution.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string formatNumber(double v)
{
    char text[32];
    // %g drops trailing zeros, so 100.0 prints as "100" and 0.1 as "0.1".
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "5 ms" fails. An overflow such as "1e999" sets errno and
    // fails, and "inf" and "nan" fail the finiteness test.
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

const ParamDesc* findByName(const std::string& name)
{
    // A name made only of digits is treated as an ID and never as a title.
    bool digits = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // Up to nine digits always fits in 32 bits, since 999999999 is less than 2^32. A longer run of
    // digits falls through to the title search and finds nothing.
    if (digits && name.size() <= 9) {
        const auto id = static_cast<std::uint32_t>(std::stoul(name));
        if (vst3::stateIndexOf(id) >= 0)
            return &vst3::findParamDesc(id);
        return nullptr;
    }
    for (std::uint32_t id : vst3::kStateParamIds) {
        const ParamDesc& d = vst3::findParamDesc(id);
        // The title must match exactly, including case.
        if (name == d.title)
            return &d;
    }
    return nullptr;
}

}   // namespace

std::vector<std::string> nearestTitles(const std::string& name, std::size_t count)
{
    const std::string wanted = lower(name);
    struct Candidate { std::size_t rank; std::string title; };
    std::vector<Candidate> candidates;
    for (std::uint32_t id : vst3::kStateParamIds) {
        const std::string title = vst3::findParamDesc(id).title;
        const std::string t = lower(title);
        std::size_t rank = editDistance(wanted, t);
        if (!wanted.empty() && t.find(wanted) != std::string::npos)
            rank = std::min<std::size_t>(rank, t.size() - wanted.size()) / 4;   // containing the name: near
        candidates.push_back({rank, title});
    }
    // The stable sort keeps table order among titles of equal rank.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < candidates.size() && i < count; ++i)
        titles.push_back(candidates[i].title);
    return titles;
}

std::string describeRange(std::uint32_t id)
{
    const ParamDesc& d = vst3::findParamDesc(id);
    const std::string unit = d.unit && *d.unit ? std::string(" ") + d.unit : std::string();
    // The order of checks matters: a sync-time parameter is described as one even if it would also
    // pass the later checks.
    if (vst3::isSyncTimeParam(id))
        return "0.1 to " + formatNumber(vst3::syncTimeLimitMs(id)) + " ms, or -1 to -7 for a tempo step (1/64 to 1/1)";
    if (d.isToggle)
        return "0 or 1 (off or on)";
    if (vst3::isOversamplingParam(id))
        return "1, 2, 4 or 8";
    return formatNumber(d.minValue) + " to " + formatNumber(d.maxValue) + unit;
}

bool parseParameterSetting(const std::string& argument, ParameterSetting& setting, std::string& error)
{
    // Splitting at the last '=' lets a title itself contain '='.
    const auto equals = argument.rfind('=');
    if (equals == std::string::npos) {
        error = "--set needs NAME=VALUE, got \"" + argument + "\"";
        return false;
    }
    const std::string name = trim(argument.substr(0, equals));
    // The value is lowercased so that "ON", "True" and "1E2" are all recognised.
    const std::string valueText = lower(trim(argument.substr(equals + 1)));

    const ParamDesc* desc = findByName(name);
    if (!desc) {
        error = "unknown parameter \"" + name + "\"; nearest titles:";
        const auto near = nearestTitles(name, 3);
        for (std::size_t i = 0; i < near.size(); ++i)
            error += (i ? ", \"" : " \"") + near[i] + "\"";
        return false;
    }
    const std::uint32_t id = desc->id;

    double value = 0.0;
    // The on/off words apply only to toggles; any other parameter needs a number.
    if (desc->isToggle && (valueText == "on" || valueText == "true"))
        value = 1.0;
    else if (desc->isToggle && (valueText == "off" || valueText == "false"))
        value = 0.0;
    else if (!parseNumber(valueText, value)) {
        // The message quotes the value as typed, trimmed but not lowercased.
        error = "\"" + std::string(desc->title) + "\": \"" + trim(argument.substr(equals + 1)) + "\" is not a number";
        return false;
    }

    bool inRange = false;
    // Sync time accepts either milliseconds from 0.1 up to the parameter's limit, or a whole tempo
    // step from -1 to -7. Example: -3 passes, -2.5 fails as not whole, and 0.05 fails as below
    // 0.1.
    if (vst3::isSyncTimeParam(id))
        inRange = (value >= 0.1 && value <= vst3::syncTimeLimitMs(id)) ||
                  (value <= -1.0 && value >= -7.0 && value == std::floor(value));
    else if (desc->isToggle)
        inRange = value == 0.0 || value == 1.0;
    else if (vst3::isOversamplingParam(id))
        inRange = value == 1.0 || value == 2.0 || value == 4.0 || value == 8.0;
    else
        inRange = value >= desc->minValue && value <= desc->maxValue;
    if (!inRange) {
        std::ostringstream message;
        message << '"' << desc->title << "\" = " << formatNumber(value) << " is outside its range " << describeRange(id);
        error = message.str();
        return false;
    }

    setting.id = id;
    setting.title = desc->title;
    setting.plain = value;
    // Both forms are kept: plain for messages and normalized for the host calls.
    setting.normalized = vst3::toNormalized(id, value);
    return true;
}

}   // namespace radiruzadir::vadorudeda::render
