// The Voices synth's pitch tracker measured through the synth's own output (one sine
// voice at the tracked pitch): accuracy on steady tones across the vocal range, auto-tune
// snapping to the semitone scale, the stability a new note needs before it is taken,
// the release of notes in silence and noise, and a singer: a sung phrase with vibrato
// and speech from espeak-ng.
#include "VoicesSynthFixture.h"

#include "support/SignalAnalysis.h"
#include "support/VocalSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

using namespace voicestest;

namespace {

constexpr double kRate = 48000.0;

std::vector<float> steady(double hz, double seconds, bool harmonics = false)
{
    return tone([hz](double) { return hz; }, seconds, kRate, harmonics);
}

double centsOff(double measured, double reference) { return 1200.0 * std::log2(measured / reference); }

// The frequency the synth played over [from, to) seconds of its output.
double playedHz(const SynthOutput& out, double from, double to, double rate = kRate)
{
    return testsupport::zeroCrossingFrequency(out.left.data(), static_cast<std::size_t>(from * rate),
                                              static_cast<std::size_t>(to * rate), rate);
}

double midiHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

}   // namespace

// Steady tones from a low male voice to a soprano (E2 to E5), between the scale's notes,
// as sines and as voice-like harmonic tones. Without auto-tune the synth plays the
// measured pitch; the error stays within a few cents everywhere. (The analysis runs at
// 4000 Hz: above about 700 Hz a period can fall between two lags and an octave-down
// error becomes possible, and 1000 Hz is its limit.)
TEST(VoicesPitchTracking, SteadyTonesAcrossTheVocalRange)
{
    const double notes[] = {40.3, 45.0, 50.6, 55.2, 57.0, 61.4, 64.8, 69.0, 72.3, 74.2, 76.0};
    double worst = 0.0;
    for (bool harmonics : {false, true}) {
        for (double note : notes) {
            const double hz = midiHz(note);
            SCOPED_TRACE(std::to_string(hz) + (harmonics ? " Hz, harmonic tone" : " Hz, sine"));
            auto p = oneSineVoice();
            p.autoTune = 0.0f;
            SynthRun run(p);
            const SynthOutput out = run.run(steady(hz, 1.2, harmonics));
            const double cents = centsOff(playedHz(out, 0.6, 1.2), hz);
            worst = std::max(worst, std::fabs(cents));
            EXPECT_EQ(out.note.back(), static_cast<int>(std::round(note)));
            EXPECT_LT(std::fabs(cents), 6.0);
        }
    }
    std::printf("largest tracking error on steady tones: %.2f cents\n", worst);
}


// Auto-tune snaps to the equal-tempered semitones: a singer 30 cents sharp or 40 flat is
// played exactly on the nearest note at amount 1, halfway at 0.5 and as sung at 0;
// "Synth Auto-Tune Pitch" moves the result by whole semitones.
TEST(VoicesPitchTracking, AutoTuneSnapsToTheSemitones)
{
    struct Case
    {
        double sungNote;   // MIDI note with cents
        float amount, shift;
        double expectedNote;
    };
    const Case cases[] = {
        {57.30, 1.0f, 0.0f, 57.0},  {57.0 - 0.40, 1.0f, 0.0f, 57.0}, {60.45, 1.0f, 0.0f, 60.0},
        {64.55, 1.0f, 0.0f, 65.0},  {57.30, 0.5f, 0.0f, 57.15},      {57.30, 0.0f, 0.0f, 57.30},
        {51.80, 1.0f, 3.0f, 55.0},  {57.30, 1.0f, -12.0f, 45.0},     {45.70, 0.25f, 0.0f, 45.775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sung " + std::to_string(c.sungNote) + ", amount " + std::to_string(c.amount) + ", shift " +
                     std::to_string(c.shift));
        auto p = oneSineVoice();
        p.autoTune = c.amount;
        p.autoTunePitch = c.shift;
        SynthRun run(p);
        const SynthOutput out = run.run(steady(midiHz(c.sungNote), 1.0, true));
        EXPECT_NEAR(centsOff(playedHz(out, 0.5, 1.0), midiHz(c.expectedNote)), 0.0, c.amount == 1.0f ? 0.5 : 3.0);
    }
}

