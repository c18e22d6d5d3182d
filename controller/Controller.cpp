/*
 * Implements the host-facing edit controller. On initialize it registers each state parameter with
 * a kind picked per id, then the read-only display parameters, then builds id-indexed tables that
 * speed up getParameterObject and setParamNormalized. Meter, analyzer and reverb messages from the
 * processor are checked, clamped and written into display parameters. setParamNormalized bumps
 * atomic counters for meter peaks and for real changes to settings. Oversampling edits send a
 * configure message and ask for a latency restart at gesture end. A restart wanted during a state
 * load is held until deliverHeldChanges.
 */
#include "Controller.h"

#include "ParamDisplayText.h"
#include "EditorThreadParameter.h"
#include "PolledDisplayParameter.h"

#include "core/DisplayLaws.h"
#include "core/DisplayParamIds.h"
#include "core/MessageProtocol.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "core/ProcessorState.h"
#include "core/StreamIo.h"

#include "base/source/fstring.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr int32 kAutomate = Vst::ParameterInfo::kCanAutomate;
constexpr int32 kReadOnly = Vst::ParameterInfo::kIsReadOnly;
constexpr int32 kList = Vst::ParameterInfo::kIsList;
constexpr int32 kHidden = Vst::ParameterInfo::kIsHidden;
// One step means two values, off and on.
constexpr int32 kOnOffSteps = 1;

// How one host parameter is registered.
struct Registration
{
    // Range registers a RangeParameter in plain units. Plain registers a normalized parameter with
    // the given step count. List registers a string list.
    enum Kind { Range, Plain, List } kind;
    int32 steps;
    int32 flags;
    bool defaultZero;   // registered with normalized default 0 instead of the table's
};

// The steps of a choice of whole numbers from the table's minimum to its maximum.
int32 wholeNumberSteps(const ParamDesc& desc) noexcept
{
    // The difference truncates to an int: min 0 and max 5 give 5 steps, six choices.
    return static_cast<int32>(desc.maxValue - desc.minValue);
}

Registration registrationOf(std::uint32_t id, const ParamDesc& desc) noexcept
{
    // These ids are matched before the toggle test, so they get hidden registrations. A toggle
    // among them still gets one step.
    switch (id) {
    case kUnisonMasterDetune:
    case kPitchShift:
    case kPitchAlignment:
    case kGrainJitter:
    case kUnisonLfoOn:
    case kUnisonLfoRate:
    case kUnisonLfoStereoPhase:
    case kUnisonL4Voices:
    case kUnisonL4Detune:
    case kUnisonL4Width:
    case kUnisonL4Level:
    case kUnisonNoteAnchor:
    case kUnisonL4TextureDelay:
        return {Registration::Plain, desc.isToggle ? kOnOffSteps : 0, kAutomate | kHidden, false};
    case kCloudMidiFollow:
    // These two are hidden and carry no automate flag.
    case kCloudMidiRoot: return {Registration::Plain, 0, kHidden, false};
    case kLoCpuTriggerRestore: return {Registration::Plain, wholeNumberSteps(desc), kHidden, false};
    case kVoicesTrackingCharacter: return {Registration::List, wholeNumberSteps(desc), kAutomate | kList, false};
    default: break;
    }
    // Other toggles get one automatable step.
    if (desc.isToggle)
        return {Registration::Plain, kOnOffSteps, kAutomate, false};
    const auto plain = [](int32 steps) { return Registration{Registration::Plain, steps, kAutomate, false}; };
    // A syncable time holds free milliseconds and tempo steps on one continuous axis.
    if (isSyncTimeParam(id))
        return plain(0);
    switch (id) {
    case kOSSat:
    // The oversampling choices carry no flags, so they are not automatable, and start at
    // normalized 0 whatever the table default.
    case kOSGlobal: return {Registration::Plain, kOversamplingSteps, 0, true};
    case kEasyAlgorithm:
    case kERPoints:
    case kCloudWindow:
    case kReverbType:
    case kPostCompModel:
    case kSelfCompModel:
    case kSliceRepeat:
    case kWhisperAlgorithm:
    case kSliceStutter:
    case kTimeSketcherScatterDirection:
    case kPanVariationAlgorithm:
    case kAlignVariationAlgorithm:
    case kAlignVariationLfoShape:
    case kTriggerSource:
    case kTriggerMode:
    case kTransientFocus:
    case kCloudGrainCount:
    case kTimeSketcherGrainCount:
    case kVariationScope:
    case kVoxVoice1Wave:
    case kVoxVoice2Wave:
    case kVoxVoice3Wave:
    case kVoicesDistortionType:
    case kVoicesDistortionIIType:
    case kCloudQuality:
    case kCloudLayer1Direction:
    case kCloudLayer2Direction:
    case kCloudLayer3Direction: return plain(wholeNumberSteps(desc));
    // Automatable like the choices above, but registered with default 0.
    case kTransientDetector: return {Registration::Plain, wholeNumberSteps(desc), kAutomate, true};
    // Every other id becomes a continuous range in plain units.
    default: return {Registration::Range, 0, kAutomate, false};
    }
}

