#include "DspEngine.h"

#include "core/DenormalGuard.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr double kBandFrequencies[5] = {120.0, 400.0, 1200.0, 4000.0, 10000.0};

float smoothingCoefficient(double rate, double seconds)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (rate * seconds)));
}

// A sample of an optional buffer: 0 for a null pointer or a non-finite value.
inline float readSample(const float* buffer, int i) noexcept
{
    if (!buffer)
        return 0.0f;
    const float x = buffer[i];
    return std::isfinite(x) ? x : 0.0f;
}

inline const float* advanced(const float* p, int offset) noexcept
{
    return p ? p + offset : nullptr;
}

}   // namespace

DspEngine::DspEngine() noexcept
{
    smoothCoef = smoothingCoefficient(sampleRate, 0.008);
}

void DspEngine::prepare(double engineRate, int maxBlock)
{
    if (!std::isfinite(engineRate) || engineRate <= 0.0 || maxBlock < 1)
        throw std::invalid_argument("Unsupported audio preparation");

    smoothCoef = smoothingCoefficient(engineRate, 0.008);
    for (int k = 0; k < 5; ++k)
        bandCoef[k] = static_cast<float>(
            1.0 - std::exp(-2.0 * M_PI * std::min(0.45 * engineRate, kBandFrequencies[k]) / engineRate));
    sampleRate = engineRate;

    const std::size_t length = static_cast<std::size_t>(std::max(16, maxBlock));
    for (auto& buffer : blockBuffers)
        buffer.assign(length, 0.0f);

    for (auto& delay : latencyDelays)
        delay.clear();

    applySettings(&rawSettings);
    reset();
}

void DspEngine::reset() noexcept
{
    wetGainSmoothed = -1.0f;
    dryGainSmoothed = -1.0f;
    drySend = settings.dryInputSend;
    for (auto& delay : latencyDelays)
        delay.clear();
    std::fill(std::begin(bandState), std::end(bandState), 0.0f);
    status = EngineStatus{};
    rack.reset();
}

void DspEngine::applySettings(const EngineParams* params) noexcept
{
    if (!params)
        return;
    if (params != &rawSettings)
        rawSettings = *params;
    sanitizeSettings();
}

void DspEngine::sanitizeSettings() noexcept
{
    settings = rawSettings;
    settings.easyAlgorithm = std::clamp(settings.easyAlgorithm, 1, 48);
    settings.osSat = quantizeOversamplingFactor(settings.osSat);
}

void DspEngine::setEventCallback(EventCallback fn, void* context) noexcept
{
    eventCallback = fn;
    eventContext = fn ? context : nullptr;
}

void DspEngine::setScopeActive(bool on) noexcept
{
    if (on && !scopeActive) {
        std::fill(std::begin(bandState), std::end(bandState), 0.0f);
        std::fill(std::begin(status.bandLevels), std::end(status.bandLevels), 0.0f);
        status.air = 0.0f;
    }
    scopeActive = on;
}

void DspEngine::processBlock(const float* inL, const float* inR, const float* sc1L, const float* sc1R, float* outL,
                             float* outR, int n, bool mono, bool sc1On, const float* sc2L, const float* sc2R,
                             bool sc2On, const float* sc3L, const float* sc3R, bool sc3On) noexcept
{
    (void)sc1L, (void)sc1R, (void)sc1On, (void)sc3L, (void)sc3R, (void)sc3On;
    if (n <= 0 || !outL || !outR)
        return;
    DenormalGuard denormals;

    const int length = preparedBlockLength() > 0 ? preparedBlockLength() : n;
    if (n <= length) {
        processChunk(inL, inR, outL, outR, n, mono, sc2L, sc2R, sc2On);
        return;
    }

    // Over-long block: consecutive chunks; peaks and levels are the largest of the
    // chunks, the audible flags any chunk's, everything else the last chunk's.
    EngineStatus whole{};
    bool first = true;
    for (int start = 0; start < n; start += length) {
        const int count = std::min(length, n - start);
        processChunk(advanced(inL, start), advanced(inR, start), outL + start, outR + start, count, mono,
                     advanced(sc2L, start), advanced(sc2R, start), sc2On);
        const EngineStatus& s = status;
        if (first) {
            whole = s;
            first = false;
            continue;
        }
        const EngineStatus previous = whole;
        whole = s;
        whole.reverbALevel = std::max(previous.reverbALevel, s.reverbALevel);
        whole.reverbBLevel = std::max(previous.reverbBLevel, s.reverbBLevel);
        whole.transientActivity = std::max(previous.transientActivity, s.transientActivity);
        whole.inputRms = std::max(previous.inputRms, s.inputRms);
        whole.wetLevel = std::max(previous.wetLevel, s.wetLevel);
        whole.triggerEnvelope = std::max(previous.triggerEnvelope, s.triggerEnvelope);
        whole.sidechain3DActivity = std::max(previous.sidechain3DActivity, s.sidechain3DActivity);
        whole.inputAudible = previous.inputAudible || s.inputAudible;
        whole.wetAudible = previous.wetAudible || s.wetAudible;
    }
    status = whole;
}

