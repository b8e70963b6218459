// The product's audio manager: identity, the module graph, hidden parameters, rates and the default preset.
#include "CombSynFX.h"
#include "QZ_AudioObject.h"
#include "QZ_Lfo.h"
#include "QZ_ProcessState.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Types.h"
#include "TraceCapture.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <string>
#include <vector>

// Builds the product's audio manager afresh in each case and checks what a host or an editor would
// find: its identity, the tree of modules, the parameter flags and the values a new instance
// starts with. The constructor alone settles the identity; initialize() builds the modules, so
// lookups of modules and parameters come after it. A module is found by the short code before the
// colon in its type name. For sound, the rate is written into the process state, reset() passes it
// to the modules, and then notes and blocks follow.
BOOST_AUTO_TEST_SUITE(zelquorinAudioMan)

namespace
{
// Follows the sibling links from the first child, so the names come in the order of the tree. A
// null parent gives an empty list, and a module that was not found shows up as a failed comparison
// instead of a crash.
std::vector<std::string> childNames(QZ_Tree* parent)
{
    std::vector<std::string> names;
    for (QZ_Tree* child = parent ? parent->getFirstChild() : nullptr; child; child = child->getNext())
        names.emplace_back(child->typeName());
    return names;
}
} // namespace

BOOST_AUTO_TEST_CASE(newInstance_carriesTheProductsIdentity)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    const QZ_ProcessDescription* d = man.getProcessDescription();
    BOOST_TEST(std::string(d->name) == "Zelquorin 1.2.1");
    BOOST_TEST(std::string(d->vendor) == "zavo");
    BOOST_TEST(std::string(d->productName) == "Zelquorin");
    BOOST_TEST(std::string(d->componentName) == "Zelquorin");
    BOOST_TEST(d->editorFlag == 0);
    // The version has one byte for each part: 1.2.1 is 0x01, 0x02, 0x01, or 0x10201.
    BOOST_TEST(d->pluginVersion == 0x10201);
    BOOST_TEST(man.getPluginID() == 0x64695A6Fu);
    BOOST_TEST(std::string(Zelquorin_AudioMan::versionText()) == "1.2.1");
}

BOOST_AUTO_TEST_CASE(initialise_buildsTheGraphInItsOrder)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    std::vector<std::string> main = childNames(man.getMainCircuit());
    // The parameter manager comes first; then the product's modules.
    BOOST_REQUIRE(main.size() == 4u);
    BOOST_TEST(main[1] == "LFOG: LFO");
    BOOST_TEST(main[2] == "VCC: VoiceCircuit");
    BOOST_TEST(main[3] == "FXU1: EffectUnit1");
    // The voice modules hang below the voice circuit and not in the main one, hence the second
    // walk from VCC.
    const std::vector<std::string> voice = childNames(man.findModule("VCC"));
    const std::vector<std::string> expected = {"ENV1: Envelope1",   "ENV2: Envelope2",   "VBR: Vibrator",
                                               "CSO1: CombSynOsc1", "CSO2: CombSynOsc2", "CSO3: CombSynOsc3",
                                               "VCA1: VoiceMix"};
    BOOST_TEST(voice == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(voicing_isPinnedAtOne)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    const QZ_ParameterInfo* voicing = man.findParameter("VCC", "Voicing");
    BOOST_REQUIRE(voicing);
    // Equal limits leave 1 as the one value in range, so neither a host nor a preset has another
    // to choose.
    BOOST_TEST(voicing->minValue == 1.0f);
    BOOST_TEST(voicing->maxValue == 1.0f);
    BOOST_TEST(voicing->defaultValue == 1.0f);
}

struct Hidden
{
    const char* module;
    const char* parameter;
};
std::ostream& operator<<(std::ostream& os, const Hidden& h)
{
    return os << h.module << " " << h.parameter;
}
const Hidden kHidden[] = {{"VCC", "PortaM"}, {"VCC", "Porta2"}, {"VCC", "PRange"}, {"VCC", "PB"},
                          {"VCC", "PBD"},    {"VCC", "Trsp"},   {"VCC", "FTun"},   {"VCA1", "PanDpt"}};

// Both bits of the mask 0xC must be clear and 0x100 set. A visible parameter such as the volume
// has 0xF, which contains both bits of the mask and lacks 0x100.
BOOST_DATA_TEST_CASE(hiddenParameters_areNeitherAutomatableNorSaved, boost::unit_test::data::make(kHidden), h)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    const QZ_ParameterInfo* info = man.findParameter(h.module, h.parameter);
    BOOST_REQUIRE(info);
    BOOST_TEST((info->flags & 0xC) == 0);
    BOOST_TEST((info->flags & 0x100) != 0);
}

BOOST_AUTO_TEST_CASE(visibleParameters_keepTheirFlags)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    const QZ_ParameterInfo* vol = man.findParameter("VCA1", "Vol");
    BOOST_REQUIRE(vol);
    BOOST_TEST(vol->flags == 0xF);
}

// With a foreign ID the component name and vendor stay, but the product's name and version are not
// filled in, and initialize() adds none of its three top modules.
BOOST_AUTO_TEST_CASE(anotherPluginID_buildsNoGraph)
{
    Zelquorin_AudioMan man(0x41424344);
    const QZ_ProcessDescription* d = man.getProcessDescription();
    BOOST_TEST(std::string(d->componentName) == "Zelquorin");
    BOOST_TEST(std::string(d->vendor) == "zavo");
    BOOST_TEST(std::string(d->name) != "Zelquorin 1.2.1");
    BOOST_TEST(d->pluginVersion != 0x10201);
    man.initialize();
    BOOST_TEST(man.findModule("LFOG") == nullptr);
    BOOST_TEST(man.findModule("VCC") == nullptr);
    BOOST_TEST(man.findModule("FXU1") == nullptr);
}

