// Parameter key words: reading through property paths, refused paths and splitting paths.
#include "ServicesTestSupport.h"
#include "TraceCapture.h"

#include "ParamKeyWords.h"
#include "QZM_ObjectProperty.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <sstream>
#include <string>

// These tests drive the parameter key words against a small fake engine whose module and parameter
// values are known in advance. Two routes are covered: a path resolved into an accessor, which
// joins a list and is read or written later through its index values, and direct calls that take
// the path again for a read, a write or a method. The table-driven cases build a fresh KeyFixture
// per row, so neither accessors nor changed values carry over from one row to the next. Error
// texts are checked by capturing the trace around the call and filtering it with errorLines.
BOOST_AUTO_TEST_SUITE(paramKeyWords)

namespace
{
// The lines the key words address to the user (their errors), out of everything traced.
std::string errorLines(const TraceCapture& trace)
{
    // rfind with position 0 is a prefix test: a line that merely contains "ERROR" further along is
    // dropped. getline strips the line break and the loop puts it back, which is why the expected
    // texts in the tables end with a newline.
    std::istringstream lines(trace.text());
    std::string errors;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ERROR", 0) == 0 || line.rfind("Couldn't", 0) == 0)
            errors += line + "\n";
    return errors;
}

// Answers every method path with an accessor of its own.
class MethodModule : public FakeModule
{
  public:
    // The module has an empty parameter list, so it takes part in method paths without adding
    // parameters.
    MethodModule(QZ_AudioMan* manager, const char* name) : FakeModule(manager, name, {}) {}
    QZM_ObjectAccessor* createMethodAccessor(const char (*)[32], int numParts) override
    {
        // Kept so that a test can see how many path parts reached the module; -1 means it was not
        // asked.
        parts = numParts;
        return new QZ_AudioObjectMethod;
    }
    int parts = -1;
};

// Modules Osc1..Osc3, each with Gain (0..2), Voices (integer), Level (meter), Hidden, and
// the sub-parameters "Env1 Att1" .. "Env2 Att2".
struct KeyFixture
{
    // The order matters: the modules are added before build(), and the gains are set afterwards,
    // once parameter IDs can be looked up. The key words object is fetched from the parameter
    // manager rather than created here, so the fixture does not delete it.
    KeyFixture()
    {
        // Paths in the tests use the text after the colon, such as Osc1. The shared stem with a
        // running number is what lets "Osc@" address the three modules as one array.
        static const char* const kNames[3] = {"OSC1: Osc1", "OSC2: Osc2", "OSC3: Osc3"};
        for (int m = 0; m < 3; ++m)
            osc[m] = e.addModule(
                kNames[m],
                {named("Gain", "Gain", k_float, 0, 2, 0), named("Voices", "Voices", k_integer, 1, 8, 1),
                 named("Level", "Level", k_meter, 0, 1, 0), named("Hid", "Hidden", k_float, 0, 1, 0, 0x100),
                 named("E1A1", "Env1 Att1", k_float, 0, 9, 1), named("E1A2", "Env1 Att2", k_float, 0, 9, 2),
                 named("E2A1", "Env2 Att1", k_float, 0, 9, 3), named("E2A2", "Env2 Att2", k_float, 0, 9, 4)});
        // Syn1 has to be added before Syn2, because the method test expects the first module of
        // the array to create the accessor.
        syn1 = new MethodModule(&e.man, "SYN1: Syn1");
        e.man.addModule(syn1);
        e.man.addModule(new MethodModule(&e.man, "SYN2: Syn2"));
        e.build();
        // Gives the gains 0.25, 0.5 and 0.75, so a value read back tells which oscillator
        // answered.
        for (int m = 0; m < 3; ++m)
            e.paraMan->setParameterValue(gain(m), 0.25f * static_cast<float>(m + 1), 44100.0f, true);
        keys = e.paraMan->getKeyWords();
    }
    // Gain is first in the parameter list, so the module's offset is Gain's own ID. The others
    // follow in list order: gain(0) + 3 is Osc1's Hidden.
    int gain(int m) { return osc[m]->getParameterOffset(); }
    float value(int id) { return e.paraMan->getParameterValue(id, false); }