// A sung phrase (the vowel /a/ with vibrato, jitter and breath noise; the singer a little
// off the scale; legato steps, a breath, and a leap of ten semitones down). With
// auto-tune the synth plays every sung note exactly on its scale note, holds still
// through the vibrato, is silent in the breath and sounds again after it. Without
// auto-tune it plays what is sung, vibrato and all.
TEST(VoicesPitchTracking, SungPhraseIsPlayedOnTheScale)
{
    struct Note
    {
        double midi, offCents, seconds, breath;
    };
    const Note notes[] = {{57, 20, 0.9, 0.0},  {60, -15, 0.9, 0.0}, {64, 10, 0.9, 0.35},
                          {62, -25, 0.9, 0.0}, {55, 5, 0.9, 0.0},   {45, -10, 1.2, 0.0}};
    std::vector<testsupport::SungNote> sung;
    for (const Note& n : notes)
        sung.push_back({midiHz(n.midi + n.offCents / 100.0), n.seconds, n.breath});
    const testsupport::SungPhrase phrase = testsupport::singPhrase(sung, kRate);

    for (float amount : {1.0f, 0.0f}) {
        SCOPED_TRACE("auto-tune " + std::to_string(amount));
        auto p = oneSineVoice();
        p.autoTune = amount;
        SynthRun run(p);
        const SynthOutput out = run.run(phrase.samples);
        double start = 0.0;
        for (const Note& n : notes) {
            SCOPED_TRACE("note " + std::to_string(n.midi));
            const double from = start + 0.45, to = start + n.seconds - 0.05;
            // The played pitch in 30 ms steps over the settled part of the note.
            double low = 1e9, high = -1e9, sungMean = 0.0;
            for (double t = from; t + 0.03 <= to; t += 0.03) {
                const double cents = centsOff(playedHz(out, t, t + 0.03), midiHz(n.midi));
                low = std::min(low, cents);
                high = std::max(high, cents);
            }
            for (auto i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate); ++i)
                sungMean += centsOff(phrase.pitchHz[i], midiHz(n.midi));
            sungMean /= (to - from) * kRate;
            const double played = centsOff(playedHz(out, from, to), midiHz(n.midi));
            if (amount == 1.0f) {
                EXPECT_NEAR(played, 0.0, 0.5);
                EXPECT_LT(high - low, 2.0);
            } else {
                EXPECT_NEAR(played, sungMean, 6.0);
                EXPECT_GT(high - low, 30.0);
            }
            if (n.breath > 0.0) {
                // Released in the breath, and playing the next note soon after it.
                const auto breathStart = static_cast<std::size_t>((start + n.seconds) * kRate);
                const auto next = static_cast<std::size_t>((start + n.seconds + n.breath) * kRate);
                EXPECT_EQ(out.note[breathStart + static_cast<std::size_t>(0.2 * kRate)], -1);
                const long onset = firstSampleWithNote(out, static_cast<int>((&n)[1].midi), next);
                EXPECT_GE(onset, 0);
                EXPECT_LT(onset - static_cast<long>(next), static_cast<long>(0.25 * kRate));
            }
            start += n.seconds + n.breath;
        }
    }
}

