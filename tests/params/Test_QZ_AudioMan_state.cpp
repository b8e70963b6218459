// The audio manager's state: preparing and fetching it, applying host states and preset names.
#include "FakeEngine.h"

#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

// The audio manager's state travels as text through a prepare and a fetch step, and comes back in
// through setStateInfo(). The tests check the order of those calls, a state applied from inside
// another one, and how preset names are derived from and stored in the file parameter of the PCore
// module. NestingModule provokes the nested case from its parameter callback. Calls in the wrong
// order are expected to trace a message and still return something usable or null.
BOOST_AUTO_TEST_SUITE(audioManState)

namespace
{
// A module that applies a second state while the first one is being applied.
struct NestingModule : FakeModule
{
    NestingModule(QZ_AudioMan* manager) : FakeModule(manager, "NEST: Nest", {{makeRecord("Go", k_float, 0, 10, 0, kPF_alwaysNotify)}}) {}
    void parameterChanged(const int* port, float* value, float* rate) override
    {
        FakeModule::parameterChanged(port, value, rate);
        if (*value == 5.0f && !nested)
        {
            // Set before the inner call, so the callback cannot start another nested state from
            // within it. The flag is not reset, which means the module nests once in its lifetime.
            nested = true;
            const std::string inner = "#QZ=QZ_Plugin\n#defaults=no\n#cm=NEST\nGo=6\n";
            manager->setStateInfo(inner.c_str(), static_cast<int>(inner.size()) + 1, 0);
        }
    }
    bool nested = false;
};

struct StateFixture
{
    // The module must be added before build(), otherwise "Go" has no ID to look up.
    StateFixture()
    {
        nest = new NestingModule(&e.man);
        e.man.addModule(nest);
        e.build();
    }
    std::string presetName(int size = 64)
    {
        char out[64];
        // The buffer is filled with a visible character, so a name that is not terminated properly
        // shows up as trailing "#" signs. A size above 64 would overrun it.
        std::memset(out, '#', sizeof out);
        e.man.getPresetName(out, size);
        return out;
    }
    void storeFile(const std::string& text)
    {
        e.paraMan->setParameterValueComplex(e.idOf("PCore", "PFile"), text.c_str(), static_cast<int>(text.size()) + 1);
    }
    std::string storedFile()
    {
        return static_cast<const char*>(e.paraMan->getModuleValuePointer(e.idOf("PCore", "PFile")));
    }
    FakeEngine e;
    NestingModule* nest;
};
} // namespace

BOOST_FIXTURE_TEST_CASE(prepareTwice_thenFetchTwice, StateFixture)
{
    TraceLog log;
    const int first = e.man.prepareStateInfo(nullptr);
    BOOST_TEST(first > 0);
    BOOST_TEST(!log.contains("stateInfoCachePhase"));
    // Preparing again without a fetch is traced but allowed, and the newer state replaces the
    // older: the fetch below returns this size and this program line.
    const int size = e.man.prepareStateInfo("#pgm=Pad");
    BOOST_TEST(log.contains("stateInfoCachePhase not 0 during prepare"));
    int fetched = 0;
    const char* cache = e.man.fetchStateInfo(&fetched);
    BOOST_TEST(fetched == size);
    // Eight characters of program line and the line break that the manager appends.
    BOOST_TEST(std::string(cache, 9) == "#pgm=Pad\n");
    // The reported size leaves out the terminating null, which is nevertheless there.
    BOOST_TEST(cache[size] == '\0');
    log.clear();
    BOOST_TEST(e.man.fetchStateInfo(&fetched) == cache);
    BOOST_TEST(log.contains("stateInfoCachePhase not 1 during fetch"));
}

BOOST_FIXTURE_TEST_CASE(fetchBeforePrepare_isEmpty, StateFixture)
{
    TraceLog log;
    // Starts at -1 so that the expected 0 must have been written by the call.
    int size = -1;
    BOOST_TEST(e.man.fetchStateInfo(&size) == nullptr);
    BOOST_TEST(size == 0);
    BOOST_TEST(log.contains("stateInfoCachePhase not 1 during fetch"));
    BOOST_TEST(log.contains("stateInfoCache was empty during fetchStateInfo"));
}

