/*
 * Saturates one sample at a time at the chosen factor: prepare designs the three oversampling
 * stages, setFactor picks one, and process sends each sample through it, or through a plain soft
 * clip at factor 1.
 */
#include "dsp/OversampledSaturator.h"

#include "dsp/SoftClip.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void OversampledSaturator::prepare()
{
    for (int k = 0; k < 3; ++k)
        stages[k].design(2 << k);
    factor = 1;
    stageIndex = 0;
    reset();
}

void OversampledSaturator::setFactor(int32_t requested)
{
    // A request of 3 maps to 2, 5 to 4, and 0 or less to 1.
    const int32_t f = requested >= 8 ? 8 : requested >= 4 ? 4 : requested < 2 ? 1 : 2;
    if (f == factor)
        return;
    factor = f;
    stageIndex = f == 8 ? 2 : f == 4 ? 1 : 0;
    reset();
}

void OversampledSaturator::reset()
{
    std::fill(std::begin(reserve), std::end(reserve), 0.0f);
    reserveCount = 0;
    for (SaturatorOversampler& stage : stages)
        stage.clearHistories();
}

float OversampledSaturator::process(float x, float drive)
{
    drive = std::isfinite(drive) ? std::max(drive, 0.001f) : kDefaultDrive;
    if (!std::isfinite(x))
        x = 0.0f;
    // Dividing by drive keeps small signals near unity gain; the 0.001 floor above keeps this
    // division finite.
    if (factor < 2)
        return softClip(drive * x) / drive;
    return stages[stageIndex].process(x, drive);
}

} // namespace radiruzadir::vadorudeda::vst3
