// The single door through which settings enter the engine: keep the record, rebuild the
// effective copy, then turn it into what the stages need at run time, in one pass and
// in a fixed order. Designs whose inputs did not change are skipped by the objects
// themselves (EQ banks, filter strips, saturation factor); stages that read settings
// per sample read the effective copy directly.
#include "DspEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr float kButterworthQ = 0.70710677f;

}   // namespace

void DspEngine::applySettings(const EngineParams* params) noexcept
{
    if (!params)
        return;
    const double fs = sampleRate;
    // Filters move to new designs over a glide once the engine has run since its reset.
    const int glide = ranSinceReset ? filterGlideSamples : 0;

    // The raw copy and the effective copy.
    if (params != &rawSettings)
        rawSettings = *params;
    sanitizeSettings();
    EngineParams& s = settings;

    // Low-CPU caps, seen by every later reader.
    if (s.loCpu) {
        s.cloudQuality = 0;
        s.cloudGrainCount = std::min(s.cloudGrainCount, 12);
        s.timeSketcherGrainCount = std::min(s.timeSketcherGrainCount, 8);
    }

    alignment.configure(s);

    // Interpolation of both reverbs (the voices and the whisper follow "Lo-CPU" in
    // their own configuration below).
    reverbA.interpolationTarget = s.loCpu ? 1.0f : 0.0f;
    reverbB.interpolationTarget = s.loCpu ? 1.0f : 0.0f;

    // Ambience taps and damping corner.
    ambience.configure(s);

    // The creative rack's modules.
    rack.applySettings(s);

    // Pitch-shifter windows ("Low Latency Mode"); the doubler and scatter voices'
    // windows, interpolation and tone strips are set with them.
    whisper.configure(s);
    configureVoices(glide);

    // Saturation factor (a change clears the histories).
    saturatorL.setFactor(s.osSat);
    saturatorR.setFactor(s.osSat);

    // Input EQ, mid and side (each bank recomputes only on a change).
    setInputEq(glide);

    // Input cuts (pass-through at 0 Hz and at 30 kHz and above).
    designInputCuts(glide);

    // Wet-bus strips, mid and side, and Reverb A's output strips (the doubler strips
    // are set with their stages).
    setBusStrips(glide);

    // Reverb A (the pre-delay already in milliseconds).
    reverbA.configure(s.reverbType, s.reverbPreDelay, s.erPoints, s.earlyTimeline, s.tailBuildUp, s.reverbDensity,
                      s.reverbDiffusion, s.reverbModRate, s.reverbWidth, s.reverbDecorrelation, s.tailDamping,
                      s.reverbLowDecay, s.reverbHighDecay, s.echoFeedback, s.echoTime, s.erLevel, s.echoLevel,
                      s.erToTail, s.echoToTail);

    // The finish reverb's EQ.
    setFinishReverbEq(glide);

    // Reverb B.
    reverbB.configure(s.finishReverbSize, s.finishReverbWidth, s.finishReverbPreDelay, s.finishReverbBandwidth,
                      s.finishReverbDamping, s.finishReverbModulation, s.finishReverbAlgorithm);

    // Transient gates, tone and focus band.
    transientShaper.configure(fs, s, glide);

    // Position gains.
    setPositionGains();

    // The fixed voice constants (LFO start phases, scatter delay scales and detunes) are
    // not rewritten here: applications run in every block that brings a change, and
    // restarting the slow drift LFOs each time would freeze them under automation. They
    // are set at construction, prepare and reset.
}

