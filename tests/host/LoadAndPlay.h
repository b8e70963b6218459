#pragma once
// A whole life of the bundle as a host gives it: load, play a note, take and restore the state,
// ask for the editor, unload. Tests that check what a load leaves behind run it.

#include "Vst3Host.h"

#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

inline void loadAndPlay(const std::string& bundle)
{
    using namespace Steinberg;
    vst3host::Module module(bundle);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const vst3host::ClassEntry* entry = module.firstAudioModule();
    BOOST_REQUIRE(entry);
    vst3host::Plugin plugin(module, *entry);
    BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
    BOOST_REQUIRE(plugin.prepare(vst3host::PluginSetup{}) == kResultOk);
    plugin.events.noteOn(0, 60, 0.8f);
    for (int block = 0; block < 20; ++block)
        plugin.process(512);
    std::vector<char> state;
    BOOST_TEST(plugin.getState(state) == kResultOk);
    BOOST_TEST(plugin.setState(state) == kResultOk);
    if (IPlugView* view = plugin.getController() ? plugin.getController()->createView("editor") : nullptr)
        view->release();
    plugin.shutdown();
}
