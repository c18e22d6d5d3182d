// What follows a user's edit once it has gone to the host: macro moves, the interlocks
// that keep related parameters consistent, and the momentary buttons, which act when
// pressed and are written back to 0. Every follow-up value goes through the guarded
// write, which does not come back here.
//
// No latency restart is requested here: the reported latency depends on the oversampling
// factors alone, which the controller's endEdit configures, and a restart makes many hosts
// reactivate the plug-in (reset engine, cut tails, clicks).

#include "EasyLayer.h"

#include "core/ParamConversion.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

bool isMomentaryButton(std::uint32_t id) noexcept
{
    switch (id) {
    case 93: case 94: case 186: case 187: case 188: case 202: case 203: case 380: case 382: case 384: case 386:
    case 402: case 420: case 6024: case 6094: case 6097: case 6099: case 6102: case 6126: case 6135: case 6152:
        return true;
    default:
        return false;
    }
}

void EasyLayer::afterUserEdit(std::uint32_t id, double editedValue)
{
    adoptLoadedState();
    if (!std::isfinite(editedValue))
        return;
    const bool pressed = editedValue >= 0.5;
    if (id == 85)
        refreshMacroCache();
    if (id >= 87 && id <= 91)
        applyEasyMacro(id, editedValue);
    if (!applyInterlocks(id, pressed, editedValue))
        return;
    if (pressed && isMomentaryButton(id)) {
        pressButton(id);
        host_.writeInOpenGesture(id, 0.0);
    }
}

// Returns false when the edit was refused and undone.
bool EasyLayer::applyInterlocks(std::uint32_t id, bool pressed, double editedValue)
{
    switch (id) {
    case 6136:   // "Morph Vox Pre FX" needs the Voices synth and the creative group
        if (pressed) {
            {
                const ScopedFlag allowed(voicesWritesAllowed_);
                write(204, 1.0);
            }
            if (!on(401))
                write(400, 1.0);
        }
        break;
    case 204:   // "Voices On" needs the creative group
        if (pressed && !on(401))
            write(400, 1.0);
        break;
    case 6147:   // "Vocal To Distortion" needs the distortion and some send
        if (pressed) {
            const ScopedFlag allowed(voicesWritesAllowed_);
            write(6071, 1.0);
            if (value(6148) < 1e-4)
                write(6148, 0.25);
        }
        break;
    case 249:   // "Spatial On": the four spatial switches are kept in 6045 while it is off
        if (pressed) {
            if (spatialRemembered_) {
                const auto bits = static_cast<unsigned>(std::lround(plain(6045)));
                const std::uint32_t switches[] = {6042, 6043, 441, 442};
                for (unsigned bit = 0; bit < 4; ++bit)
                    write(switches[bit], (bits >> bit) & 1u ? 1.0 : 0.0);
                spatialRemembered_ = false;
            }
        } else {
            const std::uint32_t switches[] = {6042, 6043, 441, 442};
            if (!spatialRemembered_) {
                unsigned bits = 0;
                for (unsigned bit = 0; bit < 4; ++bit)
                    bits |= on(switches[bit]) ? 1u << bit : 0u;
                writePlain(6045, bits);
            }
            spatialRemembered_ = true;
            for (const std::uint32_t s : switches)
                write(s, 0.0);
        }
        break;
    case 237:   // "Micro Blast Mode" and "Dead Space Mode" exclude each other
        if (pressed && on(100))
            write(100, 0.0);
        break;
    case 100:
        if (pressed && on(237))
            write(237, 0.0);
        break;
    case 351:   // "Audio Trigger On" is refused while "Lo-CPU" is on
        if (pressed && on(6117)) {
            host_.writeInOpenGesture(351, 0.0);
            return false;
        }
        break;
    case 6117:   // "Lo-CPU" releases the audio trigger and restores it afterwards
        // Turning it off sets the trigger to what was remembered, off included: a trigger
        // switched on meanwhile (by automation, which no interlock refuses) goes off again.
        if (pressed) {
            if (on(351))
                write(6142, 1.0);
            write(351, 0.0);
        } else {
            write(351, value(6142));
            write(6142, 0.0);
        }
        break;
    case 6031: {   // "Reverb A Tempo Sync" keeps the free pre-delay to come back to
        const double p = plain(kParamReverbPreDelay);
        if (pressed) {
            if (p >= 0.0) {
                writePlain(6032, p);
                writePlain(kParamReverbPreDelay, -3.0);
            }
        } else {
            writePlain(kParamReverbPreDelay, plain(6032));
        }
        break;
    }
    case kParamReverbPreDelay: {   // "Reverb PreDelay" sets the sync switch and the free time
        const double p = toPlain(id, editedValue);
        write(6031, p < 0.0 ? 1.0 : 0.0);
        if (p >= 0.0)
            writePlain(6032, p);
        break;
    }
    default:
        break;
    }
    return true;
}

void EasyLayer::pressButton(std::uint32_t id)
{
    switch (id) {
    case 93: randomizeAll(); break;
    case 94: autoGenerate(); break;
    case 186: randomizeForgeLayers(); break;
    case 187: randomizeSpatial(); break;
    case 188: randomizeReverb(false); break;
    case 202: randomizeCloud(false); break;
    case 203: randomizeMotion(); break;
    case 380: randomizeForgeVoices(true); break;
    case 382: randomizeVariation(); break;
    case 384: randomizeAmbience(); break;
    case 420: randomizeTimeSketcher(); break;
    case 6024: randomizeEq(0, false); break;
    case 6097:
        if (active(6095, 6096))
            randomizeEq(1, false);
        break;
    case 386: randomizeTrigger(); break;
    case 402: randomizeDozizOvada(); break;
    case 6094: randomizeTransient(); break;
    case 6099: randomizeSoftDuck(); break;
    case 6102: randomizeCompressor(); break;
    case 6135: randomizePanAlign(); break;
    case 6152: randomizeVoicesFx(); break;
    case 6126: reverbFast(); break;
    default: break;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
