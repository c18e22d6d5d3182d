/*
 * Turns a parameter's normalized value into its display text, and a typed text back into a
 * normalized value. familyOf sorts each id into a display family, taking Dead Space mode into
 * account. paramValueText converts the value to plain units with toPlain and formats it for that
 * family. paramValueFromText hands the text to the family's parser, which converts its result with
 * toNormalized and clamps it to 0..1. The parsers compare typed text against texts built by the
 * same helpers the formatter uses (choiceText, noteText, easyAlgorithmText, sceneLine), so
 * changing a format changes what is accepted back.
 */
#include "ParamDisplayText.h"

#include "EasyScenes.h"
#include "ReverbAlgorithmNames.h"

#include "../core/DisplayLaws.h"
#include "../core/DisplayParamIds.h"
#include "../core/ParamConversion.h"
#include "../core/ParamIds.h"
#include "../core/ParamTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// ---------------------------------------------------------------------------------
// Name tables

constexpr std::array<const char*, 7> kSyncDivisionNames = {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1"};
// Indexed by MIDI note number modulo 12 in noteText, so entry 0 must stay C.
constexpr std::array<const char*, 12> kNoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Listed with a first plain value of 1, so plain 1 shows "Clean" and plain 5 shows "Glue Bus".
constexpr std::array<const char*, 5> kCompressorModelNames = {"Clean", "VCA Tight", "FET Fast", "Opto Smooth",
                                                              "Glue Bus"};
// A numbered list starting at plain 1: plain 14 shows as "14 Folded".
constexpr std::array<const char*, 20> kLfoShapeNames = {
    "Sine",        "Triangle",      "Square",       "Saw Up",         "Saw Down", "Pulse 25", "Pulse 75",
    "Sample Hold", "Drift",         "Step Triangle", "Double Sine",   "Triplet Sine", "Rectified",
    "Folded",      "Orbit Harmonic", "Swing",       "Stair 4",        "Stair 8",  "Chaos Wave", "Morph Hold"};
constexpr std::array<const char*, 20> kAmbienceAlgorithmNames = {
    "Tight Room",  "Short Studio", "Vocal Booth", "Warm Chamber", "Bright Chamber", "Wide Booth",  "Close Walls",
    "Soft Slap",   "Air Pocket",   "Stereo Nook", "Dense Short",  "Dry Chamber",    "Early Bloom", "Dark Pocket",
    "Glass Room",  "Pad Space",    "Vocal Halo",  "Micro Hall",   "Deep Short",     "Dovidar Ambience"};
// Shared by the Pan and Align variation algorithms; it is numbered, so plain 7 shows "07 Orbit
// 07".
constexpr std::array<const char*, 50> kVariationAlgorithmNames = {
    "Orbit 01", "Orbit 02", "Orbit 03", "Orbit 04", "Orbit 05", "Orbit 06", "Orbit 07", "Orbit 08", "Orbit 09",
    "Orbit 10", "Step 11",  "Step 12",  "Step 13",  "Step 14",  "Step 15",  "Step 16",  "Step 17",  "Step 18",
    "Step 19",  "Step 20",  "Pulse 21", "Pulse 22", "Pulse 23", "Pulse 24", "Pulse 25", "Pulse 26", "Pulse 27",
    "Pulse 28", "Pulse 29", "Pulse 30", "Fold 31",  "Fold 32",  "Fold 33",  "Fold 34",  "Fold 35",  "Fold 36",
    "Fold 37",  "Fold 38",  "Fold 39",  "Fold 40",  "Chaos 41", "Chaos 42", "Chaos 43", "Chaos 44", "Chaos 45",
    "Chaos 46", "Chaos 47", "Chaos 48", "Chaos 49", "Chaos 50"};
constexpr std::array<const char*, 10> kWhisperAlgorithmNames = {
    "Air Legacy", "Tight Cut",   "Tempo Chop",  "Micro Stutter", "Consonant Slice",
    "Breath Pump", "Dust Bursts", "Band Press", "Pitch Flicker", "Broken Whisper"};
// First plain value 1: plain 3 shows "1.5 kHz".
constexpr std::array<const char*, 4> kTransientFocusNames = {"200 Hz", "500 Hz", "1.5 kHz", "4 kHz"};
constexpr std::array<const char*, 4> kCloudWindowNames = {"HANN", "SOFT", "TIGHT", "LONG"};
// Starts at plain 1 and runs from the longest length down, so plain 3 is "1 BEAT".
constexpr std::array<const char*, 8> kStutterLengthNames = {"4 BEATS",  "2 BEATS",  "1 BEAT",    "1/2 BEAT",
                                                            "1/4 BEAT", "1/8 BEAT", "1/16 BEAT", "1/32 BEAT"};
// Used by the scatter direction choice from plain 1; the BipolarDirection family writes the same
// three words from a signed plain value instead.
constexpr std::array<const char*, 3> kScatterDirectionNames = {"BACK", "BOTH", "FWD"};
constexpr std::array<const char*, 5> kTriggerModeNames = {"FOLLOW", "GATE", "PULSE", "RETRIGGER", "RANDOM TRIGGER"};
constexpr std::array<const char*, 2> kTriggerSourceNames = {"AUDIO IN", "SIDECHAIN"};
constexpr std::array<const char*, 2> kSliceReverseNames = {"FORWARD", "REVERSE"};
constexpr std::array<const char*, 3> kTransientDetectorNames = {"INPUT", "WET", "EXTERNAL SC"};
constexpr std::array<const char*, 3> kVariationScopeNames = {"GLOBAL", "GRANULAR", "BOTH"};
// First plain value 0, so the 30 names cover plain 0..29.
constexpr std::array<const char*, 30> kOscillatorWaveNames = {
    "Sine",         "Triangle",      "Saw",           "Square",    "Pulse25",      "Pulse12",
    "RoundedSaw",   "RoundedSquare", "SineFold1",     "SineFold2", "TriangleFold", "SawFold",
    "RectifiedSine", "HalfRectified", "SineSecond",   "SineThird", "OddHarmonics", "EvenHarmonics",
    "Organ",        "Hollow",        "Nasal",         "Bright",    "Dark",         "PhaseDistort",
    "SkewSine",     "DoubleSine",    "SyncTone",      "WarmHarmonics", "SoftHarmonics", "AirNoise"};
constexpr std::array<const char*, 12> kDistortionTypeNames = {"Soft",   "Hard",      "Maximizer",  "Normalizer",
                                                              "Analog", "Cubic",     "Asymmetric", "Diode",
                                                              "Tube",   "Foldback",  "SineFold",   "Bass"};
// First plain value 0; the Cloud randomiser writes layer directions as whole numbers 0..5, one per
// name.
constexpr std::array<const char*, 6> kCloudLayerDirectionNames = {"FORWARD", "REVERSE", "PING PONG",
                                                                  "ALTERNATE", "RANDOM", "STATIONARY"};
constexpr std::array<const char*, 3> kCloudQualityNames = {"ECO", "BALANCED", "HIGH"};
constexpr std::array<const char*, 6> kTrackingCharacterNames = {"UltraFast", "Vocal", "Bass",
                                                                "Pluck",     "Pad",   "Stable"};

// ---------------------------------------------------------------------------------
// Families of parameters that share one way of showing their values

enum class Family
{
    // Ids of this family get no text here: paramValueText returns nothing and paramValueFromText
    // answers DefaultText.
    None,
    GranularDirection,   // three ranges of a percentage
    MidiRoot,            // note name, octave and number
    Choice,              // a name from a table, indexed by the rounded plain value
    SyncTime,            // time with adaptive unit, or a tempo division
    SkewedPitch,         // voice pitch on the "Dead Space" curve
    EasyAlgorithm,       // "Easy Algorithm"
    AlgorithmInfo,       // scene line
    Oversampling,        // the oversampling factors, set and in use
    Multiplier,          // "%dx"
    BipolarDirection,    // BACK / BOTH / FWD
    Count,               // a whole number
    Toggle,              // On / Off
};

// A choice table and where its plain values start; the entries cover plain first .. first + size -
// 1.
struct ChoiceList
{
    std::span<const char* const> names;
    int first;       // plain value of the first entry
    bool numbered;   // shown as "%02d %s" with the plain value
};

// The explicit switch wins over the checks after it, so an id listed there keeps its family even
// if it is also a sync time, pitch skew or toggle parameter.
Family familyOf(std::uint32_t id, bool deadSpaceMode) noexcept
{
    switch (id) {
    case kGranularDirection: return Family::GranularDirection;
    case kCloudMidiRoot: return Family::MidiRoot;
    case kVoicesTrackingCharacter:
    case kCloudQuality:
    case kCloudLayer1Direction:
    case kCloudLayer2Direction:
    case kCloudLayer3Direction:
    case kVoicesDistortionType:
    case kVoicesDistortionIIType:
    case kVoxVoice1Wave:
    case kVoxVoice2Wave:
    case kVoxVoice3Wave:
    case kPostCompModel:
    case kSelfCompModel:
    case kComp2Model:
    case kTransientFocus:
    case kCloudWindow:
    case kReverbType:
    case kWhisperAlgorithm:
    case kAmbienceAlgorithm:
    case kFinishReverbAlgorithm:
    case kTransientDetector:
    case kVariationScope:
    case kSliceReverse:
    case kSliceStutter:
    case kTimeSketcherScatterDirection:
    case kAlignVariationLfoShape:
    case kPanVariationAlgorithm:
    case kAlignVariationAlgorithm:
    case kTriggerSource:
    case kTriggerMode: return Family::Choice;
    case kEasyAlgorithm: return Family::EasyAlgorithm;
    case kParamAlgorithmInfo: return Family::AlgorithmInfo;
    case kOSSat:
    case kOSGlobal:
    case kParamActiveGlobalOs:
    case kParamActiveSaturationOs: return Family::Oversampling;
    case kSliceRepeat: return Family::Multiplier;
    case kSliceDirection:
    case kTimeSketcherDirection: return Family::BipolarDirection;
    case kCloudGrainCount:
    case kTimeSketcherGrainCount:
    case kERPoints:
    case kUnisonL4Voices: return Family::Count;
    case kParamInputAudible:
    case kParamWetAudible: return Family::Toggle;   // the audible flags (display parameters)
    default: break;
    }
    if (isSyncTimeParam(id))
        return Family::SyncTime;
    if (isPitchSkewParam(id))
        return deadSpaceMode ? Family::SkewedPitch : Family::None;
    // Only ids with a state index are looked up in the parameter table for the toggle flag.
    if (stateIndexOf(id) >= 0 && findParamDesc(id).isToggle)
        return Family::Toggle;
    return Family::None;
}

// Must return a non-empty list for every id that familyOf puts in the Choice family, because
// choiceText indexes the table and has no entry to show for an empty one.
ChoiceList choiceListOf(std::uint32_t id) noexcept
{
    switch (id) {
    case kVoicesTrackingCharacter: return {kTrackingCharacterNames, 0, false};
    case kCloudQuality: return {kCloudQualityNames, 0, false};
    case kCloudLayer1Direction:
    case kCloudLayer2Direction:
    case kCloudLayer3Direction: return {kCloudLayerDirectionNames, 0, false};
    case kVoicesDistortionType:
    case kVoicesDistortionIIType: return {kDistortionTypeNames, 0, false};
    case kVoxVoice1Wave:
    case kVoxVoice2Wave:
    case kVoxVoice3Wave: return {kOscillatorWaveNames, 0, false};
    case kPostCompModel:
    case kSelfCompModel:
    case kComp2Model: return {kCompressorModelNames, 1, false};
    case kTransientFocus: return {kTransientFocusNames, 1, false};
    case kCloudWindow: return {kCloudWindowNames, 1, false};
    case kReverbType: return {kReverbTypeNames, 1, false};
    // Numbered: plain 3 shows "03 Tempo Chop".
    case kWhisperAlgorithm: return {kWhisperAlgorithmNames, 1, true};
    case kAmbienceAlgorithm: return {kAmbienceAlgorithmNames, 1, true};
    case kFinishReverbAlgorithm: return {kFinishReverbAlgorithmNames, 1, false};
    case kTransientDetector: return {kTransientDetectorNames, 0, false};
    case kVariationScope: return {kVariationScopeNames, 0, false};
    case kSliceReverse: return {kSliceReverseNames, 0, false};
    case kSliceStutter: return {kStutterLengthNames, 1, false};
    case kTimeSketcherScatterDirection: return {kScatterDirectionNames, 1, false};
    case kAlignVariationLfoShape: return {kLfoShapeNames, 1, true};
    case kPanVariationAlgorithm:
    case kAlignVariationAlgorithm: return {kVariationAlgorithmNames, 1, true};
    case kTriggerSource: return {kTriggerSourceNames, 1, false};
    case kTriggerMode: return {kTriggerModeNames, 1, false};
    default: return {{}, 0, false};
    }
}

// ---------------------------------------------------------------------------------
// Small helpers

double clampUnit(double v) noexcept
{
    // NaN reads as 0; infinities and other values outside 0..1 clamp to the nearest end.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// Nearest integer, halves away from zero (typed numbers far out of any range are limited
// first so that the conversion stays defined).
long long roundToInt(double v) noexcept
{
    // For example, 2.5 gives 3, -2.5 gives -3, and 5e12 is first limited to 1e9.
    return static_cast<long long>(std::round(std::clamp(v, -1e9, 1e9)));
}

int clampedIndex(double v, int lo, int hi) noexcept
{
    // Rounds first, then limits: 7.6 in the range 1..5 becomes 8 and then 5.
    return static_cast<int>(std::clamp<long long>(roundToInt(v), lo, hi));
}

std::string fixed(double v, int decimals)
{
    // to_chars writes a '.' decimal point whatever the locale; fixed(3.14159, 2) gives "3.14".
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed,
                                      decimals);
    return std::string(buffer.data(), result.ptr);
}

// "%+.Nf"
std::string signedFixed(double v, int decimals)
{
    std::string text = fixed(v, decimals);
    // The sign comes from signbit: +0.0 shows "+0.0", while -0.0 and small negatives that round to
    // zero keep their minus, so -0.01 at one decimal shows "-0.0".
    if (!std::signbit(v))
        text.insert(text.begin(), '+');
    return text;
}

// "%02d"
std::string twoDigits(long long n)
{
    std::string text = std::to_string(n);
    // Only non-negative single digits get a leading zero: 7 gives "07", 123 stays "123" and -5
    // stays "-5".
    if (n >= 0 && text.size() < 2)
        text.insert(text.begin(), '0');
    return text;
}

std::string timeText(double ms)
{
    // Two decimals below 10 ms, one decimal up to 1 s, then seconds: 9.876 gives "9.88 ms", 250
    // gives "250.0 ms" and 1500 gives "1.50 s".
    if (ms < 10.0)
        return fixed(ms, 2) + " ms";
    if (ms < 1000.0)
        return fixed(ms, 1) + " ms";
    return fixed(ms / 1000.0, 2) + " s";
}

std::string choiceText(const ChoiceList& list, double plain)
{
    // The plain value is rounded and pulled into the table's range, so a value off either end
    // shows the nearest entry: with the compressor models (first 1), plain 7.2 rounds to 7, clamps
    // to 5 and shows "Glue Bus".
    const int last = list.first + static_cast<int>(list.names.size()) - 1;
    const int n = clampedIndex(plain, list.first, last);
    const std::string name = list.names[static_cast<std::size_t>(n - list.first)];
    return list.numbered ? twoDigits(n) + " " + name : name;
}

std::string noteText(long long n)
{
    // Expects a note number of 0 or more: 60 gives "C4", 61 gives "C#4" and 0 gives "C-1".
    return std::string(kNoteNames[static_cast<std::size_t>(n % 12)]) + std::to_string(n / 12 - 1);
}

std::string easyAlgorithmText(long long n)
{
    // Numbers fall in groups of six: n = 8 gives group index (7 % 6) = 1 and number 7 / 6 + 1 = 2,
    // so the text is "08 ", the second group name, then " 2". n must be 1 or more.
    return twoDigits(n) + " " + kEasyAlgorithmGroupNames[static_cast<std::size_t>((n - 1) % 6)] + " " +
           std::to_string((n - 1) / 6 + 1);
}

std::string sceneLine(int n)
{
    // n runs from 1 to kSceneCount; both callers clamp or loop within that range first.
    const auto i = static_cast<std::size_t>(n - 1);
    return std::string(kSceneNames[i]) + " \xE2\x80\x94 " + kSceneDescriptions[i];   // em dash
}

int algorithmInfoScene(double normalized) noexcept
{
    // The unit value is scaled by kAlgorithmInfoSteps, rounded, offset by one and clamped to
    // 1..kSceneCount, so 0 gives scene 1.
    return std::clamp(static_cast<int>(roundToInt(kAlgorithmInfoSteps * clampUnit(normalized))) + 1, 1, kSceneCount);
}

// The law of the display parameter that shows a factor in use is that of its selector.
std::uint32_t oversamplingLawId(std::uint32_t id) noexcept
{
    // The saturation selector and its in-use display share one law; every other id, the global
    // pair included, reads the global law.
    return id == kParamActiveSaturationOs || id == kOSSat ? kOSSat : kOSGlobal;
}

// Inverse of deadSpaceTimeSkew: the plain time (0.1..120 ms) that shows as `shownMs`.
double unskewDeadSpaceTime(double shownMs) noexcept
{
    // Shown times are limited to 0.1..8000 ms before the inversion. The ends map to the ends of
    // the plain range: 8000 gives 120 ms because log(8000 / 0.1) / log(80000) is 1, and 0.1 gives
    // 0.1 ms because log(1) is 0.
    const double shown = std::clamp(shownMs, 0.1, 8000.0);
    const double a = std::pow(std::log(shown / 0.1) / std::log(80000.0), 1.0 / 0.46);
    return 0.1 * std::pow(1200.0, std::clamp(a, 0.0, 1.0));
}

// Inverse of pitchSkew: the plain pitch in cents that shows as `shownCents`.
double unskewPitch(double shownCents) noexcept
{
    // Inverts the magnitude curve and restores the sign. Shown ±1200 cents maps to ±120 plain,
    // larger magnitudes are limited there, and a shown 200 cents gives about 10 plain cents.
    const double s = shownCents < 0.0 ? -1.0 : 1.0;
    return s * 120.0 * std::pow(std::clamp(std::fabs(shownCents) / 1200.0, 0.0, 1.0), 1.0 / 0.72);
}

// ---------------------------------------------------------------------------------
// Reading typed texts

std::string_view trimmed(std::string_view s) noexcept
{
    // Only space, tab, line feed and carriage return count as spaces.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Upper case (ASCII letters only, other bytes kept), trimmed.
std::string folded(std::string_view s)
{
    std::string out(trimmed(s));
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool sameText(std::string_view typed, std::string_view shown)
{
    // Both sides are folded, so case and surrounding spaces are ignored, but inner spacing must
    // match: "ALLREVERSE" does not equal "ALL REVERSE".
    return folded(typed) == folded(shown);
}

// A number at the start of the text ("-12.5", "+3", ",5" with a decimal comma) and what
// follows it, folded. Nothing when the text does not start with a finite number.
struct LeadingNumber
{
    double value;
    std::string rest;
};

std::optional<LeadingNumber> leadingNumber(std::string_view text)
{
    // "-,5 ms" reads as -0.5 with rest "MS", and "12.5x" reads as 12.5 with rest "X". No exponent
    // is read, and a space between the sign and the digits ends the number.
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string digits;
    std::size_t i = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            sawDigit = true;
        } else if ((c == '.' || c == ',') && !sawPoint) {
            digits += '.';
            sawPoint = true;
        } else {
            break;
        }
    }
    // A sign or a point with no digit, such as "-" or ".", is not a number.
    if (!sawDigit)
        return std::nullopt;
    // A bare fraction gets a leading zero, so ".5" becomes "0.5" before from_chars reads it.
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits too large for a double fail here, and the text is refused rather than read as
    // infinity.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    // The sign is applied after parsing, so from_chars sees only unsigned digits.
    return LeadingNumber{negative ? -value : value, folded(s.substr(i))};
}

// A number followed by nothing or by one of the given (folded) units.
std::optional<double> numberWithUnit(std::string_view text, std::initializer_list<std::string_view> units)
{
    // Units must be passed in upper case because the rest is folded; an empty list accepts only a
    // bare number.
    const auto number = leadingNumber(text);
    if (!number)
        return std::nullopt;
    if (number->rest.empty())
        return number->value;
    for (const std::string_view unit : units)
        if (number->rest == unit)
            return number->value;
    return std::nullopt;
}

ParsedText parsed(double normalized)
{
    // Every parser's result passes through here, so out-of-range results end at 0 or 1 and NaN
    // ends at 0.
    return {ParsedText::Parsed, clampUnit(normalized)};
}

ParsedText refused()
{
    return {ParsedText::Refused, 0.0};
}

ParsedText parseChoice(std::uint32_t id, std::string_view text)
{
    // Tries each entry's bare name and its shown text (they differ only for numbered lists), then
    // a bare number read as a plain value: "tempo chop", "03 tempo chop" and "3" all give plain 3
    // for the Whisper algorithm.
    const ChoiceList list = choiceListOf(id);
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        const double plain = list.first + static_cast<double>(i);
        if (sameText(text, list.names[i]) || sameText(text, choiceText(list, plain)))
            return parsed(toNormalized(id, plain));
    }
    if (const auto n = numberWithUnit(text, {}))
        return parsed(toNormalized(id, static_cast<double>(roundToInt(*n))));
    return refused();
}

