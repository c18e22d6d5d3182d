// The processor's saved state through the built bundle: bit-exact round trips through
// the processor and into the controller, refused blobs that change nothing, and a state
// loaded while the audio thread runs.
#include "HostedPluginFixture.h"
#include "ProcessorTestSupport.h"

#include "ControllerTestSupport.h"
#include "core/DisplayLaws.h"
#include "core/ParamConversion.h"
#include "core/ParamTable.h"
#include "core/ParamIds.h"
#include "core/DisplayParamIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A distinct value for every state index, with the awkward ones a state may hold.
std::vector<double> distinctValues(double seed)
{
    std::vector<double> values(model::kParamCount);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::fmod(seed + 0.6180339887498949 * static_cast<double>(i), 1.0);
    values[1] = 0.0;
    values[2] = 1.0;
    values[3] = std::nextafter(1.0, 0.0);
    values[4] = std::numeric_limits<double>::denorm_min();
    values[5] = 1e-300;
    return values;
}

std::vector<char> saved(HostedPlugin& plugin)
{
    auto stream = owned(new MemoryStream());
    EXPECT_EQ(plugin.component()->getState(stream), kResultOk);
    return stream->bytes;
}

tresult load(HostedPlugin& plugin, std::vector<char> blob)
{
    auto stream = owned(new MemoryStream(std::move(blob)));
    return plugin.component()->setState(stream);
}

// The normalized value of an algorithm number (1..48) of "Easy Algorithm".
double algorithmValue(int algorithm)
{
    return model::toNormalized(kEasyAlgorithm, algorithm);
}

// Value of a display parameter the processor wrote in the last block, or -1.
double publishedValue(ProcessRunner& runner, Vst::ParamID id)
{
    auto& changes = runner.outputChanges();
    for (int32 q = 0; q < changes.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = changes.getParameterData(q);
        if (queue && queue->getParameterId() == id && queue->getPointCount() > 0) {
            int32 offset = 0;
            Vst::ParamValue value = 0;
            queue->getPoint(queue->getPointCount() - 1, offset, value);
            return value;
        }
    }
    return -1.0;
}

class ProcessorState : public HostedPluginTest
{
};

}   // namespace

// getState -> setState -> getState gives back the same bytes; the controller reading
// the processor's blob holds every value exactly.
TEST_F(ProcessorState, RoundTripIsBitExact)
{
    const std::vector<double> values = distinctValues(0.37);
    const std::vector<char> blob = stateBlob(values);
    ASSERT_EQ(load(*plugin, blob), kResultOk);
    const std::vector<char> first = saved(*plugin);
    EXPECT_EQ(first.size(), 4244u);
    EXPECT_EQ(first, blob);

    ASSERT_EQ(load(*plugin, first), kResultOk);
    EXPECT_EQ(saved(*plugin), first);

    ASSERT_TRUE(plugin->syncControllerState());
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(plugin->controller()->getParamNormalized(model::kStateParamIds[i]), values[i])
            << "ID " << model::kStateParamIds[i];

    // Values outside 0..1 are read clamped; bytes after the values are not read.
    std::vector<double> outside = values;
    outside[7] = 1.7;
    outside[8] = -0.2;
    std::vector<char> longer = stateBlob(outside);
    longer.insert(longer.end(), 100, '\xFF');
    ASSERT_EQ(load(*plugin, longer), kResultOk);
    std::vector<double> expected = outside;
    expected[7] = 1.0;
    expected[8] = 0.0;
    EXPECT_EQ(saved(*plugin), stateBlob(expected));

    // A fresh instance saves the table defaults, and the host's automation is saved.
    auto fresh = HostedPlugin::create(*module, error);
    ASSERT_TRUE(fresh) << error;
    const std::vector<char> defaults = saved(*fresh);
    for (int i = 0; i < model::kParamCount; ++i) {
        const std::uint32_t id = model::kStateParamIds[static_cast<std::size_t>(i)];
        double v = 0.0;
        std::memcpy(&v, defaults.data() + 4 + 8 * i, sizeof v);
        ASSERT_EQ(v, model::toNormalized(id, model::defaultPlainValue(id))) << "ID " << id;
    }
    ASSERT_EQ(fresh->setup(48000, 256), kResultOk);
    ASSERT_EQ(fresh->activate(true), kResultOk);
    ProcessRunner runner(*fresh, 256);
    runner.setParameter(kDryMix, 0.123456789);
    runner.process(nullptr, nullptr, nullptr, nullptr, 0);
    double automated = 0.0;
    const std::vector<char> afterAutomation = saved(*fresh);
    std::memcpy(&automated, afterAutomation.data() + 4 + 8 * model::stateIndexOf(kDryMix), sizeof automated);
    EXPECT_EQ(automated, 0.123456789);
}

