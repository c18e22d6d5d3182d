#!/usr/bin/env python3
"""Writes resources/vadorudeda.uidesc, the editor's UI description.

The layout lives here as data (pages, panels and the parameters on them) and is turned
into the VSTGUI XML, so that a change of layout is a reviewable change of this file.
Run it after editing and commit both:

    tools/uidesc/generate_uidesc.py            # writes resources/vadorudeda.uidesc
    tools/uidesc/generate_uidesc.py --check    # fails when the committed file is stale

Parameter titles, units and toggle flags come from tests/data/parameters.tsv, the
parameter table as the tests know it.
"""
import os
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "tests", "data", "parameters.tsv")
OUTPUT = os.path.join(ROOT, "resources", "vadorudeda.uidesc")

DESIGN_W, DESIGN_H = 2320, 1100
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
# Choices with long names ("20 Dovidar Ambience"), placed where their neighbours show short
# numbers: their values reach further into the neighbours' empty margins.
LONG_VALUES = {201, 239, 265, 266, 353, 6052, 6053, 6054}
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
HIDDEN = {60, 63, 65, 69, 139, 141, 143, 176, 177, 178, 179, 181, 254, 6073, 6074, 6142}
# Not automatable, but settings the user makes in the editor.
SETTINGS = {84, 6116}
# Buttons that act when pressed and are reset by the controller.
MOMENTARY = {93, 94, 186, 187, 188, 202, 203, 380, 382, 384, 386, 402, 420, 6024, 6094, 6097, 6099,
             6102, 6126, 6135, 6152}
# The knobs of the two EQ panels whose mid and side gains share one place: the EQ view
# shows the set of the channel it edits.
INPUT_EQ_MID, INPUT_EQ_SIDE = list(range(40, 46)), list(range(6000, 6006))
POST_EQ_MID, POST_EQ_SIDE = list(range(54, 58)), list(range(6104, 6108))


def load_table():
    params = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cols = line.rstrip("\n").split("\t")
            pid = int(cols[0])
            params[pid] = {"title": cols[1], "unit": cols[2], "toggle": cols[6] == "yes"}
    return params


