// The randomisers: the global "Randomize", one per module, the EQ randomiser and the
// small ones behind single buttons. Every value is drawn from the controller's generator
// in a fixed order, within ranges that depend on the module and the Easy mode, and is
// written through the guarded write, so locks, module switches and safe ranges hold.

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr bool within(std::uint32_t id, std::uint32_t first, std::uint32_t last) noexcept
{
    return id >= first && id <= last;
}

// The modules that own the parameters the global "Randomize" may change.
enum class Owner {
    Micro, Clone, Scatter, Whisper, SpatialCommon, Forge, Slice, Cloud, Motion, ReverbA, Transient, PostComp,
    ForgeLayers, Sketch, Ambience, PanVariation, AlignVariation, Trigger, ReverbComp, ReverbB, SelfDuck,
    Trigger3D, Comp2
};

struct OwnedRange
{
    std::uint32_t first;
    std::uint32_t last;
    Owner owner;
};

constexpr OwnedRange kOwners[] = {
    {2, 2, Owner::Micro}, {6, 11, Owner::Micro},
    {3, 3, Owner::Clone}, {12, 15, Owner::Clone},
    {4, 4, Owner::Scatter}, {16, 20, Owner::Scatter}, {441, 441, Owner::Scatter},
    {5, 5, Owner::Whisper}, {21, 28, Owner::Whisper}, {201, 201, Owner::Whisper}, {442, 442, Owner::Whisper},
    {6170, 6171, Owner::Whisper},
    {29, 35, Owner::SpatialCommon}, {6044, 6044, Owner::SpatialCommon},
    {58, 59, Owner::Forge}, {61, 62, Owner::Forge}, {140, 140, Owner::Forge}, {208, 208, Owner::Forge},
    {400, 402, Owner::Forge},
    {64, 64, Owner::Slice}, {67, 67, Owner::Slice}, {198, 198, Owner::Slice}, {231, 236, Owner::Slice},
    {381, 381, Owner::Slice}, {403, 418, Owner::Slice},
    {66, 66, Owner::Cloud}, {68, 68, Owner::Cloud}, {101, 113, Owner::Cloud}, {142, 142, Owner::Cloud},
    {156, 156, Owner::Cloud}, {180, 180, Owner::Cloud}, {182, 182, Owner::Cloud}, {199, 199, Owner::Cloud},
    {202, 202, Owner::Cloud}, {207, 207, Owner::Cloud}, {230, 230, Owner::Cloud}, {240, 242, Owner::Cloud},
    {245, 245, Owner::Cloud}, {393, 393, Owner::Cloud}, {6073, 6088, Owner::Cloud},
    {70, 79, Owner::Motion}, {259, 259, Owner::Motion},
    {114, 133, Owner::ReverbA}, {144, 155, Owner::ReverbA}, {183, 184, Owner::ReverbA},
    {188, 188, Owner::ReverbA}, {246, 246, Owner::ReverbA}, {6034, 6034, Owner::ReverbA},
    {134, 138, Owner::Transient}, {391, 392, Owner::Transient},
    {157, 163, Owner::PostComp}, {185, 185, Owner::PostComp},
    {164, 175, Owner::ForgeLayers}, {251, 253, Owner::ForgeLayers},
    {200, 200, Owner::Sketch}, {255, 255, Owner::Sketch}, {257, 258, Owner::Sketch}, {419, 440, Owner::Sketch},
    {224, 228, Owner::Ambience}, {238, 239, Owner::Ambience}, {383, 383, Owner::Ambience},
    {395, 395, Owner::Ambience}, {6047, 6050, Owner::Ambience},
    {260, 263, Owner::PanVariation},
    {264, 270, Owner::AlignVariation}, {350, 350, Owner::AlignVariation},
    {351, 361, Owner::Trigger}, {385, 385, Owner::Trigger}, {387, 390, Owner::Trigger},
    {362, 367, Owner::ReverbComp}, {394, 394, Owner::ReverbComp},
    {190, 197, Owner::ReverbB}, {229, 229, Owner::ReverbB}, {250, 250, Owner::ReverbB},
    {6035, 6035, Owner::ReverbB}, {6046, 6046, Owner::ReverbB},
    {368, 371, Owner::SelfDuck}, {6100, 6100, Owner::SelfDuck},
    {372, 379, Owner::Trigger3D},
    {6157, 6162, Owner::Comp2},
};

// The EQ band gains and frequencies, which only the EQ randomiser draws.
bool isEqBandParam(std::uint32_t id) noexcept
{
    return within(id, 40, 45) || within(id, 48, 51) || within(id, 54, 57) || within(id, 128, 131) ||
           within(id, 6000, 6017) || within(id, 6036, 6041) || within(id, 6104, 6115) || within(id, 6122, 6125);
}

// The Cloud engine's values, which its own randomiser draws within "Randomize".
bool isCloudParam(std::uint32_t id) noexcept
{
    return id == 66 || id == 68 || within(id, 102, 112) || id == 142 || id == 156 || id == 180 || id == 182 ||
           id == 199 || id == 207 || id == 230 || within(id, 240, 242) || id == 393 || within(id, 6073, 6088);
}