// Every refused blob leaves the saved values and the engine's settings as they were:
// the algorithm the engine reports stays, and a second instance that never saw the
// refused blobs sounds the same.
TEST_F(ProcessorState, RefusedBlobsChangeNothing)
{
    auto twin = HostedPlugin::create(*module, error);
    ASSERT_TRUE(twin) << error;
    std::vector<double> values = distinctValues(0.11);
    values[static_cast<std::size_t>(model::stateIndexOf(kEasyAlgorithm))] = algorithmValue(7);
    values[static_cast<std::size_t>(model::stateIndexOf(kOSGlobal))] = 0.0;   // oversampling 1x
    values[static_cast<std::size_t>(model::stateIndexOf(kOSSat))] = 0.0;
    ASSERT_EQ(load(*plugin, stateBlob(values)), kResultOk);
    ASSERT_EQ(load(*twin, stateBlob(values)), kResultOk);
    const std::vector<char> before = saved(*plugin);

    std::vector<std::unique_ptr<ProcessRunner>> runners;
    for (HostedPlugin* p : {plugin.get(), twin.get()}) {
        ASSERT_EQ(p->setup(48000, 512), kResultOk);
        ASSERT_EQ(p->activate(true), kResultOk);
        runners.push_back(std::make_unique<ProcessRunner>(*p, 512));
    }
    std::vector<float> in(512), outL(512), outR(512), twinL(512), twinR(512);
    for (int i = 0; i < 512; ++i)
        in[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.05 * i));
    double algorithmInfo = -1.0;   // as last published
    const auto both = [&] {
        runners[0]->process(in.data(), in.data(), outL.data(), outR.data(), 512);
        runners[1]->process(in.data(), in.data(), twinL.data(), twinR.data(), 512);
        if (const double v = publishedValue(*runners[0], model::kParamAlgorithmInfo); v >= 0.0)
            algorithmInfo = v;
    };
    for (int b = 0; b < 4; ++b)
        both();
    ASSERT_DOUBLE_EQ(algorithmInfo, model::algorithmInfoToNorm(7));

    // Blobs whose every readable value would select algorithm 30 and silence everything.
    std::vector<double> other(model::kParamCount, 0.0);
    other[static_cast<std::size_t>(model::stateIndexOf(kEasyAlgorithm))] = algorithmValue(30);
    const auto with = [&other](std::size_t index, double value) {
        std::vector<double> v = other;
        v[index] = value;
        return stateBlob(v);
    };
    std::vector<char> shortBlob = stateBlob(other);
    shortBlob.pop_back();
    std::vector<char> random(4244);
    std::mt19937 rng(5);
    for (char& c : random)
        c = static_cast<char>(rng());
    std::vector<char> randomValues = stateBlob(other);
    for (std::size_t i = 4; i < randomValues.size(); ++i)
        randomValues[i] = static_cast<char>(rng());
    const std::size_t last = 4 + 8 * 400;   // one value has all exponent bits set: not finite
    randomValues[last + 7] = '\x7F';
    randomValues[last + 6] = static_cast<char>(randomValues[last + 6] | 0xF0);
    const struct
    {
        const char* what;
        std::vector<char> blob;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {'\x7a', 0, 0}},
        {"version 121", stateBlob(other, 121)},
        {"version -122", stateBlob(other, -122)},
        {"version only", stateBlob({})},
        {"4243 bytes", shortBlob},
        {"NaN at index 10", with(10, kNaN)},
        {"infinity last", with(529, kInf)},
        {"negative infinity first", with(0, -kInf)},
        {"random bytes", random},
        {"random values", randomValues},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(*plugin, c.blob), kResultFalse) << c.what;
        EXPECT_EQ(saved(*plugin), before) << c.what;
    }
    EXPECT_NE(plugin->component()->setState(nullptr), kResultOk);

    algorithmInfo = -1.0;
    for (int b = 0; b < 4; ++b) {
        both();
        ASSERT_EQ(outL, twinL) << b;
        ASSERT_EQ(outR, twinR) << b;
    }
    EXPECT_DOUBLE_EQ(algorithmInfo, model::algorithmInfoToNorm(7));
    plugin->activate(false);
    twin->activate(false);
}

