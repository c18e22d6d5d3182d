#pragma once
// The spatial stage on the doubler and whisper sum: a bleed of the wet input, an
// interaural offset of up to 2 ms on one side and a rotation of the pair, all following
// "Spatial 3D Rotation".

#include "core/EngineParams.h"
#include "dsp/DelayLine.h"
#include "dsp/DspMath.h"

#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

struct SpatialStage
{
    static constexpr float kLineMs = 4.0f;

    DelayLine line[2];
    float offsetMs = 0.0f;        // smoothed offset: below 0 the left side lags, above 0 the right
    // Per-block values of the rotation (beginBlock).
    float rotationCos = 1.0f;
    float rotationSin = 0.0f;
    float bleed = 0.0f;           // share of the wet input added to the pair
    // "Spatial 3D Rotation" (degrees) as set, and as the stage turns: it glides to the
    // setting sample by sample (gains set once per block would step at every block) and
    // rests exactly on it; NaN: unset, taken at once.
    float rotationTarget = 0.0f;
    float rotationNow = std::numeric_limits<float>::quiet_NaN();
    float offsetTargetMs = 0.0f;

    void prepare(double rate);
    void reset() noexcept;
    // On switching on: the lines count as empty and the offset starts at 0.
    void restart() noexcept;
    void beginBlock(const EngineParams& s) noexcept;

    // One sample of the pair, blended from the base pair by mix (the switch's gain);
    // smoothCoef glides the offset.
    void process(float baseL, float baseR, float wetInL, float wetInR, float mix, float smoothCoef, float& outL,
                 float& outR) noexcept;

    // Whether the stage rests straight: no rotation set or moving and no offset, so that
    // process only writes its lines and passes the pair (blended by the mix) unturned,
    // and reads nothing from them.
    bool restsStraight() const noexcept
    {
        return rotationNow == 0.0f && rotationTarget == 0.0f && offsetMs == 0.0f && offsetTargetMs == 0.0f &&
               bleed == 0.0f && rotationCos == 1.0f && rotationSin == 0.0f;
    }
    // What process gives while it rests straight, without the writes to its lines: the
    // pairs it would write go to writeL/writeR.
    void passStraight(float baseL, float baseR, float wetInL, float wetInR, float mix, float& outL, float& outR,
                      float& writeL, float& writeR) const noexcept
    {
        writeL = baseL + bleed * wetInL;
        writeR = baseR + bleed * wetInR;
        rotateAndMix(writeL, writeR, baseL, baseR, mix, outL, outR);
    }

    bool stateIsFinite() const noexcept;

private:
    // The pair (l, r) turned by the rotation, mixed with the base pair at mix.
    void rotateAndMix(float l, float r, float baseL, float baseR, float mix, float& outL, float& outR) const noexcept
    {
        const float rL = l * rotationCos - r * rotationSin;
        const float rR = r * rotationCos + l * rotationSin;
        if (mix >= 1.0f) {
            outL = rL;
            outR = rR;
            return;
        }
        outL = lerp(baseL, rL, mix);
        outR = lerp(baseR, rR, mix);
    }

    // Sets the rotation the stage turns with, and its gains and bleed.
    void turnTo(float rotation) noexcept;
};

} // namespace radiruzadir::vadorudeda::vst3
