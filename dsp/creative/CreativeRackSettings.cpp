// The translation of the engine's effective settings into the parameter blocks of the
// creative modules. Runs in every settings application (after sanitising and the
// low-CPU caps) unless an idle rack finds the fields it reads unchanged; every block is
// built whole, every time. A module that is switched on
// (a rising enable between two applications) is restarted; the Voices synth on either
// edge of "Voices On".
#include "CreativeRack.h"

#include "dsp/DspMath.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// --- The fields the translation reads -------------------------------------------------

// A float or a 32-bit integer (compared as the same four bytes), or a bool.
enum class FieldKind : std::uint8_t { Word, Bool };

struct FieldRef
{
    std::uint16_t offset;
    FieldKind kind;
};

template <class T>
constexpr FieldKind kindOf()
{
    // Only float, 32-bit integer and bool fields may be listed; a field of any other type stops
    // the build here, because the run comparison treats every non-bool field as four bytes.
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, bool>);
    return std::is_same_v<T, bool> ? FieldKind::Bool : FieldKind::Word;
}

// Builds one entry from a member's byte offset in EngineParams and the kind of its declared type,
// so the list cannot disagree with the record's layout.
#define RACK_READ(member) \
    FieldRef { static_cast<std::uint16_t>(offsetof(EngineParams, member)), kindOf<decltype(EngineParams::member)>() }

