#pragma once
// The Time Sketcher of type 1: a granular re-reader of the recent past. Both input
// channels are recorded into long history lines (the rack prepares 12000 ms); up to 36
// overlapping grains re-read them, each with its own phase, envelope, random offsets,
// place in the stereo spread and a read point that sweeps forwards or backwards during
// the grain. The grain sum is normalised by the grains' energy, pitch-shifted by two
// delay-line shifters, shaped by the input level and a periodic pulse and returned as a
// stereo pair.
//
// The rack prepares it, resets it only with its own reset (switching the engine on
// resumes the history and grains where they stood), computes its controls from the
// "Time Sketcher" settings every sample and calls process while the engine runs. Its
// pitch arrives already limited to the pitch shifters' range (plus or minus 24
// semitones). Audio thread only, except prepare; nothing allocates after prepare.

#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"
#include "dsp/XorShift32.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeSketcherEngine
{
    static constexpr int kMaxGrains = 36;
    // The grains are computed eight at a time; the lanes beyond the 36th never play.
    static constexpr int kLanes = 40;
    static constexpr float kShifterWindowMs = 30.0f;
    // The nearest a grain reads (ms before the stereo stretch), and the stretch's depth:
    // a grain's left and right reads lie 1 +- kStretchDepth x its place in the spread
    // times its delay back.
    static constexpr float kNearestReadMs = 0.2f;
    static constexpr float kStretchDepth = 0.018f;

    double sampleRate = 48000.0;
    float historyMs = 12000.0f;
    DelayLine historyL, historyR;
    float levelAttackCoef = 0.0f;    // 6 ms
    float levelReleaseCoef = 0.0f;   // 110 ms
    float onsetPole = 0.0f;          // 85 ms
    DelayPitchShifter shifterL, shifterR;
    // Every read lies at least two samples back at this rate (the reads skip the tests
    // for reads near the newest sample).
    bool readsFarFromNewest = false;

    // Per grain.
    alignas(32) float grainPhase[kLanes] = {};       // 0..1 through the grain
    alignas(32) float jitterPosition[kLanes] = {};   // -1..1, redrawn when the grain restarts
    alignas(32) float jitterSize[kLanes] = {};
    alignas(32) float jitterPitch[kLanes] = {};
    alignas(32) float grainGate[kLanes] = {};        // 0..1: the grain's fade in and out
    // The read centre (ms) the grain took when it started or last restarted; it keeps it
    // for its life, so that a moving centre changes where the next grains read and does
    // not sweep the sounding ones through the history (which would shift their pitch).
    alignas(32) float grainCentre[kLanes] = {};
    // Each grain's phase rate over the others': 1 + 0.018 i, so that neighbours drift apart.
    alignas(32) float laneRate[kLanes] = {};

    static constexpr std::uint32_t kSeed = 0x7a11c0deu;
    XorShift32 rng{kSeed};   // back to its seed on reset, so that a reset engine plays as a new one
    bool freezeFlag = false;
    float lastInL = 0.0f, lastInR = 0.0f;

    // Smoothed controls.
    float sizeMs = 55.0f;
    float position = 0.2f;
    float direction = 0.0f;
    float cents = 0.0f;
    float attackMs = 8.0f;
    float hold = 0.45f;
    float decay = 0.55f;
    float scatter = 0.18f;
    float randomness = 0.0f;
    float spread = 0.75f;
    float levelEnvelope = 0.0f;
    float onsetHold = 0.0f;
    float pulsePhase = 0.0f;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyMs);
    // Clears the history and the shifters; grains restart at evenly spread phases.
    void reset() noexcept;
    // Sets the interpolation target of both pitch shifters (the rack passes "Lo-CPU").
    // Inline: the rack sets it every sample the engine runs.
    void setLinearInterpolation(bool linear) noexcept
    {
        shifterL.setLinearInterpolation(linear);
        shifterR.setLinearInterpolation(linear);
    }
    // One stereo sample. Every control is clamped here.
    void process(float inL, float inR, float sizeMs, float density, float attackMs, float hold, float decay,
                 float position, float scatter, float randomness, float pitchSemitones, float direction,
                 float spread, float inputLevel, float onset, float follow, float pulseDepth, float pulseRateHz,
                 float pitchBlend, std::int32_t grainCount, bool freeze, bool lowLatency, bool longHistory,
                 float* outL, float* outR) noexcept;

    // The pitch shifters' window for a pitch of `semitones` (its magnitude counts).
    static float shifterWindowMs(float semitones, bool lowLatency) noexcept;

private:
    // What one sample works out per grain before the history is read.
    struct GrainWork
    {
        alignas(32) float live[kLanes];       // 1 while the grain plays or fades
        alignas(32) float envelope[kLanes];
        alignas(32) float release[kLanes];    // the release curve's base, then its value
        alignas(32) float delayL[kLanes];     // read delays in ms
        alignas(32) float delayR[kLanes];
        alignas(32) float gainLL[kLanes];     // left read into the left output, and so on
        alignas(32) float gainLR[kLanes];
        alignas(32) float gainRL[kLanes];
        alignas(32) float gainRR[kLanes];
        alignas(32) float readL[kLanes];      // what the grains read
        alignas(32) float readR[kLanes];
    };
    GrainWork work{};

    // What the grains' places in the spread give, for a grain count and a spread.
    struct Placement
    {
        int count = 0;   // none yet
        float spread = 0.0f;
        alignas(32) float alternation[kLanes];   // x randomness: the direction's alternating offset
        alignas(32) float stretchL[kLanes];      // read delay factors, left and right
        alignas(32) float stretchR[kLanes];
        alignas(32) float toLeft[kLanes];        // share of the mono sum panned left and right
        alignas(32) float toRight[kLanes];
        alignas(32) float ownLeft[kLanes];       // 1 - spread (each read's own share) + toLeft
        alignas(32) float ownRight[kLanes];
    };
    Placement place{};

    void placeGrains(int count) noexcept;

    // The grains of one sample, summed into accL/accR; returns their energy.
    float processGrains(int count, int playing, float density, float centre, float span, float& accL,
                        float& accR) noexcept;
    // The controls a grain's shape follows besides its length's draw.
    struct ShapeControls
    {
        float sizeMs = -1.0f;   // none yet
        float randomness = 0.0f;
        float attackMs = 0.0f;
        float hold = 0.0f;
        float span = 0.0f;      // the history span read, ms
        bool operator==(const ShapeControls&) const = default;
    };
    // What each grain's length gives: it holds from one restart of the grain (which draws
    // a new length) to the next while the controls stay.
    struct GrainShape
    {
        ShapeControls controls;
        std::uint64_t valid = 0;   // bit i: lane i's values hold
        alignas(32) float grainMs[kLanes];
        alignas(32) float perSample[kLanes];        // the phase step per sample at rate 1
        alignas(32) float range[kLanes];            // the read offset's range, ms
        alignas(32) float attackFraction[kLanes];   // of the grain, 0.0005..0.48
        alignas(32) float releaseStart[kLanes];
        alignas(32) float releaseSpan[kLanes];
    };
    GrainShape shape{};

    // The steps of processGrains, in order.
    std::uint64_t openGates(int playing, float centre) noexcept;
    void shapeGrains(int lanes, float span) noexcept;
    std::uint64_t advancePhases(int lanes, float density, float centre) noexcept;
    float shapeEnvelopes(int lanes) noexcept;
    void placeReads(int count, int lanes, float span) noexcept;
    void readGrains(int lanes, int readLanes, float& accL, float& accR) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
