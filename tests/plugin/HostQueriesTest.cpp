// What a host asks the plug-in before and between blocks, through the built bundle:
// bus descriptions and arrangements at and beyond the valid indices, bus activation in
// every order, unit and program queries, interfaces the plug-in does not have, every
// parameter's description, conversions and texts with values and strings no host
// should send.
#include "HostDriving.h"
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstpresetkeys.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

const int32 kBadIndices[] = {-1, INT32_MIN, INT32_MAX};

class HostQueries : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        component = plugin->component();
        controller = plugin->controller();
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
};

}   // namespace

// Every bus describes itself the same way through its info and its arrangement; indices
// and media types that do not exist are refused.
TEST_F(HostQueries, BusesDescribeThemselvesConsistently)
{
    struct Bus
    {
        Vst::MediaType type;
        Vst::BusDirection direction;
        const char* name;
        Vst::BusType busType;
        int32 channels;
    };
    const Bus buses[] = {
        {Vst::kAudio, Vst::kInput, "Input", Vst::kMain, 2},
        {Vst::kAudio, Vst::kInput, "Comp1 Sidechain", Vst::kAux, 2},
        {Vst::kAudio, Vst::kInput, "Comp2 Vocal Input SC", Vst::kAux, 2},
        {Vst::kAudio, Vst::kInput, "Comp3 Reverb SC", Vst::kAux, 2},
        {Vst::kAudio, Vst::kOutput, "Output", Vst::kMain, 2},
        {Vst::kEvent, Vst::kInput, "MIDI Input", Vst::kMain, 16},
    };
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 4);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(component->getBusCount(Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ(component->getBusCount(Vst::kEvent, Vst::kOutput), 0);
    int32 index[2][2] = {};
    for (const Bus& bus : buses) {
        SCOPED_TRACE(bus.name);
        const int32 i = index[bus.type][bus.direction]++;
        for (int twice = 0; twice < 2; ++twice) {
            Vst::BusInfo info{};
            ASSERT_EQ(component->getBusInfo(bus.type, bus.direction, i, info), kResultOk);
            EXPECT_EQ(info.mediaType, bus.type);
            EXPECT_EQ(info.direction, bus.direction);
            EXPECT_EQ(toUtf8(info.name), bus.name);
            EXPECT_EQ(info.busType, bus.busType);
            EXPECT_EQ(info.channelCount, bus.channels);
            EXPECT_EQ(info.flags, static_cast<uint32>(Vst::BusInfo::kDefaultActive));
        }
        if (bus.type == Vst::kAudio) {
            Vst::SpeakerArrangement arrangement = 0;
            ASSERT_EQ(plugin->processor()->getBusArrangement(bus.direction, i, arrangement), kResultOk);
            EXPECT_EQ(Vst::SpeakerArr::getChannelCount(arrangement), bus.channels);
        }
    }

    // A mono main input and sidechain show one channel in their info too; a refused
    // arrangement changes nothing.
    Vst::SpeakerArrangement ins[] = {Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono};
    Vst::SpeakerArrangement outs[] = {Vst::SpeakerArr::kStereo};
    ASSERT_EQ(plugin->processor()->setBusArrangements(ins, 3, outs, 1), kResultOk);
    Vst::SpeakerArrangement surround[] = {Vst::SpeakerArr::k51};
    EXPECT_NE(plugin->processor()->setBusArrangements(surround, 1, outs, 1), kResultOk);
    EXPECT_NE(plugin->processor()->setBusArrangements(nullptr, 2, outs, 1), kResultOk);
    EXPECT_NE(plugin->processor()->setBusArrangements(ins, 1, nullptr, 1), kResultOk);
    for (int32 i = 0; i < 4; ++i) {
        Vst::BusInfo info{};
        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ(component->getBusInfo(Vst::kAudio, Vst::kInput, i, info), kResultOk);
        ASSERT_EQ(plugin->processor()->getBusArrangement(Vst::kInput, i, arrangement), kResultOk);
        EXPECT_EQ(info.channelCount, i == 0 || i == 2 ? 1 : 2) << i;
        EXPECT_EQ(Vst::SpeakerArr::getChannelCount(arrangement), info.channelCount) << i;
    }

    // Beyond the buses.
    for (const Bus& bus : buses) {
        const int32 count = component->getBusCount(bus.type, bus.direction);
        for (const int32 i : {count, count + 1, kBadIndices[0], kBadIndices[1], kBadIndices[2]}) {
            SCOPED_TRACE(std::string(bus.name) + ", index " + std::to_string(i));
            Vst::BusInfo info{};
            EXPECT_NE(component->getBusInfo(bus.type, bus.direction, i, info), kResultOk);
            EXPECT_NE(component->activateBus(bus.type, bus.direction, i, true), kResultOk);
            Vst::SpeakerArrangement arrangement = 0;
            if (bus.type == Vst::kAudio) {
                EXPECT_NE(plugin->processor()->getBusArrangement(bus.direction, i, arrangement), kResultOk);
            }
        }
    }
    for (const int32 type : {2, -1, 1000}) {
        Vst::BusInfo info{};
        EXPECT_EQ(component->getBusCount(type, Vst::kInput), 0) << type;
        EXPECT_NE(component->getBusInfo(type, Vst::kInput, 0, info), kResultOk) << type;
        EXPECT_NE(component->activateBus(type, Vst::kInput, 0, true), kResultOk) << type;
    }
    Vst::RoutingInfo in{Vst::kAudio, 0, 0}, out{};
    component->getRoutingInfo(in, out);   // answers or not, without harm
}

// The host switches buses on and off in every order, while the plug-in is inactive, and
// processes in between: the vocal sidechain, which here is the dry path's source, is
// heard exactly while its bus is active, whatever else is on.
TEST_F(HostQueries, BusesActivateInEveryOrder)
{
    const int n = 512;
    std::vector<float> silence(n, 0.0f), vocal(n), outL(n), outR(n);
    for (int i = 0; i < n; ++i)
        vocal[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.05 * i));
    struct Switch
    {
        Vst::MediaType type;
        Vst::BusDirection direction;
        int32 index;
    };
    const Switch switches[] = {{Vst::kAudio, Vst::kInput, 0}, {Vst::kAudio, Vst::kInput, 1},
                               {Vst::kAudio, Vst::kInput, 2}, {Vst::kAudio, Vst::kInput, 3},
                               {Vst::kAudio, Vst::kOutput, 0}, {Vst::kEvent, Vst::kInput, 0}};
    ASSERT_EQ(plugin->setup(48000, n), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    ProcessRunner runner(*plugin, n);
    setPlain(runner, {{kVocINHostAux2Source, 1}, {kMicroOn, 0}});
    runner.process(nullptr, nullptr, nullptr, nullptr, 0);
    for (int s = 1; s <= 3; ++s)
        runner.setSidechain(s, vocal.data(), vocal.data());

    // A Gray code: one bus switched per step, through all 64 combinations, twice, so that
    // every bus is switched on and off from every combination of the others.
    unsigned active = 0x3F;
    for (unsigned step = 1; step <= 126; ++step) {
        const auto bit = static_cast<unsigned>(__builtin_ctz((step - 1) % 63 + 1));
        active ^= 1u << bit;
        const Switch& s = switches[bit];
        ASSERT_EQ(plugin->activate(false), kResultOk);
        ASSERT_EQ(component->activateBus(s.type, s.direction, s.index, (active >> bit) & 1u), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        ASSERT_EQ(runner.process(silence.data(), silence.data(), outL.data(), outR.data(), n), kResultOk);
        float peak = 0.0f;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
            peak = std::max(peak, std::max(std::fabs(outL[i]), std::fabs(outR[i])));
        }
        if ((active >> 2) & 1u)
            EXPECT_GT(peak, 0.1f) << "buses " << active;
        else
            EXPECT_EQ(peak, 0.0f) << "buses " << active;
    }
    plugin->activate(false);
}

// Unit and program queries, the controller's own state, views by unknown names and
// interfaces the plug-in does not have: sane answers, nothing thrown, nothing written
// where nothing exists.
TEST_F(HostQueries, UnitProgramAndInterfaceQueriesAnswerSanely)
{
    auto units = U::cast<Vst::IUnitInfo>(controller);
    ASSERT_TRUE(units);
    const int32 unitCount = units->getUnitCount();
    EXPECT_GE(unitCount, 0);
    std::set<Vst::UnitID> ids;
    for (int32 i = 0; i < unitCount; ++i) {
        Vst::UnitInfo info{};
        ASSERT_EQ(units->getUnitInfo(i, info), kResultOk) << i;
        EXPECT_TRUE(ids.insert(info.id).second) << "unit ID " << info.id << " twice";
    }
    for (const int32 i : {unitCount, unitCount + 1, kBadIndices[0], kBadIndices[1], kBadIndices[2]}) {
        Vst::UnitInfo info{};
        EXPECT_NE(units->getUnitInfo(i, info), kResultOk) << i;
    }
    // Every parameter belongs to the root unit or a unit that exists.
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_TRUE(info.unitId == Vst::kRootUnitId || ids.count(info.unitId)) << "ID " << info.id;
    }

    const int32 lists = units->getProgramListCount();
    EXPECT_GE(lists, 0);
    for (const int32 i : {lists, kBadIndices[0], kBadIndices[1], kBadIndices[2]}) {
        Vst::ProgramListInfo info{};
        EXPECT_NE(units->getProgramListInfo(i, info), kResultOk) << i;
    }
    if (lists == 0) {
        Vst::String128 text{};
        for (const int32 list : {0, -1, 12345}) {
            EXPECT_NE(units->getProgramName(list, 0, text), kResultOk);
            EXPECT_NE(units->getProgramInfo(list, 0, Vst::PresetAttributes::kName, text), kResultOk);
            EXPECT_NE(units->hasProgramPitchNames(list, 0), kResultTrue);
            EXPECT_NE(units->getProgramPitchName(list, 0, 60, text), kResultOk);
        }
        EXPECT_EQ(text[0], 0);
    }
    EXPECT_EQ(units->getSelectedUnit(), Vst::kRootUnitId);
    Vst::UnitID busUnit = 12345;
    units->getUnitByBus(Vst::kAudio, Vst::kInput, -1, -1, busUnit);
    EXPECT_NE(units->setUnitProgramData(0, 0, nullptr), kResultOk);

    // The controller keeps no state of its own beside the processor's: its own state calls
    // are answered without harm, whatever the stream holds.
    auto saved = owned(new MemoryStream());
    controller->getState(saved);
    auto garbage = owned(new MemoryStream(std::vector<char>(100, '\x7f')));
    controller->setState(garbage);
    controller->setState(nullptr);
    controller->getState(nullptr);
    EXPECT_EQ(controller->getParameterCount(), 914);

    // The tempo is the one piece of context the processor asks for.
    auto requirements = U::cast<Vst::IProcessContextRequirements>(component);
    ASSERT_TRUE(requirements);
    EXPECT_EQ(requirements->getProcessContextRequirements(),
              static_cast<uint32>(Vst::IProcessContextRequirements::kNeedTempo));

    // Views by any other name than "editor".
    for (const char* name : {"", "Editor", "editor ", "editorX", "parameters"}) {
        IPlugView* view = controller->createView(name);
        EXPECT_EQ(view, nullptr) << '"' << name << '"';
        if (view)
            view->release();
    }
    EXPECT_EQ(controller->createView(nullptr), nullptr);

    // An interface no one implements.
    const TUID unknown = INLINE_UID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    for (FUnknown* object : {static_cast<FUnknown*>(component), static_cast<FUnknown*>(controller)}) {
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->queryInterface(unknown, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
}

// Every parameter as a host scans it: found by every valid index and by no other, unique
// IDs a host can hold, sane flags, conversions that round-trip, and texts and values that
// stay sane for values and strings no host should send.
TEST_F(HostQueries, EveryParameterAnswersSanelyAtItsEdges)
{
    const int32 count = controller->getParameterCount();
    ASSERT_EQ(count, 914);
    for (const int32 i : {count, kBadIndices[0], kBadIndices[1], kBadIndices[2]}) {
        Vst::ParameterInfo info{};
        EXPECT_NE(controller->getParameterInfo(i, info), kResultOk) << i;
    }

    // Host strings: empty, blank, signs alone, numbers out of float range, non-finite
    // words, other scripts' digits, a surrogate pair and a string filling the buffer.
    std::vector<std::u16string> strings = {u"",  u" ",      u"-",   u"+.",  u"1e999", u"-1e999", u"nan", u"inf",
                                           u"-inf", u"\u0661\u0662", u"\U0001F3B5", u"0x10", u"1/0"};
    strings.push_back(std::u16string(127, u'9'));
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), -1.0, 2.0, -0.0};

    std::set<Vst::ParamID> seen;
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        const Vst::ParamID id = info.id;
        SCOPED_TRACE("ID " + std::to_string(id));
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_LT(id, 0x80000000u);
        EXPECT_FALSE(toUtf8(info.title).empty());
        EXPECT_GE(info.stepCount, 0);
        EXPECT_GE(info.defaultNormalizedValue, 0.0);
        EXPECT_LE(info.defaultNormalizedValue, 1.0);
        EXPECT_FALSE((info.flags & Vst::ParameterInfo::kCanAutomate) && (info.flags & Vst::ParameterInfo::kIsReadOnly));
        EXPECT_TRUE(!(info.flags & Vst::ParameterInfo::kIsList) || info.stepCount > 0);

        // normalized -> plain -> normalized lands in 0..1 on a value that converts to the
        // same plain value again.
        for (const double v : {0.0, 0.1, 0.5, 0.78, 0.9, 1.0}) {
            const double plain = controller->normalizedParamToPlain(id, v);
            const double back = controller->plainParamToNormalized(id, plain);
            ASSERT_TRUE(std::isfinite(plain) && back >= 0.0 && back <= 1.0) << v << " -> " << plain << " -> " << back;
            EXPECT_NEAR(controller->normalizedParamToPlain(id, back), plain, 1e-9 * std::max(1.0, std::fabs(plain)))
                << v;
            if (info.stepCount == 0) {
                EXPECT_NEAR(back, v, 1e-12);
            }
        }

        // Values out of range show a text; strings no host should send give a finite
        // value in 0..1 or are refused.
        for (const double v : odd) {
            Vst::String128 text{};
            EXPECT_EQ(controller->getParamStringByValue(id, v, text), kResultOk) << v;
            EXPECT_FALSE(toUtf8(text).empty()) << v;
        }
        EXPECT_NE(controller->getParamStringByValue(id, 0.5, nullptr), kResultOk);
        for (const std::u16string& s : strings) {
            Vst::String128 text{};
            std::copy(s.begin(), s.end(), text);
            Vst::ParamValue value = 0.25;
            if (controller->getParamValueByString(id, text, value) == kResultOk) {
                EXPECT_TRUE(value >= 0.0 && value <= 1.0) << "\"" << toUtf8(text) << "\" gives " << value;
            }
        }
        Vst::ParamValue untouched = 0.25;
        EXPECT_NE(controller->getParamValueByString(id, nullptr, untouched), kResultOk);
        EXPECT_EQ(untouched, 0.25);

        // A value no host should send leaves a value in 0..1.
        if (!(info.flags & Vst::ParameterInfo::kIsReadOnly)) {
            const double before = controller->getParamNormalized(id);
            for (const double v : odd) {
                controller->setParamNormalized(id, v);
                const double now = controller->getParamNormalized(id);
                EXPECT_TRUE(now >= 0.0 && now <= 1.0) << v << " left " << now;
            }
            controller->setParamNormalized(id, before);
        }
    }

    // IDs that are not parameters.
    for (const Vst::ParamID id : {302u, 5170u, 7000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE("ID " + std::to_string(id));
        Vst::String128 text{};
        Vst::ParamValue value = 0.25;
        EXPECT_NE(controller->getParamStringByValue(id, 0.5, text), kResultOk);
        std::copy_n(u"0.5", 4, text);
        EXPECT_NE(controller->getParamValueByString(id, text, value), kResultOk);
        EXPECT_NE(controller->setParamNormalized(id, 0.5), kResultOk);
        EXPECT_EQ(controller->getParamNormalized(id), 0.0);
        EXPECT_TRUE(std::isfinite(controller->normalizedParamToPlain(id, 0.5)));
        EXPECT_TRUE(std::isfinite(controller->plainParamToNormalized(id, 0.5)));
    }
}