    FakeEngine e;
    FakeModule* osc[3];
    MethodModule* syn1;
    ParamKeyWords* keys;
};

struct ReadRow
{
    const char* path;
    // The three indexes go with the position of a part in the path, not with the count of "@"
    // signs. In "Osc1.Env1.Att@" the number for Att is index2, although index1 has nothing to
    // fill.
    int index0;
    int index1;
    int index2;
    // "gain1": the value of Osc1's Gain; "id": Osc1 Gain's ParamID; "modules", "params": the
    // counts; "module2": Osc2's module index; otherwise the number in value.
    const char* expect;
    // Used when expect is empty; the named expectations replace it with a number taken from the
    // running engine.
    float value;
    // 1 in the rows for integer results (IDs, counts, type, Voices, active), 0 for the float ones.
    int valueType;
};
// Boost prints the sample of a failing data test, so the row needs a stream operator. The indexes
// are part of it because several rows share one path.
std::ostream& operator<<(std::ostream& os, const ReadRow& r)
{
    return os << r.path << "[" << r.index0 << "," << r.index1 << "," << r.index2 << "]";
}
// Module and sub-parameter numbers count from one: "Osc@.Gain" with 2 reads Osc2's 0.5, with 0 it
// reads the first module, and with 4, past the three modules, it reads 0. "Env@.Att@" with 2 and 1
// is Env2 Att1, which is 3. "Parameter@" counts from zero, so 8 is already past the last of Osc1's
// eight parameters and reads 0.
const ReadRow kReads[] = {
    {"Osc1.Gain", 0, 0, 0, "", 0.25f, 0},
    {"Osc1.Gain.max", 0, 0, 0, "", 2.0f, 0},
    {"Osc1.Gain.min", 0, 0, 0, "", 0.0f, 0},
    {"Osc1.Gain.id", 0, 0, 0, "id", 0, 1},
    {"Osc1.Gain.type", 0, 0, 0, "", 1.0f, 1},
    {"Osc1.Voices", 0, 0, 0, "", 1.0f, 1},
    {"Osc1.Level", 0, 0, 0, "", 0.0f, 0},
    {"Osc@.Gain", 2, 0, 0, "", 0.5f, 0},
    {"Osc@.Gain", 0, 0, 0, "", 0.25f, 0},
    {"Osc@.Gain", 3, 0, 0, "", 0.75f, 0},
    {"Osc@.Gain", 4, 0, 0, "", 0.0f, 0},
    {"Osc1.Env@.Att@", 0, 2, 2, "", 4.0f, 0},
    {"Osc1.Env@.Att@", 0, 2, 1, "", 3.0f, 0},
    {"Osc1.Env@.Att@", 0, 3, 1, "", 0.0f, 0},
    {"Osc1.Env1.Att@", 0, 0, 2, "", 2.0f, 0},
    {"Osc1.Env@.Att1", 0, 2, 0, "", 3.0f, 0},
    {"Osc1.Env@.Att@.max", 0, 1, 1, "", 9.0f, 0},
    {"Osc1.Parameter@", 0, 0, 0, "gain1", 0, 0},
    {"Osc1.Parameter@", 0, 8, 0, "", 0.0f, 0},
    {"Osc1.Parameter@.max", 0, 0, 0, "", 2.0f, 0},
    {"Global.Parameter@", 0, -1, 0, "gain1", 0, 0},
    {"Global.numModules", 0, 0, 0, "modules", 0, 1},
    {"Global.numParameters", 0, 0, 0, "params", 0, 1},
    {"Module@.id", -2, 0, 0, "module2", 0, 1},
    {"Module@.numParameters", -2, 0, 0, "", 8.0f, 1},
    {"Module@.id", -1, 0, 0, "", 0.0f, 1},
    {"Osc2.id", 0, 0, 0, "module2", 0, 1},
    {"Osc1.active", 0, 0, 0, "", 1.0f, 1},
};
} // namespace

