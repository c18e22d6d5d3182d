// Fuzz target for what the processor takes from outside besides audio: the saved
// state (setState) and the controller's messages (notify), interleaved with blocks of
// audio, parameter changes and note events, so that the replies come from real
// captures and publications. One processor lives for the whole run, prepared and
// active, connected to a peer that checks every reply it receives.
//
// Input: the first byte picks a mode.
//   0: the rest is a state stream, read in pieces of a size taken from the next byte;
//   1: a state of the right length and version whose values come from the input;
//   2: a sequence of operations (messages with arbitrary attributes, blocks, restarts).
// After every state load the saved state must be the loaded values, clamped, or, when
// the load is refused, exactly what it was before.
#include "core/ParamTable.h"
#include "core/Processor.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

using namespace Steinberg;
using radiruzadir::vadorudeda::vst3::Processor;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

// Drives one long-lived Processor from libFuzzer: LLVMFuzzerInitialize may write seed files and
// then builds the static Fixture, and each input is decoded byte by byte through Input into one of
// three paths. The state paths wrap bytes in a PieceStream and compare getState before and after
// setState. The operations path sends FuzzMessage objects filled through FuzzAttributes, runs
// blocks through the fixture's HostProcessData and restarts the processor. Every check, including
// CheckingPeer's checks of replies, ends in fail, which aborts the run. kMaxBlock sizes the
// prepared buffers and caps each block's sample count.
constexpr int kMaxBlock = 512;

// abort rather than return, so that libFuzzer records the current input as a crash; the reason
// goes to stderr first.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "processor_fuzz: %s\n", what);
    std::abort();
}