ParsedText parseSyncTime(std::uint32_t id, std::string_view text, bool deadSpaceMode)
{
    // "1/16 sync" folds to "1/16 SYNC", loses "SYNC" and is trimmed to "1/16". That matches entry
    // 2, which writes plain -3, and paramValueText turns -3 back into index 2.
    std::string shown = folded(text);
    bool synced = false;
    if (shown.size() >= 4 && shown.compare(shown.size() - 4, 4, "SYNC") == 0) {
        shown = folded(std::string_view(shown).substr(0, shown.size() - 4));
        synced = true;
    }
    // Division names match with or without "SYNC".
    for (std::size_t k = 0; k < kSyncDivisionNames.size(); ++k)
        if (shown == kSyncDivisionNames[k])
            return parsed(toNormalized(id, -static_cast<double>(k + 1)));
    // "SYNC" after anything but a division name is refused rather than read as a time.
    if (synced)
        return refused();
    const auto number = leadingNumber(shown);
    if (!number)
        return refused();
    double ms = number->value;
    // Seconds are scaled to milliseconds, so "1.5 s" gives 1500; a bare number counts as
    // milliseconds.
    if (number->rest == "S" || number->rest == "SEC")
        ms *= 1000.0;
    else if (!number->rest.empty() && number->rest != "MS")
        return refused();
    // A typed time is never a tempo step: negative times read as the shortest time.
    ms = std::max(ms, 0.0);
    // Pre-delay is exempt from the curve in both directions, as in paramValueText.
    if (deadSpaceMode && id != kReverbPreDelay)
        ms = unskewDeadSpaceTime(ms);
    return parsed(toNormalized(id, ms));
}

