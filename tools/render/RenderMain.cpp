// dovidar-render: renders an audio file through the plug-in, hosted from its bundle
// exactly as the tests host it, at the file's own sample rate. See usage().

#include "AudioFiles.h"
#include "ParameterArguments.h"

#include "core/EngineHost.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using testhost::HostedPlugin;
using testhost::MemoryStream;
using testhost::PluginModule;
using testhost::ProcessRunner;

namespace {

// Exit status 2 marks a bad command line and 1 a failed render; help exits with 0.
constexpr const char* kTool = "dovidar-render";
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

struct Options
{
    std::string input;
    std::string output;
    std::string bundle = testhost::defaultBundlePath();
    int block = 512;
    // Left at 0 unless --oversampling is given; only then is an OS GLOBAL change sent to the
    // plug-in.
    int oversampling = 0;   // 0: the plug-in's own setting
    std::vector<render::ParameterSetting> settings;
    // Parameter changes during the render, each with the time (s) from which it applies.
    struct TimedSetting
    {
        double seconds = 0.0;
        render::ParameterSetting setting;
    };
    // Each timed setting applies once, at the first block that starts at or after its time; a time
    // past the last rendered block never applies.
    std::vector<TimedSetting> timedSettings;
    // An empty path means no state is loaded or saved.
    std::string loadState;
    std::string saveState;
    double tempo = 120.0;
    double tailSeconds = 0.0;
    bool compensateLatency = false;
    bool progress = true;
};

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: %s [options] INPUT OUTPUT\n"
                 "\n"
                 "Renders INPUT (WAV, AIFF or FLAC, mono or stereo) through the Dovidar Vudevidi plug-in at the\n"
                 "file's own sample rate and writes the stereo result to OUTPUT (.wav: 32-bit float; .aif/.aiff\n"
                 "and .flac: 24-bit). An existing OUTPUT is replaced only by a complete new file.\n"
                 "\n"
                 "options:\n"
                 "  --plugin BUNDLE        the .vst3 bundle to host (default: the one built with this tool)\n"
                 "  --block N              host block size in samples (default 512)\n"
                 "  --oversampling F       run the engine at F = 1, 2, 4 or 8 times the file's rate\n"
                 "                         (halved as needed to stay at or below 384000 Hz)\n"
                 "  --set NAME=VALUE       set a parameter, by ID or exact title, to a value in its own unit,\n"
                 "                         e.g. --set \"Wet Mix=50\" (repeatable; dovidar-inspect lists them)\n"
                 "  --set-at SECONDS NAME=VALUE\n"
                 "                         change a parameter while rendering, at the first block that starts\n"
                 "                         at or after SECONDS of processing (repeatable)\n"
                 "  --load-state FILE      load a plug-in state before rendering (--set values apply after it)\n"
                 "  --save-state FILE      save the plug-in state after rendering\n"
                 "  --tempo BPM            host tempo (default 120)\n"
                 "  --tail SECONDS         render this much silence after the input, for reverb tails\n"
                 "  --compensate-latency   remove the plug-in's latency so the output lines up with the input\n"
                 "  --no-progress          no progress bar (it shows on a terminal for inputs of 5 s and more)\n"
                 "  -h, --help             this text\n",
                 kTool);
}

// Prints "dovidar-render: message" and exits at once, without unwinding, so callers add their own
// cleanup first, as the render loop does with output.discard.
[[noreturn]] void fail(int code, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    std::exit(code);
}

