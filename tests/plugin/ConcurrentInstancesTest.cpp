// Eight instances of the built bundle in one process, each with its own settings, rate
// and oversampling, processing at the same time on eight threads as a DAW's audio
// workers do: each gives exactly what it gives when it runs alone, so no instance
// shares anything mutable with another.
#include "HostDriving.h"
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// One instance's run: a label for traces, the sample rate and block size used for setup, the
// global and saturation oversampling factors given to configureOversampling, and plain parameter
// values applied before the first audio block.
struct Setting
{
    const char* what;
    double rate;
    int block;
    int global, saturation;
    std::vector<std::pair<Vst::ParamID, double>> values;
};

// Eight settings that differ in rate (44.1, 48 and 96 kHz), in block size (including 300 and 1000,
// which are not powers of two), in oversampling and in enabled stages, so the instances running
// together take different paths at once; the last one copies everyStageOn() and adds kLoCpu.
std::vector<Setting> eightSettings()
{
    std::vector<std::pair<Vst::ParamID, double>> everything = everyStageOn();
    std::vector<std::pair<Vst::ParamID, double>> everythingLoCpu = everything;
    everythingLoCpu.push_back({kLoCpu, 1});
    return {
        {"defaults", 48000, 256, 1, 1, {}},
        {"every stage, 2x", 48000, 512, 2, 2, everything},
        {"both reverbs and ambience, 4x", 44100, 128, 4, 1, {{kReverbOn, 1}, {kFinishReverbOn, 1}, {kAmbienceOn, 1},
                                                             {kWetMix, 100}}},
        {"Cloud and Slice Repeat", 48000, 300, 1, 2, {{kDozizOvadaOn, 1}, {kCloudEngineOn, 1}, {kSliceRepeatOn, 1},
                                                      {kDozizOvadaMix, 100}, {kDryMix, 0}}},
        {"Time Sketcher engines, 2x", 96000, 256, 2, 1, {{kDozizOvadaOn, 1}, {kTimeSketcherOn, 1},
                                                         {kTimeScatterType2On, 1}, {kDozizOvadaMix, 100}}},
        {"Voices synth and Forge layers, 8x", 48000, 64, 8, 8, {{kDozizOvadaOn, 1}, {kVoicesOn, 1}, {kForgeLayersOn, 1},
                                                                {kVoicesDistortionOn, 1}, {kVoices808BassOn, 1}}},
        {"voices with Dead Space", 44100, 1000, 1, 1, {{kScatterOn, 1}, {kWhisperOn, 1}, {kCloneOn, 1},
                                                       {kDeadSpaceMode, 1}, {kMicroBlastMode, 1}}},
        {"every stage, Lo-CPU, 4x", 96000, 512, 4, 4, everythingLoCpu},
    };
}

// Builds a note-on or note-off at a sample offset inside the next block; a noteId of -1 means the
// event carries no note ID.
Vst::Event note(bool on, int16 pitch, int32 offset)
{
    Vst::Event e{};
    e.sampleOffset = offset;
    e.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
    if (on) {
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = 0.8f;
        e.noteOn.noteId = -1;
    } else {
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = 0.0f;
        e.noteOff.noteId = -1;
    }
    return e;
}

// One instance's whole run: set up, configured, activated, 0.3 s of the test signal
// with a chord played now and then, deactivated.
StereoSignal run(HostedPlugin& plugin, const Setting& s)
{
    StereoSignal out;
    // If setup, oversampling or activation fails, an empty signal is returned, and the size check
    // in the solo pass turns that into a failure.
    if (plugin.setup(s.rate, s.block) != kResultOk || configureOversampling(plugin, s.global, s.saturation) != kResultOk ||
        plugin.activate(true) != kResultOk)
        return out;
    ProcessRunner runner(plugin, s.block);
    runner.context().sampleRate = s.rate;
    setPlain(runner, s.values);
    // One empty process call before any audio, so the values just set through setPlain pass
    // through the processor before the first block of signal.
    runner.process(nullptr, nullptr, nullptr, nullptr, 0);
    const StereoSignal in = vocalLikeSignal(static_cast<std::size_t>(0.3 * s.rate), s.rate, static_cast<std::uint32_t>(s.block));
    out = StereoSignal{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (std::size_t pos = 0, b = 0; pos < in.size(); pos += static_cast<std::size_t>(s.block), ++b) {
        // The last block may be short: 0.3 s at 48 kHz is 14400 samples, which in blocks of 256 is
        // 56 full blocks and one of 64.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(s.block), in.size() - pos));
        // Every twelfth block starts the chord of pitches 48, 55 and 64 halfway into the block;
        // six blocks later the chord is released at the block's start.
        if (b % 12 == 0)
            for (int16 pitch : {48, 55, 64})
                runner.addEvent(note(true, pitch, n / 2));
        if (b % 12 == 6)
            for (int16 pitch : {48, 55, 64})
                runner.addEvent(note(false, pitch, 0));
        runner.process(in.left.data() + pos, in.right.data() + pos, out.left.data() + pos, out.right.data() + pos, n);
    }
    plugin.activate(false);
    return out;
}

// The module loaded; the test makes its instances.
class ConcurrentInstances : public HostedPluginTest
{
protected:
    ConcurrentInstances() : HostedPluginTest(false) {}
};

}   // namespace

TEST_F(ConcurrentInstances, EightAtOnceSoundAsEachAlone)
{
    const std::vector<Setting> settings = eightSettings();

    std::vector<StereoSignal> alone;
    for (const Setting& s : settings) {
        auto plugin = HostedPlugin::create(*module, error);
        ASSERT_TRUE(plugin) << error;
        alone.push_back(run(*plugin, s));
        ASSERT_GT(alone.back().size(), 0u) << s.what;
        // A bound on the peak, so a reference that has blown up fails here instead of being used
        // for comparison.
        EXPECT_LT(peakOf(alone.back()), 16.0f) << s.what;
    }

    // All eight instances exist before any thread starts, so creating them is not part of the
    // concurrent phase.
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    for (std::size_t k = 0; k < settings.size(); ++k) {
        plugins.push_back(HostedPlugin::create(*module, error));
        ASSERT_TRUE(plugins.back()) << error;
    }
    std::vector<StereoSignal> together(settings.size());
    // A spin barrier: each thread counts itself in and yields until all eight have done so, so the
    // runs overlap instead of finishing one by one while later threads are still starting.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < settings.size(); ++k)
        threads.emplace_back([&, k] {
            ready.fetch_add(1);
            while (ready.load() < static_cast<int>(settings.size()))
                std::this_thread::yield();
            // Each thread writes only its own slot of the vector sized above, so the results need
            // no lock.
            together[k] = run(*plugins[k], settings[k]);
        });
    for (auto& t : threads)
        t.join();
    for (std::size_t k = 0; k < settings.size(); ++k) {
        SCOPED_TRACE(settings[k].what);
        EXPECT_TRUE(sameOutput(together[k], alone[k]));
    }
}