PARAMS = load_table()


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
    0: "Wet Mix", 1: "Wet Out", 2: "Mix", 6: "Delay L", 7: "Delay R", 8: "Pitch L", 9: "Pitch R",
    10: "Level L", 11: "Level R", 3: "Mix", 12: "Delay L", 13: "Delay R", 14: "Pitch L", 15: "Pitch R",
    4: "Mix", 16: "Delay L", 17: "Delay R", 18: "Pitch L", 19: "Pitch R", 20: "Refl. Decay",
    5: "Mix", 21: "Delay L", 22: "Delay R", 23: "Pitch L", 24: "Pitch R", 25: "Breath", 26: "Duck",
    27: "Tail Follow", 28: "Consonants", 201: "Algorithm", 6170: "Decay", 6171: "Release",
    29: "Width", 30: "Humanize", 31: "Delay Drift", 32: "Pitch Drift", 33: "Position L", 34: "Position R",
    35: "Depth", 6044: "3D Rotation", 6045: "Memory",
    36: "True Dual L/R", 37: "Mono Safe", 38: "Phase Guard", 39: "To Direct",
    46: "Low Cut", 47: "High Cut", 48: "250 Hz", 49: "1 kHz", 50: "3.5 kHz", 51: "8 kHz",
    52: "Low Cut", 53: "High Cut",
    58: "Mix", 59: "Density", 61: "Spread", 62: "Texture", 140: "Movement", 208: "Tone", 6090: "Input",
    64: "Pitch Fine", 66: "Feedback", 67: "Grain Size", 68: "Pan",
    70: "Trem Mix", 71: "Trem Depth", 72: "Trem Rate", 73: "Trem Phase", 74: "Pan Mix",
    75: "Pan Depth", 76: "Pan Rate", 77: "Response", 78: "Self Duck", 79: "Sidechain", 259: "Gain",
    80: "Align L", 81: "Align R", 82: "LOW LATENCY", 84: "OS SAT", 6116: "OS GLOBAL",
    85: "EASY MODE", 86: "Algorithm", 87: "Mass", 88: "Space", 89: "Motion", 90: "Color", 91: "Chaos",
    92: "Rnd Amount", 93: "RANDOMIZE", 94: "AUTO GENERATE", 95: "Audibility Guard",
    97: "Auto Phase Align", 98: "Phase Fine", 99: "Algo Amount", 100: "Dead Space", 237: "Micro Blast",
    102: "Mix", 103: "Grain Size", 104: "Density", 105: "Attack", 106: "Hold", 107: "Decay",
    108: "Start", 109: "Jitter", 110: "Pitch", 111: "Direction", 112: "Gran. Stereo", 113: "Reverse",
    142: "Window", 156: "Spray", 180: "Stereo", 182: "Input Follow", 199: "Rate", 207: "End",
    230: "Level", 240: "Shift", 241: "Delay", 242: "Time", 393: "Grains",
    6075: "Fine", 6076: "History Freeze", 6077: "Diffusion", 6078: "FB Bright", 6079: "Quality",
    6080: "L1 Pitch", 6081: "L2 Pitch", 6082: "L3 Pitch", 6083: "L1 Level", 6084: "L2 Level",
    6085: "L3 Level", 6086: "L1 Dir", 6087: "L2 Dir", 6088: "L3 Dir",
    115: "Mix", 116: "Tail Time", 117: "PreDelay", 118: "ER Points", 119: "Density", 120: "Diffusion",
    121: "Room Size", 122: "Tail Mod", 123: "Width", 124: "Decorrelate", 125: "Damping",
    126: "Low Cut", 127: "High Cut", 128: "EQ 250", 129: "EQ 1k", 130: "EQ 3.5k", 131: "EQ 8k",
    132: "Early Time", 133: "Build-Up", 144: "Type", 145: "Mod Rate", 146: "Low Decay",
    147: "High Decay", 148: "Echo FB", 149: "Echo Time", 150: "ER Level", 151: "Echo Level",
    152: "Tail Level", 153: "ER > Tail", 154: "Echo > Tail", 155: "Tail Space", 183: "Input",
    184: "Output", 6031: "Tempo Sync", 6032: "Free Pre", 6033: "NEXT MODEL", 6034: "Panorama",
    6126: "REVERB FAST",
    191: "Mix", 192: "Size", 193: "Width", 194: "PreDelay", 195: "Bandwidth", 196: "Damping",
    197: "Modulation", 229: "Output", 250: "Algorithm", 6035: "Panorama", 6046: "Input",
    6120: "Low Cut", 6121: "High Cut", 6122: "EQ 250", 6123: "EQ 1k", 6124: "EQ 3.5k", 6125: "EQ 8k",
    134: "ON", 135: "Attack", 136: "Duration", 137: "Threshold", 138: "Tone", 391: "Depth",
    392: "Focus", 6127: "Detector",
    158: "Model", 159: "Threshold", 160: "Ratio", 161: "Attack", 162: "Release", 163: "External SC",
    185: "Input", 6154: "Post Reverb",
    164: "L1 Pitch", 165: "L1 Detune", 166: "L1 L/R", 167: "L1 Level", 251: "L1 Delay",
    168: "L2 Pitch", 169: "L2 Detune", 170: "L2 L/R", 171: "L2 Level", 252: "L2 Delay",
    172: "L3 Pitch", 173: "L3 Detune", 174: "L3 L/R", 175: "L3 Level", 253: "L3 Delay",
    6172: "Formant", 6179: "Throat", 6180: "Vowel", 6202: "Tune Bypass",
    189: "Dry Mix", 6138: "Dry Send",
    198: "Repeats", 232: "Reverse", 233: "Rep. Decay", 234: "Scatter", 235: "Gate", 236: "Stutter",
    403: "Direction", 404: "Length", 405: "Delay", 406: "Density", 407: "Pitch", 408: "Level",
    409: "Time", 410: "Decay", 411: "Rate", 412: "Start", 413: "End", 414: "Mix", 415: "Feedback",
    416: "Pan", 417: "Offset", 418: "Hold", 6091: "Tempo Sync",
    200: "Pitch Shift", 256: "Scatter Dir", 257: "Period Mod", 258: "Density Mod", 421: "Direction",
    422: "Delay", 423: "Density", 424: "Pitch", 425: "Period", 426: "Time", 427: "Decay",
    428: "Level", 429: "Pan", 430: "Spread", 431: "Jitter", 432: "Forward", 433: "Backward",
    434: "Size", 435: "Feedback", 436: "Mix", 437: "Grains", 438: "Delay Time", 439: "Decay Curve",
    440: "Level Var.", 6092: "Type 2",
    209: "V1 Pitch", 210: "V1 Detune", 211: "V1 L/R", 212: "V1 Delay", 213: "V1 Level",
    214: "V2 Pitch", 215: "V2 Detune", 216: "V2 L/R", 217: "V2 Delay", 218: "V2 Level",
    219: "V3 Pitch", 220: "V3 Detune", 221: "V3 L/R", 222: "V3 Delay", 223: "V3 Level",
    6052: "V1 Wave", 6053: "V2 Wave", 6054: "V3 Wave",
    224: "Level L", 225: "Level R", 226: "Delay", 227: "Width", 228: "Amount", 238: "Deep",
    239: "Algorithm", 395: "Gain", 6022: "Dry/Wet In", 6047: "Pre-delay", 6048: "Damping",
    6049: "Crossfeed", 6050: "ER Balance",
    261: "Frequency", 262: "Depth", 263: "Algorithm", 265: "LFO Shape", 266: "Algorithm",
    267: "Torque", 268: "Depth", 269: "Time Micro", 270: "Shifting", 350: "Safe", 396: "Var. Scope",
    6020: "Dry/Wet In", 6135: "RANDOM",
    352: "Source", 353: "Mode", 354: "Threshold", 355: "Sensitivity", 356: "Hold", 357: "Attack",
    358: "Decay", 359: "Sustain", 360: "Release", 361: "Amount", 387: "Link Spatial",
    388: "Link Granular", 389: "Link Ambience", 390: "Link Reverb", 6025: "Dry Key",
    6026: "Detect Motion", 6027: "Detect Ambience", 6028: "Detect Reverb", 6051: "To Motion",
    363: "Threshold", 364: "Ratio", 365: "Attack", 366: "Release", 367: "Mix", 394: "Model",
    6163: "Reverb SC",
    369: "Amount", 370: "Threshold", 371: "Release", 6100: "Attack",
    373: "Depth", 374: "Width", 375: "Z Depth", 376: "Rotation", 377: "Torque", 378: "Response",
    379: "Release",
    6006: "Mid 60", 6007: "Mid 350", 6008: "Mid 750", 6009: "Mid 1.5k", 6010: "Mid 3.2k",
    6011: "Mid 7k", 6012: "Side 60", 6013: "Side 350", 6014: "Side 750", 6015: "Side 1.5k",
    6016: "Side 3.2k", 6017: "Side 7k", 6018: "M/S VIEW", 6036: "Both 60", 6037: "Both 350",
    6038: "Both 750", 6039: "Both 1.5k", 6040: "Both 3.2k", 6041: "Both 7k",
    40: "60 Hz", 41: "350 Hz", 42: "750 Hz", 43: "1.5 kHz", 44: "3.2 kHz", 45: "7 kHz",
    54: "Band 1", 55: "Band 2", 56: "Band 3", 57: "Band 4",
    6103: "SIDE VIEW", 6108: "Mid F1", 6109: "Mid F2", 6110: "Mid F3", 6111: "Mid F4",
    6112: "Side F1", 6113: "Side F2", 6114: "Side F3", 6115: "Side F4",
    6118: "Low Cut", 6119: "High Cut",
    6117: "LO-CPU",
    6061: "Drive", 6062: "Amount", 6063: "Type", 6064: "Sub Freq", 6065: "Sub Boost",
    6066: "Body Boost", 6067: "Harmonics", 6068: "Attack", 6069: "Release", 6070: "Output",
    6089: "Phase Guard", 6128: "Two-Step", 6129: "II Type", 6130: "II Drive", 6131: "II Amount",
    6132: "Tone", 6133: "Phase", 6134: "Override", 6136: "Morph Pre FX", 6137: "VOC IN AUX 2",
    6139: "Synth FX", 6140: "Tracking", 6141: "Auto Tune", 6143: "Decay", 6144: "Sustain",
    6145: "Body Freq", 6147: "Vocal > Dist", 6148: "Dry > Dist", 6149: "Clipper", 6150: "Clip Drive",
    6156: "SC Effect", 6157: "Model", 6158: "Threshold", 6159: "Ratio", 6160: "Attack",
    6161: "Release", 6162: "Mix", 6164: "Layers FX", 6165: "V117 Path", 6166: "V117 SC",
    6167: "SC Depth", 6168: "V117 Limiter", 6169: "Ceiling", 6176: "AT Pitch", 6177: "AT Reaction",
    6200: "Send Voices", 6201: "Send Layers", 6071: "Distortion", 6072: "808 Bass",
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
    # Left and right of each doubler one above the other, so that the three fit one row.
    ("VOICES", [
        [[Panel("MICROSHIFT", 4, [2, 6, 8, 10, None, 7, 9, 11], header=[on(6042)])],
         [Panel("CLONE", 3, [3, 12, 14, None, 13, 15], header=[on(6043)])],
         [Panel("SCATTER", 3, [4, 16, 18, 20, 17, 19], header=[on(441)])]],
        [[Panel("WHISPER", 6, [5, 21, 22, 23, 24, 201, 25, 26, 27, 28, 6170, 6171], header=[on(442)])]],
        [[Panel("VOICE FILTER", 6, [46, 47, 48, 49, 50, 51])],
         [Panel("DRIFT", 3, [30, 31, 32])]],
    ]),
    # Wider cells where an algorithm's or a shape's long name shows.
    ("SPACE", [
        [[Panel("AMBIENCE", 4, [228, 239, 395, 224, 225, 227, 226, 6047, 238, 6048, 6049, 6050],
                buttons=[6022], header=[on(6021), lock(383), rnd(384)], cell_w=130)],
         [Panel("MOTION", 4, [74, 75, 76, 77, 78, 79, 70, 71, 72, 73, 259], buttons=[6020],
                header=[on(6019), lock(247), rnd(203)], cell_w=130)]],
        [[Panel("PAN VARIATION", 4, [261, 262, 263, 396], header=[on(260), rnd(6135)])],
         [Panel("ALIGNMENT", 2, [80, 81, 98], buttons=[97])],
         [Panel("ALIGN VARIATION", 3, [265, 267, 266, 268, 269, 270], buttons=[350], header=[on(264)],
                cell_w=140)]],
    ]),
    ("REVERB", [
        # The field on the page's width (1122) at its layout's aspect (1337 x 470).
        [[Panel("REFLECTION FIELD", 14, view={"name": "ReverbSpace", "h": 394, "art": "ReverbArtwork"})]],
        [[Panel("REVERB A", 14,
                [115, 144, 116, 117, 6032, 118, 119, 120, 121, 122, 145, 123, 124, 125, 146, 147,
                 132, 133, 148, 149, 150, 151, 152, 153, 154, 155, 6034, 183, 184, 126, 127, 128,
                 129, 130, 131],
                buttons=[6031, 6033, 6126], header=[on(114), lock(246), rnd(188)])]],
        [[Panel("REVERB B", 9, [191, 250, 192, 193, 194, 195, 196, 197, 6035, 6046, 229, 6120, 6121,
                                6122, 6123, 6124, 6125], header=[on(190), lock(6030)])],
         [Panel("REVERB COMPRESSOR", 5, [394, 363, 364, 365, 366, 367], buttons=[6163],
                header=[on(362)])]],
    ]),
    # The compressors beside the input EQ in four columns each; the EQ's curve takes the
    # height they leave.
    ("EQ + DYNAMICS", [
        # The six bands' gains, both channels, mid and side frequencies, one row each; the
        # cuts at the ends of the first two rows.
        [[Panel("INPUT EQ", 7,
                [(40, 6000), (41, 6001), (42, 6002), (43, 6003), (44, 6004), (45, 6005), 6118,
                 6036, 6037, 6038, 6039, 6040, 6041, 6119,
                 6006, 6007, 6008, 6009, 6010, 6011, None,
                 6012, 6013, 6014, 6015, 6016, 6017],
                header=[on(39, "TO DIRECT"), (6018, "M/S"), lock(6023), rnd(6024)],
                view={"name": "InputEqCurve", "h": 250})],
         [Panel("POST COMPRESSOR", 4, [158, 159, 160, 161, 162, 185], buttons=[163, 6154],
                header=[on(157), lock(6101), rnd(6102)]),
          Panel("VOCAL COMPRESSOR", 4, [6157, 6158, 6159, 6160, 6161, 6162], buttons=[6156],
                header=[on(6155), lock(6196)]),
          Panel("SELF DUCK", 4, [369, 370, 6100, 371], header=[on(368), lock(6098), rnd(6099)])]],
    ]),
    # The 3D trigger in three columns beside the transient panel.
    ("TRANSIENT + TRIGGER", [
        [[Panel("TRANSIENT", 7, [135, 136, 137, 138, 391, 392, 6127],
                header=[on(134), lock(6093), rnd(6094)], view={"name": "TransientCurve", "h": 300})],
         [Panel("3D TRIGGER", 3, [373, 374, 375, 376, 377, 378, 379], header=[on(372)])]],
        [[Panel("AUDIO TRIGGER", 10, [352, 354, 353, 355, 356, 357, 358, 359, 360, 361],
                buttons=[387, 388, 389, 390, 6025, 6026, 6027, 6028, 6051],
                header=[on(351), lock(385), rnd(386)], view={"name": "TriggerEnvelope", "h": 120, "w": 300})]],
    ]),
    ("DOZIZ OVADA", [
        [[Panel("DOZIZ OVADA", 4, [58, 59, 61, 62, 140, 208, 6090], header=[on(400), lock(401), rnd(402)])],
         # One row per layer, each ending with one of the formant filter's knobs.
         [Panel("FORGE LAYERS", 6, [164, 165, 166, 167, 251, 6172,
                                     168, 169, 170, 171, 252, 6179,
                                     172, 173, 174, 175, 253, 6180],
                buttons=[6202], header=[on(83), lock(243), rnd(186)])]],
        # The grains, then the engine and its feedback, then the three layers at the right.
        [[Panel("CLOUD", 13, [102, 230, 103, 104, 393, 199, 105, 106, 107, 108, 207, 109, 156,
                              142, 6079, 182, 110, 240, 6075, 111, 112, 180, 68, 66, 6078, 6077,
                              241, 242, None, None, 6080, 6083, 6086, 6081, 6084, 6087, 6082, 6085, 6088],
                buttons=[113, 6076], header=[on(101), lock(245), rnd(202)])]],
        [[Panel("SLICE REPEAT", 6, [414, 408, 198, 236, 233, 234, 235, 403, 404, 405, 406, 407, 64, 409,
                                    410, 411, 412, 413, 415, 416, 417, 418, 67],
                buttons=[232, 6091], header=[on(231), lock(381), rnd(382)])],
         [Panel("TIME SKETCHER", 6, [436, 428, 421, 422, 438, 423, 258, 424, 200, 425, 257, 426, 427, 439,
                                     429, 430, 431, 432, 433, 434, 435, 437, 440, 256],
                buttons=[6092], header=[on(255), lock(419), rnd(420)])]],
    ]),
    ("SYNTH", [
        [[Panel("OSCILLATORS", 6, [209, 210, 211, 212, 213, 6052, 214, 215, 216, 217, 218, 6053,
                                   219, 220, 221, 222, 223, 6054],
                header=[on(204), lock(248), rnd(380)])],
         [Panel("ENVELOPE + TRACKING", 5, [6068, 6143, 6144, 6069, 6070, 6140, 6141, 6176, 6177, 6089]),
          Panel("808 BASS", 5, [6064, 6065, 6066, 6067, 6145], header=[on(6072)])]],
        [[Panel("DISTORTION", 6, [6061, 6062, 6063, 6132, 6133, 6134, 6128, 6148, 6129, 6130, 6131, 6150],
                buttons=[6147, 6149], header=[on(6071), lock(6151), rnd(6152)])],
         [Panel("ROUTING", 3, [6139, 6164, 6200, 6201, 6167, 6169],
                buttons=[6136, 6137, 6165, 6166, 6168])]],
    ]),
]

