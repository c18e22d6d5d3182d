// The guarded write of every value the controller's own logic produces, and the drawing
// helpers the randomisers build on.

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr bool within(std::uint32_t id, std::uint32_t first, std::uint32_t last) noexcept
{
    return id >= first && id <= last;
}

// Parameters a generated value may change only while their module is on and unlocked.
struct ModuleGate
{
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t onId;
    std::uint32_t lockId;
};

constexpr ModuleGate kModuleGates[] = {
    {6118, 6119, 39, 6023},     // input EQ cuts: "Source EQ -> Direct" / "Input EQ Lock"
    {6120, 6125, 190, 6030},    // finish reverb cuts and EQ: "Finish Reverb On" / "Reverb B Lock"
    {135, 138, 134, 6093},      // transient shaper: "Transient On" / "Transient Lock"
    {391, 392, 134, 6093},
    {52, 57, 6095, 6096},       // wet-bus cuts and EQ: "Post EQ On" / "Post EQ Lock"
    {6104, 6115, 6095, 6096},
    {369, 371, 368, 6098},      // self duck: "Self Duck On" / "Soft Duck Lock"
    {6100, 6100, 368, 6098},
    {158, 162, 157, 6101},      // post compressor: "Post Comp On" / "Compressor Lock"
    {185, 185, 157, 6101},
    // The reverb panoramas, which every generated write puts at the centre, follow their
    // reverb's switch and lock like the rest of it.
    {6034, 6034, 114, 246},     // "Reverb On" / "Reverb Lock"
    {6035, 6035, 190, 6030},
};

// Protected by "Voices FX Lock" (6151).
bool isVoicesFxParam(std::uint32_t id) noexcept
{
    return within(id, 6061, 6070) || id == 6089 || within(id, 6128, 6134) || id == 6140 || id == 6141 ||
           within(id, 6143, 6145) || id == 6150;
}

// Protected by "Comp2 Vocal Lock" (6196).
bool isComp2Param(std::uint32_t id) noexcept
{
    return within(id, 6155, 6162);
}

}   // namespace

bool isFilterCutParam(std::uint32_t id) noexcept
{
    switch (id) {
    case 46: case 47: case 52: case 53: case 126: case 127: case 6118: case 6119: case 6120: case 6121:
        return true;
    default:
        return false;
    }
}

bool isVoicesParam(std::uint32_t id) noexcept
{
    return within(id, 209, 223) || within(id, 6052, 6054) || within(id, 6061, 6072) || id == 6089 ||
           within(id, 6128, 6134) || within(id, 6136, 6141) || within(id, 6143, 6145) || within(id, 6147, 6152);
}

void EasyLayer::applyGeneratedValue(std::uint32_t id, double x)
{
    adoptLoadedState();
    if (!passesGuards(id, x))
        return;
    // A value the parameter already holds is not sent again: the host would record a
    // gesture (an automation pass in touch mode) for nothing.
    if (x != value(id))
        host_.writeWithGesture(id, x);
    // The pre-delay's tempo-sync switch and free time follow a generated pre-delay.
    if (id == kParamReverbPreDelay) {
        const double p = toPlain(id, x);
        applyGeneratedValue(6031, p < 0.0 ? 1.0 : 0.0);
        if (p >= 0.0)
            applyGeneratedValue(6032, toNormalized(6032, p));
    }
}