// Every field of the record that cloudBlock, sliceBlock, scatterBlock, voicesBlock and
// applySettings' own entries read, in record order.
constexpr FieldRef kTranslationReads[] = {
    RACK_READ(lowLatencyMode), RACK_READ(loCpu), RACK_READ(hostTempo), RACK_READ(voicesOn),
    RACK_READ(vocalToDistortion), RACK_READ(voicesClipperOn), RACK_READ(dryInputDistortionSend),
    RACK_READ(voicesClipperDrive), RACK_READ(voicesTrackingCharacter), RACK_READ(voicesAutoTune),
    RACK_READ(synthAutoTunePitch), RACK_READ(synthAutoTuneReaction), RACK_READ(layersFormant),
    RACK_READ(layersFormantThroat), RACK_READ(layersFormantVowel), RACK_READ(voicesV117SidechainOn),
    RACK_READ(voicesV117LimiterOn), RACK_READ(voicesV117SidechainDepth), RACK_READ(voicesV117LimiterCeiling),
    RACK_READ(voxVoice1Wave), RACK_READ(voxVoice2Wave), RACK_READ(voxVoice3Wave), RACK_READ(voicesSyncPhaseGuard),
    RACK_READ(voicesDistortionOn), RACK_READ(voices808BassOn), RACK_READ(voicesDistortionDrive),
    RACK_READ(voicesDistortionAmount), RACK_READ(voicesDistortionType), RACK_READ(voicesDistortion2Type),
    RACK_READ(voicesDistortionTone), RACK_READ(voicesDistortionPhase), RACK_READ(voicesDistortionOverride),
    RACK_READ(voicesDistortionTwoStep), RACK_READ(voicesDistortion2Drive), RACK_READ(voicesDistortion2Amount),
    RACK_READ(voices808SubFrequency), RACK_READ(voices808SubBoost), RACK_READ(voices808BodyBoost),
    RACK_READ(voices808Harmonics), RACK_READ(voicesAttack), RACK_READ(voicesRelease), RACK_READ(voicesOutput),
    RACK_READ(voicesDecay), RACK_READ(voicesSustain), RACK_READ(voicesBassBodyFrequency),
    RACK_READ(forgeVoice1Pitch), RACK_READ(forgeVoice2Pitch), RACK_READ(forgeVoice3Pitch),
    RACK_READ(forgeVoice1Detune), RACK_READ(forgeVoice2Detune), RACK_READ(forgeVoice3Detune),
    RACK_READ(forgeVoice1Delay), RACK_READ(forgeVoice2Delay), RACK_READ(forgeVoice3Delay),
    RACK_READ(forgeVoice1Level), RACK_READ(forgeVoice2Level), RACK_READ(forgeVoice3Level),
    RACK_READ(cloudEngineOn), RACK_READ(cloudGrainSize), RACK_READ(cloudDensity), RACK_READ(granularAttackTime),
    RACK_READ(cloudHold), RACK_READ(cloudDecay), RACK_READ(cloudStart), RACK_READ(cloudJitter),
    RACK_READ(cloudSpray), RACK_READ(cloudPitch), RACK_READ(granularDirection), RACK_READ(granularStereo),
    RACK_READ(cloudInputFollow), RACK_READ(cloudRate), RACK_READ(cloudGrainCount), RACK_READ(sliceRepeatOn),
    RACK_READ(dozizOvadaOn), RACK_READ(dozizOvadaTexture), RACK_READ(dozizOvadaDensity),
    RACK_READ(dozizOvadaSpread), RACK_READ(dozizOvadaInputGain), RACK_READ(sliceTempoSync),
    RACK_READ(timeScatterType2On), RACK_READ(cloudDelay), RACK_READ(cloudTime), RACK_READ(cloudReverse),
    RACK_READ(cloudFeedback), RACK_READ(cloudWindow), RACK_READ(cloudEnd), RACK_READ(cloudShift),
    RACK_READ(cloudHistoryFreeze), RACK_READ(cloudQuality), RACK_READ(cloudFine), RACK_READ(cloudDiffusion),
    RACK_READ(cloudFeedbackBrightness), RACK_READ(cloudLayer1Pitch), RACK_READ(cloudLayer2Pitch),
    RACK_READ(cloudLayer3Pitch), RACK_READ(cloudLayer1Level), RACK_READ(cloudLayer2Level),
    RACK_READ(cloudLayer3Level), RACK_READ(cloudLayer1Direction), RACK_READ(cloudLayer2Direction),
    RACK_READ(cloudLayer3Direction), RACK_READ(sliceDirection), RACK_READ(sliceLength), RACK_READ(sliceRepeat),
    RACK_READ(sliceDelay), RACK_READ(sliceDensity), RACK_READ(slicePitch), RACK_READ(sliceGrainSize),
    RACK_READ(sliceLevel), RACK_READ(sliceTime), RACK_READ(sliceDecay), RACK_READ(sliceRate),
    RACK_READ(sliceScatter), RACK_READ(sliceStart), RACK_READ(sliceEnd), RACK_READ(sliceReverse),
    RACK_READ(sliceMix), RACK_READ(sliceFeedback), RACK_READ(slicePan), RACK_READ(sliceOffset),
    RACK_READ(sliceHold), RACK_READ(sliceRepeatPitchFine), RACK_READ(sliceRepeatDecay), RACK_READ(sliceGate),
    RACK_READ(sliceStutter), RACK_READ(timeSketcherDirection), RACK_READ(timeSketcherDelay),
    RACK_READ(timeSketcherDensity), RACK_READ(timeSketcherPitch), RACK_READ(timeSketcherPeriod),
    RACK_READ(timeSketcherTime), RACK_READ(timeSketcherDecay), RACK_READ(timeSketcherLevel),
    RACK_READ(timeSketcherPan), RACK_READ(timeSketcherSpread), RACK_READ(timeSketcherJitter),
    RACK_READ(timeSketcherForward), RACK_READ(timeSketcherBackward), RACK_READ(timeSketcherSize),
    RACK_READ(timeSketcherFeedback), RACK_READ(timeSketcherMix), RACK_READ(timeSketcherGrainCount),
    RACK_READ(timeSketcherScatterDirection), RACK_READ(timeSketcherDelayTime), RACK_READ(timeSketcherDensityMod),
    RACK_READ(timeSketcherPitchShift), RACK_READ(timeSketcherPeriodMod), RACK_READ(timeSketcherDecayCurve),
    RACK_READ(timeSketcherLevelVariation), RACK_READ(forgeVoice1LR), RACK_READ(forgeVoice2LR),
    RACK_READ(forgeVoice3LR),
};

#undef RACK_READ

// Four bytes for every Word field holds because kindOf admits only float and std::int32_t.
constexpr std::size_t sizeOf(FieldKind kind)
{
    return kind == FieldKind::Bool ? sizeof(bool) : 4;
}

// The fields above as runs of neighbours of one kind, so that the comparison walks a
// few runs instead of every field.
struct FieldRun
{
    std::uint16_t offset;
    // Eight bits, so a run stops growing at 255 fields and runsOf starts a new one.
    std::uint8_t count;
    FieldKind kind;
};