// The distribution shape of the global randomiser's draws, by algorithm group.
double shaped(int shape, double u) noexcept
{
    switch (shape) {
    case 1: return (u - 0.5) * 0.5 + 0.5;
    case 2: return u * u;
    case 3: return 1.0 - (1.0 - u) * (1.0 - u);
    case 4: return std::round(4.0 * u) / 4.0;
    case 5: return u < 0.5 ? 0.25 : 0.75;
    default: return u;
    }
}

bool isReverbAParam(std::uint32_t id) noexcept
{
    return within(id, 115, 133) || within(id, 144, 155) || id == 183 || id == 184 || id == 6034;
}

bool isReverbBParam(std::uint32_t id) noexcept
{
    return within(id, 191, 197) || id == 229 || id == 250 || id == 6035 || id == 6046 || within(id, 6120, 6125);
}

}   // namespace

bool hasPitchTitle(std::uint32_t id) noexcept
{
    const char* title = findParamDesc(id).title;
    return std::strstr(title, "Pitch") || std::strstr(title, "Detune") || std::strstr(title, "Fine");
}

bool EasyLayer::isRandomizable(std::uint32_t id)
{
    switch (id) {
    case 0: case 1: case 183: case 184: case 189: case 229: case 6046: case 6151: case 6152: case 6090:
        return false;
    default:
        break;
    }
    if (isEqBandParam(id) || isFilterCutParam(id) || isVoicesParam(id) || findParamDesc(id).isToggle ||
        isMomentaryButton(id))
        return false;
    const OwnedRange* owned = std::find_if(std::begin(kOwners), std::end(kOwners),
                                           [id](const OwnedRange& r) { return within(id, r.first, r.last); });
    if (owned == std::end(kOwners))
        return false;
    const bool spatial = on(249) && !on(244);
    const bool forge = active(400, 401);
    switch (owned->owner) {
    case Owner::Micro: return spatial && on(6042);
    case Owner::Clone: return spatial && on(6043);
    case Owner::Scatter: return spatial && on(441);
    case Owner::Whisper: return spatial && on(442);
    case Owner::SpatialCommon: return spatial && (on(6042) || on(6043) || on(441) || on(442));
    case Owner::Forge: return forge;
    case Owner::Slice: return forge && active(231, 381);
    case Owner::Cloud: return forge && active(101, 245);
    case Owner::Motion: return active(6019, 247);
    case Owner::ReverbA: return active(114, 246);
    case Owner::Transient: return active(134, 6093);
    case Owner::PostComp: return active(157, 6101);
    case Owner::ForgeLayers: return forge && active(83, 243);
    case Owner::Sketch: return forge && (on(255) || on(6092)) && !on(419);
    case Owner::Ambience: return active(6021, 383);
    case Owner::PanVariation: return on(6019) && on(260) && !on(247);
    case Owner::AlignVariation: return active(264, 247);
    case Owner::Trigger: return active(351, 385);
    case Owner::ReverbComp: return on(362) && active(190, 6030);
    case Owner::ReverbB: return active(190, 6030);
    case Owner::SelfDuck: return active(368, 6098);
    case Owner::Trigger3D: return active(372, 385);
    case Owner::Comp2: return active(6155, 6196);
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Global "Randomize"

void EasyLayer::randomizeAll()
{
    const ScopedFlag bulk(bulkGenerate_);
    const double amount = value(92) * modeFactor() * value(99);
    if (!(amount > 0.0))
        return;

    const auto old = snapshot();
    const int shape = (easyAlgorithm() - 1) % 6;

    // Every free value moves within the amount around its current value.
    for (const std::uint32_t id : kStateParamIds) {
        switch (id) {
        case 164: case 165: case 168: case 169: case 172: case 173: continue;   // Forge layer pitches, detunes
        default: break;
        }
        if (!isRandomizable(id) || isCloudParam(id) || hasPitchTitle(id))
            continue;
        const double c = value(id);
        const double lo = std::max(c - amount, 0.0);
        const double hi = std::min(c + amount, 1.0);
        const double x = lo + (hi - lo) * shaped(shape, draw());
        if (!isSyncTimeParam(id))
            write(id, x);
        else if (plain(id) < 0.0)
            writeSyncStep(id, draw());
        else
            write(id, keepFreeTime(x));
    }

    randomizeCloud(true);
    randomizeSpatial();
    randomizeVariation();
    randomizeTimeSketcher();
    randomizeReverb(true);
    randomizeForgeLayers();

    // Nothing ends further than the amount from where it started.
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::uint32_t id = kStateParamIds[i];
        if (!isRandomizable(id) || isSyncTimeParam(id) || hasPitchTitle(id))
            continue;
        const double was = old[i];
        write(id, std::clamp(std::min(std::max(value(id), was - amount), was + amount), 0.0, 1.0));
    }

    for (int type = 0; type < 5; ++type)
        randomizeEq(type, true);
}

// ---------------------------------------------------------------------------------
// EQ randomiser: a smooth random curve over the bands of one EQ, centred on 0 dB.
// Types: 0 input EQ, 1 post EQ, 2 Reverb A EQ, 3 Reverb B EQ, 4 voice EQ.

void EasyLayer::randomizeEq(int type, bool scaled)
{
    bool open = false;
    switch (type) {
    case 0: open = active(39, 6023); break;
    case 1: open = active(6095, 6096); break;
    case 2: open = active(114, 246); break;
    case 3: open = active(190, 6030); break;
    case 4: open = on(249) && !on(244) && (on(6042) || on(6043)); break;
    default: break;
    }
    if (!open)
        return;
    double d = modeFactor();
    if (scaled)
        d *= value(92) * value(99);
    if (!(d > 0.0))
        return;

    double points[3];
    for (double& p : points)
        p = 2.0 * draw() - 1.0;
    const int bands = type == 0 ? 6 : 4;
    double curve[6] = {};
    double mean = 0.0;
    for (int i = 0; i < bands; ++i) {
        const double position = 2.0 * i / (bands - 1);
        curve[i] = position < 1.0 ? points[0] + (points[1] - points[0]) * position
                                  : points[1] + (points[2] - points[1]) * (position - 1.0);
        mean += curve[i] / bands;
    }
    const auto gain = [&](int i) { return std::clamp(4.0 * d * (curve[i] - mean), -6.0, 6.0); };
    const auto frequency = [&](double base) { return base * std::exp2((2.0 * draw() - 1.0) * d / 4.0); };

    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(bands); ++i) {
        const double g = gain(static_cast<int>(i));
        switch (type) {
        case 0: {
            static constexpr double kBases[] = {60.0, 350.0, 750.0, 1500.0, 3200.0, 7000.0};
            writePlain(6036 + i, g);
            writePlain(40 + i, 0.0);
            writePlain(6000 + i, (draw() - 0.5) * d);
            const double f = frequency(kBases[i]);
            writePlain(6006 + i, f);
            writePlain(6012 + i, f);
            break;
        }
        case 1: {
            static constexpr double kBases[] = {250.0, 1000.0, 3500.0, 8000.0};
            writePlain(54 + i, g);
            writePlain(6104 + i, g + (draw() - 0.5) * d);
            const double f = frequency(kBases[i]);
            writePlain(6108 + i, f);
            writePlain(6112 + i, f);
            break;
        }
        case 2: writePlain(128 + i, g); break;
        case 3: writePlain(6122 + i, g); break;
        default: writePlain(48 + i, g); break;
        }
    }
}

