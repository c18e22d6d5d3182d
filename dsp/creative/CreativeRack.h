// The creative ("DOZIZ OVADA") module container inside the DSP engine, held by value:
// the Cloud, Slice Repeat and the two Time Sketcher engines, the three Forge layers with
// their formant filters, the Voices synth and the MIDI held-note table.
//
// Where its parts live:
//   CreativeRack.cpp          prepare, reset, Forge-layer set-up, per-block update, the
//                             Voices path and the note table
//   CreativeRackSettings.cpp  the translation of the engine settings into every module's
//                             parameter block
//   CreativeRackChain.cpp     the per-sample chain through the modules
//
// Everything runs on the audio thread except prepare (message thread, processing
// stopped). Nothing allocates or locks after prepare.
#pragma once

#include "core/EngineParams.h"
#include "dsp/GainGlides.h"
#include "dsp/StageSwitch.h"
#include "dsp/creative/CloudEngine.h"
#include "dsp/creative/ForgeLayer.h"
#include "dsp/creative/FormantShifter.h"
#include "dsp/creative/SliceRepeatEngine.h"
#include "dsp/creative/ThroatFilter.h"
#include "dsp/creative/TimeScatterEngine.h"
#include "dsp/creative/TimeSketcherEngine.h"
#include "dsp/creative/VoicesSynth.h"
#include "dsp/creative/VowelFilter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

struct CreativeRack
{
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;
    static constexpr int kLayers = 3;
    static constexpr float kRampFloor = 0.0001f;   // a module whose ramp is below this is not run

    // Sizes every module's buffers for the engine rate, then resets. Message thread.
    void prepare(double sampleRate);
    // Clears every module and the rack's processing state. Settings and what is derived
    // from them stay (the formant filters keep their targets), so a rack reset after a
    // settings application plays those settings at once.
    void reset() noexcept;
    // Translates the engine's effective settings into every module (restarting a module
    // that was switched on) and sets the Forge layers up.
    void applySettings(const EngineParams& settings) noexcept;
    // Whether a sample of processSample under these settings runs no module and moves no
    // ramp: nothing switched on and every module's fade below kRampFloor.
    bool idleWith(const EngineParams& settings) const noexcept
    {
        return !settings.dozizOvadaOn && !settings.forgeLayersOn && !voicesSounding(settings) &&
               cloudSwitch.gain() < kRampFloor && sliceSwitch.gain() < kRampFloor &&
               timeSketcherSwitch.gain() < kRampFloor && timeScatterSwitch.gain() < kRampFloor &&
               layersSwitch.gain() < kRampFloor;
    }
    // Whether the Time Sketcher may run during a block under these settings: it runs while
    // switched on or while its fade, which only falls while it is off, lies above
    // kRampFloor. It alone reads processSample's onset.
    bool sketcherMayRun(const EngineParams& settings) const noexcept
    {
        return (settings.dozizOvadaOn && settings.timeSketcherOn) || timeSketcherSwitch.gain() > kRampFloor;
    }
    // Configures the three Forge layers from their settings.
    void setupForgeLayers(const EngineParams& settings) noexcept;
    // Once per block before the per-sample loop.
    void updateBlock(const EngineParams& settings) noexcept;
    // Whether the Forge layers' fade is still at 1e-4 or more (they also run whenever
    // "Forge Layers On" is on).
    bool layersFading() const noexcept { return layersSwitch.gain() >= kRampFloor; }
    // Whether the Voices output is on or still fading out (its input keeps running then).
    bool voicesSounding(const EngineParams& settings) const noexcept
    {
        return settings.voicesOn || voicesSwitch.gain() != 0.0f;
    }
    // The age in samples of the oldest signal the layers read: each layer's delay and
    // shifter window, the longest of the three, with one sample to spare. Starting after a
    // stretch in which their lines were not written, the layers wait this long.
    std::int32_t layersReadSamples() const noexcept;
    // A sample passed without the rack: the Forge layers' lines and the Time Scatter and
    // Time Sketcher histories missed it.
    void skipSample() noexcept
    {
        layersSwitch.linesMissed();
        scatterHistoryStale = sketcherHistoryStale = true;
    }