ParsedText parseSkewedPitch(std::uint32_t id, std::string_view text)
{
    const auto number = leadingNumber(text);
    if (!number)
        return refused();
    double cents = number->value;
    // Semitones become cents: "+2.00 st" gives 200 shown cents before the inverse curve.
    if (number->rest == "ST" || number->rest == "SEMI")
        cents *= 100.0;
    else if (!number->rest.empty() && number->rest != "CT" && number->rest != "CENT" && number->rest != "CENTS")
        return refused();
    return parsed(toNormalized(id, unskewPitch(cents)));
}

ParsedText parseMidiRoot(std::uint32_t id, std::string_view text)
{
    // Scans all 128 notes against texts like "C4" or "C4 [60]", so a typed note name or the full
    // shown text works; anything else falls back to a bare note number.
    for (long long n = 0; n <= 127; ++n) {
        const std::string name = noteText(n);
        if (sameText(text, name) || sameText(text, name + " [" + std::to_string(n) + "]"))
            return parsed(toNormalized(id, static_cast<double>(n)));
    }
    if (const auto n = numberWithUnit(text, {}))
        return parsed(toNormalized(id, static_cast<double>(roundToInt(*n))));
    return refused();
}

ParsedText parseEasyAlgorithm(std::uint32_t id, std::string_view text)
{
    for (long long n = 1; n <= kSceneCount; ++n)
        if (sameText(text, easyAlgorithmText(n)))
            return parsed(toNormalized(id, static_cast<double>(n)));
    if (const auto n = numberWithUnit(text, {}))
        return parsed(toNormalized(id, static_cast<double>(roundToInt(*n))));
    return refused();
}