// The read-only display parameters with a name of their own, in registration order;
// the numbered analyzer values follow them.
struct DisplayParam
{
    Vst::ParamID id;
    const char* title;
    int32 steps;
    int32 flags;
    // Normalized, since it is passed as the default normalized value of a plain parameter.
    double defaultValue;
};

// The five scope bands use consecutive ids from kParamScopeBand upward.
constexpr DisplayParam kNamedDisplayParams[] = {
    {kParamInputAudible, "Input Audible", kOnOffSteps, kReadOnly, 0.0},
    {kParamActiveGlobalOs, "Active Global OS", kOversamplingSteps, kReadOnly, 0.0},
    {kParamActiveSaturationOs, "Active Saturation OS", kOversamplingSteps, kReadOnly, 0.0},
    {kParamWetAudible, "Wet Audible", kOnOffSteps, kReadOnly, 0.0},
    {kParamAlgorithmInfo, "Algorithm Info", kAlgorithmInfoSteps, kReadOnly, 0.0},
    {kParamScopeCorrelation, "Scope Correlation", 0, kReadOnly, 1.0},
    {kParamScopeMotionPan, "Scope Motion Pan", 0, kReadOnly, 0.5},
    {kParamScopePanorama, "Scope Panorama", 0, kReadOnly, 0.5},
    {kParamScopeWidth, "Scope Width", 0, kReadOnly, 0.0},
    {kParamScopeDepth, "Scope Depth", 0, kReadOnly, 0.0},
    {kParamScopeWetLevel, "Scope Wet Level", 0, kReadOnly, 0.0},
    {kParamScopeBand, "Scope 120 Hz", 0, kReadOnly, 0.0},
    {kParamScopeBand + 1, "Scope 400 Hz", 0, kReadOnly, 0.0},
    {kParamScopeBand + 2, "Scope 1.2 kHz", 0, kReadOnly, 0.0},
    {kParamScopeBand + 3, "Scope 4 kHz", 0, kReadOnly, 0.0},
    {kParamScopeBand + 4, "Scope 10 kHz", 0, kReadOnly, 0.0},
    {kParamScopeAir, "Scope Air", 0, kReadOnly, 0.0},
    {kParamDryEnvelope, "Dry Envelope (Input RMS)", 0, kReadOnly, 0.0},
    {kParamTransientActivity, "Transient Activity", 0, kReadOnly, 0.0},
    {kParamTriggerEnvelope, "Trigger Envelope", 0, kReadOnly, 0.0},
    {kParamSidechain3DActivity, "Sidechain 3D Activity", 0, kReadOnly, 0.0},
    {kParamOutputPeakL, "Output Peak L", 0, kReadOnly, 0.0},
    {kParamOutputPeakR, "Output Peak R", 0, kReadOnly, 0.0},
    {kParamOutputMidPeak, "Output Mid Peak", 0, kReadOnly, 0.0},
    {kParamReverbAActivity, "Reverb A Activity", 0, kReadOnly | kHidden, 0.0},
    {kParamReverbBActivity, "Reverb B Activity", 0, kReadOnly | kHidden, 0.0},
    {kParamReverbActivityTick, "Reverb Activity Tick", 0, kReadOnly | kHidden, 0.0},
    {kParamReverbHostTempo, "Reverb Host Tempo", 0, kReadOnly | kHidden, 0.12},
    {kParamOutputSidePeak, "Output Side Peak", 0, kReadOnly, 0.0},
};

