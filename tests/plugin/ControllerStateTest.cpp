// The controller follows the processor: the saved state blob, and the reply messages
// that fill the display parameters.
#include "ControllerTestSupport.h"

#include "core/DisplayParamIds.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

// Non-finite values used to corrupt blobs and reply frames.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A distinct value for every state index.
std::vector<double> stateValues(double seed)
{
    // One value per state index, in state order.
    std::vector<double> values(vst3::kParamCount);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::fmod(seed + 0.6180339887 * static_cast<double>(i), 1.0);
    return values;
}

// A stream that hands out at most a few bytes per read, as IBStream allows.
class TrickleStream : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    // Caps every read at 7 bytes and returns whatever the base read returns, so a reader that
    // assumes one read fills its request gets wrong values.
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        return MemoryStream::read(buffer, std::min<int32>(numBytes, 7), numBytesRead);
    }
};

}   // namespace

class ControllerState : public ControllerFixture
{
protected:
    // Wraps the blob in a memory stream, hands it to setComponentState and returns the result.
    tresult load(std::vector<char> blob)
    {
        auto stream = owned(new MemoryStream(std::move(blob)));
        return controller->setComponentState(stream);
    }

    // The controller's normalized values for every state parameter, in state order, so whole
    // states can be compared at once.
    std::vector<double> current() const
    {
        std::vector<double> values;
        for (const std::uint32_t id : vst3::kStateParamIds)
            values.push_back(controller->getParamNormalized(id));
        return values;
    }
};

TEST_F(ControllerState, StateBlobSetsEveryParameter)
{
    std::vector<double> values = stateValues(0.1);
    values[3] = 1.7;    // read as 1
    values[4] = -0.2;   // read as 0
    const std::vector<char> blob = stateBlob(values);
    // 530 values of 8 bytes each make 4240 bytes; the other 4 bytes hold the version, which the
    // refused-blob test varies.
    ASSERT_EQ(blob.size(), 4244u);
    ASSERT_EQ(load(blob), kResultOk);

    std::vector<double> expected = values;
    expected[3] = 1.0;
    expected[4] = 0.0;
    // Exact equality: every in-range double must arrive unchanged, and only the two out-of-range
    // ones are clamped.
    EXPECT_EQ(current(), expected);
    // Display parameters are not part of the state.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(vst3::kParamScopeCorrelation), 1.0);

    // A stream that delivers the blob in small pieces reads the same, and bytes after the
    // values are ignored.
    std::vector<char> longer = stateBlob(stateValues(0.3));
    longer.insert(longer.end(), 16, '\x7f');
    // TrickleStream hands out at most 7 bytes per read, so the header and nearly every value
    // arrive over several reads.
    ASSERT_EQ(controller->setComponentState(owned(new TrickleStream(longer))), kResultOk);
    EXPECT_EQ(current(), stateValues(0.3));
}

TEST_F(ControllerState, RefusedBlobChangesNothing)
{
    // A known state to compare against after each refusal.
    ASSERT_EQ(load(stateBlob(stateValues(0.2))), kResultOk);
    const std::vector<double> before = current();

    const std::vector<double> other = stateValues(0.7);
    // A valid blob of the other values with one slot replaced, for corrupting a single index.
    const auto withValue = [&other](std::size_t index, double value) {
        std::vector<double> v = other;
        v[index] = value;
        return stateBlob(v);
    };
    std::vector<char> shortBlob = stateBlob(other);
    // Dropping the last byte leaves the final value incomplete.
    shortBlob.pop_back();
    std::vector<char> headerOnly = stateBlob({});

    const struct
    {
        const char* what;
        std::vector<char> blob;
    } cases[] = {
        {"empty stream", {}},
        {"version 121", stateBlob(other, 121)},
        {"version only", headerOnly},
        {"one byte short", shortBlob},
        {"NaN at index 10", withValue(10, kNaN)},
        {"infinity at the last index", withValue(529, kInf)},
        {"negative infinity first", withValue(0, -kInf)},
    };
    // Each refusal must return kResultFalse and leave all values at the baseline. With NaN at
    // index 10 or infinity at index 529, the indices before the bad one would already differ if
    // values were applied while reading, so the whole blob must be checked before anything is set.
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.blob), kResultFalse) << c.what;
        EXPECT_EQ(current(), before) << c.what;
    }
    // A null stream is refused the same way.
    EXPECT_EQ(controller->setComponentState(nullptr), kResultFalse);
    EXPECT_EQ(current(), before);
}

using ControllerReplies = ControllerFixture;

