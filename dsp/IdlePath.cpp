// The dry-only path of a block that has no wet work: the input scaled by "Dry Input
// Send" and "Dry Mix", delayed by 64 samples while the saturator oversamples, then the
// same whole-mix passes the active path runs on a dry-only mix (delay alignment, the
// "Mono Safe"/"Phase Guard" side limiter, analysis and the output guard). The latency
// delays, saturators, phase and alignment lines keep running, so leaving this path is
// seamless. The voices, the whisper, the ambience and the creative rack miss these
// samples in their lines: they stop where they are and start afresh when the wet chain
// runs again, each muted until its lines hold its longest read (a read reaching back
// into what was written before would bring the signal in as a step).
#include "DspEngine.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void DspEngine::processIdle(const BlockIo& io) noexcept
{
    const EngineParams& s = settings;
    const int n = io.n;
    float* mixL = blockBuffers[kMixL].data();
    float* mixR = blockBuffers[kMixR].data();
    const float dryTarget = s.dryMix;
    const float drySendTarget = std::clamp(s.dryInputSend, 0.0f, 1.0f);
    const bool saturatorLatency = s.osSat > 1;

    wetGainSmoothed = wetGainInner = 0.0f;
    doublerSwitch.stopAtOnce();
    whisperSwitch.stopAtOnce();
    ambienceSwitch.stopAtOnce();
    cloneSwitch.linesMissed();
    scatterSwitch.linesMissed();
    rack.skipSample();
    status.reverbALevel = 0.0f;
    status.reverbBLevel = 0.0f;
    if (dryGainSmoothed < 0.0f)
        dryGainSmoothed = dryTarget;

    double inputEnergy = 0.0;
    float inputPeak = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (eventCallback)
            eventCallback(eventContext);

        const float inL = readSample(io.inL, i);
        const float inR = io.mono ? inL : readSample(io.inR, i);
        inputEnergy += static_cast<double>(inL) * inL;
        inputPeak = std::max(inputPeak, std::max(std::fabs(inL), std::fabs(inR)));

        drySend += (drySendTarget - drySend) * smoothCoef;
        dryGainSmoothed += (dryTarget - dryGainSmoothed) * smoothCoef;
        float dryL = inL * drySend;
        float dryR = inR * drySend;
        alignment.writeDryOnly(dryL, dryR);
        if (saturatorLatency) {
            dryL = latencyDelays[0].process(dryL);
            dryR = latencyDelays[1].process(dryR);
            saturatorL.process(0.0f, 1.08f);
            saturatorR.process(0.0f, 1.08f);
            latencyDelays[2].process(0.0f);
            latencyDelays[3].process(0.0f);
        }
        mixL[i] = dryL * dryGainSmoothed;
        mixR[i] = dryR * dryGainSmoothed;
    }

    alignment.alignOutput(mixL, mixR, n, s);
    sideGuard.process(mixL, mixR, n, s.monoSafe, s.phaseGuard);
    OutputAnalysis analysis;
    analyseOutput(n, analysis);
    guardOutput(io);

    const double count = static_cast<double>(std::max(n, 1));
    writeOutputStatus(analysis, n);
    status.depth = 0.0f;
    status.correlation = 1.0f;
    status.transientActivity = 0.0f;
    status.motionPan = 0.0f;
    status.inputRms = static_cast<float>(std::sqrt(inputEnergy / count));
    status.wetLevel = 0.0f;
    status.inputAudible = inputPeak > 5e-4f && status.inputRms > 8e-5f;
    status.wetAudible = false;
    status.triggerEnvelope = 0.0f;
    status.sidechain3DActivity = 0.0f;
    status.algorithm = s.easyAlgorithm;
}

}   // namespace radiruzadir::vadorudeda::vst3