    // One sample of the Voices path: the synth tracks and renders the input, with
    // sidechainL/R as the key of its ducker; its output fades in and out with "Voices On".
    void processVoices(float inL, float inR, const EngineParams& settings, float& outL, float& outR,
                       float sidechainL, float sidechainR) noexcept
    {
        if (voicesSounding(settings)) {
            runVoices(inL, inR, settings, outL, outR, sidechainL, sidechainR);
            return;
        }
        // Off and faded out (which takes longer than the synth's other two smoothers need
        // to settle): they rest at their targets, nothing sounds.
        voicesFxSend = std::clamp(settings.voiceSynthFx, 0.0f, 1.0f);
        voicesGain = voicesOutputGain;
        outL = outR = 0.0f;
    }

    // One sample of the whole group. inL/inR feed the Cloud, Slice Repeat and Time Sketcher
    // engines, layersInL/R the Forge layers; the voices signal joins the sum before the
    // tone and width stage. inputLevel and onset (0..1) drive the Time Sketcher,
    // modulation (-1..1) the Movement oscillator. With both send pointers given, the
    // Forge layers go there (clamped to -4..4) instead of into the rack output.
    void processSample(float inL, float inR, float inputLevel, float onset, float modulation,
                       const EngineParams& settings, float& outL, float& outR, float voicesL, float voicesR,
                       float layersInL, float layersInR, float* layersSendL, float* layersSendR) noexcept;

    // A note-on (on = true) or note-off for a channel 0..15 and a key 0..127; anything
    // else is ignored. A note-on holds the key once more (at most 65535 times) and stamps
    // it as the newest; a note-off releases it once.
    void noteEvent(std::uint32_t channel, std::uint32_t key, bool on, float velocity) noexcept;
    // Releases every held key of a channel 0..15, or of all channels for a negative
    // channel; a channel above 15 changes nothing.
    void allNotesOff(std::int32_t channel) noexcept;

    // The settings of the last Forge-layer set-up, compared by updateBlock.
    struct LayerSnapshot
    {
        bool loCpu = false;
        bool lowLatency = false;
        float pitch[kLayers] = {};
        float pan[kLayers] = {};
        float detune[4] = {};
        float delay[4] = {};
    };