TEST_F(ControllerReplies, MeterFrameWritesMidAndSidePeaksOnANewTick)
{
    const auto mid = [this] { return controller->getParamNormalized(vst3::kParamOutputMidPeak); };
    const auto side = [this] { return controller->getParamNormalized(vst3::kParamOutputSidePeak); };

    // Tick 0 is where the controller starts: nothing new.
    EXPECT_EQ(connection->notify(meterFrameMessage(0, 0.4, 0.3)), kResultOk);
    // Mid stays at its default of 0.
    EXPECT_EQ(mid(), 0.0);

    EXPECT_EQ(connection->notify(meterFrameMessage(2, 0.4, 1.5)), kResultOk);
    EXPECT_DOUBLE_EQ(mid(), 0.4);
    // A side level of 1.5 is clamped to 1.
    EXPECT_DOUBLE_EQ(side(), 1.0);

    // The same tick again changes nothing.
    EXPECT_EQ(connection->notify(meterFrameMessage(2, 0.9, 0.9)), kResultOk);
    EXPECT_DOUBLE_EQ(mid(), 0.4);

    // Only the low 32 bits of the tick count.
    EXPECT_EQ(connection->notify(meterFrameMessage((std::int64_t{1} << 32) + 2, 0.9, 0.9)), kResultOk);
    // (1 << 32) + 2 keeps only 2 in its low 32 bits, which is the tick already seen, so this frame
    // is ignored too.
    EXPECT_DOUBLE_EQ(mid(), 0.4);

    // Malformed frames are refused and change nothing.
    EXPECT_EQ(connection->notify(meterFrameMessage(4, kNaN, 0.1)), kResultFalse);
    EXPECT_EQ(connection->notify(meterFrameMessage(4, 0.1, kInf)), kResultFalse);
    auto noSide = makeMessage("Dovidar.OutputMeters.Frame");
    noSide->getAttributes()->setInt("Tick", 4);
    noSide->getAttributes()->setFloat("Mid", 0.1);
    // A frame without "Side" is refused as a whole, even though its "Mid" is valid.
    EXPECT_EQ(connection->notify(noSide), kResultFalse);
    EXPECT_DOUBLE_EQ(mid(), 0.4);
    EXPECT_DOUBLE_EQ(side(), 1.0);

    EXPECT_EQ(connection->notify(meterFrameMessage(4, -0.5, 0.25)), kResultOk);
    // A negative level is clamped to 0, and a valid side level is taken as it is.
    EXPECT_DOUBLE_EQ(mid(), 0.0);
    EXPECT_DOUBLE_EQ(side(), 0.25);
}

TEST_F(ControllerReplies, AnalyzerFrameFillsWaveformsBandsAndFormat)
{
    // The frame layout: 128 mid wave values, 128 side wave values, then 32 values each for the
    // band, mid band and side band rows, then the window, spectrum top and sample rate at indices
    // 352, 353 and 354.
    std::vector<float> frame(355);
    for (int i = 0; i < 128; ++i) {
        frame[static_cast<std::size_t>(i)] = static_cast<float>(i) / 256.0f;           // mid RMS
        frame[static_cast<std::size_t>(128 + i)] = static_cast<float>(i) / 512.0f;     // side RMS
    }
    for (int i = 0; i < 32; ++i) {
        frame[static_cast<std::size_t>(256 + i)] = static_cast<float>(i) / 32.0f;
        frame[static_cast<std::size_t>(288 + i)] = static_cast<float>(i) / 64.0f;
        frame[static_cast<std::size_t>(320 + i)] = static_cast<float>(i) / 128.0f;
    }
    // Index 300 is mid band 12, parameter 5340, which is why the loop below skips i == 12 and
    // checks 5340 for 1 instead.
    frame[300] = 7.0f;                      // clamped to 1
    frame[352] = 4096000.0f / 32000.0f;     // 128 ms window at 32 kHz
    frame[353] = 16000.0f;
    frame[354] = 32000.0f;
    frame[40] = std::numeric_limits<float>::quiet_NaN();   // skips only 5040
    ASSERT_EQ(connection->notify(analyzerFrameMessage(frame)), kResultOk);

    const auto value = [this](Vst::ParamID id) { return controller->getParamNormalized(id); };
    for (int i = 0; i < 128; ++i) {
        if (i != 40) {
            // Wave values are stored as 0.5 + 0.5 * x, so frame[64] = 0.25 gives 0.625.
            EXPECT_NEAR(value(vst3::kParamOutputWave + i), 0.5 + 0.5 * frame[static_cast<std::size_t>(i)], 1e-7) << i;
        }
        EXPECT_NEAR(value(vst3::kParamOutputSideWave + i), 0.5 + 0.5 * frame[static_cast<std::size_t>(128 + i)], 1e-7)
            << i;
    }
    EXPECT_DOUBLE_EQ(value(5040), 0.5);   // untouched default
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(value(vst3::kParamOutputBand + i), frame[static_cast<std::size_t>(256 + i)], 1e-7) << i;
        EXPECT_NEAR(value(vst3::kParamOutputSideBand + i), frame[static_cast<std::size_t>(320 + i)], 1e-7) << i;
        if (i != 12) {
            EXPECT_NEAR(value(vst3::kParamOutputMidBand + i), frame[static_cast<std::size_t>(288 + i)], 1e-7) << i;
        }
    }
    EXPECT_DOUBLE_EQ(value(5340), 1.0);
    // The window carried in seconds stays below 1 even at low rates (128 ms -> 0.128).
    EXPECT_NEAR(value(vst3::kParamOutputWindow), 0.128, 1e-7);
    EXPECT_NEAR(value(vst3::kParamOutputSpectrumTop), 0.8, 1e-7);
    // The analyzer rate is stored divided by 384000, so 32000 gives about 0.0833.
    EXPECT_NEAR(value(vst3::kParamAnalyzerSampleRate), 32000.0 / 384000.0, 1e-7);

    // At 8 kHz the window is 512 ms and still distinct from 100 ms.
    frame[352] = 512.0f;
    ASSERT_EQ(connection->notify(analyzerFrameMessage(frame)), kResultOk);
    EXPECT_NEAR(value(vst3::kParamOutputWindow), 0.512, 1e-7);

    // Frames of the wrong size are refused and write nothing.
    std::vector<float> changed(355, 0.25f);
    for (const std::size_t floats : {354u, 356u}) {
        // The vector shrinks to 354 floats and then grows to 356; both sizes are refused, and 5001
        // keeps the value from the last accepted frame.
        changed.resize(floats, 0.25f);
        EXPECT_EQ(connection->notify(analyzerFrameMessage(changed)), kResultFalse) << floats;
        EXPECT_NEAR(value(5001), 0.5 + 0.5 * frame[1], 1e-7);
    }
    auto oddSize = makeMessage("Dovidar.Analyzer.Frame");
    // 1419 bytes is one short of 355 floats and is not a whole number of floats.
    const std::vector<unsigned char> bytes(1419, 0);
    oddSize->getAttributes()->setBinary("Frame", bytes.data(), 1419);
    EXPECT_EQ(connection->notify(oddSize), kResultFalse);
    EXPECT_EQ(connection->notify(makeMessage("Dovidar.Analyzer.Frame")), kResultFalse);   // no "Frame"
    EXPECT_NEAR(value(5001), 0.5 + 0.5 * frame[1], 1e-7);
}

