// The ambience stage: a short room impression from eight taps on two 260 ms lines (tap
// times, spreads and damping corner derived by the settings application), with early
// and late groups, crossfeed, a "deep" late group, damping, width and soft saturation.
#include "dsp/DspEngine.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void DspEngine::processAmbience(float inL, float inR, float* outL, float* outR) noexcept
{
    const EngineParams& s = settings;
    ambienceLineL.write(finiteOr(inL, 0.0f));
    ambienceLineR.write(finiteOr(inR, 0.0f));

    const float blend = 1.0f - qualityFade;
    const float* t = ambienceTapMs;
    const float a0 = ambienceLineL.read(t[0], blend);
    const float a1 = ambienceLineL.read(t[1], blend);
    const float a2 = ambienceLineL.read(t[2], blend);
    const float a6 = ambienceLineL.read(t[6], blend);
    const float a3 = ambienceLineR.read(t[3], blend);
    const float a4 = ambienceLineR.read(t[4], blend);
    const float a5 = ambienceLineR.read(t[5], blend);
    const float a7 = ambienceLineR.read(t[7], blend);

    const float deep = clamp01(s.ambienceDeep);
    const float cf = clamp01(s.ambienceCrossfeed);
    const float er = clamp01(s.ambienceErBalance);
    const float earlyGain = 2.0f * (1.0f - er);
    const float lateGain = 2.0f * er;
    const float spreadA = ambienceSpread[0];
    const float spreadB = ambienceSpread[1];

    // Early reflections, each side with a little of the other.
    const float eL = earlyGain * ((0.5f - 0.1f * spreadA) * a0 + 0.07f * cf * a3);
    const float eR = earlyGain * ((0.5f - 0.1f * spreadB) * a3 + 0.07f * cf * a0);
    // The deep group and the late sums.
    const float dL = deep * (0.16f * a6 + 0.09f * cf * a7);
    const float dR = deep * (0.16f * a7 + 0.09f * cf * a6);
    float L = lateGain * (0.14f * a2 + (0.16f * spreadB + 0.22f) * cf * a4 + dL) + eL;
    float R = lateGain * (0.14f * a5 + (0.16f * spreadA + 0.22f) * cf * a1 + dR) + eR;

    // Damping: the one-pole states always run; "Ambience Damping" blends them in.
    ambienceDampL += (L - ambienceDampL) * ambienceDampCoef;
    ambienceDampR += (R - ambienceDampR) * ambienceDampCoef;
    const float damp = clamp01(s.ambienceDamping);
    L = lerp(L, ambienceDampL, damp);
    R = lerp(R, ambienceDampR, damp);

    // Width, then soft saturation and the channel gains.
    const float mid = (L + R) / 2.0f;
    const float side = (L - R) / 2.0f * s.ambienceWidth;
    L = mid + side;
    R = mid - side;
    *outL = L / (1.0f + 0.12f * std::fabs(L)) * s.ambienceL;
    *outR = R / (1.0f + 0.12f * std::fabs(R)) * s.ambienceR;
}

}   // namespace radiruzadir::vadorudeda::vst3
