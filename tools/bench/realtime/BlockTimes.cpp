// dovidar-block-times: how long each process() call of the built bundle takes, block by
// block, in the situations where one block may cost far more than the others: reverb
// tails dying away on silence (with their looks, the clearing, the sleep and the wake),
// a module switched on while audio plays, Reverb A's controls changed while it sounds,
// every EQ band changed at once, and a filter control swept one change per block. The
// bundle is hosted as the tests host it; every case starts a fresh instance and plays a
// scripted sequence of phases, and each phase prints its slowest block, its 99th
// percentile, its median and its fastest (a block asleep on silence costs next to
// nothing), the slowest and the median also as a share of the block's real time. A phase
// marked "playing" is the reference at the same settings.
//
// Each case is played --repeat times, each time by a fresh instance, and every block keeps
// the fastest of its repeats: the work of a block is the same in every repeat, while
// another process taking the core lands on different blocks. --clock thread counts only
// the CPU time of this thread (page faults included, time taken by other processes not).
// Pin it to one core for figures that mean something (taskset -c N).
// tools/bench/realtime-compare runs two bundles in turn and prints both.
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DOVIDAR_HAVE_CALLGRIND 1
#else
#define DOVIDAR_HAVE_CALLGRIND 0
#endif

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using testhost::HostedPlugin;
using testhost::PluginModule;
using testhost::ProcessRunner;

namespace {

using Setting = std::pair<Vst::ParamID, double>;   // plain value

enum class Signal { Voice, Impulse, Silence };

// What a phase does at the start of some of its blocks: parameter changes (normalised
// values) for the block that starts at `second` into the phase.
struct Change
{
    double second = 0.0;
    std::vector<std::pair<Vst::ParamID, double>> normalized;
};

struct Phase
{
    const char* label;
    double seconds;
    Signal signal;
    bool reported = true;
    std::vector<Change> changes = {};
};

struct Case
{
    std::string name;
    double rate;
    int factor;
    int block;
    std::vector<Setting> settings;   // before the first block
    std::vector<Phase> phases;
};

// A sung tone: 196 Hz with a 5 Hz vibrato, eight harmonics, a slow swell and a little
// noise, never exactly silent.
struct VoiceSignal
{
    double rate = 48000.0;
    double phase = 0.0, vibrato = 0.0, swell = 0.0;
    std::uint32_t noise = 0x9e3779b9u;

