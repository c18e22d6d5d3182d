// dovidar-editor-load: how much CPU an open editor costs. Opens the bundle's editor at
// its default size in an X window of the test host (as a DAW opens it) and measures the
// CPU time of this whole process over a span of wall time, in three phases: idle (the
// host does not process), silence (the host processes silent input), and audio (a test
// signal plays in real time and the meters and scope values reach the editor). With
// --all-pages it shows each page of the editor in turn with that page's modules switched
// on and measures the phases there, one line per page. With --ticks N the audio is not
// played in real time but stepped by hand, 32 ms of it before each turn of the editor's
// event loop, N times: run under callgrind with --toggle-collect=editorTurn, the
// instructions of the editor per turn (its refresh, the replies it asks for, its
// repaint) no longer depend on the machine's load (tools/editorload/instructions-per-tick).
// Needs an X display; run it under scripts/with-xvfb.
#include "host/EditorHost.h"
#include "host/LiveAudio.h"
#include "host/PluginHost.h"
#include "host/UiLayout.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void usage(FILE* out)
{
    std::fprintf(out,
                 "usage: dovidar-editor-load [options]\n"
                 "  --seconds S        length of each measurement (default 10)\n"
                 "  --phases LIST      comma-separated: idle, silence, audio (default idle,audio)\n"
                 "  --plugin BUNDLE    the bundle to load (default: the one built with this tool)\n"
                 "  --screenshot FILE  a PNG of the editor at the end of the last phase\n"
                 "  --page NAME        show this page of the page selector (e.g. REVERB) first\n"
                 "  --set ID=VALUE     a parameter's normalized value (0..1) before measuring; repeatable\n"
                 "  --all-pages        measure every page in turn, each with its modules on\n"
                 "  --page-modules     with --page: that page's modules on, as --all-pages has them\n"
                 "  --size WxH         resize the editor as the user does first (the editor keeps\n"
                 "                     its aspect and limits: 1x1 gives its smallest size)\n"
                 "  --ticks N          step the audio by hand, 32 ms before each of N turns of the\n"
                 "                     editor's event loop (for callgrind: --toggle-collect=editorTurn)\n"
                 "Prints the CPU time of this process per phase as a share of one core.\n");
}

// Clicks the page selector's tab of a page, as the user does; false when there is none.
bool showPage(EditorWindow& window, const std::string& name)
{
    const UiLayout layout(defaultBundlePath() + "/Contents/Resources/vadorudeda.uidesc");
    const auto tabs = layout.find("view", "control-tag", "EditorPage");
    if (!tabs)
        return false;
    const std::string names = tabs->attributes.at("segment-names") + ",";
    int index = 0, count = 0, found = -1;
    for (std::size_t start = 0, comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1) {
        if (names.compare(start, comma - start, name) == 0)
            found = index;
        ++index;
        ++count;
    }
    if (found < 0)
        return false;
    int width = 0, height = 0;
    window.size(width, height);
    const double zoom = width / 2320.0;
    window.moveMouse(static_cast<int>((tabs->rect.left + (found + 0.5) * tabs->rect.width / count) * zoom),
                     static_cast<int>(tabs->rect.centreY() * zoom));
    window.mouseButton(1, true);
    window.mouseButton(1, false);
    window.pump(milliseconds(300));
    return true;
}

struct Measurement
{
    double process = 0.0, uiThread = 0.0, audioThread = 0.0, wall = 0.0;
};

// The pages of the editor and, by title, the switches of the modules each page shows
// working (the modules a musician turns on to see that page move).
struct PageModules
{
    const char* page;
    std::vector<const char*> switches;
};
const std::vector<PageModules> kPageModules = {
    {"VOICES", {}},
    {"SPACE", {}},
    {"REVERB", {"Reverb On", "Finish Reverb On"}},
    {"EQ + DYNAMICS", {"Comp2 Vocal On", "Post Comp On"}},
    {"TRANSIENT + TRIGGER", {"Transient On", "Audio Trigger On"}},
    {"DOZIZ OVADA", {"DOZIZ OVADA On", "Forge Layers On", "Cloud Engine On", "Slice Repeat On", "Time Sketcher On"}},
    {"SYNTH", {"Voices On"}},
};

// The ID of the parameter with this title, as the controller lists it; false when none.
bool paramByTitle(Vst::IEditController& controller, const std::string& title, Vst::ParamID& id)
{
    for (int32 i = 0, n = controller.getParameterCount(); i < n; ++i) {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        char utf8[256] = {};
        for (int c = 0; c < 255 && info.title[c]; ++c)
            utf8[c] = info.title[c] < 128 ? static_cast<char>(info.title[c]) : '?';
        if (title == utf8) {
            id = info.id;
            return true;
        }
    }
    return false;
}

