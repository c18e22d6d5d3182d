// The plug-in's editor window: the VSTGUI VST 3 editor binding, kept at one aspect ratio
// at every size. The whole frame is scaled by zooming (never re-laid out), the first
// size is chosen for the screen it opens on, the host's plug-in window is kept inside
// the work area, and where the window system lets the editor follow the host window's
// border drags, a drag on any edge resizes the window symmetrically about its centre.
// The window-system calls go through WindowServices.
#pragma once

#include "WindowServices.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cstdint>
#include <memory>

namespace radiruzadir::vadorudeda::vst3 {

class HostResizeEditor : public VSTGUI::VST3Editor, public HostFrameHook
{
public:
    static constexpr double kDesignWidth = 2320.0;
    static constexpr double kDesignHeight = 1100.0;
    // 2320^2 + 1100^2: the best scale for a w x h rect is (w x 2320 + h x 1100) / this.
    static constexpr double kLeastSquaresDenominator = 6592400.0;
    static constexpr double kDesignArea = 2552000.0;
    static constexpr double kAspectTolerance = 0.51;
    // The smallest scale: the smallest texts of the design (13 pixels) stay 7 pixels high.
    static constexpr double kMinScale = 0.54;
    static constexpr double kScaleFloor = 0.01;
    static constexpr double kFallbackMaxScale = 4.0;
    static constexpr std::uint32_t kRefitLimit = 2;
    static constexpr std::uint32_t kRefitDelayMs = 50;
    // The control tag of the page selector in the UI description: its value is the page
    // shown, which the controller keeps while the instance lives.
    static constexpr const char* kPageSelectorTag = "EditorPage";

    HostResizeEditor(Steinberg::Vst::EditController* controller, VSTGUI::UTF8StringPtr templateName,
                     VSTGUI::UTF8StringPtr xmlFile);

    // VST3Editor / IPlugView / IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    bool PLUGIN_API open(void* parent, const VSTGUI::PlatformType& type) override;
    void PLUGIN_API close() override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    bool beforeSizeChange(const VSTGUI::CRect& newSize, const VSTGUI::CRect& oldSize) override;
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // The binding's idle timer: also hands the controls the parameter changes a host made
    // on another thread.
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, VSTGUI::IdStringPtr message) override;

    // HostFrameHook: border drags of the host's top-level window.
    bool onHostFrameEvent(NativeWindow window, HostFrameEvent event, int edge, ScreenRect* rect) override;

    // State, for the host-facing tests.
    bool isOpened() const { return opened; }
    bool isUserSized() const { return userSized; }
    bool isRefitAccepted() const { return refitAccepted; }
    bool isInSizeMove() const { return inSizeMove; }
    std::uint32_t getRefitCount() const { return refitCount; }
    std::uint32_t getOnSizeCount() const { return onSizeCount; }
    const Steinberg::ViewRect& getLastRect() const { return lastRect; }
    NativeWindow getHostWindow() const { return hostWindow; }
    NativeWindow getSubclassedWindow() const { return subclassedWindow; }
    bool isRefitTimerRunning() const { return refitTimer != nullptr; }

    // The scale at which a w x h rect shows the whole design.
    static double scaleForSize(double width, double height);
    // The first size of the editor for an available width and height: a third of the
    // area, at least the smallest scale, and never more than fits.
    static void defaultEditorSize(double availableWidth, double availableHeight, std::int32_t& width,
                                  std::int32_t& height);
    // The editor at its smallest scale.
    static void smallestSize(std::int32_t& width, std::int32_t& height);

protected:
    ~HostResizeEditor() override;

    // The stock binding offers its UI-description editor from the right-click menu; here a
    // right click only opens the host's context menu for the parameter under the mouse.
    void onMouseEvent(VSTGUI::MouseEvent& event, VSTGUI::CFrame* frame) override;
    // A control's edit reaches the host once: the binding echoes the parameter's change
    // back to the control that made it, which would report the same value again.
    void valueChanged(VSTGUI::CControl* control) override;

private:
    class LiveEditShortcutBlocker;

    double contentScale() const;
    // Reaches the scene's background to the window's edges where the window is off the
    // design's aspect (the picture keeps its aspect and would leave a strip unpainted).
    void fillWindow(double windowWidth, double windowHeight, double zoom);
    bool workAreaWithChrome(ScreenRect& workArea, std::int32_t& chromeWidth, std::int32_t& chromeHeight);
    void chromeOf(const ScreenRect& workArea, std::int32_t& chromeWidth, std::int32_t& chromeHeight);
    double maxScaleForWorkArea();
    void refitToHost();
    void keepHostOnScreen(NativeWindow window);
    void refitTimerTick();
    void stopRefitTimer();
    void installHostSubclass();
    void removeHostSubclass();
    void beginSizeMove(NativeWindow window);
    void sizingRect(int edge, ScreenRect& rect);
    NativeWindow frameWindow() const;
    // This window's timers and event handlers on the run loop of its plug frame; false
    // when the host gives none.
    bool attachRunLoop();
    void detachRunLoop();

    bool opened = false;
    bool runLoopAttached = false;
    bool frameResizing = false;
    bool inOnSize = false;
    bool selfResizing = false;
    bool refitAccepted = false;
    bool userSized = false;
    std::uint32_t refitCount = 0;
    std::uint32_t onSizeCount = 0;
    double minScale = kMinScale;
    Steinberg::ViewRect lastRect{0, 0, 0, 0};
    VSTGUI::SharedPointer<VSTGUI::CVSTGUITimer> refitTimer;
    NativeWindow parentWindow = 0;
    NativeWindow hostWindow = 0;
    NativeWindow subclassedWindow = 0;
    bool inSizeMove = false;
    double dragCentreX = 0.0;
    double dragCentreY = 0.0;
    ScreenPoint dragCursor;
    std::int32_t dragWindowWidth = 0;
    std::int32_t dragWindowHeight = 0;
    std::int32_t chromeWidth = 0;
    std::int32_t chromeHeight = 0;

    VSTGUI::CControl* controlInValueChanged = nullptr;
    WindowServices& services;
    std::unique_ptr<LiveEditShortcutBlocker> shortcutBlocker;
};

}   // namespace radiruzadir::vadorudeda::vst3
