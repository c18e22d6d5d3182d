// An offline bounce does not depend on the host's buffer: the same sung phrase rendered
// in blocks of 1, 32, 64 and 4096 samples gives the output of 512-sample blocks, with
// "Auto Phase Align" delaying the dry path by the doublers' latency (its drive follows
// the dry level) and with the defaults alone.
#include "HostDriving.h"
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 4096;
constexpr int kReferenceBlock = 512;
constexpr double kLimitDb = -80.0;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

StereoSignal render(const StereoSignal& in, const Plain& settings, int block)
{
    PlayingInstance instance(kRate, kMaxBlock, 0, settings);
    return instance ? renderBlocks(*instance.runner, in, {block}) : StereoSignal{};
}

}   // namespace

TEST(BlockSize, RendersDoNotDependOnTheHostsBlocks)
{
    const StereoSignal in = vocalLikeSignal(static_cast<std::size_t>(1.2 * kRate), kRate);
    const struct
    {
        const char* what;
        Plain settings;
    } cases[] = {
        {"defaults", {}},
        {"Auto Phase Align", {{kAutoPhaseAlign, 1}}},
    };
    for (const auto& c : cases) {
        const StereoSignal reference = render(in, c.settings, kReferenceBlock);
        ASSERT_EQ(reference.size(), in.size());
        for (int block : {1, 32, 64, 4096}) {
            SCOPED_TRACE(testing::Message() << c.what << ", blocks of " << block);
            EXPECT_LT(differenceDb(render(in, c.settings, block), reference), kLimitDb);
        }
    }
}