// ---------------------------------------------------------------------------------
// Module randomisers

// Three Forge layers on distinct octave slots where eight redraws allow.
void EasyLayer::randomizeForgeLayers()
{
    if (!on(400) || on(401) || on(243) || !on(83))
        return;
    static constexpr double kSlots[] = {-24.0, -12.0, 0.0, 12.0, 24.0};
    int used[3] = {-1, -1, -1};
    for (std::uint32_t k = 0; k < 3; ++k) {
        int slot = std::min(static_cast<int>(5.0 * draw()), 4);
        const auto taken = [&] { return std::find(used, used + k, slot) != used + k; };
        for (int move = 0; move < 8 && taken(); ++move)
            slot = (slot + static_cast<int>(4.0 * draw()) + 1) % 5;
        used[k] = slot;
        const double pitch = kSlots[slot];
        writePlain(164 + 4 * k, pitch);
        drawPlain(165 + 4 * k, 4.0, 13.0);
        drawScaled(251 + k, 0.28, 0.002);
        writePlain(166 + 4 * k, std::clamp((draw() * 0.36 - 0.18 + 0.62 * k - 0.62) * 100.0, -100.0, 100.0));
        writePlain(167 + 4 * k, (62.0 + 24.0 * draw()) * (pitch > 0.0 ? 0.85 : 1.0));
    }
}

