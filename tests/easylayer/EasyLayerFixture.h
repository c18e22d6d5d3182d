// The Easy layer alone, through its EasyLayerHost interface: a stand-in for the
// controller holds a value per host parameter (the table's defaults to start, kept within
// 0..1 as the controller's parameters keep them), draws from a generator seeded as the
// controller seeds its own, and records the gestures the Easy layer sends to the host.
#pragma once

#include "EasyLayerEdits.h"

#include "controller/EasyLayer.h"
#include "core/ParamConversion.h"
#include "core/ParamTable.h"
#include "dsp/XorShift32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

struct Edit
{
    enum Kind { Begin, Perform, End } kind;
    std::uint32_t id;
    double value;
};

class RecordingEasyLayerHost final : public vst3::EasyLayerHost
{
public:
    RecordingEasyLayerHost()
    {
        for (int i = 0; i < vst3::kParamCount; ++i) {
            const vst3::ParamDesc& desc = vst3::paramAtStateIndex(i);
            values[static_cast<std::size_t>(i)] = vst3::toNormalized(desc.id, desc.defaultValue);
        }
    }

    // A value as the controller's parameters take it: a value that is not finite, or an ID
    // that is not a host parameter, changes nothing.
    void set(std::uint32_t id, double normalized)
    {
        const int index = vst3::stateIndexOf(id);
        if (index >= 0 && std::isfinite(normalized))
            values[static_cast<std::size_t>(index)] = std::clamp(normalized, 0.0, 1.0);
    }

    double paramValue(std::uint32_t id) override
    {
        const int index = vst3::stateIndexOf(id);
        return index < 0 ? 0.0 : values[static_cast<std::size_t>(index)];
    }
    void writeWithGesture(std::uint32_t id, double normalized) override
    {
        edits.push_back({Edit::Begin, id, 0.0});
        set(id, normalized);
        edits.push_back({Edit::Perform, id, normalized});
        edits.push_back({Edit::End, id, 0.0});
    }
    void writeInOpenGesture(std::uint32_t id, double normalized) override
    {
        set(id, normalized);
        edits.push_back({Edit::Perform, id, normalized});
    }
    double nextRandom() noexcept override { return static_cast<double>(random.next() & 0xFFFFFFu) / 16777216.0; }

    std::array<double, vst3::kParamCount> values{};
    std::vector<Edit> edits;
    vst3::XorShift32 random{0x15ED6A2Du};
};

class EasyLayerFixture : public EasyLayerEdits<Edit>
{
protected:
    void SetUp() override { easy.refreshMacroCache(); }

    // The user's gesture as the controller passes it on: begin, the value, perform (after
    // which the Easy layer follows the edit), end.
    void edit(std::uint32_t id, double normalized) override
    {
        edits.push_back({Edit::Begin, id, 0.0});
        host.set(id, normalized);
        edits.push_back({Edit::Perform, id, normalized});
        easy.afterUserEdit(id, normalized);
        edits.push_back({Edit::End, id, 0.0});
    }
    using EasyLayerEdits::set;
    void set(std::uint32_t id, double normalized) override { host.set(id, normalized); }
    double value(std::uint32_t id) override { return host.paramValue(id); }
    const std::vector<Edit>& hostEdits() const override { return host.edits; }

    RecordingEasyLayerHost host;
    std::vector<Edit>& edits = host.edits;
    vst3::EasyLayer easy{host};
};

}   // namespace radiruzadir::vadorudeda::testhost
