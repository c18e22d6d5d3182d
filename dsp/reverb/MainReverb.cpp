#include "dsp/reverb/MainReverb.h"

#include "dsp/DspMath.h"
#include "dsp/FittedDesigns.h"
#include "dsp/FastSine.h"
#include "dsp/Float8.h"
#include "dsp/reverb/TailFloor.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr float kEarlyReflectionTimes[MainReverb::kMaxEarlyPoints] = {
    2.7f,  4.2f,  5.9f,  7.7f,  9.9f,  12.6f, 15.6f, 19.0f,  22.8f,  27.1f,  31.9f,  37.4f,  43.5f,  50.3f,  57.9f,  66.4f,
    75.8f, 86.2f, 97.7f, 110.4f, 124.4f, 139.9f, 156.9f, 175.6f, 196.1f, 218.5f, 243.0f, 269.7f, 298.8f, 330.5f, 365.0f, 402.5f};
constexpr float kTailLengths[MainReverb::kLines] = {29.7f, 37.1f, 41.9f, 47.3f, 53.9f, 61.3f, 68.9f, 79.7f};
constexpr float kLfoSpread[MainReverb::kLines] = {0.72f, 0.795f, 0.87f, 0.945f, 1.02f, 1.095f, 1.17f, 1.245f};
// Where each tail line's modulation starts in its cycle: line i at 0.137 i + 0.031 (mod 1),
// so that no two lines' delays swing together from a reset.
constexpr float kLfoStartPhasePerLine = 0.137f;
constexpr float kLfoStartPhaseFirst = 0.031f;
constexpr float kButterworthQ = 0.70710677f;
// ln(0.001): 0.001^x = exp(x ln 0.001).
constexpr float kLnThousandth = -6.9077553f;

// The build-up send of each tail line: kLineSend with "Tail Build-Up" at 0; at full
// build-up the first line's send drops by kBuildUpFirstLine and each later (longer) line
// gets kBuildUpPerLine more (0.27 up to 1.34), so the tail swells in instead of starting
// at its full level.
constexpr float kLineSend = 0.82f;
constexpr float kBuildUpFirstLine = -0.5475f;
constexpr float kBuildUpPerLine = 0.1525f;

// How strongly the network is driven by the reflections, the pre-delayed input and the
// echo: a base share, plus what "ER to Tail" / "Echo to Tail" add. The pre-delayed
// input gives way to the reflections as "ER to Tail" rises.
constexpr float kErSendBase = 0.018f, kErSendFromSetting = 0.092f;
constexpr float kPreSendBase = 0.032f, kPreSendFromSetting = 0.025f;
constexpr float kEchoSendBase = 0.01f, kEchoSendFromSetting = 0.095f;

// The tail's damping: a one-pole low-pass per line whose pole (at 48 kHz) runs from
// kDampCoefLeast (amount 0: the least high loss) by kDampCoefSpan to its darkest, and
// whose output replaces up to kDampMixMax of the line.
constexpr float kDampCoefSpan = 0.962f;
constexpr float kDampCoefLeast = 0.025f;
constexpr float kDampMixMax = 0.95f;

// Decay gains: no band decays faster than kShortestT60Seconds, and no line keeps more
// than kLargestDecayGain per pass, so that the network always dies away.
constexpr float kShortestT60Seconds = 0.04f;
constexpr float kLargestDecayGain = 0.99915f;

// How fast the read mode glides between cubic and linear reads, per sample at 48 kHz.
constexpr float kInterpolationGlide = 0.001f;

// The longest early tap: room 1, the largest early column, timeline 1, density 1 and
// decorrelation 1 (tap 32, stretched on the left). The line must hold it.
constexpr float kLongestEarlyTapMs = [] {
    float c1 = 0.0f;
    for (const MainReverbType& t : kMainReverbTypes)
        c1 = c1 > t.early ? c1 : t.early;
    return (1.85f + 0.48f) * c1 * kEarlyReflectionTimes[31] * (1.92f + 0.3f) * (0.48f + 0.74f) * (1.0f + 0.018f * 2.0f) *
           (1.0f + 0.024f);
}();
static_assert(kLongestEarlyTapMs < MainReverb::kEarlyLineMs, "the early lines must hold the longest tap");
static_assert(1800.0f * 1.018f < MainReverb::kEchoLineMs, "the echo lines must hold the longest echo");
static_assert(4000.0f * 1.012f < MainReverb::kPreDelayLineMs, "the pre-delay lines must hold the longest pre-delay");

// The reverb's own reads between samples that what it sends out has passed through
// before the output strips (the pre-delay's and an early reflection's): above 48 kHz the
// strips' low-pass also takes what they lose at 48 kHz beyond what they lose here.
constexpr int kCubicReadsBeforeOutput = 2;

template <typename T>
bool differs(T& stored, T value) noexcept
{
    const bool changed = stored != value;
    stored = value;
    return changed;
}

}   // namespace

void MainReverb::prepare(double rate)
{
    sampleRate = rate;
    interpolationGlide = coefAt48kFor(kInterpolationGlide, rate);
    outputLevelCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.004 * rate)));
    earlyValid = false;
    tailValid = false;
    tapsValid = false;
    preDelayL.prepare(rate, kPreDelayLineMs);
    preDelayR.prepare(rate, kPreDelayLineMs);
    earlyL.prepare(rate, kEarlyLineMs);
    earlyR.prepare(rate, kEarlyLineMs);
    echoL.prepare(rate, kEchoLineMs);
    echoR.prepare(rate, kEchoLineMs);
    tail.prepare(rate, kTailLineMs);
    {
        int k = 0;
        for (const DelayLine* line : {&preDelayL, &preDelayR, &earlyL, &earlyR, &echoL, &echoR})
            loudLines[k++].prepare(line->size(), kTailFloor);
    }
    for (LoudSegments& l : loudTail)
        l.prepare(tail.lineSize, kTailFloor);
    designLowPass(lowPass620, rate, 620.0f, kButterworthQ);
    designLowPass(lowPass4600, rate, 4600.0f, kButterworthQ);
    designCubicReadLossAsAt48kHz(lineReadLoss, rate, 1);
    lineReadLossRuns = rate > 48000.0;
    outputStrips.left.cubicReadsBefore = kCubicReadsBeforeOutput;
    outputStrips.right.cubicReadsBefore = kCubicReadsBeforeOutput;
    outputStrips.prepare(rate);
    dcBlockL.prepare(rate, kDcCornerHz);
    dcBlockR.prepare(rate, kDcCornerHz);
    std::fill(std::begin(gainLow), std::end(gainLow), 0.0f);
    std::fill(std::begin(gainMid), std::end(gainMid), 0.0f);
    std::fill(std::begin(gainHigh), std::end(gainHigh), 0.0f);
    decayGlideSamples = std::max(1, static_cast<int>(std::lround(kDecayGlideSeconds * rate)));
    resetAll();
}

void MainReverb::clearState(bool clearLines)
{
    endRun();
    // The LFOs back where the samples played so far left them.
    dropTailAhead();
    settled = false;
    mixedAhead = 0;
    outputLevels.reset();
    interpolation = interpolationTarget;
    gainCounter = 0;
    gainCountdown = 0;
    gainCacheValid = false;
    decayGainsMade = false;
    decayGlideLeft = 0;
    lfos.countdown = 0;
    for (DelayLine* line : {&preDelayL, &preDelayR, &earlyL, &earlyR, &echoL, &echoR}) {
        if (clearLines)
            line->clear();
        else
            line->invalidate();
    }
    if (clearLines)
        tail.clear();
    else
        tail.invalidate();
    forgetWrites();
    for (float* lane : {damp, low1, low2, mid1, mid2, readLoss1, readLoss2})
        std::fill(lane, lane + kLines, 0.0f);
    outputStrips.clear();
    dcBlockL.clear();
    dcBlockR.clear();
    // The lines hold nothing to fade from: the next layouts take over at once.
    fade.stop();
    layoutsMade = false;
    aheadCount = 0;
    aheadNext = 0;
    echoAheadCount = 0;
    echoAheadNext = 0;
}

void MainReverb::resetAll()
{
    clearState(true);
    for (int i = 0; i < kLines; ++i) {
        const float p = kLfoStartPhasePerLine * static_cast<float>(i) + kLfoStartPhaseFirst;
        phase[i] = p - std::floor(p);
    }
}

void MainReverb::reset()
{
    clearState(false);
}