void EasyLayer::randomizeSpatial()
{
    const bool micro = on(6042), clone = on(6043), scatter = on(441), whisper = on(442);
    if (!on(249) || on(244) || !(micro || clone || scatter || whisper))
        return;
    const Mode m = mode();
    write(6044, (draw() - 0.5) * (m == Mode::MicroBlast ? 0.1 : m == Mode::DeadSpace ? 1.0 : 0.5) + 0.5);
    if (m == Mode::DeadSpace) {
        randomizeSpatialDeadSpace();
        return;
    }

    using enum Draw;
    static constexpr DrawSpec kMicro[] = {{2, Scaled, 0.64, 0.18}, {6, Time, 0.62, 0.06}, {7, Time, 0.68, 0.08},
                                          {8, Scaled, 0.58, 0.18}, {9, Scaled, 0.58, 0.24},
                                          {10, Scaled, 0.45, 0.52}, {11, Scaled, 0.45, 0.52}};
    static constexpr DrawSpec kClone[] = {{3, Scaled, 0.62, 0.08}, {12, Time, 0.68, 0.08}, {13, Time, 0.72, 0.1},
                                          {14, Scaled, 0.56, 0.2}, {15, Scaled, 0.56, 0.24}};
    static constexpr DrawSpec kScatter[] = {{4, Scaled, 0.68, 0.1}, {16, Time, 0.8, 0.06}, {17, Time, 0.82, 0.08},
                                            {18, Scaled, 0.72, 0.12}, {19, Scaled, 0.72, 0.16},
                                            {20, Scaled, 0.78, 0.18}};
    static constexpr DrawSpec kWhisper[] = {{5, Scaled, 0.6, 0.08}, {21, Time, 0.78, 0.1}, {22, Time, 0.8, 0.12},
                                            {23, Scaled, 0.64, 0.18}, {24, Scaled, 0.64, 0.22},
                                            {201, Scaled, 1.0, 0.0}, {25, Scaled, 0.75, 0.12},
                                            {26, Scaled, 0.72, 0.08}, {27, Scaled, 0.76, 0.12},
                                            {28, Scaled, 0.76, 0.12}, {6170, Plain, 100.0, 1050.0},
                                            {6171, Plain, 150.0, 1800.0}};
    static constexpr DrawSpec kCommon[] = {{29, Scaled, 0.46, 0.52}, {35, Scaled, 0.78, 0.18},
                                           {30, Scaled, 0.76, 0.08}, {31, Scaled, 0.72, 0.04},
                                           {32, Scaled, 0.68, 0.04}};
    // Micro Blast: tiny delays, pitches in cents and low mixes.
    static constexpr DrawSpec kMicroBlastMicro[] = {{2, Scaled, 0.26, 0.1}, {6, PlainTime, 0.35, 5.55},
                                                    {7, PlainTime, 0.55, 7.95}, {8, Plain, -1.5, -12.0},
                                                    {9, Plain, 1.5, 12.0}, {10, Scaled, 0.3, 0.58},
                                                    {11, Scaled, 0.3, 0.58}};
    static constexpr DrawSpec kMicroBlastClone[] = {{3, Scaled, 0.2, 0.04}, {12, PlainTime, 1.2, 9.2},
                                                    {13, PlainTime, 1.8, 12.8}, {14, Plain, -0.8, -7.3},
                                                    {15, Plain, 0.8, 7.3}};
    static constexpr DrawSpec kMicroBlastScatter[] = {{4, Scaled, 0.15, 0.03}, {16, PlainTime, 0.8, 7.8},
                                                      {17, PlainTime, 1.2, 10.2}, {18, Plain, -1.0, -9.0},
                                                      {19, Plain, 1.0, 9.0}, {20, Scaled, 0.15, 0.03}};
    static constexpr DrawSpec kMicroBlastWhisper[] = {{5, Scaled, 0.16, 0.04}, {21, PlainTime, 1.0, 8.0},
                                                      {22, PlainTime, 1.0, 10.0}, {23, Plain, -3.0, 3.0},
                                                      {24, Plain, -3.0, 3.0}, {201, Scaled, 1.0, 0.0},
                                                      {25, Scaled, 0.16, 0.04}, {26, Scaled, 0.16, 0.04},
                                                      {27, Scaled, 0.16, 0.04}, {28, Scaled, 0.16, 0.04}};
    static constexpr DrawSpec kMicroBlastCommon[] = {{29, Scaled, 0.18, 0.54}, {35, Scaled, 0.16, 0.04},
                                                     {30, Scaled, 0.1, 0.02}, {31, Plain, 0.05, 0.8},
                                                     {32, Plain, 0.1, 1.7}};
    const bool blast = m == Mode::MicroBlast;
    if (micro)
        run(blast ? std::span<const DrawSpec>(kMicroBlastMicro) : kMicro);
    if (clone)
        run(blast ? std::span<const DrawSpec>(kMicroBlastClone) : kClone);
    if (scatter)
        run(blast ? std::span<const DrawSpec>(kMicroBlastScatter) : kScatter);
    if (whisper)
        run(blast ? std::span<const DrawSpec>(kMicroBlastWhisper) : kWhisper);
    run(blast ? std::span<const DrawSpec>(kMicroBlastCommon) : kCommon);
}

