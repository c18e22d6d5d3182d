#include "HostResizeEditor.h"

#include "DisplayConnectionHold.h"
#include "HostRunLoopRouter.h"
#include "ResidentTextLibraries.h"
#include "SceneArtworkView.h"
#include "UiDescriptionLoader.h"
#include "../controller/Controller.h"
#include "core/ScopedFlag.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "vstgui/lib/events.h"
#include "vstgui/lib/platform/iplatformframe.h"
#include "vstgui/uidescription/uiattributes.h"

#include <algorithm>
#include <cmath>

using namespace Steinberg;
using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Keeps a reference-counted VSTGUI object alive for the duration of a call.
class KeepAlive
{
public:
    explicit KeepAlive(CBaseObject* object) : object_(object) { object_->remember(); }
    ~KeepAlive() { object_->forget(); }

private:
    CBaseObject* object_;
};

constexpr double kZoomEpsilon = 1e-9;
constexpr double kMinFrameZoom = 1e-4;

}   // namespace

// The stock binding of the debug VSTGUI build toggles its UI-description editor with
// Control+E. Hooks run newest first and a consumed event goes no further, so this
// hook, registered after the binding's own, keeps the shortcut from reaching it.
class HostResizeEditor::LiveEditShortcutBlocker : public IKeyboardHook
{
public:
    void onKeyboardEvent(KeyboardEvent& event, CFrame*) override
    {
        if (event.type != EventType::KeyDown && event.type != EventType::KeyUp)
            return;
        if (event.modifiers.has(ModifierKey::Control) && (event.character == 'e' || event.character == 'E'))
            event.consumed = true;
    }
};

HostResizeEditor::HostResizeEditor(Vst::EditController* controller, UTF8StringPtr templateName,
                                   UTF8StringPtr xmlFile)
: VST3Editor(makeUiDescription(xmlFile).get(), controller, templateName, xmlFile), services(windowServices())
{
    minScale = kMinScale;
    keepTextLibrariesLoaded();
    // Hosts ask for the size before they make the window and many keep the window at
    // that size whatever the editor asks for later: the size the editor gives before it
    // is open is already its first size for the monitor it will most likely open on.
    // Without any monitor information, the smallest size.
    std::int32_t width = 0, height = 0;
    ScreenRect work;
    if (services.defaultWorkArea(work) && work.width() > 0 && work.height() > 0)
        defaultEditorSize(work.width(), work.height(), width, height);
    else
        smallestSize(width, height);
    setRect(ViewRect(0, 0, width, height));
}

HostResizeEditor::~HostResizeEditor()
{
    stopRefitTimer();
    removeHostSubclass();
    detachRunLoop();
}

double HostResizeEditor::scaleForSize(double width, double height)
{
    return std::min(height / kDesignHeight, width / kDesignWidth);
}

void HostResizeEditor::defaultEditorSize(double availableWidth, double availableHeight, std::int32_t& width,
                                         std::int32_t& height)
{
    const double w = std::max(1.0, availableWidth);
    const double h = std::max(1.0, availableHeight);
    const double fit = std::min(w / kDesignWidth, h / kDesignHeight);
    const double third = std::sqrt(w * h / 3.0 / kDesignArea);
    if (third < kMinScale && kMinScale <= fit) {
        smallestSize(width, height);
        return;
    }
    // A work area too small for the smallest scale gets the largest that fits.
    const double scale = std::min(std::max(third, kMinScale), fit);
    width = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(scale * kDesignWidth)));
    height = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(scale * kDesignHeight)));
}

void HostResizeEditor::smallestSize(std::int32_t& width, std::int32_t& height)
{
    // Rounded as the size constraint rounds it.
    width = static_cast<std::int32_t>(std::lround(kMinScale * kDesignWidth));
    height = static_cast<std::int32_t>(std::lround(kMinScale * kDesignHeight));
}

double HostResizeEditor::contentScale() const
{
    return std::isfinite(contentScaleFactor) && contentScaleFactor > 0.0 ? contentScaleFactor : 1.0;
}