void MainReverb::configure(std::int32_t newType, float newPredelayMs, std::int32_t newErPoints, float newEarlyTimeline,
                           float newTailBuildUp, float newDensity, float newDiffusion, float newModRateHz,
                           float newWidth, float newDecorrelation, float newDamping, float newLowDecay,
                           float newHighDecay, float newEchoFeedback, float newEchoTimeMs, float newErLevel,
                           float newEchoLevel, float newErToTail, float newEchoToTail)
{
    // The arguments of the last configure, bit for bit, leave the reverb as it stands: its
    // run and its settled path go on instead of starting over.
    const std::uint32_t given[kConfigureArguments] = {
        std::bit_cast<std::uint32_t>(newType),         std::bit_cast<std::uint32_t>(newPredelayMs),
        std::bit_cast<std::uint32_t>(newErPoints),     std::bit_cast<std::uint32_t>(newEarlyTimeline),
        std::bit_cast<std::uint32_t>(newTailBuildUp),  std::bit_cast<std::uint32_t>(newDensity),
        std::bit_cast<std::uint32_t>(newDiffusion),    std::bit_cast<std::uint32_t>(newModRateHz),
        std::bit_cast<std::uint32_t>(newWidth),        std::bit_cast<std::uint32_t>(newDecorrelation),
        std::bit_cast<std::uint32_t>(newDamping),      std::bit_cast<std::uint32_t>(newLowDecay),
        std::bit_cast<std::uint32_t>(newHighDecay),    std::bit_cast<std::uint32_t>(newEchoFeedback),
        std::bit_cast<std::uint32_t>(newEchoTimeMs),   std::bit_cast<std::uint32_t>(newErLevel),
        std::bit_cast<std::uint32_t>(newEchoLevel),    std::bit_cast<std::uint32_t>(newErToTail),
        std::bit_cast<std::uint32_t>(newEchoToTail)};
    if (configured && std::equal(std::begin(given), std::end(given), configuredWith))
        return;
    std::copy(std::begin(given), std::end(given), configuredWith);
    const bool first = !configured;
    configured = true;
    endRun();
    settled = false;
    mixedAhead = 0;
    const bool typeChanged = differs(type, std::clamp(newType, 1, kMainReverbTypeCount));
    const bool predelayChanged = differs(predelayMs, clampOrLow(newPredelayMs, 0.0f, 4000.0f));
    const bool pointsChanged = differs(erPoints, std::clamp(newErPoints, 1, kMaxEarlyPoints));
    const bool timelineChanged = differs(earlyTimeline, clamp01(newEarlyTimeline));
    const bool buildUpChanged = differs(tailBuildUp, clamp01(newTailBuildUp));
    const bool densityChanged = differs(density, clamp01(newDensity));
    const bool diffusionChanged = differs(diffusion, clamp01(newDiffusion));
    const bool rateChanged = differs(modRateHz, clampOrLow(newModRateHz, 0.01f, 3.0f));
    width = clamp01(newWidth);
    const bool decorrelationChanged = differs(decorrelation, clamp01(newDecorrelation));
    const bool dampingChanged = differs(damping, clamp01(newDamping));
    lowDecay = clampOrLow(newLowDecay, 0.1f, 2.0f);
    highDecay = clampOrLow(newHighDecay, 0.1f, 2.0f);
    const bool feedbackChanged = differs(echoFeedback, clamp01(newEchoFeedback));
    const bool echoChanged = differs(echoTimeMs, clampOrLow(newEchoTimeMs, 10.0f, 1800.0f));
    erLevel = clampOrLow(newErLevel, 0.0f, 1.5f);
    echoLevel = clampOrLow(newEchoLevel, 0.0f, 1.5f);
    const bool erSendChanged = differs(erToTail, clamp01(newErToTail));
    const bool echoSendChanged = differs(echoToTail, clamp01(newEchoToTail));
    outputLevels.set(kErLevel, erLevel);
    outputLevels.set(kEchoLevel, echoLevel);
    outputLevels.set(kWidth, width);

    const MainReverbType& T = kMainReverbTypes[type - 1];
    effDensity = clamp01(0.28f * T.density + 0.72f * density);
    effDiffusion = clamp01(0.28f * T.diffusion + 0.72f * diffusion);
    effEchoFeedback = clamp01((0.76f * T.echo + 0.24f) * echoFeedback);
    tailBlend = std::clamp((0.79f * effDiffusion + 0.18f) * T.feedback, 0.0f, 0.992f);
    for (int i = 0; i < kLines; ++i)
        lineSend[i] = kLineSend + tailBuildUp * (kBuildUpFirstLine + kBuildUpPerLine * static_cast<float>(i));

    if (first || typeChanged || densityChanged || timelineChanged || buildUpChanged || decorrelationChanged ||
        pointsChanged)
        earlyValid = false;
    if (first || typeChanged || timelineChanged || rateChanged || decorrelationChanged || dampingChanged)
        tailValid = false;
    if (first || predelayChanged || echoChanged || decorrelationChanged)
        tapsValid = false;
    // The damping moves with the network's gains, along the crossfade.
    if (first || typeChanged || diffusionChanged || feedbackChanged || erSendChanged || echoSendChanged ||
        buildUpChanged || dampingChanged)
        mixValid = false;

    // What the network takes in: the reflections (left into every third line), the
    // pre-delayed input and the echo (left into the even lines), each scaled by its send
    // and the line's build-up send.
    const float erSend = (kErSendFromSetting * erToTail + kErSendBase) * T.earlySend;
    const float preSend = kPreSendFromSetting * (1.0f - erToTail) + kPreSendBase;
    const float echoSend = (kEchoSendFromSetting * echoToTail + kEchoSendBase) * (0.45f * T.echo + 0.55f);
    for (int i = 0; i < kLines; ++i) {
        const bool even = i % 2 == 0;
        const bool third = i % 3 == 0;
        sendErL[i] = third ? erSend * lineSend[i] : 0.0f;
        sendErR[i] = third ? 0.0f : erSend * lineSend[i];
        sendPreL[i] = even ? preSend * lineSend[i] : 0.0f;
        sendPreR[i] = even ? 0.0f : preSend * lineSend[i];
        sendEchoL[i] = even ? echoSend * lineSend[i] : 0.0f;
        sendEchoR[i] = even ? 0.0f : echoSend * lineSend[i];
        // Even lines: x + (s - 2x) tailBlend; odd lines: s tailBlend - x.
        mixKeep[i] = even ? 1.0f - 2.0f * tailBlend : -1.0f;
    }
}

// The settings' gains become the ones in use.
void MainReverb::takeSettingsMix()
{
    std::copy(std::begin(sendErL), std::end(sendErL), mix.sendErL);
    std::copy(std::begin(sendErR), std::end(sendErR), mix.sendErR);
    std::copy(std::begin(sendPreL), std::end(sendPreL), mix.sendPreL);
    std::copy(std::begin(sendPreR), std::end(sendPreR), mix.sendPreR);
    std::copy(std::begin(sendEchoL), std::end(sendEchoL), mix.sendEchoL);
    std::copy(std::begin(sendEchoR), std::end(sendEchoR), mix.sendEchoR);
    std::copy(std::begin(mixKeep), std::end(mixKeep), mix.mixKeep);
    mix.tailBlend = tailBlend;
    mix.effEchoFeedback = effEchoFeedback;
    mix.effDiffusion = effDiffusion;
    mix.type = type;
    mix.earlyOutput = earlyOutputGain(type);
    mix.echoEarly = 0.28f * erToTail + 0.54f;
    mix.outputTailLevel = -1.0f;
    mixValid = true;
}

void MainReverb::setOutputStrips(float lowCutHz, float highCutHz, std::span<const float, 4> gainsDb,
                                 std::span<const float, 4> freqsHz, int glideSamples)
{
    // Strips at rest that keep their settings leave the run as it is: the samples it made
    // ahead went through these very strips.
    const bool kept = !outputStrips.left.gliding && outputStrips.left.holds(lowCutHz, highCutHz, gainsDb, freqsHz) &&
                      outputStrips.right.holds(lowCutHz, highCutHz, gainsDb, freqsHz);
    if (kept)
        return;
    endRun();
    outputStrips.set(lowCutHz, highCutHz, gainsDb, freqsHz, glideSamples);
}

// How much of the reflections a type sends to the output.
float MainReverb::earlyOutputGain(std::int32_t type)
{
    return 0.45f * kMainReverbTypes[type - 1].earlySend + 0.55f;
}

// The tail's part of the output is two sign patterns over the lines, scaled by the tail
// level and the type's output gain.
void MainReverb::setOutputSigns(NetworkMix& m, float tailLevel)
{
    const MainReverbType& T = kMainReverbTypes[m.type - 1];
    const float a = 0.095f * T.output + 0.19f;
    const float b = (0.28f * T.output + 0.72f) * tailLevel * (0.18f * m.effDiffusion + 0.88f);
    constexpr float kSignL[kLines] = {1, -1, 1, 1, -1, 1, -1, 1};
    constexpr float kSignR[kLines] = {1, 1, -1, 1, 1, -1, -1, -1};
    for (int i = 0; i < kLines; ++i) {
        m.outSignL[i] = kSignL[i] * a * b;
        m.outSignR[i] = kSignR[i] * a * b;
    }
    m.outputTailLevel = tailLevel;
}

float MainReverb::tailLineDelayMs(int i, float tailSize, float timeline, float space) const
{
    const MainReverbType& T = kMainReverbTypes[type - 1];
    return (2.18f * tailSize + 0.46f) * kTailLengths[i] * T.tail *
           (1.0f + (0.12f * timeline + 0.22f * space) * (static_cast<float>(i) - 3.5f) / 7.0f);
}

void MainReverb::setTaps()
{
    preTapL.set(preDelayL, predelayMs, 1.0f);
    preTapR.set(preDelayR, predelayMs * (1.0f + 0.012f * decorrelation), 1.0f);
    echoTapL.set(echoL, echoTimeMs, 1.0f);
    echoTapR.set(echoR, echoTimeMs * (1.0f + 0.018f * decorrelation), 1.0f);
    tapsValid = true;
}