// The input EQ's six bands, mid and side: the common gains plus each channel's own.
void DspEngine::setInputEq(int glide) noexcept
{
    const EngineParams& s = settings;
    const float common[6] = {s.inputEqCommon60Hz,   s.inputEqCommon350Hz,  s.inputEqCommon750Hz,
                             s.inputEqCommon1500Hz, s.inputEqCommon3200Hz, s.inputEqCommon7000Hz};
    const float mid[6] = {s.sourceMidEq60Hz,   s.sourceMidEq350Hz,  s.sourceMidEq750Hz,
                          s.sourceMidEq1500Hz, s.sourceMidEq3200Hz, s.sourceMidEq7000Hz};
    const float side[6] = {s.sourceSideEqBand1, s.sourceSideEqBand2, s.sourceSideEqBand3,
                           s.sourceSideEqBand4, s.sourceSideEqBand5, s.sourceSideEqBand6};
    std::array<float, 6> midGains{}, sideGains{};
    for (int k = 0; k < 6; ++k) {
        midGains[k] = std::clamp(common[k] + mid[k], -12.0f, 12.0f);
        sideGains[k] = std::clamp(common[k] + side[k], -12.0f, 12.0f);
    }
    const std::array<float, 6> midFreqs = {s.sourceMidEqFrequency1, s.sourceMidEqFrequency2,
                                           s.sourceMidEqFrequency3, s.sourceMidEqFrequency4,
                                           s.sourceMidEqFrequency5, s.sourceMidEqFrequency6};
    const std::array<float, 6> sideFreqs = {s.sourceSideEqFrequency1, s.sourceSideEqFrequency2,
                                            s.sourceSideEqFrequency3, s.sourceSideEqFrequency4,
                                            s.sourceSideEqFrequency5, s.sourceSideEqFrequency6};
    sourceEqMid.setSixBand(midGains, midFreqs, glide);
    sourceEqSide.setSixBand(sideGains, sideFreqs, glide);
}

// The wet bus's strips, mid and side, and Reverb A's output strips.
void DspEngine::setBusStrips(int glide) noexcept
{
    const EngineParams& s = settings;
    const std::array<float, 4> midGains = {s.wetBusEq250, s.wetBusEq1000, s.wetBusEq3500, s.wetBusEq8000};
    const std::array<float, 4> midFreqs = {s.postEqMidFrequency1, s.postEqMidFrequency2, s.postEqMidFrequency3,
                                           s.postEqMidFrequency4};
    const std::array<float, 4> sideGains = {s.postEqSideGain1, s.postEqSideGain2, s.postEqSideGain3,
                                            s.postEqSideGain4};
    const std::array<float, 4> sideFreqs = {s.postEqSideFrequency1, s.postEqSideFrequency2,
                                            s.postEqSideFrequency3, s.postEqSideFrequency4};
    wetBusEqMid.set(s.wetBusLowCut, s.wetBusHighCut, midGains, midFreqs, glide);
    wetBusEqSide.set(s.wetBusLowCut, s.wetBusHighCut, sideGains, sideFreqs, glide);
    const std::array<float, 4> reverbGains = {s.reverbEq250, s.reverbEq1000, s.reverbEq3500, s.reverbEq8000};
    const std::array<float, 4> reverbFreqs = {FilterStrip::kDefaultFreqsHz[0], FilterStrip::kDefaultFreqsHz[1],
                                              FilterStrip::kDefaultFreqsHz[2], FilterStrip::kDefaultFreqsHz[3]};
    reverbA.setOutputStrips(s.reverbLowCut, s.reverbHighCut, reverbGains, reverbFreqs, glide);
}

void DspEngine::setFinishReverbEq(int glide) noexcept
{
    const EngineParams& s = settings;
    const std::array<float, 4> gains = {s.reverbBEq250, s.reverbBEq1000, s.reverbBEq3500, s.reverbBEq8000};
    const std::array<float, 4> freqs = {FilterStrip::kDefaultFreqsHz[0], FilterStrip::kDefaultFreqsHz[1],
                                        FilterStrip::kDefaultFreqsHz[2], FilterStrip::kDefaultFreqsHz[3]};
    finishEqL.set(s.reverbBLowCut, s.reverbBHighCut, gains, freqs, glide);
    finishEqR.set(s.reverbBLowCut, s.reverbBHighCut, gains, freqs, glide);
}

