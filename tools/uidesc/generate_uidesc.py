#!/usr/bin/env python3
"""Writes resources/vadorudeda.uidesc, the editor's UI description.

The layout lives here as data (pages, panels and the parameters on them) and is turned
into the VSTGUI XML, so that a change of layout is a reviewable change of this file.
Run it after editing and commit both:

    tools/uidesc/generate_uidesc.py            # writes resources/vadorudeda.uidesc
    tools/uidesc/generate_uidesc.py --check    # fails when the committed file is stale

Parameters are named as in core/ParamIds.h (kWetMix, ...); their IDs and titles come
from the parameter table in core/ParamTable.cpp, read by tools/paramids/param_table.py.
"""
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "paramids"))
from param_table import ROOT, read_table  # noqa: E402

OUTPUT = os.path.join(ROOT, "resources", "vadorudeda.uidesc")

DESIGN_W, DESIGN_H = 2320, 1100
# The smallest size the editor accepts (its minimum scale, 0.54 of the design, where the
# smallest texts stay about 7 pixels high); the largest is twice the design.
MIN_W, MIN_H = round(0.54 * DESIGN_W), round(0.54 * DESIGN_H)
PAGE_TAG = 90000          # the page selector: a control of the editor only, no parameter

# Geometry of the knob grid (design pixels). A page whose panels leave room uses a larger
# grid; the side columns use their own. Every grid's texts are at least 13 design pixels
# high, so that they stay legible (9 pixels) at the default size of about 0.69.
class Grid:
    def __init__(self, name, cell_w, cell_h, knob, label_h, label_font, value_font):
        self.name, self.cell_w, self.cell_h, self.knob = name, cell_w, cell_h, knob
        self.label_h, self.label_font, self.value_font = label_h, label_font, value_font


GRIDS = [Grid("xlarge", 108, 116, 60, 20, "LabelXLarge", "ValueXLarge"),
         Grid("large", 96, 100, 52, 19, "LabelLarge", "ValueLarge"),
         Grid("medium", 86, 90, 46, 18, "LabelMedium", "ValueMedium"),
         Grid("small", 78, 80, 40, 17, "Label", "Value"),
         Grid("compact", 76, 74, 34, 17, "Label", "Value")]
# The side columns: seven knobs across their 540 pixels.
SIDE = Grid("side", 74, 80, 40, 17, "Label", "Value")
# The global knobs in the header: small enough to stay inside its glass.
HEADER = Grid("header", 74, 70, 30, 16, "Label", "Value")
GRID = SIDE
PAD_X, PAD_BOTTOM = 10, 8
HEADER_H = 30
VALUE_OVERHANG = 8
# Each parameter's ID under its name in core/ParamIds.h, so that the layout below names
# its parameters as the C++ code does (kWetMix); PARAMS holds their titles by ID.
TABLE = read_table()
globals().update({p.name: p.id for p in TABLE})
PARAMS = {p.id: {"title": p.title} for p in TABLE}

# Choices with long names ("20 Dovidar Ambience"), placed where their neighbours show short
# numbers: their values reach further into the neighbours' empty margins.
LONG_VALUES = {kAmbienceAlgorithm, kAlignVariationLfoShape, kAlignVariationAlgorithm,
               kTriggerMode, kVoxVoice1Wave, kVoxVoice2Wave, kVoxVoice3Wave}
LONG_VALUE_OVERHANG = 26
BUTTON_H, BUTTON_ROW = 22, 28
GAP = 10

LEFT_X, LEFT_W = 16, 540
CENTRE_X, CENTRE_W = 572, 1176
RIGHT_X, RIGHT_W = 1764, 540
TABS_X, TABS_W = 436, 1316
TOP_Y = 84
PAGE_H = DESIGN_H - TOP_Y - 12

# Parameters the controller hides from the host's lists: no control for them.
HIDDEN = {kUnisonMasterDetune, kPitchShift, kPitchAlignment, kGrainJitter, kUnisonLfoOn, kUnisonLfoRate,
          kUnisonLfoStereoPhase, kUnisonL4Voices, kUnisonL4Detune, kUnisonL4Width, kUnisonL4Level,
          kUnisonNoteAnchor, kUnisonL4TextureDelay, kCloudMidiFollow, kCloudMidiRoot, kLoCpuTriggerRestore}
# Buttons that act when pressed and are reset by the controller.
MOMENTARY = {kRandomize, kAutoGenerate, kRandomizeForgeLayers, kRandomizeSpatial, kRandomizeReverb,
             kRandomizeCloudEngine, kRandomizeMotion, kRandomizeForgeVoices, kRandomizeVariation,
             kRandomizeAmbience, kRandomizeTrigger, kRandomizeDozizOvada, kRandomizeTimeSketcher,
             kInputEQRandomize, kRandomTransient, kRandomPostEQ, kRandomSoftDuck,
             kRandomCompressor, kReverbFast, kPanAlignRandom, kVoicesFXRandom}


def tag_name(pid):
    title = "".join(ch for ch in PARAMS[pid]["title"] if ch.isalnum())
    return f"{title}_{pid}"


# --- Layout ---------------------------------------------------------------------------
# A panel: a titled glass panel with header switches (On, Lock, Random), an optional
# custom view, a grid of knobs (None leaves a cell empty; a pair (mid, side) puts two
# knobs on one place) and a row of toggle buttons.
class Panel:
    def __init__(self, title, cols, knobs=(), buttons=(), header=(), view=None, light=False,
                 labels=None, icon=None, width=None, cell_w=None):
        self.title, self.cols = title, cols
        self.knobs, self.buttons, self.header = list(knobs), list(buttons), list(header)
        self.view, self.light, self.labels, self.icon = view, light, labels or {}, icon
        self.fixed_width, self.own_cell_w = width, cell_w

    @property
    def cell_w(self):
        # A panel of few columns may space its knobs wider than the grid (for long values).
        return self.own_cell_w or GRID.cell_w

    @property
    def width(self):
        # A panel is as wide as its knob grid unless it asks for more (for its view).
        return max(self.cols * self.cell_w + 2 * PAD_X, self.fixed_width or 0)

    def grid_x(self, width):
        # The knob grid is centred in a panel that is wider than the grid.
        return PAD_X + (width - 2 * PAD_X - self.cols * self.cell_w) // 2

    def button_rows(self):
        rows, x = 0, None
        for pid in self.buttons:
            w = button_width(self.label(pid))
            if x is None or x + w > self.cols * self.cell_w:
                rows, x = rows + 1, 0
            x += w + 6
        return rows

    @property
    def height(self):
        h = HEADER_H
        if self.view:
            h += self.view["h"] + 6
        rows = (len(self.knobs) + self.cols - 1) // self.cols
        h += rows * GRID.cell_h
        if self.buttons:
            h += self.button_rows() * BUTTON_ROW + 2
        return h + PAD_BOTTOM

    def label(self, pid):
        return self.labels.get(pid) or LABELS.get(pid) or PARAMS[pid]["title"]


def button_width(text):
    return max(58, text_width(text) + 18)


def header_button_width(text):
    return max(44, text_width(text) + 14)


def title_width(text):
    # About the width of a title in its bold 14-pixel font.
    return int(len(text) * 10.6)


def text_width(text):
    # About the width of a text in the buttons' bold 13-pixel font: capitals are wider.
    return int(sum(8.8 if ch.isupper() else 7.0 for ch in text))


