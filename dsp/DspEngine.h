// The DSP engine: the one plain record that produces the plug-in's sound at the engine
// rate (the host rate times the global oversampling factor). No virtual functions, no
// heap-allocated children; its buffers are sized in prepare and never afterwards.
//
// Where its parts live:
//   DspEngine.cpp          construction, prepare, reset, chunking, idle decision
//   SettingsSanitizing.cpp the effective settings copy (clamps, tempo sync, rules)
//   SettingsApplication.cpp one pass from the effective copy into every stage
//   SampleChain.cpp        block preparation and the per-sample chain
//   BlockStages.cpp        the stages that run once per block, in order: saturation,
//                          phase alignment, output mix, delay alignment, finish reverb,
//                          post compressor, wet-bus EQ, side guard, analysis, output
//                          guard, status
//   IdlePath.cpp           the dry-only path of a block without wet work
//   SilenceSkip.cpp        what moves while long silence is skipped
#pragma once

#include "core/EngineParams.h"
#include "dsp/AlignmentStage.h"
#include "dsp/AmbienceStage.h"
#include "dsp/AudioTrigger.h"
#include "dsp/Biquad.h"
#include "dsp/CoefficientGlide.h"
#include "dsp/Compressor.h"
#include "dsp/CorrelationMeter.h"
#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"
#include "dsp/DriftGenerator.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/FilterStrip.h"
#include "dsp/FittedDesigns.h"
#include "dsp/GainGlides.h"
#include "dsp/LaneMath.h"
#include "dsp/StageSwitch.h"
#include "dsp/MotionStage.h"
#include "dsp/OversampledSaturator.h"
#include "dsp/PeakingEqBank.h"
#include "dsp/SideGuard.h"
#include "dsp/SpatialStage.h"
#include "dsp/TransientShaper.h"
#include "dsp/XorShift32.h"
#include "dsp/voices/VoiceBank.h"
#include "dsp/voices/WhisperStage.h"
#include "dsp/creative/CreativeRack.h"
#include "dsp/reverb/FinishReverb.h"
#include "dsp/reverb/MainReverb.h"
#include "dsp/reverb/ReverbReturn.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

// Values the engine leaves after every block for the processor to publish.
struct EngineStatus
{
    float correlation = 1.0f;   // -1..1
    float transientActivity = 0.0f;
    float motionPan = 0.0f;   // -1..1
    float inputRms = 0.0f;
    float wetLevel = 0.0f;
    float reverbALevel = 0.0f;
    float reverbBLevel = 0.0f;
    bool inputAudible = false;
    bool wetAudible = false;
    std::int32_t algorithm = 1;   // effective "Easy Algorithm", 1..48
    float panorama = 0.0f;        // -1..1
    float width = 0.0f;           // 0..1
    float depth = 0.0f;           // 0..1
    float triggerEnvelope = 0.0f;
    float sidechain3DActivity = 0.0f;
    float bandLevels[5] = {};
    float air = 0.0f;
};

struct DspEngine
{
    using EventCallback = void (*)(void* context);

    // Returns the sample passed 64 calls earlier; compensates the latency of the
    // oversampled saturator on the paths that bypass it.
    struct LatencyDelay64
    {
        float buffer[64] = {};
        std::int32_t index = 0;

        float process(float x) noexcept
        {
            const float y = buffer[index];
            buffer[index] = x;
            index = (index + 1) & 63;
            return y;
        }
        void clear() noexcept { *this = LatencyDelay64{}; }
    };

    DspEngine() noexcept;

    // Message thread, processing stopped. Throws std::invalid_argument for a rate that is
    // not finite and positive or a block below 1, std::bad_alloc when memory runs out.
    void prepare(double engineRate, int maxBlock);
    // Clears every processing state; the settings stay.
    void reset() noexcept;
    // Keeps the record as the raw copy, rebuilds the effective copy from it and
    // configures every stage from that. Never concurrently with processBlock. A null
    // record is ignored.
    void applySettings(const EngineParams* params) noexcept;

    // One block at the engine rate. Any input pointer may be null (silence); a sidechain
    // is read only while its flag is set. Nothing happens for n <= 0 or a null output.
    void processBlock(const float* inL, const float* inR, const float* sc1L, const float* sc1R, float* outL,
                      float* outR, int n, bool mono, bool sc1On, const float* sc2L, const float* sc2R, bool sc2On,
                      const float* sc3L, const float* sc3R, bool sc3On) noexcept;

    // Whether the engine may skip silence now (see SilenceSkip.cpp): no stage with
    // free-running state of its own that skipSilence does not move is running, and no
    // switch is fading. Only meaningful once the input has been silent and the output
    // exactly zero for longer than any line of those stages holds.
    bool canSkipSilence() const noexcept;
    // n engine samples of silence without processing them: the modulation that runs
    // whatever the input moves on exactly as processBlock would move it on silence, the
    // levels read zero. The caller writes the zero output itself.
    void skipSilence(int n, bool sc1On) noexcept;

