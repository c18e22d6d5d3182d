// The five Easy macros: a move changes exactly the parameters of the active modules, each by
// its weight times the scaled change of the macro.
#include "EasyLayerFixture.h"

#include "core/ProcessorState.h"

#include <atomic>
#include <map>
#include <thread>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using Weights = std::map<Vst::ParamID, double>;

class EasyMacros : public EasyLayerFixture
{
protected:
    // Every module on, every parameter at 0.5, the macros cached at 0.5, "Algorithm Amount"
    // full, "Random Amount" half, algorithm 14 (intensity 0.75 x 0.75).
    void SetUp() override
    {
        EasyLayerFixture::SetUp();
        reset();
    }
    void reset()
    {
        for (const auto id : kStateParamIds)
            if (!findParamDesc(id).isToggle)
                set(id, 0.5);
        everyModuleOn();
        set(99, 1.0);
        setPlain(86, 14.0);
        edit(85, 1.0);   // refreshes the macro cache
    }

    static constexpr double kIntensity = 0.75 * 0.75;

    // Moves a macro by +0.2 (a change of 0.1 at the normal mode factor 0.5) and checks that
    // exactly the weighted parameters moved, each by its weight x 0.1.
    void expectMove(Vst::ParamID macro, const Weights& weights)
    {
        reset();
        const auto before = values();
        handler->edits.clear();
        edit(macro, 0.7);
        std::set<Vst::ParamID> expected{macro};
        for (const auto& [id, w] : weights) {
            expected.insert(id);
            EXPECT_NEAR(value(id), 0.5 + w * 0.1, 1e-12) << "macro " << macro << " parameter " << id;
        }
        auto changed = changedSince(before);
        changed.erase(6032);   // follows a moved "Reverb PreDelay"
        EXPECT_EQ(changed, expected) << "macro " << macro;
        expectWellFormedGestures(macro);
    }
};

}   // namespace

