/*
 * Animates the orbit scope and places its 26 satellites. advance runs the activity gate and its
 * ballistics and says when the globe disc is due; follow then smooths the display values and eases
 * each satellite towards a target. Targets come from cached Placements, which placementOf rebuilds
 * only after settingsChanged, and targetOf adds the live trigger level, activity and panorama on
 * top of them.
 */
#include "OrbitScopeModel.h"

#include "../core/DisplayParamIds.h"
#include "../core/ParamConversion.h"
#include "../core/ParamGroups.h"
#include "../core/ParamIds.h"
#include "../core/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Its sine at (n + 1) times this angle gives each satellite in targetOf a fixed drift factor in
// -1..1.
constexpr float kGoldenAngle = 2.3999629f;

float clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

// A parameter's default, normalized.
float defaultNormalized(std::uint32_t id)
{
    return static_cast<float>(toNormalized(id, defaultPlainValue(id)));
}

// The first of the four satellites of the 3D trigger.
constexpr int kFirstTriggerSatellite = 22;

}   // namespace

// A 600 x 500 view gives min(250 - 24, 300 - 30) = 226.
float OrbitScopeModel::maxRadius(float width, float height)
{
    return std::max(0.0f, std::min(height / 2.0f - 24.0f, width / 2.0f - 30.0f));
}

float OrbitScopeModel::clampRadius(float value, float lower, float upper)
{
    // A negative upper bound is raised to 0, and when lower exceeds upper the result is upper:
    // clampRadius(200, 152, 140) = 140.
    upper = std::max(upper, 0.0f);
    return std::clamp(value, std::min(lower, upper), upper);
}

bool OrbitScopeModel::advance(const ParamReader& read)
{
    const float d = read(kDeadSpaceMode, 0.0f);
    const float r = read(kRandomAmount, 0.35f);
    // The output peaks back to linear (inverse of the peak display law), tripled.
    const float p = std::max(read(kParamOutputPeakL, 0.0f), read(kParamOutputPeakR, 0.0f));
    // A peak of 0.5 gives 3 * 10^((33 - 60) / 20) ≈ 0.134; a peak of 0 counts as silence.
    const float level = p > 0.0f ? 3.0f * std::pow(10.0f, (66.0f * p - 60.0f) / 20.0f) : 0.0f;
    float m = std::max(read(kParamScopeWetLevel, 0.0f), level);
    for (int i = 0; i < kBands; ++i)
        m = std::max(m, read(kParamScopeBand + static_cast<std::uint32_t>(i), 0.0f));

    // Hysteresis: the gate opens above 0.008 and closes only below 0.003, so a level hovering near
    // one threshold does not toggle it.
    if (m > 0.008f)
        gate = true;
    else if (m < 0.003f)
        gate = false;
    if (gate) {
        const float target = std::clamp(1.8f * m, 0.0f, 1.0f);
        // Fast attack (0.32) and slower release (0.075) towards 1.8 m, capped at 1; m 0.2 aims
        // activity at 0.36.
        activity += (target - activity) * (target > activity ? 0.32f : 0.075f);
    } else {
        // While the gate is closed, activity decays and snaps to 0 below 0.0004, which stops the
        // phase.
        activity += (0.0f - activity) * (activity < 0.0f ? 0.32f : 0.075f);
        if (activity < 0.0004f)
            activity = 0.0f;
    }
    // The phase step scales with activity, so it holds still at activity 0; the random amount and
    // the Dead Space value d speed it up.
    phase += activity * ((0.0045 * r + 0.003) * d + (0.002 * r + 0.002) + 0.009 * activity);
    // Spin advances even in silence, faster with the pan rate, and wraps into 0..1.
    spin += 0.00005f * read(kMotionPanRate, 0.5f) + 0.0001f;
    if (spin >= 1.0f)
        spin -= 1.0f;

    // With Lo-CPU at 0.5 or above this never returns true; otherwise every third call does.
    if (read(kLoCpu, 0.5f) >= 0.5f)
        return false;
    if (++discTick < 3)
        return false;
    discTick = 0;
    return true;
}

OrbitScopeModel::Target OrbitScopeModel::satelliteTarget(const ParamReader& read, int n, float maxR) const
{
    return targetOf(placementOf(read, n), n, maxR);
}