// One turn of the editor's event loop with the outputs of the audio played since the
// last: what a callgrind run collects (--toggle-collect=editorTurn). Not inlined and not
// folded into settlingTurn (the same code), so that it keeps its name and its address.
[[gnu::noipa]] void editorTurn(EditorWindow& window, LiveAudio& audio)
{
    audio.deliverOutputs();
    window.runPending();
}

// The same before the measurement (the page's first paint among them): not collected.
[[gnu::noipa]] void settlingTurn(EditorWindow& window, LiveAudio& audio)
{
    audio.deliverOutputs();
    window.runPending();
}

// The stepped measurement of the page shown: 32 ms of audio (three blocks of 512 at 48
// kHz) before each turn, a second of them to settle, then `ticks` measured.
bool measureStepped(EditorWindow& window, LiveAudio& audio, int ticks, const std::function<void()>& settle,
                    std::string& error)
{
    if (!audio.startStepped(LiveAudio::demoSignal(48000.0), error))
        return false;
    settle();
    constexpr int kBlocksPerTurn = 3;
    for (int i = 0; i < 30; ++i) {
        audio.step(kBlocksPerTurn);
        settlingTurn(window, audio);
    }
    const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < ticks; ++i) {
        audio.step(kBlocksPerTurn);
        editorTurn(window, audio);
    }
    const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    audio.stop();
    std::printf("  stepped  %d turns, %.2f ms of this thread per turn (audio included)\n", ticks, 1000.0 * cpu / ticks);
    std::fflush(stdout);
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    std::string phases = "idle,audio";
    std::string screenshot;
    std::string page;
    std::vector<std::pair<Vst::ParamID, double>> settings;
    bool allPages = false;
    bool pageModules = false;
    int resizeWidth = 0, resizeHeight = 0;
    int steppedTicks = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "dovidar-editor-load: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seconds") {
            seconds = std::atof(next());
            if (!(seconds > 0.0)) {
                std::fprintf(stderr, "dovidar-editor-load: --seconds must be above 0\n");
                return 2;
            }
        } else if (arg == "--phases") {
            phases = next();
        } else if (arg == "--plugin") {
            setenv("DOVIDAR_BUNDLE", next(), 1);
        } else if (arg == "--screenshot") {
            screenshot = next();
        } else if (arg == "--page") {
            page = next();
        } else if (arg == "--set") {
            const std::string setting = next();
            char* idEnd = nullptr;
            const unsigned long id = std::strtoul(setting.c_str(), &idEnd, 10);
            char* valueEnd = nullptr;
            const double value = idEnd && *idEnd == '=' ? std::strtod(idEnd + 1, &valueEnd) : -1.0;
            if (idEnd == setting.c_str() || !valueEnd || valueEnd == idEnd + 1 || *valueEnd != '\0' ||
                !(value >= 0.0 && value <= 1.0)) {
                std::fprintf(stderr, "dovidar-editor-load: --set needs ID=VALUE with a value from 0 to 1\n");
                return 2;
            }
            settings.emplace_back(static_cast<Vst::ParamID>(id), value);
        } else if (arg == "--all-pages") {
            allPages = true;
        } else if (arg == "--page-modules") {
            pageModules = true;
        } else if (arg == "--size") {
            if (std::sscanf(next(), "%dx%d", &resizeWidth, &resizeHeight) != 2 || resizeWidth < 1 || resizeHeight < 1) {
                std::fprintf(stderr, "dovidar-editor-load: --size needs WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (arg == "--ticks") {
            steppedTicks = std::atoi(next());
            if (steppedTicks < 1) {
                std::fprintf(stderr, "dovidar-editor-load: --ticks must be at least 1\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "dovidar-editor-load: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    std::vector<std::string> order;
    for (std::size_t start = 0; start <= phases.size();) {
        const std::size_t comma = std::min(phases.find(',', start), phases.size());
        const std::string phase = phases.substr(start, comma - start);
        if (phase != "idle" && phase != "silence" && phase != "audio") {
            std::fprintf(stderr, "dovidar-editor-load: unknown phase '%s' (idle, silence, audio)\n", phase.c_str());
            return 2;
        }
        order.push_back(phase);
        start = comma + 1;
    }

    std::string error;
    LoadedPlugin loaded = loadDefaultPlugin(error);
    if (!loaded.plugin) {
        std::fprintf(stderr, "dovidar-editor-load: %s\n", error.c_str());
        return 1;
    }
    IPtr<IPlugView> view = owned(loaded.plugin->controller()->createView(Vst::ViewType::kEditor));
    if (!view) {
        std::fprintf(stderr, "dovidar-editor-load: the plug-in has no editor\n");
        return 1;
    }
    std::unique_ptr<EditorWindow> window = EditorWindow::open(view, error);
    if (!window) {
        std::fprintf(stderr, "dovidar-editor-load: %s\n", error.c_str());
        return 1;
    }
    window->pump(milliseconds(1500));   // the first paint and the editor's refit
    if (resizeWidth > 0) {
        ViewRect applied;
        window->userResize(resizeWidth, resizeHeight, applied);
        window->pump(milliseconds(1000));
    }
    int width = 0, height = 0;
    window->size(width, height);
    std::printf("editor open at %d x %d; 48000 Hz, blocks of 512; %.1f s per phase\n", width, height, seconds);

    struct Step
    {
        std::string page;
        std::vector<std::pair<Vst::ParamID, double>> settings;   // the page's switches, then --set's
        std::size_t switches = 0;
    };
    std::vector<Step> steps;
    const std::string pageName = page;
    if (allPages || pageModules) {
        for (const PageModules& page : kPageModules) {
            if (!allPages && page.page != pageName)
                continue;
            Step step{page.page, {}, page.switches.size()};
            for (const char* title : page.switches) {
                Vst::ParamID id = 0;
                if (!paramByTitle(*loaded.plugin->controller(), title, id)) {
                    std::fprintf(stderr, "dovidar-editor-load: no parameter \"%s\"\n", title);
                    return 1;
                }
                step.settings.emplace_back(id, 1.0);
            }
            step.settings.insert(step.settings.end(), settings.begin(), settings.end());
            steps.push_back(std::move(step));
        }
        if (steps.empty()) {
            std::fprintf(stderr, "dovidar-editor-load: the editor has no page \"%s\"\n", pageName.c_str());
            return 1;
        }
    } else {
        steps.push_back({page, settings, 0});
    }

    LiveAudio audio(*loaded.plugin);
    std::vector<Vst::ParamID> previous;
    bool audioRan = false;
    for (const Step& step : steps) {
        if (!step.page.empty() && !showPage(*window, step.page)) {
            std::fprintf(stderr, "dovidar-editor-load: the editor has no page \"%s\"\n", step.page.c_str());
            return 1;
        }
        if (allPages)
            std::printf("%s\n", step.page.c_str());
        // The last page's modules go off (their default) before this page's go on.
        const auto edit = [&](Vst::ParamID id, double value) {
            loaded.plugin->controller()->setParamNormalized(id, value);
            loaded.plugin->handler().performEdit(id, value);
        };
        for (const Vst::ParamID id : previous)
            edit(id, 0.0);
        previous.clear();
        for (std::size_t i = 0; i < step.switches; ++i)
            previous.push_back(step.settings[i].first);
        if (steppedTicks > 0) {
            const auto settings = [&] {
                for (const auto& [id, value] : step.settings)
                    edit(id, value);
            };
            if (!measureStepped(*window, audio, steppedTicks, settings, error)) {
                std::fprintf(stderr, "dovidar-editor-load: %s\n", error.c_str());
                return 1;
            }
            continue;
        }
        for (const std::string& phase : order) {
            audio.stop();
            if (phase != "idle") {
                LiveAudio::Source source = LiveAudio::demoSignal(48000.0);
                if (phase == "silence")
                    source = [](float* l, float* r, int n, std::int64_t) {
                        std::fill(l, l + n, 0.0f);
                        std::fill(r, r + n, 0.0f);
                    };
                if (!audio.start(source, error)) {
                    std::fprintf(stderr, "dovidar-editor-load: %s\n", error.c_str());
                    return 1;
                }
                audio.deliverOn(&window->runLoop());
            }
            // As the editor's own edits travel: the controller's value, then the host's edit.
            for (const auto& [id, value] : step.settings)
                edit(id, value);
            // Settle into the phase; after audio, until the live views have come to rest.
            window->pump(milliseconds(phase == "idle" && audioRan ? 5000 : 1000));
            audioRan = audioRan || phase != "idle";
            Measurement m;
            const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const double ui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const double audio0 = audio.audioThreadCpuSeconds();
            const double wall0 = wallSeconds();
            window->pump(milliseconds(static_cast<long>(seconds * 1000.0)));
            m.wall = wallSeconds() - wall0;
            m.process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
            m.uiThread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ui0;
            m.audioThread = audio.audioThreadCpuSeconds() - audio0;
            std::printf("%s%-8s %5.1f %% of one core (process over %.1f s; UI thread %.1f %%", allPages ? "  " : "",
                        phase.c_str(), 100.0 * m.process / m.wall, m.wall, 100.0 * m.uiThread / m.wall);
            if (phase != "idle")
                std::printf(", audio thread %.1f %%", 100.0 * m.audioThread / m.wall);
            std::printf(")\n");
            std::fflush(stdout);
        }
    }
    if (!screenshot.empty() && !window->screenshot(screenshot)) {
        std::fprintf(stderr, "dovidar-editor-load: cannot write %s\n", screenshot.c_str());
        return 1;
    }
    audio.stop();
    window.reset();
    view = nullptr;
    return 0;
}