void MainReverb::buildEarlyLayout(float roomSize)
{
    const MainReverbType& T = kMainReverbTypes[type - 1];
    const int n = erPoints;
    const float erGainScale = 0.115f * effDensity + 0.085f;
    float signedGain[kMaxEarlyPoints];
    const float S = (1.85f * roomSize + 0.48f) * T.early;
    for (int i = 0; i < n; ++i) {
        const float spread = 1.0f + 0.018f * decorrelation * static_cast<float>((7 * i) % 5 - 2);
        const float base = S * kEarlyReflectionTimes[i] * (1.92f * earlyTimeline + 0.3f) * (0.48f * effDensity + 0.74f) *
                           spread;
        tapTimeL[i] = (1.0f + 0.024f * decorrelation) * base;
        tapTimeR[i] = (1.0f - 0.021f * decorrelation) * base;
        const float build = 1.0f + tailBuildUp * (1.18f * curve[i] + 0.11f - 1.0f);
        position[i] = 1.0f - static_cast<float>(i) / static_cast<float>(std::max(n, 2));
        tapGain[i] = build * position[i] * erGainScale;
        signedGain[i] = i % 2 == 0 ? tapGain[i] : -tapGain[i];
    }
    earlyTapsL.set(earlyL, n, tapTimeL, tapGain);
    earlyTapsR.set(earlyR, n, tapTimeR, signedGain);
    earlyCount = n;
    earlyValid = true;
    earlyRoom = roomSize;
}

void MainReverb::buildTailLayout(float roomSize, float tailSpace, float tailModulation, float tailSize)
{
    const MainReverbType& T = kMainReverbTypes[type - 1];
    modDepthMs = clamp01(0.32f * T.modulation + 0.68f * tailModulation) * 3.25f + 0.025f;
    dampAmount = clamp01(0.3f * T.damping + 0.7f * damping);
    dampCoef = kDampCoefSpan * dampAmount + kDampCoefLeast;
    dampMix = kDampMixMax * dampAmount;
    if (sampleRate != 48000.0) {
        // The line and its low-pass blended form one first-order shelf, tuned at 48 kHz:
        // pole p, zero (1 - mix) p / (1 - mix p). Both are moved to this rate as the same
        // time constants (p^(48000 / rate)), and the pole and mix that give them taken.
        const double r = 48000.0 / sampleRate;
        const double p = dampCoef, k = dampMix;
        const double pole = std::pow(p, r);
        const double zero = std::pow((1.0 - k) * p / (1.0 - k * p), r);
        dampCoef = static_cast<float>(pole);
        dampMix = static_cast<float>((pole - zero) / (pole * (1.0 - zero)));
    }
    const float rate = ((tailModulation + T.modulation) * 0.66f + 0.34f) * modRateHz;
    for (int i = 0; i < kLines; ++i) {
        increment[i] = static_cast<float>(rate * kLfoSpread[i] / sampleRate);
        offset[i] = 0.093f * decorrelation * static_cast<float>(i);
        baseDelayMs[i] = tailLineDelayMs(i, tailSize, earlyTimeline, tailSpace);
    }
    tailValid = true;
    tailRoom = roomSize;
    tailSpaceUsed = tailSpace;
    tailModulationUsed = tailModulation;
}

// The three decay gains of one line from the cached inputs: the line loses 60 dB in the
// band's decay time, from the delay it is really read at.
void MainReverb::updateDecayGains(int i, float* low, float* mid, float* high)
{
    const float delaySeconds = tailLineDelayMs(i, cachedTailSize, cachedEarlyTimeline, cachedTailSpace) * 0.001f;
    auto gainFor = [delaySeconds](float t60) {
        return std::min(std::exp(kLnThousandth * delaySeconds / std::max(t60, kShortestT60Seconds)),
                        kLargestDecayGain);
    };
    mid[i] = gainFor(cachedTailSeconds);
    low[i] = gainFor(cachedTailSeconds * cachedLowDecay);
    high[i] = gainFor(cachedTailSeconds * cachedHighDecay);
}

// Every line's new decay gains, glided to from the ones in use.
[[gnu::noinline]] void MainReverb::startDecayGlide()
{
    for (int i = 0; i < kLines; ++i)
        updateDecayGains(i, targetLow, targetMid, targetHigh);
    const Float8 perSample = Float8::all(1.0f / static_cast<float>(decayGlideSamples));
    ((Float8::load(targetLow) - Float8::load(gainLow)) * perSample).store(stepLow);
    ((Float8::load(targetMid) - Float8::load(gainMid)) * perSample).store(stepMid);
    ((Float8::load(targetHigh) - Float8::load(gainHigh)) * perSample).store(stepHigh);
    decayGlideLeft = decayGlideSamples;
    // Not settled until the glide ends.
    settled = false;
}

// One sample of the decay gains' glide; the last takes the new gains exactly.
[[gnu::noinline]] void MainReverb::glideDecayGains()
{
    if (--decayGlideLeft == 0) {
        std::copy(std::begin(targetLow), std::end(targetLow), gainLow);
        std::copy(std::begin(targetMid), std::end(targetMid), gainMid);
        std::copy(std::begin(targetHigh), std::end(targetHigh), gainHigh);
        return;
    }
    (Float8::load(gainLow) + Float8::load(stepLow)).store(gainLow);
    (Float8::load(gainMid) + Float8::load(stepMid)).store(gainMid);
    (Float8::load(gainHigh) + Float8::load(stepHigh)).store(gainHigh);
}

// Layouts made afresh where the settings or the block's room, space and modulation have
// moved. Once the reverb has read through the old ones, a crossfade from their reads
// starts.
void MainReverb::updateLayouts(float roomSize, float tailSpace, float tailModulation, float tailSize)
{
    const bool tailStale =
        !tailValid || roomSize != tailRoom || tailSpace != tailSpaceUsed || tailModulation != tailModulationUsed;
    const bool pointsStale = curvePoints != erPoints;
    const bool earlyStale = pointsStale || !earlyValid || roomSize != earlyRoom;
    const bool tapsStale = !tapsValid;
    const bool mixStale = !mixValid;
    if (!tailStale && !earlyStale && !tapsStale && !mixStale)
        return;
    // The LFOs where the samples played so far left them, for the old reads to go on from.
    dropTailAhead();
    if (layoutsMade && mixStale) {
        fromMix = mix;
        fromDampCoef = dampCoef;
        fromDampMix = dampMix;
        std::copy(std::begin(gainLow), std::end(gainLow), fromGainLow);
        std::copy(std::begin(gainMid), std::end(gainMid), fromGainMid);
        std::copy(std::begin(gainHigh), std::end(gainHigh), fromGainHigh);
    }
    if (layoutsMade) {
        std::copy(std::begin(baseDelayMs), std::end(baseDelayMs), fromBaseDelayMs);
        fromModDepthMs = modDepthMs;
        std::copy(std::begin(offset), std::end(offset), fromOffset);
        fromLfos = lfos;
        if (earlyStale) {
            fromEarlyTapsL = earlyTapsL;
            fromEarlyTapsR = earlyTapsR;
            fromEarlyCount = earlyCount;
        }
        fromPreTapL = preTapL;
        fromPreTapR = preTapR;
        fromEchoTapL = echoTapL;
        fromEchoTapR = echoTapR;
    }

    // The tail's line delays, LFO rates and damping.
    if (tailStale)
        buildTailLayout(roomSize, tailSpace, tailModulation, tailSize);
    if (tapsStale)
        setTaps();
    // The build-up curve of the reflections (remade for a new number of points) and their
    // tap layout.
    if (pointsStale) {
        for (int i = 0; i < erPoints; ++i)
            curve[i] = std::pow(static_cast<float>(i + 1) / static_cast<float>(erPoints), 1.55f);
        curvePoints = erPoints;
    }
    if (earlyStale)
        buildEarlyLayout(roomSize);
    if (mixStale)
        takeSettingsMix();

    if (layoutsMade) {
        fadeOffsets = !std::equal(std::begin(offset), std::end(offset), fromOffset);
        fadeTail = modDepthMs != fromModDepthMs || fadeOffsets ||
                   !std::equal(std::begin(baseDelayMs), std::end(baseDelayMs), fromBaseDelayMs);
        fadeEarly = earlyStale;
        fadeTaps = tapsStale;
        fadeMix = mixStale;
        if (fadeTail || fadeEarly || fadeTaps || fadeMix)
            fade.start(sampleRate, fadeMix && fromMix.type != mix.type ? kTypeFadeSeconds : kLayoutFadeSeconds);
    }
    layoutsMade = true;
}
void MainReverb::forgetWrites()
{
    int k = 0;
    for (const DelayLine* line : {&preDelayL, &preDelayR, &earlyL, &earlyR, &echoL, &echoR})
        loudLines[k++].forget(line->writeIndex);
    for (LoudSegments& l : loudTail)
        l.forget(tail.writeIndex);
}

void MainReverb::takeWrites()
{
    syncRun();
    int k = 0;
    for (const DelayLine* line : {&preDelayL, &preDelayR, &earlyL, &earlyR, &echoL, &echoR})
        tailWatchReads += loudLines[k++].takeWrites(line->buffer.data(), line->writeIndex);
    if (tail.lineSize > 0)
        for (int i = 0; i < kLines; ++i)
            tailWatchReads += loudTail[i].takeWrites(tail.buffer.data() + tail.lineStart[i], tail.writeIndex);
}

bool MainReverb::tailDied()
{
    endRun();
    takeWrites();
    // The feedback filters first: they follow the tail lines' outputs.
    float peak = 0.0f;
    for (const float* lane : {damp, low1, low2, mid1, mid2, readLoss1, readLoss2})
        peak = largerPeak(peak, peakMagnitude(lane, kLines));
    for (const DcBlocker* b : {&dcBlockL, &dcBlockR})
        peak = largerPeak(peak, largerPeak(std::fabs(b->previousIn), std::fabs(b->previousOut)));
    if (!(peak < kTailFloor))
        return false;
    // The early lines are written up to kAheadSamples ahead of their write position.
    int k = 0;
    for (const DelayLine* line : {&preDelayL, &preDelayR, &earlyL, &earlyR, &echoL, &echoR}) {
        const std::int32_t ahead = line == &earlyL || line == &earlyR ? kAheadSamples : 0;
        if (!loudLines[k++].quiet(line->buffer.data(), line->writeIndex, line->written, ahead, tailWatchReads))
            return false;
    }
    for (int i = 0; i < kLines; ++i)
        if (!loudTail[i].quiet(tail.buffer.data() + tail.lineStart[i], tail.writeIndex, tail.written, 0,
                               tailWatchReads))
            return false;
    return true;
}