TEST_F(EasyMacros, EachMacroMovesItsParametersByTheirWeights)
{
    expectMove(87, {{29, 0.35},  {30, 0.35},  {31, 0.35},  {228, 0.5},  {150, 0.5},  {152, 0.5},  {119, 0.5},
                    {191, 0.5},  {2, 0.5},    {3, 0.5},    {4, 0.45},   {5, 0.45},   {62, 0.5},   {59, 0.5},
                    {104, 0.6},  {393, 0.6},  {102, 0.6},  {213, 0.5},  {218, 0.5},  {223, 0.5},  {167, 0.5},
                    {171, 0.5},  {175, 0.5},  {58, 0.5},   {414, 0.9},  {406, 0.5},  {408, 0.5},  {423, 0.5},
                    {428, 0.5},  {436, 0.5},  {355, 0.35}, {361, 0.35}, {391, 0.35}, {136, 0.35}, {369, 0.3},
                    {160, 0.25}, {159, 0.25}});

    const double o = kIntensity;
    expectMove(88, {{29, 0.6 * o},   {30, 0.2 * o},   {31, 0.15 * o},  {6, 0.18 * o},   {7, 0.22 * o},
                    {12, 0.2 * o},   {13, 0.25 * o},  {16, 0.3 * o},   {17, 0.35 * o},  {21, 0.2 * o},
                    {22, 0.25 * o},  {27, 0.3 * o},   {121, 0.55 * o}, {132, 0.55 * o}, {123, 0.55 * o},
                    {116, 0.55 * o}, {117, 0.05 * o}, {149, 0.15 * o}, {192, 0.55 * o}, {193, 0.55 * o},
                    {194, 0.08 * o}, {227, 0.4 * o},  {238, 0.4 * o},  {6047, 0.1 * o}, {112, 0.35 * o},
                    {109, 0.35 * o}, {241, 0.1 * o},  {405, 0.25},     {409, 0.4},      {422, 0.25},
                    {430, 0.5}});
    EXPECT_NEAR(plain(6032), plain(117), 1e-6);

    expectMove(89, {{75, 0.4},  {76, 0.4},  {71, 0.4},  {72, 0.4},  {73, 0.3},  {262, 0.4},  {261, 0.4},
                    {6044, 0.6}, {140, 0.4}, {122, 0.4}, {145, 0.4}, {197, 0.4}, {411, 0.4},  {257, 0.4},
                    {258, 0.4}, {268, 0.4}, {269, 0.4}, {267, 0.4}, {355, 0.35}, {361, 0.35}, {391, 0.35},
                    {136, 0.35}});

    const double t = 0.35 / 3.0;
    expectMove(90, {{48, -0.35},   {49, -0.1},    {50, 0.15},    {51, 0.35},    {6036, -0.35}, {6037, -0.21},
                    {6038, -0.07}, {6039, 0.07},  {6040, 0.21},  {6041, 0.35},  {54, -0.35},   {6104, -0.35},
                    {55, -t},      {6105, -t},    {56, t},       {6106, t},     {57, 0.35},    {6107, 0.35},
                    {125, -0.4},   {128, -0.25},  {131, 0.25},   {196, -0.4},   {6122, -0.25}, {6125, 0.25},
                    {6048, -0.4},  {208, 0.4},    {6061, 0.25},  {6130, 0.25},  {6066, 0.25}});

    // "Easy Chaos" combines Space (scaled by 1.7 x "Random Amount") and Motion (1.4 x), and
    // the slice, sketcher, colour and dynamics groups; nothing of Mass's own or Colour's own.
    reset();
    edit(91, 0.7);
    const double chaosSpace = 1.7 * 0.5 * kIntensity;
    const double chaosMotion = 1.4 * 0.5;
    for (const auto& [id, w] : Weights{{29, 0.6 * chaosSpace}, {121, 0.55 * chaosSpace}, {75, 0.4 * chaosMotion},
                                       {6044, 0.6 * chaosMotion}, {414, 0.5}, {405, 0.25}, {411, 0.4},
                                       {208, 0.4}, {6061, 0.25}, {355, 0.35}, {160, 0.25}, {228, 0.0}, {48, 0.0}})
        EXPECT_NEAR(value(id), 0.5 + w * 0.1, 1e-12) << "Easy Chaos, parameter " << id;
}

TEST_F(EasyMacros, MovesFollowTheModeTheCacheAndTheLimits)
{
    // Easy Mode off: only the cache follows; back on, only the change from there applies.
    edit(85, 0.0);
    edit(87, 0.9);
    EXPECT_EQ(value(29), 0.5);
    edit(85, 1.0);
    edit(87, 0.8);
    EXPECT_NEAR(value(29), 0.5 - 0.35 * 0.05, 1e-12);

    // A move below 1e-9 does nothing; with "Algorithm Amount" at 0 nothing reaches the host.
    auto before = values();
    edit(87, 0.8 + 5e-10);
    EXPECT_EQ(changedSince(before), (std::set<Vst::ParamID>{87}));
    set(99, 0.0);
    before = values();
    handler->edits.clear();
    edit(87, 0.2);
    EXPECT_EQ(changedSince(before), (std::set<Vst::ParamID>{87}));
    EXPECT_EQ(handler->edits.size(), 3u);
    set(99, 1.0);

    // Micro Blast scales a move by 0.2 and Dead Space by 1 (instead of 0.5).
    set(237, 1.0);
    edit(87, 0.4);
    EXPECT_NEAR(value(29), 0.4825 + 0.35 * 0.2 * 0.2, 1e-12);
    set(237, 0.0);
    set(100, 1.0);
    edit(87, 0.5);
    EXPECT_NEAR(value(29), 0.4965 + 0.35 * 0.1, 1e-12);
    set(100, 0.0);

    // Values clamp at 1, and moving back does not restore what was clamped.
    set(2, 0.98);
    edit(87, 1.0);
    EXPECT_EQ(value(2), 1.0);
    edit(87, 0.5);
    EXPECT_NEAR(value(2), 1.0 - 0.5 * 0.25, 1e-12);

    // A synced delay is not moved; a free one is never pushed into the tempo steps.
    setPlain(7, -2.0);
    set(6, 0.77);
    const double synced = value(7);
    edit(88, 0.0);
    edit(88, 1.0);
    EXPECT_EQ(value(7), synced);
    EXPECT_LT(value(6), kSyncSplit);
    EXPECT_GT(plain(6), 100.0);
}