void HostResizeEditor::chromeOf(const ScreenRect& workArea, std::int32_t& chromeW, std::int32_t& chromeH)
{
    chromeW = 0;
    chromeH = 0;
    if (!hostWindow)
        return;
    ScreenRect window, client;
    if (!services.windowRect(hostWindow, window) || !services.clientRect(hostWindow, client))
        return;
    if (window.width() - client.width() > 0)
        chromeW = window.width() - client.width();
    if (window.height() - client.height() > 0)
        chromeH = window.height() - client.height();
    // A host that puts the editor into a part of its window: the rest counts as chrome
    // too, as long as it is plausibly a frame and not most of the screen.
    ScreenRect parent;
    if (parentWindow != hostWindow && services.clientRect(parentWindow, parent)) {
        const std::int32_t insetW = client.width() - parent.width();
        const std::int32_t insetH = client.height() - parent.height();
        if (insetW >= 0 && insetW < workArea.width() / 4)
            chromeW += insetW;
        if (insetH >= 0 && insetH < workArea.height() / 4)
            chromeH += insetH;
    }
}

bool HostResizeEditor::workAreaWithChrome(ScreenRect& workArea, std::int32_t& chromeW, std::int32_t& chromeH)
{
    chromeW = 0;
    chromeH = 0;
    // Before the host gives a window, the monitor the editor will most likely open on.
    if (!parentWindow)
        return services.defaultWorkArea(workArea) && workArea.width() > 0 && workArea.height() > 0;
    if (!services.monitorWorkArea(parentWindow, workArea))
        return false;
    chromeOf(workArea, chromeW, chromeH);
    return workArea.width() > 0 && workArea.height() > 0;
}

double HostResizeEditor::maxScaleForWorkArea()
{
    ScreenRect work;
    std::int32_t chromeW = 0, chromeH = 0;
    if (!workAreaWithChrome(work, chromeW, chromeH))
        return kFallbackMaxScale;
    return std::max(kScaleFloor, std::min(std::max(1.0, static_cast<double>(work.height() - chromeH)) / kDesignHeight,
                                          std::max(1.0, static_cast<double>(work.width() - chromeW)) / kDesignWidth));
}

tresult PLUGIN_API HostResizeEditor::checkSizeConstraint(ViewRect* rect)
{
    if (!rect || rect->getWidth() <= 0 || rect->getHeight() <= 0)
        return kInvalidArgument;
    const double w = rect->getWidth();
    const double h = rect->getHeight();
    const double fit = maxScaleForWorkArea();
    const double upper = std::max(kScaleFloor, std::min(fit, 2.0 * contentScale()));
    const double lower = std::min(std::max(minScale, kScaleFloor), upper);

    double s = (h * kDesignHeight + w * kDesignWidth) / kLeastSquaresDenominator;
    if (std::abs(w - s * kDesignWidth) <= kAspectTolerance && std::abs(h - s * kDesignHeight) <= kAspectTolerance) {
        if (lower <= s && s <= upper)
            return kResultOk;
    } else if (lastRect.getWidth() > 0 && lastRect.getHeight() > 0) {
        // One edge dragged: follow that edge.
        if (rect->getHeight() == lastRect.getHeight())
            s = w / kDesignWidth;
        else if (rect->getWidth() == lastRect.getWidth())
            s = h / kDesignHeight;
    }
    s = std::clamp(s, lower, upper);
    rect->right = rect->left + std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(s * kDesignWidth)));
    rect->bottom = rect->top + std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(s * kDesignHeight)));
    return kResultOk;
}

