/*
 * Maps the input EQ or, with postMode, the wet-bus EQ to its parameter IDs. It builds one
 * channel's biquad sections from plain values fetched through a reader, and sums their response in
 * dB. It also converts frequencies to plot positions on a log axis from 10 Hz to 30 kHz. Band
 * positions and cut positions follow separate laws, the cuts keeping the outer 2.5 percent for
 * "off".
 */
#include "EqCurveModel.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The axis spans 10 Hz times 3000, so x = ln(f / 10) / ln 3000. kLowCutBase is ln(20 / 10) / ln
// 3000, about 0.0866.
const double kLog3000 = std::log(3000.0);
// Where 20 Hz lies on the axis: the low cut's scale starts there.
const double kLowCutBase = std::log(2.0) / std::log(3000.0);

}   // namespace

EqCurveModel::EqCurveModel(bool postMode) : postMode(postMode) {}

EqCurveModel::ParamID EqCurveModel::gainId(int band, bool side) const
{
    const auto b = static_cast<std::size_t>(band);
    if (postMode)
        return (side ? kPostEQSideGains : kWetBusEQGains)[b];
    return (side ? kSourceSideEQGains : kSourceMidEQGains)[b];
}

EqCurveModel::ParamID EqCurveModel::commonGainId(int band) const
{
    // ID 0 is never read or listed: bandGainDb and parameterIds use the common gain only outside
    // postMode.
    return postMode ? ParamID{0} : kInputEQCommonGains[static_cast<std::size_t>(band)];
}

EqCurveModel::ParamID EqCurveModel::frequencyId(int band, bool side) const
{
    const auto b = static_cast<std::size_t>(band);
    if (postMode)
        return (side ? kPostEQSideFrequencies : kPostEQMidFrequencies)[b];
    return (side ? kSourceSideEQFrequencies : kSourceMidEQFrequencies)[b];
}

bool EqCurveModel::isMidGain(ParamID id) const
{
    return postMode ? indexIn(kWetBusEQGains, id) >= 0 : indexIn(kSourceMidEQGains, id) >= 0;
}

bool EqCurveModel::isSideGain(ParamID id) const
{
    return postMode ? indexIn(kPostEQSideGains, id) >= 0 : indexIn(kSourceSideEQGains, id) >= 0;
}

std::vector<EqCurveModel::ParamID> EqCurveModel::parameterIds() const
{
    std::vector<ParamID> ids;
    // Per band: mid gain, mid frequency, side gain, side frequency, then the common gain outside
    // postMode. The three switch and cut IDs come last.
    for (int band = 0; band < bandCount(); ++band) {
        for (const bool side : {false, true}) {
            ids.push_back(gainId(band, side));
            ids.push_back(frequencyId(band, side));
        }
        if (!postMode)
            ids.push_back(commonGainId(band));
    }
    ids.insert(ids.end(), {sideSwitchId(), lowCutId(), highCutId()});
    return ids;
}

float EqCurveModel::bandGainDb(const PlainReader& read, int band, bool side) const
{
    // Missing gains count as 0 dB; the clamp applies to the sum, so 10 + 5 dB gives 12.
    float gain = read(gainId(band, side), 0.0f);
    if (!postMode)
        gain += read(commonGainId(band), 0.0f);
    return std::clamp(gain, -12.0f, 12.0f);
}

EqCurveModel::Filters EqCurveModel::design(const PlainReader& read, bool side, double engineRate) const
{
    Filters f;
    // The bands as the engine runs them: above 48 kHz fitted to sound as at 48 kHz.
    for (int band = 0; band < bandCount(); ++band)
        designPeakingAsAt48kHz(f.sections[f.count++], engineRate, read(frequencyId(band, side), 0.0f), bandQ(),
                      bandGainDb(read, band, side));
    // A missing low cut reads 0 Hz and a missing high cut 30 kHz, the values the cut laws treat as
    // off.
    designHighPass(f.sections[f.count++], engineRate, read(lowCutId(), 0.0f), kCutQ);
    // The high cut as the engine runs it: above 48 kHz two sections that sound as at 48 kHz.
    Biquad& highCut = f.sections[f.count++];
    // The two high-cut sections take the last two slots; with six bands that is 9, the array's
    // size.
    designLowPassAsAt48kHz(highCut, f.sections[f.count++], engineRate, read(highCutId(), 30000.0f), kCutQ);
    return f;
}

double EqCurveModel::responseDb(const Filters& filters, double frequencyHz, double engineRate)
{
    double db = 0.0;
    for (int i = 0; i < filters.count; ++i) {
        const double gain = gainAt(filters.sections[i], frequencyHz, engineRate);
        // NaN and gains at or below 1e-9 give -180 dB per section.
        db += 20.0 * std::log10(std::isnan(gain) ? 1e-9 : std::max(gain, 1e-9));
    }
    return db;
}

double EqCurveModel::curveFrequency(int k, double hostRate)
{
    // k = 0 gives 10 Hz, 128 about 548 Hz and 256 gives 30 kHz. At 44.1 kHz the cap is 21168 Hz.
    return std::min(0.48 * hostRate, 10.0 * std::pow(3000.0, static_cast<double>(k) / kCurveSegments));
}

double EqCurveModel::frequencyToX(double frequencyHz)
{
    // For example, 1 kHz maps to ln 100 / ln 3000, about 0.575.
    return std::log(std::clamp(frequencyHz, 10.0, 30000.0) / 10.0) / kLog3000;
}

double EqCurveModel::xToBandFrequency(double u)
{
    return std::clamp(10.0 * std::pow(3000.0, std::clamp(u, 0.0, 1.0)), 20.0, 20000.0);
}

double EqCurveModel::cutFrequencyToX(double frequencyHz, bool highCut)
{
    // The outer 2.5 percent at each end is where a cut is off.
    if (highCut)
        return frequencyHz >= 29999.9 ? 1.0 : frequencyToX(std::max(frequencyHz, 2000.0)) * 0.975;
    // The low cut maps 20 Hz to 0.025 and stretches 20 Hz..30 kHz over 0.025..1. The high cut maps
    // 2 kHz up to 0.645 and scales into 0..0.975.
    if (frequencyHz <= 0.001)
        return 0.0;
    return (frequencyToX(std::max(frequencyHz, 20.0)) - kLowCutBase) * 0.975 / (1.0 - kLowCutBase) + 0.025;
}

double EqCurveModel::xToCutFrequency(double u, bool highCut)
{
    if (highCut)
        return u >= 0.975 ? 30000.0 : std::clamp(10.0 * std::pow(3000.0, u / 0.975), 2000.0, 29999.0);
    if (u <= 0.025)
        return 0.0;
    // A dragged low cut stays within 20..1600 Hz.
    return std::clamp(10.0 * std::pow(3000.0, (1.0 - kLowCutBase) * (u - 0.025) / 0.975 + kLowCutBase), 20.0, 1600.0);
}

}   // namespace radiruzadir::vadorudeda::vst3
