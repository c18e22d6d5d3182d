// dovidar-click-survey: hosts a bundle as a DAW does and measures, for each control of its
// table of cases, what moving the control adds above 3 kHz to a steady tone: the control
// held at either end, swept from one end to the other with one change per host block,
// and stepped at a block boundary (there, and back 0.75 s later). The figure is the
// loudest 5 ms window of the output above 3 kHz (an eighth-order Butterworth high-pass),
// in dBFS (a full-scale sine reads 0 dBFS), of the louder channel, from the end of a
// 0.5 s settling time on.
//
//   dovidar-click-survey [--plugin BUNDLE] [--rate HZ] [--block N] [--only SUBSTRING]
//                        [--jobs N] [--fade-in MS] [--dump DIR] [--list]
//
// The tone starts at once (its abrupt start rings in a long reverb tail and shows what a
// control moved there does to a broadband tail) or, with --fade-in, fades in over MS
// milliseconds (a stage that replays the past then replays no click of the tone's start).
//
// A sweep passes when it stays below -85 dBFS or within 6 dB of the louder held render;
// a step when it stays below -70 dBFS or within 6 dB of that held level.
#include "ClickSurveyCases.h"

#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

constexpr double kSettleSeconds = 0.5;
constexpr double kSweepSeconds = 2.0;
constexpr double kStepBackSeconds = 0.75;
constexpr double kToneAmplitude = 0.316;
constexpr double kSplitHz = 3000.0;
constexpr double kWindowSeconds = 0.005;
constexpr double kSweepFloorDbfs = -85.0;
constexpr double kStepFloorDbfs = -70.0;
constexpr double kMarginDb = 6.0;

struct Options
{
    std::string bundle = defaultBundlePath();
    double rate = 48000.0;
    int block = 512;
    std::string only;
    int jobs = 4;
    bool list = false;
    std::string dump;   // a folder to write each render into (raw stereo float32)
    double fadeInMs = 0.0;   // the tone's fade-in (a smoothstep); 0 starts it at once
};

Vst::ParamID idOf(const std::string& title)
{
    for (const vst3::ParamDesc& d : vst3::kParamDescs)
        if (d.title && title == d.title)
            return d.id;
    std::fprintf(stderr, "no parameter \"%s\"\n", title.c_str());
    std::exit(2);
}

// Eighth-order Butterworth high-pass (four biquads), double precision.
std::vector<double> highPassed(const std::vector<float>& x, double rate)
{
    std::vector<double> y(x.begin(), x.end());
    const double w = std::tan(std::numbers::pi * kSplitHz / rate);
    for (int k = 0; k < 4; ++k) {
        const double q = 1.0 / (2.0 * std::cos(std::numbers::pi * (2.0 * k + 1.0) / 16.0));
        const double norm = 1.0 / (1.0 + w / q + w * w);
        const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
        const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;
        double z1 = 0.0, z2 = 0.0;
        for (double& v : y) {
            const double out = b0 * v + z1;
            z1 = b1 * v - a1 * out + z2;
            z2 = b2 * v - a2 * out;
            v = out;
        }
    }
    return y;
}

// The loudest window of `window` samples starting in [from, to) (stepped by a fifth of a
// window), in dBFS.
double loudestWindowDbfs(const std::vector<double>& x, std::size_t from, std::size_t to, std::size_t window)
{
    double best = 0.0;
    const std::size_t hop = std::max<std::size_t>(1, window / 5);
    for (std::size_t start = from; start + window <= std::min(to, x.size()); start += hop) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += x[i] * x[i];
        best = std::max(best, sum);
    }
    return 10.0 * std::log10(std::max(2.0 * best / static_cast<double>(window), 1e-30));
}

enum class Motion { Held, Sweep, Step };

struct Levels
{
    double high = -300.0;   // loudest 5 ms window above 3 kHz, dBFS
    double whole = -300.0;  // RMS of the whole output after the settling time, dBFS
};

