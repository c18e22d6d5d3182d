/*
 * Moves the eight drift outputs on by one block: at an amount of 0.015 or below they glide to 0,
 * otherwise the block's samples run down a countdown that, once spent, draws eight new targets and
 * a new interval, and every output then takes one block-sized one-pole step towards its target.
 */
#include "dsp/DriftGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace radiruzadir::vadorudeda::vst3 {

void DriftGenerator::reset()
{
    std::fill(std::begin(outputs), std::end(outputs), 0.0f);
    std::fill(std::begin(targets), std::end(targets), 0.0f);
    countdown = 0;
}

void DriftGenerator::update(int n, float amount, double fs)
{
    const float b = amount > 0.0f ? std::min(amount, 1.0f) : 0.0f; // NaN: none
    const int64_t c = std::max(n, 1);

    if (b <= 0.015f) {
        // 1 - exp(-c / tau) equals c per-sample one-pole steps, so block length does not change
        // the glide.
        const float k = static_cast<float>(1.0 - std::exp(-static_cast<double>(c) / std::max(0.18 * fs, 1.0)));
        for (int i = 0; i < 8; ++i) {
            targets[i] = 0.0f;
            outputs[i] += (0.0f - outputs[i]) * k;
        }
        countdown = 0;
        return;
    }

    countdown -= c;
    if (countdown <= 0) {
        for (float& target : targets) {
            // Uniform in -1..1, its magnitude pushed towards 1, its sign kept.
            const float u = rng.nextFloat();
            target = std::copysign(std::pow(std::fabs(u), 0.42f), u);
        }
        const float u2 = rng.nextFloat();
        // (0.5 x u2 + 0.5) spans 0..1, so the factor spans 0.55..1.5; at amount 1 the interval is
        // 0.275..0.75 s.
        const double seconds = (1.85 - 1.35 * b) * ((0.5 * u2 + 0.5) * 0.95 + 0.55);
        countdown = std::max<int64_t>(1, static_cast<int64_t>(seconds * fs));
    }

    // The time constant is 0.62 s at amount 0.015 or below and 0.17 s at amount 1.
    const double tau = std::clamp(0.62 - 0.45 * b, 0.09, 0.62) * fs;
    const float g = static_cast<float>(1.0 - std::exp(-static_cast<double>(c) / std::max(tau, 1.0)));
    for (int i = 0; i < 8; ++i)
        outputs[i] += (targets[i] - outputs[i]) * g;
}

} // namespace radiruzadir::vadorudeda::vst3