OrbitScopeModel::Placement OrbitScopeModel::placementOf(const ParamReader& read, int n) const
{
    // N reads a value with its default as fallback, and dev is the signed deviation from that
    // default, so an untouched parameter adds 0.
    auto N = [&](std::uint32_t id) { return read(id, defaultNormalized(id)); };
    auto dev = [&](std::uint32_t id) { return N(id) - defaultNormalized(id); };
    // Even satellites are on the left and odd ones on the right; side picks the matching
    // parameter.
    const bool left = n % 2 == 0;
    auto side = [&](std::uint32_t leftId, std::uint32_t rightId) { return left ? leftId : rightId; };
    const float W = dev(kStereoWidth), Dp = dev(kDepth), Ph = dev(kPhaseFine);
    const float Dr = 0.25f * dev(kDelayDrift) + dev(kHumanize) + 0.25f * dev(kPitchDrift);

    Placement in;
    if (n <= 7) {
        // The doublers and voices: MicroShift, Clone, Scatter, Whisper, a pair each.
        in.spread = W;
        in.phase = Ph;
        in.drift = Dr;
        in.depth = Dp;
        // n / 2 picks the module: 0 MicroShift, 1 Clone, 2 Scatter, 3 Whisper.
        switch (n / 2) {
        case 0:
            in.base = -0.48f;
            in.pitch = dev(side(kMicroPitchL, kMicroPitchR));
            in.time = dev(side(kMicroDelayL, kMicroDelayR));
            in.level = dev(kMicroShiftDryWet) + 0.5f * dev(side(kMicroLevelL, kMicroLevelR));
            // Strength multiplies 0..1 values with spatialOn as last read by follow, so a zero mix
            // or level dims the satellite.
            in.strength = N(kMicroShiftDryWet) * N(side(kMicroLevelL, kMicroLevelR)) * spatialOn;
            break;
        case 1:
            in.base = -0.16f;
            in.pitch = dev(side(kClonePitchL, kClonePitchR));
            in.time = dev(side(kCloneDelayL, kCloneDelayR));
            in.level = dev(kCloneDryWet);
            in.strength = N(kCloneDryWet) * spatialOn;
            break;
        case 2:
            in.base = 0.16f;
            in.pitch = dev(side(kScatterPitchL, kScatterPitchR));
            in.time = dev(side(kScatterDelayL, kScatterDelayR));
            in.level = dev(kScatterDryWet);
            in.depth = Dp + 0.25f * dev(kReflectionDecay);
            in.strength = N(kScatterDryWet) * spatialOn;
            break;
        default:
            in.base = 0.48f;
            in.pitch = dev(side(kWhisperPitchL, kWhisperPitchR));
            in.time = dev(side(kWhisperDelayL, kWhisperDelayR));
            in.level = dev(kWhisperDryWet);
            in.depth = Dp + 0.12f * (dev(kTailFollow) + dev(kWhisperBreath) - dev(kWhisperDuck) + dev(kConsonants));
            in.strength = N(kWhisperDryWet) * spatialOn;
            break;
        }
    } else if (n <= 9) {
        // The Cloud engine: both satellites share their inputs.
        in.base = 0.72f;
        in.pitch = dev(kCloudPitch) + 0.3f * dev(kPitchShift);
        in.spread = dev(kGranularStereo) + 0.3f * W;
        in.time = dev(kCloudStart) + 0.25f * dev(kCloudGrainSize);
        in.level = dev(kCloudMix) + 0.5f * dev(kCloudLevel);
        in.depth = 0.25f * dev(kCloudDensity) + Dp + 0.15f * dev(kCloudHold);
        in.phase = 0.3f * dev(kGranularDirection) + Ph;
        in.drift = 0.4f * dev(kCloudJitter) + Dr + 0.3f * dev(kCloudSpray);
        in.strength = N(kCloudMix) * N(kCloudEngineOn);
    } else if (n <= 12) {
        // The three Forge layers.
        const ForgeLayerIds& layer = kForgeLayers[static_cast<std::size_t>(n - 10)];
        in.base = n == 12 ? 1.08f : 0.88f;
        in.pitch = 0.7f * dev(layer.pitch) + 0.3f * dev(layer.detune) + 0.2f * dev(kUnisonMasterDetune);
        in.spread = dev(layer.lr) + 0.4f * dev(kDozizOvadaSpread);
        in.time = dev(layer.delay);
        in.level = dev(layer.level) + 0.5f * dev(kDozizOvadaMix);
        in.depth = 0.25f * dev(kDozizOvadaTexture) + Dp;
        in.phase = 0.3f * dev(kUnisonLfoStereoPhase) + Ph;
        in.drift = 0.2f * dev(kDozizOvadaDensity) + Dr;
        in.strength = N(layer.level) * N(kDozizOvadaMix) * N(kForgeLayersOn);
    } else if (n == 13) {
        // The spare: every input 0.
    } else if (n <= 17) {
        // Ambience, left and right pairs.
        in.base = n <= 15 ? -0.9f : -1.08f;
        in.spread = dev(kAmbienceWidth);
        in.time = dev(kAmbienceDelay);
        in.level = dev(side(kAmbienceL, kAmbienceR)) + 0.6f * dev(kAmbience) + 0.4f * dev(kAmbienceGain);
        in.depth = dev(kAmbienceDeep);
        in.phase = 0.25f * dev(kAmbienceAlgorithm) + Ph;
        in.drift = 0.5f * Dr;
        in.strength = N(kAmbience) * N(side(kAmbienceL, kAmbienceR));
    } else if (n <= 21) {
        // Motion: the pan pair, then the motion-level pair.
        const bool panPair = n <= 19;
        in.base = panPair ? -0.65f : 0.65f;
        in.spread = dev(kMotionPanDepth) + 0.4f * dev(kPanVariationDepth);
        in.time = dev(side(kDelayAlignmentL, kDelayAlignmentR)) + 0.3f * dev(kMotionPanRate) +
                  0.2f * dev(kPanVariationFrequency);
        in.level = dev(kMotionGain) + 0.6f * dev(panPair ? kMotionPanDryWet : kTremoloDryWet);
        in.depth = 0.3f * dev(kMotionResponse) + 0.2f * dev(kPanSelfDuck) + 0.2f * dev(kPanSidechain);
        in.phase = dev(kTremoloStereoPhase) + 0.25f * dev(kPanVariationAlgorithm) + Ph;
        in.drift = 0.25f * dev(kTremoloDepth) + 0.15f * dev(kTremoloRate);
        in.strength = panPair ? motionAmount : N(kTremoloDryWet);
    } else {
        // The 3D trigger (its live level is added by targetOf).
        in.base = n <= 23 ? -1.28f : 1.28f;
        in.spread = dev(k3DTriggerWidth);
        in.time = 0.2f * dev(kTriggerHold);
        in.level = dev(k3DTriggerDepth);
        in.depth = dev(k3DTriggerZDepth);
        in.phase = 0.4f * dev(k3DTriggerRotation);
        in.drift = 0.2f * dev(k3DTriggerTorque);
    }
    in.position = dev(left ? kPositionL : kPositionR);
    return in;
}

