// The cases the click survey measures: a control of the host's table, the settings that
// make the stage it belongs to sound on the tone, and the two ends it moves between.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace survey {

using Settings = std::vector<std::pair<std::string, double>>;

struct Case
{
    const char* name;
    Settings setup;        // on top of wetPathOnly()
    std::string control;   // the control moved (a toggle moves between 0 and 1)
    double from, to;
    double toneHz = 200.0;
    bool opposite = false;   // the right input inverted
};

// The wet path alone with no stage sounding until a case switches its own on.
const Settings& wetPathOnly();
const std::vector<Case>& cases();

}   // namespace survey