namespace
{
// The state holds the rate in five forms, as float, double and integer and as the time of one
// sample in two precisions. They are written together so that no reader sees an old rate, and
// reset() must follow for the modules to take it up.
void setRate(Zelquorin_AudioMan& man, float rate)
{
    QZ_ProcessState* s = man.getProcessState();
    s->sampleRate = rate;
    s->sampleTime = 1.0f / rate;
    s->sampleRateD = rate;
    s->secondsPerSample = 1.0 / rate;
    s->sampleRateInt = static_cast<std::int64_t>(rate);
}
} // namespace

// Modules are prepared before an adapter writes the rate; the first real rate must reach them.
BOOST_AUTO_TEST_CASE(theHostsRate_reachesTheModulesAtTheFirstReset)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    auto* lfo = man.findModule("LFOG");
    BOOST_REQUIRE(lfo);
    const auto* g = static_cast<const QZ_LfoGlobals*>(lfo->getGlobalData());
    // No rate has been written by the test yet; the coefficient divides by the rate, so a rate of
    // 0 would show up here as infinity or NaN.
    BOOST_TEST(std::isfinite(g->smoothing));
    setRate(man, 96000.0f);
    man.reset();
    // The coefficient for 40 Hz: at 96 kHz it is 2 * sin(0.002618), about 0.005236. It is read
    // through the pointer taken before the reset, so the globals must be updated in place.
    BOOST_TEST(g->smoothing == 2.0 * std::sin(2.0 * 3.14159265358979 * 40.0 / 96000.0),
               boost::test_tools::tolerance(1e-6));
    auto* fx = man.findModule("FXU1");
    BOOST_REQUIRE(fx);
    const auto* v = static_cast<const CombSynFXVoice*>(fx->getVoiceData(0));
    // The line has 2^17 samples at this rate, and its longest delay stays three samples short of
    // that.
    BOOST_TEST(v->size == 131072u);
    BOOST_TEST(v->line[0].maxLength == 131069.0f);
}

// A host may send its first note with its first block; it must sound.
BOOST_AUTO_TEST_CASE(aNoteQueuedBeforeTheFirstBlock_sounds)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    setRate(man, 44100.0f);
    man.reset();
    // Queued after the reset and before the first process() call, which is the order a host may
    // use.
    man.handleMidiEvent(0, 0, 60.0f, 100.0f, 0);
    std::vector<float> left(256), right(256);
    QZ_ProcessState* s = man.getProcessState();
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        s->blockLength = 256;
        s->outputs[0] = left.data();
        s->outputs[1] = right.data();
        man.process();
        for (float x : left)
            energy += static_cast<double>(x) * x;
    }
    // Sums the squares of the left channel over 40 * 256 = 10240 samples, about 0.23 s. The bound
    // equals an average level near 0.0003, enough to tell a note from silence.
    BOOST_TEST(energy > 1e-3);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(zelquorinDefaultPreset)

namespace
{
struct DefaultValue
{
    const char* module;
    const char* parameter;
    float value;
};

std::ostream& operator<<(std::ostream& out, const DefaultValue& c)
{
    return out << c.module << ":" << c.parameter;
}

constexpr float kEnvelope2 = 1000.0f; // stands for the index of the source "Envelope2"

// The first two oscillators mirror each other, panned fully left and right and detuned by 8 and
// -8, so a swapped module or a lost sign shows up.
const DefaultValue kDefaults[] = {
    {"CSO1", "Wave", 2},   {"CSO1", "Pan", -100}, {"CSO1", "Detn", 8},    {"CSO2", "Wave", 2},
    {"CSO2", "Pan", 100},  {"CSO2", "Detn", -8},  {"CSO3", "Wave", 6},    {"CSO3", "TneSrc", kEnvelope2},
    {"CSO3", "TneDpt", 100}, {"ENV1", "Atk", 1},  {"ENV1", "Dec", 71.5f}, {"VCA1", "Vol", 50},
    {"FXU1", "Mode", 3},   {"FXU1", "Mix", 37},   {"VCC", "Voicing", 1},
};
} // namespace

BOOST_DATA_TEST_CASE(newInstance_startsFromTheDefaultPreset, boost::unit_test::data::make(kDefaults), c)
{
    // Declared before the manager, so it outlives it and covers both its construction and its
    // destruction.
    TraceCapture trace;
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    const QZ_ParameterInfo* info = man.findParameter(c.module, c.parameter);
    BOOST_TEST_REQUIRE(info);
    // The text's source 11 is Envelope2 in its own source list; this build numbers it by name.
    const float expected = c.value == kEnvelope2 ? static_cast<float>(man.findModSource("Envelope2")) : c.value;
    // An exact comparison. The marker 1000 never gets here, as it has been replaced by the index
    // found by name.
    BOOST_TEST(man.getParameterValue(info->ParamID, false) == expected);
}

BOOST_AUTO_TEST_CASE(defaultPreset_skipsTheVibratorLinesItDoesNotHave)
{
    TraceCapture trace;
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    BOOST_TEST(!man.findParameter("VBR", "DMS2"));
    BOOST_TEST(!man.findParameter("VBR", "DMD2"));
    // Shows that the lookup in VBR works at all; without it the two missing parameters could just
    // mean a wrong module code.
    BOOST_TEST(man.findParameter("VBR", "DMS1"));
}

BOOST_AUTO_TEST_SUITE_END()