LEFT_PANELS = [
    # The scope at its design size (520 x 520): its band ticks reach 245 px from the centre.
    Panel("SPATIAL", 7, [33, 34, 35, 29, 6044, 6045], header=[on(249), lock(244), rnd(187)],
          view={"name": "OrbitScope", "h": 520, "w": 520}, width=LEFT_W),
    # Four wide columns: the algorithm's name is long.
    Panel("EASY", 4, [86, 99, 87, 88, 89, 90, 91, 92], buttons=[93, 94, 237, 100],
          header=[on(85)], icon="BT8KnobFace", width=LEFT_W, cell_w=128),
]
RIGHT_PANELS = [
    Panel("OUTPUT", 7, [None, None, 0, 189, 1, 6138, None], buttons=[37, 38, 36, 95],
          view={"name": "OutputAnalyzer", "h": 173, "art": "AnalyzerArtwork"}, labels={}),
    Panel("POST EQ", 7, [(54, 6104), (55, 6105), (56, 6106), (57, 6107), 52, 53, None,
                         6108, 6109, 6110, 6111, None, None, None,
                         6112, 6113, 6114, 6115],
          header=[on(6095), (6103, "SIDE"), lock(6096), rnd(6097)],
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
        self.view(depth, **{"class": "CParamDisplay", "control-tag": tag_name(pid), "origin": pt(x, y),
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
    w.add(1, f'<template {attrs(**{"name": "view", "class": "CViewContainer", "size": pt(DESIGN_W, DESIGN_H), "minSize": pt(650, 308), "maxSize": pt(4640, 2200), "background-color": "~ BlackCColor", "autosize": "left right top bottom", "transparent": "false"})}>')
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
    for pid in (6116, 84):
        w.knob(d, pid, gx, 6, LABELS[pid])
        gx += GRID.cell_w
    GRID = SIDE
    w.button(d, 6117, gx + 12, 14, 120, 22, LABELS[6117])
    w.button(d, 82, gx + 12, 42, 120, 22, LABELS[82])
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
