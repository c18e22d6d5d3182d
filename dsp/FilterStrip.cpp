#include "dsp/FilterStrip.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void FilterStrip::prepare(double rate)
{
    sampleRate = rate;
    bank.prepare(rate, false);
    designHighPass(highPass, sampleRate, highPassHz, kCutQ);
    designLowPass(lowPass, sampleRate, lowPassHz, kCutQ);
    bank.setFourBand(gainsDb, freqsHz);
    clear();
}

void FilterStrip::set(float hp, float lp, std::span<const float, 4> gains,
                      std::span<const float, 4> freqs)
{
    if (hp == highPassHz && lp == lowPassHz && std::equal(gains.begin(), gains.end(), gainsDb) &&
        std::equal(freqs.begin(), freqs.end(), freqsHz))
        return;
    highPassHz = hp;
    lowPassHz = lp;
    std::copy(gains.begin(), gains.end(), gainsDb);
    std::copy(freqs.begin(), freqs.end(), freqsHz);
    designHighPass(highPass, sampleRate, highPassHz, kCutQ);
    designLowPass(lowPass, sampleRate, lowPassHz, kCutQ);
    bank.setFourBand(gainsDb, freqsHz);
}

void FilterStrip::clear()
{
    highPass.clear();
    lowPass.clear();
    bank.clear();
}

} // namespace radiruzadir::vadorudeda::vst3