void MainReverb::silenceTail()
{
    endRun();
    settled = false;
    mixedAhead = 0;
    // Reads worked out ahead came from what the lines held.
    aheadCount = 0;
    aheadNext = 0;
    echoAheadCount = 0;
    echoAheadNext = 0;
    dropTailAhead();
    for (DelayLine* line : {&preDelayL, &preDelayR, &earlyL, &earlyR, &echoL, &echoR})
        line->zeroLazily();
    tail.zeroLazily();
    forgetWrites();
    for (float* lane : {damp, low1, low2, mid1, mid2, readLoss1, readLoss2})
        std::fill(lane, lane + kLines, 0.0f);
    dcBlockL.clear();
    dcBlockR.clear();
}

bool MainReverb::restsInSilence() const
{
    const float glided = interpolation + (interpolationTarget - interpolation) * interpolationGlide;
    return !fade.running() && gainCacheValid && gainCountdown == 0 && decayGlideLeft == 0 &&
           glided == interpolation;
}

void MainReverb::advanceSilent(int n)
{
    if (n <= 0)
        return;
    endRun();
    settled = false;
    // The LFOs back where the samples played so far left them, then moved on.
    aheadCount = 0;
    aheadNext = 0;
    echoAheadCount = 0;
    echoAheadNext = 0;
    dropTailAhead();
    ControlRateSine8::jumpPhases(phase, increment, n);
    lfos.skip(n, interpolation > 0.9999f);
    gainCounter = (gainCounter + n) & 31;
}

// The early reflections of one tap set: the first eight taps always, the others faded
// out as the reads turn linear.
[[gnu::always_inline]] inline void MainReverb::earlyReflections(const DelayTapSet<kMaxEarlyPoints>& tapsL,
                                                                const DelayTapSet<kMaxEarlyPoints>& tapsR, int count,
                                                                TapBlend blend, float& erL, float& erR) const
{
    const int first = std::min(count, 8);
    __m128 sumL = tapsL.sum(earlyL, 0, first, blend);
    __m128 sumR = tapsR.sum(earlyR, 0, first, blend);
    const float fadeOut = 1.0f - interpolation;
    if (count > 8 && fadeOut >= 0.0001f) {
        const __m128 g = _mm_set1_ps(fadeOut == 1.0f ? 1.0f : fadeOut);
        sumL = _mm_fmadd_ps(tapsL.sum(earlyL, 8, count, blend), g, sumL);
        sumR = _mm_fmadd_ps(tapsR.sum(earlyR, 8, count, blend), g, sumR);
    }
    erL = DelayTap::horizontalSum(sumL);
    erR = DelayTap::horizontalSum(sumR);
}

namespace {

// The four weighed samples of taps from .. to - 1 over `groups` (1 or 2) groups of eight
// consecutive samples, summed tap after tap as DelayTapSet::sum sums them; `newest` is the
// write position of the first sample. The taps are the outer loop, so that each tap's
// weights are taken once for both groups.
struct FourSums
{
    __m256 s[4];
};
template <int groups>
[[gnu::always_inline]] inline void tapSums(const DelayTapSet<MainReverb::kMaxEarlyPoints>& taps, const float* newest,
                                           int from, int to, TapBlend::Mode mode, FourSums (&a)[groups])
{
    for (int g = 0; g < groups; ++g)
        for (int m = 0; m < 4; ++m)
            a[g].s[m] = _mm256_setzero_ps();
    for (int j = from; j < to; ++j) {
        const float* p = newest - taps.taps[j].back;
        const float* w = taps.taps[j].weight[mode];
        const __m256 w0 = _mm256_broadcast_ss(w), w1 = _mm256_broadcast_ss(w + 1), w2 = _mm256_broadcast_ss(w + 2),
                     w3 = _mm256_broadcast_ss(w + 3);
        for (int g = 0; g < groups; ++g) {
            const float* q = p + 8 * g;
            a[g].s[0] = _mm256_fmadd_ps(_mm256_loadu_ps(q), w0, a[g].s[0]);
            a[g].s[1] = _mm256_fmadd_ps(_mm256_loadu_ps(q + 1), w1, a[g].s[1]);
            a[g].s[2] = _mm256_fmadd_ps(_mm256_loadu_ps(q + 2), w2, a[g].s[2]);
            a[g].s[3] = _mm256_fmadd_ps(_mm256_loadu_ps(q + 3), w3, a[g].s[3]);
        }
    }
}

// The early reflections of `groups` groups of eight consecutive samples, as
// earlyReflections gives them, into out.
template <int groups>
[[gnu::always_inline]] inline void earlyOfGroups(const DelayTapSet<MainReverb::kMaxEarlyPoints>& taps,
                                                 const float* newest, int count, TapBlend::Mode mode, bool later,
                                                 float laterGain, float* out)
{
    FourSums a[groups];
    tapSums<groups>(taps, newest, 0, std::min(count, 8), mode, a);
    if (later) {
        FourSums b[groups];
        tapSums<groups>(taps, newest, 8, count, mode, b);
        const __m256 gain = _mm256_set1_ps(laterGain);
        for (int g = 0; g < groups; ++g)
            for (int m = 0; m < 4; ++m)
                a[g].s[m] = _mm256_fmadd_ps(b[g].s[m], gain, a[g].s[m]);
    }
    for (int g = 0; g < groups; ++g)
        _mm256_store_ps(out + 8 * g, _mm256_add_ps(_mm256_add_ps(a[g].s[0], a[g].s[2]),
                                                   _mm256_add_ps(a[g].s[1], a[g].s[3])));
}

// finiteClamp of two values at once, to the bit.
[[gnu::always_inline]] inline void finiteClampTwo(float& a, float& b, float limit)
{
    const __m128 x = _mm_setr_ps(a, b, 0.0f, 0.0f);
    const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(x, x), _mm_setzero_ps());
    const __m128 clamped = _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(limit)), _mm_set1_ps(-limit));
    const __m128 r = _mm_and_ps(clamped, finite);
    a = _mm_cvtss_f32(r);
    b = _mm_cvtss_f32(_mm_movehdup_ps(r));
}

}   // namespace

// Works out the pre-delay's reads and the early reflections of this sample and the next
// ones, and writes the early lines ahead, after this sample's input went into the
// pre-delay. Returns how many samples it worked out: 0 where the reads are not settled
// (a blend of modes, or one that moves) or the lines do not hold what they need in one
// piece (filling up after a reset, about to wrap, a pre-delay shorter than eight samples).
// The read mode holds while the interpolation glides away from the other one (and with
// it whether the LFOs interpolate).
bool MainReverb::readsSettled(TapBlend blend) const
{
    return (blend.mode == TapBlend::Cubic && interpolationTarget == 0.0f) ||
           (blend.mode == TapBlend::Linear && interpolationTarget == 1.0f);
}

std::int32_t MainReverb::earlyAheadLimit(TapBlend blend) const
{
    if (!readsSettled(blend))
        return 0;
    // The later taps' fade stays at 1 (cubic) or below its threshold (linear).
    const float fadeOut = 1.0f - interpolation;
    if (blend.mode == TapBlend::Cubic ? earlyCount > 8 && fadeOut != 1.0f : fadeOut >= 0.0001f)
        return 0;
    const std::int32_t preBack = std::max(preTapL.back, preTapR.back);
    const std::int32_t preWrite = preDelayL.writeIndex;   // this sample's input is the slot before
    if (preBack == DelayTap::kNotDirect || preDelayL.written < preBack || preWrite < preBack)
        return 0;
    const std::int32_t earlyBack = std::max(earlyTapsL.longestBack, earlyTapsR.longestBack);
    const std::int32_t earlyWrite = earlyL.writeIndex;    // where this sample's pre-delay read goes
    const std::int32_t earlySize = earlyL.size();
    if (earlyBack == DelayTap::kNotDirect || std::min(earlyL.written + 1, earlySize) < earlyBack ||
        earlyWrite + 1 < earlyBack)
        return 0;
    // The pre-delay's reads must lie in what it holds now; the early lines are written
    // in one piece. The sample written into the lines' last slot is left to the read of
    // one sample: its write moves the write position back to the start, where
    // DelayTapSet::sum takes its reads as wrapping, with products rounded on their own, and
    // a read ahead gives it the fused sum of the reads in one piece.
    std::int32_t count =
        std::min({kAheadSamples, std::min(preTapL.back, preTapR.back) - 3, earlySize - 1 - earlyWrite});
    count -= count % 8;
    return count < 8 ? 0 : count;
}

