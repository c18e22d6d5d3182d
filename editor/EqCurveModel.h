// What the EQ curve view shows of one of the two mid/side equalisers, the six-band input
// EQ or the four-band wet-bus EQ: its parameters, the laws of the frequency axis and of
// the cut markers, and the response of the mid or the side channel computed from the
// engine's own filter designs at the rate the engine runs at. Plain C++: the view reads
// the controller through a reader and draws.
#pragma once

#include "../dsp/Biquad.h"
#include "../dsp/FittedDesigns.h"
#include "../core/ParamGroups.h"
#include "../core/ParamIds.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class EqCurveModel
{
public:
    using ParamID = std::uint32_t;
    // A parameter's value in plain units, the fallback when there is none (see DataView).
    using PlainReader = std::function<float(ParamID id, float fallback)>;

    static constexpr int kCurveSegments = 256;
    static constexpr float kCutQ = 0.70710677f;

    explicit EqCurveModel(bool postMode);

    bool isPostMode() const { return postMode; }
    int bandCount() const { return static_cast<int>(postMode ? kFourBandEQBands : kInputEQBands); }
    // Q of the peaking bands, as the engine's banks use them.
    float bandQ() const { return postMode ? 0.8f : 0.85f; }

    ParamID gainId(int band, bool side) const;
    // The gains common to mid and side (input EQ only; 0 in the wet-bus EQ).
    ParamID commonGainId(int band) const;
    ParamID frequencyId(int band, bool side) const;
    ParamID sideSwitchId() const { return postMode ? kPostEQViewSide : kSourceEQViewMS; }
    ParamID lowCutId() const { return postMode ? kWetBusLowCut : kEQInLowCut; }
    ParamID highCutId() const { return postMode ? kWetBusHighCut : kEQInHighCut; }
    bool isMidGain(ParamID id) const;
    bool isSideGain(ParamID id) const;
    // Every parameter the view shows.
    std::vector<ParamID> parameterIds() const;

    // A band's gain of a channel: its own plus the common one, limited to -12..12 dB.
    float bandGainDb(const PlainReader& read, int band, bool side) const;

    // The filters of one channel: every band, then the low and the high cut.
    struct Filters
    {
        std::array<Biquad, 9> sections;   // up to six bands, the low cut and the high cut's two sections
        int count = 0;
    };
    Filters design(const PlainReader& read, bool side, double engineRate) const;
    // The summed gain of the filters in dB at a frequency; a gain that cannot be formed
    // counts as -180 dB.
    static double responseDb(const Filters& filters, double frequencyHz, double engineRate);
    // Frequency of curve point k (0..256): 10 Hz to 30 kHz on the log axis, no higher than
    // 0.48 x the host's rate.
    static double curveFrequency(int k, double hostRate);
    // The rate the engine runs at for a host rate and its oversampling factor.
    static double engineRate(double hostRate, double factor) { return hostRate * factor; }

    // Axis laws, positions as fractions 0..1 of the plot width.
    static double frequencyToX(double frequencyHz);
    static double xToBandFrequency(double u);
    static double cutFrequencyToX(double frequencyHz, bool highCut);
    static double xToCutFrequency(double u, bool highCut);

private:
    bool postMode;
};

}   // namespace radiruzadir::vadorudeda::vst3
