// The product's optimised loops against the plain scalar ones: renders of the phrase and the presets agree.
#include "CombSynOsc.h"
#include "NoteList.h"
#include "QZ_Lfo.h"
#include "QZ_PScriptRandom.h"
#include "QZ_SimpleVoiceMixer.h"
#include "Renderer.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderPlainLoops)

namespace
{
// Plain loops for one render, whatever the render throws.
struct PlainLoops
{
    PlainLoops()
    {
        CombSynOsc::usePlainLoops(true);
        QZ_SimpleVoiceMixer::usePlainLoops(true);
        QZ_Lfo::usePlainLoops(true);
    }
    ~PlainLoops()
    {
        CombSynOsc::usePlainLoops(false);
        QZ_SimpleVoiceMixer::usePlainLoops(false);
        QZ_Lfo::usePlainLoops(false);
    }
};

struct Case
{
    std::string name;
    std::string presetText;
    std::vector<NoteEvent> notes;
};
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The built-in phrase with the default sound and with every factory preset; sixteen voices of
// the default sound held together.
std::vector<Case> cases()
{
    std::vector<Case> all{{"default phrase", "", NoteList::defaultPhrase()}};
    std::vector<std::filesystem::path> presets;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZQ_FACTORY_PRESETS))
        if (entry.path().extension() == ".zqp")
            presets.push_back(entry.path());
    std::sort(presets.begin(), presets.end());
    for (const auto& p : presets)
        all.push_back({p.stem().string(), readText(p), NoteList::defaultPhrase()});
    Case held{"16 held voices", "#QZ=Zelquorin\n#cm=VCC\nVoices=2\n", {}};
    for (int v = 0; v < 16; ++v)
        held.notes.push_back({0.0, 36 + 3 * v, 100, 1.5});
    all.push_back(held);
    return all;
}

// Both renders start from the generators' states at load, as a fresh process would.
RenderResult render(const Case& c)
{
    QZ_PScriptRandom::state.store(0);
    QZ_PScriptRandom::step.store(0);
    RenderSettings settings;
    settings.tailSeconds = 0.5;
    settings.presetText = c.presetText;
    return renderNotes(c.notes, settings);
}
} // namespace

// The lane-parallel and shortened loops the product runs sound as the plain scalar ones do:
// the difference stays 90 dB under the signal (RMS against RMS), with the plain render
// sounding.
BOOST_DATA_TEST_CASE(productLoops_soundAsThePlainLoops, boost::unit_test::data::make(cases()), c)
{
    BOOST_TEST_REQUIRE(CombSynOsc::plainLoops() == false);
    BOOST_TEST_REQUIRE(QZ_SimpleVoiceMixer::plainLoops() == false);
    BOOST_TEST_REQUIRE(QZ_Lfo::plainLoops() == false);
    RenderResult reference;
    {
        PlainLoops plain;
        reference = render(c);
    }
    const RenderResult product = render(c);
    BOOST_TEST_REQUIRE(product.left.size() == reference.left.size());
    double signal = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < reference.left.size(); ++i)
    {
        signal += double(reference.left[i]) * reference.left[i] + double(reference.right[i]) * reference.right[i];
        const double dl = double(product.left[i]) - reference.left[i];
        const double dr = double(product.right[i]) - reference.right[i];
        difference += dl * dl + dr * dr;
    }
    const double frames = static_cast<double>(reference.left.size());
    BOOST_TEST(std::sqrt(signal / frames) > 1e-3, "the plain render sounds");
    const double decibels = difference == 0.0 ? -999.0 : 10.0 * std::log10(difference / signal);
    BOOST_TEST(decibels <= -90.0, c.name << ": " << decibels << " dB");
}

BOOST_AUTO_TEST_SUITE_END()