struct FieldRuns
{
    // Sized for the worst case of one run per listed field; only the first `count` entries are
    // used.
    std::array<FieldRun, std::size(kTranslationReads)> runs{};
    std::size_t count = 0;
    // Cleared when a listed field starts at or before the start of the run before it, which the
    // static_assert below turns into a build error.
    bool inRecordOrder = true;
};

// Merges each field into the previous run when it has the same kind and starts exactly where that
// run ends. Example: floats at offsets 8, 12 and 16 become one run {8, 3, Word}; a bool at 20, or
// a float at 24 after padding, starts a new run.
constexpr FieldRuns runsOf()
{
    FieldRuns r;
    for (const FieldRef& f : kTranslationReads) {
        if (r.count > 0) {
            FieldRun& last = r.runs[r.count - 1];
            if (last.kind == f.kind && last.offset + last.count * sizeOf(last.kind) == f.offset && last.count < 255) {
                ++last.count;
                continue;
            }
            if (f.offset <= last.offset)
                r.inRecordOrder = false;
        }
        r.runs[r.count++] = {f.offset, 1, f.kind};
    }
    return r;
}

// Computed at compile time, so the comparison costs no setup at run time.
constexpr FieldRuns kTranslationRuns = runsOf();
static_assert(kTranslationRuns.inRecordOrder, "kTranslationReads lists the fields in record order");

// Lanes 0..n-1 (n 1..8) of an eight-lane mask.
inline __m256i firstLanes(int n) noexcept
{
    // Reading eight lanes from kLanes + 8 - n gives n leading all-ones lanes and zeros after them.
    // Example: n = 3 starts at index 5, giving -1, -1, -1, 0, 0, 0, 0, 0; n = 8 starts at index 0.
    // n outside 1..8 would read outside the table.
    static constexpr std::int32_t kLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 8 - n));
}

// A run of four-byte fields, eight at a time (the lanes past the run are not read): the
// same when every field holds the same bits and none of them reads as a NaN float (a NaN
// setting, or an integer with those bits, counts as a change, as a NaN compares unequal
// in the translated blocks).
bool sameWords(const unsigned char* a, const unsigned char* b, int count) noexcept
{
    // Example: a run of 11 fields is checked as eight lanes at k = 0, then three at k = 8.
    for (int k = 0; k < count; k += 8) {
        const __m256i lanes = firstLanes(std::min(count - k, 8));
        // Masked-off lanes are not loaded and come back as zero in both x and y, so they compare
        // equal and ordered and never fail the test.
        const __m256i x = _mm256_maskload_epi32(reinterpret_cast<const int*>(a) + k, lanes);
        const __m256i y = _mm256_maskload_epi32(reinterpret_cast<const int*>(b) + k, lanes);
        // A lane compared with itself as floats is ordered unless it holds a NaN pattern, so a NaN
        // field fails even when both records hold the same bits.
        const __m256 ordered = _mm256_cmp_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(x), _CMP_ORD_Q);
        // The test is on bits, so +0.0 and -0.0 count as different; that only costs one
        // translation, after which the block comparison in applySettings can still keep the
        // modules as they are.
        const __m256 same = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(x, y)), ordered);
        // Every one of the eight lanes must be both equal and ordered.
        if (_mm256_movemask_ps(same) != 0xFF)
            return false;
    }
    return true;
}

// 1 reverse, 0 forward, otherwise `between`: a direction knob read with a dead band in
// its middle, or forced to reverse by its switch.
template <typename T>
T directionOf(bool reverse, float knob, T between)
{
    // The reverse switch wins over the knob. Example: knob 0.2 falls in the dead band and returns
    // `between`; knob -0.5 returns 1.
    if (reverse || knob < -0.33f)
        return 1;
    if (knob > 0.33f)
        return 0;
    return between;
}

