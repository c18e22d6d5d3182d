// The edit controller of the plug-in: registers the host parameters and the read-only
// display parameters, shows and reads their texts, maps MIDI controllers, follows the
// processor's state and replies, and serves the editor's views.
#pragma once

#include "EasyLayer.h"
#include "EditorThreadParameter.h"

#include "core/MessageProtocol.h"
#include "dsp/XorShift32.h"

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class Controller : public Steinberg::Vst::EditControllerEx1,
                   public Steinberg::Vst::IMidiMapping,
                   public VSTGUI::VST3EditorDelegate,
                   private EasyLayerHost
{
public:
    Controller() = default;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;

    // IConnectionPoint: the processor's replies
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;

    // The parameter of an ID from a table indexed by ID (the views and the processor's
    // replies read and write hundreds of display values a second; the container's own
    // lookup searches a tree).
    Steinberg::Vst::Parameter* getParameterObject(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;

    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) SMTG_OVERRIDE;

    // Edit gesture: the views call beginEdit, then setParamNormalized + performEdit per
    // change, then endEdit, exactly as the host's own controls do. performEdit and endEdit
    // are where the controller reacts to a user's edit: performEdit runs the Easy layer
    // (interlocks, momentary buttons, macros), endEdit sends the oversampling factors.
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;

    // The guarded write of a value the controller's own logic produces: module switches,
    // locks, protected sets and safe ranges, then a complete gesture with the host that
    // does not pass through performEdit and endEdit.
    void applyGeneratedValue(Steinberg::Vst::ParamID id, double normalized) { easy.applyGeneratedValue(id, normalized); }

    // Services for the views.
    // Sends a bare request message to the processor; nothing without a connected peer.
    Steinberg::tresult sendRequest(const char* messageId) const;
    // Asks the processor for an analyzer frame with the parts of the analysis shown
    // (kAnalyzerEnvelope, kAnalyzerSpectrum); nothing without a connected peer.
    Steinberg::tresult sendAnalyzerRequest(std::int64_t parts);
    // Number of analyzer frames received; the analyzer view polls it for freshness.
    std::uint32_t getAnalyzerFrameCount() const noexcept { return analyzerFrameCount.load(std::memory_order_relaxed); }
    // Tick of the last meter frame written; the peak meter view polls it for freshness.
    std::uint32_t getLastMeterTick() const noexcept { return lastMeterTick.load(std::memory_order_relaxed); }
    // Number of writes of the mid/side meter display parameters.
    std::uint32_t getMeterParamCount() const noexcept { return meterParamCount.load(std::memory_order_relaxed); }
    // Counts the changes of the host parameters' values (the settings, not the display
    // values): a view that derives pictures from many settings derives them again only
    // when it has moved on.
    std::uint32_t getSettingsGeneration() const noexcept
    {
        return settingsGeneration.load(std::memory_order_relaxed);
    }

    // On the editor's thread: tells the controls of the parameter changes a host made on
    // another thread since the last call (EditorThreadParameter.h), and asks the host for
    // the restart a state loaded meanwhile needs (setComponentState).
    void deliverHeldChanges();

    // VST3EditorDelegate, on the editors' thread: the editors open now (a close without its
    // open never counts below none).
    void didOpen(VSTGUI::VST3Editor*) override { openEditors.fetch_add(1); }
    void willClose(VSTGUI::VST3Editor*) override
    {
        if (openEditors.load() > 0)
            openEditors.fetch_sub(1);
    }

    // The controller's random draw: one xorshift step, 24 bits, in 0..1 (1 excluded).
    double nextRandom() noexcept override;

    // --- Editor and views (ControllerEditor.cpp) -----------------------------------
    // The custom views of the UI description, by name; null for any other name.
    VSTGUI::CView* createCustomView(VSTGUI::UTF8StringPtr name, const VSTGUI::UIAttributes& attributes,
                                    const VSTGUI::IUIDescription* description,
                                    VSTGUI::VST3Editor* editor) override;
    // Adjusts views after the editor has built them (knob steps, defaults, bitmaps, the
    // page the editor shows).
    VSTGUI::CView* verifyView(VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
                              const VSTGUI::IUIDescription* description, VSTGUI::VST3Editor* editor) override;
    // The page the editor shows (the page selector's normalized value), kept for as long
    // as the instance lives so that an editor the host builds again opens on it. Not part
    // of any saved state.
    void rememberEditorPage(double normalized) { editorPage = normalized; }
    double rememberedEditorPage() const { return editorPage; }
    // -------------------------------------------------------------------------------

    OBJ_METHODS(Controller, EditControllerEx1)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
    END_DEFINE_INTERFACES(EditControllerEx1)
    REFCOUNT_METHODS(EditControllerEx1)

private:
    void registerStateParameters();
    void registerDisplayParameters();
    void indexParameters();
    void addPlainParameter(Steinberg::Vst::ParamID id, const Steinberg::Vst::TChar* title,
                           const Steinberg::Vst::TChar* unit, Steinberg::int32 steps, double defaultNormalized,
                           Steinberg::int32 flags);
    bool deadSpaceModeOn();

    // EasyLayerHost
    double paramValue(std::uint32_t id) override { return getParamNormalized(id); }
    void writeWithGesture(std::uint32_t id, double normalized) override;
    void writeInOpenGesture(std::uint32_t id, double normalized) override;

    Steinberg::tresult sendOversamplingConfiguration();
    // The factor (1, 2, 4 or 8) a parameter's current value selects.
    Steinberg::int64 oversamplingFactor(Steinberg::Vst::ParamID id);

    Steinberg::tresult onMeterFrame(Steinberg::Vst::IMessage* message);
    Steinberg::tresult onAnalyzerFrame(Steinberg::Vst::IMessage* message);
    Steinberg::tresult onReverbLevels(Steinberg::Vst::IMessage* message);

    std::atomic<std::uint32_t> analyzerFrameCount{0};
    // The analyzer frame last written into the display parameters (a value that has not
    // changed is not written again); none before the first.
    AnalyzerFrame lastAnalyzerFrame{};
    bool analyzerFrameWritten = false;
    std::atomic<std::uint32_t> meterParamCount{0};
    std::atomic<std::uint32_t> settingsGeneration{0};
    // Written where the host delivers the processor's messages, read by the editor.
    std::atomic<std::uint32_t> lastMeterTick{0};
    XorShift32 random{0x15ED6A2Du};
    EasyLayer easy{*this};
    EditorThreadNotices notices;
    std::atomic<int> openEditors{0};
    // A loaded state changed the oversampling factors while an editor was open.
    std::atomic<bool> latencyRestartHeld{false};
    double editorPage = 0.0;   // the first page; editor thread only
    std::vector<Steinberg::Vst::Parameter*> parameterById;   // null where no parameter has the ID
    std::vector<std::uint8_t> settingById;                   // 1 for the settings (saved state)
};

}   // namespace radiruzadir::vadorudeda::vst3