    // --- State, in record order -----------------------------------------------------
    bool modulesActive = true;
    // Whether the four engines' enable fades and the rack's input and output gains stand
    // where their next step would leave them under this block's settings: processSample
    // then takes none of those steps. updateBlock works it out; whatever else moves them
    // clears it.
    bool rampsRest = false;
    float layersDrive = 3.8f;
    // "DOZIZ OVADA Mix" as the layers' send gain and the rack's output gain: the block's
    // targets, and the gains that glide to them with the enable ramps (-1: unset, snaps).
    float layersSendTarget = 0.0f;
    float layersSendGain = -1.0f;
    float forgeTone = 0.5f;
    float forgeToneCoef = 0.0f;
    // Settings read per sample that glide to a new block's value through two one-poles
    // of half the ramps' time instead of stepping: the Cloud's pan, stereo width and level,
    // the rack's tone tilt (forgeTone and forgeToneCoef follow it) and the Time Sketcher's
    // level and pan.
    enum SettingGlide { kCloudPan = 0, kCloudStereo, kCloudLevel, kTone, kSketcherLevel, kSketcherPan, kSettingGlideCount };
    GainGlides<kSettingGlideCount> settingGlides;
    float settingGlideCoef = 0.0f;   // 4 ms
    float forgeWidth = 0.0f;
    float forgeOutputTarget = 0.0f;
    float forgeOutputGain = -1.0f;
    float layerLevel[kLayers] = {};
    double sampleRate = 48000.0;   // the engine rate, at least 8000
    FormantShifter formantShifter;
    ThroatFilter throatFilter;
    VowelFilter vowelFilter;
    CloudEngine cloud;
    SliceRepeatEngine sliceRepeat;
    TimeSketcherEngine timeSketcher;
    TimeScatterEngine timeScatter;
    bool timeScatterWasOn = false;
    // Whether a sample passed without the Time Scatter engine recording it since the rack
    // or the engine was last reset; and, switched on after such a stretch, whether its
    // ramp still waits for the voices to read only what was recorded since.
    bool scatterHistoryStale = false;
    bool timeScatterHolding = false;
    // Whether a sample passed without the Time Sketcher recording it since the rack was
    // last reset; and the share (0..1) of its input it records, which rises from 0 over
    // kSketcherRecordFadeMs when it starts again after such a stretch: its grains replay
    // the moment recording started, which would otherwise be a step from what the history
    // held to the new input.
    bool sketcherHistoryStale = false;
    float sketcherRecordFade = 1.0f;
    float sketcherRecordFadeStep = 0.0f;
    float scatterPeriodPhase = 0.0f;
    // A value of the per-sample chain worked out again only when what it follows changes
    // (it follows settings and ramps that rest most of the time).
    struct Remembered
    {
        float from = std::numeric_limits<float>::quiet_NaN();   // none yet
        float value = 0.0f;
        template <class Work>
        float of(float x, Work work) noexcept
        {
            if (!(x == from)) {
                from = x;
                value = work();
            }
            return value;
        }
        void forget() noexcept { from = std::numeric_limits<float>::quiet_NaN(); }
    };
    Remembered movementStep;        // the Movement oscillator's phase step, by its amount
    Remembered scatterPeriodStep;   // the Time Scatter level variation's phase step, by the period
    Remembered scatterNorm;         // the two Time Sketcher engines' normalisation, by their power
    Remembered sumNorm;             // the engines' sum's normalisation, by the sum of their ramps
    // The Time Sketcher's equal-power pan gains, by its pan's glide.
    Remembered sketcherPanLeft, sketcherPanRight;
    bool sliceWasOn = false;
    float inputGain = 1.0f;          // smoothed gain at the input of the four engines
    float inputGainTarget = 1.0f;
    float inputGainCoef = 0.002f;    // 12 ms
    // The four engines' enable fades (0..1, 8 ms glides); an engine runs while it is on or
    // its fade lies above kRampFloor. Their starts are the rising enables (applySettings).
    StageSwitch<GlideFade> cloudSwitch;
    StageSwitch<GlideFade> sliceSwitch;
    StageSwitch<GlideFade> timeScatterSwitch;
    StageSwitch<GlideFade> timeSketcherSwitch;
    float cloudMix = -1.0f;          // smoothed "Cloud Mix"; -1: unset, snaps to its setting
    float sketcherMix = -1.0f;       // smoothed "Time Sketcher Mix"; -1: unset, snaps to its setting
    // Note table, indexed [channel][key].
    std::int32_t noteStamps[kChannels][kKeys] = {};
    std::uint16_t heldCounts[kChannels][kKeys] = {};
    float noteVelocities[kChannels][kKeys] = {};
    std::int32_t stampCounter = 0;
    std::int32_t currentNote = -1;   // key of the newest held note, -1 when none is held
    bool cloudWasOn = false;
    VoicesSynth voices;
    bool voicesWasOn = false;
    // What the last settings application gave the modules, and whether it still holds
    // (prepare and reset clear it): an application that would give them the same while
    // the rack is idle changes nothing and is skipped.
    struct AppliedSettings
    {
        CloudParams cloud;
        SliceRepeatParams slice;
        TimeScatterParams scatter;
        VoicesSynthParams voices;
        float formant = 0.0f;
        float formantThroat = 0.0f;
        float formantVowel = 0.0f;
        float inputGain = 0.0f;
        float tempo = 0.0f;
        float voicesOutput = 0.0f;
        bool voicesOn = false;