// Builds the grain-cloud block whole from the record; the only outside inputs are the fixed
// constants below, so equal reads always give an equal block, which the equality test in
// applySettings relies on.
CloudParams cloudBlock(const EngineParams& p)
{
    CloudParams c;
    // The cloud runs only when the shared Doziz Ovada switch and its own switch are both on.
    c.enabled = p.dozizOvadaOn && p.cloudEngineOn;
    c.freeze = p.cloudHistoryFreeze;
    c.quality = static_cast<std::uint8_t>(std::clamp(p.cloudQuality, 0, 2));
    c.grainCount = std::clamp(p.cloudGrainCount, 1, 36);
    c.attackMs = p.granularAttackTime;
    c.hold = p.cloudHold;
    c.decay = p.cloudDecay;
    c.mix = 1.0f;
    c.outputGainDb = 0.0f;
    // Example: cloudDelay 100 and cloudTime 500 give 100 + 80 + 1000 = 1180 ms, inside the
    // 80..8000 range.
    c.historyMs = std::clamp(p.cloudDelay + 80.0f + 2.0f * p.cloudTime, 80.0f, 8000.0f);
    c.regionStart = std::clamp(p.cloudStart, 0.0f, 0.99f);
    // The end is kept at least 0.01 past the start. Example: start 0.5 and end 0.3 give 0.51.
    // Since the start is capped at 0.99, the end never needs more than 1.0.
    c.regionEnd = std::clamp(std::max(p.cloudEnd, c.regionStart + 0.01f), 0.01f, 1.0f);
    // Texture scales the grain size by 0.85..1.15 over texture 0..1. Example: texture 0.5 and size
    // 100 give 100 ms.
    c.grainSizeMs = std::clamp((0.3f * p.dozizOvadaTexture + 0.85f) * p.cloudGrainSize, 8.0f, 650.0f);
    // Example: cloudDensity 1, cloudRate 2 and Doziz Ovada density 0.5 give 2.0 × 2 × 1.0 = 4 Hz.
    c.densityHz = std::clamp((1.5f * p.cloudDensity + 0.5f) * p.cloudRate * (0.6f * p.dozizOvadaDensity + 0.7f),
                             0.1f, 150.0f);
    c.pitchSemitones = p.cloudShift + p.cloudPitch;
    c.fineCents = p.cloudFine;
    c.random = std::clamp(p.cloudSpray, 0.0f, 1.0f);
    c.positionJitter = p.cloudJitter;
    c.sizeJitter = 0.16f * p.dozizOvadaTexture + 0.04f;
    c.pitchJitterCents = 5.0f * p.cloudSpray + 1.0f;
    // Example: cloudWindow 2 gives 0.6; window 5 or more saturates at 1.0.
    c.windowSoftness = std::clamp(0.15f * static_cast<float>(p.cloudWindow) + 0.3f, 0.0f, 1.0f);
    c.stereoWidth = std::clamp(p.granularStereo, 0.0f, 1.0f);
    c.feedback = std::clamp(p.cloudFeedback, 0.0f, 0.75f);
    c.feedbackDamping = p.cloudFeedbackBrightness;
    c.diffusion = p.cloudDiffusion;
    c.transientProtect = 0.2f;
    c.inputFollow = p.cloudInputFollow;
    c.travelTimeMs = std::clamp(4.0f * p.cloudTime, 40.0f, 8000.0f);
    // A fixed seed each time, so two translations of the same reads produce equal blocks.
    c.seed = 0xC10D5EEDu;

    // The same spray-driven drift goes to all three layers. Example: spray 0.5 gives 0.11.
    const float drift = 0.14f * p.cloudSpray + 0.04f;
    const float levels[3] = {p.cloudLayer1Level, p.cloudLayer2Level, p.cloudLayer3Level};
    const float pitches[3] = {p.cloudLayer1Pitch, p.cloudLayer2Pitch, p.cloudLayer3Pitch};
    const std::int32_t directions[3] = {p.cloudLayer1Direction, p.cloudLayer2Direction, p.cloudLayer3Direction};
    // Per-layer constants: later layers are sparser, with longer grains, slower travel, offset
    // positions and a wider stereo spread.
    static constexpr float kDensityScale[3] = {1.0f, 0.78f, 0.56f};
    static constexpr float kGrainSizeScale[3] = {1.0f, 1.45f, 2.1f};
    static constexpr float kTimeScale[3] = {1.0f, 1.65f, 2.4f};
    static constexpr float kPositionOffset[3] = {0.0f, -0.1f, 0.14f};
    static constexpr float kStereoSpread[3] = {0.7f, 0.88f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        CloudLayerParams& layer = c.layers[k];
        // All three layers are always on; each layer's own level alone decides how much of it is
        // heard.
        layer.enabled = true;
        layer.level = levels[k];
        layer.densityScale = kDensityScale[k];
        layer.grainSizeScale = kGrainSizeScale[k];
        layer.timeScale = kTimeScale[k];
        layer.positionOffset = kPositionOffset[k];
        layer.pitchOffsetSemitones = pitches[k];
        layer.stereoSpread = kStereoSpread[k];
        layer.drift = drift;
        // The reverse switch or the shared granular direction knob overrides every layer; only
        // inside the knob's dead band does each layer keep its own direction, clamped to 0..5.
        layer.direction = directionOf<std::uint8_t>(p.cloudReverse, p.granularDirection,
                                                    static_cast<std::uint8_t>(std::clamp(directions[k], 0, 5)));
    }
    return c;
}