// A new note is taken only once it has lasted long enough: per tracking character
// ("UltraFast" 32 ms .. "Stable" 112 ms, at 4000 ring samples a second), never less than
// the auto-tune reaction, a first note at least 64 ms, and a jump of more than nine
// semitones twice the reaction and at least 192 ms. Measured as the time from the change
// of the sung note to the change of the played one, against a reference that needs
// 128 ring samples. With the longest reactions (161 ms and more) large jumps and first
// notes are taken too, after up to 400 ms.
TEST(VoicesPitchTracking, NewNotesMustLastBeforeTheyAreTaken)
{
    struct Case
    {
        const char* name;
        std::int32_t character;
        float reactionMs;
        int from, to;     // MIDI notes; from < 0: the note starts from silence
        int needSamples;  // ring samples at 4000 Hz
    };
    const Case cases[] = {
        {"UltraFast, 12 ms", 0, 12.0f, 57, 60, 128},
        {"Vocal, 12 ms", 1, 12.0f, 57, 60, 256},
        {"Stable, 75 ms", 5, 75.0f, 57, 60, 448},
        {"Pad, 150 ms", 4, 150.0f, 57, 60, 600},
        {"Vocal, 200 ms", 1, 200.0f, 57, 60, 800},
        {"jump of 10, Vocal, 75 ms", 1, 75.0f, 57, 67, 768},
        {"jump of 10, Vocal, 200 ms", 1, 200.0f, 57, 67, 1600},
        {"jump of 11 down, Bass, 170 ms", 2, 170.0f, 57, 46, 1360},
        {"first note, UltraFast, 12 ms", 0, 12.0f, -1, 57, 256},
        {"first note, Stable, 12 ms", 5, 12.0f, -1, 57, 384},
        {"first note, Vocal, 200 ms", 1, 200.0f, -1, 57, 800},
    };
    const double change = 0.8;
    double reference = -1.0, firstReference = -1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = oneSineVoice();
        p.trackingCharacter = c.character;
        p.autoTuneReactionMs = c.reactionMs;
        SynthRun run(p);
        const auto input = tone([&](double t) { return t < change ? (c.from < 0 ? 0.0 : midiHz(c.from)) : midiHz(c.to); },
                                change + 1.2, kRate);
        const SynthOutput out = run.run(input);
        const long taken = firstSampleWithNote(out, c.to, static_cast<std::size_t>(change * kRate));
        ASSERT_GE(taken, 0) << "the note was never taken";
        const double delay = static_cast<double>(taken) / kRate - change;
        double& ref = c.from < 0 ? firstReference : reference;
        const double needSeconds = c.needSamples / 4000.0;
        if (ref < 0.0)
            ref = delay - needSeconds;   // the detection latency of the reference
        std::printf("%-32s taken after %5.1f ms (needs %5.1f ms)\n", c.name, 1000.0 * delay, 1000.0 * needSeconds);
        // Analysis runs every 16 ms: one hop either way.
        EXPECT_NEAR(delay, ref + needSeconds, 0.017);
    }
}

// Notes end when the singer stops: after silence or an unpitched noise (a breath, an
// "s") that lasts a tenth to a fifth of a second. Shorter gaps (a consonant) leave the note
// playing without a new attack, and a hum far below the singing level starts none.
TEST(VoicesPitchTracking, NotesEndInSilenceAndNoiseButNotInShortGaps)
{
    const double a3 = midiHz(57.0);
    std::uint32_t seed = 0x1234567u;
    auto noise = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed) / 4294967296.0f - 0.5f;
    };
    struct Case
    {
        const char* name;
        double gapSeconds;   // after 0.8 s of singing; singing again after the gap
        bool noisy;          // the gap holds noise at the singing level, else silence
        bool released;
    };
    const Case cases[] = {
        {"silence", 0.6, false, true},       {"noise", 0.6, true, true},
        {"40 ms of silence", 0.04, false, false}, {"60 ms of noise", 0.06, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = steady(a3, 2.0, true);
        for (auto i = static_cast<std::size_t>(0.8 * kRate); i < static_cast<std::size_t>((0.8 + c.gapSeconds) * kRate); ++i)
            input[i] = c.noisy ? 0.6f * noise() : 0.0f;
        SynthRun run(oneSineVoice());
        const SynthOutput out = run.run(input);
        const auto gap = static_cast<std::size_t>(0.8 * kRate);
        const long released = firstSampleWithNote(out, -1, gap);
        if (c.released) {
            ASSERT_GE(released, 0);
            const double after = static_cast<double>(released - static_cast<long>(gap)) / kRate;
            std::printf("%-18s released after %5.1f ms\n", c.name, 1000.0 * after);
            EXPECT_GT(after, 0.08);
            EXPECT_LT(after, 0.25);
        } else {
            EXPECT_EQ(released, -1) << "released in the gap";
            // Still on its sustain: no new attack after the gap.
            EXPECT_EQ(run.synth->envelope.stage, radiruzadir::vadorudeda::vst3::VoiceEnvelope::Stage::Sustain);
        }
    }

    SynthRun hum(oneSineVoice());
    auto quiet = steady(a3, 1.0, true);
    for (float& x : quiet)
        x *= 0.002f;   // about -60 dB below the singing
    const SynthOutput out = hum.run(quiet);
    EXPECT_EQ(firstSampleWithNote(out, 57), -1);
}

