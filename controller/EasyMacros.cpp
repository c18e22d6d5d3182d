// The five Easy macros: 87 "Easy Mass", 88 "Easy Space", 89 "Easy Motion",
// 90 "Spectral Color" and 91 "Easy Chaos". While "Easy Mode" is on, moving a macro moves a
// fixed set of parameters of the active modules by the macro's change, each with its own
// weight, scaled by "Algorithm Amount", the Easy mode and (for Space and Chaos) the
// selected algorithm.

#include "EasyLayer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace radiruzadir::vadorudeda::vst3 {

void EasyLayer::applyEasyMacro(std::uint32_t id, double macroValue)
{
    double& cached = macroCache_[id - 87];
    const double old = cached;
    cached = macroValue;
    if (!on(85) || std::abs(macroValue - old) < 1e-9)
        return;

    const double delta = value(99) * modeFactor() * (macroValue - old);
    const int n = easyAlgorithm();
    const double intensity = (((n - 1) % 6) * 0.1 + 0.65) * (((n - 1) / 6) * 0.05 + 0.65);

    // Module activity, read once per move.
    const bool spatial = active(249, 244);
    const bool forge = active(400, 401);
    const bool cloud = forge && active(101, 245);
    const bool voices = forge && active(204, 248);
    const bool layers = forge && active(83, 243);
    const bool slice = forge && active(231, 381);
    const bool sketch = forge && !on(419) && (on(255) || on(6092));
    const bool reverbA = active(114, 246);
    const bool reverbB = active(190, 6030);
    const bool motion = active(6019, 247);
    const bool ambience = active(6021, 383);

    const auto add = [&](std::uint32_t target, double weight) {
        const double next = std::clamp(value(target) + weight * delta, 0.0, 1.0);
        if (!isVoicesParam(target)) {
            write(target, next);
            return;
        }
        // Voices parameters go through the same guarded write (so "Voices FX Lock" holds),
        // allowed only while the Voices synth is on and unlocked.
        if (on(400) && on(204) && !on(401) && !on(248)) {
            const ScopedFlag allowed(voicesWritesAllowed_);
            write(target, next);
        }
    };
    const auto addAll = [&](std::initializer_list<std::uint32_t> targets, double weight) {
        for (const std::uint32_t target : targets)
            add(target, weight);
    };
    // A tempo-syncable time moves only while it holds a time, and never into the step range.
    const auto addTime = [&](std::uint32_t target, double weight) {
        if (plain(target) < 0.0)
            return;
        const double current = value(target);
        double next = std::clamp(current + weight * delta, 0.0, 1.0);
        if (next > current)
            next = std::max(current, keepFreeTime(next));
        write(target, next);
    };

    if (id == 87) {
        if (spatial)
            addAll({29, 30, 31}, 0.35);
        if (ambience)
            add(228, 0.5);
        if (reverbA)
            addAll({150, 152, 119}, 0.5);
        if (reverbB)
            add(191, 0.5);
        if (spatial) {
            if (on(6042)) add(2, 0.5);
            if (on(6043)) add(3, 0.5);
            if (on(441)) add(4, 0.45);
            if (on(442)) add(5, 0.45);
        }
        if (forge)
            addAll({62, 59}, 0.5);
        if (cloud)
            addAll({104, 393, 102}, 0.6);
        if (voices)
            addAll({213, 218, 223}, 0.5);
        if (layers)
            addAll({167, 171, 175, 58}, 0.5);
        if (slice)
            add(414, 0.4);
    }

    if (id == 88 || id == 91) {
        const double o = id == 88 ? intensity : 1.7 * value(92) * intensity;
        if (spatial) {
            add(29, 0.6 * o);
            add(30, 0.2 * o);
            add(31, 0.15 * o);
            if (on(6042)) {
                addTime(6, 0.18 * o);
                addTime(7, 0.22 * o);
            }
            if (on(6043)) {
                addTime(12, 0.2 * o);
                addTime(13, 0.25 * o);
            }
            if (on(441)) {
                addTime(16, 0.3 * o);
                addTime(17, 0.35 * o);
            }
            if (on(442)) {
                addTime(21, 0.2 * o);
                addTime(22, 0.25 * o);
                add(27, 0.3 * o);
            }
        }
        if (reverbA) {
            addAll({121, 132, 123, 116}, 0.55 * o);
            addTime(117, 0.05 * o);
            add(149, 0.15 * o);
        }
        if (reverbB) {
            addAll({192, 193}, 0.55 * o);
            add(194, 0.08 * o);
        }
        if (ambience) {
            addAll({227, 238}, 0.4 * o);
            add(6047, 0.1 * o);
        }
        if (cloud) {
            addAll({112, 109}, 0.35 * o);
            add(241, 0.1 * o);
        }
    }

    if (id == 89 || id == 91) {
        const double a = id == 89 ? 1.0 : 1.4 * value(92);
        if (motion) {
            addAll({75, 76, 71, 72}, 0.4 * a);
            add(73, 0.3 * a);
            if (on(260))
                addAll({262, 261}, 0.4 * a);
        }
        if (spatial)
            add(6044, 0.6 * a);
        if (forge)
            add(140, 0.4 * a);
        if (reverbA)
            addAll({122, 145}, 0.4 * a);
        if (reverbB)
            add(197, 0.4 * a);
    }

    if (id == 90) {
        if (spatial) {
            add(48, -0.35);
            add(49, -0.1);
            add(50, 0.15);
            add(51, 0.35);
        }
        if (on(39) && !on(6023))
            for (std::uint32_t i = 0; i < 6; ++i)
                add(6036 + i, (i / 5.0 - 0.5) * 0.7);
        if (on(6095) && !on(6096))
            for (std::uint32_t i = 0; i < 4; ++i) {
                add(54 + i, (i / 3.0 - 0.5) * 0.7);
                add(6104 + i, (i / 3.0 - 0.5) * 0.7);
            }
        if (reverbA) {
            add(125, -0.4);
            add(128, -0.25);
            add(131, 0.25);
        }
        if (reverbB) {
            add(196, -0.4);
            add(6122, -0.25);
            add(6125, 0.25);
        }
        if (ambience)
            add(6048, -0.4);
    }

    const bool mass = id == 87 || id == 91;
    const bool space = id == 88 || id == 91;
    const bool movement = id == 89 || id == 91;
    const bool colour = id == 90 || id == 91;
    if (mass) {
        if (slice)
            addAll({406, 408, 414}, 0.5);
        if (sketch)
            addAll({423, 428, 436}, 0.5);
    }
    if (space) {
        if (slice) {
            add(405, 0.25);
            add(409, 0.4);
        }
        if (sketch) {
            add(422, 0.25);
            add(430, 0.5);
        }
    }
    if (movement) {
        if (slice)
            add(411, 0.4);
        if (sketch)
            addAll({257, 258}, 0.4);
        if (on(264) && !on(247))
            addAll({268, 269, 267}, 0.4);
    }
    if (colour) {
        if (forge)
            add(208, 0.4);
        if (voices)
            addAll({6061, 6130, 6066}, 0.25);
    }
    if (mass || movement) {
        if (on(351) && !on(385))
            addAll({355, 361}, 0.35);
        if (active(134, 6093))
            addAll({391, 136}, 0.35);
    }
    if (mass) {
        if (active(368, 6098))
            add(369, 0.3);
        if (active(157, 6101))
            addAll({160, 159}, 0.25);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
