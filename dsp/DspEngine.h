// The DSP engine: the one plain record that produces the plug-in's sound at the engine
// rate (the host rate times the global oversampling factor). No virtual functions, no
// heap-allocated children; its buffers are sized in prepare and never afterwards.
//
// What is here: construction, prepare, reset, the settings entry (raw and effective
// copies), the division of over-long blocks into chunks, the per-sample event callback,
// the scope switch, the status values and the dry path of the block. The wet chain and
// its block stages join this record with their building blocks.
#pragma once

#include "core/EngineParams.h"
#include "dsp/creative/CreativeRack.h"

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
    // Keeps the record as the raw copy and rebuilds the effective copy from it. Never
    // concurrently with processBlock. A null record is ignored.
    void applySettings(const EngineParams* params) noexcept;

    // One block at the engine rate. Any input pointer may be null (silence); a sidechain
    // is read only while its flag is set. Nothing happens for n <= 0 or a null output.
    void processBlock(const float* inL, const float* inR, const float* sc1L, const float* sc1R, float* outL,
                      float* outR, int n, bool mono, bool sc1On, const float* sc2L, const float* sc2R, bool sc2On,
                      const float* sc3L, const float* sc3R, bool sc3On) noexcept;

    // fn(context) runs once per engine sample before that sample is processed.
    void setEventCallback(EventCallback fn, void* context) noexcept;
    // Scope analysis on or off; switching it on clears the band analysis first.
    void setScopeActive(bool on) noexcept;

    // The factor at which the wet-bus saturation runs (1, 2, 4 or 8).
    int saturationFactor() const noexcept { return settings.osSat; }
    // Samples a block may have before it is divided into chunks.
    int preparedBlockLength() const noexcept { return static_cast<int>(blockBuffers[0].size()); }

    float drySend = 1.0f;           // smoothed "Dry Input Send"
    float wetGainSmoothed = -1.0f;  // -1: unset, snaps to its target on first use
    float dryGainSmoothed = -1.0f;  // -1: unset
    float smoothCoef = 0.0f;        // 1 - exp(-1 / (engineRate x 0.008))
    double sampleRate = 48000.0;    // the engine rate
    EngineParams rawSettings;       // the last settings as received
    EngineParams settings;          // the effective copy every stage reads
    bool scopeActive = true;
    EngineStatus status;
    CreativeRack rack;   // the creative modules and the MIDI held-note table
    EventCallback eventCallback = nullptr;
    void* eventContext = nullptr;
    LatencyDelay64 latencyDelays[4];   // dry L, dry R, extra-layer L, extra-layer R
    float bandState[5] = {};           // one-pole low-pass states of the scope band analysis
    float bandCoef[5] = {};
    std::vector<float> blockBuffers[8];   // dry L/R, wet L/R, mix L/R, extra-layer L/R

private:
    void sanitizeSettings() noexcept;
    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int n, bool mono,
                      const float* sc2L, const float* sc2R, bool sc2On) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
