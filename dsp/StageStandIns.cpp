// Stand-ins for the stages whose own records are not built yet. The chain calls each of
// them at its place; until a stage is built, its stand-in passes signal exactly as the
// stage does when it is switched off, so the rest of the chain sounds and measures as
// it will with the stage present. Building a stage replaces its entries here.
#include "DspEngine.h"

namespace radiruzadir::vadorudeda::vst3 {

// --- Lifecycle ----------------------------------------------------------------------

// Sizes the lines and buffers of the doubler and scatter voices and both reverbs.
void DspEngine::prepareStagesToCome(double /*rate*/) {}

// Resets the doubler and scatter voices (writing their fixed LFO start phases, delay
// scales and detunes) and both reverbs.
void DspEngine::resetStagesToCome() noexcept {}

// From the effective settings: the voices' pitch-shifter windows ("Low Latency Mode"),
// interpolation ("Lo-CPU") and tone strips; Reverb A's configuration, output strips and
// interpolation; Reverb B's configuration and interpolation.
void DspEngine::configureStagesToCome() noexcept {}

// --- Doubler and scatter voices -------------------------------------------------------

void DspEngine::restartMicroVoices() noexcept {}

float DspEngine::processDoublerVoice(int /*voice*/, float /*x*/, float /*delayMs*/, float /*pitchCents*/,
                                     float /*humanize*/, bool /*isRight*/) noexcept
{
    return 0.0f;
}

float DspEngine::processScatterVoice(int /*side*/, int /*index*/, float /*x*/, float /*delayMs*/,
                                     float /*pitchCents*/, float /*humanize*/) noexcept
{
    return 0.0f;
}

// The smallest inherent latency of the active pitch-shifted voices: none without voices.
float DspEngine::minActiveDelay() const noexcept
{
    return 0.0f;
}

// --- Whisper --------------------------------------------------------------------------

void DspEngine::processWhisper(float /*wetInL*/, float /*wetInR*/, float /*consonant*/, float /*body*/,
                               float /*onset*/, float /*fast*/, float /*zScale*/, const BlockValues& /*v*/,
                               float& outL, float& outR) noexcept
{
    outL = 0.0f;
    outR = 0.0f;
}

// --- Ambience -------------------------------------------------------------------------

void DspEngine::processAmbience(float /*inL*/, float /*inR*/, float* outL, float* outR) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
}

// --- Drift ----------------------------------------------------------------------------

// Without drift the eight outputs rest at 0.
void DspEngine::updateDrift(int /*n*/) noexcept {}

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