// Index values -1 and -2 in the rows stand for "Osc1 Gain's ParamID", "Osc2's module index"
// and "the module count"; they depend on the table.
BOOST_DATA_TEST_CASE(resolveProperty_readsThroughThePath, boost::unit_test::data::make(kReads), row)
{
    KeyFixture f;
    const int osc2 = f.osc[1]->getModuleIndex();
    QZM_ObjectProperty* p = f.keys->resolveProperty(row.path);
    // p is dereferenced from here on, so a failed resolve has to end the case instead of just
    // being recorded.
    BOOST_REQUIRE(p);
    // The indexes are filled in after resolving, since the accessor applies them at the time of
    // the read. The placeholders can be replaced only now, because module index and module count
    // come from the built engine.
    p->indexValues[0] = static_cast<std::int16_t>(row.index0 == -2   ? osc2
                                                  : row.index0 == -1 ? f.e.man.getNumModules()
                                                                     : row.index0);
    p->indexValues[1] = static_cast<std::int16_t>(row.index1 == -1 ? f.gain(0) : row.index1);
    p->indexValues[2] = static_cast<std::int16_t>(row.index2);
    const std::string expect = row.expect;
    float expected = row.value;
    if (expect == "gain1")
        expected = 0.25f;
    else if (expect == "id")
        expected = static_cast<float>(f.gain(0));
    else if (expect == "modules")
        expected = static_cast<float>(f.e.man.getNumModules());
    else if (expect == "params")
        expected = static_cast<float>(f.e.paraMan->getParameterCount());
    else if (expect == "module2")
        expected = static_cast<float>(osc2);
    // Exact comparison works because the expected values are quarters or whole numbers, which a
    // float holds exactly.
    BOOST_TEST(p->getFloat() == expected);
    // The integer read drops the fraction, so Osc3's gain of 0.75 has to come back as 0.
    BOOST_TEST(p->getInt() == static_cast<int>(expected));
    BOOST_TEST(p->valueType == row.valueType);
    // The accessor resolved last is the head of the list.
    BOOST_TEST(f.keys->getAccessors() == p);
}

namespace
{
// The last two rows sit one beyond the limits that splitPath_boundsPartsAndCount checks from both
// sides: eight parts and 31 characters per part.
const char* const kUnresolved[] = {
    "Osc1",                                  // nothing addressed
    "Osc1.Nothing",                          // no such parameter
    "Nowhere.Gain",                          // no such module
    "Nowhere@.Gain",                         // no module of the array
    "Osc@.Nothing@",                         // no numbered instance
    "Module@.Gain",                          // a name needs a module chosen when compiling
    "Module@.Env.Att.max",                   // no sub-parameters of Module[]
    "Osc1.Parameter@.Att.max",               // nor of Parameter[]
    "Osc1.Env1.Att1.bogus",                  // unknown field word
    "Osc1.Parameter@.bogus",                 // unknown field of Parameter[]
    "Osc1.Env3.Att1",                        // no such sub-parameter
    "Global.Parameter@.bogus",               // unknown field of a direct access
    "Global.Something",                      // "Global" is no module here
    "a.b.c.d.e.f.g.h.i",                     // nine parts
    "Osc1.ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", // a 32-character part
};
} // namespace

BOOST_DATA_TEST_CASE(resolveProperty_refusesPathsThatAddressNothing,
                     boost::unit_test::data::make(kUnresolved), path)
{
    KeyFixture f;
    BOOST_TEST(f.keys->resolveProperty(path) == nullptr);
    // A refused path must not leave a half-built accessor behind. The list can be compared with
    // null because the fixture is new and has resolved nothing else.
    BOOST_TEST(f.keys->getAccessors() == nullptr);
}

BOOST_AUTO_TEST_CASE(splitPath_boundsPartsAndCount)
{
    KeyFixture f;
    TraceCapture trace;
    BOOST_TEST(f.keys->splitPath("a.b.c.d.e.f.g.h") == 8);
    // Parts are numbered from zero, so the eighth one is part 7.
    BOOST_TEST(std::string(f.keys->part(7)) == "h");
    BOOST_TEST(!trace.contains("Eeeek"));
    BOOST_TEST(f.keys->splitPath("a.b.c.d.e.f.g.h.i.j") == -1);
    // The whole trace is compared, not just searched: a path with ten parts, two too many, still
    // yields a single message.
    BOOST_TEST(trace.text() ==
               "Eeeek, more than 7 dots in an Object. That doesn't work here/n\n"); // traced once
    // The "h" of the earlier, valid path must be gone, so that nobody reads a stale part after a
    // refusal.
    BOOST_TEST(std::string(f.keys->part(7)).empty());
    // 31 characters and the terminating null fill a 32-byte part, the size createMethodAccessor
    // takes; one more character makes the split fail.
    const std::string longest(31, 'x');
    BOOST_TEST(f.keys->splitPath(("Osc1." + longest).c_str()) == 2);
    BOOST_TEST(std::string(f.keys->part(1)) == longest);
    BOOST_TEST(f.keys->splitPath(("Osc1." + longest + "y").c_str()) == -1);
}