tresult PLUGIN_API HostResizeEditor::onSize(ViewRect* newSize)
{
    if (!newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
        return kInvalidArgument;
    HostRunLoopRouter::Scope runLoopScope(this);
    CFrame* frame = getFrame();
    if (!frame)
        return VST3Editor::onSize(newSize);
    if (!opened) {
        // A host that grants the binding's request for the size given before opening
        // answers with this call while the binding is still opening. The stock binding
        // sizes the unzoomed frame to it, and the design's root, which follows its frame,
        // would take that size in design units while the artwork and the panels keep
        // theirs. The design keeps its size: open() zooms it into the window.
        const bool autosizing = frame->getAutosizingEnabled();
        frame->setAutosizingEnabled(false);
        const tresult result = VST3Editor::onSize(newSize);
        frame->setAutosizingEnabled(autosizing);
        return result;
    }
    if (inOnSize)
        return kResultFalse;
    ScopedFlag inOnSizeGuard(inOnSize);
    ScopedFlag frameResizingGuard(frameResizing);

    const double width = newSize->getWidth();
    const double height = newSize->getHeight();
    const double zoom = scaleForSize(width, height);
    const bool autosizing = frame->getAutosizingEnabled();
    frame->setAutosizingEnabled(false);

    if (std::abs(frame->getZoom() - zoom) > kZoomEpsilon) {
        // Size the frame so that zooming it yields the requested size.
        const double current = std::max(frame->getZoom(), kMinFrameZoom);
        const CRect previous = frame->getViewSize();
        frame->setSize(width * current / zoom, height * current / zoom);
        if (!frame->setZoom(zoom)) {
            frame->setSize(previous.getWidth(), previous.getHeight());
            frame->setAutosizingEnabled(autosizing);
            return kResultFalse;
        }
        frame->setSize(width, height);
    }

    setZoomFactor(zoom / contentScale());
    const tresult result = VST3Editor::onSize(newSize);
    if (result == kResultOk)
        fillWindow(width, height, zoom);
    frame->setAutosizingEnabled(autosizing);

    if (result == kResultOk) {
        ++onSizeCount;
        lastRect = *newSize;
        if (!selfResizing)
            userSized = true;
        frame->invalid();
        if (const NativeWindow window = frameWindow(); window && services.isLiveWindow(window))
            services.redrawWindow(window);
    }
    return result;
}

void HostResizeEditor::fillWindow(double windowWidth, double windowHeight, double zoom)
{
    CFrame* frame = getFrame();
    CViewContainer* root = frame && frame->getNbViews() > 0 ? frame->getView(0)->asViewContainer() : nullptr;
    if (!root || zoom <= 0.0)
        return;
    // The window in design units: the design, and to the right or below it what the
    // window has beyond the design's aspect.
    const double width = std::max(kDesignWidth, std::round(windowWidth / zoom));
    const double height = std::max(kDesignHeight, std::round(windowHeight / zoom));
    const CRect old = root->getViewSize();
    if (old.getWidth() == width && old.getHeight() == height)
        return;
    // The artwork that reaches the root's right edge reaches the window's; the one that
    // reaches its bottom edge follows that edge, growing when it also starts at the top.
    // The panels stay where they are.
    const double dx = width - old.getWidth();
    const double dy = height - old.getHeight();
    root->forEachChild([&](CView* child) {
        if (!dynamic_cast<SceneArtworkView*>(child))
            return;
        CRect rect = child->getViewSize();
        if (rect.right < old.getWidth() - 0.5)
            return;
        rect.right += dx;
        if (rect.bottom >= old.getHeight() - 0.5) {
            if (rect.top > 0.5)
                rect.top += dy;
            rect.bottom += dy;
        }
        child->setViewSize(rect);
        child->setMouseableArea(rect);
    });
    CRect grown = old;
    grown.setWidth(width);
    grown.setHeight(height);
    const bool autosizing = root->getAutosizingEnabled();
    root->setAutosizingEnabled(false);
    root->setViewSize(grown);
    root->setMouseableArea(grown);
    root->setAutosizingEnabled(autosizing);
    root->invalid();
}

tresult PLUGIN_API HostResizeEditor::setContentScaleFactor(ScaleFactor factor)
{
    if (!std::isfinite(factor) || factor <= 0.0f)
        return kInvalidArgument;
    if (static_cast<double>(factor) == contentScaleFactor)
        return kResultOk;
    if (!opened)
        return VST3Editor::setContentScaleFactor(factor);

    HostRunLoopRouter::Scope runLoopScope(this);
    tresult result;
    {
        ScopedFlag frameResizingGuard(frameResizing);
        ScopedFlag selfResizingGuard(selfResizing);
        result = VST3Editor::setContentScaleFactor(factor);
        if (result == kResultOk && lastRect.getWidth() > 0 && lastRect.getHeight() > 0) {
            ViewRect rect = lastRect;
            result = onSize(&rect);
        }
    }
    if (result == kResultOk)
        refitToHost();
    return result;
}

bool HostResizeEditor::beforeSizeChange(const CRect& newSize, const CRect& oldSize)
{
    // The editor resizing its own frame must not be reported back to the host.
    if (frameResizing)
        return true;
    return VST3Editor::beforeSizeChange(newSize, oldSize);
}

tresult PLUGIN_API HostResizeEditor::attached(void* parent, FIDString type)
{
    // The binding starts its idle timer after open: it belongs to this window too.
    HostRunLoopRouter::Scope runLoopScope(this);
    return VST3Editor::attached(parent, type);
}

tresult PLUGIN_API HostResizeEditor::removed()
{
    tresult result;
    {
        HostRunLoopRouter::Scope runLoopScope(this);
        result = VST3Editor::removed();
    }
    // Nothing of this window stays with the host's run loop once removed() returns.
    detachRunLoop();
    return result;
}

bool HostResizeEditor::attachRunLoop()
{
    HostRunLoopRouter* router = HostRunLoopRouter::install();
    if (!router)
        return true;   // not VSTGUI's Linux platform: it runs its own timers
    FUnknownPtr<Linux::IRunLoop> runLoop(plugFrame.get());
    if (!runLoop)
        return false;
    router->attachWindow(this, runLoop);
    runLoopAttached = true;
    return true;
}

void HostResizeEditor::detachRunLoop()
{
    if (!runLoopAttached)
        return;
    runLoopAttached = false;
    if (HostRunLoopRouter* router = HostRunLoopRouter::current())
        router->detachWindow(this);
}

CMessageResult HostResizeEditor::notify(CBaseObject* sender, IdStringPtr message)
{
    if (message == CVSTGUITimer::kMsgTimer)
        if (auto* controller = dynamic_cast<Controller*>(getController()))
            controller->deliverHeldChanges();
    return VST3Editor::notify(sender, message);
}

bool PLUGIN_API HostResizeEditor::open(void* parent, const PlatformType& type)
{
    // A Linux host hands every window a run loop of its own through the plug frame;
    // without one the editor could never draw.
    if (!attachRunLoop())
        return false;
    HostRunLoopRouter::Scope runLoopScope(this);
    if (runLoopAttached)
        holdDisplayConnection();

    refitAccepted = false;
    userSized = false;
    opened = false;
    refitCount = 0;
    lastRect = ViewRect(0, 0, 0, 0);
    parentWindow = reinterpret_cast<NativeWindow>(parent);
    hostWindow = 0;
    if (parentWindow) {
        // A floating plug-in window that belongs to another window is the host's own
        // frame around the editor: the one to keep on screen and to follow when dragged.
        const NativeWindow root = services.topLevelWindow(parentWindow);
        if (root) {
            const NativeWindow owner = services.rootOwner(root);
            if (owner && owner != root)
                hostWindow = root;
        }
    }

    // No "Open UI Editor" button of the debug VSTGUI build in front of users.
    if (UIDescription* description = getUIDescription())
        if (UIAttributes* attributes = description->getCustomAttributes("VST3Editor", true))
            attributes->setBooleanAttribute("Show Editor Button", false);

    bool baseOpened = false;
    {
        // The binding sizes its new frame to the design before it asks the host for the
        // size given before opening: that is the frame's own set-up, not a size for the
        // host (a host that refused it would leave the frame without a size).
        ScopedFlag frameResizingGuard(frameResizing);
        baseOpened = VST3Editor::open(parent, type);
    }
    if (!baseOpened) {
        detachRunLoop();
        return false;
    }
    opened = true;
    if (CFrame* frame = getFrame()) {
        frame->setTransparency(false);
        frame->setBackgroundColor(kBlackCColor);
        shortcutBlocker = std::make_unique<LiveEditShortcutBlocker>();
        frame->registerKeyboardHook(shortcutBlocker.get());
    }

    // The stock binding leaves the frame unzoomed (at the design size, or at the size
    // given before opening where the host sized the view meanwhile): the whole design
    // goes into the size given before opening, which is the host's window.
    {
        ScopedFlag selfResizingGuard(selfResizing);
        ViewRect size(0, 0, getRect().getWidth(), getRect().getHeight());
        onSize(&size);
    }
    refitToHost();
    keepHostOnScreen(hostWindow);
    installHostSubclass();

    stopRefitTimer();
    refitTimer = makeOwned<CVSTGUITimer>([this](CVSTGUITimer*) { refitTimerTick(); }, kRefitDelayMs, true);
    return true;
}

void PLUGIN_API HostResizeEditor::close()
{
    HostRunLoopRouter::Scope runLoopScope(this);
    stopRefitTimer();
    opened = false;
    removeHostSubclass();
    if (shortcutBlocker) {
        if (CFrame* frame = getFrame())
            frame->unregisterKeyboardHook(shortcutBlocker.get());
    }
    VST3Editor::close();
    shortcutBlocker.reset();
    hostWindow = 0;
    parentWindow = 0;
    detachRunLoop();
}

void HostResizeEditor::onMouseEvent(MouseEvent& event, CFrame* frame)
{
    if (event.type != EventType::MouseDown || !event.buttonState.isRight() || !frame)
        return;
    auto* controller = getController();
    if (!controller)
        return;
    FUnknownPtr<Vst::IComponentHandler3> handler(controller->getComponentHandler());
    if (!handler)
        return;
    CPoint where(event.mousePosition);
    frame->getTransform().transform(where);
    Vst::ParamID paramID = 0;
    const bool found = findParameter(static_cast<int32>(where.x), static_cast<int32>(where.y), paramID) == kResultTrue;
    Vst::IContextMenu* menu = handler->createContextMenu(this, found ? &paramID : nullptr);
    if (!menu)
        return;
    frame->doAfterEventProcessing([menu, where]() {
        menu->popup(static_cast<UCoord>(where.x), static_cast<UCoord>(where.y));
        menu->release();
    });
    event.consumed = true;
}

void HostResizeEditor::valueChanged(CControl* control)
{
    if (control && control == controlInValueChanged)
        return;
    // The page selector's changes once open (while the editor builds its views, the
    // selector announces its first segment before it is set to the page to show).
    if (opened && control && control->getTag() != -1)
        if (const UIDescription* description = getUIDescription())
            if (control->getTag() == description->getTagForName(kPageSelectorTag))
                if (auto* controller = dynamic_cast<Controller*>(getController()))
                    controller->rememberEditorPage(control->getValueNormalized());
    CControl* const outer = controlInValueChanged;
    controlInValueChanged = control;
    VST3Editor::valueChanged(control);
    controlInValueChanged = outer;
}

void HostResizeEditor::refitToHost()
{
    if (!opened || refitAccepted || userSized || refitCount >= kRefitLimit || !parentWindow)
        return;
    ScreenRect work;
    if (!services.monitorWorkArea(parentWindow, work))
        return;
    std::int32_t chromeW = 0, chromeH = 0;
    chromeOf(work, chromeW, chromeH);
    if (work.width() <= 0 || work.height() <= 0)
        return;
    std::int32_t width = 0, height = 0;
    defaultEditorSize(std::max(1, work.width() - chromeW), std::max(1, work.height() - chromeH), width, height);

    ++refitCount;
    ScopedFlag selfResizingGuard(selfResizing);
    const std::uint32_t sizesBefore = onSizeCount;
    ViewRect request(0, 0, width, height);
    const tresult answer = plugFrame ? plugFrame->resizeView(this, &request) : kResultFalse;
    refitAccepted = answer == kResultTrue;
    // A host that accepts but leaves the sizing to us.
    if (refitAccepted && onSizeCount == sizesBefore) {
        ViewRect rect(0, 0, width, height);
        onSize(&rect);
    }
}

void HostResizeEditor::keepHostOnScreen(NativeWindow window)
{
    if (!window || !services.isLiveWindow(window))
        return;
    ScreenRect rect, work;
    if (!services.windowRect(window, rect) || !services.monitorWorkArea(window, work))
        return;
    // A window larger than the work area is aligned to its left or top edge.
    const std::int32_t x = std::clamp(rect.left, work.left, std::max(work.left, work.right - rect.width()));
    const std::int32_t y = std::clamp(rect.top, work.top, std::max(work.top, work.bottom - rect.height()));
    if (x != rect.left || y != rect.top)
        services.moveWindow(window, x, y);
}

void HostResizeEditor::refitTimerTick()
{
    stopRefitTimer();
    if (opened && !userSized) {
        refitToHost();
        keepHostOnScreen(hostWindow);
    }
}

void HostResizeEditor::stopRefitTimer()
{
    if (refitTimer) {
        refitTimer->stop();
        refitTimer = nullptr;
    }
}

void HostResizeEditor::installHostSubclass()
{
    if (hostWindow && services.installHostFrameHook(hostWindow, this))
        subclassedWindow = hostWindow;
}

void HostResizeEditor::removeHostSubclass()
{
    if (subclassedWindow) {
        services.removeHostFrameHook(subclassedWindow, this);
        subclassedWindow = 0;
    }
    inSizeMove = false;
}

bool HostResizeEditor::onHostFrameEvent(NativeWindow window, HostFrameEvent event, int edge, ScreenRect* rect)
{
    KeepAlive keepAlive(this);
    switch (event) {
        case HostFrameEvent::EnterSizeMove:
            beginSizeMove(window);
            return false;
        case HostFrameEvent::Sizing:
            if (!rect || window != subclassedWindow)
                return false;
            if (!inSizeMove) {
                beginSizeMove(window);
                if (!inSizeMove)
                    return false;
            }
            sizingRect(edge, *rect);
            return true;
        case HostFrameEvent::ExitSizeMove:
            inSizeMove = false;
            return false;
        case HostFrameEvent::Destroyed:
            services.removeHostFrameHook(window, this);
            subclassedWindow = 0;
            inSizeMove = false;
            return false;
    }
    return false;
}

void HostResizeEditor::beginSizeMove(NativeWindow window)
{
    ScreenRect rect, client;
    if (!services.windowRect(window, rect) || !services.clientRect(window, client))
        return;
    dragCentreX = (rect.left + rect.right) / 2.0;
    dragCentreY = (rect.top + rect.bottom) / 2.0;
    if (!services.cursorPosition(dragCursor))
        return;
    dragWindowWidth = rect.width();
    dragWindowHeight = rect.height();
    inSizeMove = true;
    userSized = true;
    const std::int32_t editorWidth = lastRect.getWidth() > 0 ? lastRect.getWidth() : client.width();
    const std::int32_t editorHeight = lastRect.getHeight() > 0 ? lastRect.getHeight() : client.height();
    chromeWidth = std::max(0, rect.width() - editorWidth);
    chromeHeight = std::max(0, rect.height() - editorHeight);
    stopRefitTimer();
}

void HostResizeEditor::sizingRect(int edge, ScreenRect& rect)
{
    if (edge < kEdgeLeft || edge > kEdgeBottomRight)
        return;
    ScreenPoint cursor;
    if (!services.cursorPosition(cursor))
        return;
    const bool left = edge == kEdgeLeft || edge == kEdgeTopLeft || edge == kEdgeBottomLeft;
    const bool right = edge == kEdgeRight || edge == kEdgeTopRight || edge == kEdgeBottomRight;
    const bool top = edge == kEdgeTop || edge == kEdgeTopLeft || edge == kEdgeTopRight;
    const bool bottom = edge == kEdgeBottom || edge == kEdgeBottomLeft || edge == kEdgeBottomRight;

    // Both opposite edges move: the window grows about its fixed centre.
    const double dx = cursor.x - dragCursor.x;
    const double dy = cursor.y - dragCursor.y;
    const double growW = left ? -2.0 * dx : right ? 2.0 * dx : 0.0;
    const double growH = top ? -2.0 * dy : bottom ? 2.0 * dy : 0.0;

    const double h = std::max(1.0, dragWindowHeight - chromeHeight + growH);
    double s;
    if (left || right) {
        const double w = std::max(1.0, dragWindowWidth - chromeWidth + growW);
        s = (top || bottom) ? (w * kDesignWidth + h * kDesignHeight) / kLeastSquaresDenominator : w / kDesignWidth;
    } else {
        s = h / kDesignHeight;
    }

    double fit = maxScaleForWorkArea();
    ScreenRect work;
    std::int32_t workChromeW = 0, workChromeH = 0;
    if (workAreaWithChrome(work, workChromeW, workChromeH)) {
        const double roomX = 2.0 * std::min(work.right - dragCentreX, dragCentreX - work.left) - chromeWidth;
        const double roomY = 2.0 * std::min(work.bottom - dragCentreY, dragCentreY - work.top) - chromeHeight;
        fit = std::max(kScaleFloor, std::min({fit, roomX / kDesignWidth, roomY / kDesignHeight}));
    }
    const double upper = std::min(2.0 * contentScale(), fit);
    const double lower = std::min(minScale, upper);
    s = s > upper ? upper : std::max(s, lower);

    const auto W = static_cast<std::int32_t>(std::lround(s * kDesignWidth));
    const auto H = static_cast<std::int32_t>(std::lround(s * kDesignHeight));
    rect.left = static_cast<std::int32_t>(std::lround(dragCentreX - (chromeWidth + W) / 2.0));
    rect.top = static_cast<std::int32_t>(std::lround(dragCentreY - (chromeHeight + H) / 2.0));
    rect.right = rect.left + chromeWidth + W;
    rect.bottom = rect.top + chromeHeight + H;
}

NativeWindow HostResizeEditor::frameWindow() const
{
    CFrame* frame = getFrame();
    if (!frame || !frame->getPlatformFrame())
        return 0;
    return reinterpret_cast<NativeWindow>(frame->getPlatformFrame()->getPlatformRepresentation());
}

}   // namespace radiruzadir::vadorudeda::vst3
