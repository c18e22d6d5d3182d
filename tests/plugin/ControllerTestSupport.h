// Shared pieces of the controller tests: one hosted instance, parameter texts in and
// out, processor state blobs and reply messages as the processor sends them.
#pragma once

#include "HostedPluginFixture.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

// Fixture around one hosted instance that reaches its edit controller and the controller's
// connection point. Both fields stay empty until SetUp has passed its assertion.
class ControllerFixture : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        // The base SetUp loads the instance. If it fails fatally, `plugin` cannot be relied on, so
        // returning here keeps the code below from touching it.
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        controller = plugin->controller();
        // U::cast yields null when the controller does not implement IConnectionPoint. The
        // assertion then ends the test before any message could be sent through it.
        connection = Steinberg::U::cast<Steinberg::Vst::IConnectionPoint>(controller);
        ASSERT_TRUE(connection);
    }

    Steinberg::Vst::ParameterInfo infoAt(int index) const
    {
        Steinberg::Vst::ParameterInfo info{};
        // EXPECT rather than ASSERT: a bad index records a failure but still returns the zeroed
        // info, so a loop over indices keeps going.
        EXPECT_EQ(controller->getParameterInfo(index, info), Steinberg::kResultOk) << "index " << index;
        return info;
    }

    // The text a host shows for a value.
    std::string textOf(Steinberg::Vst::ParamID id, double normalized) const
    {
        Steinberg::Vst::String128 text{};
        // If the call fails, the failure is recorded and the zero-initialised buffer comes back as
        // text.
        EXPECT_EQ(controller->getParamStringByValue(id, normalized, text), Steinberg::kResultOk) << "ID " << id;
        return toUtf8(text);
    }

    // The value of a typed text, nothing when the controller refuses it.
    std::optional<double> valueOf(Steinberg::Vst::ParamID id, const std::string& typed) const
    {
        Steinberg::Vst::String128 text{};
        widen(typed, text);
        // The -1.0 starting value is only returned when the controller reports success without
        // writing a value.
        Steinberg::Vst::ParamValue value = -1.0;
        if (controller->getParamValueByString(id, text, value) != Steinberg::kResultOk)
            return std::nullopt;
        return value;
    }

    // Sets the controller's own value directly, with no processor involved. Texts of delay and
    // pitch parameters depend on it, and it persists on the controller until set again.
    void setDeadSpaceMode(bool on) const { controller->setParamNormalized(vst3::kDeadSpaceMode, on ? 1.0 : 0.0); }

    // UTF-8 (up to three-byte sequences) into a host string.
    static void widen(const std::string& utf8, Steinberg::Vst::String128 out)
    {
        int n = 0;
        // n stops at 127, so a String128 of 128 units always has room for the terminator; longer
        // text is cut off.
        for (std::size_t i = 0; i < utf8.size() && n < 127;) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            char16_t code = c;
            std::size_t length = 1;
            // A lead byte 110xxxxx starts a two-byte sequence: 5 bits from it and 6 from the next
            // byte. Four-byte leads and stray continuation bytes fall through and are copied as
            // single units of their byte value.
            if ((c & 0xE0) == 0xC0) {
                code = static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
                length = 2;
            } else if ((c & 0xF0) == 0xE0) {
                // Three-byte case, 4+6+6 bits: E2 80 94 gives (0x2<<12)|(0x00<<6)|0x14 = U+2014,
                // the dash used in ID 304's texts.
                code = static_cast<char16_t>(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
                length = 3;
            }
            out[n++] = static_cast<Steinberg::Vst::TChar>(code);
            i += length;
        }
        // n is at most 127 here.
        out[n] = 0;
    }

    Steinberg::Vst::IEditController* controller = nullptr;
    // Holds its own reference to the connection point for the fixture's lifetime.
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> connection;
};

// The processor's saved state: int32 version, then one double per parameter, all little
// endian.
inline std::vector<char> stateBlob(const std::vector<double>& values, std::int32_t version = 122)
{
    std::vector<char> bytes;
    // Writes the low `count` bytes of `bits`, lowest first, so the blob is little endian whatever
    // the host's byte order.
    const auto put = [&bytes](std::uint64_t bits, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    };
    // Casting to uint32 first writes a negative version as its 32-bit two's-complement pattern.
    put(static_cast<std::uint32_t>(version), 4);
    for (const double v : values) {
        std::uint64_t bits = 0;
        // memcpy takes the IEEE bit pattern unchanged: 1.0 is 0x3FF0000000000000, written as 00 00
        // 00 00 00 00 F0 3F. An empty `values` gives a 4-byte blob holding only the version.
        std::memcpy(&bits, &v, sizeof bits);
        put(bits, 8);
    }
    return bytes;
}

inline Steinberg::IPtr<Steinberg::Vst::IMessage> makeMessage(const char* id)
{
    // owned() adopts the reference that new creates, so the returned IPtr holds the message's only
    // reference.
    auto message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    message->setMessageID(id);
    return message;
}

// An analyzer reply with the given 355 floats, or a frame of another size.
inline Steinberg::IPtr<Steinberg::Vst::IMessage> analyzerFrameMessage(const std::vector<float>& frame)
{
    // The size is not checked. Each float becomes 4 little-endian bytes, so 355 floats give a
    // 1420-byte "Frame" attribute, and other sizes give 4 × size bytes.
    auto message = makeMessage("Dovidar.Analyzer.Frame");
    std::vector<unsigned char> bytes;
    for (const float f : frame) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>((bits >> (8 * i)) & 0xFF));
    }
    message->getAttributes()->setBinary("Frame", bytes.data(), static_cast<Steinberg::uint32>(bytes.size()));
    return message;
}

inline Steinberg::IPtr<Steinberg::Vst::IMessage> meterFrameMessage(std::int64_t tick, double mid, double side)
{
    auto message = makeMessage("Dovidar.OutputMeters.Frame");
    // Tick goes in as an integer attribute, Mid and Side as floats.
    message->getAttributes()->setInt("Tick", tick);
    message->getAttributes()->setFloat("Mid", mid);
    message->getAttributes()->setFloat("Side", side);
    return message;
}

}   // namespace radiruzadir::vadorudeda::testhost
