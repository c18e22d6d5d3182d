// Shared pieces of the tests that drive the plug-in the ways different hosts do: a sung
// stereo test signal, the settings that switch every engine stage on, the
// oversampling configuration the editor sends, and rendering in blocks of changing
// sizes, with separate or in-place buffers, and comparing outputs sample for sample.
#pragma once

#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "support/VocalSignals.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

struct StereoSignal
{
    std::vector<float> left, right;
    std::size_t size() const { return left.size(); }
};

// The largest sample difference of two renders in dBFS, over the length they share.
inline double differenceDb(const StereoSignal& a, const StereoSignal& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max({worst, std::fabs(static_cast<double>(a.left[i]) - b.left[i]),
                          std::fabs(static_cast<double>(a.right[i]) - b.right[i])});
    return 20.0 * std::log10(std::max(worst, 1e-30));
}

// A sung phrase of n samples (testsupport::singPhrase, repeated as needed): notes with
// breaths between them, so that tails and the idle path are heard too. The right channel
// sings a third higher with a jitter of its own.
inline StereoSignal vocalLikeSignal(std::size_t n, double rate, std::uint32_t seed = 1)
{
    const std::vector<testsupport::SungNote> phrase = {{196.0, 0.3, 0.2}, {220.0, 0.25, 0.0}, {261.6, 0.3, 0.15}};
    std::vector<testsupport::SungNote> notes;
    for (double seconds = 0.0; seconds * rate < static_cast<double>(n);)
        for (const testsupport::SungNote& note : phrase) {
            notes.push_back(note);
            seconds += note.seconds + note.breathSeconds;
        }
    StereoSignal s{testsupport::singPhrase(notes, rate, 35.0, seed).samples, {}};
    for (testsupport::SungNote& note : notes)
        note.hz *= 1.26;
    s.right = testsupport::singPhrase(notes, rate, 35.0, seed * 7u + 3u).samples;
    s.left.resize(n);
    s.right.resize(n);
    return s;
}

// Plain values that switch every engine stage on: the voices, spatial, whisper and
// ambience stages, motion with its variations, both reverbs, the transient shaper, the
// triggers, the compressors with their sidechains, the post EQ, the whole creative rack
// with its synth, and both Time Sketcher engines.
inline const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& everyStageOn()
{
    using enum vst3::ParamId;
    static const std::vector<std::pair<Steinberg::Vst::ParamID, double>> settings = {
        {kForgeLayersOn, 1}, {kCloudEngineOn, 1}, {kReverbOn, 1}, {kTransientOn, 1}, {kUnisonLfoOn, 1},
        {kPostCompOn, 1}, {kFinishReverbOn, 1}, {kVoicesOn, 1}, {kSliceRepeatOn, 1}, {kSpatialOn, 1},
        {kTimeSketcherOn, 1}, {kPanVariationOn, 1}, {kAlignVariationOn, 1}, {kAudioTriggerOn, 1}, {kComp3ReverbABOn, 1},
        {kSelfDuckOn, 1}, {kSidechain3DTriggerOn, 1}, {kDozizOvadaOn, 1}, {kScatterOn, 1}, {kWhisperOn, 1},
        {kMotionOn, 1}, {kAmbienceOn, 1}, {kMicroOn, 1}, {kCloneOn, 1}, {kVoicesDistortionOn, 1}, {kVoices808BassOn, 1},
        {kTimeScatterType2On, 1}, {kPostEQOn, 1}, {kVoicesClipperOn, 1}, {kComp2VocalOn, 1},
        {kVoicesV117SidechainOn, 1}, {kVoicesV117LimiterOn, 1}, {kComp1ExternalSC, 1}, {kComp3ReverbSidechain, 1},
        {kTrueDualLR, 1}, {kAutoPhaseAlign, 1}, {kLoCpu, 0}};
    return settings;
}

// Lists of plain values one after another; sent in order, a later entry wins.
inline std::vector<std::pair<Steinberg::Vst::ParamID, double>> with(
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> a, const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sets plain values for the next block of a runner.
inline void setPlain(ProcessRunner& runner, const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& values)
{
    for (const auto& [id, plain] : values)
        runner.setParameter(id, vst3::toNormalized(id, plain));
}

// The oversampling factors as the editor sends them, for the next activation.
inline Steinberg::tresult configureOversampling(HostedPlugin& plugin, int global, int saturation)
{
    auto message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    message->setMessageID("Dovidar.OS.Configure");
    message->getAttributes()->setInt("Global", global);
    message->getAttributes()->setInt("Sat", saturation);
    auto connection = Steinberg::U::cast<Steinberg::Vst::IConnectionPoint>(plugin.component());
    return connection ? connection->notify(message) : Steinberg::kResultFalse;
}

// Runs a signal through the runner in blocks whose sizes follow `sizes` round and round
// (0 is a block without samples). In place, the output is written over a copy of the
// input, both buses sharing the same channel buffers, as JUCE-based hosts pass them.
inline StereoSignal renderBlocks(ProcessRunner& runner, const StereoSignal& in, const std::vector<int>& sizes,
                                 bool inPlace = false)
{
    StereoSignal out = inPlace ? in : StereoSignal{std::vector<float>(in.size()), std::vector<float>(in.size())};
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < in.size(); ++k) {
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(sizes[k % sizes.size()]), in.size() - pos);
        const float* inL = inPlace ? out.left.data() + pos : in.left.data() + pos;
        const float* inR = inPlace ? out.right.data() + pos : in.right.data() + pos;
        EXPECT_EQ(runner.process(inL, inR, out.left.data() + pos, out.right.data() + pos, static_cast<int>(n)),
                  Steinberg::kResultOk);
        pos += n;
    }
    return out;
}

// The largest magnitude of both channels; infinity when any sample is not finite.
inline float peakOf(const StereoSignal& s)
{
    float peak = 0.0f;
    for (const auto* channel : {&s.left, &s.right})
        for (float v : *channel)
            peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : INFINITY;
    return peak;
}

// Bit-identical, with the first differing sample named.
inline ::testing::AssertionResult sameOutput(const StereoSignal& a, const StereoSignal& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return ::testing::AssertionFailure() << "sample " << i << ": " << a.left[i] << " / " << a.right[i]
                                                 << " against " << b.left[i] << " / " << b.right[i];
    return ::testing::AssertionSuccess();
}

}   // namespace radiruzadir::vadorudeda::testhost
