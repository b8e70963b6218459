// What a host's terminal sees while it loads and plays the bundle: nothing, unless the user
// asks for the trace with ZELQUORIN_TRACE=1. Each case loads its own fresh copy of the bundle
// (the plug-in chooses where its trace goes once per load of its library), with the product's
// data folder, and does what a host does on load.
#include "DescriptorCapture.h"
#include "PrivateBundle.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"

#include <boost/test/unit_test.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
// Loads the bundle, plays a note, takes and restores its state and asks for its editor.
void loadAndPlay(const std::string& bundle)
{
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

struct Output
{
    std::string out, err;
};

Output outputOfALoad(const char* copyName, const char* trace)
{
    const std::string bundle = layOutPrivateBundle(ZQ_VST3_BUNDLE, copyName, ZQ_DATA_FOLDER);
    ScopedEnv traceSwitch("ZELQUORIN_TRACE", trace);
    DescriptorCapture out(1);
    DescriptorCapture err(2);
    loadAndPlay(bundle);
    return {out.text(), err.text()};
}
} // namespace

BOOST_AUTO_TEST_SUITE(quiet_load)

BOOST_AUTO_TEST_CASE(aLoad_writesNothingToStandardOutputOrError)
{
    const Output output = outputOfALoad("quiet", nullptr);
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err == "");
}

BOOST_AUTO_TEST_CASE(withTheTraceAskedFor_aLoadReportsItsLogFileOnStandardError)
{
    const Output output = outputOfALoad("traced", "1");
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err.find("/Desktop/Zelquorin.log \nno deskTopFile found \n") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