// Consumes the fuzz input front to back; zeros once it runs out.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return size_ - std::min(pos_, size_); }
    // Past the end, byte does not advance pos_, so every helper built on it still returns a full
    // value and a short input decodes as if zero-padded.
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        // Little-endian: the bytes 01 02 03 04 give 0x04030201.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }
    std::uint64_t u64() { return u32() | (static_cast<std::uint64_t>(u32()) << 32); }
    double f64()
    {
        const std::uint64_t bits = u64();
        double v;
        // memcpy reinterprets the raw bits, so any pattern can come out, NaN and infinities
        // included.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    float f32()
    {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::vector<char> bytes(std::size_t n)
    {
        // The count is clamped to what remains, so bytes(n) may return fewer than n bytes; callers
        // that need a fixed size pad the result themselves.
        n = std::min(n, left());
        std::vector<char> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A stream over bytes that hands out at most `piece` bytes per read.
class PieceStream : public U::Implements<U::Directly<IBStream>>
{
public:
    // A piece of 0 or less becomes 1, so every read with bytes left returns at least one.
    PieceStream(std::vector<char> bytes, int32 piece) : bytes_(std::move(bytes)), piece_(std::max(1, piece)) {}
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Each read returns the smallest of request, piece and bytes left: with piece 3 and 10
        // bytes left, a read of 8 gets 3, which tests how setState copes with short reads.
        const auto n = static_cast<int32>(
            std::min<std::size_t>({static_cast<std::size_t>(numBytes), static_cast<std::size_t>(piece_),
                                   bytes_.size() - pos_}));
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        if (numBytesRead)
            *numBytesRead = n;
        // At the end a read still returns kResultOk, with 0 bytes read.
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Writes always append at the end, whatever pos_ is; getState's output is collected this
        // way and read back through bytes().
        bytes_.insert(bytes_.end(), static_cast<char*>(buffer), static_cast<char*>(buffer) + numBytes);
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    // Seeking is refused, so a reader can only go forward.
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64* position) override
    {
        if (position)
            *position = static_cast<int64>(pos_);
        return kResultOk;
    }
    const std::vector<char>& bytes() const { return bytes_; }

private:
    std::vector<char> bytes_;
    std::size_t pos_ = 0;
    int32 piece_;
};

// The controller's side: checks every reply the processor sends.
class CheckingPeer : public U::Implements<U::Directly<Vst::IConnectionPoint>>
{
public:
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        if (!message || !message->getMessageID() || !message->getAttributes())
            fail("a reply without ID or attributes");
        Vst::IAttributeList* a = message->getAttributes();
        const std::string id = message->getMessageID();
        // unit fails when the attribute is missing or not a float; v starts at -1, and the negated
        // range test also rejects NaN, for which both comparisons are false.
        const auto unit = [a](const char* name) {
            double v = -1.0;
            if (a->getFloat(name, v) != kResultOk || !(v >= 0.0 && v <= 1.0))
                fail("a reply value outside 0..1");
        };
        if (id == "Dovidar.OutputMeters.Frame") {
            unit("Mid");
            unit("Side");
            int64 tick = 1;
            // Ticks of 0, negative or odd fail: 4 passes, 3 and 0 do not.
            if (a->getInt("Tick", tick) != kResultOk || tick <= 0 || (tick & 1) != 0)
                fail("a meter tick that is not a positive even number");
        } else if (id == "Dovidar.Analyzer.Frame") {
            const void* data = nullptr;
            uint32 size = 0;
            // A missing frame and a frame of any other size fail alike.
            if (a->getBinary("Frame", data, size) != kResultOk || size != 1420)
                fail("an analyzer frame that is not 1420 bytes");
            const auto* floats = static_cast<const unsigned char*>(data);
            // Each 4-byte step is copied into a float with memcpy, because the binary data need
            // not be aligned for float reads.
            for (uint32 i = 0; i < size; i += 4) {
                float v;
                std::memcpy(&v, floats + i, sizeof v);
                if (!std::isfinite(v) || v < 0.0f)
                    fail("an analyzer value that is negative or not finite");
            }
        } else if (id == "Dovidar.Reverb.Levels") {
            unit("A");
            unit("B");
            double tempo = 0.0;
            if (a->getFloat("Tempo", tempo) != kResultOk || !std::isfinite(tempo))
                fail("a reverb reply without a finite tempo");
        } else {
            // Any other reply id aborts, so the processor may send only these three replies.
            fail("an unknown reply");
        }
        return kResultOk;
    }
};

// The controller's attribute list: any type under any name, the last one set wins.
class FuzzAttributes : public U::Implements<U::Directly<Vst::IAttributeList>>
{
public:
    using Value = std::variant<int64, double, std::u16string, std::vector<char>>;

    // A setter replaces whatever the name held before, of any type.
    tresult PLUGIN_API setInt(AttrID id, int64 value) override { return set(id, value); }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override { return get(id, value); }
    tresult PLUGIN_API setFloat(AttrID id, double value) override { return set(id, value); }
    tresult PLUGIN_API getFloat(AttrID id, double& value) override { return get(id, value); }
    tresult PLUGIN_API setString(AttrID id, const Vst::TChar* string) override
    {
        std::u16string text;
        // A null string is stored as empty text; copying stops at the first 0.
        for (const Vst::TChar* c = string; c && *c; ++c)
            text.push_back(static_cast<char16_t>(*c));
        return set(id, text);
    }
    tresult PLUGIN_API getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) override
    {
        std::u16string text;
        if (get(id, text) != kResultOk || !string || sizeInBytes < sizeof(Vst::TChar))
            return kResultFalse;
        // The result is cut to fit with its terminator: 10 bytes hold 5 TChars, so at most 4
        // characters and the 0.
        const std::size_t n = std::min<std::size_t>(text.size(), sizeInBytes / sizeof(Vst::TChar) - 1);
        std::memcpy(string, text.data(), n * sizeof(Vst::TChar));
        string[n] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) override
    {
        const auto* bytes = static_cast<const char*>(data);
        // A null data pointer stores an empty binary, whatever size is given.
        return set(id, std::vector<char>(bytes, bytes + (data ? sizeInBytes : 0)));
    }
    tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override
    {
        const auto found = id ? values_.find(id) : values_.end();
        if (found == values_.end() || !std::holds_alternative<std::vector<char>>(found->second))
            return kResultFalse;
        const auto& bytes = std::get<std::vector<char>>(found->second);
        // The pointer stays valid only until this name is set again, because that replaces the
        // stored vector.
        data = bytes.data();
        sizeInBytes = static_cast<uint32>(bytes.size());
        return kResultOk;
    }

private:
    tresult set(AttrID id, Value value)
    {
        // A null id is refused; any other id is copied into a std::string key, so two ids with
        // equal text address the same entry.
        if (!id)
            return kInvalidArgument;
        values_[id] = std::move(value);
        return kResultOk;
    }
    template <typename T>
    tresult get(AttrID id, T& out)
    {
        const auto found = id ? values_.find(id) : values_.end();
        // The stored type must match exactly: a name set with setInt makes getFloat fail.
        if (found == values_.end() || !std::holds_alternative<T>(found->second))
            return kResultFalse;
        out = std::get<T>(found->second);
        return kResultOk;
    }

    std::map<std::string, Value> values_;
};

