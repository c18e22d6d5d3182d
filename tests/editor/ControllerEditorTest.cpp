// The controller's side of the editor: which view type opens an editor, which class
// each custom-view name of the UI description creates, and how the built views are set
// up afterwards (knob steps, defaults and faces, background bitmaps).
#include "EditorTestSupport.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ProcessorState.h"
#include "editor/InputEqCurveView.h"
#include "editor/KnobFace.h"
#include "editor/ModuleGlassView.h"
#include "editor/OrbitScopeView.h"
#include "editor/OutputAnalyzerView.h"
#include "editor/ProRelativeKnob.h"
#include "editor/ReverbSpaceView.h"
#include "editor/SceneArtworkView.h"
#include "editor/StereoPeakMeterView.h"
#include "editor/TransientCurveView.h"
#include "editor/TriggerEnvelopeView.h"

#include "vstgui/uidescription/uiattributes.h"
#include "vstgui/uidescription/uidescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace Steinberg;
using namespace VSTGUI;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::editortest;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Records the threads that change notices of a parameter arrive on, as the editor's
// controls receive them.
class NoticeRecorder : public U::Implements<U::Directly<IDependent>>
{
public:
    // Each message the parameter sends to its dependents arrives here. Only kChanged is counted,
    // and it records the arriving thread, so a test can check both how many notices came and
    // where.
    void PLUGIN_API update(FUnknown*, int32 message) override
    {
        if (message == IDependent::kChanged)
            threads.push_back(std::this_thread::get_id());
    }
    // Written from whichever thread delivers the notice, with no lock; the tests read it only
    // after the worker thread has been joined.
    std::vector<std::thread::id> threads;
};

// Each test gets its own TestController and a freshly parsed UI description, so settings made in
// one test never carry into the next.
class ControllerEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed parse stops the test at once, because every case below looks up views or
        // bitmaps in this description.
        description = makeOwned<UIDescription>("vadorudeda.uidesc");
        ASSERT_TRUE(description->parse());
    }

    SharedPointer<CView> create(const char* name, const IUIDescription* desc)
    {
        // owned() adopts the new view without adding a reference. An unknown name returns null,
        // which gives an empty pointer that the tests check with EXPECT_FALSE.
        return VSTGUI::owned(controller->createCustomView(name, attributes, desc, nullptr));
    }

    SharedPointer<ProRelativeKnob> verifiedKnob(int32_t tag)
    {
        // A knob fresh from createCustomView has tag -1. Setting the tag first lets verifyView
        // find the matching parameter, and verifyView must return the same knob, not a
        // replacement.
        SharedPointer<ProRelativeKnob> knob = create("BT8Knob", description).cast<ProRelativeKnob>();
        EXPECT_TRUE(knob);
        knob->setTag(tag);
        EXPECT_EQ(controller->verifyView(knob.get(), attributes, description, nullptr), knob.get());
        return knob;
    }

    TestController controller;
    SharedPointer<UIDescription> description;
    // The attributes stay empty, so each view's size and set-up come only from its name, its tag
    // and the description.
    UIAttributes attributes;
};

}   // namespace