struct NumberedDisplayParams
{
    // The group takes ids first to first + count − 1.
    Vst::ParamID first;
    int count;
    const char* title;   // followed by a space and the number, counting from 0
    double defaultValue;
};

// The wave groups default to 0.5, the centre of the 0.5 + 0.5 × rms mapping that onAnalyzerFrame
// writes.
constexpr NumberedDisplayParams kNumberedDisplayParams[] = {
    {kParamOutputWave, kAnalyzerRmsValues, "Output Wave", 0.5},
    {kParamOutputBand, kAnalyzerBands, "Output Band", 0.0},
    {kParamOutputSideWave, kAnalyzerRmsValues, "Output Side Wave", 0.5},
    {kParamOutputMidBand, kAnalyzerBands, "Output Mid Band", 0.0},
    {kParamOutputSideBand, kAnalyzerBands, "Output Side Band", 0.0},
};

// These are registered after the numbered groups, with their defaults given normalized.
constexpr DisplayParam kTrailingDisplayParams[] = {
    {kParamAnalyzerSampleRate, "Analyzer Sample Rate", 0, kReadOnly | kHidden, 0.125},
    {kParamOutputWindow, "Output Window", 0, kReadOnly | kHidden, 0.0},
    {kParamOutputSpectrumTop, "Output Spectrum Top Hz", 0, kReadOnly | kHidden, 1.0},
};

double clampUnit(double v) noexcept
{
    // NaN is caught first because std::clamp would pass it through unchanged. Infinities clamp to
    // 0 or 1.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// UTF-8 (as the text functions produce it) into a host string of at most 127 UTF-16
// units and its terminator.
void copyToString128(const std::string& utf8, Vst::String128 out)
{
    // 127 units leave the 128th slot for the terminator.
    constexpr int kMaxUnits = 127;
    int n = 0;
    for (std::size_t i = 0; i < utf8.size() && n < kMaxUnits;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A lead byte that starts no one-, two- or three-byte sequence, or a sequence cut short by
        // the string's end, becomes '?' and consumes one byte. "é" (0xC3 0xA9) decodes to (0x03 <<
        // 6) | 0x29 = 0xE9.
        char32_t code = '?';
        std::size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            length = 3;
        }
        // A three-byte sequence yields at most 0xFFFF, so the code point fits one UTF-16 unit.
        out[n++] = static_cast<Vst::TChar>(code);
        i += length;
    }
    // n is at most 127, so the terminator stays inside the 128-unit buffer.
    out[n] = 0;
}

// A host string (at most 128 units are read) as UTF-8.
std::string toUtf8(const Vst::TChar* text)
{
    std::string out;
    // Each unit is encoded on its own, in one to three bytes, stopping at the terminator or after
    // 128 units.
    for (int i = 0; i < 128 && text[i] != 0; ++i) {
        const auto c = static_cast<char16_t>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // 0xE9 becomes 0xC3 0xA9, the reverse of the decoding above.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isMessage(Vst::IMessage* message, const char* id)
{
    // A message without an ID matches nothing.
    const char* messageId = message->getMessageID();
    return messageId && std::strcmp(messageId, id) == 0;
}

}   // namespace

// ---------------------------------------------------------------------------------
// Registration

tresult PLUGIN_API Controller::initialize(FUnknown* context)
{
    // If the base initialization fails, nothing is registered.
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk)
        return result;
    // The thread that runs initialize is recorded as the editor thread for the parameter notices.
    notices.setEditorThread(std::this_thread::get_id());
    registerStateParameters();
    registerDisplayParameters();
    // Indexing must follow both registrations so the tables also cover display ids; the macro
    // cache is refreshed last, once lookups work.
    indexParameters();
    easy.refreshMacroCache();
    return kResultOk;
}