OrbitScopeModel::Target OrbitScopeModel::targetOf(const Placement& placement, int n, float maxR) const
{
    Placement in = placement;
    // The trigger satellites take level, depth and strength from triggerAmount, which follow
    // refreshes on every tick.
    if (n >= kFirstTriggerSatellite) {
        in.level += 0.35f * triggerAmount;
        in.depth += 0.25f * triggerAmount;
        in.strength = triggerAmount;
    }
    const bool left = n % 2 == 0;
    const float s = left ? -1.0f : 1.0f;
    const float pos = in.position;
    const float a = activity;
    const float c = std::sin(static_cast<float>(n + 1) * kGoldenAngle) * in.drift;
    const float signB = in.base >= 0.0f ? 1.0f : -1.0f;
    const float e = -0.36f * in.pitch - 0.18f * in.time - 0.14f * signB * in.spread + 0.09f * in.depth + 0.1f * c;
    const float o = 0.16f * pos + 0.18f * in.phase + 0.1f * panorama * a;

    Target t;
    // Left satellites start at pi - base and s flips e, so the two sides move as mirror images;
    // the offset stays within ±0.4 rad. For a right satellite with base 0.16 and s·e + o = 0.6,
    // the angle is 0.16 + 0.4 = 0.56.
    t.angle = (left ? std::numbers::pi_v<float> - in.base : in.base) + std::clamp(s * e + o, -0.4f, 0.4f);
    // The radius starts at 176 pixels, grows with the deviations and, when spatial is on, with
    // activity (28 + 12 level at full), and is clamped to kSatelliteLeastRadius..maxR.
    t.radius = clampRadius(176.0f + 24.0f * in.time + 18.0f * in.spread + 22.0f * in.level + 12.0f * in.depth + 6.0f * c +
                               spatialOn * a * (12.0f * in.level + 28.0f),
                           kSatelliteLeastRadius, maxR);
    t.tilt = std::clamp(0.9f * in.depth - 0.15f * in.time, -1.0f, 1.0f);
    t.strength = clamp01(in.strength);
    return t;
}

