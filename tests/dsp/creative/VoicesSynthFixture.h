#pragma once
// The Voices synth driven as the rack drives it (trackPitch, then render, per sample),
// with a settings record that plays one centred sine voice at the tracked pitch and
// nothing else, and a record of the note the synth held at every sample.

#include "dsp/creative/VoicesSynth.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace voicestest {

using radiruzadir::vadorudeda::vst3::VoicesSynth;
using radiruzadir::vadorudeda::vst3::VoicesSynthParams;

// Voices on, voice 1 a sine at the tracked pitch, centred, full level; voices 2 and 3
// silent; auto-tune full with the "Vocal" character and 75 ms reaction; quick attack,
// full sustain; no distortion, clipper, bass, ducking, phase guard or limiter.
inline VoicesSynthParams oneSineVoice()
{
    VoicesSynthParams p;
    p.voicesOn = true;
    p.trackingCharacter = 1;
    p.autoTune = 1.0f;
    p.autoTuneReactionMs = 75.0f;
    p.attackMs = 3.0f;
    p.releaseMs = 140.0f;
    p.decayMs = 120.0f;
    p.sustain = 1.0f;
    p.limiterCeilingDb = 0.0f;
    p.subFreqHz = 32.0f;
    p.bodyFreqHz = 95.0f;
    p.voice[0] = {0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    p.voice[1] = {0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    p.voice[2] = {0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return p;
}

struct SynthOutput
{
    std::vector<float> left, right;
    std::vector<int> note;         // the note the synth held after each sample, -1 for none
    std::vector<float> baseFreq;   // its base frequency after each sample
};

struct SynthRun
{
    std::unique_ptr<VoicesSynth> synth = std::make_unique<VoicesSynth>();
    double rate;

    explicit SynthRun(const VoicesSynthParams& p, double sampleRate = 48000.0) : rate(sampleRate)
    {
        synth->params = p;
        synth->prepare(sampleRate);
    }

    // Mono input on both channels (or left and right), "Voice / Synth FX" fx, an optional
    // sidechain on both key channels.
    SynthOutput run(const std::vector<float>& left, const std::vector<float>* right = nullptr, float fx = 1.0f,
                    const std::vector<float>* sidechain = nullptr)
    {
        const std::size_t n = left.size();
        SynthOutput out{std::vector<float>(n), std::vector<float>(n), std::vector<int>(n), std::vector<float>(n)};
        for (std::size_t i = 0; i < n; ++i) {
            const float inL = left[i];
            const float inR = right ? (*right)[i] : inL;
            const float key = sidechain ? (*sidechain)[i] : 0.0f;
            synth->trackPitch(inL, inR);
            synth->render(&out.left[i], &out.right[i], inL, inR, fx, key, key);
            out.note[i] = synth->noteOn ? synth->tracker.lastNote : -1;
            out.baseFreq[i] = synth->baseFreq;
        }
        return out;
    }
};

// A voice-like tone (harmonics up to 4 kHz falling 12 dB per octave, or the fundamental
// alone) whose pitch may move: hzAt(t) in Hz, 0 for silence.
inline std::vector<float> tone(const std::function<double(double)>& hzAt, double seconds, double rate,
                               bool harmonics = true, double amplitude = 0.3)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double f = hzAt(static_cast<double>(i) / rate);
        phase += f / rate;
        phase -= std::floor(phase);
        double y = 0.0;
        if (f > 0.0)
            for (int h = 1; h == 1 || (harmonics && h * f < 4000.0); ++h)
                y += std::sin(2.0 * std::numbers::pi * h * phase) / (h * h);
        x[i] = static_cast<float>(amplitude * y);
    }
    return x;
}

// The first sample at or after `from` at which the held note is `note`; -1 if never.
inline long firstSampleWithNote(const SynthOutput& out, int note, std::size_t from = 0)
{
    for (std::size_t i = from; i < out.note.size(); ++i)
        if (out.note[i] == note)
            return static_cast<long>(i);
    return -1;
}

}   // namespace voicestest
