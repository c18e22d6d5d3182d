// Stand-ins for the stages whose own records are not built yet. The chain calls each of
// them at its place; until a stage is built, its stand-in passes signal exactly as the
// stage does when it is switched off, so the rest of the chain sounds and measures as
// it will with the stage present. Building a stage replaces its entries here.
#include "DspEngine.h"

namespace radiruzadir::vadorudeda::vst3 {

// --- Lifecycle ----------------------------------------------------------------------

// Sizes the lines and buffers of both reverbs.
void DspEngine::prepareStagesToCome(double /*rate*/) {}

// Resets both reverbs.
void DspEngine::resetStagesToCome() noexcept {}

// From the effective settings: Reverb A's configuration, output strips and
// interpolation; Reverb B's configuration and interpolation.
void DspEngine::configureStagesToCome() noexcept {}

// --- Main reverb ("Reverb A") ---------------------------------------------------------

bool DspEngine::mainReverbAvailable() const noexcept
{
    return false;
}

void DspEngine::mainReverbReset() noexcept {}

void DspEngine::mainReverbProcess(float /*inL*/, float /*inR*/, float /*tailSeconds*/, float /*roomSize*/,
                                  float /*tailModulation*/, float /*tailLevel*/, float /*tailSpace*/, float* outL,
                                  float* outR) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
}

// --- Finish reverb ("Reverb B") -------------------------------------------------------

bool DspEngine::finishReverbAvailable() const noexcept
{
    return false;
}

void DspEngine::finishReverbClear() noexcept {}

void DspEngine::finishReverbProcess(float /*inL*/, float /*inR*/, float* outL, float* outR) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