BOOST_AUTO_TEST_CASE(resolveProperty_tracesWhatItFound)
{
    KeyFixture f;
    TraceCapture trace;
    BOOST_REQUIRE(f.keys->resolveProperty("Osc@.Env@.Att@"));
    BOOST_TEST(trace.contains("found Object Array: Osc@"));
    BOOST_TEST(trace.contains("Osc@.Env@.Att@ must be subparametized"));
    // The figures fit the fixture: Env2 Att1 lies two parameters after Env1 Att1, Att2 lies one
    // after Att1, and three modules match Osc@.
    BOOST_TEST(trace.contains("found 2 x Env1 Att1, striding 2 [2 x 1], in 3 * Osc@"));
}

BOOST_AUTO_TEST_CASE(accessor_writesOnlyTheValueOfWritableParameters)
{
    KeyFixture f;
    QZM_ObjectProperty* gain = f.keys->resolveProperty("Osc1.Gain");
    QZM_ObjectProperty* max = f.keys->resolveProperty("Osc1.Gain.max");
    QZM_ObjectProperty* level = f.keys->resolveProperty("Osc1.Level");
    QZM_ObjectProperty* hidden = f.keys->resolveProperty("Osc1.Hidden");
    QZM_ObjectProperty* voices = f.keys->resolveProperty("Osc@.Voices");
    // Parameters that cannot be written still resolve. It is the write that is ignored later, so a
    // null check does not tell whether a parameter is writable.
    BOOST_REQUIRE(gain && max && level && hidden && voices);
    TraceCapture trace;
    gain->setFloat(1.5f);
    BOOST_TEST(f.value(f.gain(0)) == 1.5f);
    BOOST_TEST(trace.contains("setting Parameter " + std::to_string(f.gain(0)) + " (Gain) to 1.50"));
    // The write to a field is dropped without an error, and the maximum stays at 2.
    max->setFloat(5.0f);
    BOOST_TEST(max->getFloat() == 2.0f);
    level->setFloat(0.5f);
    BOOST_TEST(level->getFloat() == 0.0f);
    hidden->setFloat(0.5f);
    // Read through the parameter manager by ID, so the check does not rely on the accessor under
    // test.
    BOOST_TEST(f.value(f.gain(0) + 3) == 0.0f);
    // Module numbers count from one, so 3 steers Osc3, which is osc[2]; intValue(1) is Voices, the
    // second parameter in its list.
    voices->indexValues[0] = 3;
    voices->setInt(6);
    BOOST_TEST(f.osc[2]->intValue(1) == 6);
    voices->indexValues[0] = 9;
    voices->setInt(7); // no module: nothing written
    BOOST_TEST(voices->getInt() == 0);
}

BOOST_AUTO_TEST_CASE(accessor_leavesLockedParametersAlone)
{
    KeyFixture f;
    QZM_ObjectProperty* gain = f.keys->resolveProperty("Osc1.Gain");
    BOOST_REQUIRE(gain);
    // The lock command takes the parameter ID as decimal text.
    f.e.paraMan->receiveCom("lock Parameter", std::to_string(f.gain(0)).c_str());
    gain->setFloat(1.5f);
    BOOST_TEST(f.value(f.gain(0)) == 0.25f);
    // True is returned although the locked value stays at 0.25, so the result does not say that
    // something was written.
    BOOST_TEST(f.keys->writeProperty("Osc1.Gain", 1.75f));
    BOOST_TEST(f.value(f.gain(0)) == 0.25f);
    f.e.paraMan->receiveCom("unlock Parameter", std::to_string(f.gain(0)).c_str());
    // The accessor resolved before the lock works again, which shows that the lock is looked up at
    // write time and not stored when resolving.
    gain->setFloat(1.5f);
    BOOST_TEST(f.value(f.gain(0)) == 1.5f);
}

