// The audio thread's rules, checked on the real plug-in: process allocates, frees and
// locks nothing, over parameter changes, tempo changes, sidechains, a mono input, every
// oversampling factor, note events (up to an overflowing note queue), analyzer captures,
// publications of the display values and states loaded between blocks; and with the
// Voices synth playing a singer's notes through all of its stages.
//
// This executable defines the C allocation functions and pthread_mutex_lock itself and
// exports them (ENABLE_EXPORTS), so the plug-in module, which resolves them through the
// global symbol table, calls these counting versions. A positive control shows that the
// counters really see the plug-in's own allocations.
#include "HostDriving.h"
#include "HostedPluginFixture.h"
#include "ProcessorTestSupport.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/PolyphaseOversampler.h"
#include "support/VocalSignals.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
std::atomic<long> gLocks{0};

inline void noteAllocation()
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}   // namespace

extern "C" {

void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

void free(void* p)
{
    if (tCounting && p)
        gFrees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using LockFn = int (*)(pthread_mutex_t*);
    static std::atomic<LockFn> next{nullptr};
    LockFn fn = next.load(std::memory_order_relaxed);
    if (!fn) {
        fn = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        next.store(fn, std::memory_order_relaxed);
    }
    if (tCounting)
        gLocks.fetch_add(1, std::memory_order_relaxed);
    return fn(mutex);
}

}   // extern "C"

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

// Counts what the current thread allocates, frees and locks while it exists.
class Counting
{
public:
    Counting()
    {
        gAllocations = 0;
        gFrees = 0;
        gLocks = 0;
        tCounting = true;
    }
    ~Counting() { tCounting = false; }
    long allocations() const { return gAllocations.load(); }
    long frees() const { return gFrees.load(); }
    long locks() const { return gLocks.load(); }
};

class RealtimeTest : public HostedPluginTest
{
};

}   // namespace

// The counters see what the plug-in module allocates and locks.
TEST_F(RealtimeTest, CountersSeeThePluginsOwnAllocations)
{
    PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(1, &info), kResultOk);   // the controller class
    FUnknown* created = nullptr;
    long allocations = 0;
    {
        Counting counting;
        ASSERT_EQ(module->factory()->createInstance(info.cid, FUnknown::iid, reinterpret_cast<void**>(&created)),
                  kResultOk);
        allocations = counting.allocations();
    }
    ASSERT_NE(created, nullptr);
    EXPECT_GT(allocations, 0);

    // The processor class: allocated on its 64-byte boundary through aligned allocation.
    ASSERT_EQ(module->factory()->getClassInfo(0, &info), kResultOk);
    FUnknown* processor = nullptr;
    {
        Counting counting;
        ASSERT_EQ(module->factory()->createInstance(info.cid, FUnknown::iid, reinterpret_cast<void**>(&processor)),
                  kResultOk);
        EXPECT_GT(counting.allocations(), 0);
    }
    {
        Counting counting;
        processor->release();
        created->release();
        EXPECT_GT(counting.frees(), 0);
    }
}

namespace {

Vst::Event noteEvent(bool on, int16 channel, int16 pitch, float velocity, int32 offset, int32 bus = 0)
{
    Vst::Event e{};
    e.busIndex = bus;
    e.sampleOffset = offset;
    e.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
    if (on) {
        e.noteOn.channel = channel;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        e.noteOn.noteId = -1;
    } else {
        e.noteOff.channel = channel;
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = velocity;
        e.noteOff.noteId = -1;
    }
    return e;
}

Vst::Event controllerEvent(uint8 number, int8 channel, int32 offset)
{
    Vst::Event e{};
    e.sampleOffset = offset;
    e.type = Vst::Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.controlNumber = number;
    e.midiCCOut.channel = channel;
    return e;
}

}   // namespace