    // fn(context) runs once per engine sample before that sample is processed.
    void setEventCallback(EventCallback fn, void* context) noexcept;
    // Scope analysis on or off; switching it on clears the band analysis first.
    void setScopeActive(bool on) noexcept;

    // The factor at which the wet-bus saturation runs (1, 2, 4 or 8).
    int saturationFactor() const noexcept { return settings.osSat; }
    // Samples a block may have before it is divided into chunks.
    int preparedBlockLength() const noexcept { return static_cast<int>(blockBuffers[0].size()); }
    // Whether the last block took the dry-only path.
    bool lastBlockWasIdle() const noexcept { return lastBlockIdle; }

    // --- State, in the order of the engine record ---------------------------------
    StageSwitch<GlideFade> rackSwitch;     // fade of the creative rack's output
    float rackHeld[2] = {};         // the rack's last output, held while it is bypassed
    float qualityFade = 1.0f;       // 1 normally, fades to 0 under "Lo-CPU"
    float morphPreFx = 0.0f;        // smoothed "Morph Vox Pre FX" (0/1)
    float drySend = 1.0f;           // smoothed "Dry Input Send"
    float aux2Source = 0.0f;        // smoothed "VOC IN Host AUX 2 Source" (0/1)
    float layersFx = 0.0f;          // smoothed "Voice / Layers FX"
    float wetGainSmoothed = -1.0f;  // -1: unset, snaps to its target on first use
    float wetGainInner = -1.0f;     // the first of the wet gain's two one-poles
    float dryGainSmoothed = -1.0f;  // -1: unset
    StageSwitch<GlideFade> cloneSwitch;    // "Clone Dry/Wet" as the clone doublers are mixed (0 while off)
    StageSwitch<GlideFade> scatterSwitch;  // "Scatter Dry/Wet" as the scatter voices are mixed (0 while off)
    float dryKeyMix = 0.0f;         // smoothed "Trigger Dry Key" (0/1)
    float triggerGainFade = -1.0f;  // smoothed "Audio Trigger On" (0/1) for its gain; -1: unset, snaps
    float wetBusEqFade = -1.0f;     // 0..1, the wet-bus EQ's share; -1: unset, snaps to its target
    float finishEqFade = -1.0f;     // 0..1, the share of Reverb B's EQ in its return; -1: unset
    float reverbAMix = 0.0f;        // smoothed "Reverb Dry/Wet", at its setting while Reverb A is silent
    // "Dead Space Mode" moves every voice's delay and pitch at once, "Low Latency Mode"
    // every voice's shifter window: a new mode waits, with the voices faded out, until
    // none of them sounds, and the voices start again under it. The modes the effective
    // copy carries, whether they are known, and whether a received one differs from them.
    // The gains the per-sample chain applies, gliding to the block's settings; those of
    // Reverb B's return and of the late post compressor's key glide in their own loops.
    enum ChainGain {
        kToneGain = 0,     // "Transient Tone"
        kTransientDepth,   // "Transient Depth"
        kAmbienceGain,     // "Ambience Gain"
        kReverbAIn,        // "Reverb A Input Gain"
        kReverbAOut,       // "Rev Out A"
        kTailLevel,        // "Tail Level"
        kWetCompIn,        // "Wet Compressor Input" (early position)
        kDoublerBoost,     // "Wet Output"'s boost of the doublers
        kWhisperBoost,     // ... and of the whisper
        kReflA,            // "Reflection Decay": the scatter voices' reflections
        kReflB,
        kMicroLevelL,      // "Micro Level L"
        kMicroLevelR,      // "Micro Level R"
        kDuckAmount,       // "Self Duck Amount"
        kEnvelopeAmount,   // "Envelope Amount"
        kPositionLL,       // the position matrix ("Position L/R"; the identity under "True Dual L/R")
        kPositionLR,
        kPositionRL,
        kPositionRR,
        kStereoWidth,      // "Stereo Width"
        kDepthGain,        // "Depth"
        kMonoInput,        // the wet input's mono sum (1 without "True Dual L/R")
        kChainGainCount
    };
    static constexpr std::uint32_t kPositionBits =
        (1u << kPositionLL) | (1u << kPositionLR) | (1u << kPositionRL) | (1u << kPositionRR);
    enum ReverbBGain { kReverbBIn = 0, kReverbBOut, kReverbBWet, kReverbBGainCount };
    GainGlides<kChainGainCount> chainGains;
    GainGlides<kReverbBGainCount> reverbBGains;
    GainGlides<1> lateCompInGain;
    // The voices' delay settings (ms), gliding to a new setting before the drift scales
    // them: a step of a delay moves the voice's read without a corner.
    enum VoiceDelay {
        kMicroDelayL = 0, kMicroDelayR, kCloneDelayL, kCloneDelayR, kScatterDelayL, kScatterDelayR,
        kWhisperDelayL, kWhisperDelayR, kVoiceDelayCount
    };
    GainGlides<kVoiceDelayCount> voiceDelays;
    // "Delay Drift", the depth of the voices' delay LFO (ms), gliding to a new setting:
    // a step of the depth moves every voice's read without a corner. While it moves the
    // voices run sample by sample, each sample at the depth of that sample.
    GainGlides<1> delayDriftDepth;
    // The effective settings configureVoices reads, as it last took them.
    struct VoiceSettings
    {
        std::int32_t loCpu = 0, lowLatency = 0;
        float eqGains[4] = {};
        float lowCut = 0.0f, highCut = 0.0f, delayDrift = 0.0f, pitchDrift = 0.0f;
    };
    VoiceSettings voicesTaken;
    bool voicesConfigured = false;
    bool deadSpaceInEffect = false;
    bool lowLatencyInEffect = false;
    bool voiceModesKnown = false;
    bool voiceModePending = false;
    float smoothCoef = 0.0f;        // 8 ms
    float glideCoef = 0.0f;         // 4 ms, each of the two one-poles of the gain glides
    double sampleRate = 48000.0;    // the engine rate
    EngineParams rawSettings;       // the last settings as received
    EngineParams settings;          // the effective copy every stage reads
    float positionMatrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};   // L<-L, L<-R, R<-L, R<-R
    StageSwitch<RampFade> doublerSwitch;
    StageSwitch<RampFade> whisperSwitch;
    StageSwitch<RampFade> ambienceSwitch;
    StageSwitch<RampFade> vocalCompSwitch;
    StageSwitch<RampFade> postCompSwitch;
    StageSwitch<RampFade> spatialSwitch;
    bool postCompLatched = false;     // the post compressor's position is latched
    bool postCompAfterReverb = false; // the latched position: after the finish reverb
    bool scopeActive = true;
    EngineStatus status;
    DriftGenerator drift;             // "Dead Space Mode" wander of voice and reverb settings
    PeakingEqBank sourceEqMid;
    PeakingEqBank sourceEqSide;
    FilterStrip finishEqL;
    FilterStrip finishEqR;
    Biquad inputHighPassMid;
    Biquad inputHighPassSide;
    Biquad inputLowPassMid;
    Biquad inputLowPassSide;
    // "EQ In High Cut"'s second sections above 48 kHz (see LowPassAsAt48kHz), and the cut
    // and rate the sections were designed for: designed again only when one of them
    // changes.
    Biquad inputLowPassWarpMid;
    Biquad inputLowPassWarpSide;
    bool inputLowPassWarped = false;   // the warp sections are not the identity (or were while they glided)
    float inputLowPassHz = -1.0f;
    double inputLowPassRate = 0.0;
    const LowPassAsAt48kHz* inputLowPassDesigns = nullptr;   // the rate's designs above 48 kHz
    // The input cuts' glides to a new design: they move the mid sections, and the side
    // sections take the mid's coefficients at every step.
    CoefficientGlide inputHighPassGlide, inputLowPassGlide, inputLowPassWarpGlide;
    bool inputCutsGliding = false;
    // A filter whose design changes once the engine has run since its reset moves to the
    // new design over kFilterGlideSeconds (filterGlideSamples) instead of at once: a
    // design replaced at once while a signal passes clicks.
    static constexpr double kFilterGlideSeconds = 0.02;
    int filterGlideSamples = 0;
    bool ranSinceReset = false;
    FilterStrip wetBusEqMid;
    FilterStrip wetBusEqSide;
    DoublerBank doublers;       // Micro L, Micro R, Clone L, Clone R
    ScatterBank scatter[2];     // the three scatter voices of each side, left and right
    // Above 48 kHz, what the scatter voices' reads between samples lose at 48 kHz beyond
    // what they lose here, taken from each side's sum (the identity at 48 kHz and below,
    // where it does not run).
    Biquad scatterReadLoss[2];
    bool scatterReadLossRuns = false;
    VoiceModulation voiceModulation;   // what the voices read, set with their settings
    OversampledSaturator saturatorL;
    OversampledSaturator saturatorR;
    LatencyDelay64 latencyDelays[4];   // dry L, dry R, extra-layer L, extra-layer R
    CreativeRack rack;   // the creative modules and the MIDI held-note table
    EventCallback eventCallback = nullptr;
    void* eventContext = nullptr;
    MainReverb reverbA;             // "Reverb A"
    FinishReverb reverbB;           // "Reverb B", the finish reverb
    Compressor postComp;            // "Comp1" / "Post Comp"
    ReverbReturn reverbAReturn;     // switch fades, panorama, "Comp3" and limiter of Reverb A
    ReverbReturn reverbBReturn;     // the same around Reverb B
    Compressor vocalComp;           // "Comp2" on the vocal input
    Biquad consonantHighPass;
    TransientShaper transientShaper;   // its followers, focus band and tone filters
    EnvelopeFollower fastEnv;
    EnvelopeFollower slowEnv;
    EnvelopeFollower bodyEnv;
    EnvelopeFollower scopeEnv;
    EnvelopeFollower keyEnv;
    WhisperStage whisper;
    AmbienceStage ambience;
    SpatialStage spatial;
    AlignmentStage alignment;        // dry against wet, then the mix's delay alignment
    MotionStage motion;              // tremolo, auto-pan, pan variation, motion gain
    float prevFastEnv = 0.0f;
    AudioTrigger trigger;            // the audio trigger's state and per-block coefficients
    float triggerEnvelope = 0.0f;    // -1..1
    float duckEnvelope = 0.0f;       // self-duck, 0..1
    float prevWetMid = 0.0f;
    float sidechain3D = 0.0f;        // 3D trigger envelope, 0..1
    float rotationPhase = 0.0f;      // cycles
    CorrelationMeter correlation;    // of the wet pair, for the status
    float bandState[5] = {};         // one-pole low-pass states of the scope band analysis
    float bandCoef[5] = {};
    std::vector<float> blockBuffers[8];   // dry L/R, wet L/R, mix L/R, extra-layer L/R
    // A chunk whose heads run first (runChunkHeadsFirst): the heads, and the doublers' and
    // scatter voices' inputs and outputs over it.
    static constexpr int kHeadChunk = 64;
    struct VoiceChunk
    {
        alignas(32) float x[2][kHeadChunk];         // the wet input, left and right
        alignas(32) float delayMs[4][kHeadChunk];   // Micro L, Micro R, Clone L, Clone R
        alignas(32) float scatterMs[2][kHeadChunk]; // each side's scatter time
        alignas(32) float readBlend[kHeadChunk];
        alignas(32) float out[4][kHeadChunk];
        alignas(32) float scatterOut[2][4][kHeadChunk];   // each side's three voices
    };
    VoiceChunk voiceChunk;
    // The doublers' controls over a chunk that runs sample by sample (planDoublers).
    DoublerBank::Plan doublerPlan;
    static_assert(kHeadChunk <= DelayPitchShifter::Plan::kMostSamples);
    SideGuard sideGuard;             // "Mono Safe" / "Phase Guard"
    bool lastBlockIdle = false;

    enum BlockBuffer { kDryL = 0, kDryR, kWetL, kWetR, kMixL, kMixR, kExtraL, kExtraR };

    // The inputs of one block (chunk) at the engine rate.
    struct BlockIo
    {
        const float* inL = nullptr;
        const float* inR = nullptr;
        const float* sc1L = nullptr;
        const float* sc1R = nullptr;
        const float* sc2L = nullptr;
        const float* sc2R = nullptr;
        const float* sc3L = nullptr;
        const float* sc3R = nullptr;
        float* outL = nullptr;
        float* outR = nullptr;
        int n = 0;
        bool mono = false;
        bool sc1On = false;
        bool sc2On = false;
        bool sc3On = false;
    };

    // Values computed once before the per-sample loop of an active block.
    struct BlockValues
    {
        bool postCompEnabled = false;
        bool wetBusEqActive = false;
        float random = 0.0f;   // "Random Amount" in Dead Space Mode, else 0
        float microMs[2] = {};
        float cloneMs[2] = {};
        float scatterMs[2] = {};
        float whisperMs[2] = {};
        // What the drift scales each delay setting by (the right scatter voice's divides
        // it), in VoiceDelay order.
        float delayDrift[kVoiceDelayCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        // How much longer the drift may yet make each kind of voice's delay (the doublers,
        // the scatter voices, the whisper): 1 without drift. A voice starting on cleared
        // lines waits until they hold its longest reach.
        float doublerReach = 1.0f;
        float scatterReach = 1.0f;
        float whisperReach = 1.0f;
        float roomSize = 0.0f;
        float tailSpace = 0.0f;
        float tailModulation = 0.0f;
        float lateTail = 0.0f;
        float wetGain = 0.0f;
        float reflA = 0.0f;
        float reflB = 0.0f;
        float trigger3DAttack = 0.0f;
        float trigger3DRelease = 0.0f;
        float selfDuckAttack = 0.0f;
        float selfDuckRelease = 0.0f;
        float variationCoef = 0.0f;   // 20 ms
        float transientThreshold = 0.0f;
        float toneGain = 1.0f;
        float ambienceGain = 1.0f;
        float reverbAIn = 0.0f;
        float reverbAOut = 0.0f;
        float wetCompIn = 1.0f;
        float duckThreshold = 1e-6f;
        float drySendTarget = 1.0f;
        float layersFxTarget = 0.0f;
        float voicesSend = 0.0f;
        float layersSend = 0.0f;
        float microTarget = 0.0f;
        float whisperTarget = 0.0f;
        float doublerBoost = 1.0f;
        float whisperBoost = 1.0f;
        bool rackActive = false;
    };

    // What the per-sample loop hands to the block stages.
    struct BlockTotals
    {
        float dryPeak = 0.0f;
        double dryEnergy = 0.0;
        float transientActivity = 0.0f;
        float triggerPeak = 0.0f;
        float sidechain3DPeak = 0.0f;
        float motionPan = 0.0f;
        double reverbAEnergy = 0.0;
    };

private:
    void clearProcessingState() noexcept;
    void sanitizeSettings() noexcept;
    // Parts of applySettings (SettingsApplication.cpp), each at once or gliding over
    // `glide` samples.
    void setInputEq(int glide) noexcept;
    void setBusStrips(int glide) noexcept;
    void setFinishReverbEq(int glide) noexcept;
    void setPositionGains() noexcept;
    // What every chunk does first, processed or skipped: latches the post compressor's
    // position once after a reset and decides whether the chunk takes the dry-only path.
    void startChunk(bool wetBusEqActive) noexcept;
    void processChunk(const BlockIo& io) noexcept;
    bool blockIsIdle(bool wetBusEqActive) const noexcept;
    bool wetBusEqIsActive() const noexcept;

    // Silence skipping (SilenceSkip.cpp).
    void advanceSilentChain(const BlockIo& io, const BlockValues& v) noexcept;
    void watchReverbTails(int n) noexcept;
    bool reverbsRestInSilence() const noexcept;
    // Whether the mix is sent to Reverb B: it is on, with a mix and a wet bus to take.
    bool reverbBSent() const noexcept
    {
        return settings.finishReverbOn && settings.finishReverbMix > 1e-5f && settings.wetMix > 1e-6f;
    }
    // Whether each reverb runs: switched on (sent to), or its return still fading out.
    bool reverbARuns() const noexcept { return settings.reverbOn || !reverbAReturn.fadedOut(); }
    bool reverbBRuns() const noexcept { return reverbBSent() || !reverbBReturn.fadedOut(); }
    bool chainRestsInSilence() const noexcept;
    // Whether none of the doubler, clone, scatter and whisper voices sounds or fades.
    bool voicesAtRest() const noexcept
    {
        return !doublerSwitch.isActive() && !whisperSwitch.isActive() && cloneSwitch.gain() <= GlideFade::kRunFloor &&
               scatterSwitch.gain() <= GlideFade::kRunFloor;
    }

    // Idle path (IdlePath.cpp).
    void processIdle(const BlockIo& io) noexcept;

    // Active path (SampleChain.cpp).
    void prepareBlock(const BlockIo& io, BlockValues& v) noexcept;
    void runSampleChain(const BlockIo& io, const BlockValues& v, BlockTotals& totals) noexcept;

    // What the stages of one sample of the chain hand each other.
    struct Pair
    {
        float l = 0.0f;
        float r = 0.0f;
    };
    // The head of the chain: the signals every later stage may take.
    struct ChainInput
    {
        Pair main;     // the main input
        Pair vocal;    // the main input, or the "Comp2" pair as "VOC IN Host AUX 2 Source" fades to it
        Pair voices;   // the Voices synth
        Pair dry;      // the dry path, as written to the dry buffers
        Pair wetIn;    // the wet input after its cuts and EQ (and the transient shaper)
    };
    // What the detectors hear in the wet input.
    struct Detection
    {
        float mid = 0.0f;    // the wet input's mid
        float fast = 0.0f;   // its envelopes
        float slow = 0.0f;
        float body = 0.0f;
        float consonant = 0.0f;   // 0..1, consonant against vowel
        float onset = 0.0f;       // 0..1
        float scope = 0.0f;       // the activity envelope (the motion's)
    };
    // The five envelope followers of the wet input and the key (fast, slow, body, scope,
    // key, in lanes 0..4) side by side while a chunk runs, each lane stepped as its
    // EnvelopeFollower steps; their records hold the states between chunks.
    struct FollowerLanes
    {
        lanes::F8 state, attack, release;
    };
    FollowerLanes takeFollowers() const noexcept;
    void returnFollowers(const FollowerLanes& f) noexcept;
    // The first sidechain, the key of the transient shaper, the triggers and "Comp1".
    struct Key
    {
        Pair pair;
        float mono = 0.0f;
        float envelope = 0.0f;
    };
    // The levels of the stages the audio trigger may listen to, from the previous sample:
    // they are made after the trigger has run.
    struct PreviousLevels
    {
        float motion = 0.0f;
        float ambience = 0.0f;
        float reverbA = 0.0f;
    };
    // The audio trigger and the 3D trigger of one sample, with what they drive.
    struct Triggers
    {
        float gate = 0.0f;   // the audio trigger's output, 0..1
        float linkSpatial = 0.0f;
        float linkGranular = 0.0f;
        float linkAmbience = 0.0f;
        float linkReverb = 0.0f;
        float envelope = 0.0f;     // the trigger envelope, -1..1
        float sidechain3D = 0.0f;  // the 3D trigger's envelope, 0..1
        float rotation = 0.0f;     // the 3D trigger's rotation value
        float rotationPhase = 0.0f;   // the rotation's phase (cycles) after this sample's step
        float timeScale = 1.0f;    // the 3D trigger's scale of the voices' delay times
    };
    // What the head of one sample (its inputs, detectors, transient shaper and triggers)
    // hands the rest of that sample.
    struct HeadSample
    {
        ChainInput in;
        Detection d;
        Key key;
        TransientShaper::Sample transient;
        Triggers t;
        bool transientOn = false;
    };
    HeadSample heads[kHeadChunk];   // a chunk's heads while they run first
    // The motion's controls over a chunk whose heads ran first, and its moves.
    MotionStage::ChunkInputs motionChunk;
    MotionStage::Moves motionMoves[kHeadChunk];
    static_assert(kHeadChunk <= MotionStage::kMaxChunk);
    float spatialWrites[2][kHeadChunk] = {};   // see writeSpatialLines
    // The chain's stages, in the order a sample passes them; each is inlined into the
    // loop, so that the compiler optimises the chain as one body.
    Pair vocalSignal(const BlockIo& io, int i, Pair main) noexcept;
    Pair runVoicesSynth(const BlockIo& io, int i, Pair vocal, const BlockValues& v) noexcept;
    Pair dryPath(const BlockIo& io, int i, Pair main, bool aux2Selected, BlockTotals& totals) noexcept;
    Pair wetInput(Pair main, Pair voices, bool monoWetInput, bool stereoInput, bool inputCutsPass) noexcept;
    // One sample's step of the input cuts' glides, and their ends at once.
    void stepInputCutGlides() noexcept;
    void finishInputCutGlides() noexcept;
    // The input cuts' designs for the settings, at once or gliding (see kFilterGlideSeconds).
    void designInputCuts(int glideSamples) noexcept;
    // The detectors on the wet input, the key's envelope among them; consonant and onset
    // only while a stage that reads them runs (rests.detail).
    Detection detect(Pair wetIn, Key& key, FollowerLanes& followers) noexcept;
    Key readKey(const BlockIo& io, int i) noexcept;
    TransientShaper::Sample shapeTransient(Pair& wetIn, const Detection& d, const Key& key, const BlockValues& v,
                                           BlockTotals& totals) noexcept;
    // The audio trigger's key: the dry signal and the levels of the stages it hears.
    float triggerKey(Pair dry, PreviousLevels previous) noexcept;
    // With triggerAhead, the audio trigger takes only its envelope's step (see
    // AudioTrigger::envelopeOpen); the rest of the sample then takes its key's step
    // (hearTriggerKey).
    Triggers runTriggers(const BlockIo& io, Pair dry, const Detection& d, const Key& key, PreviousLevels previous,
                         float rotationStep, const BlockValues& v, BlockTotals& totals,
                         bool triggerAhead = false) noexcept;
    Triggers restingTriggers(float rotationStep) noexcept;
    void linkTriggerEnvelope(Triggers& out) noexcept;
    void modulateMotion(const BlockIo& io, const Detection& d, const Key& key, const Triggers& t,
                        BlockTotals& totals) noexcept;
    // The voices' delays of this sample while their settings glide, from the block's drift.
    void glideVoiceTimes(const BlockValues& v, float* microMs, float* cloneMs, float* scatterMs,
                         float* whisperMs) const noexcept;
    // What the doublers and the scatter voices give one sample, with the micro doublers'
    // switch gain (the clone and scatter gains are their switches').
    struct VoiceOutputs
    {
        float microGain = 0.0f;
        Pair micro, clone, scatter;
    };
    // The three pairs mixed at their gains.
    Pair mixedVoices(const VoiceOutputs& o) const noexcept
    {
        return {o.clone.l * cloneSwitch.gain() + o.microGain * o.micro.l + o.scatter.l * scatterSwitch.gain(),
                o.clone.r * cloneSwitch.gain() + o.microGain * o.micro.r + o.scatter.r * scatterSwitch.gain()};
    }
    float cloneTarget() const noexcept
    {
        return settings.spatialOn && settings.cloneOn && !voiceModePending ? settings.cloneDryWet : 0.0f;
    }
    float scatterTarget() const noexcept
    {
        return settings.spatialOn && settings.scatterOn && !voiceModePending ? settings.scatterDryWet : 0.0f;
    }
    // With planIndex at 0 or more, the doublers take that sample of doublerPlan.
    void runDoublers(Pair wetIn, float timeScale, const float* microMs, const float* cloneMs, const BlockValues& v,
                     VoiceOutputs& out, int planIndex = -1) noexcept;
    // With chunkIndex at 0 or more, the voices' outputs come from voiceChunk.
    void runScatter(Pair wetIn, float timeScale, const float* scatterMs, float consonant, const BlockValues& v,
                    VoiceOutputs& out, int chunkIndex = -1) noexcept;
    float runWhisper(Pair wetIn, const Detection& d, float timeScale, const float* whisperMs, const BlockValues& v,
                     float& outL,
                     float& outR) noexcept;
    template <class VoicesSum>
    float runAmbience(Pair wetIn, const VoicesSum& voicesSum, float linkAmbience, const BlockValues& v, float& outL,
                      float& outR) noexcept;
    void runCreativeRack(int i, const ChainInput& in, const Detection& d, const Triggers& t, bool aux2Selected,
                         const BlockValues& v, float& rackL, float& rackR) noexcept;
    float runSpatial(int i, Pair doublers, float whisperGain, Pair whisperOut, Pair wetIn, const BlockValues& v,
                     float& outL, float& outR) noexcept;
    // The pairs the spatial stage's lines take over a chunk while it rests straight.
    void writeSpatialLines(int from, int to) noexcept
    {
        if (!rests.spatialStraight)
            return;
        spatial.line[0].writeBlock(spatialWrites[0], to - from);
        spatial.line[1].writeBlock(spatialWrites[1], to - from);
    }
    void placeInSpace(float& L, float& R, const Triggers& t, float spatialGain) noexcept;
    // The position, the stereo width and the depth, at the width and depth amounts given.
    void placeSources(float& L, float& R, float spatialGain, float width, float depth) noexcept;
    float processReverbA(float& L, float& R, float wetInL, float wetInR, float linkReverb, const BlockIo& io, int i,
                         const BlockValues& v, BlockTotals& totals) noexcept;
    void compressEarly(float& L, float& R, const Key& key, bool useSidechain, const BlockValues& v) noexcept;
    void duckUnderDry(float& L, float& R, Pair dry, const BlockValues& v) noexcept;
    void applyTriggerGain(float& L, float& R, float gate, int i) noexcept;

    // The stages whose step changes nothing over a block, found before it (findRests):
    // each is switched off with its fade, glide or envelope at exact rest (or, for the
    // switches, on at a gain that stays), so that the chain skips its step and takes its
    // output as it stands. Nothing a block does brings a resting stage out of rest.
    struct ChainRests
    {
        bool controls = false;        // the quality fade and the smoothed sends at their targets
        bool detail = true;           // a stage reads the detectors' consonant and onset
        bool vocalComp = false;       // "Comp2" switched off and faded out
        bool triggers = false;        // the audio trigger off at rest, the 3D trigger off at 0
        bool motion = false;          // the motion's modulation (see MotionStage::rests)
        bool motionPasses = false;    // ... and its apply adds nothing to the sum
        bool doublerSwitch = false;   // the micro doublers' switch holds its gain
        bool doublerRuns = false;     // ... and the micro doublers run
        float doublerGain = 0.0f;
        bool cloneSwitch = false;     // the clone doublers' switch holds its gain
        bool cloneRuns = false;       // ... and the clone doublers run
        bool scatter = false;         // the scatter voices off at rest
        bool whisper = false;         // the whisper off and faded out
        bool ambience = false;        // the ambience off and faded out, its input blend at rest
        bool rack = false;            // the creative rack bypassed and faded out
        bool spatialSwitch = false;   // the spatial switch holds its gain
        float spatialGain = 0.0f;
        bool spatialStraight = false; // ... on, with the stage resting straight
        bool postComp = false;        // the early post compressor off and faded out
        bool duck = false;            // self duck off, its envelope at 0
        bool triggerGain = false;     // the trigger's gain faded out
    };
    ChainRests rests;
    void findRests(const BlockIo& io, const BlockValues& v, bool aux2Selected) noexcept;

    // The voices' delays of the current sample (ms), gliding with their settings.
    struct VoiceTimes
    {
        float microMs[2] = {};
        float cloneMs[2] = {};
        float scatterMs[2] = {};
        float whisperMs[2] = {};
    };
    // The controls every sample moves on before its stages run: the chain's gain glides,
    // the voices' delays, the quality fade and the smoothed sends. A chunk that runs its
    // heads ahead of the rest keeps them as they were and moves them again with the rest.
    struct ChainControls
    {
        GainGlides<kChainGainCount> chainGains;
        GainGlides<kVoiceDelayCount> voiceDelays;
        GainGlides<1> delayDriftDepth;
        VoiceTimes times;
        float qualityFade, drySend, layersFx, aux2Source, morphPreFx;
    };
    ChainControls saveControls(const VoiceTimes& times) const noexcept;
    void restoreControls(const ChainControls& c, VoiceTimes& times) noexcept;
    // What one sample's loop-top moves on (see ChainControls).
    void advanceControls(const BlockValues& v, bool aux2Selected, VoiceTimes& times) noexcept;
    // The block's per-sample settings that the head reads.
    struct HeadSettings
    {
        bool aux2Selected = false;
        bool monoWetInput = false;
        bool inputCutsPass = false;
        float rotationStep = 0.0f;
    };
    // The head of sample i; `times` are its voice delays, already moved on.
    void runHead(const BlockIo& io, int i, const BlockValues& v, const HeadSettings& hs, BlockTotals& totals,
                 FollowerLanes& followers, HeadSample& h, bool triggerAhead = false) noexcept;
    void hearTriggerKey(const BlockIo& io, const HeadSample& h) noexcept;
    // The rest of sample i after the doublers, from its head.
    void runTail(const BlockIo& io, int i, const BlockValues& v, const HeadSettings& hs, const VoiceTimes& times,
                 bool reverbAAtRest, bool comp1UsesSidechain, const HeadSample& h, VoiceOutputs& voices,
                 BlockTotals& totals, int chunkIndex = -1) noexcept;
    // Samples [from, to) one by one, each whole before the next.
    void runSamples(const BlockIo& io, int from, int to, const BlockValues& v, const HeadSettings& hs,
                    VoiceTimes& times, bool reverbAAtRest, bool comp1UsesSidechain, BlockTotals& totals) noexcept;
    // Samples [from, to) with the heads run first, then the doublers over the whole chunk,
    // then the rest of each sample (see headsRunAhead).
    // With triggerAhead, the heads take the audio trigger's envelope alone and the rest of
    // each sample its key (the trigger's gate stays open over the chunk).
    void runChunkHeadsFirst(const BlockIo& io, int from, int to, const BlockValues& v, const HeadSettings& hs,
                            VoiceTimes& times, bool reverbAAtRest, bool comp1UsesSidechain, BlockTotals& totals,
                            bool triggerAhead = false) noexcept;
    // Whether the heads of a chunk may run before the rest of its samples: no stage of the
    // head listens to what the rest of the previous sample left (the transient shaper to
    // the previous wet output, the audio trigger to the stages' levels).
    // aheadOfTrigger: they may not, only because the running audio trigger listens to
    // the stages' levels; a chunk over which its gate stays open may then run ahead.
    bool headsRunAhead(bool& aheadOfTrigger) const noexcept;
    // Whether the doublers and the scatter voices run on every sample of the coming chunk
    // without a switch starting, stopping or restarting them: the doublers then in
    // `running` run, and the scatter voices where `scatterRuns`.
    bool voicesSteady(const BlockValues& v, unsigned& running, bool& scatterRuns) const noexcept;
    // Whether the doublers' controls over the coming n samples, run sample by sample,
    // were worked out ahead into doublerPlan: while they run steadily one by one.
    bool planDoublers(const BlockValues& v, int n) noexcept;

    // Block stages (BlockStages.cpp).
    void runBlockStages(const BlockIo& io, const BlockValues& v, const BlockTotals& totals) noexcept;
    void saturateWetBus(int n) noexcept;
    void mixOutput(int n, float wetGain) noexcept;
    double processFinishReverb(const BlockIo& io) noexcept;
    void processLatePostComp(const BlockIo& io, float wetCompIn, bool postCompEnabled) noexcept;
    void relatchPostComp() noexcept;
    void equaliseWetBus(int n, float target) noexcept;
    struct OutputAnalysis
    {
        double energyL = 1e-12, energyR = 1e-12, energyMid = 1e-12, energySide = 1e-12;
        double bandEnergy[6] = {};
        bool bandsRan = false;
    };
    void analyseOutput(int n, OutputAnalysis& analysis) noexcept;
    void guardOutput(const BlockIo& io) noexcept;
    bool stateIsFinite() const noexcept;
    void writeOutputStatus(const OutputAnalysis& analysis, int n) noexcept;

    // Doubler and scatter voices (voices/EngineVoices.cpp).
    void prepareVoices(double rate);
    void resetVoices() noexcept;
    void configureVoices(int glideSamples) noexcept;
    void restartMicroVoices() noexcept;
    void restartCloneVoices() noexcept;
    void restartScatterVoices() noexcept;
    // The age in samples of the oldest signal a stage reads (with one sample to spare):
    // the delay, the deepest delay drift and the pitch shifters' window. A stage whose
    // lines were cleared or went unwritten fades in only after this many samples.
    std::int32_t samplesOfMs(float ms) const noexcept;
    std::int32_t doublerReadSamples(int firstVoice, float delayMsL, float delayMsR) const noexcept;
    std::int32_t scatterReadSamples(float delayMsL, float delayMsR) const noexcept;
    // One sample of the three scatter voices of each side (each side's in lanes): their
    // outputs in outL and outR.
    void processScatterVoices(float xL, float xR, float delayMsL, float delayMsR, float* outL, float* outR) noexcept;
    float minActiveDelay() const noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
