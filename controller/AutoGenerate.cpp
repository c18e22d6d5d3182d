// Auto Generate ("Auto Generate", 94): turns on every unlocked module and draws a complete
// new setting shaped by the Easy mode and algorithm, then blends it with the previous one
// by "Algorithm Amount" x "Random Amount".

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamTable.h"

#include <initializer_list>

namespace radiruzadir::vadorudeda::vst3 {

void EasyLayer::autoGenerate()
{
    const ScopedFlag bulk(bulkGenerate_);

    const auto before = snapshot();
    const double amount = value(99) * value(92);
    const int n = easyAlgorithm();
    const bool micro = on(237);
    const bool dead = on(100) && !micro;
    const double g = (((n - 1) % 6) * 0.08 + 0.8) * (dead ? 1.0 : micro ? 0.2 : 0.5);
    const auto switchOn = [&](std::uint32_t id, std::uint32_t lock) {
        if (!on(lock))
            write(id, 1.0);
    };

    // Easy mode with new macro positions.
    write(85, 1.0);
    write(87, dead ? draw() : 0.2 * draw() + 0.32);
    write(88, dead ? draw() : 0.25 * g * draw() + (micro ? 0.12 : 0.42));
    write(89, dead ? draw() : 0.25 * g * draw() + 0.1);
    write(90, dead ? draw() : 0.2 * draw() + 0.4);
    write(91, dead ? draw() : 0.18 * g * draw() + 0.04);

    // All four spatial modules.
    if (!on(244)) {
        write(249, 1.0);
        spatialRemembered_ = false;
        for (const std::uint32_t id : {6042u, 6043u, 441u, 442u})
            write(id, 1.0);
        writePlain(6045, 15.0);
        randomizeSpatial();
        for (const std::uint32_t id : {8u, 9u, 14u, 15u, 18u, 19u})
            drawPlain(id, -2.0 * g, 2.0 * g);
        drawPlain(29, 82.0, 100.0);
        drawPlain(2, 12.0, 22.0);
        drawPlain(3, 10.0, 20.0);
        drawPlain(4, 10.0, 22.0);
        drawPlain(5, 8.0, 18.0);
        drawPlain(30, 2.0, 8.0);
        drawPlain(31, 0.1, 0.5);
        drawPlain(32, 0.0, 0.8);
    }

    switchOn(6019, 247);
    switchOn(260, 247);
    switchOn(6021, 383);
    if (!on(6117))
        switchOn(351, 385);
    switchOn(372, 385);
    switchOn(134, 6093);
    switchOn(39, 6023);
    switchOn(6095, 6096);
    switchOn(368, 6098);
    switchOn(157, 6101);
    switchOn(114, 246);
    switchOn(190, 6030);
    switchOn(362, 6030);

    // The creative group. The Voices synth is one of its modules: it is switched on and
    // its three voices set to an octave below, unison and an octave above like the others,
    // so these writes are allowed through the guarded write.
    if (!on(401)) {
        write(400, 1.0);
        switchOn(101, 245);
        switchOn(231, 381);
        switchOn(255, 419);
        switchOn(6092, 419);
        if (!on(248)) {
            const ScopedFlag allowed(voicesWritesAllowed_);
            write(204, 1.0);
        }
        switchOn(83, 243);
        randomizeCloud(true);
        randomizeVariation();
        randomizeForgeVoices(false);
        randomizeForgeLayers();
        if (!on(245)) {
            writePlain(6075, 0.0);
            writePlain(241, 0.0);
            drawPlain(102, 15.0, 25.0);
        }
        if (!on(381))
            drawPlain(414, 12.0, 22.0);
        if (!on(248)) {
            const ScopedFlag allowed(voicesWritesAllowed_);
            writePlain(209, -12.0);
            writePlain(210, 0.0);
            writePlain(214, 0.0);
            writePlain(215, 0.0);
            writePlain(219, 12.0);
            writePlain(220, 0.0);
        }
        if (!on(419)) {
            writePlain(424, 0.0);
            writePlain(200, 0.0);
            writePlain(258, 0.0);
            drawPlain(436, 10.0, 20.0);
            drawPlain(435, 5.0, 18.0);
            drawPlain(430, 65.0, 90.0);
            drawPlain(422, 5.0, 35.0);
            drawPlain(431, 2.0, 8.0);
            drawPlain(423, 25.0, 45.0);
        }
        drawPlain(58, 25.0, 40.0);
        drawPlain(61, 65.0, 90.0);
    }

    if (!on(247)) {
        drawPlain(74, 15.0, 30.0);
        drawPlain(75, 25.0, 45.0);
        drawPlain(76, 0.08, 0.35);
        drawPlain(70, 3.0, 8.0);
        drawPlain(71, 5.0, 12.0);
        writePlain(259, 0.0);
        drawPlain(262, 10.0, 25.0);
        drawPlain(261, 0.08, 0.30);
        drawPlain(268, 2.0, 8.0);
        drawPlain(269, 12.0, 40.0);
    }

    if (!on(383)) {
        randomizeAmbience();
        drawPlain(228, 12.0, 25.0);
        writePlain(395, 0.0);
        drawPlain(6047, 1.0, 12.0);
        drawPlain(227, 70.0, 95.0);
    }

    if (!on(385)) {
        drawPlain(357, 3.0, 12.0);
        drawPlain(360, 60.0, 150.0);
        drawPlain(361, 5.0, 15.0);
    }
    if (!on(6093)) {
        drawPlain(391, 8.0, 20.0);
        drawPlain(135, 2.0, 8.0);
    }
    if (!on(6098))
        drawPlain(369, 5.0, 12.0);
    if (!on(6101)) {
        drawPlain(160, 1.2, 1.8);
        drawPlain(159, -10.0, -5.0);
        writePlain(185, 1.0);
    }

    if (!on(6023))
        for (std::uint32_t id = 6036; id <= 6041; ++id)
            drawPlain(id, -1.5, 1.5);
    if (!on(6096))
        for (const std::uint32_t id : {54u, 55u, 56u, 57u, 6104u, 6105u, 6106u, 6107u})
            drawPlain(id, -1.5, 1.5);

    randomizeReverb(true);
    if (!on(246)) {
        writePlain(183, 4.0);
        writePlain(184, 2.0);
    }
    if (!on(6030)) {
        writePlain(6046, 4.0);
        writePlain(229, 2.0);
    }
    if (!on(246)) {
        drawPlain(115, 38.0, 56.0);
        drawPlain(116, 2.0, dead ? 20.0 : 5.0);
        drawPlain(123, 75.0, 100.0);
        if (!on(6031))
            drawPlain(117, 2.0, 18.0);
        for (std::uint32_t id = 128; id <= 131; ++id)
            drawPlain(id, -2.0, 2.0);
    }
    if (!on(6030)) {
        drawPlain(191, 35.0, 52.0);
        drawPlain(193, 75.0, 100.0);
        drawPlain(194, 2.0, 18.0);
        for (std::uint32_t id = 6122; id <= 6125; ++id)
            drawPlain(id, -2.0, 2.0);
        drawPlain(367, 10.0, 25.0);
        drawPlain(364, 1.4, 2.0);
        drawPlain(363, -12.0, -6.0);
        drawPlain(365, 8.0, 20.0);
        drawPlain(366, 120.0, 300.0);
    }

    // Blend the new setting with the previous one: "amount" keeps that share of the
    // change; times and pitches keep their new values unless the amount is 0. The reverb
    // gains blend from their defaults.
    {
        const ScopedFlag allowed(voicesWritesAllowed_);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::uint32_t id = kStateParamIds[i];
            if (findParamDesc(id).isToggle || isMomentaryButton(id) || id == 6045)
                continue;
            const bool gain = id == 183 || id == 184 || id == 229 || id == 6046;
            const double a = gain ? toNormalized(id, defaultPlainValue(id)) : before[i];
            if (!(amount > 0.0))
                write(id, a);
            else if (!isSyncTimeParam(id) && !hasPitchTitle(id))
                write(id, a + (value(id) - a) * amount);
        }
    }

    for (int type = 0; type < 5; ++type)
        randomizeEq(type, true);
}

}   // namespace radiruzadir::vadorudeda::vst3