TEST_F(RealtimeTest, ProcessAllocatesAndLocksNothing)
{
    const int block = 256;
    // Settings, tempo-synced times, oversampling, foreign IDs, and the switches of every
    // engine stage, so that the stages start, run and stop inside the counted blocks.
    const std::vector<Vst::ParamID> automated = {
        0,   1,    189,  2,    86,  6138, 6137, 84,   6116, 6117, 36,   117, 6,    300,  7000, 3,   4,    5,   114,
        190, 157,  6154, 163,  134, 351,  361,  372,  368,  6155, 6156, 362, 6163, 6044, 98,   264, 52,   6095,
        39,  40,   6118, 6021, 228, 83,   204,  400,  101,  37,   38,   33,  34,   97,   6019, 82,  6136, 6164,
        70,  74,   260,  353,  80,   231,  255,  6092, 58,   164,  167,  251,  6172, 6179, 6180, 6090,
        // The voices, whisper and ambience: switches, algorithms, times, drift and Dead Space.
        6042, 6043, 441,  442,  249,  201,  239,  6022, 16,   21,   31,   32,   35,   100,  92,
        // The Cloud and Slice Repeat: freeze, quality, grain count, pitches, feedback, tempo sync.
        6076, 6079, 393,  110,  66,   6091, 236,  407,  415,  406};
    std::vector<float> inL(block), inR(block), sideL(block), sideR(block), outL(block), outR(block);
    for (int i = 0; i < block; ++i) {
        inL[i] = static_cast<float>(std::sin(0.05 * i));
        inR[i] = static_cast<float>(std::cos(0.03 * i));
        sideL[i] = sideR[i] = static_cast<float>(std::sin(0.2 * i));
    }

    auto tap = tapProcessorReplies(*plugin);
    const auto request = [this](const char* id) { sendToProcessor(*plugin, id); };
    std::size_t analyzerFrames = 0;

    for (bool mono : {false, true}) {
        if (mono) {
            Vst::SpeakerArrangement ins[] = {Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo};
            Vst::SpeakerArrangement outs[] = {Vst::SpeakerArr::kStereo};
            ASSERT_EQ(plugin->processor()->setBusArrangements(ins, 3, outs, 1), kResultOk);
        }
        for (int factor : {1, 2, 4, 8}) {
            SCOPED_TRACE(std::string(mono ? "mono " : "stereo ") + std::to_string(factor) + "x");
            ASSERT_EQ(plugin->setup(48000, block), kResultOk);
            ASSERT_EQ(plugin->activate(true), kResultOk);
            ProcessRunner runner(*plugin, block);
            for (int s = 1; s <= 3; ++s)
                runner.setSidechain(s, sideL.data(), sideR.data());
            runner.setParameter(kOSGlobal, model::toNormalized(kOSGlobal, factor));
            runner.setParameter(kOSSat, model::toNormalized(kOSSat, factor >= 4 ? 2 : 1));
            runner.process(inL.data(), inR.data(), outL.data(), outR.data(), block);
            ASSERT_EQ(plugin->activate(false), kResultOk);
            ASSERT_EQ(plugin->activate(true), kResultOk);

            // Warm up: the host's own queues (parameters in and out, events) reach their
            // working size, with at least one publication of the display values.
            runner.events().setMaxSize(1200);
            for (int b = 0; b < 16; ++b) {
                for (Vst::ParamID id : automated)
                    runner.setParameter(id, 0.5);
                runner.process(inL.data(), inR.data(), outL.data(), outR.data(), block);
            }
            auto state = owned(new MemoryStream());
            ASSERT_EQ(plugin->component()->getState(state), kResultOk);

            long allocations = 0, frees = 0, locks = 0;
            for (int b = 0; b < 200; ++b) {
                for (std::size_t k = 0; k < automated.size(); ++k)
                    runner.setParameter(automated[k], std::fmod(0.37 * (b + 1) * (k + 1), 1.0), b % block);
                if (b % 40 != 0)
                    runner.setParameter(kLoCpu, 0.0, b % block);   // "Lo-CPU" mostly off: the analyzer captures
                runner.setTempo(b % 2 ? 133.0 : 97.5);
                // Notes on every block, all notes off now and then, events for another
                // bus and beyond the block; once, more notes than the timed queue holds.
                const int notes = b == 100 ? 1100 : 4;
                for (int i = 0; i < notes; ++i)
                    runner.addEvent(noteEvent(i % 2 == 0, static_cast<int16>(i % 16), static_cast<int16>(40 + i % 60),
                                              i % 3 ? 0.8f : 0.0f, (b * 7 + i) % block));
                runner.addEvent(noteEvent(true, 1, 60, 1.0f, block + 10));
                runner.addEvent(noteEvent(true, 1, 61, 1.0f, 3, 1));
                if (b % 10 == 0)
                    runner.addEvent(controllerEvent(b % 20 ? 123 : 120, static_cast<int8>(b % 17 - 1), 5));
                // The editor's requests and a project reload, on this (the message) thread.
                if (b % 5 == 0) {
                    for (const char* id : {"Dovidar.Analyzer.Request", "Dovidar.OutputMeters.Request",
                                           "Dovidar.Reverb.Request", "Dovidar.Scope.Request"})
                        request(id);
                }
                if (b % 50 == 25) {
                    state->pos = 0;
                    ASSERT_EQ(plugin->component()->setState(state), kResultOk);
                }
                Counting counting;
                ASSERT_EQ(runner.process(inL.data(), inR.data(), outL.data(), outR.data(), block - (b % 3)), kResultOk);
                allocations += counting.allocations();
                frees += counting.frees();
                locks += counting.locks();
            }
            EXPECT_EQ(allocations, 0);
            EXPECT_EQ(frees, 0);
            EXPECT_EQ(locks, 0);
            ASSERT_EQ(plugin->activate(false), kResultOk);
            // The analyzer did capture in the counted blocks.
            EXPECT_GT(tap->withId("Dovidar.Analyzer.Frame").size(), analyzerFrames);
            analyzerFrames = tap->withId("Dovidar.Analyzer.Frame").size();
        }
    }
}