std::int32_t MainReverb::readAhead(TapBlend blend, std::int32_t limit)
{
    const std::int32_t count = std::min(earlyAheadLimit(blend), limit);
    if (count < 8)
        return 0;
    const float fadeOut = 1.0f - interpolation;
    const std::int32_t preWrite = preDelayL.writeIndex;
    const std::int32_t earlyWrite = earlyL.writeIndex;

    const TapBlend::Mode mode = blend.mode;
    const float* preNewestL = preDelayL.buffer.data() + preWrite;
    const float* preNewestR = preDelayR.buffer.data() + preWrite;
    for (int k = 0; k < count; k += 8) {
        _mm256_store_ps(aheadPreL + k, preTapL.readsOfEight(preNewestL + k - preTapL.back, mode));
        _mm256_store_ps(aheadPreR + k, preTapR.readsOfEight(preNewestR + k - preTapR.back, mode));
    }
    std::copy(aheadPreL, aheadPreL + count, earlyL.buffer.data() + earlyWrite);
    std::copy(aheadPreR, aheadPreR + count, earlyR.buffer.data() + earlyWrite);

    const bool later = earlyCount > 8 && fadeOut >= 0.0001f;
    const float laterGain = fadeOut == 1.0f ? 1.0f : fadeOut;
    const float* earlyNewestL = earlyL.buffer.data() + earlyWrite + 1;
    const float* earlyNewestR = earlyR.buffer.data() + earlyWrite + 1;
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        earlyOfGroups<2>(earlyTapsL, earlyNewestL + k, earlyCount, mode, later, laterGain, aheadErL + k);
        earlyOfGroups<2>(earlyTapsR, earlyNewestR + k, earlyCount, mode, later, laterGain, aheadErR + k);
    }
    if (k < count) {
        earlyOfGroups<1>(earlyTapsL, earlyNewestL + k, earlyCount, mode, later, laterGain, aheadErL + k);
        earlyOfGroups<1>(earlyTapsR, earlyNewestR + k, earlyCount, mode, later, laterGain, aheadErR + k);
    }
    aheadMode = mode;
    aheadTarget = interpolationTarget;
    return count;
}

// Works out the echo lines' reads of this sample and the next ones, before this sample's
// write: they lie at least ten milliseconds back, so those of the next samples lie in what
// the lines hold. Returns how many samples it worked out: 0 where the reads are not
// settled or the lines do not hold them in one piece.
// Where the first of a tap's reads ahead starts in the echo line (its four samples from
// there on), wrapped into the ring.
std::int32_t MainReverb::echoReadStart(const DelayTap& tap) const
{
    const std::int32_t start = echoL.writeIndex - tap.back;
    return start < 0 ? start + echoL.size() : start;
}

std::int32_t MainReverb::echoAheadLimit(TapBlend blend) const
{
    if (!readsSettled(blend))
        return 0;
    const std::int32_t back = std::max(echoTapL.back, echoTapR.back);
    if (back == DelayTap::kNotDirect || echoL.written < back)
        return 0;
    // The reads lie in what the lines hold before this sample's write, each tap's in one
    // piece before the end of the ring.
    const std::int32_t size = echoL.size();
    std::int32_t count = std::min({kAheadSamples, std::min(echoTapL.back, echoTapR.back) - 3,
                                   size - 3 - echoReadStart(echoTapL), size - 3 - echoReadStart(echoTapR)});
    count -= count % 8;
    return count < 8 ? 0 : count;
}

std::int32_t MainReverb::readEchoAhead(TapBlend blend, std::int32_t limit)
{
    const std::int32_t count = std::min(echoAheadLimit(blend), limit);
    if (count < 8)
        return 0;
    const TapBlend::Mode mode = blend.mode;
    const float* firstL = echoL.buffer.data() + echoReadStart(echoTapL);
    const float* firstR = echoR.buffer.data() + echoReadStart(echoTapR);
    for (int k = 0; k < count; k += 8) {
        _mm256_store_ps(aheadEchoL + k, echoTapL.readsOfEight(firstL + k, mode));
        _mm256_store_ps(aheadEchoR + k, echoTapR.readsOfEight(firstR + k, mode));
    }
    echoAheadMode = mode;
    echoAheadTarget = interpolationTarget;
    return count;
}

// Works out the tail lines' reads of this sample and the next ones, with the LFOs, before
// this sample's phases moved on. Returns how many samples it worked out: 0 where the
// reads are not settled or the lines are filling up after a reset.
std::int32_t MainReverb::tailAheadLimit(TapBlend blend) const
{
    if (!readsSettled(blend) || tail.lineSize == 0 || tail.written < tail.lineSize)
        return 0;
    // A read lies at least two milliseconds back: whole samples from there on.
    const std::int32_t count = std::min(kAheadSamples, static_cast<std::int32_t>(2.0f * tail.samplesPerMs));
    return count < 8 ? 0 : count;
}

std::int32_t MainReverb::readTailAhead(TapBlend blend, std::int32_t limit)
{
    const std::int32_t count = std::min(tailAheadLimit(blend), limit);
    if (count < 8)
        return 0;
    const Float8 increments = Float8::load(increment);
    const Float8 offsets = Float8::load(offset);
    const Float8 depth = Float8::all(modDepthMs);
    const Float8 base = Float8::load(baseDelayMs);
    const bool interpolated = interpolation > 0.9999f;
    std::copy(std::begin(phase), std::end(phase), aheadLfoStart.phase);
    aheadLfoStart.sine = lfos;
    increments.store(aheadLfoStart.increment);
    offsets.store(aheadLfoStart.offset);
    aheadLfoStart.interpolated = interpolated;
    Float8 phases = Float8::load(phase);
    alignas(32) float delays[kAheadSamples][kLines];
    for (int k = 0; k < count; ++k) {
        phases = phases + increments;
        phases = phases - floor(phases);
        const Float8 lfo = lfos.next(phases, increments, offsets, interpolated);
        max(fma(lfo, depth, base), Float8::all(2.0f)).store(delays[k]);
    }
    tail.readRun(delays, count, blend, tail.writeIndex, aheadTail);
    phases.store(phase);
    tailAheadMode = blend.mode;
    tailAheadTarget = interpolationTarget;
    return count;
}

// Drops the tail reads worked out ahead; the LFOs go back to where the samples used so
// far left them.
void MainReverb::dropTailAhead()
{
    mixedAhead = 0;
    if (tailAheadNext < tailAheadCount) {
        // The LFOs as they stood before the reads ahead, stepped again through the samples
        // used, as those samples stepped them.
        const LfoState& s = aheadLfoStart;
        lfos = s.sine;
        const Float8 increments = Float8::load(s.increment), offsets = Float8::load(s.offset);
        Float8 phases = Float8::load(s.phase);
        for (int k = 0; k < tailAheadNext; ++k) {
            phases = phases + increments;
            phases = phases - floor(phases);
            lfos.next(phases, increments, offsets, s.interpolated);
        }
        phases.store(phase);
    }
    tailAheadCount = 0;
    tailAheadNext = 0;
}

namespace {

// One biquad section on eight lanes at once, with coefficients shared by the lanes and a
// state pair per lane.
[[gnu::always_inline]] inline Float8 sectionOfLanes(const Biquad& c, float* s1, float* s2, Float8 x)
{
    const Float8 out = fma(x, Float8::all(c.b0), Float8::load(s1));
    (fma(x, Float8::all(c.b1), Float8::load(s2)) - out * c.a1).store(s1);
    (x * c.b2 - out * c.a2).store(s2);
    return out;
}

}   // namespace

// The network's gains in use: the settings', or while a crossfade moves them, the blend of
// the old and the new ones (the blended decay gains go into `scratch`).
[[gnu::always_inline]] inline MainReverb::GainsInUse
MainReverb::gainsInUse(bool blending, float newWeight, float tailLevel, float (&scratch)[3][kLines])
{
    if (tailLevel != mix.outputTailLevel)
        setOutputSigns(mix, tailLevel);
    GainsInUse g{blending ? &blended : &mix, gainLow, gainMid, gainHigh, dampCoef, dampMix};
    if (blending) {
        if (tailLevel != fromMix.outputTailLevel)
            setOutputSigns(fromMix, tailLevel);
        const Float8 w = Float8::all(newWeight);
        auto blendLanes = [&](const float* from, const float* to, float* out) {
            const Float8 a = Float8::load(from);
            fma(Float8::load(to) - a, w, a).store(out);
        };
        for (auto lanes : {&NetworkMix::sendErL, &NetworkMix::sendErR, &NetworkMix::sendPreL, &NetworkMix::sendPreR,
                           &NetworkMix::sendEchoL, &NetworkMix::sendEchoR, &NetworkMix::mixKeep, &NetworkMix::outSignL,
                           &NetworkMix::outSignR})
            blendLanes(fromMix.*lanes, mix.*lanes, blended.*lanes);
        blended.tailBlend = crossfaded(fromMix.tailBlend, mix.tailBlend, newWeight);
        blended.effEchoFeedback = crossfaded(fromMix.effEchoFeedback, mix.effEchoFeedback, newWeight);
        blended.echoEarly = crossfaded(fromMix.echoEarly, mix.echoEarly, newWeight);
        blended.type = mix.type;
        blendLanes(fromGainLow, gainLow, scratch[0]);
        blendLanes(fromGainMid, gainMid, scratch[1]);
        blendLanes(fromGainHigh, gainHigh, scratch[2]);
        g.low = scratch[0];
        g.mid = scratch[1];
        g.high = scratch[2];
        g.dampCoef = crossfaded(fromDampCoef, dampCoef, newWeight);
        g.dampMix = crossfaded(fromDampMix, dampMix, newWeight);
    }
    return g;
}

// The modulated reads of the tail lines. Nothing else of this sample changes what they
// read, so they go first and their memory accesses overlap the work after them. They and
// the LFOs are worked out ahead while that holds.
[[gnu::always_inline]] inline Float8 MainReverb::readTailLines(TapBlend blend, bool fading, float newWeight)
{
    if (tailAheadNext >= tailAheadCount && !fading) {
        tailAheadNext = 0;
        tailAheadCount = readTailAhead(blend);
    }
    if (tailAheadNext < tailAheadCount && blend.mode == tailAheadMode && interpolationTarget == tailAheadTarget)
        return Float8::load(aheadTail[tailAheadNext++]);
    return readTailLinesNow(blend, fading, newWeight);
}