# Short labels; everything else shows its parameter title.
LABELS = {
    kWetMix: "Wet Mix", kWetOutput: "Wet Out", kMicroShiftDryWet: "Mix", kMicroDelayL: "Delay L",
    kMicroDelayR: "Delay R", kMicroPitchL: "Pitch L", kMicroPitchR: "Pitch R",
    kMicroLevelL: "Level L", kMicroLevelR: "Level R", kCloneDryWet: "Mix", kCloneDelayL: "Delay L",
    kCloneDelayR: "Delay R", kClonePitchL: "Pitch L", kClonePitchR: "Pitch R",
    kScatterDryWet: "Mix", kScatterDelayL: "Delay L", kScatterDelayR: "Delay R", kScatterPitchL: "Pitch L",
    kScatterPitchR: "Pitch R", kReflectionDecay: "Refl. Decay",
    kWhisperDryWet: "Mix", kWhisperDelayL: "Delay L", kWhisperDelayR: "Delay R", kWhisperPitchL: "Pitch L",
    kWhisperPitchR: "Pitch R", kWhisperBreath: "Breath", kWhisperDuck: "Duck",
    kTailFollow: "Tail Follow", kConsonants: "Consonants", kWhisperAlgorithm: "Algorithm",
    kWhisperDecay: "Decay", kWhisperRelease: "Release",
    kStereoWidth: "Width", kHumanize: "Humanize", kDelayDrift: "Delay Drift", kPitchDrift: "Pitch Drift",
    kPositionL: "Position L", kPositionR: "Position R",
    kDepth: "Depth", kSpatial3DRotation: "3D Rotation", kSpatialRememberedModules: "Memory",
    kTrueDualLR: "True Dual L/R", kMonoSafe: "Mono Safe", kPhaseGuard: "Phase Guard",
    kSourceEQToDirect: "To Direct",
    kMicroCloneLowCut: "Low Cut", kMicroCloneHighCut: "High Cut", kMicroCloneEQ250: "250 Hz",
    kMicroCloneEQ1kHz: "1 kHz", kMicroCloneEQ3p5kHz: "3.5 kHz", kMicroCloneEQ8kHz: "8 kHz",
    kWetBusLowCut: "Low Cut", kWetBusHighCut: "High Cut",
    kDozizOvadaMix: "Mix", kDozizOvadaDensity: "Density", kDozizOvadaSpread: "Spread",
    kDozizOvadaTexture: "Texture", kDozizOvadaMovement: "Movement", kDozizOvadaTone: "Tone",
    kDozizOvadaInputGain: "Input",
    kSliceRepeatPitchFine: "Pitch Fine", kCloudFeedback: "Feedback", kSliceGrainSize: "Grain Size",
    kCloudPan: "Pan",
    kTremoloDryWet: "Trem Mix", kTremoloDepth: "Trem Depth", kTremoloRate: "Trem Rate",
    kTremoloStereoPhase: "Trem Phase", kMotionPanDryWet: "Pan Mix",
    kMotionPanDepth: "Pan Depth", kMotionPanRate: "Pan Rate", kMotionResponse: "Response",
    kPanSelfDuck: "Self Duck", kPanSidechain: "Sidechain", kMotionGain: "Gain",
    kDelayAlignmentL: "Align L", kDelayAlignmentR: "Align R", kLowLatencyMode: "LOW LATENCY", kOSSat: "OS SAT",
    kOSGlobal: "OS GLOBAL",
    kEasyMode: "EASY MODE", kEasyAlgorithm: "Algorithm", kEasyMass: "Mass", kEasySpace: "Space",
    kEasyMotion: "Motion", kSpectralColor: "Color", kEasyChaos: "Chaos",
    kRandomAmount: "Rnd Amount", kRandomize: "RANDOMIZE", kAutoGenerate: "AUTO GENERATE",
    kAudibilityGuard: "Audibility Guard",
    kAutoPhaseAlign: "Auto Phase Align", kPhaseFine: "Phase Fine", kAlgorithmAmount: "Algo Amount",
    kDeadSpaceMode: "Dead Space", kMicroBlastMode: "Micro Blast",
    kCloudMix: "Mix", kCloudGrainSize: "Grain Size", kCloudDensity: "Density", kGranularAttackTime: "Attack",
    kCloudHold: "Hold", kCloudDecay: "Decay",
    kCloudStart: "Start", kCloudJitter: "Jitter", kCloudPitch: "Pitch", kGranularDirection: "Direction",
    kGranularStereo: "Gran. Stereo", kCloudReverse: "Reverse",
    kCloudWindow: "Window", kCloudSpray: "Spray", kCloudStereo: "Stereo", kCloudInputFollow: "Input Follow",
    kCloudRate: "Rate", kCloudEnd: "End",
    kCloudLevel: "Level", kCloudShift: "Shift", kCloudDelay: "Delay", kCloudTime: "Time",
    kCloudGrainCount: "Grains",
    kCloudFine: "Fine", kCloudHistoryFreeze: "History Freeze", kCloudDiffusion: "Diffusion",
    kCloudFeedbackBrightness: "FB Bright", kCloudQuality: "Quality",
    kCloudLayer1Pitch: "L1 Pitch", kCloudLayer2Pitch: "L2 Pitch", kCloudLayer3Pitch: "L3 Pitch",
    kCloudLayer1Level: "L1 Level", kCloudLayer2Level: "L2 Level",
    kCloudLayer3Level: "L3 Level", kCloudLayer1Direction: "L1 Dir", kCloudLayer2Direction: "L2 Dir",
    kCloudLayer3Direction: "L3 Dir",
    kReverbDryWet: "Mix", kLateTailTime: "Tail Time", kReverbPreDelay: "PreDelay", kERPoints: "ER Points",
    kReverbDensity: "Density", kReverbDiffusion: "Diffusion",
    kRoomSize: "Room Size", kTailModulation: "Tail Mod", kReverbWidth: "Width",
    kReverbDecorrelation: "Decorrelate", kTailDamping: "Damping",
    kReverbLowCut: "Low Cut", kReverbHighCut: "High Cut", kReverbEQ250: "EQ 250", kReverbEQ1k: "EQ 1k",
    kReverbEQ3p5k: "EQ 3.5k", kReverbEQ8k: "EQ 8k",
    kEarlyTimeline: "Early Time", kTailBuildUp: "Build-Up", kReverbType: "Type", kReverbModRate: "Mod Rate",
    kReverbLowDecay: "Low Decay",
    kReverbHighDecay: "High Decay", kEchoFeedback: "Echo FB", kEchoTime: "Echo Time", kERLevel: "ER Level",
    kEchoLevel: "Echo Level",
    kTailLevel: "Tail Level", kERToTail: "ER > Tail", kEchoToTail: "Echo > Tail", kTailSpace: "Tail Space",
    kReverbAInputGain: "Input",
    kRevOutA: "Output", kReverbATempoSync: "Tempo Sync", kReverbAFreePreDelay: "Free Pre",
    kReverbANextModel: "NEXT MODEL", kReverbAPanorama: "Panorama",
    kReverbFast: "REVERB FAST",
    kFinishReverbMix: "Mix", kFinishReverbSize: "Size", kFinishReverbWidth: "Width",
    kFinishReverbPreDelay: "PreDelay", kFinishReverbBandwidth: "Bandwidth", kFinishReverbDamping: "Damping",
    kFinishReverbModulation: "Modulation", kRevOutB: "Output", kFinishReverbAlgorithm: "Algorithm",
    kReverbBPanorama: "Panorama", kReverbBInputGain: "Input",
    kReverbBLowCut: "Low Cut", kReverbBHighCut: "High Cut", kReverbBEQ250: "EQ 250", kReverbBEQ1k: "EQ 1k",
    kReverbBEQ3p5k: "EQ 3.5k", kReverbBEQ8k: "EQ 8k",
    kTransientOn: "ON", kTransientAttack: "Attack", kTransientDuration: "Duration",
    kTransientThreshold: "Threshold", kTransientTone: "Tone", kTransientDepth: "Depth",
    kTransientFocus: "Focus", kTransientDetector: "Detector",
    kPostCompModel: "Model", kPostCompThreshold: "Threshold", kPostCompRatio: "Ratio",
    kPostCompAttack: "Attack", kPostCompRelease: "Release", kComp1ExternalSC: "External SC",
    kWetCompressorInput: "Input", kComp1MasterMixPostReverb: "Post Reverb",
    kForgeLayer1Pitch: "L1 Pitch", kForgeLayer1Detune: "L1 Detune", kForgeLayer1LR: "L1 L/R",
    kForgeLayer1Level: "L1 Level", kForgeLayer1Delay: "L1 Delay",
    kForgeLayer2Pitch: "L2 Pitch", kForgeLayer2Detune: "L2 Detune", kForgeLayer2LR: "L2 L/R",
    kForgeLayer2Level: "L2 Level", kForgeLayer2Delay: "L2 Delay",
    kForgeLayer3Pitch: "L3 Pitch", kForgeLayer3Detune: "L3 Detune", kForgeLayer3LR: "L3 L/R",
    kForgeLayer3Level: "L3 Level", kForgeLayer3Delay: "L3 Delay",
    kLayersFormant: "Formant", kLayersFormantThroat: "Throat", kLayersFormantVowel: "Vowel",
    kLayersTuneBypass: "Tune Bypass",
    kDryMix: "Dry Mix", kDryInputSend: "Dry Send",
    kSliceRepeat: "Repeats", kSliceReverse: "Reverse", kSliceRepeatDecay: "Rep. Decay",
    kSliceScatter: "Scatter", kSliceGate: "Gate", kSliceStutter: "Stutter",
    kSliceDirection: "Direction", kSliceLength: "Length", kSliceDelay: "Delay", kSliceDensity: "Density",
    kSlicePitch: "Pitch", kSliceLevel: "Level",
    kSliceTime: "Time", kSliceDecay: "Decay", kSliceRate: "Rate", kSliceStart: "Start", kSliceEnd: "End",
    kSliceMix: "Mix", kSliceFeedback: "Feedback",
    kSlicePan: "Pan", kSliceOffset: "Offset", kSliceHold: "Hold", kSliceTempoSync: "Tempo Sync",
    kTimeSketcherPitchShift: "Pitch Shift", kTimeSketcherScatterDirection: "Scatter Dir",
    kTimeSketcherPeriodMod: "Period Mod", kTimeSketcherDensityMod: "Density Mod",
    kTimeSketcherDirection: "Direction",
    kTimeSketcherDelay: "Delay", kTimeSketcherDensity: "Density", kTimeSketcherPitch: "Pitch",
    kTimeSketcherPeriod: "Period", kTimeSketcherTime: "Time", kTimeSketcherDecay: "Decay",
    kTimeSketcherLevel: "Level", kTimeSketcherPan: "Pan", kTimeSketcherSpread: "Spread",
    kTimeSketcherJitter: "Jitter", kTimeSketcherForward: "Forward", kTimeSketcherBackward: "Backward",
    kTimeSketcherSize: "Size", kTimeSketcherFeedback: "Feedback", kTimeSketcherMix: "Mix",
    kTimeSketcherGrainCount: "Grains", kTimeSketcherDelayTime: "Delay Time",
    kTimeSketcherDecayCurve: "Decay Curve",
    kTimeSketcherLevelVariation: "Level Var.", kTimeScatterType2On: "Type 2",
    kForgeVoice1Pitch: "V1 Pitch", kForgeVoice1Detune: "V1 Detune", kForgeVoice1LR: "V1 L/R",
    kForgeVoice1Delay: "V1 Delay", kForgeVoice1Level: "V1 Level",
    kForgeVoice2Pitch: "V2 Pitch", kForgeVoice2Detune: "V2 Detune", kForgeVoice2LR: "V2 L/R",
    kForgeVoice2Delay: "V2 Delay", kForgeVoice2Level: "V2 Level",
    kForgeVoice3Pitch: "V3 Pitch", kForgeVoice3Detune: "V3 Detune", kForgeVoice3LR: "V3 L/R",
    kForgeVoice3Delay: "V3 Delay", kForgeVoice3Level: "V3 Level",
    kVoxVoice1Wave: "V1 Wave", kVoxVoice2Wave: "V2 Wave", kVoxVoice3Wave: "V3 Wave",
    kAmbienceL: "Level L", kAmbienceR: "Level R", kAmbienceDelay: "Delay", kAmbienceWidth: "Width",
    kAmbience: "Amount", kAmbienceDeep: "Deep",
    kAmbienceAlgorithm: "Algorithm", kAmbienceGain: "Gain", kAmbienceDryWetIn: "Dry/Wet In",
    kAmbiencePreDelay: "Pre-delay", kAmbienceDamping: "Damping",
    kAmbienceCrossfeed: "Crossfeed", kAmbienceERBalance: "ER Balance",
    kPanVariationFrequency: "Frequency", kPanVariationDepth: "Depth", kPanVariationAlgorithm: "Algorithm",
    kAlignVariationLfoShape: "LFO Shape", kAlignVariationAlgorithm: "Algorithm",
    kAlignVariationTorque: "Torque", kAlignVariationDepth: "Depth", kAlignVariationTimeMicro: "Time Micro",
    kAlignVariationShifting: "Shifting", kAlignVarSafe: "Safe", kVariationScope: "Var. Scope",
    kMotionDryWetIn: "Dry/Wet In", kPanAlignRandom: "RANDOM",
    kTriggerSource: "Source", kTriggerMode: "Mode", kTriggerThreshold: "Threshold",
    kTriggerSensitivity: "Sensitivity", kTriggerHold: "Hold", kEnvelopeAttack: "Attack",
    kEnvelopeDecay: "Decay", kEnvelopeSustain: "Sustain", kEnvelopeRelease: "Release",
    kEnvelopeAmount: "Amount", kTriggerLinkSpatial: "Link Spatial",
    kTriggerLinkGranular: "Link Granular", kTriggerLinkAmbience: "Link Ambience",
    kTriggerLinkReverb: "Link Reverb", kTriggerDryKey: "Dry Key",
    kTriggerDetectMotion: "Detect Motion", kTriggerDetectAmbience: "Detect Ambience",
    kTriggerDetectReverb: "Detect Reverb", kTriggerToMotion: "To Motion",
    kComp3Threshold: "Threshold", kComp3Ratio: "Ratio", kComp3Attack: "Attack", kComp3Release: "Release",
    kComp3Mix: "Mix", kSelfCompModel: "Model",
    kComp3ReverbSidechain: "Reverb SC",
    kSelfDuckAmount: "Amount", kSelfDuckThreshold: "Threshold", kSelfDuckRelease: "Release",
    kSoftDuckAttack: "Attack",
    k3DTriggerDepth: "Depth", k3DTriggerWidth: "Width", k3DTriggerZDepth: "Z Depth", k3DTriggerRotation: "Rotation",
    k3DTriggerTorque: "Torque", k3DTriggerResponse: "Response",
    k3DTriggerRelease: "Release",
    # The input EQ's knobs say what they set, by band number (a band's frequency moves).
    kSourceMidEQFrequency1: "Mid Freq 1", kSourceMidEQFrequency2: "Mid Freq 2", kSourceMidEQFrequency3: "Mid Freq 3",
    kSourceMidEQFrequency4: "Mid Freq 4", kSourceMidEQFrequency5: "Mid Freq 5", kSourceMidEQFrequency6: "Mid Freq 6",
    kSourceSideEQFrequency1: "Side Freq 1", kSourceSideEQFrequency2: "Side Freq 2",
    kSourceSideEQFrequency3: "Side Freq 3", kSourceSideEQFrequency4: "Side Freq 4",
    kSourceSideEQFrequency5: "Side Freq 5", kSourceSideEQFrequency6: "Side Freq 6", kSourceEQViewMS: "M/S VIEW",
    kInputEQMidSideCommon60Hz: "Both Gain 1", kInputEQMidSideCommon350Hz: "Both Gain 2",
    kInputEQMidSideCommon750Hz: "Both Gain 3", kInputEQMidSideCommon1p5kHz: "Both Gain 4",
    kInputEQMidSideCommon3p2kHz: "Both Gain 5", kInputEQMidSideCommon7kHz: "Both Gain 6",
    kSourceMidEQ60Hz: "Gain 1", kSourceMidEQ350Hz: "Gain 2", kSourceMidEQ750Hz: "Gain 3",
    kSourceMidEQ1p5kHz: "Gain 4", kSourceMidEQ3p2kHz: "Gain 5", kSourceMidEQ7kHz: "Gain 6",
    kWetBusEQ250: "Gain 1", kWetBusEQ1kHz: "Gain 2", kWetBusEQ3p5kHz: "Gain 3", kWetBusEQ8kHz: "Gain 4",
    kPostEQViewSide: "SIDE VIEW",
    kPostEQMidFrequency1: "Mid Freq 1", kPostEQMidFrequency2: "Mid Freq 2", kPostEQMidFrequency3: "Mid Freq 3",
    kPostEQMidFrequency4: "Mid Freq 4", kPostEQSideFrequency1: "Side Freq 1", kPostEQSideFrequency2: "Side Freq 2",
    kPostEQSideFrequency3: "Side Freq 3", kPostEQSideFrequency4: "Side Freq 4",
    kEQInLowCut: "Low Cut", kEQInHighCut: "High Cut",
    kLoCpu: "LO-CPU",
    kVoicesDistortionDrive: "Drive", kVoicesDistortionAmount: "Amount", kVoicesDistortionType: "Type",
    kVoices808SubFrequency: "Sub Freq", kVoices808SubBoost: "Sub Boost",
    kVoices808BodyBoost: "Body Boost", kVoices808Harmonics: "Harmonics", kVoicesAttack: "Attack",
    kVoicesRelease: "Release", kVoicesOutput: "Output",
    kVoicesSyncPhaseGuard: "Phase Guard", kVoicesDistortionTwoStep: "Two-Step",
    kVoicesDistortionIIType: "II Type", kVoicesDistortionIIDrive: "II Drive",
    kVoicesDistortionIIAmount: "II Amount",
    kVoicesDistortionTone: "Tone", kVoicesDistortionPhase: "Phase", kVoicesDistortionOverride: "Override",
    kMorphVoxPreFX: "Morph Pre FX", kVocINHostAux2Source: "VOC IN AUX 2",
    kVoiceSynthFX: "Synth FX", kVoicesTrackingCharacter: "Tracking", kVoicesAutoTune: "Auto Tune",
    kVoicesDecay: "Decay", kVoicesSustain: "Sustain",
    kVoicesBassBodyFrequency: "Body Freq", kVocalToDistortion: "Vocal > Dist",
    kDryInputDistortionSend: "Dry > Dist", kVoicesClipperOn: "Clipper", kVoicesClipperDrive: "Clip Drive",
    kComp2SidechainEffect: "SC Effect", kComp2Model: "Model", kComp2Threshold: "Threshold",
    kComp2Ratio: "Ratio", kComp2Attack: "Attack",
    kComp2Release: "Release", kComp2Mix: "Mix", kVoiceLayersFX: "Layers FX", kUnisonV117SignalPath: "V117 Path",
    kVoicesV117SidechainOn: "V117 SC",
    kVoicesV117SidechainDepth: "SC Depth", kVoicesV117LimiterOn: "V117 Limiter",
    kVoicesV117LimiterCeiling: "Ceiling", kSynthAutoTunePitch: "AT Pitch",
    kSynthAutoTuneReaction: "AT Reaction",
    kVocSendVoices: "Send Voices", kVocSendLayers: "Send Layers", kVoicesDistortionOn: "Distortion",
    kVoices808BassOn: "808 Bass",
}