// Dead Space: one zone sets the scale of every delay and pitch; each module's second
// delay follows its first by a drawn factor.
void EasyLayer::randomizeSpatialDeadSpace()
{
    struct Zone
    {
        double cents;
        double reach;
    };
    static constexpr Zone kZones[] = {{22.0, 0.22}, {48.0, 0.46}, {78.0, 0.72}, {96.0, 0.92}};
    const Zone zone = kZones[std::min(static_cast<int>(4.0 * draw()), 3)];
    const double microFactorDraw = draw();

    struct Module
    {
        std::uint32_t onId, mix;
        double mixA, mixB;
        std::uint32_t firstDelay;
        double reachMs, offsetMs;      // first delay: u x reachMs x zone reach + offsetMs
        double factorA, factorB;       // second delay: first x (u factorA + factorB) + addMs, at most maxMs
        double addMs, maxMs;
        double pitchA, pitchB, pitchMax;   // pitches: -/+ min((u pitchA + pitchB) x zone cents, pitchMax)
    };
    static constexpr Module kModules[] = {
        {6042, 2, 0.54, 0.34, 6, 190.0, 8.0, 0.55, 0.72, 4.0, 3900.0, 0.55, 0.28, 1e9},
        {6043, 3, 0.58, 0.28, 12, 1850.0, 45.0, 0.62, 0.78, 18.0, 3950.0, 0.6, 0.35, 98.0},
        {441, 4, 0.64, 0.24, 16, 2450.0, 35.0, 0.76, 0.72, 25.0, 3950.0, 0.58, 0.4, 99.0},
        {442, 5, 0.62, 0.25, 21, 3300.0, 90.0, 0.66, 0.76, 30.0, 3980.0, 0.72, 0.18, 96.0},
    };
    using enum Draw;
    static constexpr DrawSpec kMicroRest[] = {{10, Scaled, 0.32, 0.64}, {11, Scaled, 0.32, 0.64}};
    static constexpr DrawSpec kScatterRest[] = {{20, Scaled, 0.39, 0.6}};
    static constexpr DrawSpec kWhisperRest[] = {{201, Scaled, 1.0, 0.0}, {25, Scaled, 0.58, 0.38},
                                                {26, Scaled, 0.72, 0.08}, {27, Scaled, 0.55, 0.42},
                                                {28, Scaled, 0.76, 0.2}};
    static constexpr DrawSpec kCommon[] = {{29, Scaled, 0.21, 0.78}, {35, Scaled, 0.41, 0.58},
                                           {30, Scaled, 0.64, 0.34}, {31, Plain, 4.0, 14.8},
                                           {32, Plain, 7.0, 29.5}};

    for (const Module& module : kModules) {
        if (!on(module.onId))
            continue;
        const std::uint32_t secondDelay = module.firstDelay + 1;
        const double firstDraw = draw();
        drawScaled(module.mix, module.mixA, module.mixB);
        const double first = firstDraw * module.reachMs * zone.reach + module.offsetMs;
        writeTime(module.firstDelay, firstDraw, toNormalized(module.firstDelay, first));
        const double factorDraw = module.onId == 6042 ? microFactorDraw : draw();
        const double second =
            std::min(first * (factorDraw * module.factorA + module.factorB) + module.addMs, module.maxMs);
        writeTime(secondDelay, factorDraw, toNormalized(secondDelay, second));
        const auto pitch = [&] { return std::min((draw() * module.pitchA + module.pitchB) * zone.cents, module.pitchMax); };
        const std::uint32_t pitchL = secondDelay + 1;
        writePlain(pitchL, -pitch());
        writePlain(pitchL + 1, pitch());
        switch (module.onId) {
        case 6042: run(kMicroRest); break;
        case 441: run(kScatterRest); break;
        case 442: run(kWhisperRest); break;
        default: break;
        }
    }
    run(kCommon);
}

void EasyLayer::randomizeCloud(bool scaled)
{
    if (!active(400, 401) || !active(101, 245))
        return;
    const Mode m = mode();
    const bool blast = m == Mode::MicroBlast;
    const bool dead = m == Mode::DeadSpace;
    // Scaled runs move only part of the way from the current value to the drawn one.
    const double blend = scaled && !dead ? (blast ? 0.2 : 0.5) : 1.0;
    const auto blended = [&](std::uint32_t id, double lo, double hi) {
        const double target = toNormalized(id, lo + draw() * (hi - lo));
        const double current = value(id);
        write(id, current + (target - current) * blend);
    };

    writePlain(110, 0.0);
    writePlain(240, 0.0);
    // The third layer's quarter-octave offset; Micro Blast keeps the layers near unison.
    const double sign = blast ? 0.0 : (draw() < 0.5 ? -12.0 : 12.0);
    static constexpr double kIntervals[] = {-12.0, -7.0, -5.0, 0.0, 5.0, 7.0, 12.0};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const double pitchDraw = draw();
        double pitch = 0.0;
        if (k > 0) {
            pitch = blast ? (draw() - 0.5) * 3.0 : kIntervals[std::min(static_cast<int>(7.0 * pitchDraw), 6)];
            if (k == 2)
                pitch += sign / 4.0;
        }
        writePlain(6080 + k, pitch);
        if (k == 0)
            blended(6083, 70.0, 85.0);
        else
            blended(6083 + k, 35.0, 55.0);
        writePlain(6086 + k, k == 0 ? 0.0 : std::min(std::trunc(6.0 * draw()), 5.0));
    }

    struct Range
    {
        std::uint32_t id;
        double lo, hi;
        double deadLo, deadHi;
    };
    static constexpr Range kRanges[] = {
        {102, 35, 50, 35, 50},   {230, 60, 80, 60, 80},    {103, 35, 110, 100, 350}, {199, 18, 40, 35, 70},
        {104, 45, 75, 75, 100},  {105, 3, 18, 3, 18},      {106, 25, 60, 25, 60},    {107, 40, 70, 40, 70},
        {108, 10, 30, 10, 30},   {207, 75, 95, 75, 95},    {109, 4, 16, 4, 16},      {156, 8, 28, 8, 28},
        {112, 55, 80, 55, 80},   {180, 65, 90, 65, 90},    {182, 20, 50, 20, 50},    {393, 18, 30, 28, 36},
        {66, 3, 15, 3, 15},      {241, 5, 35, 5, 35},      {242, 120, 300, 120, 300}, {68, -20, 20, -20, 20},
    };
    for (const Range& r : kRanges)
        blended(r.id, dead ? r.deadLo : r.lo, dead ? r.deadHi : r.hi);
    writePlain(111, 0.0);
    blended(6077, 12.0, 60.0);
    blended(6078, 24.0, 79.0);
    blended(6075, -9.0, 9.0);
}