BOOST_AUTO_TEST_CASE(clear_deletesTheAccessorsOfALoad)
{
    KeyFixture f;
    BOOST_REQUIRE(f.keys->resolveProperty("Osc1.Gain"));
    BOOST_REQUIRE(f.keys->resolveProperty("Global.numModules"));
    // Two resolved paths make a list of two, so the head must have a successor. Without this
    // check, clear() might be tested on a single accessor.
    BOOST_TEST(f.keys->getAccessors()->next != nullptr);
    f.keys->clear();
    BOOST_TEST(f.keys->getAccessors() == nullptr);
    BOOST_TEST(f.keys->getReadPosition() == 0);
    // The key words and the parameter manager share one read position: what is set here is seen
    // there.
    f.keys->setReadPosition(17);
    BOOST_TEST(f.e.paraMan->getPresetReadPosition() == 17);
}

BOOST_AUTO_TEST_CASE(resolveMethod_asksTheFirstModuleAndCollectsTheArray)
{
    KeyFixture f;
    TraceCapture trace;
    QZ_AudioObjectMethod* method = f.keys->resolveMethod("Syn@.play.now");
    BOOST_REQUIRE(method);
    // Syn1 creates the accessor and Syn2 is added to it, so one accessor stands for both modules.
    BOOST_TEST(method->numModules == 2);
    // "Syn@.play.now" has three parts, but the module is handed two: the part that names the
    // module is not counted.
    BOOST_TEST(f.syn1->parts == 2);
    BOOST_TEST(trace.contains("Adding to QZ_AudioObjectMethod: 'SYN2: Syn2'"));
    BOOST_TEST(f.keys->getAccessors() == method);
    BOOST_TEST(f.keys->resolveMethod("Osc1.play") == nullptr); // the fake oscillators have none
    BOOST_TEST(f.keys->resolveMethod("Nowhere.play") == nullptr);
}

namespace
{
struct DirectReadRow
{
    const char* path;
    bool ok;
    float value; // NaN: Osc1 Gain's ParamID
    const char* printed;
};
std::ostream& operator<<(std::ostream& os, const DirectReadRow& r)
{
    return os << r.path;
}
// A true result does not prove that the path was found: "Osc1.Nothing", "Osc1.Gain.bogus" and
// "Nowhere.Gain" answer true with 1, and just the first of them traces an error. Rows with false
// expect -7, the value the test puts into out beforehand, so a failed read must leave the output
// untouched.
const DirectReadRow kDirectReads[] = {
    {"Osc1.Gain", true, 0.25f, ""},
    {"Osc1.Gain.max", true, 2.0f, ""},
    {"Osc1.Gain.type", true, 1.0f, ""},
    {"Osc1.Voices.isModSource", true, 0.0f, ""},
    {"Osc1.NumParameters", true, 8.0f, ""},
    {"Osc1.Level", true, 0.0f, ""},
    {"Osc1.Nothing", true, 1.0f, "Couldn't find ParameterID\n"},
    {"Osc1.Gain.bogus", true, 1.0f, ""},
    {"Osc1.Parameter0", false, -7.0f, ""},
    {"Nowhere.Gain", true, 1.0f, ""},
    {"Modulator.count", true, 5.0f, ""},
    {"Modulator.PitchWheel", true, 2.0f, ""},
    {"Modulator.xyz", false, -7.0f, "ERROR: No Modulator with that name: xyz\n"},
    {"a.b.c.d.e.f.g.h.i", false, -7.0f, ""},
};
} // namespace

BOOST_DATA_TEST_CASE(readProperty_answersByPathAndTracesErrors, boost::unit_test::data::make(kDirectReads),
                     row)
{
    KeyFixture f;
    float out = -7.0f;
    // Capturing starts after the fixture is built, so messages from building the engine do not mix
    // with those of the read.
    TraceCapture trace;
    const bool ok = f.keys->readProperty(row.path, &out);
    BOOST_TEST(errorLines(trace) == row.printed);
    BOOST_TEST(ok == row.ok);
    BOOST_TEST(out == row.value);
}

BOOST_AUTO_TEST_CASE(readProperty_namesParametersByNumber)
{
    KeyFixture f;
    float out = 0.0f;
    // The number is an engine-wide parameter ID, not a position in the named module: the path says
    // Osc2 but carries the ID of Osc1's Gain, and the answer is Osc1's 0.25.
    const std::string path = "Osc2.Parameter" + std::to_string(f.gain(0));
    BOOST_TEST(f.keys->readProperty(path.c_str(), &out));
    BOOST_TEST(out == 0.25f);
    BOOST_TEST(f.keys->readProperty("Osc2.id", &out));
    BOOST_TEST(out == static_cast<float>(f.osc[1]->getModuleIndex()));
}