// Position gains, equal power: the left source turns from fully left (-1) to the centre,
// the right source from the centre to fully right (+1).
void DspEngine::setPositionGains() noexcept
{
    const EngineParams& s = settings;
    const float l = std::isnan(s.positionL) ? 0.0f : std::clamp(s.positionL, -1.0f, 0.0f);
    const float r = std::isnan(s.positionR) ? 0.0f : std::clamp(s.positionR, 0.0f, 1.0f);
    const float a = (l + 1.0f) / 8.0f;
    const float b = (r + 1.0f) / 8.0f;
    positionMatrix[0] = fastCos(a);
    positionMatrix[1] = fastCos(b);
    positionMatrix[2] = fastSin(a);
    positionMatrix[3] = fastSin(b);
}

namespace {

bool isIdentityDesign(const Biquad& s)
{
    return s.b0 == 1.0f && s.b1 == 0.0f && s.b2 == 0.0f && s.a1 == 0.0f && s.a2 == 0.0f;
}

void copyDesign(const Biquad& from, Biquad& to)
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

}   // namespace

void DspEngine::designInputCuts(int glideSamples) noexcept
{
    const EngineParams& s = settings;
    const double fs = sampleRate;
    const bool lowPassChanged = !(s.eqInHighCut == inputLowPassHz) || fs != inputLowPassRate;
    inputLowPassHz = s.eqInHighCut;
    inputLowPassRate = fs;
    auto designLowPassSections = [&](Biquad& section, Biquad& warp) {
        if (inputLowPassDesigns) {
            inputLowPassDesigns->design(section, warp, s.eqInHighCut);
            return;
        }
        designLowPass(section, fs, s.eqInHighCut, kButterworthQ);
        warp.setIdentity();
    };
    if (glideSamples <= 0) {
        finishInputCutGlides();
        designHighPass(inputHighPassMid, fs, s.eqInLowCut, kButterworthQ);
        designHighPass(inputHighPassSide, fs, s.eqInLowCut, kButterworthQ);
        if (lowPassChanged) {
            designLowPassSections(inputLowPassMid, inputLowPassWarpMid);
            designLowPassSections(inputLowPassSide, inputLowPassWarpSide);
            inputLowPassWarped = !isIdentityDesign(inputLowPassWarpMid);
        }
        return;
    }
    Biquad design;
    designHighPass(design, fs, s.eqInLowCut, kButterworthQ);
    inputHighPassGlide.moveTo(inputHighPassMid, design, glideSamples);
    if (lowPassChanged) {
        Biquad warp;
        designLowPassSections(design, warp);
        inputLowPassGlide.moveTo(inputLowPassMid, design, glideSamples);
        inputLowPassWarpGlide.moveTo(inputLowPassWarpMid, warp, glideSamples);
        inputLowPassWarped = inputLowPassWarped || !isIdentityDesign(warp);
    }
    inputCutsGliding = inputHighPassGlide.running() || inputLowPassGlide.running() || inputLowPassWarpGlide.running();
}

void DspEngine::finishInputCutGlides() noexcept
{
    if (!inputCutsGliding)
        return;
    inputHighPassGlide.stop(inputHighPassMid);
    inputLowPassGlide.stop(inputLowPassMid);
    inputLowPassWarpGlide.stop(inputLowPassWarpMid);
    copyDesign(inputHighPassMid, inputHighPassSide);
    copyDesign(inputLowPassMid, inputLowPassSide);
    copyDesign(inputLowPassWarpMid, inputLowPassWarpSide);
    inputCutsGliding = false;
}

void DspEngine::stepInputCutGlides() noexcept
{
    if (inputHighPassGlide.running()) {
        inputHighPassGlide.step(inputHighPassMid);
        copyDesign(inputHighPassMid, inputHighPassSide);
    }
    if (inputLowPassGlide.running()) {
        inputLowPassGlide.step(inputLowPassMid);
        copyDesign(inputLowPassMid, inputLowPassSide);
    }
    if (inputLowPassWarpGlide.running()) {
        inputLowPassWarpGlide.step(inputLowPassWarpMid);
        copyDesign(inputLowPassWarpMid, inputLowPassWarpSide);
    }
    inputCutsGliding = inputHighPassGlide.running() || inputLowPassGlide.running() || inputLowPassWarpGlide.running();
}

}   // namespace radiruzadir::vadorudeda::vst3