# Header switches: (id, text).
def on(pid, text="ON"):
    return (pid, text)


def lock(pid):
    return (pid, "LOCK")


def rnd(pid):
    return (pid, "RND")


# --- Pages ------------------------------------------------------------------------------
# Each page is a list of rows; a row is a list of columns; a column is a list of panels
# stacked top to bottom.
PAGES = [
    # Left and right of each doubler one above the other, so that the three fit one row;
    # the whisper's cells wide enough for its algorithms' names.
    ("VOICES", [
        [[Panel("MICROSHIFT", 4, [kMicroShiftDryWet, kMicroDelayL, kMicroPitchL, kMicroLevelL, None,
                                  kMicroDelayR, kMicroPitchR, kMicroLevelR], header=[on(kMicroOn)])],
         [Panel("CLONE", 3, [kCloneDryWet, kCloneDelayL, kClonePitchL, None, kCloneDelayR, kClonePitchR],
                header=[on(kCloneOn)])],
         [Panel("SCATTER", 3, [kScatterDryWet, kScatterDelayL, kScatterPitchL, kReflectionDecay, kScatterDelayR,
                               kScatterPitchR], header=[on(kScatterOn)])]],
        [[Panel("WHISPER", 6, [kWhisperDryWet, kWhisperDelayL, kWhisperDelayR, kWhisperPitchL, kWhisperPitchR,
                               kWhisperAlgorithm, kWhisperBreath, kWhisperDuck, kTailFollow, kConsonants,
                               kWhisperDecay, kWhisperRelease], header=[on(kWhisperOn)], cell_w=150)]],
        [[Panel("VOICE FILTER", 6, [kMicroCloneLowCut, kMicroCloneHighCut, kMicroCloneEQ250, kMicroCloneEQ1kHz,
                                    kMicroCloneEQ3p5kHz, kMicroCloneEQ8kHz])],
         [Panel("DRIFT", 3, [kHumanize, kDelayDrift, kPitchDrift])]],
    ]),
    # Wider cells where an algorithm's or a shape's long name shows.
    ("SPACE", [
        [[Panel("AMBIENCE", 4, [kAmbience, kAmbienceAlgorithm, kAmbienceGain, kAmbienceL, kAmbienceR,
                                kAmbienceWidth, kAmbienceDelay, kAmbiencePreDelay, kAmbienceDeep,
                                kAmbienceDamping, kAmbienceCrossfeed, kAmbienceERBalance],
                buttons=[kAmbienceDryWetIn],
                header=[on(kAmbienceOn), lock(kAmbienceLock), rnd(kRandomizeAmbience)], cell_w=130)],
         [Panel("MOTION", 4, [kMotionPanDryWet, kMotionPanDepth, kMotionPanRate, kMotionResponse, kPanSelfDuck,
                              kPanSidechain, kTremoloDryWet, kTremoloDepth, kTremoloRate, kTremoloStereoPhase,
                              kMotionGain], buttons=[kMotionDryWetIn],
                header=[on(kMotionOn), lock(kMotionLock), rnd(kRandomizeMotion)], cell_w=130)]],
        [[Panel("PAN VARIATION", 4, [kPanVariationFrequency, kPanVariationDepth, kPanVariationAlgorithm,
                                     kVariationScope], header=[on(kPanVariationOn), rnd(kPanAlignRandom)])],
         [Panel("ALIGNMENT", 2, [kDelayAlignmentL, kDelayAlignmentR, kPhaseFine], buttons=[kAutoPhaseAlign])],
         [Panel("ALIGN VARIATION", 3, [kAlignVariationLfoShape, kAlignVariationTorque, kAlignVariationAlgorithm,
                                       kAlignVariationDepth, kAlignVariationTimeMicro, kAlignVariationShifting],
                buttons=[kAlignVarSafe], header=[on(kAlignVariationOn)],
                cell_w=140)]],
    ]),
    ("REVERB", [
        # The field on the page's width (1122) at its layout's aspect (1337 x 470).
        [[Panel("REFLECTION FIELD", 14, view={"name": "ReverbSpace", "h": 394, "art": "ReverbArtwork"})]],
        [[Panel("REVERB A", 14,
                [kReverbDryWet, kReverbType, kLateTailTime, kReverbPreDelay, kReverbAFreePreDelay, kERPoints,
                 kReverbDensity, kReverbDiffusion, kRoomSize, kTailModulation, kReverbModRate, kReverbWidth,
                 kReverbDecorrelation, kTailDamping, kReverbLowDecay, kReverbHighDecay,
                 kEarlyTimeline, kTailBuildUp, kEchoFeedback, kEchoTime, kERLevel, kEchoLevel, kTailLevel,
                 kERToTail, kEchoToTail, kTailSpace, kReverbAPanorama, kReverbAInputGain, kRevOutA,
                 kReverbLowCut, kReverbHighCut, kReverbEQ250,
                 kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k],
                buttons=[kReverbATempoSync, kReverbANextModel, kReverbFast],
                header=[on(kReverbOn), lock(kReverbLock), rnd(kRandomizeReverb)])]],
        [[Panel("REVERB B", 9, [kFinishReverbMix, kFinishReverbAlgorithm, kFinishReverbSize, kFinishReverbWidth,
                                kFinishReverbPreDelay, kFinishReverbBandwidth, kFinishReverbDamping,
                                kFinishReverbModulation, kReverbBPanorama, kReverbBInputGain, kRevOutB,
                                kReverbBLowCut, kReverbBHighCut,
                                kReverbBEQ250, kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k],
                header=[on(kFinishReverbOn), lock(kReverbBLock)])],
         [Panel("REVERB COMPRESSOR", 5,
                [kSelfCompModel, kComp3Threshold, kComp3Ratio, kComp3Attack, kComp3Release, kComp3Mix],
                buttons=[kComp3ReverbSidechain],
                header=[on(kComp3ReverbABOn)])]],
    ]),
    # The compressors beside the input EQ in four columns each; the EQ's curve takes the
    # height they leave.
    ("EQ + DYNAMICS", [
        # The six bands' gains, both channels, mid and side frequencies, one row each; the
        # cuts at the ends of the first two rows.
        [[Panel("INPUT EQ", 7,
                [(kSourceMidEQ60Hz, kSourceSideEQBand1), (kSourceMidEQ350Hz, kSourceSideEQBand2),
                 (kSourceMidEQ750Hz, kSourceSideEQBand3), (kSourceMidEQ1p5kHz, kSourceSideEQBand4),
                 (kSourceMidEQ3p2kHz, kSourceSideEQBand5), (kSourceMidEQ7kHz, kSourceSideEQBand6), kEQInLowCut,
                 kInputEQMidSideCommon60Hz, kInputEQMidSideCommon350Hz, kInputEQMidSideCommon750Hz,
                 kInputEQMidSideCommon1p5kHz, kInputEQMidSideCommon3p2kHz, kInputEQMidSideCommon7kHz,
                 kEQInHighCut,
                 kSourceMidEQFrequency1, kSourceMidEQFrequency2, kSourceMidEQFrequency3, kSourceMidEQFrequency4,
                 kSourceMidEQFrequency5, kSourceMidEQFrequency6, None,
                 kSourceSideEQFrequency1, kSourceSideEQFrequency2, kSourceSideEQFrequency3,
                 kSourceSideEQFrequency4, kSourceSideEQFrequency5, kSourceSideEQFrequency6],
                header=[on(kSourceEQToDirect, "TO DIRECT"), (kSourceEQViewMS, "M/S"), lock(kInputEQLock),
                        rnd(kInputEQRandomize)],
                view={"name": "InputEqCurve", "h": 250})],
         [Panel("POST COMPRESSOR", 4, [kPostCompModel, kPostCompThreshold, kPostCompRatio, kPostCompAttack,
                                       kPostCompRelease, kWetCompressorInput],
                buttons=[kComp1ExternalSC, kComp1MasterMixPostReverb],
                header=[on(kPostCompOn), lock(kCompressorLock), rnd(kRandomCompressor)]),
          Panel("VOCAL COMPRESSOR", 4, [kComp2Model, kComp2Threshold, kComp2Ratio, kComp2Attack, kComp2Release,
                                        kComp2Mix], buttons=[kComp2SidechainEffect],
                header=[on(kComp2VocalOn), lock(kComp2VocalLock)]),
          Panel("SELF DUCK", 4, [kSelfDuckAmount, kSelfDuckThreshold, kSoftDuckAttack, kSelfDuckRelease],
                header=[on(kSelfDuckOn), lock(kSoftDuckLock), rnd(kRandomSoftDuck)])]],
    ]),
    # The 3D trigger in three columns beside the transient panel; the audio trigger's cells
    # wide enough for its modes' names.
    ("TRANSIENT + TRIGGER", [
        [[Panel("TRANSIENT", 7, [kTransientAttack, kTransientDuration, kTransientThreshold, kTransientTone,
                                 kTransientDepth, kTransientFocus, kTransientDetector],
                header=[on(kTransientOn), lock(kTransientLock), rnd(kRandomTransient)],
                view={"name": "TransientCurve", "h": 300})],
         [Panel("3D TRIGGER", 3, [k3DTriggerDepth, k3DTriggerWidth, k3DTriggerZDepth, k3DTriggerRotation,
                                  k3DTriggerTorque, k3DTriggerResponse, k3DTriggerRelease],
                header=[on(kSidechain3DTriggerOn)])]],
        [[Panel("AUDIO TRIGGER", 10, [kTriggerSource, kTriggerThreshold, kTriggerMode, kTriggerSensitivity,
                                      kTriggerHold, kEnvelopeAttack, kEnvelopeDecay, kEnvelopeSustain,
                                      kEnvelopeRelease, kEnvelopeAmount],
                buttons=[kTriggerLinkSpatial, kTriggerLinkGranular, kTriggerLinkAmbience, kTriggerLinkReverb,
                         kTriggerDryKey, kTriggerDetectMotion, kTriggerDetectAmbience, kTriggerDetectReverb,
                         kTriggerToMotion],
                header=[on(kAudioTriggerOn), lock(kTriggerLock), rnd(kRandomizeTrigger)],
                view={"name": "TriggerEnvelope", "h": 120, "w": 300}, cell_w=114)]],
    ]),
    ("DOZIZ OVADA", [
        [[Panel("DOZIZ OVADA", 4, [kDozizOvadaMix, kDozizOvadaDensity, kDozizOvadaSpread, kDozizOvadaTexture,
                                   kDozizOvadaMovement, kDozizOvadaTone, kDozizOvadaInputGain],
                header=[on(kDozizOvadaOn), lock(kDozizOvadaLock), rnd(kRandomizeDozizOvada)])],
         # One row per layer, each ending with one of the formant filter's knobs.
         [Panel("FORGE LAYERS", 6, [kForgeLayer1Pitch, kForgeLayer1Detune, kForgeLayer1LR, kForgeLayer1Level,
                                    kForgeLayer1Delay, kLayersFormant,
                                    kForgeLayer2Pitch, kForgeLayer2Detune, kForgeLayer2LR, kForgeLayer2Level,
                                    kForgeLayer2Delay, kLayersFormantThroat,
                                    kForgeLayer3Pitch, kForgeLayer3Detune, kForgeLayer3LR, kForgeLayer3Level,
                                    kForgeLayer3Delay, kLayersFormantVowel],
                buttons=[kLayersTuneBypass],
                header=[on(kForgeLayersOn), lock(kForgeLayersLock), rnd(kRandomizeForgeLayers)])]],
        # The grains, then the engine and its feedback, then the three layers at the right;
        # cells as wide as the page allows, for the directions' names.
        [[Panel("CLOUD", 13, [kCloudMix, kCloudLevel, kCloudGrainSize, kCloudDensity, kCloudGrainCount,
                              kCloudRate, kGranularAttackTime, kCloudHold, kCloudDecay, kCloudStart, kCloudEnd,
                              kCloudJitter, kCloudSpray,
                              kCloudWindow, kCloudQuality, kCloudInputFollow, kCloudPitch, kCloudShift,
                              kCloudFine, kGranularDirection, kGranularStereo, kCloudStereo, kCloudPan,
                              kCloudFeedback, kCloudFeedbackBrightness, kCloudDiffusion,
                              kCloudDelay, kCloudTime, None, None, kCloudLayer1Pitch, kCloudLayer1Level,
                              kCloudLayer1Direction, kCloudLayer2Pitch, kCloudLayer2Level,
                              kCloudLayer2Direction, kCloudLayer3Pitch, kCloudLayer3Level,
                              kCloudLayer3Direction],
                buttons=[kCloudReverse, kCloudHistoryFreeze],
                header=[on(kCloudEngineOn), lock(kCloudEngineLock), rnd(kRandomizeCloudEngine)], cell_w=86)]],
        [[Panel("SLICE REPEAT", 6, [kSliceMix, kSliceLevel, kSliceRepeat, kSliceStutter, kSliceRepeatDecay,
                                    kSliceScatter, kSliceGate, kSliceDirection, kSliceLength, kSliceDelay,
                                    kSliceDensity, kSlicePitch, kSliceRepeatPitchFine, kSliceTime,
                                    kSliceDecay, kSliceRate, kSliceStart, kSliceEnd, kSliceFeedback, kSlicePan,
                                    kSliceOffset, kSliceHold, kSliceGrainSize],
                buttons=[kSliceReverse, kSliceTempoSync],
                header=[on(kSliceRepeatOn), lock(kVariationLock), rnd(kRandomizeVariation)])],
         [Panel("TIME SKETCHER", 6, [kTimeSketcherMix, kTimeSketcherLevel, kTimeSketcherDirection,
                                     kTimeSketcherDelay, kTimeSketcherDelayTime, kTimeSketcherDensity,
                                     kTimeSketcherDensityMod, kTimeSketcherPitch, kTimeSketcherPitchShift,
                                     kTimeSketcherPeriod, kTimeSketcherPeriodMod, kTimeSketcherTime,
                                     kTimeSketcherDecay, kTimeSketcherDecayCurve,
                                     kTimeSketcherPan, kTimeSketcherSpread, kTimeSketcherJitter,
                                     kTimeSketcherForward, kTimeSketcherBackward, kTimeSketcherSize,
                                     kTimeSketcherFeedback, kTimeSketcherGrainCount,
                                     kTimeSketcherLevelVariation, kTimeSketcherScatterDirection],
                buttons=[kTimeScatterType2On],
                header=[on(kTimeSketcherOn), lock(kTimeSketcherLock), rnd(kRandomizeTimeSketcher)])]],
    ]),
    ("SYNTH", [
        [[Panel("OSCILLATORS", 6, [kForgeVoice1Pitch, kForgeVoice1Detune, kForgeVoice1LR, kForgeVoice1Delay,
                                   kForgeVoice1Level, kVoxVoice1Wave, kForgeVoice2Pitch, kForgeVoice2Detune,
                                   kForgeVoice2LR, kForgeVoice2Delay, kForgeVoice2Level, kVoxVoice2Wave,
                                   kForgeVoice3Pitch, kForgeVoice3Detune, kForgeVoice3LR, kForgeVoice3Delay,
                                   kForgeVoice3Level, kVoxVoice3Wave],
                header=[on(kVoicesOn), lock(kForgeVoicesLock), rnd(kRandomizeForgeVoices)])],
         [Panel("ENVELOPE + TRACKING", 5,
                [kVoicesAttack, kVoicesDecay, kVoicesSustain, kVoicesRelease, kVoicesOutput,
                 kVoicesTrackingCharacter, kVoicesAutoTune, kSynthAutoTunePitch, kSynthAutoTuneReaction,
                 kVoicesSyncPhaseGuard]),
          Panel("808 BASS", 5, [kVoices808SubFrequency, kVoices808SubBoost, kVoices808BodyBoost,
                                kVoices808Harmonics, kVoicesBassBodyFrequency],
                header=[on(kVoices808BassOn)])]],
        [[Panel("DISTORTION", 6, [kVoicesDistortionDrive, kVoicesDistortionAmount, kVoicesDistortionType,
                                  kVoicesDistortionTone, kVoicesDistortionPhase, kVoicesDistortionOverride,
                                  kVoicesDistortionTwoStep, kDryInputDistortionSend, kVoicesDistortionIIType,
                                  kVoicesDistortionIIDrive, kVoicesDistortionIIAmount, kVoicesClipperDrive],
                buttons=[kVocalToDistortion, kVoicesClipperOn],
                header=[on(kVoicesDistortionOn), lock(kVoicesFXLock), rnd(kVoicesFXRandom)])],
         [Panel("ROUTING", 3, [kVoiceSynthFX, kVoiceLayersFX, kVocSendVoices, kVocSendLayers,
                               kVoicesV117SidechainDepth, kVoicesV117LimiterCeiling],
                buttons=[kMorphVoxPreFX, kVocINHostAux2Source, kUnisonV117SignalPath, kVoicesV117SidechainOn,
                         kVoicesV117LimiterOn])]],
    ]),
]

