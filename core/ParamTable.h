// The host parameters of the plug-in: one constant descriptor table and the one
// enumeration order (ascending ID) used for registration, saved state, the processor's
// value array and MIDI controller mapping.
#pragma once

#include <array>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct ParamDesc
{
    std::uint32_t id;
    const char* title;
    const char* unit;   // "" when the parameter has no unit, never null in slots 0..529
    double minValue;
    double maxValue;
    double defaultValue;   // plain units
    bool isToggle;
};

inline constexpr int kParamSlotCount = 705;
inline constexpr int kParamCount = 530;

// Slots 0..529 hold the parameters (not in ID order); slots 530..704 are zero.
extern const std::array<ParamDesc, kParamSlotCount> kParamDescs;
// The 530 IDs in ascending order; the position of an ID is its state index.
extern const std::array<std::uint32_t, kParamCount> kStateParamIds;

// The descriptor with this ID; an ID outside the table yields slot 0 ("Wet Mix").
const ParamDesc& findParamDesc(std::uint32_t id) noexcept;
// Plain default of findParamDesc(id).
double defaultPlainValue(std::uint32_t id) noexcept;
// State index of an ID, or -1 when the ID is not a host parameter.
int stateIndexOf(std::uint32_t id) noexcept;
// Descriptor of the parameter at a state index (0..529).
const ParamDesc& paramAtStateIndex(int stateIndex) noexcept;

}   // namespace radiruzadir::vadorudeda::vst3
