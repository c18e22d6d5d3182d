/*
 * Defines the click survey's table of cases, each a control moved between two values with the
 * settings that make its stage sound. Small named bundles of settings switch one stage on, and a
 * local operator+ joins them so that a case can stack its own extra settings on a bundle.
 * wetPathOnly() holds the base that every case's setup goes on top of. cases() holds the whole
 * table in a fixed order. Both return references to function-local statics that are built on the
 * first call and kept for the life of the program.
 */
#include "ClickSurveyCases.h"

namespace survey {

namespace {

// Joins two bundles by appending b's pairs after a's. Nothing is merged or removed, so a name in
// both bundles appears twice. For example, micro + Settings{{"Motion On", 1}} gives {"MicroShift
// Dry/Wet", 100} and then {"Motion On", 1}. Because it sits in the unnamed namespace, only this
// file's bundles and cases can use it.
Settings operator+(Settings a, const Settings& b)
{
    // a arrives by value, so appending to it works on a copy and leaves the named bundle on the
    // left unchanged for its other uses.
    a.insert(a.end(), b.begin(), b.end());
    // The joined copy is returned by value. This lets one expression chain several joins, such as
    // a bundle plus a Settings literal inside a case.
    return a;
}

// Each of the four voice bundles turns one voice fully wet (100), because wetPathOnly() sets every
// voice's Dry/Wet to 0.
const Settings micro = {{"MicroShift Dry/Wet", 100}};
const Settings clone = {{"Clone Dry/Wet", 100}};
const Settings scatter = {{"Scatter Dry/Wet", 100}};
// The whisper bundle also sets "Whisper Breath" to 0. The "Whisper Dry/Wet" case repeats that
// setting without the rest of this bundle.
const Settings whisper = {{"Whisper Dry/Wet", 100}, {"Whisper Breath", 0}};
// Sets "Ambience" to 100, since wetPathOnly() sets it to 0. Each ambience case, such as "Ambience
// Width", starts from this bundle.
const Settings ambience = {{"Ambience", 100}};
// Reverb A needs both its switch and a fully wet mix to be heard; the "Reverb Dry/Wet" case sets
// only the switch, because it moves that mix itself.
const Settings reverbA = {{"Reverb On", 1}, {"Reverb Dry/Wet", 100}};
// Reverb B is set up two ways. This bundle raises "Dry Mix" to 100. reverbBWet instead raises the
// MicroShift voice to 100 and leaves "Dry Mix" at the 0 from wetPathOnly(). The cases whose names
// end in "/wet" use the second one.
const Settings reverbB = {{"Finish Reverb On", 1}, {"Finish Reverb Mix", 100}, {"Dry Mix", 100}};
const Settings reverbBWet = {{"Finish Reverb On", 1}, {"Finish Reverb Mix", 100}, {"MicroShift Dry/Wet", 100}};
// The forge layers and the Voices synth each need only their own switch. Their cases then move
// levels, delays and formants from that base.
const Settings forge = {{"Forge Layers On", 1}};
// This switch is prepended to every rack module's bundle below. So each rack case, such as "Cloud
// Mix" or "Slice Feedback", has the rack and its own module on together.
const Settings rack = {{"DOZIZ OVADA On", 1}};
// This is initialized from rack, which is defined earlier in this file. Namespace-scope objects in
// one file are initialized in the order they are defined, so each derived bundle must stay below
// the bundles it joins.
const Settings cloud = rack + Settings{{"Cloud Engine On", 1}};
const Settings slice = rack + Settings{{"Slice Repeat On", 1}};
const Settings sketcher = rack + Settings{{"Time Sketcher On", 1}};
const Settings timeScatter = rack + Settings{{"Time Scatter Type 2 On", 1}};
const Settings voices = {{"Voices On", 1}};
// Motion and the post EQ are turned on over the MicroShift voice, so the motion and wet-bus cases
// have a wet voice to work on.
const Settings motion = micro + Settings{{"Motion On", 1}};
const Settings postEq = micro + Settings{{"Post EQ On", 1}};
// The source EQ cases get the MicroShift voice, a full "Dry Mix" of 100 and the "Source EQ ->
// Direct" switch, all in one bundle.
const Settings sourceEq = micro + Settings{{"Dry Mix", 100}, {"Source EQ -> Direct", 1}};

}   // namespace

// The base state of every case. The dry signal is 0 and "Wet Mix" is 100, while the five voice
// mixes, "Motion On", "Mono Safe" and "Phase Guard" are all 0. A case with an empty setup
// therefore hears only what its own control brings in. For example, "MicroShift Dry/Wet" moving
// from 24 to 60 is the only way that voice becomes audible in that case.
const Settings& wetPathOnly()
{
    // A function-local static is constructed once, on the first call; since C++11 that
    // construction is thread-safe. It also cannot run before the strings it holds exist, which an
    // object at namespace scope read from another file's static initialization could.
    static const Settings s = {{"Dry Mix", 0},         {"Wet Mix", 100},         {"Wet Output", 0},
                               {"Motion On", 0},       {"Mono Safe", 0},         {"Phase Guard", 0},
                               {"MicroShift Dry/Wet", 0}, {"Clone Dry/Wet", 0},   {"Scatter Dry/Wet", 0},
                               {"Whisper Dry/Wet", 0}, {"Ambience", 0}};
    // The reference stays valid until the program exits, so callers may keep it.
    return s;
}

// Each entry reads as name, setup, control, from, to, and then optionally toneHz (200 Hz by
// default) and opposite (false by default). from may be above to: "Reverb High Cut" moves from
// 20000 to 2000, and "Voices V117 Limiter Ceiling" moves from -3 to -12. Switches move from 0 to
// 1. The side EQ cases write out 200.0 only so that they can set opposite to true, which inverts
// the right input.
const std::vector<Case>& cases()
{
    // Built on the first call, from the bundles above, which are already initialized by then. An
    // empty {} setup means the case runs on wetPathOnly() alone. A stacked setup keeps its order:
    // "Tremolo Depth" gets the MicroShift voice, then "Motion On", then "Tremolo Dry/Wet" at 100,
    // so tremolo is fully wet while its depth moves from 0 to 100. A case's name is only a label,
    // and the field after the setup names the control that is moved.
    static const std::vector<Case> all = {
        // Switches that move several settings at once.
        {"Dead Space Mode/micro", micro, "Dead Space Mode", 0, 1},
        {"Dead Space Mode/clone", clone, "Dead Space Mode", 0, 1},
        {"Dead Space Mode/scatter", scatter, "Dead Space Mode", 0, 1},
        {"Dead Space Mode/whisper", whisper, "Dead Space Mode", 0, 1},
        {"Micro Blast Mode/micro", micro, "Micro Blast Mode", 0, 1},
        {"True Dual L/R/micro", micro, "True Dual L/R", 0, 1},
        {"Mono Safe/micro", micro, "Mono Safe", 0, 1},
        {"Phase Guard/micro", micro, "Phase Guard", 0, 1},
        {"Low Latency Mode/micro", micro, "Low Latency Mode", 0, 1},
        {"Low Latency Mode/forge", forge, "Low Latency Mode", 0, 1},

        // Output gains and mixes.
        {"Wet Output", micro, "Wet Output", -18, 6},
        {"Wet Mix", micro, "Wet Mix", 24, 60},
        {"Dry Mix", micro, "Dry Mix", 24, 60},
        {"MicroShift Dry/Wet", {}, "MicroShift Dry/Wet", 24, 60},
        {"Clone Dry/Wet", {}, "Clone Dry/Wet", 24, 60},
        {"Scatter Dry/Wet", {}, "Scatter Dry/Wet", 24, 60},
        {"Whisper Dry/Wet", {{"Whisper Breath", 0}}, "Whisper Dry/Wet", 24, 60},
        {"Ambience", {}, "Ambience", 24, 60},
        {"Micro Level L", micro, "Micro Level L", 0, 150},
        {"Micro Level R", micro, "Micro Level R", 0, 150},
        {"Reflection Decay", scatter, "Reflection Decay", 0, 100},
        {"Stereo Width", micro, "Stereo Width", 0, 100},
        {"Position L", micro, "Position L", -100, 0},
        {"Position R", micro, "Position R", 0, 100},
        {"Depth", micro, "Depth", 0, 100},
        {"Spatial 3D Rotation", micro, "Spatial 3D Rotation", -45, 45},
        {"Ambience L", ambience, "Ambience L", 0, 150},
        {"Ambience R", ambience, "Ambience R", 0, 150},
        {"Ambience Width", ambience, "Ambience Width", 0, 200},
        {"Ambience Gain", ambience, "Ambience Gain", 0, 6},
        {"Ambience Crossfeed", ambience, "Ambience Crossfeed", 0, 100},
        {"Ambience ER Balance", ambience, "Ambience ER Balance", 0, 100},
        {"Motion Gain", motion, "Motion Gain", 0, 6},
        {"Tremolo Dry/Wet", motion, "Tremolo Dry/Wet", 24, 60},
        {"Tremolo Depth", motion + Settings{{"Tremolo Dry/Wet", 100}}, "Tremolo Depth", 0, 100},
        {"Motion Pan Dry/Wet", motion, "Motion Pan Dry/Wet", 24, 60},
        {"Motion Pan Depth", motion + Settings{{"Motion Pan Dry/Wet", 100}}, "Motion Pan Depth", 0, 100},
        {"Pan Variation Depth", motion + Settings{{"Motion Pan Dry/Wet", 100}, {"Pan Variation On", 1}},
         "Pan Variation Depth", 0, 100},
        {"Wet Compressor Input", micro, "Wet Compressor Input", 0, 6},
        {"Wet Compressor Input/comp", micro + Settings{{"Post Comp On", 1}}, "Wet Compressor Input", 0, 6},
        {"Envelope Amount", micro + Settings{{"Audio Trigger On", 1}}, "Envelope Amount", 0, 100},
        {"Self Duck Amount", micro + Settings{{"Self Duck On", 1}, {"Self Duck Threshold", -60}}, "Self Duck Amount",
         0, 100},
        {"Transient Depth", micro + Settings{{"Transient On", 1}}, "Transient Depth", 0, 100},
        {"Transient Tone", micro + Settings{{"Transient On", 1}}, "Transient Tone", 0, 6},

        // Reverb A.
        {"Reverb Dry/Wet", {{"Reverb On", 1}}, "Reverb Dry/Wet", 24, 60},
        {"Rev Out A", reverbA, "Rev Out A", 0, 6},
        {"Reverb A Input Gain", reverbA, "Reverb A Input Gain", 0, 6},
        {"ER Level", reverbA, "ER Level", 0, 60},
        {"Echo Level", reverbA + Settings{{"Echo Feedback", 50}}, "Echo Level", 0, 60},
        {"Tail Level", reverbA, "Tail Level", 0, 150},
        {"ER -> Tail", reverbA, "ER -> Tail", 0, 100},
        {"Echo -> Tail", reverbA, "Echo -> Tail", 0, 100},
        {"Echo Feedback", reverbA, "Echo Feedback", 0, 90},
        {"Reverb Width", reverbA, "Reverb Width", 0, 100},
        {"Reverb A Panorama", reverbA, "Reverb A Panorama", -100, 100},
        {"Reverb Low Cut", reverbA, "Reverb Low Cut", 20, 1600},
        {"Reverb High Cut", reverbA, "Reverb High Cut", 20000, 2000},
        {"Reverb EQ 250", reverbA, "Reverb EQ 250", -12, 12},
        {"Reverb EQ 1k", reverbA, "Reverb EQ 1k", -12, 12},
        {"Reverb EQ 3.5k", reverbA, "Reverb EQ 3.5k", -12, 12},
        {"Reverb EQ 8k", reverbA, "Reverb EQ 8k", -12, 12},
        {"Tail Damping", reverbA, "Tail Damping", 0, 100},
        {"Reverb Low Decay", reverbA, "Reverb Low Decay", 0.1, 2},
        {"Reverb High Decay", reverbA, "Reverb High Decay", 0.1, 2},
        {"Reverb Diffusion", reverbA, "Reverb Diffusion", 0, 100},
        {"Tail Build-Up", reverbA, "Tail Build-Up", 0, 100},
        {"Late Tail Time", reverbA, "Late Tail Time", 0.5, 5},
        {"Room Size", reverbA, "Room Size", 20, 80},
        {"Tail Space", reverbA, "Tail Space", 20, 80},
        {"Reverb PreDelay", reverbA, "Reverb PreDelay", 10, 120},
        {"Reverb A Free PreDelay", reverbA + Settings{{"Reverb PreDelay", -1}}, "Reverb A Free PreDelay", 10, 120},
        {"Early Timeline", reverbA, "Early Timeline", 20, 80},
        {"Reverb Density", reverbA, "Reverb Density", 20, 80},
        {"Reverb Decorrelation", reverbA, "Reverb Decorrelation", 0, 100},
        {"ER Points", reverbA, "ER Points", 4, 32},
        {"Tail Modulation", reverbA, "Tail Modulation", 0, 100},
        {"Echo Time", reverbA, "Echo Time", 100, 400},
        {"Reverb Type", reverbA, "Reverb Type", 1, 16},
        {"Reverb Mod Rate", reverbA, "Reverb Mod Rate", 0.01, 3},
        {"Comp3 Mix", reverbA + Settings{{"Comp3 - Reverb A/B On", 1}, {"Comp3 Threshold", -40}}, "Comp3 Mix", 24, 60},

        // Reverb B.
        {"Finish Reverb Mix", {{"Finish Reverb On", 1}, {"MicroShift Dry/Wet", 100}}, "Finish Reverb Mix", 24, 60},
        {"Finish Reverb Mix/dry", {{"Finish Reverb On", 1}, {"Dry Mix", 100}}, "Finish Reverb Mix", 24, 60},
        {"Rev Out B", reverbB, "Rev Out B", 0, 6},
        {"Rev Out B/wet", reverbBWet, "Rev Out B", 0, 6},
        {"Reverb B Input Gain", reverbB, "Reverb B Input Gain", 0, 6},
        {"Reverb B Panorama", reverbB, "Reverb B Panorama", -100, 100},
        {"Reverb B Low Cut", reverbB, "Reverb B Low Cut", 20, 1600},
        {"Reverb B High Cut", reverbB, "Reverb B High Cut", 20000, 2000},
        {"Reverb B EQ 250", reverbB, "Reverb B EQ 250", -12, 12},
        {"Reverb B EQ 1k", reverbB, "Reverb B EQ 1k", -12, 12},
        {"Reverb B EQ 3.5k", reverbB, "Reverb B EQ 3.5k", -12, 12},
        {"Reverb B EQ 8k", reverbB, "Reverb B EQ 8k", -12, 12},
        {"Finish Reverb Size", reverbB, "Finish Reverb Size", 20, 80},
        {"Finish Reverb Size/wet", reverbBWet, "Finish Reverb Size", 20, 80},
        {"Finish Reverb Size/full", reverbB, "Finish Reverb Size", 0, 100},
        {"Finish Reverb Size/alone", {{"Finish Reverb On", 1}, {"Finish Reverb Mix", 100}, {"Wet Mix", 100}, {"Dry Mix", 0}, {"MicroShift Dry/Wet", 100}, {"Finish Reverb Damping", 0}}, "Finish Reverb Size", 0, 100},
        {"Finish Reverb Width", reverbB, "Finish Reverb Width", 0, 100},
        {"Finish Reverb PreDelay", reverbB, "Finish Reverb PreDelay", 10, 120},
        {"Finish Reverb Bandwidth", reverbB, "Finish Reverb Bandwidth", 20, 100},
        {"Finish Reverb Damping", reverbB, "Finish Reverb Damping", 0, 100},
        {"Finish Reverb Modulation", reverbB, "Finish Reverb Modulation", 0, 100},
        {"Finish Reverb Algorithm", reverbB, "Finish Reverb Algorithm", 1, 6},

        // Voices and their delays.
        {"Micro Delay L", micro, "Micro Delay L", 5, 40},
        {"Micro Delay R", micro, "Micro Delay R", 5, 40},
        {"Clone Delay L", clone, "Clone Delay L", 10, 45},
        {"Clone Delay R", clone, "Clone Delay R", 10, 45},
        {"Scatter Delay L", scatter, "Scatter Delay L", 8, 40},
        {"Scatter Delay R", scatter, "Scatter Delay R", 8, 40},
        {"Whisper Delay L", whisper, "Whisper Delay L", 18, 60},
        {"Whisper Delay R", whisper, "Whisper Delay R", 18, 60},
        {"Delay Drift", micro + Settings{{"Dead Space Mode", 1}}, "Delay Drift", 0, 15},
        {"Ambience Delay", ambience, "Ambience Delay", 20, 100},
        {"Ambience Pre-delay", ambience, "Ambience Pre-delay", 0, 50},
        {"Ambience Deep", ambience, "Ambience Deep", 0, 100},
        {"Ambience Damping", ambience, "Ambience Damping", 0, 100},
        {"Delay Alignment L", micro + Settings{{"Motion On", 1}}, "Delay Alignment L", 0, 20},
        {"Delay Alignment R", micro + Settings{{"Motion On", 1}}, "Delay Alignment R", 0, 20},
        {"Phase Fine", micro + Settings{{"Motion On", 1}, {"Auto Phase Align", 1}, {"Dry Mix", 100}}, "Phase Fine",
         -1, 1},
        {"Align Variation Depth", micro + Settings{{"Motion On", 1}, {"Align Variation On", 1}},
         "Align Variation Depth", 0, 24},

        // Filters of the voices, the input and the wet bus.
        {"Micro / Clone Low Cut", micro, "Micro / Clone Low Cut", 20, 1600},
        {"Micro / Clone High Cut", micro, "Micro / Clone High Cut", 20000, 2000},
        {"Micro / Clone EQ 250", micro, "Micro / Clone EQ 250", -12, 12},
        {"Micro / Clone EQ 1 kHz", micro, "Micro / Clone EQ 1 kHz", -12, 12},
        {"Micro / Clone EQ 3.5 kHz", micro, "Micro / Clone EQ 3.5 kHz", -12, 12},
        {"Micro / Clone EQ 8 kHz", micro, "Micro / Clone EQ 8 kHz", -12, 12},
        {"Wet Bus Low Cut", postEq, "Wet Bus Low Cut", 0, 1600},
        {"Wet Bus High Cut", postEq, "Wet Bus High Cut", 30000, 2000},
        {"Wet Bus EQ 250", postEq, "Wet Bus EQ 250", -12, 12},
        {"Wet Bus EQ 1 kHz", postEq, "Wet Bus EQ 1 kHz", -12, 12},
        {"Wet Bus EQ 3.5 kHz", postEq, "Wet Bus EQ 3.5 kHz", -12, 12},
        {"Wet Bus EQ 8 kHz", postEq, "Wet Bus EQ 8 kHz", -12, 12},
        {"Post EQ Side Gain 1", postEq, "Post EQ Side Gain 1", -12, 12, 200.0, true},
        {"Post EQ Mid Frequency 1", postEq + Settings{{"Wet Bus EQ 250", 12}}, "Post EQ Mid Frequency 1", 100, 2000},
        {"Post EQ Mid Frequency 4", postEq + Settings{{"Wet Bus EQ 8 kHz", 12}}, "Post EQ Mid Frequency 4", 2000,
         16000},
        {"Post EQ Side Frequency 1", postEq + Settings{{"Post EQ Side Gain 1", 12}}, "Post EQ Side Frequency 1", 100,
         2000, 200.0, true},
        {"EQ In Low Cut", ambience, "EQ In Low Cut", 0, 1600},
        {"EQ In High Cut", ambience, "EQ In High Cut", 30000, 2000},
        {"Source Mid EQ 60 Hz", sourceEq, "Source Mid EQ 60 Hz", -24, 24},
        {"Source Mid EQ 350 Hz", sourceEq, "Source Mid EQ 350 Hz", -24, 24},
        {"Source Mid EQ 7 kHz", sourceEq, "Source Mid EQ 7 kHz", -24, 24},
        {"Source Side EQ Band 2", sourceEq, "Source Side EQ Band 2", -24, 24, 200.0, true},
        {"Source Mid EQ Frequency 2", sourceEq + Settings{{"Source Mid EQ 350 Hz", 12}}, "Source Mid EQ Frequency 2",
         100, 2000},
        {"Source Side EQ Frequency 2", sourceEq + Settings{{"Source Side EQ Band 2", 12}},
         "Source Side EQ Frequency 2", 100, 2000, 200.0, true},
        {"Input EQ Mid+Side Common 350 Hz", sourceEq, "Input EQ Mid+Side Common 350 Hz", -12, 12},
        {"Input EQ Mid+Side Common 7 kHz", sourceEq, "Input EQ Mid+Side Common 7 kHz", -12, 12},

        // The creative rack.
        {"DOZIZ OVADA Mix", cloud, "DOZIZ OVADA Mix", 24, 60},
        {"Doziz Ovada Input Gain", cloud, "Doziz Ovada Input Gain", 0, 6},
        {"DOZIZ OVADA Tone", cloud, "DOZIZ OVADA Tone", 0, 100},
        {"Spectral Color", cloud, "Spectral Color", 0, 100},
        {"Forge Layer 1 Delay", forge, "Forge Layer 1 Delay", 0, 20},
        {"Forge Layer 2 Delay", forge, "Forge Layer 2 Delay", 0, 20},
        {"Forge Layer 3 Delay", forge, "Forge Layer 3 Delay", 0, 20},
        {"Unison L4 Texture Delay", forge, "Unison L4 Texture Delay", 0, 60},
        {"Forge Layer 1 Level", forge, "Forge Layer 1 Level", 0, 150},
        {"Forge Layer 2 Level", forge, "Forge Layer 2 Level", 0, 150},
        {"Forge Layer 3 Level", forge, "Forge Layer 3 Level", 0, 150},
        {"Unison L4 Level", forge, "Unison L4 Level", 0, 150},
        {"Unison L4 Width", forge, "Unison L4 Width", 0, 125},
        {"Forge Layer 1 L/R", forge, "Forge Layer 1 L/R", -100, 100},
        {"Layers Formant", forge, "Layers Formant", -12, 12},
        {"Layers Formant Throat", forge, "Layers Formant Throat", -100, 100},
        {"Layers Formant Vowel", forge, "Layers Formant Vowel", -100, 100},
        {"Voice / Layers FX", forge, "Voice / Layers FX", 0, 100},
        {"VOC Send Layers", forge, "VOC Send Layers", 0, 100},
        {"Cloud Mix", cloud, "Cloud Mix", 24, 60},
        {"Cloud Level", cloud, "Cloud Level", 0, 150},
        {"Cloud Layer 1 Level", cloud, "Cloud Layer 1 Level", 0, 150},
        {"Cloud Stereo", cloud, "Cloud Stereo", 0, 150},
        {"Cloud Pan", cloud, "Cloud Pan", -100, 100},
        {"Cloud Delay", cloud, "Cloud Delay", 0, 100},
        {"Cloud Feedback", cloud, "Cloud Feedback", 0, 75},
        {"Cloud Feedback Brightness", cloud + Settings{{"Cloud Feedback", 50}}, "Cloud Feedback Brightness", 0, 100},
        {"Cloud Diffusion", cloud, "Cloud Diffusion", 0, 100},
        {"Slice Mix", slice, "Slice Mix", 24, 60},
        {"Slice Level", slice, "Slice Level", 0, 150},
        {"Slice Pan", slice, "Slice Pan", -100, 100},
        {"Slice Delay", slice, "Slice Delay", 0, 100},
        {"Slice Feedback", slice, "Slice Feedback", 0, 90},
        {"Time Sketcher Mix", sketcher, "Time Sketcher Mix", 24, 60},
        {"Time Sketcher Level", sketcher, "Time Sketcher Level", 0, 150},
        {"Time Sketcher Pan", sketcher, "Time Sketcher Pan", -100, 100},
        {"Time Sketcher Delay", sketcher, "Time Sketcher Delay", 0, 100},
        {"Time Sketcher Delay Time", sketcher, "Time Sketcher Delay Time", 0, 100},
        {"Time Sketcher Feedback", sketcher, "Time Sketcher Feedback", 0, 90},
        {"Time Scatter Level", timeScatter, "Time Sketcher Level", 0, 150},

        // The Voices synth.
        {"Voices Output", voices, "Voices Output", -24, 6},
        {"Voice / Synth FX", voices, "Voice / Synth FX", 0, 100},
        {"VOC Send Voices", voices, "VOC Send Voices", 0, 100},
        {"Dry Input Send", voices, "Dry Input Send", 0, 100},
        {"Forge Voice 1 Level", voices, "Forge Voice 1 Level", 0, 150},
        {"Forge Voice 1 L/R", voices, "Forge Voice 1 L/R", -100, 100},
        {"Forge Voice 1 Delay", voices, "Forge Voice 1 Delay", 0, 40},
        {"Voices Distortion Drive", voices + Settings{{"Voices Distortion On", 1}}, "Voices Distortion Drive", 0, 18},
        {"Voices Distortion Amount", voices + Settings{{"Voices Distortion On", 1}}, "Voices Distortion Amount", 0,
         100},
        {"Voices Distortion Tone", voices + Settings{{"Voices Distortion On", 1}}, "Voices Distortion Tone", -18, 18},
        {"Voices Distortion Two-Step", voices + Settings{{"Voices Distortion On", 1}}, "Voices Distortion Two-Step", 0,
         100},
        {"Voices Distortion II Drive",
         voices + Settings{{"Voices Distortion On", 1}, {"Voices Distortion Two-Step", 100}},
         "Voices Distortion II Drive", 0, 18},
        {"Voices Distortion Override", voices + Settings{{"Voices Distortion On", 1}}, "Voices Distortion Override", 0,
         100},
        {"Dry Input Distortion Send", voices + Settings{{"Voices Distortion On", 1}}, "Dry Input Distortion Send", 0,
         100},
        {"Voices Clipper Drive", voices + Settings{{"Voices Clipper On", 1}}, "Voices Clipper Drive", 0, 18},
        {"Voices 808 Sub Boost", voices + Settings{{"Voices 808 Bass On", 1}}, "Voices 808 Sub Boost", 0, 15},
        {"Voices 808 Body Boost", voices + Settings{{"Voices 808 Bass On", 1}}, "Voices 808 Body Boost", 0, 15},
        {"Voices 808 Sub Frequency", voices + Settings{{"Voices 808 Bass On", 1}}, "Voices 808 Sub Frequency", 20, 40},
        {"Voices Bass Body Frequency", voices + Settings{{"Voices 808 Bass On", 1}}, "Voices Bass Body Frequency", 40,
         300},
        {"Voices 808 Harmonics", voices + Settings{{"Voices 808 Bass On", 1}}, "Voices 808 Harmonics", 0, 100},
        {"Voices V117 Limiter Ceiling", voices + Settings{{"Voices V117 Limiter On", 1}},
         "Voices V117 Limiter Ceiling", -3, -12},
        {"Comp2 Mix", micro + Settings{{"Comp2 Vocal On", 1}, {"Comp2 Threshold", -40}}, "Comp2 Mix", 24, 60},
    };
    // The reference is to the static table, which lives for the whole program. Each name points to
    // a string literal with static storage, so nothing needs freeing.
    return all;
}

}   // namespace survey
