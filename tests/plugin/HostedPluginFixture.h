// The set-up every host test starts from, as a host does on opening a project: the
// built bundle's module loaded, an instance made from it, set up, activated and given a
// runner for its blocks.
#pragma once

#include "HostDriving.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

// A fixture with the module loaded and, unless a test makes its own, one instance of it.
class HostedPluginTest : public ::testing::Test
{
protected:
    explicit HostedPluginTest(bool withInstance = true) : withInstance_(withInstance) {}

    void SetUp() override
    {
        module = PluginModule::load(defaultBundlePath(), error);
        ASSERT_TRUE(module) << error;
        if (withInstance_) {
            plugin = HostedPlugin::create(*module, error);
            ASSERT_TRUE(plugin) << error;
        }
    }

    // Another instance of the loaded module.
    std::unique_ptr<HostedPlugin> instance()
    {
        auto made = HostedPlugin::create(*module, error);
        EXPECT_TRUE(made) << error;
        return made;
    }

    // Set up at `rate` for blocks of up to `maxBlock` samples, activated, with a runner
    // that tells the rate in its process context.
    static std::unique_ptr<ProcessRunner> start(HostedPlugin& instance, double rate, int maxBlock)
    {
        EXPECT_EQ(instance.setup(rate, maxBlock), Steinberg::kResultOk);
        EXPECT_EQ(instance.activate(true), Steinberg::kResultOk);
        auto runner = std::make_unique<ProcessRunner>(instance, maxBlock);
        runner->context().sampleRate = rate;
        return runner;
    }

    std::string error;
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<HostedPlugin> plugin;

private:
    bool withInstance_;
};

// A fresh instance of the built bundle playing at `rate` in blocks of up to `maxBlock`
// samples, at a global oversampling factor (0: as the instance starts), with `settings`
// (plain values) sent in a block without samples before the first audio, as a host sends
// a project's automation before it plays. Deactivated when it goes.
struct PlayingInstance
{
    PlayingInstance(double rate, int maxBlock, int oversampling = 0,
                    const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& settings = {})
    {
        std::string error;
        loaded = loadDefaultPlugin(error);
        EXPECT_TRUE(loaded.plugin) << error;
        if (!loaded.plugin)
            return;
        HostedPlugin& plugin = *loaded.plugin;
        EXPECT_EQ(plugin.setup(rate, maxBlock), Steinberg::kResultOk);
        if (oversampling > 0) {
            EXPECT_EQ(configureOversampling(plugin, oversampling, 1), Steinberg::kResultOk);
        }
        EXPECT_EQ(plugin.activate(true), Steinberg::kResultOk);
        runner = std::make_unique<ProcessRunner>(plugin, maxBlock);
        runner->context().sampleRate = rate;
        if (!settings.empty()) {
            setPlain(*runner, settings);
            EXPECT_EQ(runner->process(nullptr, nullptr, nullptr, nullptr, 0), Steinberg::kResultOk);
        }
    }
    ~PlayingInstance()
    {
        if (loaded.plugin)
            loaded.plugin->activate(false);
    }
    PlayingInstance(const PlayingInstance&) = delete;
    PlayingInstance& operator=(const PlayingInstance&) = delete;

    explicit operator bool() const { return runner != nullptr; }

    LoadedPlugin loaded;
    std::unique_ptr<ProcessRunner> runner;
};

}   // namespace radiruzadir::vadorudeda::testhost
