// dovidar-inspect: loads a VST 3 bundle as a host does and prints its factory, classes,
// buses and parameters.
//
//   dovidar-inspect [bundle.vst3]     (default: the bundle built alongside)

#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <cstdio>
#include <string>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

// Any bus type other than kMain, including unexpected values, is labelled "aux".
const char* busTypeName(int32 type)
{
    return type == Vst::kMain ? "main" : "aux";
}

// Prints one line per bus of the given media type and direction; a bus whose info cannot be read
// is skipped without a line. A channel count of 1 drops the plural "s", and ", active" appears
// only for buses flagged active by default.
void printBuses(Vst::IComponent& component, Vst::MediaType media, Vst::BusDirection dir, const char* label)
{
    for (int32 i = 0; i < component.getBusCount(media, dir); ++i) {
        Vst::BusInfo info{};
        if (component.getBusInfo(media, dir, i, info) != kResultOk)
            continue;
        std::printf("  %-6s %-5s #%d \"%s\" %s, %d channel%s%s\n", label, media == Vst::kAudio ? "audio" : "event", i,
                    toUtf8(info.name).c_str(), busTypeName(info.busType), info.channelCount,
                    info.channelCount == 1 ? "" : "s", (info.flags & Vst::BusInfo::kDefaultActive) ? ", active" : "");
    }
}

// A parameter object without a plain range of its own (some hidden ones) shows its
// normalized value as the SDK's default text, four decimals; such a value is printed as
// the plain value of the parameter's range instead, as the range parameters show theirs.
std::string defaultText(Vst::IEditController& controller, const Vst::ParameterInfo& info)
{
    Vst::String128 text{};
    // A refused conversion returns an empty string, which prints as a blank default column.
    if (controller.getParamStringByValue(info.id, info.defaultNormalizedValue, text) != kResultOk)
        return {};
    const std::string shown = toUtf8(text);
    char normalized[32];
    std::snprintf(normalized, sizeof normalized, "%.4f", info.defaultNormalizedValue);
    namespace model = radiruzadir::vadorudeda::vst3;
    // The swap is tried only for parameters in the model's state table whose text is exactly the
    // normalized value to four decimals; any other text is printed as the plug-in gave it.
    if (model::stateIndexOf(info.id) < 0 || shown != normalized)
        return shown;
    const model::ParamDesc& desc = model::findParamDesc(info.id);
    // A 0 to 1 range keeps the shown text. Otherwise, e.g. "0.5000" on a parameter whose range is
    // 0 to 100, it is replaced by toPlain's value printed with two decimals.
    if (desc.minValue == 0.0 && desc.maxValue == 1.0)
        return shown;
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.2f", model::toPlain(info.id, info.defaultNormalizedValue));
    return plain;
}

}   // namespace

int main(int argc, char** argv)
{
    // Only the first argument is used; any further arguments are ignored.
    const std::string bundle = argc > 1 ? argv[1] : defaultBundlePath();
    std::string error;
    auto module = PluginModule::load(bundle, error);
    // A load failure prints to stderr and exits with status 1 before anything else is listed.
    if (!module) {
        std::fprintf(stderr, "dovidar-inspect: %s\n", error.c_str());
        return 1;
    }
    std::printf("module: %s\n", module->path().c_str());

    PFactoryInfo factoryInfo{};
    // The result is not checked; if the call writes nothing, the zero-initialised fields print as
    // empty strings and flags 0x0.
    module->factory()->getFactoryInfo(&factoryInfo);
    std::printf("factory: vendor \"%s\", url \"%s\", email \"%s\", flags 0x%x\n", factoryInfo.vendor, factoryInfo.url,
                factoryInfo.email, factoryInfo.flags);

    // Class details come only through IPluginFactory2. When the factory lacks that interface,
    // every index is skipped and no class lines appear.
    auto factory2 = U::cast<IPluginFactory2>(module->factory());
    for (int32 i = 0; i < module->factory()->countClasses(); ++i) {
        PClassInfo2 info{};
        if (!factory2 || factory2->getClassInfo2(i, &info) != kResultOk)
            continue;
        // Zero-filled room for the class ID's text plus its terminator.
        char cid[33] = {};
        FUID(info.cid).toString(cid);
        std::printf("class %d: \"%s\" category \"%s\" subcategories \"%s\" version \"%s\" sdk \"%s\" flags 0x%x cid %s\n",
                    i, info.name, info.category, info.subCategories, info.version, info.sdkVersion, info.classFlags,
                    cid);
    }

    auto plugin = HostedPlugin::create(*module, error);
    if (!plugin) {
        std::fprintf(stderr, "dovidar-inspect: %s\n", error.c_str());
        return 1;
    }
    // Lists audio inputs, audio outputs and event inputs; event outputs are not printed.
    std::printf("buses:\n");
    auto& component = *plugin->component();
    printBuses(component, Vst::kAudio, Vst::kInput, "input");
    printBuses(component, Vst::kAudio, Vst::kOutput, "output");
    printBuses(component, Vst::kEvent, Vst::kInput, "input");
    std::printf("latency: %u samples\n", plugin->processor()->getLatencySamples());

    auto* controller = plugin->controller();
    const int32 count = controller->getParameterCount();
    std::printf("parameters: %d\n", count);
    std::printf("  %6s  %-40s %-8s %8s %6s %s\n", "id", "title", "unit", "default", "steps", "flags");
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        // The default column uses defaultText, so some hidden parameters show a plain value
        // instead of the normalized text.
        const std::string display = defaultText(*controller, info);
        // Each flag brings its own leading space, so the string follows the steps column directly
        // and stays empty when no flag is set.
        std::string flags;
        if (info.flags & Vst::ParameterInfo::kCanAutomate)
            flags += " automate";
        if (info.flags & Vst::ParameterInfo::kIsReadOnly)
            flags += " read-only";
        if (info.flags & Vst::ParameterInfo::kIsHidden)
            flags += " hidden";
        if (info.flags & Vst::ParameterInfo::kIsList)
            flags += " list";
        if (info.flags & Vst::ParameterInfo::kIsBypass)
            flags += " bypass";
        std::printf("  %6u  %-40s %-8s %8s %6d%s\n", info.id, toUtf8(info.title).c_str(), toUtf8(info.units).c_str(),
                    display.c_str(), info.stepCount, flags.c_str());
    }
    return 0;
}