void Controller::indexParameters()
{
    // The tables are rebuilt from scratch on each call.
    parameterById.clear();
    settingById.clear();
    for (int32 i = 0, n = parameters.getParameterCount(); i < n; ++i) {
        Vst::Parameter* parameter = parameters.getParameterByIndex(i);
        if (!parameter)
            continue;
        const Vst::ParamID id = parameter->getInfo().id;
        // Both tables grow to the highest id + 1, with gaps left null and 0, so their size follows
        // the largest id, not the count.
        if (id >= parameterById.size()) {
            parameterById.resize(static_cast<std::size_t>(id) + 1, nullptr);
            settingById.resize(static_cast<std::size_t>(id) + 1, 0);
        }
        parameterById[id] = parameter;
        // 1 marks a state setting and 0 a display parameter, so setParamNormalized can skip
        // stateIndexOf.
        settingById[id] = stateIndexOf(id) >= 0 ? 1 : 0;
    }
}

Vst::Parameter* Controller::getParameterObject(Vst::ParamID id)
{
    // An id past the table returns null once the table is built; the base lookup is used only
    // while the table is empty, before indexing or after terminate.
    if (id < parameterById.size())
        return parameterById[id];
    return parameterById.empty() ? EditControllerEx1::getParameterObject(id) : nullptr;
}

void Controller::registerStateParameters()
{
    for (const std::uint32_t id : kStateParamIds) {
        const ParamDesc& desc = findParamDesc(id);
        const UString128 title(desc.title);
        const UString128 unit(desc.unit);
        const Registration reg = registrationOf(id, desc);
        // Plain and List use this normalized default; Range is handed the table's plain default
        // directly.
        const double defaultNormalized = reg.defaultZero ? 0.0 : toNormalized(id, desc.defaultValue);
        switch (reg.kind) {
        case Registration::Range: {
            auto* param = new EditorThreadParameter<Vst::RangeParameter>(
                notices, title, id, unit, desc.minValue, desc.maxValue, desc.defaultValue, reg.steps, reg.flags,
                Vst::kRootUnitId);
            param->setPrecision(2);
            parameters.addParameter(param);
            break;
        }
        case Registration::Plain:
            addPlainParameter(id, title, unit, reg.steps, defaultNormalized, reg.flags);
            break;
        case Registration::List: {
            auto* param =
                new EditorThreadParameter<Vst::StringListParameter>(notices, title, id, unit, reg.flags, Vst::kRootUnitId);
            // Entries are appended in this order, so index 0 is the first name.
            for (const char* entry : {"UltraFast", "Vocal", "Bass", "Pluck", "Pad", "Stable"})
                param->appendString(UString128(entry));
            // The default is set both in the info the host reads and as the current value.
            param->getInfo().defaultNormalizedValue = defaultNormalized;
            param->setNormalized(defaultNormalized);
            parameters.addParameter(param);
            break;
        }
        }
    }
}

void Controller::registerDisplayParameters()
{
    const auto add = [this](Vst::ParamID id, const char* title, int32 steps, int32 flags, double defaultValue) {
        // Only the two active-oversampling displays show the unit "x".
        const bool showsFactor = id == kParamActiveGlobalOs || id == kParamActiveSaturationOs;
        addPlainParameter(id, UString128(title), showsFactor ? STR16("x") : STR16(""), steps, defaultValue, flags);
    };
    for (const DisplayParam& p : kNamedDisplayParams)
        add(p.id, p.title, p.steps, p.flags, p.defaultValue);
    for (const NumberedDisplayParams& group : kNumberedDisplayParams)
        for (int i = 0; i < group.count; ++i) {
            // Titles run "Output Band 0", "Output Band 1" and so on.
            const std::string title = std::string(group.title) + " " + std::to_string(i);
            // These are PolledDisplayParameter objects, continuous, hidden and read-only, with the
            // group default as normalized value.
            parameters.addParameter(new PolledDisplayParameter(UString128(title.c_str()),
                                                               group.first + static_cast<Vst::ParamID>(i), STR16(""),
                                                               group.defaultValue, 0, kReadOnly | kHidden,
                                                               Vst::kRootUnitId));
        }
    for (const DisplayParam& p : kTrailingDisplayParams)
        add(p.id, p.title, p.steps, p.flags, p.defaultValue);
}

