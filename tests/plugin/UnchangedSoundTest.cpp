// The sound stored projects rely on, held against a stored reference render: a short sung
// phrase at 48 kHz, 1x, in 512-sample blocks, through a handful of settings whose sound
// is settled (the default doublers, the clone and scatter voices, the dynamics with the
// transient shaper and the audio trigger, the motion stage, the creative rack without the
// Time Sketcher). The reverbs, the whisper and ambience stages, "Auto Phase Align", the
// Time Sketcher and the start-up fades are left out: their sound is still being mended.
// The first 100 ms of each render are not compared, so that start-up changes do not count.
//
// The reference (tests/data/unchanged-sound.flac, 24-bit, the cases one after the other)
// is written again by running this test with DOVIDAR_WRITE_SOUND_REFERENCE=1 in the
// environment, after a change that is meant to alter these sounds.
#include "HostedPluginFixture.h"
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "support/VocalSignals.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr std::size_t kSkipped = 4800;    // 100 ms of start-up
constexpr std::size_t kCompared = 14400;  // 300 ms per case
constexpr double kLimitDb = -120.0;

const std::string kReferencePath = std::string(TEST_DATA_DIR) + "/unchanged-sound.flac";

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

struct Case
{
    const char* name;
    Plain settings;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        {"defaults", {}},
        {"clone and scatter", {{kCloneDryWet, 60}, {kScatterDryWet, 50}}},
        {"dynamics", {{kComp2VocalOn, 1}, {kPostCompOn, 1}, {kTransientOn, 1}, {kAudioTriggerOn, 1}}},
        {"motion", {{kTremoloDryWet, 60}, {kPanVariationOn, 1}}},
        {"creative rack",
         {{kDozizOvadaOn, 1}, {kCloudEngineOn, 1}, {kSliceRepeatOn, 1}, {kForgeLayersOn, 1}, {kVoicesOn, 1}}},
    };
    return list;
}

// Three short sung notes with breaths, a different line on each channel.
std::pair<std::vector<float>, std::vector<float>> phrase(std::size_t n)
{
    std::vector<testsupport::SungNote> notes = {{220.0, 0.16, 0.04}, {293.7, 0.12, 0.06}, {196.0, 0.2, 0.1}};
    std::vector<float> left = testsupport::singPhrase(notes, kRate, 35.0, 5).samples;
    for (testsupport::SungNote& note : notes)
        note.hz *= 1.26;
    std::vector<float> right = testsupport::singPhrase(notes, kRate, 35.0, 9).samples;
    left.resize(n);
    right.resize(n);
    return {left, right};
}

// The compared span of one case's render, interleaved.
std::vector<float> render(const Plain& settings)
{
    PlayingInstance instance(kRate, kBlock);
    if (!instance)
        return {};
    ProcessRunner& runner = *instance.runner;
    for (const auto& [id, plain] : settings)
        runner.setParameter(id, model::toNormalized(id, plain));

    const std::size_t n = kSkipped + kCompared;
    const auto [inL, inR] = phrase(n);
    std::vector<float> outL(n), outR(n);
    for (std::size_t s = 0; s < n; s += kBlock) {
        const int count = static_cast<int>(std::min<std::size_t>(kBlock, n - s));
        EXPECT_EQ(runner.process(inL.data() + s, inR.data() + s, outL.data() + s, outR.data() + s, count),
                  kResultOk);
    }
    std::vector<float> kept;
    for (std::size_t i = kSkipped; i < n; ++i) {
        kept.push_back(outL[i]);
        kept.push_back(outR[i]);
    }
    return kept;
}

}   // namespace

TEST(UnchangedSound, MatchesTheStoredReference)
{
    std::vector<std::vector<float>> renders;
    for (const Case& c : cases())
        renders.push_back(render(c.settings));
    const std::size_t perCase = 2 * kCompared;

    if (const char* write = std::getenv("DOVIDAR_WRITE_SOUND_REFERENCE"); write && *write && *write != '0') {
        std::vector<float> all;
        for (const auto& r : renders) {
            ASSERT_EQ(r.size(), perCase);
            for (float x : r)
                ASSERT_LT(std::fabs(x), 1.0f) << "the 24-bit reference would clip";
            all.insert(all.end(), r.begin(), r.end());
        }
        SF_INFO info{};
        info.samplerate = static_cast<int>(kRate);
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        SNDFILE* f = sf_open(kReferencePath.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        const auto frames = static_cast<sf_count_t>(all.size() / 2);
        EXPECT_EQ(sf_writef_float(f, all.data(), frames), frames);
        sf_close(f);
        GTEST_SKIP() << "wrote " << kReferencePath;
    }

    SF_INFO info{};
    SNDFILE* f = sf_open(kReferencePath.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << kReferencePath << ": " << sf_strerror(nullptr);
    ASSERT_EQ(info.channels, 2);
    ASSERT_EQ(static_cast<std::size_t>(info.frames), cases().size() * kCompared);
    std::vector<float> reference(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_float(f, reference.data(), info.frames);
    sf_close(f);

    for (std::size_t k = 0; k < cases().size(); ++k) {
        SCOPED_TRACE(cases()[k].name);
        ASSERT_EQ(renders[k].size(), perCase);
        double worst = 0.0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < perCase; ++i) {
            const double d = std::fabs(static_cast<double>(renders[k][i]) - reference[k * perCase + i]);
            if (!(d <= worst)) {
                worst = d;
                at = i;
            }
        }
        EXPECT_LT(20.0 * std::log10(std::max(worst, 1e-30)), kLimitDb)
            << "largest difference at " << (kSkipped + at / 2) << " samples, channel " << at % 2;
    }
}
