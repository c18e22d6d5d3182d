#pragma once
// Voice-like test signals for the pitch tracker: a sung vowel whose pitch is known at
// every sample (a band-limited glottal source with vibrato, jitter and shimmer through
// three formant resonators, plus breath noise), speech from espeak-ng, and a pitch
// estimate of a voice by its normalised autocorrelation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace testsupport {

// One sung note: the pitch it is sung at (Hz, off the scale if the singer is off), its
// length, and whether a breath (a short silence) follows it.
struct SungNote
{
    double hz;
    double seconds;
    double breathSeconds = 0.0;
};

struct SungPhrase
{
    std::vector<float> samples;
    std::vector<float> pitchHz;   // the sung pitch at every sample (0 in breaths)
};

// The vowel /a/ sung over the notes, with a 5.5 Hz vibrato of +-vibratoCents, a little
// jitter and shimmer, soft onsets and breath noise 40 dB down. Peak about 0.5.
inline SungPhrase singPhrase(const std::vector<SungNote>& notes, double sampleRate, double vibratoCents = 35.0,
                             std::uint32_t seed = 0x5EED1234u)
{
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    // Formants of /a/ (Hz) and their bandwidths, as two-pole resonators.
    const double formants[3][2] = {{730.0, 90.0}, {1090.0, 110.0}, {2440.0, 160.0}};
    double a1[3], a2[3], gain[3], y1[3] = {}, y2[3] = {};
    for (int k = 0; k < 3; ++k) {
        const double r = std::exp(-std::numbers::pi * formants[k][1] / sampleRate);
        a1[k] = 2.0 * r * std::cos(kTwoPi * formants[k][0] / sampleRate);
        a2[k] = -r * r;
        gain[k] = 1.0 - r;
    }
    std::uint32_t rng = seed;
    auto uniform = [&rng]() {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return static_cast<double>(rng) / 4294967296.0 * 2.0 - 1.0;
    };

    SungPhrase phrase;
    double phase = 0.0, vibratoPhase = 0.0, jitter = 0.0, shimmer = 0.0;
    for (const SungNote& note : notes) {
        const auto sung = static_cast<std::size_t>(note.seconds * sampleRate);
        const auto breath = static_cast<std::size_t>(note.breathSeconds * sampleRate);
        for (std::size_t i = 0; i < sung + breath; ++i) {
            const bool voiced = i < sung;
            const double t = static_cast<double>(i) / sampleRate;
            const double onset = std::min({1.0, t / 0.04, (note.seconds - t) / 0.04});
            // Slow random jitter (about 5 cents) and shimmer (about 0.5 dB).
            jitter += (uniform() * 5.0 - jitter) * (1.0 / (0.02 * sampleRate));
            shimmer += (uniform() * 0.06 - shimmer) * (1.0 / (0.02 * sampleRate));
            vibratoPhase += 5.5 / sampleRate;
            const double cents = vibratoCents * std::sin(kTwoPi * vibratoPhase) * std::min(1.0, t / 0.3) + jitter;
            const double f = note.hz * std::exp2(cents / 1200.0);
            phase += f / sampleRate;
            phase -= std::floor(phase);
            // Glottal source: harmonics falling 12 dB per octave, up to 5 kHz.
            double source = 0.0;
            if (voiced)
                for (int h = 1; h * f < 5000.0; ++h)
                    source += std::sin(kTwoPi * h * phase) / (h * h);
            source *= std::max(onset, 0.0) * (1.0 + shimmer);
            double vowel = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double y = gain[k] * source + a1[k] * y1[k] + a2[k] * y2[k];
                y2[k] = y1[k];
                y1[k] = y;
                vowel += y * (k == 0 ? 1.0 : k == 1 ? 0.7 : 0.35);
            }
            const double breathNoise = 0.004 * uniform();
            phrase.samples.push_back(static_cast<float>(2.2 * vowel + breathNoise));
            phrase.pitchHz.push_back(voiced ? static_cast<float>(f) : 0.0f);
        }
    }
    // Peak 0.5.
    float peak = 0.0f;
    for (float x : phrase.samples)
        peak = std::max(peak, std::fabs(x));
    for (float& x : phrase.samples)
        x *= 0.5f / peak;
    return phrase;
}

// Speech from espeak-ng at its own rate (22050 Hz); empty when espeak-ng cannot run.
struct Speech
{
    std::vector<float> samples;
    double sampleRate = 22050.0;
};

inline Speech speak(const std::string& text, const std::string& voice = "en-us", int wordsPerMinute = 140,
                    int pitch = 50)
{
    Speech speech;
    const std::string command = "espeak-ng -v " + voice + " -s " + std::to_string(wordsPerMinute) + " -p " +
                                std::to_string(pitch) + " --stdout \"" + text + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return speech;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    pclose(pipe);
    // A canonical 44-byte header (16-bit mono), the data streamed to the end.
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF")
        return speech;
    speech.sampleRate = bytes[24] | (bytes[25] << 8) | (bytes[26] << 16) | (bytes[27] << 24);
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        speech.samples.push_back(static_cast<float>(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8))) /
                                 32768.0f);
    return speech;
}

// The pitch of the `span` samples of x that end at `end`, by normalised autocorrelation
// at the full rate over 60..1000 Hz: the shortest period that correlates at least 0.9 as
// well as the best, refined by a parabola, and how well the best period correlates
// (0 Hz where the stretch does not reach back far enough).
struct VoicePitch
{
    double hz = 0.0;
    double correlation = 0.0;
};

inline VoicePitch voicePitch(const float* x, std::size_t end, std::size_t span, double sampleRate)
{
    const int minLag = static_cast<int>(sampleRate / 1000.0);
    const int maxLag = static_cast<int>(sampleRate / 60.0) + 1;
    VoicePitch result;
    if (end < span + static_cast<std::size_t>(maxLag) + 1)
        return result;
    const float* w = x + end - span;   // the window; lags reach back before it
    std::vector<double> r(static_cast<std::size_t>(maxLag) + 2, 0.0);
    double e0 = 0.0;
    for (std::size_t j = 0; j < span; ++j)
        e0 += static_cast<double>(w[j]) * w[j];
    double best = 0.0;
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double s = 0.0, e1 = 0.0;
        for (std::size_t j = 0; j < span; ++j) {
            const double older = w[static_cast<std::ptrdiff_t>(j) - lag];
            s += w[j] * older;
            e1 += older * older;
        }
        r[static_cast<std::size_t>(lag)] = s / std::sqrt(std::max(e0 * e1, 1e-20));
        if (lag >= minLag && lag <= maxLag)
            best = std::max(best, r[static_cast<std::size_t>(lag)]);
    }
    result.correlation = best;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        const double c = r[lag], a = r[lag - 1], b = r[lag + 1];
        if (c >= 0.9 * best && c >= a && c >= b) {
            const double d = a - 2.0 * c + b;
            const double offset = d < 0.0 ? 0.5 * (a - b) / d : 0.0;
            result.hz = sampleRate / (lag + offset);
            break;
        }
    }
    return result;
}

// The frequency of a clean periodic signal from its upward zero crossings (interpolated
// between samples) over x[from, to); 0 with fewer than two crossings.
inline double zeroCrossingFrequency(const float* x, std::size_t from, std::size_t to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings >= 2 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

}   // namespace testsupport
