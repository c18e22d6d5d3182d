// The controller's part in the editor: it builds the editor when the host asks for it
// and, as the editor's delegate, creates the custom views that the UI description names
// and sets up the knobs after the editor has built them.

#include "Controller.h"

#include "../core/ParamConversion.h"
#include "../core/ParamGroups.h"
#include "../core/ParamIds.h"
#include "../core/ParamTable.h"
#include "../editor/HostResizeEditor.h"
#include "../editor/InputEqCurveView.h"
#include "../editor/KnobFace.h"
#include "../editor/ModuleGlassView.h"
#include "../editor/OrbitScopeView.h"
#include "../editor/OutputAnalyzerView.h"
#include "../editor/ProRelativeKnob.h"
#include "../editor/ReverbSpaceView.h"
#include "../editor/SceneArtworkView.h"
#include "../editor/StereoPeakMeterView.h"
#include "../editor/TransientCurveView.h"
#include "../editor/TriggerEnvelopeView.h"
#include "../editor/ValueReadout.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/uidescription/iuidescription.h"

#include <cstring>
#include <thread>

using namespace Steinberg;
using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

bool is(UTF8StringPtr name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

CBitmap* bitmapNamed(const IUIDescription* description, const char* name)
{
    return description ? description->getBitmap(name) : nullptr;
}

// The knobs of the finish reverb and its compressor wear the reverb-B knob face.
constexpr ParamId kReverbBKnobs[] = {
    kFinishReverbOn, kFinishReverbMix, kFinishReverbSize, kFinishReverbWidth, kFinishReverbPreDelay,
    kFinishReverbBandwidth, kFinishReverbDamping, kFinishReverbModulation, kRevOutB, kFinishReverbAlgorithm,
    kComp3ReverbABOn, kComp3Threshold, kComp3Ratio, kComp3Attack, kComp3Release, kComp3Mix, kSelfCompModel,
    kReverbBPanorama, kReverbBInputGain, kReverbBLowCut, kReverbBHighCut, kReverbBEQ250, kReverbBEQ1k,
    kReverbBEQ3p5k, kReverbBEQ8k};

bool usesReverbBKnob(std::int32_t tag)
{
    return tag >= 0 && isIn(kReverbBKnobs, static_cast<std::uint32_t>(tag));
}

// An audio frequency: a range in Hz from 0 (off) or from 20 Hz up (the modulation and
// grain rates start below 20 Hz). Its knob turns in octaves.
bool isAudioFrequency(const ParamDesc& desc)
{
    return std::strcmp(desc.unit, "Hz") == 0 && (desc.minValue == 0.0 || desc.minValue >= KnobTaper::kLowestHz) &&
           desc.maxValue > KnobTaper::kLowestHz;
}

}   // namespace

IPlugView* PLUGIN_API Controller::createView(FIDString name)
{
    if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0)
        return nullptr;
    // The host asks for the editor on the thread that runs it.
    notices.setEditorThread(std::this_thread::get_id());
    // The stock knobs of the UI description follow the mouse linearly.
    CFrame::kDefaultKnobMode = kLinearMode;
    auto* editor = new HostResizeEditor(this, "view", "vadorudeda.uidesc");
    // From the smallest scale up to twice the design.
    editor->setEditorSizeConstrains(
        CPoint(HostResizeEditor::kMinScale * HostResizeEditor::kDesignWidth,
               HostResizeEditor::kMinScale * HostResizeEditor::kDesignHeight),
        CPoint(2.0 * HostResizeEditor::kDesignWidth, 2.0 * HostResizeEditor::kDesignHeight));
    return editor;
}