// One render of a case; the levels measured from the settling time on.
Levels render(PluginModule& module, const Options& o, const survey::Case& c, Motion motion, double heldAt)
{
    std::string error;
    auto plugin = HostedPlugin::create(module, error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    plugin->setup(o.rate, o.block);
    plugin->activate(true);
    ProcessRunner runner(*plugin, o.block);
    runner.context().sampleRate = o.rate;
    runner.setTempo(120.0);
    const Vst::ParamID control = idOf(c.control);
    auto set = [&](const std::string& title, double plain) {
        const Vst::ParamID id = idOf(title);
        runner.setParameter(id, vst3::toNormalized(id, plain));
    };
    for (const auto& [title, plain] : survey::wetPathOnly())
        set(title, plain);
    for (const auto& [title, plain] : c.setup)
        set(title, plain);
    set(c.control, heldAt);
    runner.process(nullptr, nullptr, nullptr, nullptr, 0);

    const auto settle = static_cast<std::size_t>(kSettleSeconds * o.rate);
    const auto total = settle + static_cast<std::size_t>(kSweepSeconds * o.rate);
    const auto stepAt = settle + static_cast<std::size_t>(0.25 * o.rate);
    const auto stepBackAt = stepAt + static_cast<std::size_t>(kStepBackSeconds * o.rate);
    std::vector<float> inL(total), inR(total), outL(total), outR(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double phase = 2.0 * std::numbers::pi * c.toneHz * static_cast<double>(i) / o.rate;
        const double fade = o.fadeInMs > 0.0 ? std::min(1.0, static_cast<double>(i) / (0.001 * o.fadeInMs * o.rate)) : 1.0;
        inL[i] = static_cast<float>(kToneAmplitude * fade * fade * (3.0 - 2.0 * fade) * std::sin(phase));
        inR[i] = c.opposite ? -inL[i] : inL[i];
    }
    const std::size_t block = static_cast<std::size_t>(o.block);
    const std::size_t sweepBlocks = (total - settle + block - 1) / block;
    bool stepped = false, steppedBack = false;
    for (std::size_t pos = 0; pos < total; pos += block) {
        if (motion == Motion::Sweep && pos >= settle) {
            const double t = static_cast<double>((pos - settle) / block + 1) / static_cast<double>(sweepBlocks);
            runner.setParameter(control, vst3::toNormalized(control, c.from + (c.to - c.from) * std::min(t, 1.0)));
        }
        if (motion == Motion::Step && pos >= stepAt && !stepped) {
            runner.setParameter(control, vst3::toNormalized(control, c.to));
            stepped = true;
        }
        if (motion == Motion::Step && pos >= stepBackAt && !steppedBack) {
            runner.setParameter(control, vst3::toNormalized(control, c.from));
            steppedBack = true;
        }
        const int n = static_cast<int>(std::min(block, total - pos));
        runner.process(inL.data() + pos, inR.data() + pos, outL.data() + pos, outR.data() + pos, n);
    }
    plugin->activate(false);
    const auto window = static_cast<std::size_t>(kWindowSeconds * o.rate);
    if (!o.dump.empty()) {
        std::string name = std::string(c.name) + (motion == Motion::Held ? (heldAt == c.from ? "-from" : "-to")
                                                  : motion == Motion::Sweep ? "-sweep" : "-step");
        for (char& ch : name)
            if (ch == '/' || ch == ' ')
                ch = '_';
        const std::string file = o.dump + "/" + name + ".f32";
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            for (std::size_t i = 0; i < total; ++i) {
                const float frame[2] = {outL[i], outR[i]};
                std::fwrite(frame, sizeof frame, 1, f);
            }
            std::fclose(f);
        }
    }
    Levels levels;
    for (const std::vector<float>* channel : {&outL, &outR}) {
        levels.high = std::max(levels.high, loudestWindowDbfs(highPassed(*channel, o.rate), settle, total, window));
        double sum = 0.0;
        for (std::size_t i = settle; i < total; ++i)
            sum += static_cast<double>((*channel)[i]) * (*channel)[i];
        levels.whole = std::max(levels.whole, 10.0 * std::log10(std::max(2.0 * sum / static_cast<double>(total - settle), 1e-30)));
    }
    return levels;
}

