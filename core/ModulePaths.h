// Where the bundle keeps its resources, derived from the module file's path.
#pragma once

#include <string>

namespace radiruzadir::vadorudeda::vst3 {

// The module file's path without its last two components, followed by "Resources":
// ".../X.vst3/Contents/x86_64-linux/X.so" -> ".../X.vst3/Contents/Resources/".
inline std::string resourceBasePathFor(const std::string& modulePath)
{
    std::string path = modulePath;
    for (int i = 0; i < 2; ++i) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return "Resources/";
        path.erase(slash);
    }
    return path + "/Resources/";
}

}   // namespace radiruzadir::vadorudeda::vst3