// The tail lines' reads of this sample where none were worked out ahead; kept out of the
// way of the samples that take them from ahead.
[[gnu::noinline]] Float8 MainReverb::readTailLinesNow(TapBlend blend, bool fading, float newWeight)
{
    dropTailAhead();
    const Float8 increments = Float8::load(increment);
    Float8 phases = Float8::load(phase) + increments;
    phases = phases - floor(phases);
    phases.store(phase);
    const Float8 lfo = lfos.next(phases, increments, Float8::load(offset), interpolation > 0.9999f);
    Float8 y = tail.read(max(fma(lfo, Float8::all(modDepthMs), Float8::load(baseDelayMs)), Float8::all(2.0f)), blend);
    if (fading && fadeTail) {
        // With new offsets, the old reads follow the LFOs as they went on before.
        const Float8 oldLfo = fadeOffsets ? fromLfos.next(phases, increments, Float8::load(fromOffset),
                                                          interpolation > 0.9999f)
                                          : lfo;
        const Float8 old = tail.read(
            max(fma(oldLfo, Float8::all(fromModDepthMs), Float8::load(fromBaseDelayMs)), Float8::all(2.0f)), blend);
        y = fma(y - old, Float8::all(newWeight), old);
    }
    return y;
}

// The input, with its DC taken out, through the pre-delay (unless the caller took it in),
// which feeds the early lines; the pre-delay's reads and the early reflections they make.
// Worked out ahead while that holds, else read one sample at a time.
[[gnu::always_inline]] inline MainReverb::EarlyReads MainReverb::readEarly(float inL, float inR, bool takesInput,
                                                                           TapBlend blend, bool fading, float newWeight)
{
    if (takesInput)
        takeInput(inL, inR);
    EarlyReads e;
    if (aheadNext >= aheadCount && !fading) {
        aheadNext = 0;
        aheadCount = readAhead(blend);
    }
    if (aheadNext < aheadCount && blend.mode == aheadMode && interpolationTarget == aheadTarget) {
        e.preL = aheadPreL[aheadNext];
        e.preR = aheadPreR[aheadNext];
        e.erL = aheadErL[aheadNext];
        e.erR = aheadErR[aheadNext];
        ++aheadNext;
        DelayLine::writePair(earlyL, earlyR, e.preL, e.preR);
        return e;
    }
    return readEarlyNow(blend, fading, newWeight);
}

// The pre-delay's reads and the early reflections of this sample where none were worked
// out ahead.
[[gnu::noinline]] MainReverb::EarlyReads MainReverb::readEarlyNow(TapBlend blend, bool fading, float newWeight)
{
    EarlyReads e;
    aheadCount = 0;
    e.preL = preTapL.read(preDelayL, blend);
    e.preR = preTapR.read(preDelayR, blend);
    if (fading && fadeTaps) {
        e.preL = crossfaded(fromPreTapL.read(preDelayL, blend), e.preL, newWeight);
        e.preR = crossfaded(fromPreTapR.read(preDelayR, blend), e.preR, newWeight);
    }
    DelayLine::writePair(earlyL, earlyR, e.preL, e.preR);
    earlyReflections(earlyTapsL, earlyTapsR, earlyCount, blend, e.erL, e.erR);
    if (fading && fadeEarly) {
        float oldL, oldR;
        earlyReflections(fromEarlyTapsL, fromEarlyTapsR, fromEarlyCount, blend, oldL, oldR);
        e.erL = crossfaded(oldL, e.erL, newWeight);
        e.erR = crossfaded(oldR, e.erR, newWeight);
    }
    return e;
}

// The echo lines' reads of this sample where none were worked out ahead.
[[gnu::noinline]] MainReverb::EchoReads MainReverb::readEchoNow(TapBlend blend, bool fading, float newWeight)
{
    echoAheadCount = 0;
    EchoReads o{echoTapL.read(echoL, blend), echoTapR.read(echoR, blend)};
    if (fading && fadeTaps) {
        o.l = crossfaded(fromEchoTapL.read(echoL, blend), o.l, newWeight);
        o.r = crossfaded(fromEchoTapR.read(echoR, blend), o.r, newWeight);
    }
    return o;
}

// The echo pair, fed by the reflections and the pre-delayed input, its feedback crossing
// the channels; returns what the pair reads this sample.
[[gnu::always_inline]] inline MainReverb::EchoReads MainReverb::runEcho(const EarlyReads& e, float effEchoFeedback,
                                                                        float early, TapBlend blend, bool fading,
                                                                        float newWeight)
{
    if (echoAheadNext >= echoAheadCount && !fading) {
        echoAheadNext = 0;
        echoAheadCount = readEchoAhead(blend);
    }
    EchoReads o;
    if (echoAheadNext < echoAheadCount && blend.mode == echoAheadMode && interpolationTarget == echoAheadTarget) {
        o = {aheadEchoL[echoAheadNext], aheadEchoR[echoAheadNext]};
        ++echoAheadNext;
    } else {
        o = readEchoNow(blend, fading, newWeight);
    }
    const float feedback = 0.54f * effEchoFeedback + 0.08f;
    // early x erL + 0.22 preL + feedback x o.r and feedback x o.l + early x erR + 0.22 preR,
    // with the products fused into the sums in this order: the renders depend on this rounding.
    float writeL = std::fma(feedback, o.r, std::fma(early, e.erL, 0.22f * e.preL));
    float writeR = std::fma(0.22f, e.preR, std::fma(feedback, o.l, early * e.erR));
    finiteClampTwo(writeL, writeR, 8.0f);
    DelayLine::writePair(echoL, echoR, writeL, writeR);
    return o;
}

// Decay-gain pacing: a change of what the gains are made from is noticed every 32
// samples, and the lines take their new gains one every fourth sample.
[[gnu::always_inline]] inline void MainReverb::paceDecayGains(float tailSize, float tailSpace, float tailSeconds)
{
    if (!gainCacheValid || gainCounter == 0) {
        bool changed = !gainCacheValid;
        changed |= differs(cachedType, type);
        changed |= differs(cachedTailSize, tailSize);
        changed |= differs(cachedEarlyTimeline, earlyTimeline);
        changed |= differs(cachedTailSpace, tailSpace);
        changed |= differs(cachedTailSeconds, tailSeconds);
        changed |= differs(cachedLowDecay, lowDecay);
        changed |= differs(cachedHighDecay, highDecay);
        if (changed) {
            gainCacheValid = true;
            if (decayGainsMade)
                startDecayGlide();
            else
                gainCountdown = 8;
        }
    }
    if (gainCountdown >= 1 && gainCounter % 4 == 0) {
        updateDecayGains(8 - gainCountdown, gainLow, gainMid, gainHigh);
        decayGainsMade = --gainCountdown == 0;
    }
    if (decayGlideLeft > 0) [[unlikely]]
        glideDecayGains();
    gainCounter = (gainCounter + 1) & 31;
}

// Mixing of the damped line outputs v: m = keep x v + s x tailBlend per line (sign
// alternation blended with a Householder reflection), brought back to the energy the
// lines had. The sums are taken together: sum m^2 = sum (keep v)^2 + 2 s tailBlend
// sum keep v + 8 (s tailBlend)^2. Also the tail's part of the output.
[[gnu::always_inline]] inline MainReverb::MixedLines MainReverb::mixLines(Float8 v, const NetworkMix& m)
{
    const Float8 kept = v * Float8::load(m.mixKeep);
    const Float8 zero = Float8::all(0.0f);
    alignas(32) float total[8];
    sums(v, v * v, kept * kept, kept, v * Float8::load(m.outSignL), v * Float8::load(m.outSignR), zero, zero)
        .store(total);
    const float spread = total[0] * 0.25f * m.tailBlend;
    const float energyV = total[1];
    const float energyM = std::max(total[2] + 2.0f * spread * total[3] + 8.0f * spread * spread, 0.0f);
    const float norm = std::clamp(std::sqrt((energyV + 1e-12f) / (energyM + 1e-12f)), 0.72f, 1.18f);
    return {(kept + Float8::all(spread)) * norm, {total[4], total[5]}};
}

// The mix u, split into three bands with their own decay gains, goes back into the lines
// with the sends.
[[gnu::always_inline]] inline void MainReverb::feedLines(Float8 u, Float8 sends, const GainsInUse& g)
{
    const Float8 low = sectionOfLanes(lowPass620, low1, low2, u);
    const Float8 lowMid = sectionOfLanes(lowPass4600, mid1, mid2, u);
    const Float8 feedback = fma(lowMid - low, Float8::load(g.mid),
                                fma(low, Float8::load(g.low), (u - lowMid) * Float8::load(g.high)));
    tail.write(min(max(finiteOrZero(sends + feedback), Float8::all(-8.0f)), Float8::all(8.0f)));
}

// While settled, the damping and mix of the tail lines for the next kMixedAhead samples,
// from their reads worked out ahead: they need nothing of those samples but the reads, so
// they are made samples before they are used, while other work goes on. A sample takes
// them if it comes settled with the same arguments; else they are dropped (nothing was
// changed for them). Once the reads ahead are used up, the next ones are worked out here.
[[gnu::always_inline]] inline void MainReverb::mixNextAhead()
{
    if (!settled || lineReadLossRuns) {
        mixedAhead = 0;
        return;
    }
    if (mixedAhead == 0 && tailAheadNext >= tailAheadCount) {
        tailAheadNext = 0;
        tailAheadCount = readTailAhead(settledBlend);
    }
    while (mixedAhead < kMixedAhead && tailAheadNext + mixedAhead < tailAheadCount) {
        const int slot = (mixedFirst + mixedAhead) % kMixedAhead;
        const Float8 previous =
            mixedAhead == 0 ? Float8::load(damp) : aheadDamped[(mixedFirst + mixedAhead - 1) % kMixedAhead];
        const Float8 y = Float8::load(aheadTail[tailAheadNext + mixedAhead]);
        const Float8 damped = fma(previous - y, Float8::all(dampCoef), y);
        aheadDamped[slot] = damped;
        aheadMixed[slot] = mixLines(fma(damped - y, Float8::all(dampMix), y), mix);
        ++mixedAhead;
    }
}

