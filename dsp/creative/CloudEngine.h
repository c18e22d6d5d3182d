#pragma once
// The granular "Cloud" of the creative rack: records its stereo input (plus its own
// filtered feedback) into a long two-channel history and plays up to 48 short grains out
// of it, scheduled by three grain layers. Each grain gets a randomised length, pitch,
// start position, pan and stereo time offset and one of two envelope shapes; the grain
// sum is normalised, diffused by short all-pass chains, ducked on input transients,
// DC-blocked, fed back into the history and mixed with the dry input. The rack prepares
// it (8200 ms of history), applies a whole CloudParams block on every settings
// application, resets it when it is switched on and calls process one sample at a time.
//
// Switched off, the engine never puts its dry input on its output: it keeps running on
// its own state and fades its wet signal out with its mix smoother (out = sin(a) x gain
// x wet, the dry term only while enabled), because the rack fades a switched-off module
// with its enable ramp and a glide to the dry input would add a burst of dry signal.
//
// Read positions are kept as a ring slot plus a fraction (CloudGrainBank) and the layers'
// travel in double precision: a single-precision position some seconds back (beyond
// about 2^17 samples) loses the fraction that carries a grain's pitch and can round onto
// the end of the history.

#include "dsp/GainGlides.h"
#include "dsp/XorShift32.h"
#include "dsp/creative/CloudGrainBank.h"
#include "dsp/creative/CloudParams.h"
#include "dsp/creative/ModuleFunctions.h"
#include "dsp/creative/ModuleHistory.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

// One all-pass of a diffusion chain.
struct DiffusionAllpass
{
    std::vector<float> buffer;
    std::int32_t index = 0;
    float gain = 0.42f;

    float process(float in) noexcept
    {
        float& slot = buffer[static_cast<std::size_t>(index)];
        const float v = slot - gain * in;
        slot = in + gain * v;
        if (++index >= static_cast<std::int32_t>(buffer.size()))
            index = 0;
        return v;
    }
};

struct CloudEngine
{
    static constexpr int kGrains = CloudGrainBank::kSlots;
    static constexpr int kLayers = 3;
    static constexpr int kDiffusers = 3;

    double sampleRate = 48000.0;       // at least 8000
    float historyCapacityMs = 8200.0f; // what the history is sized for
    CloudParams params;
    ModuleHistory historyL, historyR;
    CloudGrainBank grains;
    CloudGrainBank::Reads reads;       // what the grains read in the current sample
    double spawnCountdown[kLayers] = {};                  // samples to each layer's next grain
    double travelPhase[kLayers] = {0.15, 0.55, 0.82};     // each layer's travel position 0..1
    float pingPongDirection[kLayers] = {1.0f, -1.0f, 1.0f};
    bool alternateFlag[kLayers] = {false, true, false};
    DiffusionAllpass diffuserL[kDiffusers], diffuserR[kDiffusers];
    XorShift32 rng{0xC10D5EEDu};
    std::int32_t recorded = 0;       // samples recorded since reset, at most history size - 8
    float mixCoef = 0.0f, gainCoef = 0.0f, fastCoef = 0.0f, slowCoef = 0.0f;   // 10, 14, 2.5, 48 ms
    float feedbackCoef = 0.0f;
    // "Cloud Feedback" and "Cloud Diffusion" glide to a new setting through two 4 ms
    // one-poles (params.feedback and params.diffusion follow them) instead of stepping the
    // feedback into the history and the diffusers into the grains' sum.
    enum SettingGlide { kFeedback = 0, kDiffusion, kSettingGlideCount };
    GainGlides<kSettingGlideCount> settingGlides;
    float settingGlideCoef = 0.0f;
    float outputGain = 1.0f;
    double travelStep[kLayers] = {};
    float linearBlend = 0.0f;        // share of linear reads for unity-speed grains
    float linearBlendStep = 0.0f;    // 8 ms for a full change
    float mixSmoothed = 0.0f;
    float gainSmoothed = 1.0f;
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    float lastWet[2] = {};
    float feedbackState[2] = {};
    DcBlocker dcState[2] = {{kFeedbackDcPole}, {kFeedbackDcPole}};
    std::int32_t activeGrains = 0;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyCapacityMs);
    void reset() noexcept;
    // Copies and clamps the block and derives the coefficients; never resets, and
    // reseeds only when the seed changed.
    void apply(const CloudParams& block) noexcept;
    // count samples; nothing for count <= 0 or a missing output. A missing or
    // non-finite input is silence; before prepare the output is silence.
    // The diffusers' lines back to silence.
    void clearDiffusers() noexcept;
    // The setting glides a sample on; `diffusion` follows.
    void glideSettings(float& diffusion) noexcept;
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) noexcept;
    // Starts one grain for a layer, whose amplitude follows `envelope` (the slow input
    // level); nothing when the grain cap is reached or the history is too short.
    void spawnGrain(std::int32_t layer, float envelope) noexcept;
    // clamp(grainCount, 1, 20 / 34 / 48 for quality 0 / 1 / 2).
    std::int32_t grainCap() const noexcept;

private:
    // Moves a layer's travel position along by one sample, by its direction.
    void advanceTravel(int layer) noexcept;
    // The wet sum of every playing grain for one sample; advances and ends the grains.
    void playGrains(float& accL, float& accR) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