TEST_F(ControllerEditorTest, OnlyTheEditorViewTypeOpensAnEditor)
{
    // The mode is set to circular first, so the check after createView shows that opening the
    // editor switches the default knob mode to linear.
    CFrame::kDefaultKnobMode = kCircularMode;
    IPtr<IPlugView> view = Steinberg::owned(controller->createView("editor"));
    ASSERT_TRUE(view);
    auto* editor = dynamic_cast<HostResizeEditor*>(view.get());
    ASSERT_NE(editor, nullptr);
    CPoint minimum, maximum;
    // The minimum is 0.27 of the maximum on both axes (4640 x 0.27 = 1252.8, 2200 x 0.27 = 594),
    // so both limits keep the same 4640 : 2200 aspect.
    editor->getEditorSizeConstrains(minimum, maximum);
    EXPECT_NEAR(minimum.x, 1252.8, 1e-9);
    EXPECT_NEAR(minimum.y, 594.0, 1e-9);
    EXPECT_EQ(maximum, CPoint(4640, 2200));
    EXPECT_EQ(CFrame::kDefaultKnobMode, kLinearMode);

    // Matching is exact: a trailing space, a capital letter, an empty string, another type name or
    // a null pointer all create no view.
    for (const char* name : {"editor ", "Editor", "", "parameters"})
        EXPECT_EQ(controller->createView(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(controller->createView(nullptr), nullptr);
}

TEST_F(ControllerEditorTest, EveryCustomViewNameCreatesItsView)
{
    // Each row gives a custom-view name, the size that name yields, a check on the view's type and
    // set-up, and the description bitmap expected as its background (or null when none is
    // checked).
    struct Case
    {
        const char* name;
        CRect size;
        std::function<bool(CView*)> isExpected;
        const char* bitmap;   // the background or texture it takes from the description
    };
    // The checks for the live data views capture this pointer, because each such view must hold
    // the very controller that created it.
    Controller* c = controller.get();
    // View names and bitmap names need not match: AnalyzerArtwork takes OutputArtwork. Knobs come
    // out with tag -1 and no listener. The two trigger views differ in mode and in refresh
    // interval, 100 for the badge and 33 for the envelope.
    const Case cases[] = {
        {"ModuleGlass", {0, 0, 100, 100}, [](CView* v) { auto* g = dynamic_cast<ModuleGlassView*>(v); return g && !g->isLight(); }, nullptr},
        {"ModuleGlassLight", {0, 0, 100, 100}, [](CView* v) { auto* g = dynamic_cast<ModuleGlassView*>(v); return g && g->isLight(); }, nullptr},
        {"SceneBackground", {0, 0, 100, 100}, [](CView* v) { auto* a = dynamic_cast<SceneArtworkView*>(v); return a && a->getMode() == SceneArtworkView::kCover; }, "SceneBackground"},
        {"SceneCity", {0, 0, 100, 100}, [](CView* v) { auto* a = dynamic_cast<SceneArtworkView*>(v); return a && a->getMode() == SceneArtworkView::kCover; }, "SceneCity"},
        {"BrandLogo", {0, 0, 100, 100}, [](CView* v) { auto* a = dynamic_cast<SceneArtworkView*>(v); return a && a->getMode() == SceneArtworkView::kContain; }, "BrandLogo"},
        {"ReverbArtwork", {0, 0, 100, 100}, [](CView* v) { auto* a = dynamic_cast<SceneArtworkView*>(v); return a && a->getMode() == SceneArtworkView::kCover; }, "ReverbArtwork"},
        {"AnalyzerArtwork", {0, 0, 100, 100}, [](CView* v) { auto* a = dynamic_cast<SceneArtworkView*>(v); return a && a->getMode() == SceneArtworkView::kCover; }, "OutputArtwork"},
        {"BT8Knob", {0, 0, 42, 42}, [](CView* v) { auto* k = dynamic_cast<ProRelativeKnob*>(v); return k && k->getTag() == -1 && !k->getListener(); }, nullptr},
        {"BT8KnobFace", {0, 0, 42, 42}, [](CView* v) { return dynamic_cast<BT8KnobFace*>(v) != nullptr; }, nullptr},
        {"OrbitScope", {0, 0, 520, 520}, [c](CView* v) { auto* d = dynamic_cast<OrbitScopeView*>(v); return d && d->getController() == c; }, nullptr},
        {"ReverbSpace", {0, 0, 1337, 344}, [c](CView* v) { auto* d = dynamic_cast<ReverbSpaceView*>(v); return d && d->getController() == c; }, nullptr},
        {"PostEqCurve", {0, 0, 530, 169}, [c](CView* v) { auto* d = dynamic_cast<InputEqCurveView*>(v); return d && d->getController() == c && d->isPostMode(); }, nullptr},
        {"InputEqCurve", {0, 0, 470, 70}, [c](CView* v) { auto* d = dynamic_cast<InputEqCurveView*>(v); return d && d->getController() == c && !d->isPostMode(); }, nullptr},
        {"TransientCurve", {0, 0, 530, 169}, [c](CView* v) { auto* d = dynamic_cast<TransientCurveView*>(v); return d && d->getController() == c; }, nullptr},
        {"CpuTriggerStatus", {0, 0, 280, 16}, [c](CView* v) { auto* d = dynamic_cast<TriggerEnvelopeView*>(v); return d && d->getController() == c && d->getMode() == TriggerEnvelopeView::kBadge && d->getRefreshInterval() == 100; }, nullptr},
        {"TriggerEnvelope", {0, 0, 195, 92}, [c](CView* v) { auto* d = dynamic_cast<TriggerEnvelopeView*>(v); return d && d->getController() == c && d->getMode() == TriggerEnvelopeView::kEnvelope && d->getRefreshInterval() == 33; }, nullptr},
        {"OutputAnalyzer", {0, 0, 534, 173}, [c](CView* v) { auto* d = dynamic_cast<OutputAnalyzerView*>(v); return d && d->getController() == c; }, nullptr},
        {"StereoPeakMeter", {0, 0, 97, 154}, [c](CView* v) { auto* d = dynamic_cast<StereoPeakMeterView*>(v); return d && d->getController() == c; }, nullptr},
    };
    for (const Case& test : cases) {
        auto view = create(test.name, description);
        ASSERT_TRUE(view) << test.name;
        EXPECT_TRUE(test.isExpected(view.get())) << test.name;
        EXPECT_EQ(view->getViewSize(), test.size) << test.name;
        if (test.bitmap) {
            CBitmap* expected = description->getBitmap(test.bitmap);
            ASSERT_NE(expected, nullptr) << test.bitmap;
            // Even when getBitmap returns an entry, isLoaded fails if the image that entry names
            // was not found.
            EXPECT_TRUE(expected->isLoaded()) << test.bitmap << " is not in the bundle";
            // The comparison is by pointer, so the view must hold the description's own bitmap
            // object, not a copy.
            EXPECT_EQ(view->getDrawBackground(), expected) << test.name;
        }
    }
    // The globe view takes this bitmap as its texture rather than its background, looked up by
    // this exact name.
    auto scope = create("OrbitScope", description).cast<OrbitScopeView>();
    EXPECT_EQ(scope->getTexture(), description->getBitmap("SpatialGlobeTexture_v0.34"));

    // Without a description the views have no bitmap; other names create nothing.
    EXPECT_EQ(create("SceneBackground", nullptr)->getDrawBackground(), nullptr);
    // Lower case, a trailing space and the class name in place of the view name all count as
    // unknown.
    for (const char* name : {"moduleglass", "ModuleGlass ", "OrbitScopeView", "Unknown", ""})
        EXPECT_FALSE(create(name, description)) << '"' << name << '"';
}

TEST_F(ControllerEditorTest, KnobsTakeStepsDefaultsAndFacesFromTheirParameters)
{
    struct Case
    {
        int32_t tag;
        int32_t steps;
        const char* face;
    };
    // The step count is the number of choices minus one: a range of 1 .. 6 gives 5 and five
    // choices give 4. Continuous parameters and an unknown tag get 0.
    const Case cases[] = {
        {0, 0, "BT10Knob"},              // "Wet Mix": continuous
        {36, 1, "BT10Knob"},             // a toggle: one step
        {250, 5, "BT10KnobReverbB"},     // "Finish Reverb Algorithm": 1..6
        {239, 19, "BT10Knob"},           // "Ambience Algorithm": 1..20
        {6122, 0, "BT10KnobReverbB"},    // a finish-reverb EQ band
        {6118, 0, "BT10Knob"},           // the input EQ's low cut
        {394, 4, "BT10KnobReverbB"},     // the reverb compressor's model: five choices
        {9999, 0, "BT10Knob"},           // no such parameter
    };
    for (const Case& c : cases) {
        auto knob = verifiedKnob(c.tag);
        EXPECT_EQ(knob->getStepCount(), c.steps) << c.tag;
        // In these rows, reverb-related tags get the BT10KnobReverbB face, while the others and
        // the unknown tag get BT10Knob.
        EXPECT_EQ(knob->getDrawBackground(), description->getBitmap(c.face)) << c.tag;
        EXPECT_TRUE(knob->getTransparency());
        EXPECT_TRUE(knob->wantsFocus());
        // Every knob, whatever its parameter, gets the same range of 260, is transparent and takes
        // focus.
        EXPECT_FLOAT_EQ(knob->getKnobRange(), 260.0f);
    }
    // Tag 0 is Wet Mix. Its plain default of 70 is compared after conversion to the normalized
    // value the knob stores, and kOSGlobal's plain default of 1.0 is converted the same way.
    const auto id = 0u;
    EXPECT_FLOAT_EQ(verifiedKnob(kWetMix)->getDefaultValue(), static_cast<float>(toNormalized(id, 70.0)));
    EXPECT_FLOAT_EQ(verifiedKnob(kOSGlobal)->getDefaultValue(), static_cast<float>(toNormalized(kOSGlobal, 1.0)));
}

TEST_F(ControllerEditorTest, CurveViewsAndKnobFacesGetTheirBitmaps)
{
    auto post = create("PostEqCurve", description);
    auto input = create("InputEqCurve", description);
    auto transient = create("TransientCurve", description);
    auto face = create("BT8KnobFace", description);
    // The face is made mouse-enabled first, so the test shows that verifyView turns its clicks off
    // again.
    face->setMouseEnabled(true);
    for (const auto& view : {post, input, transient, face})
        EXPECT_EQ(controller->verifyView(view.get(), attributes, description, nullptr), view.get());
    EXPECT_EQ(post->getDrawBackground(), description->getBitmap("PostEqArtwork"));
    EXPECT_EQ(input->getDrawBackground(), description->getBitmap("EqArtwork"));
    EXPECT_EQ(transient->getDrawBackground(), description->getBitmap("TransientArtwork"));
    EXPECT_EQ(face->getDrawBackground(), description->getBitmap("BT10Knob"));
    EXPECT_FALSE(face->getMouseEnabled());
    EXPECT_TRUE(face->getTransparency());

    // Without a description nothing is set; other views pass through untouched.
    auto bare = create("PostEqCurve", nullptr);
    // With no description verifyView sets no background. A view it does not set up, such as the
    // glass panel, comes back exactly as it went in.
    controller->verifyView(bare.get(), attributes, nullptr, nullptr);
    EXPECT_EQ(bare->getDrawBackground(), nullptr);
    auto glass = create("ModuleGlass", description);
    EXPECT_EQ(controller->verifyView(glass.get(), attributes, description, nullptr), glass.get());
}

TEST_F(ControllerEditorTest, OpenEditorHoldsEveryCustomViewAndAControlForEveryVisibleParameter)
{
    // openEditor builds the whole editor from the description. Only the always visible part and
    // the first page are present, so each live view type appears exactly once.
    auto editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    CFrame* frame = editor->frame();
    // The always visible part and the first page.
    EXPECT_EQ(viewsOf<OrbitScopeView>(frame).size(), 1u);
    EXPECT_EQ(viewsOf<OutputAnalyzerView>(frame).size(), 1u);
    EXPECT_EQ(viewsOf<StereoPeakMeterView>(frame).size(), 1u);
    EXPECT_EQ(viewsOf<InputEqCurveView>(frame).size(), 1u);   // the post EQ
    EXPECT_EQ(viewsOf<TriggerEnvelopeView>(frame).size(), 1u);   // the Lo-CPU badge
    EXPECT_EQ(viewsOf<BT8KnobFace>(frame).size(), 1u);
    EXPECT_GE(viewsOf<SceneArtworkView>(frame).size(), 4u);
    EXPECT_GE(viewsOf<ModuleGlassView>(frame).size(), 5u);
    // Every knob in the built editor has been through verifyView: it has a real tag, a face, and
    // the editor as its listener.
    for (auto* knob : viewsOf<ProRelativeKnob>(frame)) {
        EXPECT_NE(knob->getTag(), -1);
        EXPECT_NE(knob->getDrawBackground(), nullptr) << knob->getTag();
        EXPECT_EQ(knob->getListener(), editor->editor) << knob->getTag();
    }
}

TEST_F(ControllerEditorTest, ChangesMadeOnAnotherThreadBeforeAnyEditorWaitForTheThreadThatInitialized)
{
    // A host loads a project on a worker thread while its UI thread (which initialized the
    // controller) opens the first editor: no control may be told on the worker.
    Vst::Parameter* wetMix = controller->getParameterObject(kWetMix);
    ASSERT_NE(wetMix, nullptr);
    auto recorder = Steinberg::owned(new NoticeRecorder());
    wetMix->addDependent(recorder);
    // The worker is joined before the check, so the recorder is read only after the worker has
    // finished.
    std::thread([&] { controller->setParamNormalized(kWetMix, 0.25); }).join();
    EXPECT_TRUE(recorder->threads.empty()) << "a control was told on the worker thread";
    // Called on the initializing thread, this passes the held change on as exactly one notice,
    // which arrives here.
    controller->deliverHeldChanges();
    ASSERT_EQ(recorder->threads.size(), 1u);
    EXPECT_EQ(recorder->threads[0], std::this_thread::get_id());
    // The recorder is detached before it is released, so the parameter keeps no dependent that is
    // about to go away.
    wetMix->removeDependent(recorder);
}

TEST_F(ControllerEditorTest, ChangesMadeOnAnotherThreadReachTheControlsOnTheEditorsThread)
{
    // Asking for the editor here makes this thread the editor's thread for every notice below.
    IPtr<IPlugView> view = Steinberg::owned(controller->createView("editor"));   // asked for on this thread
    ASSERT_TRUE(view);
    Vst::Parameter* wetMix = controller->getParameterObject(kWetMix);
    ASSERT_NE(wetMix, nullptr);
    auto recorder = Steinberg::owned(new NoticeRecorder());
    wetMix->addDependent(recorder);

    // A project loaded and a parameter set on a worker thread: the values are there at
    // once, the notices wait for the editor's thread.
    StateValues values{};
    // Every state value starts as the controller's current one, so the loaded blob changes nothing
    // but Wet Mix.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = controller->getParamNormalized(kStateParamIds[i]);
    // The Wet Mix slot is located by its position in kStateParamIds, the order the state encoding
    // uses.
    values[static_cast<std::size_t>(std::find(kStateParamIds.begin(), kStateParamIds.end(), kWetMix) -
                                    kStateParamIds.begin())] = 0.25;
    StateBlob blob{};
    encodeProcessorState(values, blob);
    IPtr<testhost::MemoryStream> state = Steinberg::owned(new testhost::MemoryStream(std::vector<char>(blob.begin(), blob.end())));
    double seenOnWorker = -1.0;
    std::thread([&] {
        EXPECT_EQ(controller->setComponentState(state), kResultOk);
        // Read on the worker straight after loading: the loaded value must already be in place
        // there, although no notice has gone out yet.
        seenOnWorker = controller->getParamNormalized(kWetMix);
        controller->setParamNormalized(kWetMix, 0.5);
    }).join();
    EXPECT_DOUBLE_EQ(seenOnWorker, 0.25);
    // The later set on the worker wins, so the value is 0.5 rather than the loaded 0.25.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kWetMix), 0.5);
    EXPECT_TRUE(recorder->threads.empty()) << "a control was told on the worker thread";

    controller->deliverHeldChanges();
    ASSERT_EQ(recorder->threads.size(), 1u);   // both changes in one notice
    EXPECT_EQ(recorder->threads[0], std::this_thread::get_id());
    // A second delivery finds nothing held, so no further notice arrives.
    controller->deliverHeldChanges();
    EXPECT_EQ(recorder->threads.size(), 1u);

    // On the editor's thread a change is told at once.
    controller->setParamNormalized(kWetMix, 0.75);
    // A change made on the editor's thread raises the count with no delivery call.
    EXPECT_EQ(recorder->threads.size(), 2u);
    wetMix->removeDependent(recorder);
}