CView* Controller::createCustomView(UTF8StringPtr name, const UIAttributes&, const IUIDescription* description,
                                    VST3Editor*)
{
    if (!name)
        return nullptr;
    if (is(name, "ModuleGlass"))
        return new ModuleGlassView(false);
    if (is(name, "ModuleGlassLight"))
        return new ModuleGlassView(true);
    if (is(name, "SceneBackground"))
        return new SceneArtworkView(bitmapNamed(description, "SceneBackground"), SceneArtworkView::kCover);
    if (is(name, "SceneCity"))
        return new SceneArtworkView(bitmapNamed(description, "SceneCity"), SceneArtworkView::kCover);
    if (is(name, "BrandLogo"))
        return new SceneArtworkView(bitmapNamed(description, "BrandLogo"), SceneArtworkView::kContain);
    if (is(name, "ReverbArtwork"))
        return new SceneArtworkView(bitmapNamed(description, "ReverbArtwork"), SceneArtworkView::kCover);
    if (is(name, "AnalyzerArtwork"))
        return new SceneArtworkView(bitmapNamed(description, "OutputArtwork"), SceneArtworkView::kCover);
    if (is(name, "BT8Knob"))
        return new ProRelativeKnob();
    if (is(name, "BT8KnobFace"))
        return new BT8KnobFace();
    if (is(name, "ValueReadout"))
        return new ValueReadout([this] { return getParamNormalized(kDeadSpaceMode) >= 0.5; });
    if (is(name, "OrbitScope"))
        return new OrbitScopeView(CRect(0, 0, 520, 520), this,
                                  bitmapNamed(description, "SpatialGlobeTexture_v0.34"));
    if (is(name, "ReverbSpace"))
        return new ReverbSpaceView(CRect(0, 0, 1337, 344), this);
    if (is(name, "PostEqCurve"))
        return new InputEqCurveView(CRect(0, 0, 530, 169), this, true);
    if (is(name, "EqMidLabel") || is(name, "EqSideLabel"))
        return new EqChannelLabel(is(name, "EqSideLabel"));
    if (is(name, "InputEqCurve"))
        return new InputEqCurveView(CRect(0, 0, 470, 70), this, false);
    if (is(name, "TransientCurve"))
        return new TransientCurveView(CRect(0, 0, 530, 169), this);
    if (is(name, "CpuTriggerStatus"))
        return new TriggerEnvelopeView(CRect(0, 0, 280, 16), this, TriggerEnvelopeView::kBadge);
    if (is(name, "TriggerEnvelope"))
        return new TriggerEnvelopeView(CRect(0, 0, 195, 92), this, TriggerEnvelopeView::kEnvelope);
    if (is(name, "OutputAnalyzer"))
        return new OutputAnalyzerView(CRect(0, 0, 534, 173), this);
    if (is(name, "StereoPeakMeter"))
        return new StereoPeakMeterView(CRect(0, 0, 97, 154), this);
    return nullptr;
}

CView* Controller::verifyView(CView* view, const UIAttributes&, const IUIDescription* description, VST3Editor*)
{
    if (auto* eq = dynamic_cast<InputEqCurveView*>(view)) {
        if (description)
            eq->setBackground(description->getBitmap(eq->isPostMode() ? "PostEqArtwork" : "EqArtwork"));
    } else if (auto* transient = dynamic_cast<TransientCurveView*>(view)) {
        if (description)
            transient->setBackground(description->getBitmap("TransientArtwork"));
    } else if (auto* knob = dynamic_cast<ProRelativeKnob*>(view)) {
        const std::int32_t tag = knob->getTag();
        std::int32_t steps = 0;
        if (const Vst::Parameter* parameter = getParameterObject(static_cast<Vst::ParamID>(tag)))
            steps = parameter->getInfo().stepCount;
        // Two choice parameters are registered as plain ranges; their knobs still step.
        if (tag == static_cast<std::int32_t>(kFinishReverbAlgorithm) ||
            tag == static_cast<std::int32_t>(kAmbienceAlgorithm)) {
            const ParamDesc& desc = findParamDesc(static_cast<std::uint32_t>(tag));
            steps = static_cast<std::int32_t>(desc.maxValue - desc.minValue);
        }
        const auto id = static_cast<std::uint32_t>(tag);
        knob->setupKnob(steps < 1 ? 0 : steps, static_cast<float>(toNormalized(id, findParamDesc(id).defaultValue)));
        if (steps < 1 && isAudioFrequency(findParamDesc(id)))
            knob->setTaper(KnobTaper::octaves(findParamDesc(id).minValue, findParamDesc(id).maxValue));
        if (description)
            knob->setBackground(description->getBitmap(usesReverbBKnob(tag) ? "BT10KnobReverbB" : "BT10Knob"));
    } else if (auto* face = dynamic_cast<BT8KnobFace*>(view)) {
        if (description)
            face->setBackground(description->getBitmap("BT10Knob"));
        face->setMouseEnabled(false);
        face->setTransparency(true);
    } else if (auto* control = dynamic_cast<CControl*>(view)) {
        // The page selector starts on the page shown last; the page switch follows it
        // when it is attached.
        if (description && control->getTag() != -1 &&
            control->getTag() == description->getTagForName(HostResizeEditor::kPageSelectorTag))
            control->setValueNormalized(static_cast<float>(editorPage));
    }
    return view;
}

}   // namespace radiruzadir::vadorudeda::vst3