namespace
{
struct DirectWriteRow
{
    const char* path;
    bool ok;
    const char* printed;
};
std::ostream& operator<<(std::ostream& os, const DirectWriteRow& r)
{
    return os << r.path;
}
// As with reading, true does not mean that a value was stored: unknown modules, unknown parameters
// and the max field return true as well. Of these rows, "Osc1.Voices" alone changes a checked
// value.
const DirectWriteRow kDirectWrites[] = {
    {"Osc1.Voices", true, ""},
    {"Nowhere.Gain", true, ""},
    {"Osc1.Nothing", true, "ERROR: Can't find writable Parameter Nothing in Module Osc1\n"},
    {"Osc1.Level", false, "ERROR: Can't write numerical value to  Osc1.Level\n"},
    {"Osc1.Gain.max", true, "ERROR: Can't write to Osc1.Gain.max\n"},
    {"Osc1.Parameter0", false, ""},
};
} // namespace

BOOST_DATA_TEST_CASE(writeProperty_writesByPathAndTracesErrors, boost::unit_test::data::make(kDirectWrites),
                     row)
{
    KeyFixture f;
    TraceCapture trace;
    // 5.75 lies inside the 1..8 range of Voices and has a fraction, so the stored 5 shows
    // truncation where rounding would give 6.
    const bool ok = f.keys->writeProperty(row.path, 5.75f);
    BOOST_TEST(errorLines(trace) == row.printed);
    BOOST_TEST(ok == row.ok);
    BOOST_TEST(f.osc[0]->intValue(1) == (std::string(row.path) == "Osc1.Voices" ? 5 : 1)); // truncated
    // Matters for the "Osc1.Gain.max" row, where a write that got through would have changed the
    // limit.
    BOOST_TEST(f.e.info(f.gain(0)).maxValue == 2.0f);
}

namespace
{
struct CallRow
{
    const char* path;
    const char* printed;
};
std::ostream& operator<<(std::ostream& os, const CallRow& r)
{
    return os << r.path;
}
// The last row expects two messages for one call, the first with the full path and the second
// without its last part. Paths too short to name a method, and unknown modules, stay silent.
const CallRow kCalls[] = {
    {"Osc1", ""},
    {"Osc1.Gain", ""},
    {"Nowhere.Gain.play", ""},
    {"Osc1.Nothing.play", "ERROR: Can't find method for Nothing in Module Osc1\n"},
    {"Osc1.Gain.play", "ERROR: No method for Osc1.Gain.play\nERROR: No method for Osc1.Gain\n"},
};
} // namespace

BOOST_DATA_TEST_CASE(callMethod_answersZeroWithoutAMethod, boost::unit_test::data::make(kCalls), row)
{
    KeyFixture f;
    TraceCapture trace;
    const int result = f.keys->callMethod(row.path, 1, 2, 3);
    BOOST_TEST(errorLines(trace) == row.printed);
    BOOST_TEST(result == 0);
}

BOOST_AUTO_TEST_CASE(parseIndexedName_readsTheNumberAfterThePrefix)
{
    int out = -1;
    BOOST_TEST(ParamKeyWords::parseIndexedName("Parameter", "Parameter12", &out));
    BOOST_TEST(out == 12);
    BOOST_TEST(!ParamKeyWords::parseIndexedName("Parameter", "Parameter", &out));
    // The output is written even when the function returns false: 1 for the bare prefix, 0 for a
    // different name or for a number of 60 digits, which no int can hold. Callers must therefore
    // go by the return value.
    BOOST_TEST(out == 1);
    BOOST_TEST(!ParamKeyWords::parseIndexedName("Parameter", "Gain", &out));
    BOOST_TEST(out == 0);
    BOOST_TEST(
        !ParamKeyWords::parseIndexedName("Parameter", ("Parameter" + std::string(60, '1')).c_str(), &out));
    BOOST_TEST(out == 0);
}

BOOST_AUTO_TEST_SUITE_END()
