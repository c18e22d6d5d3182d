// The two fixed class identifiers of the plug-in. Never change them: hosts store them
// in every project.
#pragma once

#include "pluginterfaces/base/funknown.h"

namespace radiruzadir::vadorudeda::vst3 {

static const Steinberg::FUID ProcessorClassId(0x3E14D69D, 0x73A0483C, 0x9AA58ACD, 0x46A2AB8E);
static const Steinberg::FUID ControllerClassId(0xBEB26FEA, 0x21744F93, 0x8F7B22D6, 0x6B1069FE);

inline constexpr const char* kVendorName = "RadiruZadir";
inline constexpr const char* kVendorUrl = "https://www.radiruzadir.com";
inline constexpr const char* kVendorEmail = "";
inline constexpr const char* kProcessorName = "Dovidar Vudevidi 1.22.10";
inline constexpr const char* kControllerName = "Dovidar Vudevidi 1.22.10 Controller";
inline constexpr const char* kSubCategories = "Fx|Spatial|Reverb|Delay|Modulation";
inline constexpr const char* kVersionString = "1.22.10";
inline constexpr const char* kSdkVersionString = "VST 3.8.1";

}   // namespace radiruzadir::vadorudeda::vst3