// "Voices On" held while a singer's notes start and stop (a sung phrase with breaths),
// every stage of the synth on and its settings moving every block, keyed by the first
// sidechain, at the host rate and oversampled.
TEST_F(RealtimeTest, VoicesSynthAllocatesAndLocksNothing)
{
    const int block = 256;
    const auto phrase = testsupport::singPhrase({{220.0, 0.5, 0.2}, {261.6, 0.4, 0.0}, {196.0, 0.5, 0.3}}, 48000.0);
    std::vector<float> key(phrase.samples.size()), outL(block), outR(block);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<float>(0.4 * std::sin(0.01 * static_cast<double>(i)));
    // Held: the synth and every stage of it. Moved every block: drives, types, amounts,
    // waves, pitch, delay, reaction, character, ceiling.
    const std::vector<std::pair<Vst::ParamID, double>> held = {
        {kVoicesOn, 1}, {kVoicesDistortionOn, 1}, {kVoices808BassOn, 1}, {kVoicesClipperOn, 1},
        {kVoicesV117SidechainOn, 1}, {kVoicesV117LimiterOn, 1}, {kVocalToDistortion, 1}, {kVoiceSynthFX, 70},
        {kVoicesDistortionTwoStep, 100}, {kVoicesSyncPhaseGuard, 100}};
    const std::vector<Vst::ParamID> moved = {kVoicesDistortionDrive, kVoicesDistortionAmount, kVoicesDistortionType,
                                            kVoicesDistortionIIType, kVoicesDistortionIIDrive,
                                            kVoicesDistortionIIAmount, kVoicesDistortionTone, kVoicesDistortionPhase,
                                            kVoicesDistortionOverride, kVoicesClipperDrive, kVoxVoice1Wave,
                                            kVoxVoice2Wave, kVoxVoice3Wave, kForgeVoice1Pitch, kForgeVoice1Delay,
                                            kForgeVoice2Delay, kVoicesTrackingCharacter, kVoicesAutoTune,
                                            kSynthAutoTunePitch, kSynthAutoTuneReaction, kVoicesV117LimiterCeiling,
                                            kVoices808Harmonics};
    for (int factor : {1, 4}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        ASSERT_EQ(plugin->setup(48000, block), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        ProcessRunner runner(*plugin, block);
        runner.setParameter(kOSGlobal, model::toNormalized(kOSGlobal, factor));
        runner.process(phrase.samples.data(), phrase.samples.data(), outL.data(), outR.data(), block);
        ASSERT_EQ(plugin->activate(false), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        // Warm up: the host's own queues reach their working size, with at least one
        // publication of the display values.
        for (int b = 0; b < 16; ++b) {
            for (auto [id, plain] : held)
                runner.setParameter(id, model::toNormalized(id, plain));
            for (Vst::ParamID id : moved)
                runner.setParameter(id, 0.5);
            runner.process(key.data(), key.data(), outL.data(), outR.data(), block);
        }

        long allocations = 0, frees = 0, locks = 0;
        double energy = 0.0;
        for (std::size_t pos = 0, b = 0; pos + block <= phrase.samples.size(); pos += block, ++b) {
            for (std::size_t k = 0; k < moved.size(); ++k)
                runner.setParameter(moved[k], std::fmod(0.37 * static_cast<double>((b + 1) * (k + 1)), 1.0));
            runner.setSidechain(1, key.data() + pos, key.data() + pos);
            Counting counting;
            ASSERT_EQ(runner.process(phrase.samples.data() + pos, phrase.samples.data() + pos, outL.data(),
                                     outR.data(), block),
                      kResultOk);
            allocations += counting.allocations();
            frees += counting.frees();
            locks += counting.locks();
            for (float y : outL)
                energy += static_cast<double>(y) * y;
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        EXPECT_EQ(locks, 0);
        EXPECT_GT(energy, 1.0);
        ASSERT_EQ(plugin->activate(false), kResultOk);
    }
}

namespace {

// The engine holds its output to 4; oversampled, the decimation filter follows, whose
// largest possible gain is the sum of its taps' magnitudes.
double outputBound(double rate, int factor)
{
    while (factor > 1 && factor * rate > 384000.0)
        factor /= 2;
    if (factor == 1)
        return 4.0;
    model::PolyphaseOversampler decimator;
    decimator.prepare(factor);
    double taps = 0.0;
    for (int k = 0; k < decimator.taps(); ++k)
        taps += std::fabs(decimator.prototype()[k]);
    return 4.0 * taps * 1.0001;
}

}   // namespace

// Every stage on, at each rate and every factor, for a stretch of audio with notes, a
// moving mix, tempo changes, all three sidechains and blocks of changing sizes (one
// sample, more than announced, in place): nothing is allocated, freed or locked, the
// output stays finite, bounded and free of denormals, and the caller's floating-point
// modes (here with flush-to-zero off) are back after every block. The suite plays one
// second at each rate and factor; DOVIDAR_LONG_RUN_SECONDS asks for more (a minute for a
// release check).
class RealtimeLongRun : public RealtimeTest, public ::testing::WithParamInterface<double>
{
};

INSTANTIATE_TEST_SUITE_P(Rates, RealtimeLongRun, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

TEST_P(RealtimeLongRun, EveryStageAtEveryFactor)
{
    const char* asked = std::getenv("DOVIDAR_LONG_RUN_SECONDS");
    const double seconds = asked && std::atof(asked) > 0.0 ? std::atof(asked) : 1.0;
    const double rate = GetParam();
    const int maxBlock = 512;
    const std::vector<int> blocks = {512, 512, 1, 300, 512, 0, 1700, 64, 512, 333};
    const unsigned callerState = 0x1F80u;   // all exceptions masked, no flush-to-zero, no denormals-are-zero
    const unsigned kExceptionFlags = 0x3Fu;   // the sticky status flags, which any arithmetic may raise
    const unsigned original = _mm_getcsr();
    for (int factor : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        auto plugin = HostedPlugin::create(*module, error);
        ASSERT_TRUE(plugin) << error;
        ASSERT_EQ(plugin->setup(rate, maxBlock), kResultOk);
        ASSERT_EQ(configureOversampling(*plugin, factor, factor), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        ProcessRunner runner(*plugin, maxBlock);
        runner.context().sampleRate = rate;
        runner.events().setMaxSize(64);
        setPlain(runner, everyStageOn());
        const double bound = outputBound(rate, factor);
        const StereoSignal in = vocalLikeSignal(static_cast<std::size_t>(rate), rate);
        const StereoSignal side = vocalLikeSignal(static_cast<std::size_t>(rate), rate, 3);
        for (int s = 1; s <= 3; ++s)
            runner.setSidechain(s, side.left.data(), side.right.data());
        std::vector<float> outL(4096), outR(4096);
        const auto total = static_cast<std::size_t>(seconds * rate);
        long allocations = 0, frees = 0, locks = 0, caller = 0, subnormal = 0, bad = 0;
        std::size_t played = 0, pos = 0;
        // The first blocks, uncounted, let the host's own parameter queues reach their
        // working size with the first publications of the display values.
        for (std::size_t b = 0; played < total; ++b) {
            const bool counted = b >= 24;
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blocks[b % blocks.size()]),
                                                                 in.size() - pos));
            runner.setParameter(kWetMix, 0.5 + 0.5 * std::sin(0.01 * static_cast<double>(b)));
            runner.setTempo(b % 100 < 50 ? 120.0 : 87.0);
            if (b % 50 == 0)
                runner.addEvent(noteEvent(true, 0, static_cast<int16>(48 + b % 24), 0.9f, 0));
            if (b % 50 == 25)
                runner.addEvent(noteEvent(false, 0, static_cast<int16>(48 + (b - 25) % 24), 0.0f, 0));
            const bool inPlace = b % 7 == 3;
            if (inPlace) {
                std::copy_n(in.left.data() + pos, n, outL.data());
                std::copy_n(in.right.data() + pos, n, outR.data());
            }
            const float* inL = inPlace ? outL.data() : in.left.data() + pos;
            const float* inR = inPlace ? outR.data() : in.right.data() + pos;
            _mm_setcsr(callerState);
            tresult result = kResultFalse;
            {
                Counting counting;
                result = runner.process(inL, inR, outL.data(), outR.data(), n);
                if (counted) {
                    allocations += counting.allocations();
                    frees += counting.frees();
                    locks += counting.locks();
                }
            }
            caller += (_mm_getcsr() & ~kExceptionFlags) != callerState ? 1 : 0;
            _mm_setcsr(original);
            ASSERT_EQ(result, kResultOk) << "block " << b;
            for (int i = 0; i < n; ++i)
                for (const float v : {outL[i], outR[i]}) {
                    bad += !std::isfinite(v) || std::fabs(v) > bound ? 1 : 0;
                    subnormal += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
                }
            played += static_cast<std::size_t>(n);
            pos = (pos + static_cast<std::size_t>(n)) % (in.size() - 2048);
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        EXPECT_EQ(locks, 0);
        EXPECT_EQ(caller, 0) << "blocks after which the caller's MXCSR was not restored";
        EXPECT_EQ(bad, 0) << "samples not finite or above " << bound;
        EXPECT_EQ(subnormal, 0);
        ASSERT_EQ(plugin->activate(false), kResultOk);
    }
}