        bool operator==(const AppliedSettings&) const = default;
    };
    AppliedSettings appliedSettings;
    // The settings of the last application that made the translation; only the fields
    // the translation reads are compared (sameTranslationReads).
    EngineParams appliedReads;
    bool appliedSettingsHold = false;
    // The modules' blocks and the rack's own entries as the settings give them, with the
    // Voices block's voicesOn as "Voices On" alone (applySettings sets it from the fade).
    static AppliedSettings translatedSettings(const EngineParams& settings) noexcept;
    // Whether every field of the record that translatedSettings reads holds the same bits
    // in both records, none of them a NaN: then both translate to the same.
    static bool sameTranslationReads(const EngineParams& a, const EngineParams& b) noexcept;
    float rampCoef = 0.002f;         // 8 ms: the enable ramps, layer levels and Voices fades
    float voicesFxSend = 1.0f;
    // The Voices output's fade (an 8 ms glide, gliding only: the synth keeps no lines that
    // go stale). The synth runs while "Voices On" is on or the fade is at kVoicesFadeFloor
    // or more; below it the fade settles at exact 0 and the output is silent.
    static constexpr float kVoicesFadeFloor = 1e-6f;
    StageSwitch<GlideFade> voicesSwitch;
    float voicesLast[2] = {};
    static constexpr float kVoicesStartGain = 0.5011872f;   // -6 dB, the default output
    static constexpr double kSketcherRecordFadeMs = 10.0;
    float voicesGain = kVoicesStartGain;
    float voicesOutputGain = kVoicesStartGain;
    ForgeLayer layers[kLayers];
    bool layersRetune = false;
    bool layersConfigured = false;
    LayerSnapshot layerSnapshot;
    float layerLevelSmoothed[kLayers] = {};
    // Whether each layer's delay and pan glides and its smoothed level stand where their
    // next step would leave them under the present targets: processLayers then takes
    // none of those steps. A sample whose steps moved none of them sets it; whatever
    // moves a target or a glide clears it.
    bool layerControlsRest = false;
    float layersEnvelope = 0.0f;
    float layersFadeIn = 0.0f;
    float layersAttackCoef = 0.0f;   // 15 ms
    float layersReleaseCoef = 0.0f;  // 180 ms
    float layersRampCoef = 0.0f;     // 12 ms
    // The layers' fade ("Forge Layers On"), with their start from stale lines and the hold
    // until the lines hold the layers' longest read; the layers run while it is at 1e-4 or
    // more, and fade out on stale lines rather than stop in one step.
    StageSwitch<GlideOutFade> layersSwitch;
    // The layers switched off and fully at rest (processLayers' fully-off step would leave
    // everything as it stands): the rack does not call it.
    bool layersAtRest = false;
    // The layers' shifter windows glide to a new length ("Low Latency Mode", a new pitch)
    // through two one-poles of layerWindowCoef ahead of the shifters' own smoothing: the
    // window moves the shifters' reads, and a move that starts or ends with a corner puts
    // a click into a tone.
    GainGlides<kLayers> layerWindows;
    float layerWindowCoef = 0.0f;   // 20 ms
    float sketcherFeedback[2] = {};
    float movementPhase = 0.0f;
    float sketcherPeriodPhase = 0.0f;
    float toneState[2] = {};
    // The layer input has been the same on both channels for this many samples; once that
    // is longer than the layers remember, the right channel of the layers is the left one
    // and is not computed twice (layersShared).
    std::int32_t layersMonoRun = 0;
    std::int32_t layersMonoSettle = 0;
    bool layersShared = false;
    float sketcherDecay = 0.0f;   // the Time Sketcher's decay control, from its settings per block
    // The Time Sketcher's controls that follow its settings alone, per block.
    struct SketcherSettings
    {
        float sizeMs = 90.0f;
        float attackMs = 4.5f;
        float spread = 0.0f;
        int grainCount = 1;
        float feedback = 0.0f;
        float positionSpan = 0.0f;    // times the period oscillator's share of it
        float positionBase = 0.0f;    // the delays' share of the history
        float directionBase = 0.0f;   // forward - backward + direction
        float directionSwing = 0.0f;  // times the period oscillator
    };
    SketcherSettings sketcherSettings;

private:
    // The Voices path while it sounds or fades.
    void runVoices(float inL, float inR, const EngineParams& settings, float& outL, float& outR, float sidechainL,
                   float sidechainR) noexcept;
    // Whether a step of the enable fades and of the input and output gains would leave
    // every one of them as it stands under these settings.
    bool rampsRestUnder(const EngineParams& settings) const noexcept;
    // forgeTone and its coefficient from where the tone's glide is.
    void followToneGlide() noexcept;
    // Finds the newest held key again after any note change.
    void updateCurrentNote() noexcept;
    // Whether the Forge-layer settings differ from the last set-up.
    bool layerSettingsChanged(const EngineParams& settings) const noexcept;
    // The four engines, summed.
    void processModules(float inL, float inR, float inputLevel, float onset, float m, float movementLfo,
                        const EngineParams& settings, float& sumL, float& sumR) noexcept;
    // The Forge layers with their ducking and formant filters, into acc.
    void processLayers(float layersInL, float layersInR, const EngineParams& settings, float& accL,
                       float& accR) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