TEST_F(ControllerReplies, ReverbLevelsApplyWhateverTheyCarry)
{
    const auto value = [this](Vst::ParamID id) { return controller->getParamNormalized(id); };

    auto full = makeMessage("Dovidar.Reverb.Levels");
    full->getAttributes()->setFloat("A", 0.25);
    full->getAttributes()->setFloat("B", 1.5);
    full->getAttributes()->setFloat("Tempo", 120.0);
    // The tick wraps every 65536 and is stored divided by 65535, so 65538 leaves 2, giving 2 /
    // 65535. A tempo of 120 is stored as 0.12, and B of 1.5 is clamped to 1.
    full->getAttributes()->setInt("Tick", 65535 + 3);
    EXPECT_EQ(connection->notify(full), kResultOk);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbAActivity), 0.25);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbBActivity), 1.0);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbHostTempo), 0.12);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbActivityTick), 2.0 / 65535.0);

    // Only "Tick": the tick wraps every 65536, the rest stays.
    auto tickOnly = makeMessage("Dovidar.Reverb.Levels");
    tickOnly->getAttributes()->setInt("Tick", 65536);
    EXPECT_EQ(connection->notify(tickOnly), kResultOk);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbActivityTick), 0.0);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbAActivity), 0.25);

    // A fast tempo clamps, non-finite levels are skipped.
    auto odd = makeMessage("Dovidar.Reverb.Levels");
    // 1200 would be stored as 1.2, so it clamps to 1.
    odd->getAttributes()->setFloat("Tempo", 1200.0);
    odd->getAttributes()->setFloat("A", kNaN);
    odd->getAttributes()->setFloat("B", -kInf);
    EXPECT_EQ(connection->notify(odd), kResultOk);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbHostTempo), 1.0);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbAActivity), 0.25);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbBActivity), 1.0);

    // A message with no attributes is accepted and changes nothing.
    EXPECT_EQ(connection->notify(makeMessage("Dovidar.Reverb.Levels")), kResultOk);
    EXPECT_DOUBLE_EQ(value(vst3::kParamReverbHostTempo), 1.0);
}

TEST_F(ControllerReplies, RepliesDoNotReachTheHost)
{
    // Clears the handler's recorded edits, so any edit counted afterwards comes from the three
    // replies below.
    plugin->handler().edits.clear();
    connection->notify(meterFrameMessage(6, 0.5, 0.5));
    auto levels = makeMessage("Dovidar.Reverb.Levels");
    levels->getAttributes()->setFloat("A", 0.5);
    connection->notify(levels);
    connection->notify(analyzerFrameMessage(std::vector<float>(355, 0.1f)));
    // Replies only update display values inside the controller; none of them reaches the host as
    // an edit.
    EXPECT_TRUE(plugin->handler().edits.empty());

    // Unknown and bare messages go to the SDK's own handling and change nothing.
    EXPECT_NE(connection->notify(makeMessage("Dovidar.Unknown")), kResultOk);
    EXPECT_NE(connection->notify(nullptr), kResultOk);
}
