#include "ResidentTextLibraries.h"

#include <dlfcn.h>

namespace radiruzadir::vadorudeda::vst3 {

void keepTextLibrariesLoaded()
{
    // Every library of the module's that registers types with GLib (GLib's own libraries
    // already stay loaded).
    static constexpr const char* kLibraries[] = {
        "libpango-1.0.so.0",
        "libpangoft2-1.0.so.0",
        "libpangocairo-1.0.so.0",
    };
    for (const char* library : kLibraries) {
        // Marks the loaded library as never to be unloaded; the reference taken here is
        // given back at once (the mark stays).
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