// A message from the controller; its attribute list may be missing.
class FuzzMessage : public U::Implements<U::Directly<Vst::IMessage>>
{
public:
    // With withAttributes false, getAttributes returns null, so the processor also sees messages
    // with no list.
    FuzzMessage(std::string id, bool withAttributes)
        : id_(std::move(id)), attributes_(withAttributes ? owned(new FuzzAttributes()) : nullptr)
    {
    }
    const char* PLUGIN_API getMessageID() override { return id_.c_str(); }
    // A null id is stored as empty text.
    void PLUGIN_API setMessageID(const char* id) override { id_ = id ? id : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes_; }

private:
    std::string id_;
    IPtr<FuzzAttributes> attributes_;
};

// sendMessage picks from this list by modulo; it includes the id of a reply that CheckingPeer
// accepts, here sent to the processor instead.
const char* const kMessageIds[] = {
    "Dovidar.Scope.Request", "Dovidar.OutputMeters.Request", "Dovidar.Analyzer.Request",
    "Dovidar.Reverb.Request", "Dovidar.OS.Configure",        "TextMessage",
    "Dovidar.OutputMeters.Frame",
};
// fillAttributes picks names from this list by modulo; it includes the names that CheckingPeer
// reads in replies.
const char* const kAttributeNames[] = {"Global", "Sat", "Mid", "Side", "Tick", "Frame", "A", "B", "Tempo", "Text"};

// Everything handed to the processor lives here, so the buffers, queues and event list passed to
// process stay valid from one input to the next.
struct Fixture
{
    Vst::HostApplication host;   // not reference counted: lives as long as the fixture
    IPtr<Processor> processor = owned(new Processor());
    IPtr<CheckingPeer> peer = owned(new CheckingPeer());
    Vst::HostProcessData data;
    Vst::ParameterChanges inChanges;
    Vst::ParameterChanges outChanges;
    // Capacity for 1200 events; processBlock may try to add 1100 in one block.
    Vst::EventList events{1200};

    Fixture()
    {
        // The cast selects the host's IHostApplication interface for initialize.
        if (processor->initialize(static_cast<Vst::IHostApplication*>(&host)) != kResultOk)
            fail("initialize");
        // The peer stays connected for the whole run, until the destructor disconnects it.
        processor->connect(peer);
        // Realtime, 32-bit float samples, blocks of at most kMaxBlock samples, at 48 kHz.
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kMaxBlock, 48000.0};
        if (processor->setupProcessing(setup) != kResultOk || processor->setActive(true) != kResultOk)
            fail("setup");
        // Allocates the bus buffers for kMaxBlock samples, which is why processBlock never asks
        // for more.
        data.prepare(*processor, kMaxBlock, Vst::kSample32);
        data.inputParameterChanges = &inChanges;
        data.outputParameterChanges = &outChanges;
        data.inputEvents = &events;
    }
    ~Fixture()
    {
        // Shutdown undoes the constructor in reverse order: deactivate, disconnect, terminate.
        processor->setActive(false);
        processor->disconnect(peer);
        processor->terminate();
    }

    std::vector<char> saved()
    {
        // A 1 MiB piece keeps reads whole; getState only writes into this stream.
        auto stream = owned(new PieceStream({}, 1 << 20));
        // Every saved state must be exactly kProcessorStateBytes long, so comparing two saved
        // states compares them byte for byte.
        if (processor->getState(stream) != kResultOk || stream->bytes().size() != model::kProcessorStateBytes)
            fail("getState");
        return stream->bytes();
    }
};

