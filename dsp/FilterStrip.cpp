#include "dsp/FilterStrip.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void FilterStrip::prepare(double rate)
{
    sampleRate = rate;
    bank.prepare(rate, false);
    designHighPass(highPass, sampleRate, highPassHz, kCutQ);
    redesignLowPass();
    bank.setFourBand(gainsDb, freqsHz);
    clear();
}

void FilterStrip::set(float hp, float lp, std::span<const float, 4> gains,
                      std::span<const float, 4> freqs)
{
    if (hp == highPassHz && lp == lowPassHz && std::equal(gains.begin(), gains.end(), gainsDb) &&
        std::equal(freqs.begin(), freqs.end(), freqsHz))
        return;
    // The low-pass's fit is the costly design: made again only for a new frequency.
    const bool lowPassChanged = !(lp == lowPassHz);
    highPassHz = hp;
    lowPassHz = lp;
    std::copy(gains.begin(), gains.end(), gainsDb);
    std::copy(freqs.begin(), freqs.end(), freqsHz);
    designHighPass(highPass, sampleRate, highPassHz, kCutQ);
    if (lowPassChanged)
        redesignLowPass();
    bank.setFourBand(gainsDb, freqsHz);
}

void FilterStrip::redesignLowPass()
{
    designLowPassAsAt48kHz(lowPass, lowPassWarp, sampleRate, lowPassHz, kCutQ, cubicReadsBefore);
    lowPassWarped = !(lowPassWarp.b0 == 1.0f && lowPassWarp.b1 == 0.0f && lowPassWarp.b2 == 0.0f &&
                      lowPassWarp.a1 == 0.0f && lowPassWarp.a2 == 0.0f);
}

void FilterStrip::clear()
{
    highPass.clear();
    lowPass.clear();
    lowPassWarp.clear();
    bank.clear();
}

} // namespace radiruzadir::vadorudeda::vst3
