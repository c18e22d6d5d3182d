// Skipping silence. Once the input has been silent and the output exactly zero for long
// enough, every line, tail, filter and follower of the chain holds zeros and every
// smoother rests at its target, so processing more silence changes nothing but the
// modulation that runs whatever the input: the doublers' LFOs, delay glides and
// shifters, the 3D rotation, the motion stage's oscillators, the reverbs' LFOs and, per
// block, the drift. skipSilence moves exactly those, through the same code the chain runs
// or in jumps to the same bits, and leaves the rest as it is: the first sound after the
// silence comes out as if every silent sample had been processed. A reverb's tail never
// reaches exact silence by itself: once it has died below -150 dBFS it is cleared (see
// watchReverbTails). Stages with free-running state of their own that this does not move
// (the creative rack, the scatter voices, the whisper, the ambience, the audio trigger,
// the alignment variation) keep the engine awake while they run.
#include "DspEngine.h"

#include "core/DenormalGuard.h"

#include "dsp/PhaseJump.h"
#include "dsp/voices/VoiceDelayLimits.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

bool DspEngine::canSkipSilence() const noexcept
{
    return reverbsRestInSilence() && chainRestsInSilence();
}

// Whether everything but the reverbs would let the engine sleep: no stage with
// free-running state of its own runs and no switch is moving.
bool DspEngine::chainRestsInSilence() const noexcept
{
    const EngineParams& s = settings;
    const bool rackRuns = s.forgeLayersOn || s.voicesOn || rack.layersFading() ||
                          rack.voicesSwitch.gain() != 0.0f || rackSwitch.gain() != 0.0f ||
                          (s.dozizOvadaOn && (s.cloudEngineOn || s.sliceRepeatOn || s.timeSketcherOn ||
                                              s.timeScatterType2On));
    const bool scatterRuns = scatterSwitch.runsAt(scatterTarget());
    const bool ambienceRuns = ambienceSwitch.isActive() || (s.ambienceOn && s.ambienceAmount > 0.0f);
    const bool triggerRuns = (s.audioTriggerOn && !s.loCpu) || triggerEnvelope != 0.0f || sidechain3D != 0.0f;
    const bool switchesMove = doublerSwitch.moving();
    return !rackRuns && !scatterRuns && !whisperSwitch.isActive() && !ambienceRuns && !triggerRuns &&
           !s.alignVariationOn && !s.transientOn && !switchesMove && duckEnvelope == 0.0f;
}

namespace {

// How often a reverb with silent input has its tail looked at.
constexpr double kTailLookSeconds = 0.5;

}   // namespace

// Reverb tails that have died away. A reverb that runs with exactly silent input has its
// lines and filters looked at every kTailLookSeconds; once they all hold less than
// kTailFloor the tail is cleared, and the reverb gives exact silence from then on, which
// lets the engine sleep with the reverb on (see reverbsRestInSilence). A reverb takes in
// what each chunk wrote into its lines, so that a look costs a few comparisons per line.
// A look is only taken when the rest of the chain would let the engine sleep, and after
// silence that starts for both reverbs at once Reverb B takes its looks half a period
// after Reverb A's.
void DspEngine::watchReverbTails(int n) noexcept
{
    const auto lookSamples = static_cast<std::int64_t>(kTailLookSeconds * sampleRate);
    const bool chainRests = chainRestsInSilence();
    const auto watch = [&](ReverbTailWatch& w, auto& reverb, std::int64_t firstLook) {
        if (w.ran)
            reverb.takeWrites();
        if (!w.ran || w.inputBits != 0) {
            w.silenced = false;
            w.untilLook = firstLook;
        } else if (!w.silenced && (w.untilLook -= n) <= 0) {
            w.untilLook = lookSamples;
            if (chainRests && reverb.tailDied()) {
                reverb.silenceTail();
                w.silenced = true;
            }
        }
        w.inputBits = 0;
        w.ran = false;
    };
    watch(reverbAReturn.tailWatch, reverbA, lookSamples);
    watch(reverbBReturn.tailWatch, reverbB, lookSamples + lookSamples / 2);
}