void EasyLayer::randomizeMotion()
{
    if (!active(6019, 247))
        return;
    struct Range
    {
        std::uint32_t id;
        double a, b;
    };
    // In drawing order; 270 is drawn and then written at its centre by the guarded write.
    static constexpr Range kNormal[] = {
        {135, 0.72, 0.01}, {136, 0.88, 0.02}, {137, 0.76, 0.08}, {138, 0.76, 0.12}, {391, 0.66, 0.3},
        {392, 1.0, 0.0},   {70, 0.76, 0.04},  {71, 0.8, 0.16},   {72, 0.9, 0.03},   {73, 0.88, 0.08},
        {74, 0.82, 0.1},   {75, 0.76, 0.22},  {76, 0.9, 0.03},   {77, 0.7, 0.28},   {78, 0.8, 0.06},
        {79, 0.8, 0.06},   {259, 0.28, 0.36}, {261, 0.86, 0.03}, {262, 0.82, 0.14}, {263, 1.0, 0.0},
        {265, 1.0, 0.0},   {266, 1.0, 0.0},   {267, 0.82, 0.12}, {268, 0.62, 0.02}, {269, 0.84, 0.08},
        {270, 1.0, 0.0}};
    static constexpr Range kMicroBlast[] = {
        {135, 0.2, 0.01},  {136, 0.22, 0.04}, {137, 0.24, 0.28}, {138, 0.2, 0.4},   {391, 0.42, 0.22},
        {392, 1.0, 0.0},   {70, 0.18, 0.03},  {71, 0.22, 0.05},  {72, 0.26, 0.14},  {73, 0.26, 0.36},
        {74, 0.22, 0.04},  {75, 0.28, 0.08},  {76, 0.3, 0.08},   {77, 0.38, 0.42},  {78, 0.18, 0.04},
        {79, 0.14, 0.02},  {259, 0.08, 0.47}, {261, 0.28, 0.04}, {262, 0.26, 0.06}, {263, 1.0, 0.0},
        {265, 1.0, 0.0},   {266, 1.0, 0.0},   {267, 0.26, 0.08}, {268, 0.18, 0.01}, {269, 0.28, 0.08},
        {270, 1.0, 0.0}};
    static constexpr Range kDeadSpace[] = {
        {135, 0.62, 0.05}, {136, 0.7, 0.28},  {137, 0.54, 0.1},  {138, 0.7, 0.2},   {391, 0.37, 0.62},
        {392, 1.0, 0.0},   {70, 0.62, 0.3},   {71, 0.56, 0.42},  {72, 0.72, 0.24},  {73, 0.52, 0.46},
        {74, 0.46, 0.52},  {75, 0.37, 0.62},  {76, 0.7, 0.22},   {77, 0.37, 0.62},  {78, 0.34, 0.02},
        {79, 0.6, 0.08},   {259, 0.18, 0.42}, {261, 0.74, 0.1},  {262, 0.46, 0.52}, {263, 1.0, 0.0},
        {265, 1.0, 0.0},   {266, 1.0, 0.0},   {267, 0.5, 0.48},  {268, 0.62, 0.18}, {269, 0.66, 0.32},
        {270, 1.0, 0.0}};

    const double b0 = draw();
    const Mode m = mode();
    const bool dead = m == Mode::DeadSpace;
    std::span<const Range> ranges = kNormal;
    if (m == Mode::MicroBlast)
        ranges = kMicroBlast;
    else if (dead)
        ranges = kDeadSpace;
    for (Range r : ranges) {
        if (r.id == 135 && !dead) {
            write(135, b0 * r.a + r.b);   // the first draw sets the attack
            continue;
        }
        if (dead && r.id == 72 && b0 < 1.0 / 3.0)
            r = {72, 0.18, 0.02};
        if (dead && r.id == 76 && std::trunc(3.0 * b0) == 1.0)
            r = {76, 0.24, 0.04};
        drawScaled(r.id, r.a, r.b);
    }
}

// Only from its own button: "Randomize DOZIZ OVADA" and Auto Generate leave the voices alone.
void EasyLayer::randomizeForgeVoices(bool fromOwnButton)
{
    if (!fromOwnButton || !on(400) || !on(204) || on(401) || on(248))
        return;
    const ScopedFlag allowed(voicesWritesAllowed_);
    static constexpr double kThirdVoicePitches[] = {0.0, 12.0, 7.0, 0.0};
    static constexpr double kWaves[] = {0.0, 1.0, 6.0, 7.0, 18.0, 27.0, 28.0};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t base = 209 + 5 * k;   // pitch, detune, ..., level at base + 4
        const double pitch = k == 0 ? -12.0 : k == 1 ? 0.0 : kThirdVoicePitches[std::min(static_cast<int>(4.0 * draw()), 3)];
        writePlain(base, pitch);
        writePlain(base + 1, (draw() - 0.5) * 3.0);
        drawPlain(base + 4, 50.0, 70.0);
        writePlain(6052 + k, kWaves[std::min(static_cast<int>(7.0 * draw()), 6)]);
    }
    using enum Draw;
    static constexpr DrawSpec kVoices[] = {{6068, Plain, 3, 18},   {6069, Plain, 90, 270}, {6143, Plain, 80, 340},
                                           {6144, Plain, 65, 100}, {6145, Plain, 70, 160}, {6061, Plain, 1, 6},
                                           {6062, Plain, 8, 28},   {6065, Plain, 2, 6},    {6066, Plain, 1, 4}};
    run(kVoices);
}