void Controller::addPlainParameter(Vst::ParamID id, const Vst::TChar* title, const Vst::TChar* unit, int32 steps,
                                   double defaultNormalized, int32 flags)
{
    parameters.addParameter(new EditorThreadParameter<Vst::Parameter>(notices, title, id, unit, defaultNormalized,
                                                                       steps, flags, Vst::kRootUnitId));
}

tresult PLUGIN_API Controller::terminate()
{
    // After clearing, getParameterObject falls back to the base lookup, since the table is empty.
    notices.clear();
    parameterById.clear();
    settingById.clear();
    return EditControllerEx1::terminate();
}

void Controller::deliverHeldChanges()
{
    notices.deliverHeld();
    // exchange clears the held flag in the same step it is read, so one hold asks for at most one
    // restart. With no handler, the flag is still cleared and the request dropped.
    if (latencyRestartHeld.exchange(false) && componentHandler)
        componentHandler->restartComponent(Vst::kLatencyChanged);
}

// ---------------------------------------------------------------------------------
// Values and texts

// A value that is not a number (or infinite) is refused and changes nothing: the base
// would store a NaN, which the host would then read back and the views would draw.
tresult PLUGIN_API Controller::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    if (!std::isfinite(value))
        return kInvalidArgument;
    // Ids past the table fall back to stateIndexOf.
    const bool setting = id < settingById.size() ? settingById[id] != 0 : stateIndexOf(id) >= 0;
    // The previous value is read only for settings; displays never bump the generation.
    const double before = setting ? getParamNormalized(id) : 0.0;
    const tresult result = EditControllerEx1::setParamNormalized(id, value);
    // Either output peak counts as a meter write.
    if (result == kResultOk && (id == kParamOutputMidPeak || id == kParamOutputSidePeak))
        meterParamCount.fetch_add(1, std::memory_order_relaxed);
    // The value read back after the base stored it is compared with the old one, so rewriting an
    // equal value does not bump the generation.
    if (result == kResultOk && setting && getParamNormalized(id) != before)
        settingsGeneration.fetch_add(1, std::memory_order_relaxed);
    return result;
}

bool Controller::deadSpaceModeOn()
{
    // Dead space counts as on from normalized 0.5 upward.
    return getParamNormalized(kDeadSpaceMode) >= 0.5;
}

tresult PLUGIN_API Controller::getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                                     Vst::String128 string)
{
    if (!string)
        return kInvalidArgument;
    if (!getParameterObject(id))
        return kResultFalse;
    // Out-of-range or NaN input is clamped before both the table text and the base fallback.
    const double value = clampUnit(valueNormalized);
    // When the text functions give no text, the base formats the value instead.
    if (const auto text = paramValueText(id, value, deadSpaceModeOn())) {
        copyToString128(*text, string);
        return kResultOk;
    }
    return EditControllerEx1::getParamStringByValue(id, value, string);
}

tresult PLUGIN_API Controller::getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                                     Vst::ParamValue& valueNormalized)
{
    if (!string)
        return kInvalidArgument;
    if (!getParameterObject(id))
        return kResultFalse;
    const ParsedText parsed = paramValueFromText(id, toUtf8(string), deadSpaceModeOn());
    // Parsed returns the table's value, Refused fails, and DefaultText falls through to the base
    // parser.
    switch (parsed.outcome) {
    case ParsedText::Parsed:
        valueNormalized = parsed.normalized;
        return kResultOk;
    case ParsedText::Refused:
        return kResultFalse;
    case ParsedText::DefaultText:
        break;
    }
    Vst::ParamValue value = 0.0;
    const tresult result = EditControllerEx1::getParamValueByString(id, string, value);
    // A non-finite result from the base counts as refused.
    if (result != kResultOk || !std::isfinite(value))
        return kResultFalse;
    valueNormalized = clampUnit(value);
    return kResultOk;
}