// --- Runs --------------------------------------------------------------------------------
// While settled, the network of up to kAheadSamples samples needs nothing of their inputs
// (its reads lie at least two samples back in the pre-delay, two milliseconds in the tail
// lines and ten in the echo lines) nor of their arguments, which stay: a run works it out
// at once from the reads worked out ahead, writing the lines' slots and making each output
// (through the strips too while they move nothing but their sections), and each sample of
// the run then only takes its input into the pre-delay and gives its output. A sample that does not come settled with the same
// arguments ends the run where it stands: the filters' states are stepped again through
// the samples the run gave, and the slots written for the samples after it are written
// again in their turn before anything reads them.

// The network of samples 0 .. count - 1 of the run from the filters' states in the
// members (the states after them in `to`); with `write`, the lines' slots from the run's
// write positions on and each output up to the strips (with the output levels' glides
// stepped in runOutputLevels).
template <bool write>
[[gnu::always_inline]] inline void MainReverb::runNetwork(std::int32_t count, RunStates& to)
{
    const GainsInUse gains{&mix, gainLow, gainMid, gainHigh, dampCoef, dampMix};
    const NetworkMix& m = mix;
    // The filters' states, held in registers through the run.
    Float8 damped = Float8::load(damp), loss1 = Float8::load(readLoss1), loss2 = Float8::load(readLoss2);
    Float8 lowState1 = Float8::load(low1), lowState2 = Float8::load(low2);
    Float8 midState1 = Float8::load(mid1), midState2 = Float8::load(mid2);
    // One biquad section on eight lanes, as sectionOfLanes steps it.
    auto section = [](const Biquad& c, Float8& s1, Float8& s2, Float8 x) {
        const Float8 out = fma(x, Float8::all(c.b0), s1);
        s1 = fma(x, Float8::all(c.b1), s2) - out * c.a1;
        s2 = x * c.b2 - out * c.a2;
        return out;
    };
    const float feedback = 0.54f * m.effEchoFeedback + 0.08f;
    const float early = m.echoEarly;
    const float c = m.earlyOutput;
    auto& levels = runOutputLevels;
    std::int32_t echoAt = runStart.echoWrite;
    const std::int32_t echoSize = echoL.size();
    float* echoLineL = echoL.buffer.data();
    float* echoLineR = echoR.buffer.data();
    alignas(32) float writes[write ? kAheadSamples : 1][kLines];
    for (std::int32_t k = 0; k < count; ++k) {
        Float8 y = Float8::load(aheadTail[k]);
        if (lineReadLossRuns)
            y = section(lineReadLoss, loss1, loss2, y);
        damped = fma(damped - y, Float8::all(gains.dampCoef), y);
        const MixedLines mixed = mixLines(fma(damped - y, Float8::all(gains.dampMix), y), m);
        const Float8 u = mixed.u;
        const Float8 low = section(lowPass620, lowState1, lowState2, u);
        const Float8 lowMid = section(lowPass4600, midState1, midState2, u);
        if constexpr (write) {
            const float erL = aheadErL[k], erR = aheadErR[k], preL = aheadPreL[k], preR = aheadPreR[k];
            const float echoReadL = aheadEchoL[k], echoReadR = aheadEchoR[k];
            // The output before the strips, as runStep would make it: the tail, the
            // reflections and the echo, then the width.
            levels.advance(outputLevelCoef);
            const float erGain = levels[kErLevel], echoGain = levels[kEchoLevel];
            const float outL = mixed.tail.l + erL * erGain * c + echoGain * echoReadL;
            const float outR = mixed.tail.r + erR * erGain * c + echoGain * echoReadR;
            const float mid = (outL + outR) * 0.5f;
            const float side = (outL - outR) * 0.5f * 2.0f * levels[kWidth];
            runOutL[k] = mid + side;
            runOutR[k] = mid - side;
            const Float8 sends = fma(Float8::load(m.sendErL), Float8::all(erL), Float8::load(m.sendErR) * erR) +
                                 fma(Float8::load(m.sendPreL), Float8::all(preL), Float8::load(m.sendPreR) * preR) +
                                 fma(Float8::load(m.sendEchoL), Float8::all(echoReadL),
                                     Float8::load(m.sendEchoR) * echoReadR);
            const Float8 feedbackLines = fma(lowMid - low, Float8::load(gains.mid),
                                             fma(low, Float8::load(gains.low), (u - lowMid) * Float8::load(gains.high)));
            min(max(finiteOrZero(sends + feedbackLines), Float8::all(-8.0f)), Float8::all(8.0f)).store(writes[k]);
            // The echo pair's writes, as runEcho makes them.
            float echoWriteL = std::fma(feedback, echoReadR, std::fma(early, erL, 0.22f * preL));
            float echoWriteR = std::fma(0.22f, preR, std::fma(feedback, echoReadL, early * erR));
            finiteClampTwo(echoWriteL, echoWriteR, 8.0f);
            echoLineL[echoAt] = echoWriteL;
            echoLineR[echoAt] = echoWriteR;
            echoAt = echoAt + 1 < echoSize ? echoAt + 1 : 0;
        }
    }
    damped.store(to.damp);
    loss1.store(to.readLoss1);
    loss2.store(to.readLoss2);
    lowState1.store(to.low1);
    lowState2.store(to.low2);
    midState1.store(to.mid1);
    midState2.store(to.mid2);
    if constexpr (write) {
        // The tail lines' slots of the run: eight samples of a line at once where the run
        // lies in one piece of the lines (clear of the copies of their first slots), else
        // sample by sample.
        const std::int32_t first = runStart.tailWrite;
        int k = 0;
        if (first >= 3 && first + count <= tail.lineSize) {
            for (; k + 8 <= count; k += 8) {
                __m256 rows[8];
                for (int j = 0; j < 8; ++j)
                    rows[j] = _mm256_load_ps(writes[k + j]);
                fdn::transpose8(rows);
                for (int i = 0; i < kLines; ++i)
                    _mm256_storeu_ps(tail.buffer.data() + tail.lineStart[i] + first + k, rows[i]);
            }
        }
        std::int32_t at = first + k < tail.lineSize ? first + k : first + k - tail.lineSize;
        for (; k < count; ++k) {
            tail.writeAt(Float8::load(writes[k]), at);
            at = tail.next(at);
        }
    }
}

// Starts a run at this sample (after its input went into the pre-delay) where the reads
// ahead can be made for at least eight samples and the decay gains stay put through it.
bool MainReverb::startRun()
{
    if (!gainCacheValid || gainCountdown != 0 || decayGlideLeft != 0 || cachedType != type || cachedTailSize != settledTailSize ||
        cachedEarlyTimeline != earlyTimeline || cachedTailSpace != settledTailSpace ||
        cachedTailSeconds != settledTailSeconds || cachedLowDecay != lowDecay || cachedHighDecay != highDecay)
        return false;
    // Where the lines do not hold the reads of a run now, the samples go one by one for
    // a run's length before the next look.
    if (runWait > 0) {
        --runWait;
        return false;
    }
    const TapBlend blend = settledBlend;
    std::int32_t count = std::min({earlyAheadLimit(blend), echoAheadLimit(blend), tailAheadLimit(blend)});
    count -= count % 8;
    if (count < 8) {
        runWait = kAheadSamples - 1;
        return false;
    }
    // The reads ahead start afresh at this sample, all three over the same samples.
    mixedAhead = 0;
    if (aheadNext < aheadCount || echoAheadNext < echoAheadCount || tailAheadNext < tailAheadCount) {
        aheadCount = aheadNext = 0;
        echoAheadCount = echoAheadNext = 0;
        dropTailAhead();
    }
    aheadCount = readAhead(blend, count);
    echoAheadCount = readEchoAhead(blend, count);
    tailAheadCount = readTailAhead(blend, count);
    aheadNext = echoAheadNext = tailAheadNext = 0;
    runStart = {tail.writeIndex, tail.written, echoL.writeIndex, echoL.written, earlyL.writeIndex, earlyL.written};
    runOutputLevels = outputLevels;
    runNetwork<true>(count, runEnd);
    // While the strips move nothing but their sections' states, the run's outputs go
    // through them with the run.
    runStripped = outputStrips.steady();
    if (runStripped) {
        runStripsStart = outputStrips.sectionStates();
        outputStrips.processSteadyRun(runOutL, runOutR, runStrippedL, runStrippedR, count);
    }
    runLength = count;
    runNext = 0;
    return true;
}

// The input, with its DC taken out, into the pre-delay.
[[gnu::always_inline]] inline void MainReverb::takeInput(float inL, float inR)
{
    finiteClampTwo(inL, inR, 8.0f);
    DelayLine::writePair(preDelayL, preDelayR, dcBlockL.process(inL), dcBlockR.process(inR));
}