// A function-local static is built on the first call and shared by every input, so state carries
// over from input to input.
Fixture& fixture()
{
    static Fixture f;   // lives for the whole run
    return f;
}

// What a loaded state must save as: its version and its values clamped to 0..1.
std::vector<char> clampedState(const std::vector<char>& blob)
{
    // Only the first kProcessorStateBytes count; loadState checks the size before calling this.
    std::vector<char> out(blob.begin(), blob.begin() + static_cast<long>(model::kProcessorStateBytes));
    // The first 4 bytes stay as they are; each following group of 8 is a double clamped to 0..1,
    // so 1.5 becomes 1.0 and -2 becomes 0.
    for (std::size_t i = 4; i < out.size(); i += 8) {
        double v;
        std::memcpy(&v, out.data() + i, sizeof v);
        v = std::clamp(v, 0.0, 1.0);
        std::memcpy(out.data() + i, &v, sizeof v);
    }
    return out;
}

void loadState(std::vector<char> blob, int32 piece)
{
    Fixture& f = fixture();
    // The state is saved before the load, so that a refused load can be compared against it.
    const std::vector<char> before = f.saved();
    auto stream = owned(new PieceStream(blob, piece));
    const tresult result = f.processor->setState(stream);
    const std::vector<char> after = f.saved();
    if (result == kResultOk) {
        // An accepted load needs a full-length blob and must read back as its clamped copy: a
        // stored 1.5 must save as 1.0.
        if (blob.size() < model::kProcessorStateBytes || after != clampedState(blob))
            fail("an accepted state that does not read back");
    } else if (after != before) {
        fail("a refused state changed the saved values");
    }
}

void fillAttributes(Vst::IAttributeList* list, Input& in)
{
    // Each list gets 0 to 5 attributes.
    const int count = in.byte() % 6;
    for (int k = 0; k < count; ++k) {
        const std::uint8_t pick = in.byte();
        std::string name = kAttributeNames[pick % std::size(kAttributeNames)];
        // Picks of 200 to 255 replace the listed name with up to 11 raw bytes, cut at the first
        // NUL.
        if (pick >= 200) {
            const std::vector<char> raw = in.bytes(in.byte() % 12);
            name.assign(raw.begin(), raw.end());
            name = name.c_str();   // up to the first NUL
        }
        switch (in.byte() % 4) {
        case 0: list->setInt(name.c_str(), static_cast<int64>(in.u64())); break;
        case 1: list->setFloat(name.c_str(), in.f64()); break;
        case 2: {
            std::u16string text;
            for (int c = in.byte() % 20; c > 0; --c)
                text.push_back(static_cast<char16_t>(in.byte() | (in.byte() << 8)));
            list->setString(name.c_str(), reinterpret_cast<const Vst::TChar*>(text.c_str()));
            break;
        }
        default: {
            // A first byte of 255 asks for 70000 bytes; any other value reads a second byte and
            // multiplies it by 16, so 10 gives 160.
            const std::uint32_t wanted = in.byte() == 255 ? 70000 : in.byte() * 16u;   // now and then oversized
            std::vector<char> binary = in.bytes(wanted);
            // What the input could not supply is padded with a fixed filler byte, so the binary
            // always has the wanted size.
            binary.resize(wanted, '\x5a');
            list->setBinary(name.c_str(), binary.data(), static_cast<uint32>(binary.size()));
            break;
        }
        }
    }
}

