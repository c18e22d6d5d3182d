// The 48 scenes of the Easy layer: their names, one-line descriptions and the six
// algorithm groups they are numbered in. Plain constant data.
#pragma once

#include <array>

namespace radiruzadir::vadorudeda::vst3 {

// The 48 scenes form six groups of eight. Scene n belongs to group (n − 1) % 6 and has rank (n −
// 1) / 6 + 1, from 1 to 8. This is the same split the intensity formula in applyEasyMacro uses.
// Example: scene 14, "Bright Prism", gives 13 % 6 = 1, "FOCUSED", and rank 13 / 6 + 1 = 3. Scene
// 48, "Max Chaos", gives 47 % 6 = 5, "PAIRED", and rank 8. So names that sit next to each other in
// the list fall in different groups.
inline constexpr int kSceneCount = 48;

// Group of scene n (1..48) is kEasyAlgorithmGroupNames[(n - 1) % 6], its index in the
// group (n - 1) / 6 + 1.
inline constexpr std::array<const char*, 6> kEasyAlgorithmGroupNames = {
    "BALANCED", "FOCUSED", "LOW BIAS", "HIGH BIAS", "STEPPED", "PAIRED"};

// Scene n (1..48) is at index n - 1.
inline constexpr std::array<const char*, kSceneCount> kSceneNames = {
    "Dimension",       "Whisper Halo",   "Wide Doubler",   "Tight Mass",      "Granular Mass",
    "Reverse Dust",    "Orbit Pan",      "Film Surround",  "Air Spread",      "Transient Spark",
    "Hat Orbit",       "Mono Lift",      "Dark Cloud",     "Bright Prism",    "Micro Chorus",
    "Broken Tape",     "Ghost Tail",     "Pulse Motion",   "Sidechain Swirl", "Hyper Space",
    "Deep Orbit",      "Vocal Mirage",   "Drum Bloom",     "Phase Dust",      "Frozen Halo",
    "Wide Chamber",    "Tape Tunnel",    "Shimmer Drift",  "Subtle Glue",     "Neon Echo",
    "Dead Space",      "Infinite Bloom", "Nebula Wake",    "Glass Horizon",   "Sub Orbit",
    "Grain Cathedral", "Whisper Tunnel", "Elastic Time",   "Pulse Nebula",    "Warm Void",
    "Hall Bloom",      "Plate Drift",    "Void Tail",      "Grain Storm",     "Orbit Cathedral",
    "Slap Nebula",     "Freeze Space",   "Max Chaos"};

// Each description pairs with the name at the same index, so the two arrays must keep one order.
// The size is fixed at kSceneCount, so an extra entry does not compile, while a missing one leaves
// the last slots as null pointers without failing the build. Example: index 0 pairs "Dimension"
// with its microshift-first width text, and index 47 pairs "Max Chaos" with the maximum safe-range
// morph. The entries are string literals, so the pointers stay valid for the whole run of the
// program.
inline constexpr std::array<const char*, kSceneCount> kSceneDescriptions = {
    "Microshift-first width with restrained clone and tail.",
    "Breathy stereo halo that opens mostly behind the source.",
    "Classic wide double with independent L/R time and pitch.",
    "Dense short unison mass with minimal spatial smear.",
    "Granular/unison body layer with moderate movement.",
    "Backward-scanning grains and scattered ghost reflections.",
    "Adaptive panning and orbiting side energy.",
    "Wide cinematic reflections with longer spatial depth.",
    "High-frequency width and light microshift emphasis.",
    "Transient-driven scatter for percussion and attacks.",
    "Fast bright orbit designed for hats and crisp percussion.",
    "Mono-safe lift with tight delays and centered weight.",
    "Dark diffuse cloud with softened top end and long tail.",
    "Bright stereo prism with airy pitch and reflection spread.",
    "Small pitch drift and short-delay chorus-like widening.",
    "Unstable tape-like grains, pitch drift and motion.",
    "Whisper/scatter tail that blooms after the source.",
    "Tremolo-driven rhythmic spatial motion.",
    "Sidechain-responsive movement with controlled width.",
    "Heavy multi-module morph for extreme spatial processing.",
    "Large orbiting field with deeper delays and reverb.",
    "Massive but vocal-friendly unison and micro doubles.",
    "Percussive early-reflection bloom with transient motion.",
    "Pitch asymmetry, phase motion and granular texture.",
    "Frozen granular bed behind the original signal.",
    "Warm algorithmic chamber with visible early reflections.",
    "Long modulated tunnel with tape-like grain instability.",
    "Bright shifting granular field with slow modulation.",
    "Subtle low-latency mass and glue for everyday use.",
    "Wide tempo-aware echoes with animated stereo motion.",
    "Extreme long-delay/grain/reverb mode for huge spaces.",
    "Long evolving reverb/unison bloom up to 15 seconds.",
    "Slow granular wake with wide pitch drift and diffuse tail.",
    "Bright sparse reflections that smear into a glassy cloud.",
    "Low, heavy unison field with restrained upper reflections.",
    "Dense 0.5 s grains feeding a cathedral-like ambient tail.",
    "Breathy repeats and late whisper reflections behind the source.",
    "Time-stretched delay motion with pitch and scan modulation.",
    "Rhythmic LFO/unison movement feeding a wide reverb field.",
    "Dark warm algorithmic tail with internal echo and low decay focus.",
    "Hall-first bloom: wide ER field feeding a rising long tail.",
    "Plate-like dense tail with slow pitch drift and controlled width.",
    "Dead-space delay field feeding a very long dark ambient tail.",
    "Aggressive 0.5 s grain cloud, wide scan and strong random motion.",
    "Cathedral-scale late field with orbiting unison and spacious diffusion.",
    "Tempo-aware wide slap delays dissolving into granular haze and reverb.",
    "Frozen granular bed with minimal attacks and a slowly evolving tail.",
    "Maximum safe-range morph: extreme delay, pitch, unison, grains and motion."};

}   // namespace radiruzadir::vadorudeda::vst3
