#pragma once
// The alignment stage, in two places of the block. First the dry path against the wet
// path: "Phase Fine" > 0 and "Auto Phase Align" (the pitch shifters' own latency, a
// little more with the dry level) delay the dry path, a negative "Phase Fine" the wet
// path. Then the whole mix: "Delay Alignment L/R" with the variation ("Align Variation
// ...") moving each channel's delay. Its lines keep running on the dry-only path, so that
// leaving that path is seamless.

#include "core/EngineParams.h"
#include "dsp/DelayAlignment.h"
#include "dsp/DelayLine.h"
#include "dsp/GainGlides.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct AlignmentStage
{
    // The span over which "Auto Phase Align" measures the dry level for its drive: 512
    // samples at 48 kHz, the same time at every rate.
    static constexpr double kDriveSpanSeconds = 512.0 / 48000.0;
    static constexpr float kDryLineMs = 80.0f;
    static constexpr float kWetLineMs = 8.0f;

    double sampleRate = 48000.0;

    // --- Dry against wet -----------------------------------------------------------
    DelayLine dryLineL, dryLineR, wetLineL, wetLineR;
    float phaseFine = 0.0f;     // ms, smoothed "Phase Fine" (0 while "Motion On" is off)
    float autoPhaseMs = 0.0f;   // ms, the automatic dry delay
    // The drive: the dry level over the last span of engine samples (a sliding window of
    // mean squares), so that a render gives the same output whatever its blocks.
    std::vector<double> driveSquares;   // the window's mean squares, a ring
    double driveSum = 0.0;              // their sum
    std::int32_t driveIndex = 0;        // the oldest entry, written next
    std::int32_t driveSpan = 512;       // samples per window at the engine rate
    bool driveClear = true;             // the window holds only zeros

    // --- The mix's delay alignment and its variation ---------------------------------
    DelayAlignment outputL, outputR;
    float outputGlideCoef = 0.0f;   // the delays' glide per sample
    // "Delay Alignment L/R" glide to a new setting (two 4 ms one-poles) before the
    // variation moves them: a delay stepped by its setting moves the read without a corner.
    GainGlides<2> settingGlides;
    float settingGlideCoef = 0.0f;
    float torque = 0.0f;            // smoothed "Align Variation Torque"
    float depth = 0.0f;             // smoothed "Align Variation Depth" (0 while off)
    float timeMs = 0.0f;            // smoothed "Align Variation Time Micro"
    float shift = 0.0f;             // smoothed "Align Variation Shifting"
    float variationPhase = 0.0f;    // cycles
    float variationL = 0.0f;        // -1..1, each channel's variation
    float variationR = 0.0f;

    // Sizes the lines and the drive window for the engine rate (allocates).
    void prepare(double rate);
    // Empties the lines and the drive window; the smoothers start at the settings.
    void reset(const EngineParams& s) noexcept;
    // The delays' glide: slower while the variation runs with "Align Var Safe".
    void configure(const EngineParams& s) noexcept;

    // The dry and the wet pair of n samples, each delayed as the settings ask; autoDelayMs
    // is the shortest latency of the pitch shifters that sound (used only while "Auto Phase
    // Align" is on).
    void alignPhases(float* dryL, float* dryR, float* wetL, float* wetR, int n, const EngineParams& s,
                     float autoDelayMs) noexcept;
    // The dry-only path: the lines take the dry pair and a silent wet pair, delaying nothing.
    void writeDryOnly(float dryL, float dryR) noexcept
    {
        dryLineL.write(dryL);
        dryLineR.write(dryR);
        wetLineL.write(0.0f);
        wetLineR.write(0.0f);
    }
    // The mix of n samples through the delay alignment and its variation.
    void alignOutput(float* mixL, float* mixR, int n, const EngineParams& s) noexcept;

    // Whether the dry-only path gives what this stage would: the dry path delayed neither
    // now nor by these settings (autoPhaseIdle: "Auto Phase Align" has no latency to
    // follow), and no variation moving the mix's delays.
    bool allowsDryOnly(const EngineParams& s, bool autoPhaseIdle) const noexcept
    {
        const float phaseFineTarget = s.motionOn ? s.phaseFine : 0.0f;
        const bool dryNotDelayed =
            std::max(0.0f, phaseFine) + autoPhaseMs <= 1e-5f && phaseFineTarget <= 0.0f && autoPhaseIdle;
        return dryNotDelayed && depth <= 1e-6f;
    }
    // Adds x * 0 for every recursive scalar: NaN when one is not finite.
    float finiteProbe() const noexcept;

private:
    void clearDrive() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