// The dry path: the main input (or, with "VOC IN Host AUX 2 Source", the vocal
// sidechain) scaled by "Dry Input Send" and "Dry Mix", delayed by 64 samples while the
// saturation oversamples, then the output analysis and the status values.
void DspEngine::processChunk(const float* inL, const float* inR, float* outL, float* outR, int n, bool mono,
                             const float* sc2L, const float* sc2R, bool sc2On) noexcept
{
    const EngineParams& s = settings;
    const float dryTarget = s.dryMix;
    const float drySendTarget = std::clamp(s.dryInputSend, 0.0f, 1.0f);
    const bool fromVocalSidechain = s.vocInHostAux2Source != 0;
    const bool saturatorLatency = s.osSat > 1;
    const bool analyseBands = scopeActive && !s.loCpu;

    wetGainSmoothed = 0.0f;
    if (dryGainSmoothed < 0.0f)
        dryGainSmoothed = dryTarget;

    double inputEnergy = 0.0;
    float inputPeak = 0.0f;
    double energyL = 1e-12, energyR = 1e-12, energyMid = 1e-12, energySide = 1e-12;
    double bandEnergy[6] = {};

    for (int i = 0; i < n; ++i) {
        if (eventCallback)
            eventCallback(eventContext);

        const float xL = readSample(inL, i);
        const float xR = mono ? xL : readSample(inR, i);
        inputEnergy += static_cast<double>(xL) * xL;
        inputPeak = std::max(inputPeak, std::max(std::fabs(xL), std::fabs(xR)));

        drySend += (drySendTarget - drySend) * smoothCoef;
        float dryL = xL;
        float dryR = xR;
        if (fromVocalSidechain) {
            dryL = sc2On ? readSample(sc2L, i) : 0.0f;
            dryR = sc2On ? readSample(sc2R, i) : 0.0f;
        }
        dryL *= drySend;
        dryR *= drySend;

        dryGainSmoothed += (dryTarget - dryGainSmoothed) * smoothCoef;
        if (saturatorLatency) {
            dryL = latencyDelays[0].process(dryL);
            dryR = latencyDelays[1].process(dryR);
        }
        const float yL = dryL * dryGainSmoothed;
        const float yR = dryR * dryGainSmoothed;
        outL[i] = yL;
        outR[i] = yR;

        const float mid = (yL + yR) * 0.5f;
        const float side = (yL - yR) * 0.5f;
        energyL += static_cast<double>(yL) * yL;
        energyR += static_cast<double>(yR) * yR;
        energyMid += static_cast<double>(mid) * mid;
        energySide += static_cast<double>(side) * side;
        if (analyseBands) {
            float previous = 0.0f;
            for (int k = 0; k < 5; ++k) {
                bandState[k] += (mid - bandState[k]) * bandCoef[k];
                const float band = bandState[k] - previous;
                bandEnergy[k] += static_cast<double>(band) * band;
                previous = bandState[k];
            }
            const float air = mid - bandState[4];
            bandEnergy[5] += static_cast<double>(air) * air;
        }
    }

    const double count = static_cast<double>(std::max(n, 1));
    const double rmsL = std::sqrt(energyL / count);
    const double rmsR = std::sqrt(energyR / count);
    const double midRms = std::sqrt(energyMid / count);
    const double sideRms = std::sqrt(energySide / count);

    status.reverbALevel = 0.0f;
    status.reverbBLevel = 0.0f;
    status.panorama = static_cast<float>(std::clamp((rmsR - rmsL) / std::max(rmsR + rmsL, 1e-7), -1.0, 1.0));
    status.width = static_cast<float>(std::clamp(2.0 * sideRms / (sideRms + midRms + 1e-7), 0.0, 1.0));
    status.depth = 0.0f;
    for (int k = 0; k < 6; ++k) {
        float& level = k < 5 ? status.bandLevels[k] : status.air;
        if (analyseBands) {
            const double e = std::clamp(1.0 - std::exp(-11.0 * std::sqrt(bandEnergy[k] / count)), 0.0, 1.0);
            level = static_cast<float>(0.72 * level + 0.28 * e);
        } else {
            level = 0.0f;
        }
    }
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