BOOST_FIXTURE_TEST_CASE(setStateInfo_appliesAHostStateWithItsProgramLine, StateFixture)
{
    e.paraMan->setParameterValue(e.idOf("NEST", "Go"), 3, 44100, true);
    int size = 0;
    const char* state = e.man.getStateInfo(&size, false, "#pgm=Pad");
    // Copied at once, because the pointer leads into the manager's own memory and the calls below
    // may change it. The copy is passed on without counting a terminating null, unlike the literal
    // states in the other tests.
    const std::string copy(state, static_cast<std::size_t>(size));
    // Moves the value away from the saved 3, so the final check can tell that the state was
    // applied.
    e.paraMan->setParameterValue(e.idOf("NEST", "Go"), 1, 44100, true);
    e.man.setStateInfo(copy.data(), size, 0);
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("NEST", "Go"), false) == 3.0f);
}

BOOST_FIXTURE_TEST_CASE(setStateInfo_nestedIsTracedAndCompletes, StateFixture)
{
    TraceLog log;
    const std::string outer = "#QZ=QZ_Plugin\n#defaults=no\n#cm=NEST\nGo=5\n";
    e.man.setStateInfo(outer.c_str(), static_cast<int>(outer.size()) + 1, 0);
    BOOST_TEST(log.contains("ALERT: setStateInfo interrupts setStateInfo"));
    // Go=5 triggers the inner state, and its 6 is what remains when both are finished.
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("NEST", "Go"), false) == 6.0f);
    log.clear();
    // The module no longer nests, so a message now would mean that the first run had left its "in
    // progress" mark set.
    e.man.setStateInfo(outer.c_str(), static_cast<int>(outer.size()) + 1, 0);
    BOOST_TEST(!log.contains("ALERT: setStateInfo interrupts setStateInfo"));
}

BOOST_FIXTURE_TEST_CASE(loadDefaultState_reappliesTheCurrentState, StateFixture)
{
    e.paraMan->setParameterValue(e.idOf("NEST", "Go"), 7, 44100, true);
    storeFile("Warm.zqp");
    e.man.loadDefaultState();
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("NEST", "Go"), false) == 7.0f);
    // The file name must survive as well, not just the parameter values.
    BOOST_TEST(storedFile() == "Warm.zqp");
}

struct NameCase
{
    const char* stored;
    const char* name;
};
std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << "'" << c.stored << "'";
}

// One known extension is removed, from the end: "Bright Pad.zqp.fxp" keeps its ".zqp", and ".txt"
// stays. Carriage return and line feed turn into one underscore each. An empty name and names
// beginning with two dots, or a lone dot, give "initialize", while ".ab" is accepted.
const NameCase kNames[] = {
    {"Bright Pad.zqp", "Bright Pad"}, {"Bright Pad.zqp.fxp", "Bright Pad.zqp"}, {"", "initialize"},
    {".", "initialize"},              {"..", "initialize"},                     {"..x", "initialize"},
    {".ab", ".ab"},                   {"Pad\r\n<?x?>.zqp", "Pad__<?x?>"},       {"Lead.txt", "Lead.txt"},
};

BOOST_DATA_TEST_CASE(getPresetName_fromTheFileName, kNames, c)
{
    StateFixture f;
    f.storeFile(c.stored);
    BOOST_TEST(f.presetName() == c.name);
}

BOOST_FIXTURE_TEST_CASE(getPresetName_cutToTheOutputSize, StateFixture)
{
    storeFile("Bright Pad.zqp");
    // Six bytes hold five characters and the terminating null.
    BOOST_TEST(presetName(6) == "Brigh");
}

BOOST_FIXTURE_TEST_CASE(setPresetName_withoutKnownExtensionAndControlCharacters, StateFixture)
{
    e.man.setPresetName("Bass.nksf");
    BOOST_TEST(storedFile() == "Bass");
    e.man.setPresetName("Bass.txt");
    BOOST_TEST(storedFile() == "Bass.txt");
    e.man.setPresetName("Bass\nLine");
    BOOST_TEST(storedFile() == "Bass_Line");
    e.man.setPresetName(std::string(100, 'x').c_str());
    // 100 characters are cut to 63, which with the terminating null makes 64 bytes.
    BOOST_TEST(storedFile() == std::string(63, 'x'));
}

BOOST_FIXTURE_TEST_CASE(importStateInfo_isDeprecated, StateFixture)
{
    TraceLog log;
    // Null data with size 0 must be accepted; the trace is the one effect checked.
    e.man.importStateInfo(nullptr, 0, 0);
    BOOST_TEST(log.contains("Call to deprecated method QZ_AudioMan::importStateInfo()"));
}

BOOST_AUTO_TEST_SUITE_END()
