// The Easy layer's view of the module state: plain values, the Easy mode, the selected
// algorithm, and the values it keeps between edits.

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamGroups.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

double EasyLayer::plain(std::uint32_t id)
{
    return toPlain(id, value(id));
}

// "Micro Blast Mode" wins over "Dead Space Mode" should both be on.
EasyLayer::Mode EasyLayer::mode()
{
    if (on(kMicroBlastMode))
        return Mode::MicroBlast;
    return on(kDeadSpaceMode) ? Mode::DeadSpace : Mode::Normal;
}

double EasyLayer::modeFactor()
{
    switch (mode()) {
    case Mode::MicroBlast: return 0.2;
    case Mode::DeadSpace: return 1.0;
    case Mode::Normal: break;
    }
    return 0.5;
}

// "Easy Algorithm" as its scene number 1..48.
int EasyLayer::easyAlgorithm()
{
    const double n = std::round(plain(kEasyAlgorithm));
    return static_cast<int>(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, 48.0));
}

std::array<double, kParamCount> EasyLayer::snapshot()
{
    std::array<double, kParamCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = value(kStateParamIds[i]);
    return values;
}

void EasyLayer::refreshMacroCache()
{
    for (std::size_t k = 0; k < macroCache_.size(); ++k)
        macroCache_[k] = value(kEasyMacros[k]);
}

void EasyLayer::stateLoaded()
{
    for (std::size_t k = 0; k < loadedMacros_.size(); ++k)
        loadedMacros_[k].store(value(kEasyMacros[k]), std::memory_order_relaxed);
    loadedSpatialRemembered_.store(!on(kSpatialOn), std::memory_order_relaxed);
    loadedPending_.store(true, std::memory_order_release);
}

void EasyLayer::adoptLoadedState()
{
    if (!loadedPending_.load(std::memory_order_relaxed) || !loadedPending_.exchange(false, std::memory_order_acquire))
        return;
    for (std::size_t k = 0; k < macroCache_.size(); ++k)
        macroCache_[k] = loadedMacros_[k].load(std::memory_order_relaxed);
    spatialRemembered_ = loadedSpatialRemembered_.load(std::memory_order_relaxed);
}

}   // namespace radiruzadir::vadorudeda::vst3