SliceRepeatParams sliceBlock(const EngineParams& p)
{
    // Either low-latency mode or low-CPU drops the slicer to quality 0 and caps it at 8 voices.
    const bool lowQuality = p.lowLatencyMode || p.loCpu;
    static constexpr float kStutterBeats[8] = {4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
    SliceRepeatParams s;
    s.enabled = p.dozizOvadaOn && p.sliceRepeatOn;
    s.freezeCapture = false;
    s.autoTrigger = true;
    s.tempoSync = p.sliceTempoSync;
    s.randomizeEachRepeat = true;
    s.quality = lowQuality ? 0 : 1;
    // Here the dead band maps to direction 2.
    s.direction = directionOf<std::uint8_t>(p.sliceReverse, p.sliceDirection, 2);
    s.positionMode = 2;
    s.mixMode = 2;
    s.pitchPattern = 0;
    s.sliceMs = p.sliceLength;
    // Maps the 0..1 knob onto 1..16 repeats. Example: 0.5 gives round(7.5) = 8, plus 1 = 9.
    s.repeatCount = static_cast<std::int32_t>(std::round(std::clamp(p.sliceRepeat, 0.0f, 1.0f) * 15.0f)) + 1;
    s.delayMs = p.sliceDelay;
    s.density = p.sliceDensity;
    s.pitchSemitones = p.slicePitch;
    s.sizeMs = p.sliceGrainSize;
    s.level = p.sliceLevel;
    s.timeMs = p.sliceTime;
    s.decay = p.sliceDecay;
    s.rateHz = p.sliceRate;
    s.scatter = p.sliceScatter;
    s.regionStart = p.sliceStart;
    s.regionEnd = p.sliceEnd;
    s.reverseProbability = 0.0f;
    s.mix = p.sliceMix;
    s.gate = p.sliceGate;
    s.feedback = p.sliceFeedback;
    // Stutter choices 1..8 halve the length each step from 4 beats down to 1/32 beat. Example: 3
    // gives 1 beat. Out-of-range choices are clamped to the nearest end.
    s.stutterBeats = kStutterBeats[std::clamp(p.sliceStutter, 1, 8) - 1];
    s.repeatDecay = p.sliceRepeatDecay;
    s.pan = p.slicePan;
    s.pitchFineCents = p.sliceRepeatPitchFine;
    s.offsetMs = p.sliceOffset;
    s.holdMs = p.sliceHold;
    s.maxVoices = lowQuality ? 8 : 16;
    s.outputGainDb = 0.0f;
    s.chance = 1.0f;
    s.bpm = p.hostTempo;
    s.voiceSpread = std::clamp(p.dozizOvadaSpread, 0.0f, 1.0f);
    s.phaseShiftLDeg = 0.0f;
    s.phaseShiftRDeg = 0.0f;
    s.stereoPhaseRandom = 0.12f;
    s.pitchRandomSemitones = 0.0f;
    s.pitchStepSemitones = 0.0f;
    s.pitchGlideSemitones = 0.0f;
    s.playbackSpeed = 1.0f;
    s.feedbackDamping = 0.55f;
    s.feedbackDrive = 0.12f;
    s.softness = 0.82f;
    // Example: texture 1 gives a 10 ms soft-in and a 16 ms soft-out; texture 0 gives 5 ms and 8
    // ms.
    s.softInMs = 5.0f * p.dozizOvadaTexture + 5.0f;
    s.softOutMs = 8.0f * p.dozizOvadaTexture + 8.0f;
    s.seed = 0x511CE5EDu;
    return s;
}

// Both Time Sketcher engines share the "Time Sketcher" settings; this is the block of
// the second ("Time Scatter Type 2").
TimeScatterParams scatterBlock(const EngineParams& p)
{
    const float d = p.timeSketcherDelay;
    const float dt = p.timeSketcherDelayTime;
    // Example: delay 200, time 300 and delay time 100 give a 700 ms window, clamped to 50..16000.
    const float h = std::clamp(d + p.timeSketcherTime + dt + 100.0f, 50.0f, 16000.0f);
    // A period below 20 ms is treated as 20 ms, giving 50 Hz before the cap at 30 Hz. Example: a
    // 500 ms period gives 2 Hz.
    const float rate = std::clamp(1000.0f / std::max(p.timeSketcherPeriod, 20.0f), 0.01f, 30.0f);
    const float y = p.timeSketcherDecay;
    // Forward, direction and backward sum into one value that the dead band below reads, so the
    // engine has no separate reverse switch.
    const float forward = p.timeSketcherForward + p.timeSketcherDirection - p.timeSketcherBackward;

    TimeScatterParams t;
    t.enabled = p.dozizOvadaOn && p.timeScatterType2On;
    t.wetOnly = 1;
    t.freezeHistory = 0;
    t.autoVoices = 1;
    t.rateTempoSync = 0;
    t.rightOffsetSelect = 0;
    t.quality = p.lowLatencyMode || p.loCpu ? 0 : 1;
    // Scatter direction above 0.5 switches the speed mode. The same setting also scales the offset
    // modulation depth below.
    t.speedMode = p.timeSketcherScatterDirection > 0.5f ? 2 : 1;
    t.direction = forward < -0.33f ? 1 : (forward > 0.33f ? 0 : 2);
    t.positionMode = 3;

    t.maxVoices = std::clamp(p.timeSketcherGrainCount, 1, 16);
    t.mix = p.timeSketcherMix;
    t.level = p.timeSketcherLevel;
    t.outputGainDb = 0.0f;
    t.windowMs = h;
    t.rangeStart = 0.0f;
    t.rangeEnd = 1.0f;
    t.grainMs = p.timeSketcherSize;
    t.grainDuty = std::clamp(0.7f * y + 0.3f, 0.05f, 1.0f);
    t.crossfadeShape = 0.38f * p.timeSketcherDecayCurve + 0.6f;
    t.fadeInMs = 3.0f;
    t.fadeOutMs = 25.0f * y + 3.0f;
    t.positionJitter = p.timeSketcherJitter;
    t.feedback = p.timeSketcherFeedback;
    t.feedbackTone = y;
    t.speed = 1.0f;
    t.altSpeedAmount = 0.0f;
    t.altSpeed = 0.06f;
    t.speedModDepth = std::clamp(p.timeSketcherPeriodMod, 0.0f, 1.0f);

    // The one period-derived rate drives the speed, pitch and offset modulation, so all three move
    // together.
    t.speedModRateHz = rate;
    t.speedSmoothMs = 18.0f;
    t.wobbleDepth = 0.0f;
    t.wobbleRateHz = 0.35f;
    t.flutterDepth = 0.0f;
    t.flutterRateHz = 7.0f;
    t.pitchSemitones = p.timeSketcherPitch;
    t.fineCents = 0.0f;
    // Only the magnitude counts: a shift of -7 or +7 gives the same 7-semitone depth.
    t.pitchModDepth = std::clamp(std::fabs(p.timeSketcherPitchShift), 0.0f, 24.0f);
    t.pitchModRateHz = rate;
    t.pitchRandom = 0.0f;
    t.pitchBend = 0.0f;
    t.offsetLeftDeg = 0.0f;
    t.offsetRightDeg = 0.0f;
    // Example: scatter direction 1 gives 90 degrees of offset modulation.
    t.offsetModDepthDeg = 90.0f * p.timeSketcherScatterDirection;
    t.offsetModRateHz = rate;

    t.rightPhaseDeg = 90.0f;
    t.panSpread = p.timeSketcherSpread;
    t.oscillatorMix = 0.0f;
    t.attackMs = 4.0f;
    t.releaseMs = 90.0f;
    t.density = p.timeSketcherDensity;
    t.rateBeats = 1.0f;
    t.scanSpeed = 0.6f * p.timeSketcherDensityMod + 0.02f;
    t.pan = p.timeSketcherPan;
    t.seed = 0x0057A6E5u;
    return t;
}

VoicesSynthParams voicesBlock(const EngineParams& p)
{
    VoicesSynthParams v;
    // This copy of "Voices On" is replaced in applySettings by voicesSounding(p) before the block
    // is stored or applied.
    v.voicesOn = p.voicesOn;
    v.distortionOn = p.voicesDistortionOn;
    v.bassOn = p.voices808BassOn;
    v.lowCpu = p.loCpu;
    v.vocalToDistortion = p.vocalToDistortion;
    v.clipperOn = p.voicesClipperOn;
    v.sidechainOn = p.voicesV117SidechainOn;
    v.limiterOn = p.voicesV117LimiterOn;
    v.sidechainDepth = p.voicesV117SidechainDepth;
    v.limiterCeilingDb = p.voicesV117LimiterCeiling;
    v.dryDistortionSend = p.dryInputDistortionSend;
    v.clipperDriveDb = p.voicesClipperDrive;
    v.distortionType = p.voicesDistortionType;
    v.distortion2Type = p.voicesDistortion2Type;
    v.trackingCharacter = p.voicesTrackingCharacter;
    v.autoTune = p.voicesAutoTune;
    v.autoTunePitch = p.synthAutoTunePitch;
    v.autoTuneReactionMs = p.synthAutoTuneReaction;
    v.twoStep = p.voicesDistortionTwoStep;
    v.distortion2DriveDb = p.voicesDistortion2Drive;
    v.distortion2Amount = p.voicesDistortion2Amount;
    v.toneDb = p.voicesDistortionTone;
    v.phase = p.voicesDistortionPhase;
    v.override = p.voicesDistortionOverride;
    v.distortionDriveDb = p.voicesDistortionDrive;
    v.distortionAmount = p.voicesDistortionAmount;
    v.subFreqHz = p.voices808SubFrequency;
    v.subBoostDb = p.voices808SubBoost;
    v.bodyBoostDb = p.voices808BodyBoost;
    v.harmonics = p.voices808Harmonics;
    v.attackMs = p.voicesAttack;
    v.releaseMs = p.voicesRelease;
    v.phaseGuard = p.voicesSyncPhaseGuard;
    v.decayMs = p.voicesDecay;
    v.sustain = p.voicesSustain;
    v.bodyFreqHz = p.voicesBassBodyFrequency;
    const std::int32_t waves[3] = {p.voxVoice1Wave, p.voxVoice2Wave, p.voxVoice3Wave};
    const float pitch[3] = {p.forgeVoice1Pitch, p.forgeVoice2Pitch, p.forgeVoice3Pitch};
    const float detune[3] = {p.forgeVoice1Detune, p.forgeVoice2Detune, p.forgeVoice3Detune};
    const float level[3] = {p.forgeVoice1Level, p.forgeVoice2Level, p.forgeVoice3Level};
    const float pan[3] = {p.forgeVoice1LR, p.forgeVoice2LR, p.forgeVoice3LR};
    const float delay[3] = {p.forgeVoice1Delay, p.forgeVoice2Delay, p.forgeVoice3Delay};
    for (int k = 0; k < 3; ++k)
        v.voice[k] = {std::clamp(waves[k], 0, 29), pitch[k], detune[k], level[k], pan[k], delay[k]};
    return v;
}

}   // namespace