// A state loaded while processing reads back at once and reaches the engine before its
// next block; while processing is stopped, at the next activation.
TEST_F(ProcessorState, LoadedStateReachesTheEngineAtTheNextBlock)
{
    ASSERT_EQ(plugin->setup(48000, 1600), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    ProcessRunner runner(*plugin, 1600);
    std::vector<float> in(1600, 0.1f), outL(1600), outR(1600);
    runner.process(in.data(), in.data(), outL.data(), outR.data(), 1600);
    const double initial = publishedValue(runner, model::kParamAlgorithmInfo);

    std::vector<double> values = distinctValues(0.2);
    values[static_cast<std::size_t>(model::stateIndexOf(kEasyAlgorithm))] = algorithmValue(21);
    const std::vector<char> blob = stateBlob(values);
    ASSERT_EQ(load(*plugin, blob), kResultOk);
    EXPECT_EQ(saved(*plugin), blob);   // before any block

    runner.process(in.data(), in.data(), outL.data(), outR.data(), 1600);
    EXPECT_DOUBLE_EQ(publishedValue(runner, model::kParamAlgorithmInfo), model::algorithmInfoToNorm(21));
    EXPECT_NE(initial, model::algorithmInfoToNorm(21));

    // The host's automation in the same block as the adoption wins over the state.
    values[static_cast<std::size_t>(model::stateIndexOf(kEasyAlgorithm))] = algorithmValue(3);
    ASSERT_EQ(load(*plugin, stateBlob(values)), kResultOk);
    runner.setParameter(kEasyAlgorithm, algorithmValue(4));
    runner.process(in.data(), in.data(), outL.data(), outR.data(), 1600);
    EXPECT_DOUBLE_EQ(publishedValue(runner, model::kParamAlgorithmInfo), model::algorithmInfoToNorm(4));

    // Stopped: taken at activation.
    ASSERT_EQ(plugin->activate(false), kResultOk);
    values[static_cast<std::size_t>(model::stateIndexOf(kEasyAlgorithm))] = algorithmValue(40);
    ASSERT_EQ(load(*plugin, stateBlob(values)), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    runner.process(in.data(), in.data(), outL.data(), outR.data(), 1600);
    EXPECT_DOUBLE_EQ(publishedValue(runner, model::kParamAlgorithmInfo), model::algorithmInfoToNorm(40));
    plugin->activate(false);
}

// States loaded on one thread while another runs the blocks: each reads back at once,
// and the engine only ever reports the algorithm of a state that was loaded.
TEST_F(ProcessorState, LoadingWhileTheAudioThreadRuns)
{
    ASSERT_EQ(plugin->setup(48000, 64), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    std::vector<std::vector<char>> blobs;
    for (int algorithm : {5, 9}) {
        std::vector<double> values = distinctValues(0.05 * algorithm);
        values[static_cast<std::size_t>(model::stateIndexOf(kEasyAlgorithm))] = algorithmValue(algorithm);
        values[static_cast<std::size_t>(model::stateIndexOf(kLoCpu))] = 0.0;
        blobs.push_back(stateBlob(values));
    }
    ASSERT_EQ(load(*plugin, blobs[0]), kResultOk);

    std::atomic<bool> stop{false};
    std::atomic<int> foreign{0}, blocks{0};
    std::thread audio([&] {
        ProcessRunner runner(*plugin, 64);
        std::vector<float> in(64, 0.2f), outL(64), outR(64);
        while (!stop.load()) {
            runner.process(in.data(), in.data(), outL.data(), outR.data(), 64);
            const double info = publishedValue(runner, model::kParamAlgorithmInfo);
            if (info >= 0.0 && info != model::algorithmInfoToNorm(5) && info != model::algorithmInfoToNorm(9))
                foreign.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    for (int k = 0; k < 2000 || blocks.load() < 2000; ++k) {
        ASSERT_EQ(load(*plugin, blobs[static_cast<std::size_t>(k % 2)]), kResultOk);
        ASSERT_EQ(saved(*plugin), blobs[static_cast<std::size_t>(k % 2)]);   // at once, whatever the audio thread does
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(foreign.load(), 0);
    plugin->activate(false);
}