void sendMessage(Input& in)
{
    Fixture& f = fixture();
    const std::uint8_t pick = in.byte();
    std::string id = kMessageIds[pick % std::size(kMessageIds)];
    // Picks of 240 to 255 use up to 39 raw bytes as the id, cut at the first NUL.
    if (pick >= 240) {
        const std::vector<char> raw = in.bytes(in.byte() % 40);
        id.assign(raw.begin(), raw.end());
        id = id.c_str();
    }
    // A byte divisible by 8, one value in eight, gives a message with no attribute list.
    auto message = owned(new FuzzMessage(id, in.byte() % 8 != 0));
    if (Vst::IAttributeList* attributes = message->getAttributes())
        fillAttributes(attributes, in);
    f.processor->notify(message);
}

void processBlock(Input& in)
{
    Fixture& f = fixture();
    // The count runs from 0 to kMaxBlock inclusive, so empty blocks are tried too.
    const int n = static_cast<int>((in.byte() | (in.byte() << 8)) % (kMaxBlock + 1));
    // A quarter of the byte values feed NaN to every input channel.
    const float level = in.byte() % 4 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
    // Only the first n samples of each channel are written; the rest keep what they held before.
    for (int32 bus = 0; bus < f.data.numInputs; ++bus)
        for (int32 c = 0; c < f.data.inputs[bus].numChannels; ++c)
            for (int i = 0; i < n; ++i)
                f.data.inputs[bus].channelBuffers32[c][i] = level * std::sin(0.01f * static_cast<float>(i + c));
    // Parameter changes, including IDs and values no host should send.
    for (int k = in.byte() % 4; k > 0; --k) {
        int32 index = 0, point = 0;
        // An odd byte takes a real state parameter id; an even one takes any 32-bit id.
        const Vst::ParamID id = in.byte() % 2 ? model::kStateParamIds[in.byte() % model::kParamCount] : in.u32();
        // When no queue is returned, the change is dropped; sample offsets of 0 to 4095 can lie
        // past the block.
        if (auto* queue = f.inChanges.addParameterData(id, index))
            queue->addPoint(static_cast<int32>(in.u32() % 4096), in.f64(), point);
    }
    // Note events with whatever fields the input gives them.
    for (int k = in.byte() % 8 == 0 ? 1100 : in.byte() % 6; k > 0 && !in.empty(); --k) {
        Vst::Event e{};
        // One event in eight goes to bus 1.
        e.busIndex = in.byte() % 8 == 0 ? 1 : 0;
        // Offsets run from -100 to 4899, so many fall before the block or past its end.
        e.sampleOffset = static_cast<int32>(in.u32() % 5000) - 100;
        const std::uint8_t type = in.byte() % 4;
        // A quarter of the events get an arbitrary type byte.
        e.type = type == 0 ? Vst::Event::kNoteOnEvent
                 : type == 1 ? Vst::Event::kNoteOffEvent
                 : type == 2 ? Vst::Event::kLegacyMIDICCOutEvent
                             : static_cast<uint16>(in.byte());
        const std::uint32_t a = in.u32();
        // The noteOn fields are filled for every type; they share storage with the other event
        // kinds in the event's union.
        e.noteOn.channel = static_cast<int16>(a & 0xFFFF);
        e.noteOn.pitch = static_cast<int16>(a >> 16);
        e.noteOn.velocity = in.f32();
        if (e.type == Vst::Event::kLegacyMIDICCOutEvent) {
            // Half of the CC events use controller 123; the rest take any byte.
            e.midiCCOut.controlNumber = in.byte() % 2 ? 123 : in.byte();
            e.midiCCOut.channel = static_cast<int8>(in.byte());
        }
        // The list is cleared after every block, so an 1100-event burst stays within the 1200
        // capacity.
        f.events.addEvent(e);
    }
    if (in.byte() % 2) {
        // Tests process without a process context.
        f.data.processContext = nullptr;
    }
    f.data.numSamples = n;
    // Output changes are cleared before process, so only this block's are present; input changes
    // and events are cleared after it, so they apply to this block only.
    f.outChanges.clearQueue();
    f.processor->process(f.data);
    f.inChanges.clearQueue();
    f.events.clear();
    // level == level is false only for NaN, so a non-finite sample fails only when the input was
    // finite; only the first channel of the first output bus is checked.
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(f.data.outputs[0].channelBuffers32[0][i]) && level == level)
            fail("a non-finite output sample from finite input");
}