LEFT_PANELS = [
    # The scope at its design size (520 x 520): its band ticks reach 245 px from the centre.
    Panel("SPATIAL", 7, [kPositionL, kPositionR, kDepth, kStereoWidth, kSpatial3DRotation,
                         kSpatialRememberedModules],
          header=[on(kSpatialOn), lock(kSpatialLock), rnd(kRandomizeSpatial)],
          view={"name": "OrbitScope", "h": 520, "w": 520}, width=LEFT_W),
    # Four wide columns: the algorithm's name is long.
    Panel("EASY", 4, [kEasyAlgorithm, kAlgorithmAmount, kEasyMass, kEasySpace, kEasyMotion, kSpectralColor,
                      kEasyChaos, kRandomAmount],
          buttons=[kRandomize, kAutoGenerate, kMicroBlastMode, kDeadSpaceMode],
          header=[on(kEasyMode)], icon="BT8KnobFace", width=LEFT_W, cell_w=128),
]
RIGHT_PANELS = [
    Panel("OUTPUT", 7, [None, None, kWetMix, kDryMix, kWetOutput, kDryInputSend, None],
          buttons=[kMonoSafe, kPhaseGuard, kTrueDualLR, kAudibilityGuard],
          view={"name": "OutputAnalyzer", "h": 173, "art": "AnalyzerArtwork"}, labels={}),
    Panel("POST EQ", 7, [(kWetBusEQ250, kPostEQSideGain1), (kWetBusEQ1kHz, kPostEQSideGain2),
                         (kWetBusEQ3p5kHz, kPostEQSideGain3), (kWetBusEQ8kHz, kPostEQSideGain4), kWetBusLowCut,
                         kWetBusHighCut, None,
                         kPostEQMidFrequency1, kPostEQMidFrequency2, kPostEQMidFrequency3, kPostEQMidFrequency4,
                         None, None, None,
                         kPostEQSideFrequency1, kPostEQSideFrequency2, kPostEQSideFrequency3,
                         kPostEQSideFrequency4],
          header=[on(kPostEQOn), (kPostEQViewSide, "SIDE"), lock(kPostEQLock), rnd(kRandomPostEQ)],
          view={"name": "PostEqCurve", "h": 150}),
]