void EasyLayer::randomizeVariation()
{
    if (on(381) || on(401) || !on(400) || !on(231))
        return;
    using enum Draw;
    static constexpr DrawSpec kVariation[] = {
        {403, Scaled, 0.84, 0.08}, {404, Plain, 8, 120},       {198, Scaled, 0.62, 0.08}, {405, Plain, 0, 90},
        {406, Scaled, 0.66, 0.3},  {67, Plain, 12, 180},       {408, Scaled, 0.48, 0.42}, {409, Plain, 120, 900},
        {410, Scaled, 0.78, 0.16}, {411, Plain, 0.8, 16},      {234, Scaled, 0.78, 0.1},  {412, Scaled, 0.54, 0.01},
        {413, Scaled, 0.37, 0.62}, {232, Flag, 0.68, 0},       {414, Scaled, 0.62, 0.32}, {235, Scaled, 0.66, 0.28},
        {415, Scaled, 0.48, 0},    {236, Steps, 4, 3},         {233, Scaled, 0.72, 0.18}, {416, Scaled, 0.76, 0.12},
        {417, Plain, 0, 160},      {418, Plain, 20, 250}};
    run(kVariation);
}

void EasyLayer::randomizeTimeSketcher()
{
    if (!on(400) || on(401) || on(419) || !(on(255) || on(6092)))
        return;
    using enum Draw;
    static constexpr DrawSpec kSketcher[] = {
        {421, Scaled, 0.84, 0.08}, {422, Scaled, 0.58, 0.01}, {423, Scaled, 0.72, 0.2},  {424, Scaled, 0.56, 0.22},
        {425, Scaled, 0.66, 0.03}, {426, Scaled, 0.82, 0.04}, {427, Scaled, 0.7, 0.24},  {428, Scaled, 0.54, 0.38},
        {429, Scaled, 0.8, 0.1},   {430, Scaled, 0.56, 0.42}, {431, Scaled, 0.78, 0.12}, {432, Scaled, 0.72, 0.18},
        {433, Scaled, 0.62, 0.02}, {434, Scaled, 0.72, 0.01}, {435, Scaled, 0.52, 0},    {436, Scaled, 0.64, 0.3},
        {437, Scaled, 0.84, 0.14}, {256, Scaled, 1, 0},       {438, Scaled, 0.64, 0.01}, {258, Scaled, 0.76, 0.12},
        {200, Scaled, 0.56, 0.22}, {257, Scaled, 0.78, 0.1},  {439, Scaled, 0.76, 0.12}, {440, Scaled, 0.58, 0.04}};
    run(kSketcher);
}

void EasyLayer::randomizeAmbience()
{
    if (!active(6021, 383))
        return;
    using enum Draw;
    static constexpr DrawSpec kAmbience[] = {
        {224, Scaled, 0.52, 0.46}, {225, Scaled, 0.52, 0.46}, {226, Scaled, 0.72, 0.04}, {227, Scaled, 0.7, 0.28},
        {228, Scaled, 0.7, 0.16},  {395, Scaled, 0.34, 0.42}, {238, Scaled, 0.88, 0.08}, {239, Scaled, 1, 0},
        {6047, Plain, 1, 20},      {6048, Scaled, 0.6, 0.08}, {6049, Scaled, 0.75, 0.25}, {6050, Scaled, 0.5, 0.25}};
    run(kAmbience);
}

// Both reverbs; unscaled (its own button, "Reverb Fast") with the louder gain ranges,
// scaled (within "Randomize" and Auto Generate) around the current values.
void EasyLayer::randomizeReverb(bool scaled)
{
    const ScopedFlag gainMode(reverbGainMode_, !scaled);
    const bool a = active(114, 246);
    const bool b = active(190, 6030);
    const double f = modeFactor();
    for (const std::uint32_t id : kStateParamIds) {
        if (!((a && isReverbAParam(id)) || (b && isReverbBParam(id))) || within(id, 128, 131) ||
            within(id, 6122, 6125))
            continue;
        switch (id) {
        case 115: case 191: drawScaled(id, 0.24, 0.38); break;
        case 117:
            if (on(6031))
                writeSyncStep(id, draw());
            else
                drawPlain(id, 1.0, 40.0);
            break;
        case 126: case 6120: drawPlain(id, 35.0, 220.0); break;
        case 127: case 6121: drawPlain(id, 6500.0, 16500.0); break;
        case 133: drawPlain(id, 3.0, 20.0); break;
        case 149: drawPlain(id, 8.0, 80.0); break;
        case 150: drawPlain(id, 30.0, 70.0); break;
        case 152: drawPlain(id, 65.0, 105.0); break;
        case 183: case 6046: writePlain(id, (reverbGainMode_ ? 4.0 : 1.0) + 2.0 * draw()); break;
        case 184: case 229: writePlain(id, (reverbGainMode_ ? 2.0 : 0.0) + 2.0 * draw()); break;
        case 194: drawPlain(id, 1.0, 40.0); break;
        case 6034: case 6035: write(id, draw()); break;
        default: {
            const double u = draw();
            write(id, scaled ? std::clamp(value(id) + (u - 0.5) * f, 0.0, 1.0) : u);
            break;
        }
        }
    }
    randomizeEq(2, scaled);
    randomizeEq(3, scaled);
}