ParsedText parseAlgorithmInfo(std::string_view text)
{
    // Accepts the scene name alone, the full scene line, or a number clamped to 1..kSceneCount;
    // all of these go through algorithmInfoToNorm rather than toNormalized.
    for (int n = 1; n <= kSceneCount; ++n)
        if (sameText(text, kSceneNames[static_cast<std::size_t>(n - 1)]) || sameText(text, sceneLine(n)))
            return parsed(algorithmInfoToNorm(n));
    if (const auto n = numberWithUnit(text, {}))
        return parsed(algorithmInfoToNorm(static_cast<double>(std::clamp<long long>(roundToInt(*n), 1, kSceneCount))));
    return refused();
}

ParsedText parseOversampling(std::uint32_t id, std::string_view text)
{
    std::string shown = folded(text);
    // Drops a leading "ACT" from the in-use texts, so "act 4x" and "4" both read factor 4,
    // converted with the selector's law.
    if (shown.rfind("ACT", 0) == 0)
        shown = folded(std::string_view(shown).substr(3));
    if (const auto factor = numberWithUnit(shown, {"X"}))
        return parsed(toNormalized(oversamplingLawId(id), *factor));
    return refused();
}

ParsedText parseLabelledRange(std::uint32_t id, std::string_view text,
                              std::initializer_list<std::pair<std::string_view, double>> labels)
{
    // Labels are tried first, then a number in plain units with or without "%": "per layer" gives
    // 0 and "-50 %" gives -50.
    for (const auto& [label, plain] : labels)
        if (sameText(text, label))
            return parsed(toNormalized(id, plain));
    if (const auto plain = numberWithUnit(text, {"%"}))
        return parsed(toNormalized(id, *plain));
    return refused();
}

