#pragma once
// Where eight cubic reads of a delay line stand, worked out side by side: shared by the
// line's own runs of writes and reads and by the pitch shifter's checked reads, so that
// both take the same places as DelayLine::read.

#include "dsp/LaneMath.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// Where DelayLine::read finds eight delays (ms) on a line of n slots at `sampleRate`, each
// read made with the write position in its lane: the slot at or before each read and the
// fraction beyond it, and which reads can be taken side by side (`fast`): a finite delay
// at least two samples and at most the line's length less twelve back, with its four
// points inside the ring.
struct CheckedPlaces
{
    lanes::I8 slot;
    lanes::F8 t;
    lanes::I8 fast;
};

[[gnu::always_inline]] inline CheckedPlaces placeChecked(lanes::F8 ms, lanes::I8 position, std::int32_t n,
                                                         double sampleRate)
{
    using namespace lanes;
    const double maxD = static_cast<double>(n - 4);
    const double farthest = static_cast<double>(n - 12);
    D4 dLow = lowHalf(ms) * sampleRate * 0.001, dHigh = highHalf(ms) * sampleRate * 0.001;
    dLow = dLow < 0.0 ? D4{} : (dLow > maxD ? maxD + D4{} : dLow);
    dHigh = dHigh < 0.0 ? D4{} : (dHigh > maxD ? maxD + D4{} : dHigh);
    D4 posLow = lowDoubles(position) - 1.0 - dLow, posHigh = highDoubles(position) - 1.0 - dHigh;
    posLow = posLow < 0.0 ? posLow + static_cast<double>(n) : posLow;
    posHigh = posHigh < 0.0 ? posHigh + static_cast<double>(n) : posHigh;
    const I8 slot = truncate(posLow, posHigh);
    const F8 t = joinFloats(posLow - lowDoubles(slot), posHigh - highDoubles(slot));
    const auto inReach = [&](D4 d) { return (d >= 2.0) & (d <= farthest); };
    const auto reachLow = inReach(dLow), reachHigh = inReach(dHigh);
    const I8 reach =
        __builtin_convertvector(__builtin_shufflevector(reachLow, reachHigh, 0, 1, 2, 3, 4, 5, 6, 7), I8);
    return {slot, t, reach & finite(ms) & (slot >= 1) & (slot <= n - 3)};
}

}   // namespace radiruzadir::vadorudeda::vst3