void OrbitScopeModel::follow(const ParamReader& read, float maxR)
{
    const float a = activity;
    // These values map 0..1 onto -1..1 and follow at rates proportional to activity, so they
    // freeze at activity 0; wet and the bands follow at fixed rates.
    correlation += (2.0f * read(kParamScopeCorrelation, 1.0f) - 1.0f - correlation) * clamp01(0.18f * a);
    motionPan += (2.0f * read(kParamScopeMotionPan, 0.5f) - 1.0f - motionPan) * clamp01(0.22f * a);
    panorama += (2.0f * read(kParamScopePanorama, 0.5f) - 1.0f - panorama) * clamp01(0.22f * a);
    width += (read(kParamScopeWidth, 0.0f) - width) * clamp01(0.18f * a);
    depth += (read(kParamScopeDepth, 0.0f) - depth) * clamp01(0.14f * a);
    wet += (read(kParamScopeWetLevel, 0.0f) - wet) * 0.2f;
    for (int i = 0; i < kBands; ++i)
        bands[i] += (read(kParamScopeBand + static_cast<std::uint32_t>(i), 0.0f) - bands[i]) * 0.24f;

    // The switches are read before the placements because placementOf uses spatialOn and
    // motionAmount.
    if (!placementsCurrent) {
        spatialOn = read(kSpatialOn, 1.0f);
        motionAmount =
            std::max(read(kPanVariationDepth, 0.35f) * read(kPanVariationOn, 0.0f), read(kMotionPanDryWet, 0.0f));
        triggerOn = read(kAudioTriggerOn, 0.0f);
        sidechainTriggerOn = read(kSidechain3DTriggerOn, 0.0f);
        for (int n = 0; n < kSatellites; ++n)
            placements[static_cast<std::size_t>(n)] = placementOf(read, n);
        placementsCurrent = true;
    }
    // The larger of the audio and sidechain envelopes, each gated by its switch, is read on every
    // tick.
    triggerAmount = std::max(read(kParamTriggerEnvelope, 0.0f) * triggerOn,
                             read(kParamSidechain3DActivity, 0.0f) * sidechainTriggerOn);

    maxR = std::max(maxR, 0.0f);
    for (int n = 0; n < kSatellites; ++n) {
        const Target t = targetOf(placements[static_cast<std::size_t>(n)], n, maxR);
        Satellite& sat = satellites[n];
        // The first follow puts each satellite straight on its target; later calls ease angle and
        // tilt, grow the radius faster than they shrink it, and snap each value once it is close.
        if (!satellitesPlaced) {
            sat.angle = t.angle;
            sat.radius = t.radius;
            sat.tilt = t.tilt;
        } else {
            auto approach = [](float& value, float target, float rate, float snap) {
                value += (target - value) * rate;
                if (std::fabs(target - value) < snap)
                    value = target;
            };
            approach(sat.angle, t.angle, 0.045f, 0.0001f);
            approach(sat.tilt, t.tilt, 0.06f, 0.0001f);
            approach(sat.radius, t.radius, t.radius > sat.radius ? 0.075f : 0.055f, 0.015f);
        }
        sat.strength = t.strength;
        float x = std::cos(sat.angle) * sat.radius;
        float y = std::sin(sat.angle) * sat.radius;
        // The four motion satellites bob up to 5 pixels vertically with motion pan, motion amount
        // and activity.
        if (n >= 18 && n <= 21)
            y += 5.0f * std::clamp(motionPan, -1.0f, 1.0f) * clamp01(motionAmount) * a;
        const float d = std::hypot(x, y);
        // After the bob, a point beyond maxR is scaled back onto that circle along its own
        // direction.
        if (d > maxR) {
            const float k = d > 0.0f ? maxR / d : 0.0f;
            x *= k;
            y *= k;
        }
        sat.x = x;
        sat.y = y;
    }
    satellitesPlaced = true;
}

}   // namespace radiruzadir::vadorudeda::vst3