struct Result
{
    double heldFrom = 0.0, heldTo = 0.0, sweep = 0.0, step = 0.0;
    double toneFrom = 0.0, toneTo = 0.0;   // whole output level held at either end
    bool sweepOk() const { return sweep < kSweepFloorDbfs || sweep < std::max(heldFrom, heldTo) + kMarginDb; }
    bool stepOk() const { return step < kStepFloorDbfs || step < std::max(heldFrom, heldTo) + kMarginDb; }
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--plugin")
            o.bundle = next();
        else if (a == "--rate")
            o.rate = std::stod(next());
        else if (a == "--block")
            o.block = std::stoi(next());
        else if (a == "--only")
            o.only = next();
        else if (a == "--jobs")
            o.jobs = std::max(1, std::stoi(next()));
        else if (a == "--dump")
            o.dump = next();
        else if (a == "--fade-in")
            o.fadeInMs = std::max(0.0, std::stod(next()));
        else if (a == "--list")
            o.list = true;
        else {
            std::fprintf(stderr,
                         "usage: dovidar-click-survey [--plugin BUNDLE] [--rate HZ] [--block N] [--only SUBSTRING] "
                         "[--jobs N] [--fade-in MS] [--dump DIR] [--list]\n");
            std::exit(2);
        }
    }
    return o;
}

}   // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    std::vector<const survey::Case*> cases;
    for (const survey::Case& c : survey::cases())
        if (o.only.empty() || std::string(c.name).find(o.only) != std::string::npos)
            cases.push_back(&c);
    if (o.list) {
        for (const survey::Case* c : cases)
            std::printf("%s\n", c->name);
        return 0;
    }
    std::string error;
    auto module = PluginModule::load(o.bundle, error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<Result> results(cases.size());
    std::atomic<std::size_t> nextCase{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < o.jobs; ++j)
        workers.emplace_back([&] {
            for (std::size_t k; (k = nextCase++) < cases.size();) {
                const survey::Case& c = *cases[k];
                Result& r = results[k];
                const Levels from = render(*module, o, c, Motion::Held, c.from);
                const Levels to = render(*module, o, c, Motion::Held, c.to);
                r.heldFrom = from.high;
                r.heldTo = to.high;
                r.toneFrom = from.whole;
                r.toneTo = to.whole;
                r.sweep = render(*module, o, c, Motion::Sweep, c.from).high;
                r.step = render(*module, o, c, Motion::Step, c.from).high;
            }
        });
    for (std::thread& w : workers)
        w.join();
    int failures = 0;
    std::printf("%-40s %7s %7s %9s %9s %9s %9s  %s\n", "case", "out-fr", "out-to", "held-from", "held-to", "sweep",
                "step", "verdict");
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Result& r = results[k];
        const bool ok = r.sweepOk() && r.stepOk();
        failures += ok ? 0 : 1;
        std::printf("%-40s %7.1f %7.1f %9.1f %9.1f %9.1f %9.1f  %s%s\n", cases[k]->name, r.toneFrom, r.toneTo,
                    r.heldFrom, r.heldTo, r.sweep, r.step,
                    r.sweepOk() ? "" : "SWEEP ", r.stepOk() ? (ok ? "ok" : "") : "STEP");
    }
    std::printf("%d of %zu cases at %.0f Hz, blocks of %d: %d failing\n", static_cast<int>(cases.size()) - failures,
                cases.size(), o.rate, o.block, failures);
    return failures == 0 ? 0 : 1;
}