// ---------------------------------------------------------------------------------
// MIDI controllers

tresult PLUGIN_API Controller::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                           Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    // Casting to unsigned turns a negative channel, e.g. −1, into 65535, so the > 15 test rejects
    // it.
    const auto channelIndex = static_cast<std::uint16_t>(channel);
    const auto controller = static_cast<std::uint16_t>(midiControllerNumber);
    if (busIndex != 0 || channelIndex > 15 || controller > 127)
        return kResultFalse;
    // Each channel and controller pair maps straight to a state index: channel 1, CC 7 gives 1 ×
    // 128 + 7 = 135. Indexes at or past kParamCount and oversampling parameters stay unassigned.
    const int stateIndex = channelIndex * 128 + controller;
    if (stateIndex >= kParamCount)
        return kResultFalse;
    const std::uint32_t mapped = kStateParamIds[static_cast<std::size_t>(stateIndex)];
    if (isOversamplingParam(mapped))
        return kResultFalse;
    id = mapped;
    return kResultOk;
}

// ---------------------------------------------------------------------------------
// Edit gesture

tresult Controller::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    // The easy layer hears of the edit even when the base call failed.
    const tresult result = EditControllerEx1::performEdit(id, value);
    easy.afterUserEdit(id, value);
    return result;
}

// A generated value: the host sees a gesture of its own, the controller's hooks do not.
void Controller::writeWithGesture(std::uint32_t id, double normalized)
{
    // Only base edit calls are used, so the controller's performEdit and endEdit (easy hook,
    // oversampling message) are bypassed. The value is stored locally first, updating the
    // counters, before the host is told.
    EditControllerEx1::beginEdit(id);
    setParamNormalized(id, normalized);
    EditControllerEx1::performEdit(id, normalized);
    EditControllerEx1::endEdit(id);
}

// No begin or end here: the caller must already hold an open gesture for this id.
void Controller::writeInOpenGesture(std::uint32_t id, double normalized)
{
    setParamNormalized(id, normalized);
    EditControllerEx1::performEdit(id, normalized);
}

tresult Controller::endEdit(Vst::ParamID id)
{
    const tresult result = EditControllerEx1::endEdit(id);
    // Without a component handler no configuration is sent, as the send path asks that handler for
    // a restart.
    if (!componentHandler)
        return result;
    if (isOversamplingParam(id))
        sendOversamplingConfiguration();
    return result;
}

int64 Controller::oversamplingFactor(Vst::ParamID id)
{
    // A non-finite value reads as 0. The rounded step is a power-of-two exponent: 0 gives factor
    // 1, each step doubles it, and the top gives 2 to the power kOversamplingSteps.
    const double v = clampUnit(std::isfinite(getParamNormalized(id)) ? getParamNormalized(id) : 0.0);
    return int64{1} << std::lround(kOversamplingSteps * v);
}

tresult Controller::sendOversamplingConfiguration()
{
    // owned takes the reference from allocateMessage, so the IPtr releases the message on each
    // return path.
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message)
        return kResultFalse;
    message->setMessageID(kMsgOsConfigure);
    Vst::IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        return kResultFalse;
    attributes->setInt("Global", oversamplingFactor(kOSGlobal));
    attributes->setInt("Sat", oversamplingFactor(kOSSat));
    const tresult sent = sendMessage(message);
    // The latency restart is asked for only after the processor accepted the message.
    if (sent == kResultOk)
        componentHandler->restartComponent(Vst::kLatencyChanged);
    return sent;
}

// ---------------------------------------------------------------------------------
// Processor state