// Whether each reverb is off and faded out, or runs with its tail cleared and nothing
// moving in it, its return and its mix but the LFOs and the decay-gain pacing, which
// skipSilence moves.
bool DspEngine::reverbsRestInSilence() const noexcept
{
    const EngineParams& s = settings;
    const bool aMixRests = reverbAMix + (s.reverbDryWet - reverbAMix) * reverbAReturn.fadeCoef == reverbAMix;
    const bool aRests = !reverbARuns() || (reverbAReturn.tailWatch.silenced && reverbA.restsInSilence() && aMixRests &&
                                           reverbAReturn.restsInSilence(s.reverbOn, s.reverbAPanorama, s));
    const bool bRests = !reverbBRuns() || (reverbBReturn.tailWatch.silenced && reverbB.restsInSilence() &&
                                           reverbBReturn.restsInSilence(reverbBSent(), s.reverbBPanorama, s));
    return aRests && bRests;
}

void DspEngine::skipSilence(int n, bool sc1On) noexcept
{
    const int length = preparedBlockLength();
    if (n <= 0 || length <= 0)
        return;
    DenormalGuard denormals;
    // The chunks processBlock would make, each prepared as processChunk prepares it.
    for (int start = 0; start < n; start += length) {
        BlockIo io;
        io.n = std::min(length, n - start);
        io.sc1On = sc1On;
        startChunk(wetBusEqIsActive());
        if (lastBlockIdle)
            continue;   // the dry-only path runs nothing that moves by itself
        BlockValues v;
        prepareBlock(io, v);
        advanceSilentChain(io, v);
    }

    status.inputRms = 0.0f;
    status.wetLevel = 0.0f;
    status.reverbALevel = 0.0f;
    status.reverbBLevel = 0.0f;
    status.inputAudible = false;
    status.wetAudible = false;
    status.transientActivity = 0.0f;
    status.triggerEnvelope = 0.0f;
    status.sidechain3DActivity = 0.0f;
    std::fill(std::begin(status.bandLevels), std::end(status.bandLevels), 0.0f);
    status.air = 0.0f;
}

// The per-sample chain of a silent block, reduced to what moves on silence (see
// runSampleChain for each step).
void DspEngine::advanceSilentChain(const BlockIo& io, const BlockValues& v) noexcept
{
    const EngineParams& s = settings;
    const double fs = sampleRate;
    const float rotationSign = s.trigger3dRotation < 0.0f ? -1.0f : 1.0f;
    const float rotationStep = (std::fabs(s.trigger3dRotation) * 1.4f + 0.025f) * rotationSign / fs;
    const bool microRuns = doublerSwitch.isActive();
    const bool cloneRuns = cloneSwitch.runsAt(cloneTarget());
    voiceModulation.readBlend = 1.0f - qualityFade;

    // The stages' states are independent of one another: each moves through the whole
    // chunk in a loop of its own.
    jumpPhase(rotationPhase, rotationStep, io.n, [rotationStep](float& phase) {
        phase += rotationStep;
        phase -= std::floor(phase);
    });
    // The 3D trigger rests in silence, so the voices' times are unscaled. The running
    // voices move side by side.
    DoublerVoice* voices[DoublerVoice::kMaxSilentVoices];
    DoublerVoice::SilentControls controls[DoublerVoice::kMaxSilentVoices];
    int count = 0;
    const auto add = [&](int k, float delayMs, float pitchCents, float humanize) {
        voices[count] = &doublers.voice(k);
        controls[count++] = {std::min(delayMs, kMaxVoiceDelayMs), pitchCents, humanize};
    };
    if (microRuns) {
        add(0, v.microMs[0], s.microPitchL, s.humanize);
        add(1, v.microMs[1], s.microPitchR, s.humanize);
    }
    if (cloneRuns) {
        add(2, v.cloneMs[0], s.clonePitchL, 0.55f * s.humanize);
        add(3, v.cloneMs[1], s.clonePitchR, 0.55f * s.humanize);
    }
    DoublerVoice::advanceSilent(voices, controls, count, io.n, voiceModulation);
    MotionStage::Inputs motionIn;
    motionIn.sc1On = io.sc1On;
    motion.advanceSilent(io.n, motionIn, s);

    // Running reverbs rest with cleared tails: only their LFOs and pacing move.
    if (reverbARuns())
        reverbA.advanceSilent(io.n);
    if (reverbBRuns())
        reverbB.advanceSilent(io.n);
}

}   // namespace radiruzadir::vadorudeda::vst3
