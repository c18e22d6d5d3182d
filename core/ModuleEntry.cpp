// Module entry points. Hosts on Linux call ModuleEntry/ModuleExit with the handle of
// the loaded library; InitDll/ExitDll are the same logic under the Windows names.
// The first entry runs the registered module initialisers (they start VSTGUI), and
// sets VSTGUI's resource base path to the bundle's resource folder; the last exit
// lets go of the editors' X connection and runs the terminators.

#include "ModulePaths.h"
#include "../editor/DisplayConnectionHold.h"

#include "pluginterfaces/base/fplatform.h"
#include "public.sdk/source/main/moduleinit.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"

#include <dlfcn.h>
#include <string>

bool InitModule();
bool DeinitModule();

extern "C" {
// Read by the SDK (getPlatformModuleHandle) and by VSTGUI's initialiser.
SMTG_EXPORT_SYMBOL void* moduleHandle = nullptr;
}

namespace radiruzadir::vadorudeda::vst3 {
namespace {

int gUseCount = 0;

std::string thisModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&thisModulePath), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

// Registered after VSTGUI's own initialiser, which creates the platform factory.
Steinberg::ModuleInitializer setResourceBasePath(
    [] {
        if (const auto* linux = VSTGUI::getPlatformFactory().asLinuxFactory())
            linux->setResourcePath(resourceBasePathFor(thisModulePath()));
    },
    Steinberg::DefaultModulePriority + 1);

bool enterModule(void* handle)
{
    if (++gUseCount != 1)
        return true;
    moduleHandle = handle;
    if (!InitModule()) {
        gUseCount = 0;
        moduleHandle = nullptr;
        return false;
    }
    return true;
}

bool exitModule()
{
    if (gUseCount <= 0)
        return false;
    if (--gUseCount != 0)
        return true;
    releaseDisplayConnection();
    const bool ok = DeinitModule();
    moduleHandle = nullptr;
    return ok;
}

// Our own library handle when a host calls the Windows-named entry without one.
void* ownLibraryHandle()
{
    const std::string path = thisModulePath();
    if (path.empty())
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);   // the host's own reference keeps the library loaded
    return handle;
}

}   // namespace
}   // namespace radiruzadir::vadorudeda::vst3

using namespace radiruzadir::vadorudeda::vst3;

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
    return enterModule(sharedLibraryHandle ? sharedLibraryHandle : ownLibraryHandle());
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    return exitModule();
}

SMTG_EXPORT_SYMBOL bool InitDll()
{
    return enterModule(ownLibraryHandle());
}

SMTG_EXPORT_SYMBOL bool ExitDll()
{
    return exitModule();
}

}   // extern "C"