ParsedText parseToggle(std::string_view text)
{
    // On/Off and numbers give the normalized value directly, not through toNormalized; 0.5 and up
    // is on, as in paramValueText.
    if (sameText(text, "On"))
        return parsed(1.0);
    if (sameText(text, "Off"))
        return parsed(0.0);
    if (const auto n = numberWithUnit(text, {}))
        return parsed(*n >= 0.5 ? 1.0 : 0.0);
    return refused();
}

}   // namespace

std::optional<std::string> paramValueText(std::uint32_t id, double normalized, bool deadSpaceMode)
{
    // Any input, NaN included, is brought into 0..1 before the family's formatting.
    const double v = clampUnit(normalized);
    const Family family = familyOf(id, deadSpaceMode);
    switch (family) {
    case Family::None:
        return std::nullopt;
    case Family::GranularDirection: {
        const double p = toPlain(id, v);
        // Plain values beyond ±33 pick the outer labels; exactly ±33 still shows "PER LAYER".
        return p < -33.0 ? "ALL REVERSE" : p > 33.0 ? "ALL FORWARD" : "PER LAYER";
    }
    case Family::MidiRoot: {
        // Rounded and kept to 0..127 so that noteText gets a valid note: plain 60.4 shows "C4
        // [60]".
        const long long n = std::clamp<long long>(roundToInt(toPlain(id, v)), 0, 127);
        return noteText(n) + " [" + std::to_string(n) + "]";
    }
    case Family::Choice:
        return choiceText(choiceListOf(id), toPlain(id, v));
    case Family::SyncTime: {
        // The conversion decides what the value is, so the text always shows what plays.
        const double p = toPlain(id, v);
        // Negative plain values are tempo divisions: -1 shows "1/64 SYNC", -7 shows "1/1 SYNC",
        // and lower values stay at "1/1".
        if (p < 0.0)
            return std::string(kSyncDivisionNames[static_cast<std::size_t>(clampedIndex(-p - 1.0, 0, 6))]) +
                   " SYNC";
        return timeText(deadSpaceMode && id != kReverbPreDelay ? deadSpaceTimeSkew(p) : p);
    }
    case Family::SkewedPitch: {
        const double g = pitchSkew(toPlain(id, v));
        // From one semitone (100 shown cents) up, semitones show with two decimals; below that,
        // cents show with one. So -250 gives "-2.50 st" and 42.37 gives "+42.4 ct".
        return std::fabs(g) >= 100.0 ? signedFixed(g / 100.0, 2) + " st" : signedFixed(g, 1) + " ct";
    }
    case Family::EasyAlgorithm:
        return easyAlgorithmText(std::clamp<long long>(roundToInt(toPlain(id, v)), 1, kSceneCount));
    case Family::AlgorithmInfo:
        return sceneLine(algorithmInfoScene(v));
    case Family::Oversampling: {
        // The factor comes from the normalized value in four steps, not from toPlain: 0.5 scales
        // to 1.5, rounds to 2 and shows "4x", while 1.0 shows "8x".
        const int factor = 1 << clampedIndex(3.0 * v, 0, 3);
        const bool active = id == kParamActiveGlobalOs || id == kParamActiveSaturationOs;
        // The in-use display parameters get "ACT " in front, as in "ACT 2x".
        return (active ? "ACT " : "") + std::to_string(factor) + "x";
    }
    case Family::Multiplier:
        return std::to_string(roundToInt(toPlain(id, v))) + "x";
    case Family::BipolarDirection: {
        const double p = toPlain(id, v);
        // Within half a unit of zero shows "BOTH", so -0.4 is "BOTH" and -0.6 is "BACK".
        return std::fabs(p) < 0.5 ? "BOTH" : p > 0.0 ? "FWD" : "BACK";
    }
    case Family::Count:
        return std::to_string(roundToInt(toPlain(id, v)));
    case Family::Toggle:
        // On from 0.5, as the conversion reads a toggle.
        return v >= 0.5 ? "On" : "Off";
    }
    // Only a Family value outside the listed cases reaches here.
    return std::nullopt;
}

