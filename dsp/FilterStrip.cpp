/*
 * Keeps the strip's cut sections in step with its ten settings. prepare picks the rate's low-pass
 * path and designs everything at once. set redesigns only on a change, either replacing the
 * sections outright or handing new designs to the glides, which process then advances through
 * stepGlides until none runs.
 */
#include "dsp/FilterStrip.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// The comparison is exact, so any warp coefficient away from the pass-through values makes process
// run the second section.
bool isIdentity(const Biquad& s)
{
    return s.b0 == 1.0f && s.b1 == 0.0f && s.b2 == 0.0f && s.a1 == 0.0f && s.a2 == 0.0f;
}

} // namespace

void FilterStrip::prepare(double rate)
{
    sampleRate = rate;
    // A table is fetched only above 48 kHz. It is shared, built once per rate, Q and read count,
    // which is why prepare belongs off the audio thread.
    lowPassDesigns = rate > 48000.0 ? &lowPassAsAt48kHz(rate, kCutQ, cubicReadsBefore) : nullptr;
    bank.prepare(rate, false);
    for (CoefficientGlide* glide : {&highPassGlide, &lowPassGlide, &lowPassWarpGlide})
        *glide = CoefficientGlide{};
    gliding = false;
    designHighPass(highPass, sampleRate, highPassHz, kCutQ);
    designLowPassSections(lowPass, lowPassWarp);
    // Lets process skip the warp section when it passes the signal unchanged, as it does at 48 kHz
    // and below.
    lowPassWarped = !isIdentity(lowPassWarp);
    bank.setFourBand(gainsDb, freqsHz);
    clear();
}

bool FilterStrip::holds(float hp, float lp, std::span<const float, 4> gains, std::span<const float, 4> freqs) const
{
    return hp == highPassHz && lp == lowPassHz && std::equal(gains.begin(), gains.end(), gainsDb) &&
           std::equal(freqs.begin(), freqs.end(), freqsHz);
}

void FilterStrip::set(float hp, float lp, std::span<const float, 4> gains, std::span<const float, 4> freqs,
                      int glideSamples)
{
    if (holds(hp, lp, gains, freqs))
        return;
    // Written negated so that a NaN cutoff counts as a change and forces a redesign.
    const bool lowPassChanged = !(lp == lowPassHz);
    highPassHz = hp;
    lowPassHz = lp;
    std::copy(gains.begin(), gains.end(), gainsDb);
    std::copy(freqs.begin(), freqs.end(), freqsHz);
    if (glideSamples <= 0) {
        for (auto [glide, section] : {std::pair{&highPassGlide, &highPass}, std::pair{&lowPassGlide, &lowPass},
                                      std::pair{&lowPassWarpGlide, &lowPassWarp}})
            glide->stop(*section);
        gliding = false;
        designHighPass(highPass, sampleRate, highPassHz, kCutQ);
        if (lowPassChanged) {
            designLowPassSections(lowPass, lowPassWarp);
            lowPassWarped = !isIdentity(lowPassWarp);
        }
    } else {
        Biquad design;
        designHighPass(design, sampleRate, highPassHz, kCutQ);
        highPassGlide.moveTo(highPass, design, glideSamples);
        if (lowPassChanged) {
            Biquad warp;
            designLowPassSections(design, warp);
            lowPassGlide.moveTo(lowPass, design, glideSamples);
            lowPassWarpGlide.moveTo(lowPassWarp, warp, glideSamples);
            // Stays true while the warp glides back to the identity, since the section must keep
            // running until that glide ends.
            lowPassWarped = lowPassWarped || !isIdentity(warp);
        }
        // Read back from the glides rather than set true, so process steps only the glides that
        // moveTo left running.
        gliding = highPassGlide.running() || lowPassGlide.running() || lowPassWarpGlide.running();
    }
    bank.setFourBand(gainsDb, freqsHz, glideSamples);
}

void FilterStrip::stepGlides()
{
    if (highPassGlide.running())
        highPassGlide.step(highPass);
    if (lowPassGlide.running())
        lowPassGlide.step(lowPass);
    if (lowPassWarpGlide.running())
        lowPassWarpGlide.step(lowPassWarp);
    // Once every glide has ended, process stops calling here.
    gliding = highPassGlide.running() || lowPassGlide.running() || lowPassWarpGlide.running();
}

void FilterStrip::designLowPassSections(Biquad& section, Biquad& warp) const
{
    if (lowPassDesigns) {
        lowPassDesigns->design(section, warp, lowPassHz);
        return;
    }
    designLowPass(section, sampleRate, lowPassHz, kCutQ);
    warp.setIdentity();
}

void FilterStrip::clear()
{
    // The glides end at their designs before the states are zeroed, so the strip restarts on its
    // final coefficients.
    for (auto [glide, section] : {std::pair{&highPassGlide, &highPass}, std::pair{&lowPassGlide, &lowPass},
                                  std::pair{&lowPassWarpGlide, &lowPassWarp}})
        glide->stop(*section);
    gliding = false;
    highPass.clear();
    lowPass.clear();
    lowPassWarp.clear();
    bank.clear();
}

} // namespace radiruzadir::vadorudeda::vst3