TEST_F(EasyMacros, VoicesParametersKeepTheirLocks)
{
    // "Voices FX Lock" protects the distortion and body values; the voice levels still move.
    set(6151, 1.0);
    edit(90, 0.9);
    EXPECT_EQ(value(6061), 0.5);
    EXPECT_EQ(value(6130), 0.5);
    EXPECT_EQ(value(6066), 0.5);
    EXPECT_NEAR(value(208), 0.5 + 0.4 * 0.2, 1e-12);
    handler->edits.clear();
    edit(87, 0.9);
    EXPECT_NEAR(value(213), 0.5 + 0.5 * 0.2, 1e-12);
    expectWellFormedGestures(87);

    // "Forge Voices Lock" keeps every Voices value where it is.
    set(6151, 0.0);
    set(248, 1.0);
    const auto before = values();
    edit(87, 0.3);
    edit(90, 0.3);
    for (const Vst::ParamID id : {213u, 218u, 223u, 6061u, 6130u, 6066u})
        EXPECT_EQ(value(id), before[static_cast<std::size_t>(stateIndexOf(id))]) << id;
}

TEST_F(EasyMacros, AProjectLoadedOnAWorkerWhileTheUserMovesMacrosIsWhatTheNextEditStartsFrom)
{
    // Two projects: "Easy Mass" at 0.2 with "Spatial On" off (its switches kept as 0101 in
    // 6045), and at 0.8 with "Spatial On" on.
    auto project = [&](double mass, bool spatialOn) {
        StateValues state{};
        const auto now = values();
        std::copy(now.begin(), now.end(), state.begin());
        state[static_cast<std::size_t>(stateIndexOf(87))] = mass;
        state[static_cast<std::size_t>(stateIndexOf(249))] = spatialOn ? 1.0 : 0.0;
        state[static_cast<std::size_t>(stateIndexOf(6045))] = toNormalized(6045, 5.0);
        for (const Vst::ParamID id : {6042u, 6043u, 441u, 442u})
            state[static_cast<std::size_t>(stateIndexOf(id))] = spatialOn ? 1.0 : 0.0;
        StateBlob blob{};
        encodeProcessorState(state, blob);
        return std::vector<char>(blob.begin(), blob.end());
    };
    const auto quiet = project(0.2, false), busy = project(0.8, true);
    auto load = [&](const std::vector<char>& bytes) {
        IPtr<MemoryStream> stream = owned(new MemoryStream(bytes));
        EXPECT_EQ(controller->setComponentState(stream), kResultOk);
    };

    // The host loads again and again on a worker thread while the user moves "Easy Mass"
    // and switches "Spatial On".
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread worker([&] {
        while (!stop)
            load(loads++ % 2 ? busy : quiet);
    });
    for (int step = 0; step < 400 || loads < 20; ++step) {
        edit(87, (step % 10) / 10.0);
        if (step % 25 == 0)
            edit(249, step % 50 ? 1.0 : 0.0);
    }
    stop = true;
    worker.join();

    // The last project, loaded on the worker: the next move of "Easy Mass" starts from its
    // 0.2, and switching "Spatial On" on brings back the switches it kept.
    std::thread([&] { load(quiet); }).join();
    const double reverbB = value(191);
    edit(87, 0.3);
    EXPECT_NEAR(value(191), reverbB + 0.5 * 0.5 * 0.1, 1e-12);
    edit(249, 1.0);
    EXPECT_EQ(value(6042), 1.0);
    EXPECT_EQ(value(6043), 0.0);
    EXPECT_EQ(value(441), 1.0);
    EXPECT_EQ(value(442), 0.0);
}