void EasyLayer::randomizeTrigger()
{
    if (on(385))
        return;
    using enum Draw;
    static constexpr DrawSpec kTrigger[] = {
        {353, Scaled, 1, 0},       {354, Scaled, 0.62, 0.14}, {355, Scaled, 0.64, 0.34}, {356, Scaled, 0.7, 0.02},
        {357, Scaled, 0.55, 0.01}, {358, Scaled, 0.72, 0.02}, {359, Scaled, 0.72, 0.2},  {360, Scaled, 0.76, 0.03}};
    run(kTrigger);
    const double depth = (draw() * 0.7 + 0.22) * 0.5;
    write(361, draw() > 0.5 ? 0.5 + depth : 0.5 - depth);
}

void EasyLayer::randomizeDozizOvada()
{
    if (on(401) || !on(400))
        return;
    using enum Draw;
    static constexpr DrawSpec kGroup[] = {{62, Scaled, 0.76, 0.16}, {59, Scaled, 0.76, 0.16},
                                          {208, Scaled, 0.76, 0.12}, {61, Scaled, 0.72, 0.24},
                                          {140, Scaled, 0.78, 0.08}, {58, Scaled, 0.54, 0.42}};
    run(kGroup);
    randomizeCloud(true);
    randomizeVariation();
    randomizeTimeSketcher();
    randomizeForgeVoices(false);
    randomizeForgeLayers();
}

void EasyLayer::randomizeTransient()
{
    using enum Draw;
    if (on(372) && !on(385) && !on(6093)) {
        static constexpr DrawSpec kTrigger3D[] = {{373, Plain, 20, 70},  {374, Plain, 15, 65}, {375, Plain, 15, 65},
                                                  {376, Plain, -40, 40}, {377, Plain, 15, 65}, {378, Plain, 25, 75},
                                                  {379, Plain, 60, 300}};
        run(kTrigger3D);
    }
    if (active(134, 6093)) {
        static constexpr DrawSpec kShaper[] = {{135, Plain, 0.5, 12}, {136, Plain, 40, 300}, {137, Plain, -42, -16},
                                               {138, Plain, -4, 4},   {391, Plain, 25, 75},  {392, Plain, 1, 4}};
        run(kShaper);
    }
}

void EasyLayer::randomizeSoftDuck()
{
    if (!active(368, 6098))
        return;
    using enum Draw;
    static constexpr DrawSpec kDuck[] = {{370, Plain, -36, -12}, {6100, Plain, 2, 18}, {371, Plain, 80, 450},
                                         {369, Plain, 15, 65}};
    run(kDuck);
}

void EasyLayer::randomizeCompressor()
{
    if (!active(157, 6101))
        return;
    using enum Draw;
    static constexpr DrawSpec kCompressor[] = {{158, Plain, 1, 5},  {159, Plain, -28, -12}, {160, Plain, 1.5, 5},
                                               {161, Plain, 3, 25}, {162, Plain, 60, 300},  {185, Plain, -2, 3}};
    run(kCompressor);
}

void EasyLayer::randomizePanAlign()
{
    if (on(247))
        return;
    if (on(6019) && on(260))
        for (const std::uint32_t id : {261u, 262u, 263u})
            write(id, draw());
    if (on(264))
        for (const std::uint32_t id : {266u, 268u, 265u, 270u, 269u, 267u})
            write(id, draw());
}

void EasyLayer::randomizeVoicesFx()
{
    if (!on(400) || !on(204) || on(401) || on(248) || on(6151))
        return;
    const ScopedFlag allowed(voicesWritesAllowed_);
    using enum Draw;
    static constexpr DrawSpec kVoicesFx[] = {
        {6061, Plain, 1, 12}, {6062, Plain, 10, 65}, {6063, Plain, 1, 8},    {6128, Plain, 0, 55},
        {6129, Plain, 1, 8},  {6130, Plain, 0, 10},  {6131, Plain, 5, 65},   {6132, Plain, -3, 3},
        {6133, Plain, 0, 25}, {6134, Plain, 0, 30},  {6150, Plain, 0, 9},    {6064, Plain, 25, 38},
        {6065, Plain, 0, 5},  {6066, Plain, 0, 4},   {6067, Plain, 0, 35},   {6145, Plain, 70, 160},
        {6068, Plain, 5, 35}, {6143, Plain, 70, 400}, {6144, Plain, 55, 90}, {6069, Plain, 80, 400},
        {6070, Plain, -12, -6}};
    run(kVoicesFx);
}

// "Reverb Fast": both reverbs on (unless locked) and a full new reverb setting.
void EasyLayer::reverbFast()
{
    const ScopedFlag bulk(bulkGenerate_);
    if (!on(246))
        write(114, 1.0);
    if (!on(6030))
        write(190, 1.0);
    randomizeReverb(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