// Builds every block and copies the scalar settings that applySettings reads, so comparing two
// results with == tells whether an application would change anything.
CreativeRack::AppliedSettings CreativeRack::translatedSettings(const EngineParams& p) noexcept
{
    AppliedSettings t;
    t.cloud = cloudBlock(p);
    t.slice = sliceBlock(p);
    t.scatter = scatterBlock(p);
    t.voices = voicesBlock(p);
    t.formant = p.layersFormant;
    t.formantThroat = p.layersFormantThroat;
    t.formantVowel = p.layersFormantVowel;
    t.inputGain = p.dozizOvadaInputGain;
    t.tempo = p.hostTempo;
    t.voicesOutput = p.voicesOutput;
    t.voicesOn = p.voicesOn;
    return t;
}

// Walks the precomputed runs: bool runs byte by byte, word runs eight at a time through sameWords.
// Fields outside kTranslationReads are never compared, so the shortcut stays exact only while that
// list names every field the blocks and translatedSettings read.
bool CreativeRack::sameTranslationReads(const EngineParams& a, const EngineParams& b) noexcept
{
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t r = 0; r < kTranslationRuns.count; ++r) {
        const FieldRun& run = kTranslationRuns.runs[r];
        const unsigned char* u = x + run.offset;
        const unsigned char* v = y + run.offset;
        if (run.kind == FieldKind::Bool) {
            for (int k = 0; k < run.count; ++k)
                if (u[k] != v[k])
                    return false;
        } else if (!sameWords(u, v, run.count)) {
            return false;
        }
    }
    return true;
}

