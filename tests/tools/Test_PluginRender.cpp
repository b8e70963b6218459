// The renderer's host path: the built VST 3 bundle loaded and played as a host does.
#include "PluginRenderer.h"
#include "PrivateBundle.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
std::vector<NoteEvent> phrase()
{
    return {{0.0, 60, 100, 0.2}, {0.05, 64, 90, 0.2}, {0.1, 67, 80, 0.3}};
}

PluginRenderSettings settings()
{
    PluginRenderSettings s;
    s.bundle = privateBundle(ZQ_VST3_BUNDLE);
    s.sampleRate = 44100;
    s.blockSize = 128;
    s.tailSeconds = 0.3;
    return s;
}

bool sounds(const PluginRenderResult& r)
{
    float peak = 0.0f;
    for (float v : r.left)
    {
        if (!std::isfinite(v))
            return false;
        peak = std::max(peak, std::fabs(v));
    }
    return peak > 1e-3f;
}
} // namespace

BOOST_AUTO_TEST_SUITE(plugin_render)

BOOST_AUTO_TEST_CASE(theBundle_rendersTheNotesThroughItsVst3Interface)
{
    const PluginRenderResult r = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_TEST(r.name == "Zelquorin");
    BOOST_TEST(r.vendor == "zavo");
    BOOST_TEST(r.left.size() == static_cast<std::size_t>(std::ceil(0.7 * 44100)));
    BOOST_TEST(sounds(r));
    // What the plug-in keeps goes to the user's folders; the data folder beside the library it
    // was loaded from is only read.
    namespace fs = std::filesystem;
    const fs::path data = fs::path(settings().bundle) / "Contents/x86_64-linux/Zelquorin.data";
    const char* base = std::getenv("ZELQUORIN_BASE");
    BOOST_TEST_REQUIRE(base, "the tests run with ZELQUORIN_BASE set (tools/run_isolated.sh)");
    BOOST_TEST(fs::exists(fs::path(base) / "zavo/Support"));
    for (const auto& entry : fs::recursive_directory_iterator(data))
        BOOST_TEST(entry.path().filename() == "Data", "written into the data folder: " << entry.path());
}

BOOST_AUTO_TEST_CASE(theSameInput_rendersBitIdentical)
{
    const PluginRenderResult a = renderThroughPlugin(phrase(), settings());
    const PluginRenderResult b = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST((a.left == b.left && a.right == b.right));
}

BOOST_AUTO_TEST_CASE(multiCore_rendersBitIdenticalToo)
{
    const unsigned id = zelquorinMultiCoreParameterId();
    BOOST_REQUIRE(id >= 100000u);
    PluginRenderSettings s = settings();
    s.parameters = {{id, 1.0, 0.0}};
    const PluginRenderResult a = renderThroughPlugin(phrase(), s);
    const PluginRenderResult b = renderThroughPlugin(phrase(), s);
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST(sounds(a));
    BOOST_TEST((a.left == b.left && a.right == b.right));
}

BOOST_AUTO_TEST_CASE(aSavedState_rendersTheSameWhenLoadedBack)
{
    PluginRenderSettings first = settings();
    first.state = presetTextAsState("#QZ=Zelquorin\n#cm=FXU1\nMix=0.00\n");
    first.saveState = true;
    const PluginRenderResult saved = renderThroughPlugin(phrase(), first);
    BOOST_TEST_REQUIRE(saved.error.empty(), saved.error);
    BOOST_REQUIRE(saved.savedState.size() > 8u);
    PluginRenderSettings again = settings();
    again.state = saved.savedState;
    const PluginRenderResult loaded = renderThroughPlugin(phrase(), again);
    BOOST_TEST_REQUIRE(loaded.error.empty(), loaded.error);
    BOOST_TEST((loaded.left == saved.left && loaded.right == saved.right));
}

BOOST_AUTO_TEST_CASE(parameterChanges_reachThePlugin)
{
    PluginRenderSettings changed = settings();
    changed.parameters = {{0, 1.0, 0.0}, {1, 0.0, 0.1}};
    const PluginRenderResult a = renderThroughPlugin(phrase(), changed);
    const PluginRenderResult b = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST(a.left != b.left);
}

BOOST_AUTO_TEST_CASE(aPresetText_reachesThePluginThroughSetState)
{
    PluginRenderSettings dry = settings();
    dry.state = presetTextAsState("#QZ=Zelquorin\n#cm=FXU1\nMix=0.00\n");
    const PluginRenderResult a = renderThroughPlugin(phrase(), dry);
    const PluginRenderResult b = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST(sounds(a));
    BOOST_TEST(a.left != b.left);
}

BOOST_AUTO_TEST_CASE(aBundleThatCannotLoad_isRefusedWithAMessage)
{
    PluginRenderSettings s = settings();
    s.bundle = "/no/such/Instrument.vst3";
    const PluginRenderResult r = renderThroughPlugin(phrase(), s);
    BOOST_TEST(r.error.rfind("cannot load plug-in \"/no/such/Instrument.vst3\": cannot load", 0) == 0u);
    BOOST_TEST(r.left.empty());
}

BOOST_AUTO_TEST_SUITE_END()
