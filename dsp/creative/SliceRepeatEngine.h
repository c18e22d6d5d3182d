#pragma once
// The "Slice Repeat" module of the creative rack: a stutter and repeat effect over a
// recorded stereo history. It records its input (plus its own filtered and driven
// feedback) continuously; a trigger clock, free-running or locked to the tempo, starts
// bursts of up to 12 voices, each of which cuts a slice out of the recent past and
// replays it several times with its own length, direction, pitch, pan, stereo offset,
// start delay, soft gate and per-repeat decay, optionally with a new position, length
// and pitch on every repeat. The rack prepares it (12500 ms of history), applies a whole
// SliceRepeatParams block on every settings application, resets it when it is switched
// on and calls process one sample at a time.
//
// Low quality (quality 0, which the rack sets in "Lo-CPU" and "Low Latency Mode") limits
// a burst to 6 voices and the voices playing at once to maxVoices, at most 8: bursts that
// overlap cannot fill every slot.
//
// Switched off, the engine never puts its dry input on its output in the wet-only mix
// mode the rack uses (mixMode 2): its wet signal fades out with its mix smoother, because
// the rack fades a switched-off module with its enable ramp and a jump to the dry input
// would add a burst of dry signal. In the other mix modes the output glides between the
// dry input and the wet signal by the mix, and to the dry input when switched off.
//
// The engine always records and always triggers from its clock: of freezeCapture,
// autoTrigger, positionMode and pitchPattern it knows only the values the rack writes.
//
// Read positions and the progress through a slice are kept in double precision: in
// single precision a position some seconds back loses the fraction that carries the
// voice's pitch and can round onto the end of the history.
//
// The sum of the sounding voices is scaled by 1 / sqrt(0.65 n + 0.55) for n > 1 voices
// sounding. That scaling glides (kVoiceNormGlideMs) to its value for the voices sounding
// instead of stepping when a gate opens or closes: a burst whose start delay lets its
// first voice play alone would otherwise step its gain from 1 to 0.735 under it when the
// next voice enters, a click.

#include "dsp/XorShift32.h"
#include "dsp/creative/ModuleFunctions.h"
#include "dsp/creative/ModuleHistory.h"
#include "dsp/creative/SliceRepeatParams.h"
#include "dsp/creative/SliceVoiceLanes.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// What a voice slot keeps besides its lanes (SliceVoiceLanes): what its start, its repeats
// and its derived values need.
struct SliceVoice
{
    std::int32_t repeatIndex = 0;
    std::int32_t repeatCount = 1;
    float level = 1.0f;
    float repeatGain = 1.0f;
    float pitch = 0.0f;              // semitones
    float pan = 0.0f;
    float cachedDecay = -1.0f;
    float decayFactor = 1.0f;
    std::int32_t cachedRepeat = -1;
    // The playback ratio and the pitch (in semitones, before the speed factor) and speed
    // it was computed for: recomputed only when either changes.
    float ratio = 1.0f;
    float ratioSemitones = 0.0f;
    float ratioSpeed = -1.0f;
};

struct SliceRepeatEngine
{
    static constexpr int kVoices = SliceVoiceLanes::kVoices;
    static constexpr int kLowQualityVoices = 8;   // voices at once in low quality

    double sampleRate = 48000.0;          // at least 8000
    float historyCapacityMs = 12500.0f;   // what the history is sized for
    SliceRepeatParams params;
    ModuleHistory historyL, historyR;
    SliceVoice voices[kVoices];
    SliceVoiceLanes lanes;
    SliceVoiceLanes::Work work;           // one sample's work for the voices' reads
    XorShift32 rng{0x511CE5EDu};
    double triggerCountdown = 0.0;        // samples to the next trigger
    std::uint64_t recorded = 0;           // samples recorded since reset
    float lastWet[2] = {};
    float feedbackState[2] = {};
    float mixSmoothed = 0.0f;
    float gainSmoothed = 1.0f;
    DcBlocker dcState[2] = {{kFeedbackDcPole}, {kFeedbackDcPole}};
    float mixCoef = 0.0f;                 // 7 ms
    float gainCoef = 0.0f;                // 12 ms
    float outputGain = 1.0f;
    float feedbackCoef = 0.0f;
    float driveScale = 1.0f;              // 1 / tanh(k) of the feedback drive
    std::uint32_t settingsCount = 1;      // counts applications, never 0
    // The slots whose progress per sample, gate fades and gain (in the lanes) are to be
    // worked out again before they next sound: they follow from the ratio, the slice
    // length, the repeat and the settings, and one of them changed. Bit i for slot i.
    std::uint32_t underived = ~0u;
    // The sum's scaling by the number of voices sounding, gliding to its value for them.
    float voiceNorm = 1.0f;
    float voiceNormCoef = 0.0f;           // kVoiceNormGlideMs
    // The gate's fade curve sin(e pi / 2)^(2.25 softness + 0.75) at kGateCurvePoints + 1
    // points of e = 0..1, read with linear interpolation; built for `gateCurvePower`
    // whenever softness changes.
    static constexpr int kGateCurvePoints = 1024;
    float gateCurve[kGateCurvePoints + 1] = {};
    float gateCurvePower = -1.0f;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyCapacityMs);
    void reset() noexcept;
    // Copies and clamps the block; neither resets nor reseeds.
    void apply(const SliceRepeatParams& block) noexcept;
    // count samples; nothing for count <= 0 or a missing output. A missing or
    // non-finite input is silence; before prepare the output is silence.
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) noexcept;

    // Starts a burst of voices (from the trigger clock).
    void triggerSlice() noexcept;
    // Sets slot `slot` up as voice i of a burst of n; leaves it inactive when no slice fits.
    void startVoice(int slot, std::int32_t i, std::int32_t n) noexcept;
    // Direction, and with randomizeEachRepeat a new slice and pitch, for the next repeat of
    // the voice in `slot`.
    void nextRepeat(int slot) noexcept;
    // Read distance of a slice start for a slice of `length` samples, or -1 when the
    // recorded history (or the timeMs window) is too short.
    double slicePosition(double length) noexcept;
    // A slice length in ms between sliceMs and sizeMs; more scatter favours short ones.
    float randomLength() noexcept;

    std::int32_t activeVoices() const noexcept;

private:
    // The wet sum of the playing voices for one sample; advances and ends them.
    void playVoices(float& accL, float& accR) noexcept;
    // The ratio, row, progress per sample, gate fades, decay and gain of the voice in
    // `slot`, brought up to date.
    void updateDerived(int slot) noexcept;
    float feedbackDrive(float v) const noexcept;
    // feedbackDrive(v) x 0, to the bit.
    float feedbackDriveTimesZero(float v) const noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