// The checks of the guarded write in their order; x is limited where a safe range applies.
bool EasyLayer::passesGuards(std::uint32_t id, double& x)
{
    if (stateIndexOf(id) < 0 || isOversamplingParam(id))
        return false;
    if (bulkGenerate_ && isFilterCutParam(id))
        return false;
    if ((isVoicesParam(id) || id == 204) && !voicesWritesAllowed_)
        return false;
    if (!std::isfinite(x))
        return false;
    x = std::clamp(x, 0.0, 1.0);
    if (id >= 87 && id <= 91)
        macroCache_[id - 87] = x;   // even when a later check skips the write
    if ((isVoicesFxParam(id) && on(6151)) || (isComp2Param(id) && on(6196)))
        return false;
    for (const ModuleGate& gate : kModuleGates)
        if (within(id, gate.first, gate.last) && !active(gate.onId, gate.lockId))
            return false;

    if (bulkGenerate_) {
        switch (id) {
        case 369: x = std::min(x, toNormalized(369, 18.0)); break;    // "Self Duck Amount" at most 18 %
        case 370: x = std::max(x, toNormalized(370, -22.0)); break;   // "Self Duck Threshold" from -22 dB
        case 160: x = std::min(x, toNormalized(160, 1.8)); break;     // "Post Comp Ratio" at most 1.8
        case 159: x = std::max(x, toNormalized(159, -10.0)); break;   // "Post Comp Threshold" from -10 dB
        case 185: x = std::clamp(x, toNormalized(185, 0.0), toNormalized(185, 2.0)); break;
        default: break;
        }
    }

    // The reverb input and output gains, always within their safe ranges.
    const auto reverbGain = [&](std::uint32_t onId, std::uint32_t lockId, double lowDb, double highDb) {
        if (!active(onId, lockId))
            return false;
        x = std::clamp(x, toNormalized(id, lowDb), toNormalized(id, highDb));
        return true;
    };
    switch (id) {
    case 183: return reverbGain(114, 246, reverbGainMode_ ? 4.0 : 1.0, reverbGainMode_ ? 6.0 : 4.0);
    case 184: return reverbGain(114, 246, reverbGainMode_ ? 2.0 : 0.0, reverbGainMode_ ? 4.0 : 2.0);
    case 6046: return reverbGain(190, 6030, reverbGainMode_ ? 4.0 : 1.0, reverbGainMode_ ? 6.0 : 4.0);
    case 229: return reverbGain(190, 6030, reverbGainMode_ ? 2.0 : 0.0, reverbGainMode_ ? 4.0 : 2.0);
    // The two reverb panoramas and the alignment shift are always generated at their
    // centre; the shift belongs to the motion module and keeps still while it is locked.
    case 270:
        if (on(247))
            return false;
        x = toNormalized(id, 0.0);
        return true;
    case 6034: case 6035: x = toNormalized(id, 0.0); return true;
    default: return true;
    }
}

// ---------------------------------------------------------------------------------
// Drawing helpers

double EasyLayer::keepFreeTime(double normalized) noexcept
{
    return std::min(normalized, std::nextafter(kSyncSplit, 0.0));
}

void EasyLayer::writePlain(std::uint32_t id, double plainValue)
{
    write(id, toNormalized(id, plainValue));
}

void EasyLayer::drawPlain(std::uint32_t id, double lo, double hi)
{
    const double u = draw();
    writePlain(id, lo + u * (hi - lo));
}

void EasyLayer::drawScaled(std::uint32_t id, double a, double b)
{
    write(id, b + a * draw());
}

void EasyLayer::writeSyncStep(std::uint32_t id, double u)
{
    writePlain(id, -(std::min(std::trunc(5.0 * u), 4.0) + 3.0));
}

void EasyLayer::writeTime(std::uint32_t id, double u, double freeNormalized)
{
    if (plain(id) < 0.0)
        writeSyncStep(id, u);
    else
        write(id, keepFreeTime(freeNormalized));
}

void EasyLayer::run(std::span<const DrawSpec> draws)
{
    for (const DrawSpec& d : draws) {
        switch (d.kind) {
        case Draw::Scaled: drawScaled(d.id, d.a, d.b); break;
        case Draw::Plain: drawPlain(d.id, d.a, d.b); break;
        case Draw::Time: {
            const double u = draw();
            writeTime(d.id, u, d.b + d.a * u);
            break;
        }
        case Draw::PlainTime: {
            const double u = draw();
            writeTime(d.id, u, toNormalized(d.id, d.a + u * (d.b - d.a)));
            break;
        }
        case Draw::Flag: writePlain(d.id, draw() > d.a ? 1.0 : 0.0); break;
        case Draw::Steps: writePlain(d.id, std::floor(d.a * draw()) + d.b); break;
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