void CreativeRack::applySettings(const EngineParams& p) noexcept
{
    // Cleared on every call, including the calls that return early below.
    rampsRest = false;
    // Idle, no module runs between applications, and one that gives every module what the
    // last gave it leaves each as it stands: the same targets, designs and switches.
    // Idle, the Voices synth is silent, which the last application must have recorded too.
    // The fields the translation reads, equal to those of the last application, translate
    // to what it gave: the translation is not made then.
    const bool mayKeep = appliedSettingsHold && idleWith(p) && layersConfigured && !layerSettingsChanged(p);
    // Cheapest exit: the Voices synth was not sounding and no read field changed, so nothing is
    // translated. appliedReads is left alone because it already equals p in every field compared.
    if (mayKeep && !appliedSettings.voices.voicesOn && sameTranslationReads(p, appliedReads))
        return;
    AppliedSettings next = translatedSettings(p);
    // Stores whether the synth is sounding rather than the raw switch, so the comparison below
    // sees a synth that has been switched off but is still fading.
    next.voices.voicesOn = voicesSounding(p);
    // Stored before the second exit so that the next call compares against this record even when
    // nothing is applied.
    appliedReads = p;
    // Second exit: some read field changed but translated to the same blocks, so no module is
    // touched.
    if (mayKeep && next == appliedSettings)
        return;
    appliedSettings = next;
    appliedSettingsHold = true;

    // Formant filters: only their targets; they glide there on their own.
    formantShifter.target = std::clamp(p.layersFormant, -12.0f, 12.0f);
    throatFilter.target = std::clamp(p.layersFormantThroat, -1.0f, 1.0f);
    vowelFilter.target = std::clamp(p.layersFormantVowel, -1.0f, 1.0f);

    // Cloud.
    const CloudParams& cloudParams = next.cloud;
    // New parameters go in first; on a rising enable (on now, off at the last application that got
    // this far) the engine is then restarted.
    cloud.apply(cloudParams);
    if (cloudParams.enabled && !cloudWasOn)
        cloud.reset();
    cloudWasOn = cloudParams.enabled;

    // Slice Repeat.
    const SliceRepeatParams& sliceParams = next.slice;
    sliceRepeat.apply(sliceParams);
    if (sliceParams.enabled && !sliceWasOn)
        sliceRepeat.reset();
    sliceWasOn = sliceParams.enabled;

    // The engines' input gain: +6 dB over "Doziz Ovada Input Gain".
    inputGainTarget = 2.0f * dbToGain(std::clamp(p.dozizOvadaInputGain, -24.0f, 12.0f));

    // Time Scatter, with the host tempo.
    const TimeScatterParams& scatterParams = next.scatter;
    timeScatter.apply(scatterParams);
    // The tempo is set directly on the engine after apply, clamped to 20..400 BPM.
    timeScatter.tempo = std::clamp(p.hostTempo, 20.0f, 400.0f);
    const bool scatterOn = scatterParams.enabled != 0;
    if (scatterOn && !timeScatterWasOn) {
        timeScatter.reset();
        // Its history starts empty; when signal went by unrecorded, the ramp waits until
        // the voices read only what is recorded from now on.
        timeScatterHolding = scatterHistoryStale;
        scatterHistoryStale = false;
    }
    timeScatterWasOn = scatterOn;

    // Voices: restarted when "Voices On" turns on (switched off, they play on under
    // their fade).
    voicesOutputGain = dbToGain(p.voicesOutput);
    voices.apply(next.voices);
    // The restart follows the raw switch p.voicesOn, not the sounding state stored in the block,
    // so it fires on the rising edge of the switch.
    if (p.voicesOn && !voicesWasOn)
        voices.reset();
    voicesWasOn = p.voicesOn;

    // Forge layers.
    setupForgeLayers(p);
}

}   // namespace radiruzadir::vadorudeda::vst3