ParsedText paramValueFromText(std::uint32_t id, std::string_view text, bool deadSpaceMode)
{
    switch (familyOf(id, deadSpaceMode)) {
    case Family::None:
        // The caller then lets the parameter object parse the text itself.
        return {ParsedText::DefaultText, 0.0};
    case Family::GranularDirection:
        // The labels write the ends and the centre of the range: -100, 0 and 100.
        return parseLabelledRange(id, text, {{"ALL REVERSE", -100.0}, {"PER LAYER", 0.0}, {"ALL FORWARD", 100.0}});
    case Family::MidiRoot:
        return parseMidiRoot(id, text);
    case Family::Choice:
        return parseChoice(id, text);
    case Family::SyncTime:
        return parseSyncTime(id, text, deadSpaceMode);
    case Family::SkewedPitch:
        return parseSkewedPitch(id, text);
    case Family::EasyAlgorithm:
        return parseEasyAlgorithm(id, text);
    case Family::AlgorithmInfo:
        return parseAlgorithmInfo(text);
    case Family::Oversampling:
        return parseOversampling(id, text);
    case Family::Multiplier:
        // "4x" and "4" both give 4, and "4.6" rounds to 5.
        if (const auto n = numberWithUnit(text, {"X"}))
            return parsed(toNormalized(id, static_cast<double>(roundToInt(*n))));
        return refused();
    case Family::BipolarDirection:
        return parseLabelledRange(id, text, {{"BACK", -100.0}, {"BOTH", 0.0}, {"FWD", 100.0}});
    case Family::Count:
        if (const auto n = numberWithUnit(text, {}))
            return parsed(toNormalized(id, static_cast<double>(roundToInt(*n))));
        return refused();
    case Family::Toggle:
        return parseToggle(text);
    }
    return {ParsedText::DefaultText, 0.0};
}

}   // namespace radiruzadir::vadorudeda::vst3