// The output of one sample of a run, after its input went into the pre-delay.
[[gnu::always_inline]] inline void MainReverb::runStep(float* outL, float* outR)
{
    const std::int32_t k = runNext;
    if (runStripped) {
        *outL = runStrippedL[k];
        *outR = runStrippedR[k];
    } else {
        float l = runOutL[k], r = runOutR[k];
        outputStrips.process(l, r);
        *outL = l;
        *outR = r;
    }
    gainCounter = (gainCounter + 1) & 31;
    if (++runNext == runLength)
        endRun();
}

// The write positions and counts of the lines the run writes, where the samples of the
// run taken so far leave them.
void MainReverb::syncRun()
{
    if (runLength == 0)
        return;
    const std::int32_t n = runNext;
    auto moved = [n](std::int32_t at, std::int32_t size) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(at) + n) % size);
    };
    auto count = [n](std::int32_t written, std::int32_t size) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(written) + n, size));
    };
    tail.writeIndex = moved(runStart.tailWrite, tail.lineSize);
    tail.written = count(runStart.tailWritten, tail.lineSize);
    echoL.writeIndex = echoR.writeIndex = moved(runStart.echoWrite, echoL.size());
    echoL.written = echoR.written = count(runStart.echoWritten, echoL.size());
    earlyL.writeIndex = earlyR.writeIndex = moved(runStart.earlyWrite, earlyL.size());
    earlyL.written = earlyR.written = count(runStart.earlyWritten, earlyL.size());
}

// Ends the run where it stands: the filters' states after the samples taken, the lines'
// positions, and the reads ahead used up to there (the rest stay for the samples after).
void MainReverb::endRun()
{
    if (runLength == 0)
        return;
    syncRun();
    const std::int32_t n = runNext;
    if (n == runLength) {
        takeRunStates(runEnd);
        outputLevels = runOutputLevels;
    } else {
        RunStates states;
        runNetwork<false>(n, states);
        takeRunStates(states);
        for (std::int32_t k = 0; k < n; ++k)
            outputLevels.advance(outputLevelCoef);
        if (runStripped) {
            outputStrips.setSectionStates(runStripsStart);
            outputStrips.processSteadyRun(runOutL, runOutR, runStrippedL, runStrippedR, n);
        }
    }
    aheadNext = echoAheadNext = tailAheadNext = n;
    runLength = runNext = 0;
}

void MainReverb::takeRunStates(const RunStates& s)
{
    std::copy(std::begin(s.damp), std::end(s.damp), damp);
    std::copy(std::begin(s.readLoss1), std::end(s.readLoss1), readLoss1);
    std::copy(std::begin(s.readLoss2), std::end(s.readLoss2), readLoss2);
    std::copy(std::begin(s.low1), std::end(s.low1), low1);
    std::copy(std::begin(s.low2), std::end(s.low2), low2);
    std::copy(std::begin(s.mid1), std::end(s.mid1), mid1);
    std::copy(std::begin(s.mid2), std::end(s.mid2), mid2);
}

void MainReverb::process(float inL, float inR, float tailSeconds, float roomSize, float tailModulation,
                         float tailLevel, float tailSpace, float* outL, float* outR)
{
    const float arguments[kArguments] = {tailSeconds, roomSize, tailModulation, tailLevel, tailSpace};
    // The first four arguments compared at once.
    const __m128 same = _mm_cmpeq_ps(_mm_setr_ps(tailSeconds, roomSize, tailModulation, tailLevel),
                                     _mm_loadu_ps(settledArguments));
    if (settled && _mm_movemask_ps(same) == 0xF && tailSpace == settledArguments[4] &&
        interpolation == interpolationTarget) {
        takeInput(inL, inR);
        if (runNext < runLength || startRun())
            runStep(outL, outR);
        else
            step<true>(inL, inR, arguments, outL, outR);
        return;
    }
    endRun();
    step<false>(inL, inR, arguments, outL, outR);
}

// One sample of process. Settled: the arguments are those of the sample that found the
// reverb settled (no crossfade running, the read mode resting on cubic or linear reads,
// the layouts and output signs made for these arguments), and nothing has moved since:
// the steps that would find nothing to do are left out.
template <bool Settled>
[[gnu::always_inline]] inline void MainReverb::step(float inL, float inR, const float (&arguments)[kArguments],
                                                    float* outL, float* outR)
{
    float tailSeconds = arguments[0], roomSize = arguments[1], tailModulation = arguments[2],
          tailLevel = arguments[3], tailSpace = arguments[4];
    TapBlend blend = settledBlend;
    float tailSize = settledTailSize;
    if constexpr (Settled) {
        tailSeconds = settledTailSeconds;
        tailSpace = settledTailSpace;
    } else {
        // The read mode glides toward its target; the arguments are brought into range.
        interpolation += (interpolationTarget - interpolation) * interpolationGlide;
        blend = TapBlend::of(interpolation);
        tailSeconds = clampOrLow(tailSeconds, 0.08f, 20.0f);
        roomSize = clamp01(roomSize);
        tailModulation = clamp01(tailModulation);
        tailSpace = clamp01(tailSpace);
        tailLevel = clampOrLow(tailLevel, 0.0f, 1.5f);

        // The tail size from room and space; the layouts are worked out again when room,
        // space, modulation or the settings move, unless a crossfade still runs.
        tailSize = clamp01(0.48f * roomSize + 0.52f * tailSpace);
        if (!fade.running() && layoutsStale(roomSize, tailSpace, tailModulation)) {
            updateLayouts(roomSize, tailSpace, tailModulation, tailSize);
            aheadCount = 0;
            echoAheadCount = 0;
            dropTailAhead();
        }
    }
    const bool fading = !Settled && fade.running();
    const float newWeight = fading ? fade.next() : 1.0f;
    const bool blending = fading && fadeMix;
    alignas(32) float blendedGains[3][kLines];
    const GainsInUse gains = Settled ? GainsInUse{&mix, gainLow, gainMid, gainHigh, dampCoef, dampMix}
                                     : gainsInUse(blending, newWeight, tailLevel, blendedGains);
    const NetworkMix& m = *gains.mix;

    // Settled with the tail lines' damping and mix made ahead: the read they came from is
    // this sample's.
    const bool takesMixed = Settled && mixedAhead > 0;
    if constexpr (!Settled)
        mixedAhead = 0;
    Float8 y = Float8::all(0.0f);
    if (takesMixed)
        ++tailAheadNext;
    else
        y = readTailLines(blend, fading, newWeight);
    const EarlyReads early = readEarly(inL, inR, !Settled, blend, fading, newWeight);
    const EchoReads echo = runEcho(early, m.effEchoFeedback, m.echoEarly, blend, fading, newWeight);

    // Above 48 kHz, the loss the lines' reads have at 48 kHz, which compounds with every
    // pass as the damping does, so that the tail's top octave lasts as long at every rate.
    // Then the damping of what the tail lines gave: each line's one-pole low-pass, mixed in
    // by the damping amount.
    MixedLines mixed;
    if (takesMixed) {
        aheadDamped[mixedFirst].store(damp);
        mixed = aheadMixed[mixedFirst];
        mixedFirst = (mixedFirst + 1) % kMixedAhead;
        --mixedAhead;
    } else {
        if (lineReadLossRuns)
            y = sectionOfLanes(lineReadLoss, readLoss1, readLoss2, y);
        const Float8 damped = fma(Float8::load(damp) - y, Float8::all(gains.dampCoef), y);
        damped.store(damp);
        mixed = mixLines(fma(damped - y, Float8::all(gains.dampMix), y), m);
    }

    // The output: the tail, the reflections and the echo. It needs nothing of the network's
    // feedback below, so it goes first and the samples after it need not wait for that.
    const TailOut tailOut = mixed.tail;
    float c = mix.earlyOutput;
    if (blending)
        c = crossfaded(fromMix.earlyOutput, c, newWeight);
    outputLevels.advance(outputLevelCoef);
    const float erGain = outputLevels[kErLevel], echoGain = outputLevels[kEchoLevel];
    const float L = tailOut.l + early.erL * erGain * c + echoGain * echo.l;
    const float R = tailOut.r + early.erR * erGain * c + echoGain * echo.r;

    // Width, then the output strips.
    const float mid = (L + R) * 0.5f;
    const float side = (L - R) * 0.5f * 2.0f * outputLevels[kWidth];
    float l = mid + side, r = mid - side;
    outputStrips.process(l, r);
    *outL = l;
    *outR = r;

    // What the network takes in (added to the lines' feedback).
    const Float8 sends =
        fma(Float8::load(m.sendErL), Float8::all(early.erL), Float8::load(m.sendErR) * early.erR) +
        fma(Float8::load(m.sendPreL), Float8::all(early.preL), Float8::load(m.sendPreR) * early.preR) +
        fma(Float8::load(m.sendEchoL), Float8::all(echo.l), Float8::load(m.sendEchoR) * echo.r);

    if (!Settled || gainCounter == 0 || gainCountdown > 0 || decayGlideLeft > 0)
        paceDecayGains(tailSize, tailSpace, tailSeconds);
    else
        gainCounter = (gainCounter + 1) & 31;
    feedLines(mixed.u, sends, gains);

    if constexpr (!Settled) {
        settled = !fade.running() && decayGlideLeft == 0 && interpolation == interpolationTarget &&
                  (interpolationTarget == 0.0f || interpolationTarget == 1.0f) &&
                  !layoutsStale(roomSize, tailSpace, tailModulation) && tailLevel == mix.outputTailLevel;
        if (settled) {
            std::copy(arguments, arguments + kArguments, settledArguments);
            settledBlend = blend;
            settledTailSeconds = tailSeconds;
            settledTailSpace = tailSpace;
            settledTailSize = tailSize;
        }
    }
    mixNextAhead();
}

}   // namespace radiruzadir::vadorudeda::vst3
