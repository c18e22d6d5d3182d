// dovidar-inspect, run as a user runs it: every parameter's default is printed as its
// plain value (or its own text), the hidden ones included.
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>

namespace model = radiruzadir::vadorudeda::vst3;

TEST(InspectTool, PrintsPlainDefaultsOfHiddenParameters)
{
    const std::string command = std::string("\"") + DOVIDAR_INSPECT_PATH + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ASSERT_EQ(pclose(pipe), 0) << output;

    // Lines "  id  title  unit  default  steps  flags"; the default is the token before
    // the step count. Hidden parameters whose default is a number show the table's
    // plain default.
    int checked = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" hidden") == std::string::npos)
            continue;
        unsigned id = 0;
        if (std::sscanf(line.c_str(), " %u", &id) != 1 || model::stateIndexOf(id) < 0)
            continue;
        std::istringstream tokens(line.substr(0, std::min(line.find(" automate"), line.find(" hidden"))));
        std::string token, shown, steps;
        while (tokens >> token) {
            shown = steps;
            steps = token;
        }
        char* end = nullptr;
        const double value = std::strtod(shown.c_str(), &end);
        if (end == shown.c_str() || *end != '\0')
            continue;   // a text of its own ("Off", a note name)
        SCOPED_TRACE(line);
        EXPECT_NEAR(value, model::defaultPlainValue(id), 0.006);
        ++checked;
    }
    EXPECT_GE(checked, 10);
}