void runOperations(Input& in)
{
    Fixture& f = fixture();
    // Runs at most 24 operations per input, stopping early when the input runs out.
    for (int steps = 0; !in.empty() && steps < 24; ++steps) {
        switch (in.byte() % 6) {
        case 0:
        case 1: sendMessage(in); break;
        case 2:
        case 3: processBlock(in); break;
        case 4:
            // A restart: deactivating and activating again must succeed.
            f.processor->setActive(false);
            if (f.processor->setActive(true) != kResultOk)
                fail("reactivation");
            break;
        // Sends a null message, which notify must survive.
        default: f.processor->notify(nullptr); break;
        }
    }
}

// Seeds for an empty corpus: a valid state, a state of random values, and request
// sequences with blocks in between.
void writeSeeds(const char* folder)
{
    const auto write = [folder](const char* name, const std::vector<unsigned char>& bytes) {
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // A mode-0 input: byte 0 picks the state mode, 255 is the piece size, and the blob then begins
    // with the same four bytes that mode 1 builds, followed by kParamCount doubles.
    std::vector<unsigned char> state = {0, 255, 122, 0, 0, 0};
    for (int i = 0; i < model::kParamCount; ++i) {
        // The values cycle 0, 1/6, ..., 1 every seven parameters; all lie in 0..1, so they read
        // back unchanged.
        const double v = (i % 7) / 6.0;
        unsigned char b[8];
        std::memcpy(b, &v, sizeof b);
        state.insert(state.end(), b, b + 8);
    }
    write("seed-state", state);
    // Every byte is 0x3F (63): the first, with 63 % 3 = 0, picks the state mode, and the second
    // sets pieces of 63 bytes.
    write("seed-values", std::vector<unsigned char>(300, 0x3F));
    // Operations: a request is {0, message, 1, 0}; a block of 511 samples without
    // parameter changes or events is {2, 0xFF, 0x01, 1, 0, 1, 0, 0}.
    const std::vector<unsigned char> block = {2, 0xFF, 0x01, 1, 0, 1, 0, 0};
    const auto requestOf = [](unsigned char message) { return std::vector<unsigned char>{0, message, 1, 0}; };
    // The first byte, 2, selects the operations mode.
    std::vector<unsigned char> ops = {2};
    const auto append = [&ops](const std::vector<unsigned char>& op) { ops.insert(ops.end(), op.begin(), op.end()); };
    append(requestOf(2));   // analyzer: arms a capture
    for (int b = 0; b < 9; ++b)
        append(block);
    for (unsigned char message : {2, 1, 3, 0})   // analyzer (a frame), meters, reverb, scope
        append(requestOf(message));
    // "Dovidar.OS.Configure" with "Global" 8 and "Sat" 2, then a restart and a block.
    append({0, 4, 1, 2, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4});
    append(block);
    write("seed-operations", ops);
}

}   // namespace

// Seed files are written only when the environment names a folder; building the fixture here does
// its setup before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("DOVIDAR_FUZZ_SEEDS"))
        writeSeeds(folder);
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    // Every first byte maps to a mode by % 3, so 5 selects the operations.
    switch (in.byte() % 3) {
    case 0: {
        const int32 piece = in.byte();
        // A piece byte of 0 stands for whole reads of up to 1 MiB.
        loadState(in.bytes(in.left()), piece == 0 ? 1 << 20 : piece);
        break;
    }
    case 1: {
        std::vector<char> blob = {122, 0, 0, 0};
        const std::vector<char> values = in.bytes(in.left());
        // The remaining input repeats cyclically to fill 8 bytes per parameter: 3 bytes ABC give
        // ABCABC and so on; an empty remainder fills with zeros.
        for (std::size_t i = 0; i < 8 * model::kParamCount; ++i)
            blob.push_back(values.empty() ? '\0' : values[i % values.size()]);
        loadState(blob, 1 << 20);
        break;
    }
    default: runOperations(in); break;
    }
    return 0;
}
