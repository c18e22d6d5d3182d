// How a knob's travel maps onto its parameter's normalized value. Linear unless made
// otherwise: a knob of an audio frequency whose parameter is linear in Hz turns evenly in
// octaves, so that a drag of so many pixels moves the frequency by the same ratio anywhere
// on its range. The parameter keeps its own normalized law, which hosts, automation and
// saved states rely on; only the knob's travel and pointer follow the octaves.
#pragma once

namespace radiruzadir::vadorudeda::vst3 {

class KnobTaper
{
public:
    // Where the octaves of a range that starts at 0 Hz (off) begin: the knob's first step
    // leaves 0 for this frequency.
    static constexpr double kLowestHz = 20.0;

    // Linear: the knob's position is the normalized value.
    KnobTaper() = default;
    // Octaves over a parameter whose plain value runs linearly from minHz to maxHz
    // (minHz 0 or at least kLowestHz).
    static KnobTaper octaves(double minHz, double maxHz);

    bool isOctaves() const { return octave; }
    // The knob's position (0..1) for a normalized value, and back.
    double positionOf(double normalized) const;
    double normalizedAt(double position) const;

private:
    bool octave = false;
    double minHz = 0.0;
    double maxHz = 1.0;
    double lowHz = kLowestHz;
};

}   // namespace radiruzadir::vadorudeda::vst3
