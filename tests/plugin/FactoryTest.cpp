// The module as a host sees it: entry points, factory, class descriptions, instances.
#include "HostedPluginFixture.h"
#include "host/PluginHost.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

// Passes false to the base fixture; the tests below use only the module and its factory, and make
// an instance themselves where they need one.
class FactoryTest : public HostedPluginTest
{
protected:
    FactoryTest() : HostedPluginTest(false) {}
};

// A fixed-size text field: the text, then zeros to the end.
void expectField(const char* field, size_t size, const char* text)
{
    EXPECT_STREQ(field, text);
    for (size_t i = std::strlen(text); i < size; ++i)
        ASSERT_EQ(field[i], 0) << "byte " << i << " after \"" << text << "\"";
}

}   // namespace

TEST_F(FactoryTest, FactoryInfo)
{
    PFactoryInfo info{};
    // The zero-initialised struct means any field the factory leaves unwritten reads as empty.
    ASSERT_EQ(module->factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "RadiruZadir");
    EXPECT_NE(std::strlen(info.url), 0u);
    EXPECT_STREQ(info.email, "");
    EXPECT_TRUE(info.flags & PFactoryInfo::kUnicode);
}

TEST_F(FactoryTest, BothClassDescriptions)
{
    auto factory2 = U::cast<IPluginFactory2>(module->factory());
    ASSERT_TRUE(factory2);
    // Index 0 is read as the processor and index 1 as the controller below, so this order is part
    // of what is checked.
    ASSERT_EQ(factory2->countClasses(), 2);

    PClassInfo2 processor{}, controller{};
    ASSERT_EQ(factory2->getClassInfo2(0, &processor), kResultOk);
    ASSERT_EQ(factory2->getClassInfo2(1, &controller), kResultOk);

    EXPECT_EQ(processor.cardinality, PClassInfo::kManyInstances);
    expectField(processor.category, sizeof(processor.category), "Audio Module Class");
    expectField(processor.name, sizeof(processor.name), "Dovidar Vudevidi 1.22.10");
    EXPECT_EQ(processor.classFlags, static_cast<uint32>(Vst::kDistributable));
    expectField(processor.subCategories, sizeof(processor.subCategories), "Fx|Spatial|Reverb|Delay|Modulation");
    expectField(processor.vendor, sizeof(processor.vendor), "");
    expectField(processor.version, sizeof(processor.version), "1.22.10");
    expectField(processor.sdkVersion, sizeof(processor.sdkVersion), "VST 3.8.1");

    EXPECT_EQ(controller.cardinality, PClassInfo::kManyInstances);
    expectField(controller.category, sizeof(controller.category), "Component Controller Class");
    expectField(controller.name, sizeof(controller.name), "Dovidar Vudevidi 1.22.10 Controller");
    EXPECT_EQ(controller.classFlags, 0u);
    expectField(controller.subCategories, sizeof(controller.subCategories), "");
    expectField(controller.vendor, sizeof(controller.vendor), "");
    expectField(controller.version, sizeof(controller.version), "1.22.10");
    expectField(controller.sdkVersion, sizeof(controller.sdkVersion), "VST 3.8.1");

    // The two classes must have distinct IDs, or the host could not tell them apart.
    EXPECT_NE(std::memcmp(processor.cid, controller.cid, sizeof(TUID)), 0);

    // The Unicode descriptions carry the same texts.
    auto factory3 = U::cast<IPluginFactory3>(module->factory());
    ASSERT_TRUE(factory3);
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(toUtf8(wide.name), "Dovidar Vudevidi 1.22.10");
    EXPECT_EQ(toUtf8(wide.sdkVersion), "VST 3.8.1");

    // The processor names the controller class.
    auto plugin = HostedPlugin::create(*module, error);
    ASSERT_TRUE(plugin) << error;
    TUID named{};
    ASSERT_EQ(plugin->component()->getControllerClassId(named), kResultOk);
    EXPECT_EQ(std::memcmp(named, controller.cid, sizeof(TUID)), 0);
}

TEST_F(FactoryTest, SecondCallReturnsTheSameFactoryWithOneMoreReference)
{
    // Calls the exported entry point directly rather than going through module->factory(), so the
    // test sees what a second lookup by a host returns.
    auto getFactory = reinterpret_cast<PluginModule::FactoryFn>(module->symbol("GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    IPluginFactory* first = module->factory();
    // addRef returns the new count, so one less is the count before; the release restores it. For
    // example, a count of 1 makes addRef return 2, and before is 1.
    const uint32 before = first->addRef() - 1;
    first->release();
    IPluginFactory* again = getFactory();
    EXPECT_EQ(again, first);
    // getFactory added one reference, so this addRef must return before + 2; the two releases undo
    // both.
    EXPECT_EQ(first->addRef(), before + 2);
    first->release();
    again->release();
    // The module still holds its own reference, so the factory stays usable after the releases.
    EXPECT_EQ(first->countClasses(), 2);
}

TEST_F(FactoryTest, EntryUseCount)
{
    auto initDll = reinterpret_cast<PluginModule::ExitFn>(module->symbol("InitDll"));
    auto exitDll = reinterpret_cast<PluginModule::ExitFn>(module->symbol("ExitDll"));
    auto moduleExit = reinterpret_cast<PluginModule::ExitFn>(module->symbol("ModuleExit"));
    // The three calls move a use count that ModuleEntry left at 1; the sequence ends at 1 again so
    // that the fixture's unload still has a count to drop.
    ASSERT_TRUE(initDll && exitDll && moduleExit);
    // ModuleEntry ran once when the host loaded the module.
    EXPECT_TRUE(initDll());    // 2: no second run of the initialisers
    EXPECT_TRUE(exitDll());    // 1
    EXPECT_TRUE(exitDll());    // 0: terminators run
    EXPECT_FALSE(exitDll());   // would go below 0
    // With the count already at 0, ModuleExit is refused as well.
    EXPECT_FALSE(moduleExit());
    EXPECT_TRUE(initDll());    // 1 again, for the module's own unload
}

TEST_F(FactoryTest, ProcessorInstancesAre64ByteAligned)
{
    // Class 0 is the processor, per the class order checked above.
    TUID cid{};
    PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(0, &info), kResultOk);
    std::memcpy(cid, info.cid, sizeof(TUID));
    // Eight instances, so that one well-placed allocation cannot pass by chance.
    for (int i = 0; i < 8; ++i) {
        Vst::IComponent* component = nullptr;
        ASSERT_EQ(module->factory()->createInstance(cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component)),
                  kResultOk);
        // The start of the whole object (the vtable's offset-to-top, no type match needed).
        const void* object = dynamic_cast<const void*>(component);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 64, 0u);
        // Each instance is released before the next one is made.
        component->release();
    }
}

TEST_F(FactoryTest, UnknownClassIsRefused)
{
    TUID bogus{};
    void* obj = nullptr;
    // A refusal must also leave the out pointer null, so a caller never holds a value it would
    // release.
    EXPECT_NE(module->factory()->createInstance(bogus, Vst::IComponent::iid, &obj), kResultOk);
    EXPECT_EQ(obj, nullptr);
}