bool parseInt(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    // The value must use all of the text and be in [low, high]; an overflow sets errno and fails.
    // Example: "512k" and "0" both fail for a range of 1 to 65536.
    return !text.empty() && errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool parseReal(const std::string& text, double low, double high, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && errno == 0 && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

Options parseArguments(int argc, char** argv)
{
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and moves i past it, so the value is
        // never read as an option. A missing value exits with status 2.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc)
                fail(kUsageError, arg + " needs " + what);
            return argv[++i];
        };
        long n = 0;
        double x = 0.0;
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--plugin") {
            o.bundle = value("a bundle path");
        } else if (arg == "--block") {
            const std::string v = value("a size");
            if (!parseInt(v, 1, 65536, n))
                fail(kUsageError, "--block must be a whole number from 1 to 65536, got \"" + v + "\"");
            o.block = static_cast<int>(n);
        } else if (arg == "--oversampling") {
            const std::string v = value("a factor");
            // parseInt limits the range to 1 to 8, and the second test then rejects 3, 5, 6 and 7.
            if (!parseInt(v, 1, 8, n) || (n != 1 && n != 2 && n != 4 && n != 8))
                fail(kUsageError, "--oversampling must be 1, 2, 4 or 8, got \"" + v + "\"");
            o.oversampling = static_cast<int>(n);
        } else if (arg == "--set") {
            render::ParameterSetting setting;
            std::string error;
            if (!render::parseParameterSetting(value("NAME=VALUE"), setting, error))
                fail(kUsageError, error);
            o.settings.push_back(setting);
        } else if (arg == "--set-at") {
            // --set-at takes two arguments: the time first, then NAME=VALUE through a second value
            // call.
            const std::string when = value("seconds and NAME=VALUE");
            if (!parseReal(when, 0.0, 36000.0, x))
                fail(kUsageError, "--set-at needs a time of 0 to 36000 seconds, got \"" + when + "\"");
            Options::TimedSetting timed;
            timed.seconds = x;
            std::string error;
            if (!render::parseParameterSetting(value("NAME=VALUE"), timed.setting, error))
                fail(kUsageError, error);
            o.timedSettings.push_back(timed);
        } else if (arg == "--load-state") {
            o.loadState = value("a file");
        } else if (arg == "--save-state") {
            o.saveState = value("a file");
        } else if (arg == "--tempo") {
            const std::string v = value("beats per minute");
            if (!parseReal(v, 20.0, 999.0, x))
                fail(kUsageError, "--tempo must be 20 to 999 beats per minute, got \"" + v + "\"");
            o.tempo = x;
        } else if (arg == "--tail") {
            const std::string v = value("seconds");
            if (!parseReal(v, 0.0, 3600.0, x))
                fail(kUsageError, "--tail must be 0 to 3600 seconds, got \"" + v + "\"");
            o.tailSeconds = x;
        } else if (arg == "--compensate-latency") {
            o.compensateLatency = true;
        } else if (arg == "--no-progress") {
            o.progress = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail(kUsageError, "unknown option " + arg + " (see --help)");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        fail(kUsageError, "needs an INPUT and an OUTPUT file, got " + std::to_string(positional.size()) +
                              " (see --help)");
    o.input = positional[0];
    o.output = positional[1];
    return o;
}

// Removes the temporary output when the user interrupts the render.
std::atomic<const char*> gTemporaryOutput{nullptr};

// Only async-signal-safe calls are used: an atomic load, unlink and _exit. The status is 128 plus
// the signal number, e.g. 130 for SIGINT.
extern "C" void onSignal(int signal)
{
    if (const char* path = gTemporaryOutput.load())
        unlink(path);
    _exit(128 + signal);
}

class ProgressBar
{
public:
    ProgressBar(bool enabled, double totalSeconds) : enabled_(enabled), total_(totalSeconds) {}
    void update(double doneSeconds)
    {
        // Redraws at most every 100 ms, but always on the first call. The fraction is clamped, and
        // a total of 0 shows as full.
        if (!enabled_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        shown_ = true;
        const double fraction = total_ > 0 ? std::clamp(doneSeconds / total_, 0.0, 1.0) : 1.0;
        constexpr int kWidth = 40;
        // Example: 12.3 s done of 24.6 s gives fraction 0.5, so 20 '#' and 20 '-', shown as "
        // 50%".
        const int filled = static_cast<int>(fraction * kWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kWidth - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar.c_str(), static_cast<int>(fraction * 100.0),
                     doneSeconds, total_);
        std::fflush(stderr);
    }
    void finish()
    {
        // \r followed by ESC [K clears the bar's line; it is skipped when no bar was drawn, so
        // output to a file or a short render stays clean.
        if (shown_) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
        }
    }

private:
    bool enabled_;
    double total_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// "the plug-in refused WHAT", with the reason when the result code names one.
std::string refusal(tresult r, const std::string& what)
{
    std::string text = "the plug-in refused " + what;
    switch (r) {
    // kResultFalse names no reason, so it gets no suffix; unlisted codes are shown as their
    // number.
    case kResultFalse: return text;
    case kNotImplemented: return text + " (not implemented)";
    case kInvalidArgument: return text + " (invalid argument)";
    case kOutOfMemory: return text + " (out of memory)";
    default: return text + " (result " + std::to_string(r) + ")";
    }
}

}   // namespace

int main(int argc, char** argv)
{
    const Options o = parseArguments(argc, argv);

    // Checks like these run before the input or the plug-in is loaded, so a mistake in the output
    // name fails fast with status 2.
    if (struct stat st{}; stat(o.output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        fail(kUsageError, o.output + " is a folder; name an output file");

    if (render::OutputFile::formatFor(o.output) == 0)
        fail(kUsageError, o.output + ": unsupported output format (name it .wav, .aif, .aiff or .flac)");

    render::InputFile input;
    std::string error;
    if (!input.open(o.input, error))
        fail(kFailure, error);
    if (input.channels() < 1 || input.channels() > 2)
        fail(kFailure, o.input + " has " + std::to_string(input.channels()) +
                           " channels; only mono and stereo files are supported");
    const double rate = input.sampleRate();
    // The limits are EngineHost's own constants, so the file's rate is rejected before the plug-in
    // is asked to process at it.
    if (rate < vst3::EngineHost::kMinSampleRate || rate > vst3::EngineHost::kMaxSampleRate)
        fail(kFailure, o.input + ": unsupported sample rate " + std::to_string(input.sampleRate()) +
                           " Hz (the plug-in runs at 8000 to 384000 Hz)");

    std::vector<char> stateBlob;
    // The state file is read fully before the module loads, so an unreadable file fails before any
    // plug-in is hosted.
    if (!o.loadState.empty()) {
        std::ifstream in(o.loadState, std::ios::binary);
        if (!in)
            fail(kFailure, "cannot read state file " + o.loadState + ": " + std::strerror(errno));
        stateBlob.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    auto module = PluginModule::load(o.bundle, error);
    if (!module)
        fail(kFailure, error);
    auto plugin = HostedPlugin::create(*module, error);
    if (!plugin)
        fail(kFailure, error);

    // As a DAW restores a project: the state first, then the controller follows it.
    if (!o.loadState.empty()) {
        auto stream = owned(new MemoryStream(stateBlob));
        const tresult r = plugin->component()->setState(stream);
        if (r != kResultOk)
            fail(kFailure, refusal(r, "the state in " + o.loadState));
        // Passes the loaded component state on to the controller, so that it matches before any
        // --set is applied.
        plugin->syncControllerState();
    }

    // A mono file feeds a mono main input; no sidechain is routed.
    const bool mono = input.channels() == 1;
    // Asks for one main input and one stereo output.
    Vst::SpeakerArrangement ins[] = {mono ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo};
    Vst::SpeakerArrangement outs[] = {Vst::SpeakerArr::kStereo};
    if (plugin->processor()->setBusArrangements(ins, 1, outs, 1) != kResultOk)
        fail(kFailure, std::string("the plug-in refused a ") + (mono ? "mono" : "stereo") + " input");
    // Every input bus after the first, bus 0, is switched off, so nothing is expected on a
    // sidechain.
    for (int32 bus = 1; bus < plugin->component()->getBusCount(Vst::kAudio, Vst::kInput); ++bus)
        plugin->component()->activateBus(Vst::kAudio, Vst::kInput, bus, false);

    if (const tresult r = plugin->setup(rate, o.block); r != kResultOk)
        fail(kFailure, refusal(r, "to process at " + std::to_string(input.sampleRate()) + " Hz with blocks of " +
                                      std::to_string(o.block)));
    if (const tresult r = plugin->activate(true); r != kResultOk)
        fail(kFailure, refusal(r, "to activate"));

    ProcessRunner runner(*plugin, o.block);
    // The sample rate is set in the runner's context before any block is processed.
    runner.context().sampleRate = rate;
    runner.setTempo(o.tempo);

    // Settings arrive as parameter changes in a block of no samples; a restart then
    // applies the oversampling factors, as after a latency change in a DAW.
    std::vector<render::ParameterSetting> settings = o.settings;
    // The oversampling factor is appended after the --set values and travels as one more parameter
    // change.
    if (o.oversampling > 0)
        settings.push_back({vst3::kOSGlobal, "OS GLOBAL", static_cast<double>(o.oversampling),
                            vst3::toNormalized(vst3::kOSGlobal, o.oversampling)});
    // Each value goes to the processor through the runner and also to the controller, so both
    // sides hold it and a saved state agrees with the controller.
    for (const auto& s : settings) {
        runner.setParameter(s.id, s.normalized);
        plugin->controller()->setParamNormalized(s.id, s.normalized);
    }
    // A block of zero samples carries the changes without rendering audio; deactivating and
    // reactivating then applies the oversampling.
    runner.process(nullptr, nullptr, nullptr, nullptr, 0);
    plugin->activate(false);
    if (const tresult r = plugin->activate(true); r != kResultOk)
        fail(kFailure, refusal(r, "to activate with the new settings"));

    // Read after the restart, so the latency reflects the new oversampling.
    const int latency = static_cast<int>(plugin->processor()->getLatencySamples());
    const sf_count_t inputFrames = input.frames();
    // Example: a 2.5 s tail at 48000 Hz adds 120000 frames. The input length plus the tail is the
    // output length, with or without latency compensation.
    const auto tailFrames = static_cast<sf_count_t>(std::llround(o.tailSeconds * rate));
    const sf_count_t outputFrames = inputFrames + tailFrames;
    // With compensation, the first latency frames of output are dropped. The loop keeps running
    // over zero input until outputFrames are written, so the end is not cut short.
    const sf_count_t skip = o.compensateLatency ? latency : 0;

    render::OutputFile output;
    if (!output.create(o.output, 2, input.sampleRate(), error))
        fail(kFailure, error);
    // Points at the string inside output. It is cleared before commit, which empties that string,
    // so a late signal cannot use it.
    gTemporaryOutput = output.temporaryPath();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);

    const std::size_t block = static_cast<std::size_t>(o.block);
    std::vector<float> interleaved(block * static_cast<std::size_t>(input.channels()));
    std::vector<float> inL(block), inR(block), outL(block), outR(block), frames(block * 2);
    // The bar needs a terminal on stderr and at least 5 s of input; its total includes the tail.
    ProgressBar progress(o.progress && isatty(STDERR_FILENO) && inputFrames >= 5 * static_cast<sf_count_t>(rate),
                         static_cast<double>(outputFrames) / rate);

    std::chrono::steady_clock::duration processing{};
    sf_count_t fed = 0, written = 0, dropped = 0, processed = 0;
    while (written < outputFrames) {
        // Every call processes a full block; input past the end of the file, including the tail,
        // is fed as zeros.
        std::size_t n = block;
        std::size_t got = 0;
        if (fed < inputFrames) {
            got = static_cast<std::size_t>(input.read(interleaved.data(), static_cast<sf_count_t>(n)));
            // A read of nothing while frames are still due means the file ended early or failed.
            // The temporary output is removed before exiting.
            if (got == 0 && fed < inputFrames) {
                output.discard();
                fail(kFailure, "cannot read " + o.input + " after " + std::to_string(fed) + " frames");
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i < got) {
                // A mono sample goes to both buffers, but only inL is passed for a mono input.
                inL[i] = mono ? interleaved[i] : interleaved[2 * i];
                inR[i] = mono ? interleaved[i] : interleaved[2 * i + 1];
            } else {
                inL[i] = inR[i] = 0.0f;
            }
        }
        fed += static_cast<sf_count_t>(got);

        // Changes due by this block's start arrive with it.
        const double blockStart = static_cast<double>(processed) / rate;
        processed += static_cast<sf_count_t>(n);
        for (const auto& timed : o.timedSettings) {
            // Sends a change to the one block whose start time is at or after its time and whose
            // previous block started before it. Example: at 48000 Hz with 512-frame blocks, 0.015
            // s falls between starts 0.0107 and 0.0213, so it arrives with the block at frame
            // 1024. Time 0 arrives with the first block.
            if (timed.seconds <= blockStart && timed.seconds > blockStart - static_cast<double>(n) / rate) {
                runner.setParameter(timed.setting.id, timed.setting.normalized);
                plugin->controller()->setParamNormalized(timed.setting.id, timed.setting.normalized);
            }
        }

        // Only the plug-in's processing is timed, not the file input and output.
        const auto begin = std::chrono::steady_clock::now();
        const tresult r = runner.process(inL.data(), mono ? nullptr : inR.data(), outL.data(), outR.data(),
                                         static_cast<int>(n));
        processing += std::chrono::steady_clock::now() - begin;
        if (r != kResultOk) {
            output.discard();
            fail(kFailure, refusal(r, "to process a block"));
        }

        std::size_t first = 0;
        // Example: latency 700 with blocks of 512 drops all of block 0, then 188 frames of block
        // 1, leaving 324 to write.
        if (dropped < skip) {
            first = static_cast<std::size_t>(std::min<sf_count_t>(skip - dropped, static_cast<sf_count_t>(n)));
            dropped += static_cast<sf_count_t>(first);
        }
        // The last block is trimmed so that exactly outputFrames are written.
        const std::size_t count = static_cast<std::size_t>(
            std::min<sf_count_t>(static_cast<sf_count_t>(n - first), outputFrames - written));
        for (std::size_t i = 0; i < count; ++i) {
            frames[2 * i] = outL[first + i];
            frames[2 * i + 1] = outR[first + i];
        }
        if (!output.write(frames.data(), static_cast<sf_count_t>(count), error)) {
            output.discard();
            fail(kFailure, error);
        }
        written += static_cast<sf_count_t>(count);
        progress.update(static_cast<double>(written) / rate);
    }
    progress.finish();

    // Cleared before commit, whose rename leaves no temporary file behind.
    gTemporaryOutput = nullptr;
    if (!output.commit(error))
        fail(kFailure, error);
    plugin->activate(false);

    // The state is saved after the whole render, so it includes any --set-at changes that were
    // applied. It is written by temporary file and rename, like the audio.
    if (!o.saveState.empty()) {
        auto stream = owned(new MemoryStream());
        const tresult r = plugin->component()->getState(stream);
        if (r != kResultOk)
            fail(kFailure, "wrote " + o.output + ", but " + refusal(r, "to save its state"));
        if (!render::writeFileAtomically(o.saveState, std::string(stream->bytes.begin(), stream->bytes.end()), error))
            fail(kFailure, error);
    }

    const double seconds = static_cast<double>(written) / rate;
    const double processingSeconds = std::chrono::duration<double>(processing).count();
    // Equal to o.oversampling; 0 means the factor lines below are skipped.
    const int requested = o.oversampling > 0 ? o.oversampling : 0;
    std::printf("%s: wrote %s (stereo, %d Hz, %.2f s, %s)\n", kTool, o.output.c_str(), input.sampleRate(), seconds,
                render::OutputFile::describeFormat(output.format()).c_str());
    if (requested > 0)
        std::printf("oversampling: %dx requested, %dx at %d Hz\n", requested,
                    vst3::EngineHost::cappedFactor(rate, requested), input.sampleRate());
    std::printf("latency: %d samples (%.2f ms)%s\n", latency, 1000.0 * latency / rate,
                o.compensateLatency ? ", compensated" : "");
    // Audio seconds divided by processing seconds, e.g. 10 s processed in 0.5 s gives 20.0x; no
    // measured time prints 0.0x.
    std::printf("real-time factor: %.1fx (%.2f s of audio processed in %.3f s)\n",
                processingSeconds > 0 ? seconds / processingSeconds : 0.0, seconds, processingSeconds);
    return 0;
}