# --- XML ------------------------------------------------------------------------------
def attrs(**kw):
    out = []
    for key, value in kw.items():
        if value is None:
            continue
        out.append(f'{key.replace("_", "-")}={quoteattr(str(value))}')
    return " ".join(out)


def pt(x, y):
    return f"{int(x)}, {int(y)}"


class Writer:
    def __init__(self):
        self.lines = []
        self.used = set()

    def add(self, depth, text):
        self.lines.append("\t" * depth + text)

    def view(self, depth, **kw):
        self.add(depth, f"<view {attrs(**kw)}/>")

    def label(self, depth, x, y, w, h, text, font="Label", color="LabelText", align="center", custom=None):
        self.view(depth, **{"class": "CTextLabel", "custom-view-name": custom, "origin": pt(x, y), "size": pt(w, h),
                            "title": text,
                            "font": font, "font-color": color, "text-alignment": align,
                            "transparent": "true", "style-no-frame": "true", "mouse-enabled": "false"})

    def knob(self, depth, pid, x, y, label, channel=None, cell_w=None):
        self.used.add(pid)
        g = GRID
        cell_w = cell_w or g.cell_w
        # A knob that shares its place with the other channel's has a label of its own that
        # the EQ view shows and hides with it.
        self.label(depth, x, y, cell_w, g.label_h, label, font=g.label_font,
                   custom={"mid": "EqMidLabel", "side": "EqSideLabel"}.get(channel))
        knob_y = y + g.label_h + 1
        self.view(depth, **{"class": "CKnob", "custom-view-name": "BT8Knob", "control-tag": tag_name(pid),
                            "origin": pt(x + (cell_w - g.knob) / 2, knob_y), "size": pt(g.knob, g.knob),
                            "transparent": "true", "tooltip": PARAMS[pid]["title"]})
        # A value may be wider than its cell (an algorithm's name): it reaches into the
        # gaps beside the knob rather than being cut off.
        overhang = LONG_VALUE_OVERHANG if pid in LONG_VALUES else VALUE_OVERHANG
        self.value(depth, pid, x - overhang, knob_y + g.knob + 2, cell_w + 2 * overhang, g.label_h + 1)

    def value(self, depth, pid, x, y, w, h):
        self.view(depth, **{"class": "CParamDisplay", "custom-view-name": "ValueReadout",
                            "control-tag": tag_name(pid), "origin": pt(x, y),
                            "size": pt(w, h), "font": GRID.value_font, "font-color": "ValueText",
                            "text-alignment": "center", "transparent": "true", "style-no-frame": "true",
                            "mouse-enabled": "false"})

    def button(self, depth, pid, x, y, w, h, text, header=False):
        self.used.add(pid)
        kick = pid in MOMENTARY
        self.view(depth, **{"class": "CTextButton", "control-tag": tag_name(pid), "origin": pt(x, y),
                            "size": pt(w, h), "title": text, "font": "Button",
                            "kick-style": "true" if kick else "false",
                            "text-color": "ButtonText", "text-color-highlighted": "ButtonTextOn",
                            "gradient": "ButtonOff",
                            "gradient-highlighted": "KickOn" if kick else "ButtonOn",
                            "frame-color": "ButtonFrame",
                            "frame-color-highlighted": "KickFrame" if kick else "ButtonFrameOn",
                            "frame-width": "1", "round-radius": "3", "tooltip": PARAMS[pid]["title"]})


