// The memory a load makes resident, as a host loads the plug-in: the lines the audio thread
// writes sit in huge pages where the system offers them, go back with the plug-in, and
// instances that share the pages play as instances on their own.
#include "Vst3Host.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vst3host;

namespace
{
// Huge pages only where asked for: then the process's count is the chunks'. With "always" the
// kernel may give any anonymous memory (the heap) huge pages at any time.
bool hugePagesOnlyOnRequest()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(file, line);
    return line.find("[madvise]") != std::string::npos;
}

// AnonHugePages of this process, in KB.
long hugePageKilobytes()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("AnonHugePages:", 0) == 0)
            return std::stol(line.substr(14));
    return -1;
}

std::unique_ptr<Plugin> loadAt(Module& module, double rate)
{
    auto plugin = std::make_unique<Plugin>(module, *module.firstAudioModule());
    BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
    PluginSetup setup;
    setup.sampleRate = rate;
    setup.maxBlock = 256;
    setup.processMode = kRealtime;
    BOOST_REQUIRE(plugin->prepare(setup) == kResultOk);
    return plugin;
}

void playChord(Plugin& plugin)
{
    for (int pitch : {36, 48, 55, 60, 64, 67})
        plugin.events.noteOn(0, static_cast<Steinberg::int16>(pitch), 0.9f);
}

void render(Plugin& plugin, int blocks, std::vector<float>& out)
{
    for (int b = 0; b < blocks; ++b)
    {
        BOOST_REQUIRE(plugin.process(256) == kResultOk);
        out.insert(out.end(), plugin.output(0), plugin.output(0) + 256);
        out.insert(out.end(), plugin.output(1), plugin.output(1) + 256);
    }
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_load_memory)

// The oscillators' lines and the MIDI queue fill most of one 2 MB huge page; it is resident
// after the load and given back when the plug-in goes.
BOOST_AUTO_TEST_CASE(load_putsTheLinesInAHugePageThatGoesWithThePlugin)
{
    if (!hugePagesOnlyOnRequest() || hugePageKilobytes() < 0)
    {
        BOOST_TEST_MESSAGE("transparent huge pages not given on request alone here");
        return;
    }
    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const long before = hugePageKilobytes();
    auto plugin = loadAt(module, 48000.0);
    const long loaded = hugePageKilobytes();
    // The kernel may have no free huge page at hand: then small pages serve, as before.
    if (loaded == before)
        BOOST_TEST_MESSAGE("no huge page was free: the chunk has small pages");
    else
        BOOST_TEST(loaded >= before + 2048);
    playChord(*plugin);
    std::vector<float> out;
    render(*plugin, 8, out);
    double peak = 0.0;
    for (float v : out)
    {
        BOOST_REQUIRE(std::isfinite(v));
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    BOOST_TEST(peak > 1e-3);
    plugin.reset();
    BOOST_TEST(hugePageKilobytes() <= before);
}

// Two instances loaded one after the other (their blocks may share chunks), the first one
// removed while the second plays: the second plays sample for sample as an instance loaded
// alone.
BOOST_AUTO_TEST_CASE(secondInstance_playsAsAloneWhenTheFirstGoes)
{
    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    std::vector<float> alone;
    {
        auto plugin = loadAt(module, 48000.0);
        playChord(*plugin);
        render(*plugin, 24, alone);
    }
    auto first = loadAt(module, 48000.0);
    auto second = loadAt(module, 48000.0);
    playChord(*second);
    std::vector<float> secondOut;
    render(*second, 12, secondOut);
    first.reset();
    render(*second, 12, secondOut);
    BOOST_REQUIRE(secondOut.size() == alone.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < alone.size(); ++i)
        differing += secondOut[i] != alone[i];
    BOOST_TEST(differing == 0u);
}

BOOST_AUTO_TEST_SUITE_END()