tresult PLUGIN_API Controller::setComponentState(IBStream* state)
{
    if (!state)
        return kResultFalse;
    // All or nothing: the whole blob is read and checked before any parameter changes.
    StateValues values{};
    if (!readProcessorState(state, values))
        return kResultFalse;
    // Factors are taken before the load so the comparison below sees whether they changed.
    const int64 globalBefore = oversamplingFactor(kOSGlobal);
    const int64 saturationBefore = oversamplingFactor(kOSSat);
    // Each value goes through setParamNormalized, so the setting generation and the index-based
    // checks apply as for any other write.
    for (int i = 0; i < kParamCount; ++i)
        setParamNormalized(kStateParamIds[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);

    // The processor takes other oversampling factors at its next activation. A state loaded
    // while the editor is open (a preset chosen from the plug-in's window, the host's running)
    // should sound with them straight away, so the host is asked to restart, as after an
    // edit of the factors. Not from inside this call: a host may hold the lock its own
    // restart waits for around it (Ardour does), so the editor's timer asks once the load has
    // returned. A state loaded with no editor open (a project opening) is left to the
    // activation that follows it.
    if (openEditors.load() > 0 &&
        (oversamplingFactor(kOSGlobal) != globalBefore || oversamplingFactor(kOSSat) != saturationBefore))
        latencyRestartHeld.store(true);

    // The easy layer is told only after every value is in place.
    easy.stateLoaded();
    return kResultOk;
}

// ---------------------------------------------------------------------------------
// Messages from the processor

tresult PLUGIN_API Controller::notify(Vst::IMessage* message)
{
    // A null message goes to the base unchanged.
    if (!message)
        return EditControllerEx1::notify(message);
    // Messages are told apart by ID; unknown IDs go to the base.
    if (isMessage(message, kMsgOutputMetersFrame))
        return onMeterFrame(message);
    if (isMessage(message, kMsgAnalyzerFrame))
        return onAnalyzerFrame(message);
    if (isMessage(message, kMsgReverbLevels))
        return onReverbLevels(message);
    return EditControllerEx1::notify(message);
}

tresult Controller::onMeterFrame(Vst::IMessage* message)
{
    Vst::IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        return kResultFalse;
    int64 tick = 0;
    double mid = 0.0;
    double side = 0.0;
    // All three attributes are required; if any is missing the frame is refused.
    if (attributes->getInt("Tick", tick) != kResultOk || attributes->getFloat("Mid", mid) != kResultOk ||
        attributes->getFloat("Side", side) != kResultOk)
        return kResultFalse;
    if (!std::isfinite(mid) || !std::isfinite(side))
        return kResultFalse;
    // The tick is cut to 32 bits. A frame repeating the last tick writes nothing but still returns
    // success.
    const auto tick32 = static_cast<std::uint32_t>(tick);
    if (tick32 != lastMeterTick.load(std::memory_order_relaxed)) {
        setParamNormalized(kParamOutputMidPeak, clampUnit(mid));
        setParamNormalized(kParamOutputSidePeak, clampUnit(side));
        lastMeterTick.store(tick32, std::memory_order_relaxed);
    }
    return kResultOk;
}

tresult Controller::onAnalyzerFrame(Vst::IMessage* message)
{
    Vst::IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        return kResultFalse;
    const void* data = nullptr;
    uint32 size = 0;
    // The binary must be exactly one encoded frame long; any other size is refused before
    // decoding.
    if (attributes->getBinary("Frame", data, size) != kResultOk || !data || size != kAnalyzerFrameBytes)
        return kResultFalse;
    AnalyzerFrame frame{};
    decodeAnalyzerFrame(static_cast<const unsigned char*>(data), frame);

    // Each value is written only when finite, always within 0..1, and only when it
    // differs from the last frame's (the parts of the analysis not shown stay zero).
    const bool all = !analyzerFrameWritten;
    const auto write = [&](Vst::ParamID id, double value) {
        if (std::isfinite(value))
            setParamNormalized(id, std::clamp(value, 0.0, 1.0));
    };
    const auto changed = [&](std::size_t index) {
        // Raw float bits are compared, so −0.0 after 0.0 counts as a change, while a repeated NaN
        // with equal bits does not.
        return all || std::memcmp(&frame[index], &lastAnalyzerFrame[index], sizeof(float)) != 0;
    };
    for (std::size_t i = 0; i < kAnalyzerRmsValues; ++i) {
        const auto id = static_cast<Vst::ParamID>(i);
        if (changed(kFrameMidRms + i))
            write(kParamOutputWave + id, 0.5 + 0.5 * frame[kFrameMidRms + i]);
        if (changed(kFrameSideRms + i))
            write(kParamOutputSideWave + id, 0.5 + 0.5 * frame[kFrameSideRms + i]);
    }
    for (std::size_t i = 0; i < kAnalyzerBands; ++i) {
        const auto id = static_cast<Vst::ParamID>(i);
        if (changed(kFrameStereoBands + i))
            write(kParamOutputBand + id, frame[kFrameStereoBands + i]);
        if (changed(kFrameMidBands + i))
            write(kParamOutputMidBand + id, frame[kFrameMidBands + i]);
        if (changed(kFrameSideBands + i))
            write(kParamOutputSideBand + id, frame[kFrameSideBands + i]);
    }
    // The analysed window is 4096000 / rate ms: up to 512 ms at 8 kHz, so it is carried in
    // seconds (ms / 1000) to stay inside 0..1 at every supported rate.
    write(kParamOutputWindow, frame[kFrameWindowMs] / 1000.0);
    // A 48000 Hz rate gives 48000 / 384000 = 0.125, the registered default of the sample rate
    // display.
    write(kParamOutputSpectrumTop, frame[kFrameBandTopHz] / 20000.0);
    write(kParamAnalyzerSampleRate, frame[kFrameSampleRate] / 384000.0);
    // The frame is kept for the next comparison only after all writes, and the frame counter is
    // bumped last.
    lastAnalyzerFrame = frame;
    analyzerFrameWritten = true;
    analyzerFrameCount.fetch_add(1, std::memory_order_relaxed);
    return kResultOk;
}

tresult Controller::onReverbLevels(Vst::IMessage* message)
{
    Vst::IAttributeList* attributes = message->getAttributes();
    // A message without attributes is accepted as one with nothing to write.
    if (!attributes)
        return kResultOk;
    double value = 0.0;
    // Each attribute is handled on its own; a missing or non-finite one leaves its parameter as it
    // was.
    if (attributes->getFloat("A", value) == kResultOk && std::isfinite(value))
        setParamNormalized(kParamReverbAActivity, std::clamp(value, 0.0, 1.0));
    if (attributes->getFloat("B", value) == kResultOk && std::isfinite(value))
        setParamNormalized(kParamReverbBActivity, std::clamp(value, 0.0, 1.0));
    if (attributes->getFloat("Tempo", value) == kResultOk && std::isfinite(value))
        setParamNormalized(kParamReverbHostTempo, tempoToNorm(value));
    int64 tick = 0;
    if (attributes->getInt("Tick", tick) == kResultOk)
        setParamNormalized(kParamReverbActivityTick, tickToNorm(static_cast<std::uint32_t>(tick)));
    return kResultOk;
}

// ---------------------------------------------------------------------------------
// Services for the views

tresult Controller::sendAnalyzerRequest(std::int64_t parts)
{
    // Without a connected peer, nothing is allocated or sent.
    if (!getPeer())
        return kResultFalse;
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message)
        return kResultFalse;
    message->setMessageID(kMsgAnalyzerRequest);
    // If the attribute list is missing, the request still goes out without the parts.
    if (Vst::IAttributeList* attributes = message->getAttributes())
        attributes->setInt(kAnalyzerShowAttribute, parts);
    return sendMessage(message);
}

tresult Controller::sendRequest(const char* messageId) const
{
    if (!messageId)
        return kInvalidArgument;
    if (!getPeer())
        return kResultFalse;
    return sendMessageID(messageId);
}

double Controller::nextRandom() noexcept
{
    // The low 24 bits scaled by 1/2^24 give 0 up to (2^24 − 1)/2^24, never 1.0.
    return static_cast<double>(random.next() & 0xFFFFFFu) * (1.0 / 16777216.0);
}

}   // namespace radiruzadir::vadorudeda::vst3
