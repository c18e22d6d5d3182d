// The names of the main reverb's 16 types ("Reverb Type", value = index + 1) and of the
// finish reverb's 6 algorithms ("Finish Reverb Algorithm"), shown by the parameter texts,
// the reverb field's algorithm fields and its algorithm list.
#pragma once

#include <array>

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr std::array<const char*, 16> kReverbTypeNames = {
    "Warm Hall",     "Deep Hall",  "Warm Plate", "Bright Plate", "Chamber", "Room",     "Grand Hall", "Cathedral",
    "Ambient Space", "Tail Bloom", "Cloud",      "Dense",        "Air",     "Resonant", "Backwall",   "Dovidar Void"};

inline constexpr std::array<const char*, 6> kFinishReverbAlgorithmNames = {"Atmospheric", "Ambient", "Long",
                                                                           "Space",       "Hall",    "Plate"};

}   // namespace radiruzadir::vadorudeda::vst3
