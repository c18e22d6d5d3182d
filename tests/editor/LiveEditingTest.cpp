// The debug VSTGUI build offers its UI-description editor through a button, a context
// menu and Control+E. None of them may reach a user of the plug-in; a right click still
// opens the host's own context menu for the parameter under the mouse.
#include "EditorTestSupport.h"

#include "editor/ProRelativeKnob.h"

#include "pluginterfaces/base/keycodes.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "vstgui/lib/controls/cbuttons.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;
using std::chrono::milliseconds;

namespace {

// Counts addItem and popup calls without storing any entry, so a test can tell whether the editor
// added items of its own and whether the menu was shown.
class RecordingContextMenu : public Vst::IContextMenu
{
public:
    int32 PLUGIN_API getItemCount() override { return items; }
    // Always reports failure: no item is kept, so nothing can be looked up.
    tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override
    {
        ++items;
        return kResultOk;
    }
    tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API popup(UCoord, UCoord) override
    {
        ++popups;
        return kResultOk;
    }
    int items = 0;
    int popups = 0;
    // Reference counting comes from the SDK macros; MenuHost::menu holds it through an owned IPtr.
    DECLARE_FUNKNOWN_METHODS
    RecordingContextMenu() { FUNKNOWN_CTOR }
    virtual ~RecordingContextMenu() = default;
};
IMPLEMENT_FUNKNOWN_METHODS(RecordingContextMenu, Vst::IContextMenu, Vst::IContextMenu::iid)

// A host that offers context menus for parameters.
class MenuHost : public Vst::IComponentHandler, public Vst::IComponentHandler3
{
public:
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    // Records each request; lastParam is -1 when the caller passes no parameter. The menu is
    // addRef'd before it is returned, so the caller's reference does not take the host's own.
    Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView*, const Vst::ParamID* paramID) override
    {
        ++menus;
        lastParam = paramID ? static_cast<int64>(*paramID) : -1;
        menu->addRef();
        return menu;
    }
    // FUnknown is answered through the IComponentHandler base, which picks one of the two bases
    // and avoids an ambiguous conversion.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Vst::IComponentHandler3::iid, Vst::IComponentHandler3)
        *obj = nullptr;
        return kNoInterface;
    }
    // refs starts at 1 and nothing is deleted at 0: the host lives on a test's stack.
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

    IPtr<RecordingContextMenu> menu = Steinberg::owned(new RecordingContextMenu());
    int menus = 0;
    // -2 means createContextMenu was never called, distinct from the -1 of a null parameter.
    int64 lastParam = -2;
    uint32 refs = 1;
};

class LiveEditingTest : public ::testing::Test
{
protected:
    void open()
    {
        editor = openEditor(controller.get());
        ASSERT_TRUE(editor);
    }

    // Right click at the centre of the knob of a parameter.
    void rightClickKnob(int32_t tag)
    {
        ProRelativeKnob* knob = nullptr;
        // If several knobs carry the tag, the last one found is used.
        for (auto* k : viewsOf<ProRelativeKnob>(editor->frame()))
            if (k->getTag() == tag)
                knob = k;
        ASSERT_NE(knob, nullptr);
        CPoint centre = knob->getViewSize().getCenter();
        // The centre is taken into frame coordinates and then scaled by the zoom for the window.
        // For example, a centre of (100, 50) at zoom 1.5 becomes (150, 75).
        knob->localToFrame(centre);
        const double zoom = editor->frame()->getZoom();
        editor->window->moveMouse(static_cast<int>(std::lround(centre.x * zoom)),
                                  static_cast<int>(std::lround(centre.y * zoom)));
        // Pumping between the move, press and release lets each event be handled in order. The
        // last, longer pump gives the click's effects time to run.
        editor->window->pump(milliseconds(30));
        editor->window->mouseButton(3, true);
        editor->window->pump(milliseconds(30));
        editor->window->mouseButton(3, false);
        editor->window->pump(milliseconds(150));
    }

    // Counts only direct children of the frame; an overlay the editor added would raise it.
    uint32_t frameChildren() const { return editor->frame()->getNbViews(); }

    TestController controller;
    std::unique_ptr<OpenEditor> editor;
};

}   // namespace

TEST_F(LiveEditingTest, NoOpenEditorButton)
{
    open();
    for (auto* button : viewsOf<CTextButton>(editor->frame())) {
        EXPECT_NE(button->getTitle(), UTF8String("Open UI Editor"));
        EXPECT_NE(button->getTitle(), UTF8String("e"));
    }
    // Only the root view, with no editor overlay beside it.
    EXPECT_EQ(frameChildren(), 1u);
}

TEST_F(LiveEditingTest, ControlEDoesNotOpenTheDescriptionEditor)
{
    open();
    // Switching to edit mode would ask the window to resize, so the request count must stay
    // unchanged.
    const auto requests = editor->window->resizeRequests().size();
    EXPECT_EQ(editor->view->onKeyDown('e', 0, kCommandKey), kResultTrue);
    editor->view->onKeyUp('e', 0, kCommandKey);
    editor->window->pump(milliseconds(150));
    EXPECT_FALSE(editor->editor->inEditMode());
    EXPECT_EQ(editor->window->resizeRequests().size(), requests);
    // The root keeps its normal size rather than one the description editor would give it.
    EXPECT_EQ(editor->frame()->getView(0)->getViewSize(), CRect(0, 0, 2320, 1100));
    // Other keys still reach the editor's views.
    EXPECT_NE(editor->view->onKeyDown('x', 0, 0), kInternalError);
}

TEST_F(LiveEditingTest, RightClickOpensNothingOfTheEditorsOwn)
{
    open();
    const uint32_t children = frameChildren();
    rightClickKnob(0);
    // A modal view would mean the editor showed a menu of its own, because this controller has no
    // host handler that offers one.
    EXPECT_EQ(editor->frame()->getModalView(), nullptr);
    EXPECT_EQ(frameChildren(), children);
}

TEST_F(LiveEditingTest, RightClickOpensTheHostsMenuForTheParameter)
{
    MenuHost host;
    // The handler is set before open so the editor can reach it.
    controller->setComponentHandler(&host);
    open();
    rightClickKnob(0);
    EXPECT_EQ(host.menus, 1);
    EXPECT_EQ(host.lastParam, 0);
    EXPECT_EQ(host.menu->popups, 1);
    EXPECT_EQ(host.menu->items, 0) << "the editor added entries of its own";
    EXPECT_EQ(editor->frame()->getModalView(), nullptr);
    // The editor is closed before the handler is restored, so the stack host outlives every use of
    // it.
    editor.reset();
    controller->setComponentHandler(&controller.handler());
}