// Speech from espeak-ng, a male and a female voice, at espeak-ng's own rate (22050 Hz).
// Every 20 ms the pitch the synth plays (auto-tune off) is compared with the pitch of the
// same stretch of input measured at the full rate. Speech glides all the time and the
// synth takes a new note only once it is stable, so it lags the glides by up to a few
// semitones; but it agrees within a semitone most of the time, never an octave off, it
// plays through most of the clearly voiced speech and it is silent in the pauses.
TEST(VoicesPitchTracking, FollowsSpeech)
{
    for (const char* voice : {"en-us", "en-us+f3"}) {
        SCOPED_TRACE(voice);
        const testsupport::Speech speech = testsupport::speak(
            "Every voice has its own melody. Listen: a calm low phrase, then a brighter question, maybe?", voice);
        ASSERT_GT(speech.samples.size(), 22050u) << "espeak-ng did not speak";
        const double rate = speech.sampleRate;
        // A pause of half a second in the middle.
        std::vector<float> input(speech.samples);
        const std::size_t pauseAt = input.size() / 2;
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(pauseAt), static_cast<std::size_t>(0.5 * rate), 0.0f);

        auto p = oneSineVoice();
        p.autoTune = 0.0f;
        SynthRun run(p, rate);
        const SynthOutput out = run.run(input);

        const auto span = static_cast<std::size_t>(0.064 * rate);
        const auto step = static_cast<std::size_t>(0.02 * rate);
        int voiced = 0, played = 0, compared = 0, withinSemitone = 0;
        std::vector<double> errors;
        for (std::size_t t = span + step * 3; t < input.size(); t += step) {
            const testsupport::VoicePitch reference = testsupport::voicePitch(input.data(), t, span, rate);
            const bool on = out.note[t] >= 0;
            if (reference.correlation > 0.9) {
                ++voiced;
                played += on;
            }
            if (reference.correlation > 0.8 && on) {
                const double cents = std::fabs(centsOff(out.baseFreq[t], reference.hz));
                ++compared;
                withinSemitone += cents <= 100.0;
                errors.push_back(cents);
            }
        }
        std::sort(errors.begin(), errors.end());
        const double agreement = static_cast<double>(withinSemitone) / compared;
        const double coverage = static_cast<double>(played) / voiced;
        const double median = errors[errors.size() / 2], largest = errors.back();
        std::printf("%-9s %d frames compared: %.1f %% within a semitone, median error %.1f cents, largest %.0f; "
                    "playing in %.1f %% of %d clearly voiced frames\n",
                    voice, compared, 100.0 * agreement, median, largest, 100.0 * coverage, voiced);
        EXPECT_GT(compared, 100);
        EXPECT_GT(agreement, 0.8);
        EXPECT_LT(median, 30.0);
        EXPECT_LT(largest, 700.0) << "an octave error";
        EXPECT_GT(coverage, 0.7);
        // Silent from 0.3 s into the pause to its end.
        for (auto i = pauseAt + static_cast<std::size_t>(0.3 * rate); i < pauseAt + static_cast<std::size_t>(0.5 * rate); ++i)
            ASSERT_EQ(out.note[i], -1) << "playing in the pause";
    }
}