    float next()
    {
        vibrato += 5.0 / rate;
        swell += 0.7 / rate;
        const double f = 196.0 * std::pow(2.0, 0.025 * std::sin(2.0 * M_PI * vibrato));
        phase += f / rate;
        phase -= std::floor(phase);
        double x = 0.0;
        for (int k = 1; k <= 8; ++k)
            x += std::sin(2.0 * M_PI * k * phase) / k;
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double hiss = (static_cast<double>(noise) / 4294967296.0 - 0.5) * 0.01;
        const double level = 0.18 * (0.65 + 0.35 * std::sin(2.0 * M_PI * swell));
        return static_cast<float>(level * x + hiss);
    }
};

double normalized(Vst::ParamID id, double plain)
{
    return vst3::toNormalized(id, plain);
}

// --- The cases ------------------------------------------------------------------------

constexpr double kWarmSeconds = 5.0;      // every line written once before "playing"
constexpr double kPlayingSeconds = 5.0;

std::vector<Phase> tailPhases(double tailSeconds)
{
    return {{"warm-up", kWarmSeconds, Signal::Voice, false},
            {"playing", kPlayingSeconds, Signal::Voice},
            {"tail", tailSeconds, Signal::Impulse},
            {"wake", 2.0, Signal::Voice}};
}

// A switch of `settings` (plain values) while audio plays, with the rest of `base` on, at
// 8x with blocks of 512 samples or at the given factor and block.
Case switchCase(const std::string& what, std::vector<Setting> base, std::vector<Setting> on, int factor = 8,
                int block = 512)
{
    Change change{0.0, {}};
    for (auto [id, plain] : on)
        change.normalized.push_back({id, normalized(id, plain)});
    return {"switch " + std::to_string(factor) + "x/" + std::to_string(block) + " " + what,
            48000.0,
            factor,
            block,
            std::move(base),
            {{"warm-up", 3.0, Signal::Voice, false},
             {"off", 2.0, Signal::Voice},
             {"switched on", 6.0, Signal::Voice, true, {change}},
             {"playing", 4.0, Signal::Voice}}};
}

// Reverb A playing while one of its controls jumps every half second: "Reverb Type"
// (every layout and gain of the network made anew), "Room Size" (the layouts) or
// "Reverb Dry/Wet" (no layout: what any parameter change costs).
Case reverbChangeCase(const char* what, Vst::ParamID id, int factor, int block)
{
    Phase changes{"changes", 8.0, Signal::Voice};
    for (int k = 0; k < 16; ++k)
        changes.changes.push_back({0.5 * k, {{id, ((k * 7 + 3) % 16) / 15.0}}});
    return {std::string(what) + " " + std::to_string(factor) + "x/" + std::to_string(block) + " Reverb A",
            48000.0,
            factor,
            block,
            {{vst3::kReverbOn, 1.0}},
            {{"warm-up", kWarmSeconds, Signal::Voice, false}, {"playing", 3.0, Signal::Voice}, changes}};
}

// Every band of the input EQ (and the post EQ's) to new values at once, as a preset or
// Randomize does, every half second.
Case eqCase(bool postEq)
{
    static constexpr Vst::ParamID kInputBands[] = {
        vst3::kSourceMidEQ60Hz,        vst3::kSourceMidEQ350Hz,       vst3::kSourceMidEQ750Hz,
        vst3::kSourceMidEQ1p5kHz,      vst3::kSourceMidEQ3p2kHz,      vst3::kSourceMidEQ7kHz,
        vst3::kSourceSideEQBand1,      vst3::kSourceSideEQBand2,      vst3::kSourceSideEQBand3,
        vst3::kSourceSideEQBand4,      vst3::kSourceSideEQBand5,      vst3::kSourceSideEQBand6,
        vst3::kSourceMidEQFrequency1,  vst3::kSourceMidEQFrequency2,  vst3::kSourceMidEQFrequency3,
        vst3::kSourceMidEQFrequency4,  vst3::kSourceMidEQFrequency5,  vst3::kSourceMidEQFrequency6,
        vst3::kSourceSideEQFrequency1, vst3::kSourceSideEQFrequency2, vst3::kSourceSideEQFrequency3,
        vst3::kSourceSideEQFrequency4, vst3::kSourceSideEQFrequency5, vst3::kSourceSideEQFrequency6};
    static constexpr Vst::ParamID kPostBands[] = {
        vst3::kWetBusEQ250,         vst3::kWetBusEQ1kHz,        vst3::kWetBusEQ3p5kHz,      vst3::kWetBusEQ8kHz,
        vst3::kPostEQSideGain1,     vst3::kPostEQSideGain2,     vst3::kPostEQSideGain3,     vst3::kPostEQSideGain4,
        vst3::kPostEQMidFrequency1, vst3::kPostEQMidFrequency2, vst3::kPostEQMidFrequency3, vst3::kPostEQMidFrequency4,
        vst3::kPostEQSideFrequency1, vst3::kPostEQSideFrequency2, vst3::kPostEQSideFrequency3,
        vst3::kPostEQSideFrequency4};
    Phase changes{"every band", 6.0, Signal::Voice};
    std::uint32_t seed = 12345u;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (int k = 0; k < 12; ++k) {
        Change c{0.5 * k, {}};
        for (Vst::ParamID id : kInputBands)
            c.normalized.push_back({id, random()});
        if (postEq)
            for (Vst::ParamID id : kPostBands)
                c.normalized.push_back({id, random()});
        changes.changes.push_back(std::move(c));
    }
    std::vector<Setting> settings;
    if (postEq)
        settings.push_back({vst3::kPostEQOn, 1.0});
    return {postEq ? "EQ 96k 1x/32 input and post EQ" : "EQ 96k 1x/32 input EQ",
            96000.0,
            1,
            32,
            settings,
            {{"warm-up", 2.0, Signal::Voice, false}, {"playing", 3.0, Signal::Voice}, changes}};
}

// A filter control swept while audio plays, one change per block (automation), against
// the same settings held: the doublers' high cut from 20 to 8 kHz, or a +12 dB input EQ
// band from 2 to 20 kHz.
Case sweepCase(const std::string& what, std::vector<Setting> base, Vst::ParamID control, double from, double to)
{
    const double rate = 96000.0, seconds = 4.0;
    const int block = 32;
    base.push_back({control, from});
    Phase sweeping{"sweeping", seconds, Signal::Voice};
    const auto blocks = static_cast<int>(seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
        sweeping.changes.push_back(
            {static_cast<double>(b) * block / rate, {{control, normalized(control, from + (to - from) * b / blocks)}}});
    return {"sweep 96k 1x/32 " + what,
            rate,
            1,
            block,
            std::move(base),
            {{"warm-up", 2.0, Signal::Voice, false}, {"playing", 3.0, Signal::Voice}, sweeping}};
}

std::vector<Case> allCases()
{
    const std::vector<Setting> a = {{vst3::kReverbOn, 1.0}};
    const std::vector<Setting> ab = {{vst3::kReverbOn, 1.0}, {vst3::kFinishReverbOn, 1.0}};
    std::vector<Case> cases = {
        {"tail 1x/64 Reverb A", 48000.0, 1, 64, a, tailPhases(32.0)},
        {"tail 2x/64 Reverb A+B", 48000.0, 2, 64, ab, tailPhases(70.0)},
        {"tail 4x/128 Reverb A", 48000.0, 4, 128, a, tailPhases(32.0)},
        {"tail 8x/512 Reverb A+B", 48000.0, 8, 512, ab, tailPhases(70.0)},
        reverbChangeCase("type", vst3::kReverbType, 1, 64),
        reverbChangeCase("type", vst3::kReverbType, 8, 512),
        reverbChangeCase("room size", vst3::kRoomSize, 1, 64),
        reverbChangeCase("dry/wet", vst3::kReverbDryWet, 1, 64),
        eqCase(false),
        eqCase(true),
        sweepCase("Micro / Clone High Cut", {{vst3::kMicroShiftDryWet, 100.0}, {vst3::kCloneDryWet, 100.0}},
                  vst3::kMicroCloneHighCut, 20000.0, 8000.0),
        sweepCase("input EQ band", {{vst3::kSourceEQToDirect, 1.0}, {vst3::kSourceMidEQ7kHz, 12.0}},
                  vst3::kSourceMidEQFrequency6, 2000.0, 20000.0),
    };
    const std::vector<Setting> rack = {{vst3::kDozizOvadaOn, 1.0}};
    cases.push_back(switchCase("Reverb A", {}, {{vst3::kReverbOn, 1.0}}));
    cases.push_back(switchCase("Reverb B", {}, {{vst3::kFinishReverbOn, 1.0}}));
    cases.push_back(switchCase("Clone", {}, {{vst3::kCloneDryWet, 50.0}}));
    cases.push_back(switchCase("Scatter", {}, {{vst3::kScatterDryWet, 50.0}}));
    cases.push_back(switchCase("Whisper", {}, {{vst3::kWhisperDryWet, 50.0}}));
    cases.push_back(switchCase("Ambience", {}, {{vst3::kAmbience, 50.0}}));
    cases.push_back(switchCase("Cloud Engine", rack, {{vst3::kCloudEngineOn, 1.0}}));
    cases.push_back(switchCase("Slice Repeat", rack, {{vst3::kSliceRepeatOn, 1.0}}));
    cases.push_back(switchCase("Time Sketcher", rack, {{vst3::kTimeSketcherOn, 1.0}}));
    cases.push_back(switchCase("Forge Layers", rack, {{vst3::kForgeLayersOn, 1.0}}));
    cases.push_back(switchCase("Voices synth", rack, {{vst3::kVoicesOn, 1.0}}));
    cases.push_back(switchCase("Time Scatter Type 2", rack, {{vst3::kTimeScatterType2On, 1.0}}));
    // Each Time Sketcher engine switched on at the heaviest the rack allows (as the engine
    // benchmark's rows): 36 grains, pitched and spread over the long history; the scatter
    // voices at full density, feedback and pitch modulation.
    const std::vector<Setting> sketcherHeaviest = {
        {vst3::kDozizOvadaOn, 1.0}, {vst3::kTimeSketcherGrainCount, 36.0}, {vst3::kTimeSketcherDensity, 100.0},
        {vst3::kTimeSketcherDensityMod, 100.0}, {vst3::kTimeSketcherJitter, 100.0}, {vst3::kTimeSketcherSpread, 100.0},
        {vst3::kTimeSketcherPitch, 12.0}, {vst3::kTimeSketcherPeriodMod, 100.0}, {vst3::kDeadSpaceMode, 1.0},
        {vst3::kTimeSketcherMix, 100.0}, {vst3::kTimeSketcherLevel, 100.0}};
    const std::vector<Setting> scatterHeaviest = {
        {vst3::kDozizOvadaOn, 1.0}, {vst3::kTimeSketcherGrainCount, 16.0}, {vst3::kTimeSketcherDensity, 100.0},
        {vst3::kTimeSketcherJitter, 100.0}, {vst3::kTimeSketcherFeedback, 95.0}, {vst3::kTimeSketcherPitchShift, 24.0},
        {vst3::kTimeSketcherPeriodMod, 100.0}, {vst3::kTimeSketcherMix, 100.0}, {vst3::kTimeSketcherLevel, 100.0}};
    for (const auto& [factor, block] : {std::pair{1, 64}, std::pair{8, 512}}) {
        cases.push_back(switchCase("Time Sketcher heaviest", sketcherHeaviest, {{vst3::kTimeSketcherOn, 1.0}}, factor,
                                   block));
        cases.push_back(switchCase("Time Scatter heaviest", scatterHeaviest, {{vst3::kTimeScatterType2On, 1.0}},
                                   factor, block));
    }
    return cases;
}

// --- Running a case -------------------------------------------------------------------

struct PhaseTimes
{
    std::string label;
    std::vector<double> seconds;   // per block
    std::vector<double> at;        // where each block starts, seconds into the phase
};

struct Stats
{
    double slowest = 0.0, slowestAt = 0.0, p99 = 0.0, median = 0.0, fastest = 0.0;
};

Stats statsOf(const PhaseTimes& t)
{
    Stats s;
    if (t.seconds.empty())
        return s;
    const auto worst = std::max_element(t.seconds.begin(), t.seconds.end());
    s.slowest = *worst;
    s.slowestAt = t.at[static_cast<std::size_t>(worst - t.seconds.begin())];
    std::vector<double> sorted = t.seconds;
    std::sort(sorted.begin(), sorted.end());
    s.median = sorted[sorted.size() / 2];
    s.fastest = sorted.front();
    s.p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    return s;
}

// An instance at the case's rate, block, factor and settings, processing. Null on failure.
std::unique_ptr<HostedPlugin> startInstance(PluginModule& module, const Case& c, std::string& error)
{
    auto plugin = HostedPlugin::create(module, error);
    if (!plugin)
        return nullptr;
    plugin->setup(c.rate, c.block);
    plugin->activate(true);
    {
        ProcessRunner runner(*plugin, c.block);
        runner.setParameter(vst3::kOSGlobal, normalized(vst3::kOSGlobal, c.factor));
        for (auto [id, plain] : c.settings)
            runner.setParameter(id, normalized(id, plain));
        std::vector<float> silence(static_cast<std::size_t>(c.block), 0.0f), outL(silence), outR(silence);
        runner.process(silence.data(), silence.data(), outL.data(), outR.data(), c.block);
    }
    // The factor takes effect with the next activation.
    plugin->activate(false);
    plugin->activate(true);
    const unsigned expected = c.factor > 1 ? 128u : 0u;
    if (plugin->processor()->getLatencySamples() < expected) {
        error = "the oversampling factor did not take effect";
        return nullptr;
    }
    return plugin;
}

bool threadClock = false;

// The block chosen with --mark: its phase and its index in the phase (-1: none), and how
// many blocks before it a profiler starts watching (--warm), so that its caches are as a
// playing instance's when the marked block starts.
std::string markedPhase;
long markedBlock = -1;
long warmBlocks = 0;

// Under callgrind (run with --instr-atstart=no --collect-atstart=no) the run is watched
// from `warmBlocks` blocks before the marked block on, and only the marked block counts.
void startWatching()
{
#if DOVIDAR_HAVE_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
#endif
}

// The marked block's process() call, kept out of line so that a profile names it.
[[gnu::noinline]] void markedProcess(ProcessRunner& runner, float* in, float* outL, float* outR, int block)
{
#if DOVIDAR_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    runner.process(in, in, outL, outR, block);
    asm volatile("" ::: "memory");
#if DOVIDAR_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

double now()
{
    if (threadClock) {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<PhaseTimes> runCase(PluginModule& module, const Case& c, std::string& error)
{
    auto plugin = startInstance(module, c, error);
    if (!plugin)
        return {};
    ProcessRunner runner(*plugin, c.block);
    runner.context().sampleRate = c.rate;
    const auto n = static_cast<std::size_t>(c.block);
    std::vector<float> in(n), outL(n), outR(n);
    VoiceSignal voice;
    voice.rate = c.rate;
    std::vector<PhaseTimes> times;
    long played = 0, watchFrom = -1;
    for (const Phase& phase : c.phases) {
        if (phase.label == markedPhase && markedBlock >= 0)
            watchFrom = played + markedBlock - warmBlocks;
        played += static_cast<long>(std::ceil(phase.seconds * c.rate / c.block));
    }
    played = 0;
    for (const Phase& phase : c.phases) {
        PhaseTimes t;
        t.label = phase.label;
        const auto blocks = static_cast<long>(std::ceil(phase.seconds * c.rate / c.block));
        std::size_t nextChange = 0;
        for (long b = 0; b < blocks; ++b) {
            const double at = static_cast<double>(b) * c.block / c.rate;
            while (nextChange < phase.changes.size() && phase.changes[nextChange].second <= at) {
                for (auto [id, value] : phase.changes[nextChange].normalized)
                    runner.setParameter(id, value);
                ++nextChange;
            }
            for (std::size_t i = 0; i < n; ++i) {
                switch (phase.signal) {
                case Signal::Voice:
                    in[i] = voice.next();
                    break;
                case Signal::Impulse:
                    in[i] = b == 0 && i == 0 ? 0.5f : 0.0f;
                    break;
                case Signal::Silence:
                    in[i] = 0.0f;
                    break;
                }
            }
            if (played++ == watchFrom)
                startWatching();
            const double start = now();
            if (b == markedBlock && phase.label == markedPhase)
                markedProcess(runner, in.data(), outL.data(), outR.data(), c.block);
            else
                runner.process(in.data(), in.data(), outL.data(), outR.data(), c.block);
            t.seconds.push_back(now() - start);
            t.at.push_back(at);
        }
        if (phase.reported)
            times.push_back(std::move(t));
    }
    plugin->activate(false);
    return times;
}

// The case played `repeats` times; each block keeps its fastest time.
std::vector<PhaseTimes> fastestOf(PluginModule& module, const Case& c, int repeats, std::string& error)
{
    std::vector<PhaseTimes> best;
    for (int r = 0; r < repeats; ++r) {
        auto times = runCase(module, c, error);
        if (times.empty())
            return {};
        if (best.empty()) {
            best = std::move(times);
            continue;
        }
        for (std::size_t p = 0; p < best.size(); ++p)
            for (std::size_t b = 0; b < best[p].seconds.size(); ++b)
                best[p].seconds[b] = std::min(best[p].seconds[b], times[p].seconds[b]);
    }
    return best;
}

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: dovidar-block-times [options]\n"
                 "\n"
                 "Plays scripted cases through the bundle block by block and prints, per phase, the slowest\n"
                 "process() call, the 99th percentile and the median (ms), and the slowest and median as a\n"
                 "share of the block's real time. Pin it to one core (taskset -c N).\n"
                 "\n"
                 "options:\n"
                 "  --plugin BUNDLE   the .vst3 bundle to host (default: the one built with this tool,\n"
                 "                    or DOVIDAR_BUNDLE)\n"
                 "  --case TEXT       run only the cases whose name contains TEXT (repeatable)\n"
                 "  --list            list the cases and exit\n"
                 "  --repeat N        play each case N times and keep each block's fastest (default 3)\n"
                 "  --top K           also list the K slowest blocks of each phase (ms at seconds)\n"
                 "  --clock wall|thread  wall-clock time (default) or this thread's CPU time\n"
                 "  --tsv             tab-separated lines: case, phase, blocks, slowest, at, p99, median,\n"
                 "                    block time, fastest (seconds)\n"
                 "  --mark PHASE:N    play block N (from 0) of each case's phase PHASE through the function\n"
                 "                    markedProcess, so that callgrind counts that block alone:\n"
                 "                    valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no\n"
                 "                    [--cache-sim=yes] dovidar-block-times --repeat 1 --case ... --mark\n"
                 "                    'switched on:0' --warm 8\n"
                 "  --warm K          callgrind watches (without counting) from K blocks before the\n"
                 "                    marked one, so that its simulated caches are warm (default 0)\n");
}

}   // namespace

int main(int argc, char** argv)
{
    std::string bundle = testhost::defaultBundlePath();
    std::vector<std::string> filters;
    bool list = false, tsv = false;
    int repeats = 3;
    int top = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc) {
            bundle = argv[++i];
        } else if (arg == "--case" && i + 1 < argc) {
            filters.push_back(argv[++i]);
        } else if (arg == "--top" && i + 1 < argc) {
            top = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--clock" && i + 1 < argc) {
            const std::string clock = argv[++i];
            if (clock != "wall" && clock != "thread") {
                usage(stderr);
                return 2;
            }
            threadClock = clock == "thread";
        } else if (arg == "--mark" && i + 1 < argc) {
            const std::string mark = argv[++i];
            const auto colon = mark.rfind(':');
            if (colon == std::string::npos) {
                usage(stderr);
                return 2;
            }
            markedPhase = mark.substr(0, colon);
            markedBlock = std::atol(mark.c_str() + colon + 1);
        } else if (arg == "--warm" && i + 1 < argc) {
            warmBlocks = std::max(0L, std::atol(argv[++i]));
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--tsv") {
            tsv = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    std::vector<Case> cases;
    for (Case& c : allCases()) {
        const bool wanted = filters.empty() || std::any_of(filters.begin(), filters.end(), [&](const std::string& f) {
                                return c.name.find(f) != std::string::npos;
                            });
        if (wanted)
            cases.push_back(std::move(c));
    }
    if (list) {
        for (const Case& c : cases)
            std::printf("%s\n", c.name.c_str());
        return 0;
    }

    std::string error;
    auto module = PluginModule::load(bundle, error);
    if (!module) {
        std::fprintf(stderr, "dovidar-block-times: %s\n", error.c_str());
        return 1;
    }
    if (!tsv)
        std::printf("%-36s %-13s %7s %10s %7s %9s %9s %9s %9s %9s %8s\n", "case", "phase", "blocks", "slowest ms",
                    "at s", "p99 ms", "median ms", "fastest", "block ms", "slowest %", "median %");
    for (const Case& c : cases) {
        const auto times = fastestOf(*module, c, repeats, error);
        if (times.empty()) {
            std::fprintf(stderr, "dovidar-block-times: %s: %s\n", c.name.c_str(), error.c_str());
            return 1;
        }
        const double blockSeconds = c.block / c.rate;
        for (const PhaseTimes& t : times) {
            const Stats s = statsOf(t);
            if (tsv)
                std::printf("%s\t%s\t%zu\t%.9f\t%.3f\t%.9f\t%.9f\t%.9f\t%.9f\n", c.name.c_str(), t.label.c_str(),
                            t.seconds.size(), s.slowest, s.slowestAt, s.p99, s.median, blockSeconds, s.fastest);
            else
                std::printf("%-36s %-13s %7zu %10.3f %7.2f %9.3f %9.3f %9.3f %9.3f %8.1f%% %7.1f%%\n", c.name.c_str(),
                            t.label.c_str(), t.seconds.size(), s.slowest * 1e3, s.slowestAt, s.p99 * 1e3,
                            s.median * 1e3, s.fastest * 1e3, blockSeconds * 1e3, 100.0 * s.slowest / blockSeconds,
                            100.0 * s.median / blockSeconds);
            if (top > 0 && !tsv) {
                std::vector<std::size_t> order(t.seconds.size());
                for (std::size_t b = 0; b < order.size(); ++b)
                    order[b] = b;
                const std::size_t k = std::min(order.size(), static_cast<std::size_t>(top));
                std::partial_sort(order.begin(), order.begin() + static_cast<long>(k), order.end(),
                                  [&](std::size_t x, std::size_t y) { return t.seconds[x] > t.seconds[y]; });
                std::printf("    slowest blocks:");
                for (std::size_t j = 0; j < k; ++j)
                    std::printf(" %.3f@%.2f", t.seconds[order[j]] * 1e3, t.at[order[j]]);
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