def emit_panel(w, depth, panel, x, y, width=None, height=None):
    # A page may make a panel wider and taller than it needs, to line it up with its
    # neighbours.
    width, height = width or panel.width, height or panel.height
    grid_x = panel.grid_x(width)
    w.add(depth, f'<view {attrs(**{"class": "CViewContainer", "origin": pt(x, y), "size": pt(width, height), "transparent": "true"})}>')
    d = depth + 1
    w.view(d, **{"class": "CView", "custom-view-name": "ModuleGlassLight" if panel.light else "ModuleGlass",
                 "origin": pt(0, 0), "size": pt(width, height)})
    title_x = PAD_X + 2
    if panel.icon:
        w.view(d, **{"class": "CView", "custom-view-name": panel.icon, "origin": pt(PAD_X, 4),
                     "size": pt(22, 22)})
        title_x += 26
    w.label(d, title_x, 5, 300, 20, panel.title, font="Title", color="TitleText", align="left")
    # Header switches from the right edge leftwards.
    hx = width - PAD_X
    for pid, text in reversed(panel.header):
        bw = header_button_width(text)
        hx -= bw
        w.button(d, pid, hx, 5, bw, 20, text, header=True)
        hx -= 5
    if title_x + title_width(panel.title) > hx:
        raise SystemExit(f"the title of {panel.title} runs into its header switches")
    cy = HEADER_H
    if panel.view:
        v = panel.view
        # A view of no fixed width takes the panel's inner width.
        vw = v.get("w", width - 2 * PAD_X)
        vx = (width - vw) / 2
        if v.get("art"):
            w.view(d, **{"class": "CView", "custom-view-name": v["art"], "origin": pt(vx, cy), "size": pt(vw, v["h"])})
        w.view(d, **{"class": "CView", "custom-view-name": v["name"], "origin": pt(vx, cy), "size": pt(vw, v["h"])})
        w.used.add(("view", v["name"]))
        if v.get("art"):
            w.used.add(("view", v["art"]))
        cy += v["h"] + 6
    for i, item in enumerate(panel.knobs):
        if item is None:
            continue
        kx = grid_x + (i % panel.cols) * panel.cell_w
        ky = cy + (i // panel.cols) * GRID.cell_h
        if isinstance(item, tuple):
            # Mid and side share the place; the EQ view shows the channel it edits, and the
            # label says which one that is.
            mid, side = item
            w.knob(d, mid, kx, ky, "Mid " + panel.label(mid), channel="mid", cell_w=panel.cell_w)
            w.knob(d, side, kx, ky, "Side " + panel.label(mid), channel="side", cell_w=panel.cell_w)
        else:
            w.knob(d, item, kx, ky, panel.label(item), cell_w=panel.cell_w)
    cy += ((len(panel.knobs) + panel.cols - 1) // panel.cols) * GRID.cell_h
    if panel.buttons:
        bx, by = None, cy - BUTTON_ROW + 2
        for pid in panel.buttons:
            text = panel.label(pid)
            bw = button_width(text)
            if bx is None or bx + bw > panel.cols * panel.cell_w:
                bx, by = 0, by + BUTTON_ROW
            w.button(d, pid, grid_x + bx, by, bw, BUTTON_H, text)
            bx += bw + 6
    w.add(depth, "</view>")


def layout_page(rows):
    """Chooses the largest grid with which the page fits and places its panels:
    (grid, [(panel, x, y)])."""
    global GRID
    for grid in GRIDS:
        GRID = grid
        try:
            return grid, place_rows(rows)
        except ValueError:
            continue
        finally:
            GRID = SIDE
    raise SystemExit(f"page does not fit: {[p.title for row in rows for col in row for p in col]}")


def place_rows(rows):
    """Places the rows of a page: [(panel, x, y, width, height)]. The rows are made as
    wide as the widest (its extra width shared among a row's columns), a column's panels
    as wide as the column, and the last panel of each column reaches the row's bottom,
    so that the panels' edges line up and no hole is left between them."""
    row_layouts = []
    for row in rows:
        columns = []
        for column in row:
            cw = max(p.width for p in column)
            ch = sum(p.height for p in column) + GAP * (len(column) - 1)
            columns.append((column, cw, ch))
        row_w = sum(cw for _, cw, _ in columns) + GAP * (len(columns) - 1)
        row_layouts.append((columns, row_w, max(ch for _, _, ch in columns)))
    page_w = max(row_w for _, row_w, _ in row_layouts)
    if page_w > CENTRE_W:
        raise ValueError("row too wide")
    if sum(row_h for _, _, row_h in row_layouts) + GAP * (len(row_layouts) - 1) > PAGE_H:
        raise ValueError("page too tall")
    placed, y = [], 0
    for columns, row_w, row_h in row_layouts:
        extra, x = page_w - row_w, 0
        for i, (column, cw, _) in enumerate(columns):
            width = cw + extra // len(columns) + (1 if i < extra % len(columns) else 0)
            cy = y
            for j, panel in enumerate(column):
                height = y + row_h - cy if j == len(column) - 1 else panel.height
                placed.append((panel, x, cy, width, height))
                cy += height + GAP
            x += width + GAP
        y += row_h + GAP
    # Centre the content horizontally.
    dx = (CENTRE_W - page_w) // 2
    return [(p, px + dx, py, pw, ph) for p, px, py, pw, ph in placed]


def stack(panels, x, y, max_h):
    placed = []
    for panel in panels:
        placed.append((panel, x, y))
        y += panel.height + GAP
    if y - GAP > TOP_Y + max_h:
        raise SystemExit(f"side column too tall: {[p.title for p in panels]}")
    return placed


def page_template_name(title):
    return "Page" + "".join(ch for ch in title.title() if ch.isalnum())


def generate():
    global GRID
    w = Writer()
    w.add(0, '<?xml version="1.0" encoding="UTF-8"?>')
    w.add(0, '<vstgui-ui-description version="1">')
    w.add(1, "<bitmaps>")
    for name in ["SceneBackground", "SceneCity", "BrandLogo", "ReverbArtwork", "OutputArtwork",
                 "SpatialGlobeTexture_v0.34", "PostEqArtwork", "EqArtwork", "TransientArtwork", "BT10Knob",
                 "BT10KnobReverbB"]:
        w.add(2, f'<bitmap {attrs(name=name, path=name + ".png")}/>')
    w.add(1, "</bitmaps>")
    w.add(1, "<fonts>")
    w.add(2, '<font name="Label" font-name="DejaVu Sans Condensed" size="13"/>')
    w.add(2, '<font name="Value" font-name="DejaVu Sans Condensed" size="13" bold="true"/>')
    w.add(2, '<font name="LabelMedium" font-name="DejaVu Sans Condensed" size="14"/>')
    w.add(2, '<font name="ValueMedium" font-name="DejaVu Sans Condensed" size="14" bold="true"/>')
    w.add(2, '<font name="LabelXLarge" font-name="DejaVu Sans Condensed" size="16"/>')
    w.add(2, '<font name="ValueXLarge" font-name="DejaVu Sans Condensed" size="16" bold="true"/>')
    w.add(2, '<font name="LabelLarge" font-name="DejaVu Sans Condensed" size="15"/>')
    w.add(2, '<font name="ValueLarge" font-name="DejaVu Sans Condensed" size="15" bold="true"/>')
    w.add(2, '<font name="Button" font-name="DejaVu Sans Condensed" size="13" bold="true"/>')
    w.add(2, '<font name="Title" font-name="DejaVu Sans" size="14" bold="true"/>')
    w.add(2, '<font name="Tab" font-name="DejaVu Sans Condensed" size="14" bold="true"/>')
    w.add(1, "</fonts>")
    w.add(1, "<colors>")
    for name, rgba in [("LabelText", "#8fbfd0ff"), ("ValueText", "#e2f2faff"), ("TitleText", "#2cc6f5ff"),
                       ("ButtonText", "#84b4c4ff"), ("ButtonTextOn", "#ffffffff"), ("ButtonFrame", "#2a6f8cff"),
                       ("ButtonFrameOn", "#5fd8ffff"), ("KickFrame", "#d8a4ffff"), ("TabText", "#84b4c4ff"),
                       ("TabTextOn", "#ffffffff"), ("TabFrame", "#2a6f8cff")]:
        w.add(2, f'<color {attrs(name=name, rgba=rgba)}/>')
    w.add(1, "</colors>")
    w.add(1, "<gradients>")
    for name, stops in [("ButtonOff", ["#143444ff", "#0a1c27ff"]), ("ButtonOn", ["#16b7e6ff", "#00708fff"]),
                        ("KickOn", ["#c07af8ff", "#7a34b0ff"]), ("TabOff", ["#102a38e0", "#08161fe0"]),
                        ("TabOn", ["#15a6d2ff", "#005f7cff"])]:
        w.add(2, f'<gradient name="{name}">')
        for i, rgba in enumerate(stops):
            w.add(3, f'<color-stop rgba="{rgba}" start="{i}"/>')
        w.add(2, "</gradient>")
    w.add(1, "</gradients>")

    w.add(1, "<control-tags>")
    for pid in sorted(PARAMS):
        if pid in HIDDEN:
            continue
        w.add(2, f'<control-tag {attrs(name=tag_name(pid), tag=pid)}/>')
    w.add(2, f'<control-tag {attrs(name="EditorPage", tag=PAGE_TAG)}/>')
    w.add(1, "</control-tags>")

    # The main template.
    w.add(1, f'<template {attrs(**{"name": "view", "class": "CViewContainer", "size": pt(DESIGN_W, DESIGN_H), "minSize": pt(MIN_W, MIN_H), "maxSize": pt(2 * DESIGN_W, 2 * DESIGN_H), "background-color": "~ BlackCColor", "autosize": "left right top bottom", "transparent": "false"})}>')
    d = 2
    w.view(d, **{"class": "CView", "custom-view-name": "SceneBackground", "origin": pt(0, 0), "size": pt(DESIGN_W, DESIGN_H)})
    w.view(d, **{"class": "CView", "custom-view-name": "SceneCity", "origin": pt(0, DESIGN_H - 300), "size": pt(DESIGN_W, 300)})
    w.used.update({("view", "SceneBackground"), ("view", "SceneCity")})
    # Header: brand, page selector, global switches.
    w.view(d, **{"class": "CView", "custom-view-name": "ModuleGlassLight", "origin": pt(8, 6), "size": pt(DESIGN_W - 16, 70)})
    w.view(d, **{"class": "CView", "custom-view-name": "BrandLogo", "origin": pt(LEFT_X + 6, 12), "size": pt(380, 58)})
    w.used.update({("view", "BrandLogo"), ("view", "ModuleGlassLight")})
    names = [title for title, rows in PAGES]
    # Wider than the centre column, so that every page's name fits its tab.
    w.view(d, **{"class": "CSegmentButton", "control-tag": "EditorPage", "origin": pt(TABS_X, 24),
                 "size": pt(TABS_W, 34), "segment-names": ",".join(names), "style": "horizontal",
                 "selection-mode": "Single", "font": "Tab", "text-color": "TabText",
                 "text-color-highlighted": "TabTextOn", "gradient": "TabOff", "gradient-highlighted": "TabOn",
                 "frame-color": "TabFrame", "frame-width": "1", "round-radius": "5"})
    # Global settings at the right.
    gx = RIGHT_X
    GRID = HEADER
    for pid in (kOSGlobal, kOSSat):
        w.knob(d, pid, gx, 6, LABELS[pid])
        gx += GRID.cell_w
    GRID = SIDE
    w.button(d, kLoCpu, gx + 12, 14, 120, 22, LABELS[kLoCpu])
    w.button(d, kLowLatencyMode, gx + 12, 42, 120, 22, LABELS[kLowLatencyMode])
    w.view(d, **{"class": "CView", "custom-view-name": "CpuTriggerStatus", "origin": pt(gx + 144, 46), "size": pt(RIGHT_X + RIGHT_W - gx - 150, 16)})
    w.used.add(("view", "CpuTriggerStatus"))

    for panel, x, y in stack(LEFT_PANELS, LEFT_X, TOP_Y, PAGE_H):
        emit_panel(w, d, panel, x, y)
    placed = stack(RIGHT_PANELS, RIGHT_X, TOP_Y, PAGE_H)
    for panel, x, y in placed:
        emit_panel(w, d, panel, x, y)
    # The stereo meter sits beside the output knobs.
    out_panel, ox, oy = placed[0]
    w.view(d, **{"class": "CView", "custom-view-name": "StereoPeakMeter",
                 "origin": pt(ox + PAD_X + 20, oy + HEADER_H + out_panel.view["h"] + 6 + 1),
                 "size": pt(97, GRID.cell_h - 2)})
    w.used.add(("view", "StereoPeakMeter"))

    templates = [page_template_name(t) for t, _ in PAGES]
    w.view(d, **{"class": "UIViewSwitchContainer", "origin": pt(CENTRE_X, TOP_Y), "size": pt(CENTRE_W, PAGE_H),
                 "template-names": ",".join(templates), "template-switch-control": "EditorPage",
                 "animation-style": "fade", "animation-time": "0", "transparent": "true"})
    w.add(1, "</template>")

    for (title, rows), name in zip(PAGES, templates):
        w.add(1, f'<template {attrs(**{"name": name, "class": "CViewContainer", "size": pt(CENTRE_W, PAGE_H), "transparent": "true"})}>')
        grid, placed = layout_page(rows)
        GRID = grid
        for panel, x, y, width, height in placed:
            emit_panel(w, 2, panel, x, y, width, height)
        GRID = SIDE
        w.add(1, "</template>")
    w.add(0, "</vstgui-ui-description>")
    return w


def main():
    w = generate()
    wanted = {pid for pid, p in PARAMS.items() if pid not in HIDDEN}
    missing = sorted(wanted - {u for u in w.used if isinstance(u, int)})
    extra = sorted({u for u in w.used if isinstance(u, int)} & HIDDEN)
    if missing or extra:
        raise SystemExit(f"parameters without a control: {missing}; hidden ones with a control: {extra}")
    text = "\n".join(w.lines) + "\n"
    if "--check" in sys.argv[1:]:
        with open(OUTPUT, encoding="utf-8") as f:
            if f.read() != text:
                raise SystemExit(f"{OUTPUT} is out of date: run {sys.argv[0]}")
        return
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {OUTPUT}")


if __name__ == "__main__":
    main()
