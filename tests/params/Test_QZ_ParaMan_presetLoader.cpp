// Loading preset text: round trips, selectors by name, unnamed parameters and damaged lines.
#include "FakeEngine.h"
#include "PreferenceTestSupport.h"
#include "ServicesTestSupport.h"
#include "StdoutCapture.h"

#include "QZ_ParaMan.h"
#include "QZ_PresetAdapter.h"
#include "QZ_ProcessState.h"
#include "QZ_STD_text.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Feeds preset text to setStateInfo and checks what arrives in the parameters, in the trace log,
// in the messages and at the host. LoaderEngine builds two equal oscillators and some modulation
// sources. Its load() clears the recorded calls and messages before each text, and its state()
// returns what getStateInfo writes. Modes 0, 1 and 2 stand for a preset load, a state restore and
// a module import. Further groups deal with awkward value names, damaged data sections, records
// behind the text, and text of another product, which passes through an adapter.
BOOST_AUTO_TEST_SUITE(presetLoader)

namespace
{
// Integer parameters with this flag are written by value name.
constexpr int kWriteByName = 0x4000;

// OSC1 and OSC2 with by-name, float, plain integer, reference and two selector parameters;
// the sources "ADSR1", "KeyFollow" and the second-list sources "WheelA" and "WheelB".
struct LoaderEngine
{
    // The two oscillators are alike, so a test can load into one and use the other to see what
    // must stay as it was. Mode starts at 1 and Gain at 14.5, which are the values a reset brings
    // back.
    LoaderEngine()
    {
        recorder = new MessageRecorder(&e.man, {77});
        e.man.addModule(recorder);
        e.addModule("ENV1: ADSR1", {}, 1);
        e.addModule("KF: KeyFollow", {}, 1);
        e.addModule("WA: WheelA", {}, 1)->setOutputFlags(kPF_secondList);
        e.addModule("WB: WheelB", {}, 1)->setOutputFlags(kPF_secondList);
        for (const char* name : {"OSC1: Osc1", "OSC2: Osc2"})
            oscs.push_back(e.addModule(name, {{makeRecord("Mode", k_integer, 0, 1, 1, kWriteByName)},
                                              {makeRecord("Gain", k_float, -100, 100, 14.5f, 0xF)},
                                              {makeRecord("Int", k_integer, -5, 5, 0), false},
                                              {makeRecord("Ref", k_reference, -1, 0, -1), false},
                                              {makeRecord("Sel", k_integer, 0, 0, 0, kPF_modSource)},
                                              {makeRecord("Sel2", k_integer, 0, 0, 0, kPF_modSource | kPF_secondList)}}));
        e.build();
        // The header line "#QZ=" is compared with this name. Without it the texts in these tests
        // would count as coming from another product.
        QZ_STD::Strncpy(e.man.getProcessDescription()->productName, "Zelquorin", 32);
    }
    int id(const char* module, const char* shortName) const { return e.idOf(module, shortName); }
    float value(const char* module, const char* shortName) { return e.paraMan->getParameterValue(id(module, shortName), false); }
    void set(const char* module, const char* shortName, float v) { e.paraMan->setParameterValue(id(module, shortName), v, 44100, true); }
    // Both records are cleared first, so whatever a test finds afterwards was caused by this load.
    // The size includes the terminator.
    void load(const std::string& text, int mode = 0)
    {
        e.man.calls.clear();
        recorder->messages.clear();
        e.paraMan->setStateInfo(text.c_str(), static_cast<int>(text.size()) + 1, mode);
    }
    std::string state()
    {
        int size = 0;
        const char* text = e.paraMan->getStateInfo(&size);
        // The text is copied by its size and not up to a terminator, and the copy stays valid when
        // the engine writes its state again.
        return std::string(text, static_cast<std::size_t>(size));
    }
    std::string coreText(const char* shortName)
    {
        return static_cast<const char*>(e.paraMan->getModuleValuePointer(id("PCore", shortName)));
    }
    int sourceIndex(const char* name)
    {
        // Returns the position in the list of this engine, or -1 for a name that isn't there. The
        // tests use it so that they don't depend on the order in which sources were registered.
        const QZ_ModSourceInfo* list = e.paraMan->getModSources();
        for (int i = 0; i < e.man.getNumModSources(); ++i)
            if (std::strcmp(list[i].name, name) == 0)
                return i;
        return -1;
    }
    // The host is told of a changed parameter by "notifyHost" with 1 and the index, while a new
    // preset file name uses 2.
    bool notified(int index) const
    {
        return std::find(e.man.calls.begin(), e.man.calls.end(), RecordedCall{"notifyHost", 1, index}) != e.man.calls.end();
    }

    FakeEngine e;
    MessageRecorder* recorder;
    std::vector<FakeModule*> oscs;
};

const std::string kHead = "#QZ=Zelquorin\n#Vers=10201\n";
} // namespace

BOOST_FIXTURE_TEST_CASE(roundTrip_restoresEverySavedParameter, LoaderEngine)
{
    set("OSC1", "Mode", 0);
    set("OSC1", "Gain", -37.25f);
    // Int and Ref are written straight into the value block, past setParameterValue. A reference
    // holds the index of the parameter it points to, as a float.
    e.paraMan->getValueBlock()->values[id("OSC1", "Int")] = 4;
    e.paraMan->getValueBlock()->values[id("OSC2", "Ref")] = static_cast<float>(id("OSC1", "Gain"));
    set("OSC2", "Sel", static_cast<float>(sourceIndex("KeyFollow")));
    set("OSC2", "Sel2", 1);
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "Bright Pad.zqp", 15);
    const std::string saved = state();

    set("OSC1", "Mode", 1);
    set("OSC1", "Gain", 3);
    // Every value is moved away from the saved one before loading, so a line that was not read
    // can't pass as restored.
    e.paraMan->getValueBlock()->values[id("OSC1", "Int")] = 0;
    e.paraMan->getValueBlock()->values[id("OSC2", "Ref")] = -1;
    set("OSC2", "Sel", 0);
    set("OSC2", "Sel2", 0);
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "x", 2);
    load(saved);

    BOOST_TEST(value("OSC1", "Mode") == 0.0f);
    BOOST_TEST(value("OSC1", "Gain") == -37.25f);
    BOOST_TEST(value("OSC1", "Int") == 4.0f);
    BOOST_TEST(value("OSC2", "Ref") == static_cast<float>(id("OSC1", "Gain")));
    BOOST_TEST(value("OSC2", "Sel") == static_cast<float>(sourceIndex("KeyFollow")));
    BOOST_TEST(value("OSC2", "Sel2") == 1.0f);
    BOOST_TEST(coreText("PFile") == "Bright Pad.zqp");
    // Writing the restored state again must give the same bytes, which also covers parameters not
    // checked one by one above.
    BOOST_TEST(state() == saved);
    BOOST_TEST(recorder->messages == (std::vector<RecordedCall>{{"77", 0, 0}, {"77", 4598, 0}}));
}

BOOST_FIXTURE_TEST_CASE(selectors_withoutSourceTableBecomeZero, LoaderEngine)
{
    set("OSC1", "Sel", 2);
    // The number in a selector line counts in the source list of the text. Without a "#nm" table
    // it can't be mapped, so even the 2 that Sel already holds becomes 0.
    load(kHead + "#cm=OSC1\nSel=2\n");
    BOOST_TEST(value("OSC1", "Sel") == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(selectors_mappedByName, LoaderEngine)
{
    // The lines are numbered from 0 in the order of the "#ms" entries: Sel=1 means "Env1" and
    // Sel=2 means "Key Follow 2". The match is not by exact spelling, since these two find ADSR1
    // and KeyFollow.
    load(kHead + "#nm=4\n#ms=none\n#ms=Env1\n#ms=Key Follow 2\n#ms=Unknown\n#cm=OSC1\nSel=1\n#cm=OSC2\nSel=2\n");
    BOOST_TEST(value("OSC1", "Sel") == static_cast<float>(sourceIndex("ADSR1")));
    BOOST_TEST(value("OSC2", "Sel") == static_cast<float>(sourceIndex("KeyFollow")));
}

BOOST_FIXTURE_TEST_CASE(selectors_secondListUnknownMiddleEntryIsZero, LoaderEngine)
{
    // The text lists WheelB as 0 and WheelA as 2, the engine has them as 1 and 0, so the numbers
    // must change on the way in.
    load(kHead + "#nv=3\n#mv=WheelB\n#mv=Nothing\n#mv=WheelA\n#cm=OSC1\nSel2=0\n#cm=OSC2\nSel2=2\n");
    BOOST_TEST(value("OSC1", "Sel2") == 1.0f);
    BOOST_TEST(value("OSC2", "Sel2") == 0.0f);
    // Sel2 holds 1 from the load above, so the 0 shows that the unknown entry was set to none and
    // not passed over.
    load(kHead + "#nv=3\n#mv=WheelB\n#mv=Nothing\n#mv=WheelA\n#cm=OSC1\nSel2=1\n");
    BOOST_TEST(value("OSC1", "Sel2") == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(unnamedParameters_resetUnlessDefaultsNo, LoaderEngine)
{
    set("OSC2", "Gain", 50);
    // OSC2 is not named in the text, yet its Gain goes from 50 back to 14.5, and the host hears of
    // it as of any other change.
    load(kHead + "#cm=OSC1\nGain=1.00\n");
    BOOST_TEST(value("OSC2", "Gain") == 14.5f);
    BOOST_TEST(notified(id("OSC2", "Gain")));
    set("OSC2", "Gain", 50);
    load(kHead + "#defaults=no\n#cm=OSC1\nGain=2.00\n");
    BOOST_TEST(value("OSC2", "Gain") == 50.0f);
    BOOST_TEST(value("OSC1", "Gain") == 2.0f);
    // A load must not leave this flag set in the table, even when "#defaults=no" skips the reset.
    BOOST_TEST((e.paraMan->getParameterTable()[id("OSC2", "Gain")].flags & 0x4000000) == 0);
}

BOOST_FIXTURE_TEST_CASE(integer_byValueName, LoaderEngine)
{
    load(kHead + "#cm=OSC1\nMode='off'\n");
    BOOST_TEST(value("OSC1", "Mode") == 0.0f);
    load(kHead + "#cm=OSC1\nMode='on'\n");
    BOOST_TEST(value("OSC1", "Mode") == 1.0f);
    // Mode is 1 at this point, so the 0 comes from the unknown name and isn't a value left alone.
    load(kHead + "#cm=OSC1\nMode='Legato'\n");
    BOOST_TEST(value("OSC1", "Mode") == 0.0f);
}

namespace
{
// Value names that hold the characters the line reader treats specially between quotes.
const std::vector<std::string> kAwkwardNames = {"off",  "it's",  "Rock 'n' Roll", "don't stop",
                                                "a\\b", "ends\\", "'quoted'",      "\\'"};

// OSC1 with one by-name integer whose value names are kAwkwardNames.
struct NamedEngine
{
    // The upper limit is the number of names less one, here 7, so each value has a name.
    NamedEngine()
    {
        osc = e.addModule("OSC1: Osc1", {{makeRecord("Mode", k_integer, 0, static_cast<float>(kAwkwardNames.size() - 1),
                                                     0, kWriteByName)}});
        osc->setValueNames(kAwkwardNames);
        e.build();
        QZ_STD::Strncpy(e.man.getProcessDescription()->productName, "Zelquorin", 32);
    }
    int mode() { return static_cast<int>(e.paraMan->getParameterValue(e.idOf("OSC1", "Mode"), false)); }
    void setMode(int v) { e.paraMan->setParameterValue(e.idOf("OSC1", "Mode"), static_cast<float>(v), 44100, true); }
    std::string state()
    {
        int size = 0;
        const char* text = e.paraMan->getStateInfo(&size);
        return std::string(text, static_cast<std::size_t>(size));
    }
    void load(const std::string& text) { e.paraMan->setStateInfo(text.c_str(), static_cast<int>(text.size()) + 1, 0); }

    FakeEngine e;
    FakeModule* osc;
};
} // namespace

// Seven names times two formats give 14 cases, each with an engine of its own. Name 0 is left out
// because the test sets Mode to 0 before loading, so it would pass without reading anything.
BOOST_DATA_TEST_CASE_F(NamedEngine, integer_awkwardValueNamesSurviveWriteAndRead,
                       boost::unit_test::data::xrange(1, static_cast<int>(kAwkwardNames.size())) *
                           boost::unit_test::data::make({0, 2}),
                       name, format)
{
    e.paraMan->setParameterValue(e.idOf("PCore", "PForm"), static_cast<float>(format), 44100, true);
    setMode(name);
    const std::string saved = state();
    setMode(0);
    load(saved);
    BOOST_TEST(mode() == name);
    BOOST_TEST(state() == saved);
}

BOOST_FIXTURE_TEST_CASE(integer_valueNameWithApostropheIsWrittenEscaped, NamedEngine)
{
    setMode(1);
    // In the text the apostrophe has a backslash before it, so it can't be taken for the closing
    // quote.
    BOOST_TEST(state().find("\nMode='it\\'s'\n") != std::string::npos);
}

struct EarlierText
{
    const char* line;
    int value;
};
std::ostream& operator<<(std::ostream& os, const EarlierText& c)
{
    return os << c.line;
}

// Earlier builds wrote value names between quotes without escaping anything.
const EarlierText kEarlierTexts[] = {
    {"Mode='it's'", 1},
    {"Mode='Rock 'n' Roll'", 2},
    {"Mode='a\\b'", 4},
    {"Mode='ends\\'", 5},
    {"Mode=''quoted''", 6},
    {"Mode='off'", 0},
};

BOOST_DATA_TEST_CASE_F(NamedEngine, integer_unescapedNamesOfEarlierBuildsStillRead, kEarlierTexts, c)
{
    // Starts at 7, a value no row expects, so that 'off' with its 0 also has to be read from the
    // line.
    setMode(7);
    // These lines can't simply be unescaped: in 'ends\' the last quote looks escaped but closes
    // the name, and in 'a\b' the backslash belongs to the name. They still have to find the names
    // as they were written.
    load(std::string("#QZ=Zelquorin\n#cm=OSC1\n") + c.line + "\n");
    BOOST_TEST(mode() == c.value);
}

BOOST_FIXTURE_TEST_CASE(equalValue_noSetNoNotification, LoaderEngine)
{
    set("OSC1", "Gain", -100);
    oscs[0]->changes.clear();
    load(kHead + "#defaults=no\n#cm=OSC1\nGain=-100.00\n");
    BOOST_TEST(!notified(id("OSC1", "Gain")));
    // The module must not be called either. An equal value stops before both the set and the
    // notification.
    BOOST_TEST(oscs[0]->changes.empty());
    load(kHead + "#defaults=no\n#cm=OSC1\nGain=-99.00\n");
    BOOST_TEST(notified(id("OSC1", "Gain")));
}

BOOST_FIXTURE_TEST_CASE(longLine_splitAfter251CharactersLosingOne, LoaderEngine)
{
    // "Gain=1." has 7 characters, and 244 zeros bring the line to 251. The X is character 252 and
    // is lost at the split, so what follows starts as a line of its own, "Int=3".
    const std::string first = "Gain=1." + std::string(244, '0');
    BOOST_REQUIRE(first.size() == 251u);
    load(kHead + "#defaults=no\n#cm=OSC1\n" + first + "X" + "Int=3\n");
    BOOST_TEST(value("OSC1", "Gain") == 1.0f);
    BOOST_TEST(value("OSC1", "Int") == 3.0f);
}

struct LineCase
{
    const char* line;
    float gain;
};
std::ostream& operator<<(std::ostream& os, const LineCase& c)
{
    return os << c.line;
}

const LineCase kLines[] = {
    {"Gain=1.00 // comment", 1.0f},
    {"Gain = 2.5\t", 2.5f},
    {"Gain=3/*note*/.5", 3.5f},
    {"Gain=4<.5", 4.5f},
    {"/* Gain=9\n */Gain=5", 5.0f},
    {"Gain=6\r\nGain", 6.0f},
    {"Gain", 14.5f},
    {"Gain=", 14.5f},
};

BOOST_DATA_TEST_CASE(lines_commentsBlanksAndSeparators, kLines, c)
{
    LoaderEngine w;
    w.load(kHead + "#cm=OSC1\n" + c.line + "\n");
    BOOST_TEST(w.value("OSC1", "Gain") == c.gain);
}

BOOST_FIXTURE_TEST_CASE(quotedValue_keepsBlanksButNotComments, LoaderEngine)
{
    // If the blank were dropped inside the quotes, the name would become 'on' and Mode would be 1.
    // It stays in, matches no name and gives 0.
    load(kHead + "#cm=OSC1\nMode='o n'\n");
    BOOST_TEST(value("OSC1", "Mode") == 0.0f);
    // The comment is cut even between quotes and takes the closing quote with it, yet what is left
    // still reads as 'on'.
    load(kHead + "#cm=OSC1\nMode='on//x'\n");
    BOOST_TEST(value("OSC1", "Mode") == 1.0f);
}

BOOST_FIXTURE_TEST_CASE(dataSectionMarker_endsTheText, LoaderEngine)
{
    // Four dollar signs start the data section, so Int=2 behind them is no longer read as text.
    load(kHead + "#cm=OSC1\nGain=1\n$$$$12\nInt=2\n" + std::string(60, ' '));
    BOOST_TEST(value("OSC1", "Gain") == 1.0f);
    BOOST_TEST(value("OSC1", "Int") == 0.0f);
    // A single '$' doesn't end anything: the number before it is read and the next line follows.
    load(kHead + "#cm=OSC1\nGain=7$\nInt=2\n");
    BOOST_TEST(value("OSC1", "Gain") == 7.0f);
    BOOST_TEST(value("OSC1", "Int") == 2.0f);
}

BOOST_FIXTURE_TEST_CASE(modulePreset_loadsIntoTheSelectedModuleOfItsFamily, LoaderEngine)
{
    set("PCore", "SelMod", static_cast<float>(oscs[1]->getModuleIndex()));
    set("OSC1", "Gain", 10);
    set("OSC2", "Int", 1);
    // The text names the family OSC without a number, and SelMod decides that OSC2 receives the
    // values. OSC1 belongs to the same family and stays at 10.
    load("#QZ=Zelquorin\n#cm=OSC\nGain=42.00\n", 2);
    BOOST_TEST(value("OSC2", "Gain") == 42.0f);
    BOOST_TEST(value("OSC1", "Gain") == 10.0f);
    // Nothing unnamed is reset in a module import.
    BOOST_TEST(value("OSC2", "Gain") == 42.0f);
    // The import stops at the first module of another family. The OSC section after it would fit
    // but is not read, so Gain stays at 42.
    load("#QZ=Zelquorin\n#cm=LFO\nGain=1.00\n#cm=OSC\nGain=43.00\n", 2);
    BOOST_TEST(value("OSC2", "Gain") == 42.0f);
}

BOOST_FIXTURE_TEST_CASE(switches_onlyWithTheLoadOption, LoaderEngine)
{
    // Without the load option the lines starting with '!' change no setting.
    load(kHead + "!EDITOR=YES\n!SMOOTH_MIDI_CTRLS=SMOOTH\n");
    BOOST_TEST(e.man.getSetting(0) == 0);
    BOOST_TEST(e.man.getSetting(4) == 0);
    e.paraMan->setLoadOption(1);
    // The last switch stands inside a module section and counts there as well, so switches are not
    // tied to the head of the text.
    load(kHead + "!EDITOR=YES\n!SMOOTH_MIDI_CTRLS=SMOOTH\n!PRINT_BINARY_STATE=NO\n#cm=OSC1\n!DEBUG_SOME_MIDI_NOTE_CASES=YES\n");
    BOOST_TEST(e.man.getSetting(0) == 1);
    BOOST_TEST(e.man.getSetting(4) == 2);
    BOOST_TEST(e.man.getSetting(3) == 0);
    BOOST_TEST(e.man.getSetting(5) == 1);
}

BOOST_FIXTURE_TEST_CASE(lock_appliedInStateRestoreOnly, LoaderEngine)
{
    const int gain = id("OSC1", "Gain");
    // The same text is loaded in mode 0 and mode 1. Only the state restore sets the lock, so a
    // preset can't lock parameters.
    load(kHead + "#cm=OSC1\n#lock=OSC1:Gain\n", 0);
    BOOST_TEST((e.paraMan->getParameterTable()[gain].flags & kPF_locked) == 0);
    load(kHead + "#cm=OSC1\n#lock=OSC1:Gain\n", 1);
    BOOST_TEST((e.paraMan->getParameterTable()[gain].flags & kPF_locked) != 0);
    // Locked parameters keep their value in a preset load, and take it in a state restore.
    load(kHead + "#defaults=no\n#cm=OSC1\nGain=5\n", 0);
    BOOST_TEST(value("OSC1", "Gain") == 14.5f);
    load(kHead + "#defaults=no\n#cm=OSC1\nGain=5\n", 1);
    BOOST_TEST(value("OSC1", "Gain") == 5.0f);
}

BOOST_FIXTURE_TEST_CASE(lock_namingNothingEndsReading, LoaderEngine)
{
    StdoutCapture out;
    TraceLog log;
    // Unlike a parameter line with an unknown name, a lock without a target ends the reading.
    // Values set before it stay, lines after it are lost, and the closing message 77 is still
    // sent.
    load(kHead + "#defaults=no\n#cm=OSC1\nGain=3\n#lock=OSC1:Nope\nInt=2\n", 1);
    BOOST_TEST(log.contains("#lock, no Param found : 'OSC1:Nope'\n"));
    BOOST_TEST(out.text() == "");
    BOOST_TEST(value("OSC1", "Gain") == 3.0f);
    BOOST_TEST(value("OSC1", "Int") == 0.0f);
    BOOST_TEST(recorder->messages.size() == 2u);
}

BOOST_FIXTURE_TEST_CASE(revisionLine_carriedByTheLoadMessage, LoaderEngine)
{
    load("#QZ=Zelquorin\n#cm=PCore\nRev=4700\n");
    // The second message comes after the lines have been read, so it carries the 4700 from the
    // text and not the 4598 the engine began with.
    BOOST_TEST(recorder->messages.back() == (RecordedCall{"77", 4700, 0}));
    BOOST_TEST(e.paraMan->getRevision() == 4700);
}

BOOST_FIXTURE_TEST_CASE(scriptBlock_runsAndReadingGoesOnAfterIt, LoaderEngine)
{
    TraceLog log;
    load(kHead + "#defaults=no\n#cm=OSC1\n<? int a = 1; ?>\nGain=8\n");
    BOOST_TEST(log.contains("start Compile in line 5\n"));
    BOOST_TEST(!log.contains("Error in Line"));
    BOOST_TEST(value("OSC1", "Gain") == 8.0f);
}

BOOST_FIXTURE_TEST_CASE(meta_roundTripWithQuotesBackslashesAndCommentEnds, LoaderEngine)
{
    // The length counts the terminator, which is needed because a text without one within its size
    // is refused.
    auto setMeta = [this](const char* shortName, const std::string& text) {
        e.paraMan->setParameterValueComplex(id("PCore", shortName), text.c_str(), static_cast<int>(text.size()) + 1);
    };
    setMeta("MetaA", "O'Brien \\ Co");
    // Each part of this text could break the block it is saved in: the quote, the backslash
    // sequence, the comment end, a parameter line, a script, and a backslash right before the
    // closing quote.
    setMeta("MetaD", "It's a pad \\n */ #cm=OSC1\nGain=99 <? int x = 1; ?> end\\");
    setMeta("MetaF", "Mono");
    const std::string saved = state();
    setMeta("MetaA", "");
    setMeta("MetaD", "");
    setMeta("MetaF", "");
    TraceLog log;
    load(saved);
    BOOST_TEST(coreText("MetaA") == "O'Brien \\ Co");
    // The comment end comes back as "* /" with a blank. It is the one change allowed, since a real
    // one would close the block and turn the rest into preset lines.
    BOOST_TEST(coreText("MetaD") == "It's a pad \\n * / #cm=OSC1\nGain=99 <? int x = 1; ?> end\\");
    BOOST_TEST(coreText("MetaF") == "Mono");
    // Gain=99 and the script were only part of the description. The 14.5 and the missing compile
    // trace show that neither was taken as preset content.
    BOOST_TEST(value("OSC1", "Gain") == 14.5f);
    BOOST_TEST(!log.contains("start Compile"));
}

BOOST_FIXTURE_TEST_CASE(meta_oldUnescapedTextStillReads, LoaderEngine)
{
    // The old text has a backslash and an n between its quotes, not a real line break. Reading
    // turns the pair into CR and LF.
    load("/*@meta\n\nAuthor:\n'Anna'\n\nDescription:\n'Line\\nTwo'\n\n*/\n\n" + kHead + "#cm=OSC1\nGain=2\n");
    BOOST_TEST(coreText("MetaA") == "Anna");
    BOOST_TEST(coreText("MetaD") == "Line\r\nTwo");
    BOOST_TEST(value("OSC1", "Gain") == 2.0f);
    // A text that carries no meta texts empties them.
    load(kHead + "#cm=OSC1\nGain=2\n");
    BOOST_TEST(coreText("MetaA") == "");
}

BOOST_AUTO_TEST_CASE(extractMetaField_rules)
{
    int offset = -1;
    const char* text = "x /*@meta Author: \n 'A\\'b\\\\' Usage:'u'";
    // Six characters lie between the quotes with their backslashes still in place: A, \, ', b, \,
    // \. The method reports where the raw text starts and how long it is, and leaves the
    // unescaping to its caller.
    BOOST_TEST(QZ_ParaMan::extractMetaField("Author:", text, &offset) == 6);
    BOOST_TEST(std::string(text + offset, 6) == "A\\'b\\\\");
    BOOST_TEST(QZ_ParaMan::extractMetaField("Usage:", text, &offset) == 1);
    // Fields count only behind "@meta", so a bare "Author:'a'" gives length 0 and sets the offset
    // back to 0.
    BOOST_TEST(QZ_ParaMan::extractMetaField("Author:", "Author:'a'", &offset) == 0);
    BOOST_TEST(offset == 0);
    // Only blanks and line breaks may stand between the field name and its quote. The x makes the
    // field empty, as does a quote that is never closed.
    BOOST_TEST(QZ_ParaMan::extractMetaField("Author:", "@meta Author: x'a'", &offset) == 0);
    BOOST_TEST(QZ_ParaMan::extractMetaField("Author:", "@meta Author:'unclosed", &offset) == 0);
}

struct BadState
{
    const char* what;
    std::string text;
    const char* trace;
};
std::ostream& operator<<(std::ostream& os, const BadState& c)
{
    return os << c.what;
}

// The three lines are 14 + 9 + 7 = 30 characters long, so a cut at 30 falls just behind the Gain
// line. The rows below insert their data marker there.
const std::string kLong = "#QZ=Zelquorin\n#cm=OSC1\nGain=6\n" + std::string(60, '\n');

// The three large numbers are 2^32 plus 20, 2 and 3, which a conversion that wraps would turn into
// plausible small values. For PFile the text holds the number of a record and not the name itself,
// hence the messages about a chunk.
const BadState kBadStates[] = {
    {"negative data size", kLong.substr(0, 30) + "$$$$-20\n?" + kLong.substr(30), "couldn't determine max size of compressed binary chunk.../n"},
    {"zero data size", kLong.substr(0, 30) + "$$$$0\n" + kLong.substr(30), "couldn't determine max size of compressed binary chunk.../n"},
    {"huge data size", kLong.substr(0, 30) + "$$$$2000000\n" + kLong.substr(30), "Horribly big number for binary chunk: 2000000/n"},
    {"negative source count", "#QZ=Zelquorin\n#nm=-5\n#ms=none\n#cm=OSC1\nGain=6\n", "out of range"},
    {"huge source count", "#QZ=Zelquorin\n#nm=2000000000\n#nv=99999\n#cm=OSC1\nGain=6\n", "out of range"},
    {"complex index unreadable", "#QZ=Zelquorin\n#cm=PCore\nPFile=x\n#cm=OSC1\nGain=6\n", "CHUNK INDEX UNDEFINED - 'x'"},
    // Numbers beyond the int range are refused, not wrapped to 20, 2 and 3.
    {"data size beyond the int range", kLong.substr(0, 30) + "$$$$4294967316\n" + kLong.substr(30), "couldn't determine max size of compressed binary chunk.../n"},
    {"source count beyond the int range", "#QZ=Zelquorin\n#nm=4294967298\n#ms=none\n#cm=OSC1\nGain=6\n", "Error! SScanf: 4294967298 does not fit an int"},
    {"complex index beyond the int range", "#QZ=Zelquorin\n#cm=PCore\nPFile=4294967299\n#cm=OSC1\nGain=6\n", "CHUNK INDEX UNDEFINED - '4294967299'"},
    {"complex record missing", "#QZ=Zelquorin\n#cm=PCore\nPFile=3\n#cm=OSC1\nGain=6\n", "CHUNK IS NULL\n"},
};

BOOST_DATA_TEST_CASE(badInput_tracedAndTheRestLoads, kBadStates, c)
{
    LoaderEngine w;
    TraceLog log;
    w.load(c.text);
    BOOST_TEST(log.contains(c.trace));
    // Gain starts at 14.5, so the 6 shows that the good lines were read in spite of the damage.
    BOOST_TEST(w.value("OSC1", "Gain") == 6.0f);
}

// A load tells how many values its parameter lines set, changed or not: the program store
// keeps no program of a text that sets none. Lines naming nothing of this product set none.
struct ValueCount
{
    const char* what;
    std::string text;
    int values;
};
std::ostream& operator<<(std::ostream& out, const ValueCount& c)
{
    return out << c.what;
}
// A line counts if it names a parameter and gives a usable value. Gain=14.50 equals the default
// and still counts as 1, and Ref=none:assigned is a valid "no target". In the last row Gain, Mode,
// Ref and Int make 4.
const ValueCount kValueCounts[] = {
    {"nothing", "", 0},
    {"the header alone", kHead, 0},
    {"a value before any module", kHead + "Gain=6\n", 0},
    {"a module this product does not have", kHead + "#cm=Nowhere\nGain=6\n", 0},
    {"a parameter its module does not have", kHead + "#cm=OSC1\nNowhere=6\n", 0},
    {"a reference to no parameter", kHead + "#cm=OSC2\nRef=OSC9:Gain\n", 0},
    {"a complex value without its record", kHead + "#cm=PCore\nPFile=3\n", 0},
    {"one value", kHead + "#cm=OSC1\nGain=6\n", 1},
    {"the value it holds", kHead + "#cm=OSC1\nGain=14.50\n", 1},
    {"values of two modules", kHead + "#cm=OSC1\nGain=6\nMode='off'\n#cm=OSC2\nRef=none:assigned\nInt=2\n", 4},
};
BOOST_DATA_TEST_CASE(load_countsTheValuesItsLinesSet, kValueCounts, c)
{
    LoaderEngine w;
    // The size is given without the terminator here, so the first row is a text of 0 bytes.
    BOOST_TEST(w.e.paraMan->setStateInfo(c.text.c_str(), static_cast<int>(c.text.size()), 0) == c.values);
}

// A damaged data section is reported in the trace log; the host's output stays clean.
BOOST_FIXTURE_TEST_CASE(damagedDataSection_tracedNotPrinted, LoaderEngine)
{
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "Bright Pad.zqp", 15);
    std::string saved = state();
    // The checksum is the last entry of the state, so its first digit follows the last '='.
    const std::size_t checksum = saved.rfind('=') + 1;
    BOOST_REQUIRE(checksum < saved.size());
    // A 9 becomes 1 and anything else becomes 9, so the digit differs from the saved one in every
    // case.
    saved[checksum] = saved[checksum] == '9' ? '1' : '9';
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "x", 2);
    StdoutCapture out;
    TraceLog log;
    load(saved);
    BOOST_TEST(log.contains("Checksum mismatch: "));
    BOOST_TEST(out.text() == "");
}

BOOST_FIXTURE_TEST_CASE(stateWithoutTerminator_readsOnlyItsBytes, LoaderEngine)
{
    // Exact-size buffers without a terminator: nothing past them may be read.
    const std::string text = "#QZ=Zelquorin\n#cm=OSC1\nGain=9";
    // The vector holds just the bytes of the text, so a read beyond them leaves the buffer. The
    // last line has no line break either and must still give 9.
    std::vector<char> exact(text.begin(), text.end());
    e.paraMan->setStateInfo(exact.data(), static_cast<int>(exact.size()), 0);
    BOOST_TEST(value("OSC1", "Gain") == 9.0f);
    // These texts are shorter than a full header line. They must neither be read past their end
    // nor reset the parameters, as Gain still has to be 9 below.
    for (const char* shortText : {"#QZ=", "G", "$"})
    {
        std::vector<char> tiny(shortText, shortText + std::strlen(shortText));
        e.paraMan->setStateInfo(tiny.data(), static_cast<int>(tiny.size()), 0);
    }
    // A null text and a negative size are ignored, whatever the other argument says.
    e.paraMan->setStateInfo(nullptr, 10, 0);
    e.paraMan->setStateInfo(text.c_str(), -4, 0);
    BOOST_TEST(value("OSC1", "Gain") == 9.0f);
}

BOOST_FIXTURE_TEST_CASE(recordsBehindTheText_areFoundWithoutADataSection, LoaderEngine)
{
    // A state whose records follow its text directly (text, NUL, padding to 4, records).
    std::string text = "#QZ=Zelquorin\n#cm=PCore\nPFile=0\n";
    std::string state = text + std::string(1, '\0');
    // Records start at a multiple of 4. The text has 32 characters, 33 with its terminator, and
    // grows to 36.
    state.resize((state.size() + 3) & ~std::size_t{3}, '\0');
    // Each record starts with the magic number and the length of its data, followed by two floats
    // and then the data. PFile=0 picks the first one, and the length 64 is the full size of PFile.
    const std::int32_t header[2] = {QZ_ParaMan::kBinaryChunkMagic, 64};
    const float range[2] = {0, 0};
    state.append(reinterpret_cast<const char*>(header), 8);
    state.append(reinterpret_cast<const char*>(range), 8);
    std::string name = "Raw.zqp";
    name.resize(64, '\0');
    state += name;
    e.paraMan->setStateInfo(state.data(), static_cast<int>(state.size()), 0);
    BOOST_TEST(coreText("PFile") == "Raw.zqp");
}

BOOST_FIXTURE_TEST_CASE(nestedLevels_traceAndClamp, LoaderEngine)
{
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "Deep.zqp", 9);
    set("OSC1", "Gain", 4);
    const std::string saved = state();
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "x", 2);
    set("OSC1", "Gain", 0);
    TraceLog log;
    // Nine levels are more than the limit allows. The level is traced and held back, and a load in
    // this condition must still restore numbers and records. The calls to leave match those to
    // enter.
    for (int i = 0; i < 9; ++i)
        e.paraMan->enterStateInfo();
    load(saved);
    for (int i = 0; i < 9; ++i)
        e.paraMan->leaveStateInfo();
    BOOST_TEST(log.contains("stateInfoLevel exceeds limit"));
    BOOST_TEST(log.contains("stateInfoLevel level back to 7"));
    BOOST_TEST(value("OSC1", "Gain") == 4.0f);
    BOOST_TEST(coreText("PFile") == "Deep.zqp");
}


namespace
{
// Translates "Vol" of module "OSC1" into "Gain" and halves its value.
struct HalfAdapter : PresetAdapter
{
    // The name is what the "#QZ=" line of a foreign text must say for this adapter to be chosen.
    HalfAdapter() : PresetAdapter("Sibling") {}
    // A module refused here is left out entirely: none of its lines reach translateLine.
    bool acceptsModule(const char* module) override
    {
        calls.push_back(std::string("accepts ") + module);
        return std::strcmp(module, "OSC1") == 0;
    }
    const char* translateLine(char* line) override
    {
        calls.push_back(std::string("line ") + line);
        if (std::strcmp(line, "Vol") != 0)
            return line;
        // The line arrives split in place, with a terminator after the name and the value right
        // behind it. For "Vol" and "40" the value begins four characters in.
        char* value = line + std::strlen(line) + 1;
        const std::string half = std::to_string(std::atoi(value) / 2);
        // Half of a whole number never needs more characters than the number itself, so "20" fits
        // where "40" stood.
        std::memcpy(value, half.c_str(), half.size() + 1);
        return "Gain";
    }
    // Notes whether the manager's flag is up during the call. The test has to set paraMan first,
    // otherwise only "finish" is recorded.
    void finish() override { calls.push_back(paraMan && paraMan->isAdapterFinishing() ? "finish (flag up)" : "finish"); }
    // With false, parameters the foreign text doesn't name keep their values instead of being
    // reset.
    bool hasDefaults() override { return false; }
    void begin() override { calls.push_back("begin"); }
    void setVersion(int version) override { calls.push_back("version " + std::to_string(version)); }

    std::vector<std::string> calls;
    QZ_ParaMan* paraMan = nullptr;
};
} // namespace

BOOST_AUTO_TEST_CASE(foreignText_goesThroughItsAdapter)
{
    LoaderEngine w;
    auto* adapter = new HalfAdapter;
    BOOST_TEST(w.e.man.addPresetAdapter(adapter) == 0);
    adapter->paraMan = w.e.paraMan;
    w.set("OSC2", "Gain", 60);
    w.load("#QZ=Sibling\n#Vers=20\n#cm=OSC1\nVol=40\nMode=0\n#cm=OSC2\nVol=10\n");
    BOOST_TEST(w.value("OSC1", "Gain") == 20.0f);
    BOOST_TEST(w.value("OSC1", "Mode") == 0.0f);
    BOOST_TEST(w.value("OSC2", "Gain") == 60.0f); // no defaults: unnamed parameters kept
    // The version line is read as hexadecimal, so "20" arrives as 32. No "line Vol" follows
    // "accepts OSC2", as that module is refused, and "finish" comes last, after all lines.
    const std::vector<std::string> expected = {"begin", "begin",      "version 32", "accepts OSC1", "line Vol",
                                               "line Mode", "accepts OSC2", "finish (flag up)"};
    BOOST_TEST(adapter->calls == expected, boost::test_tools::per_element());
    // The flag is up only while finish() runs and must be down again once the load is over.
    BOOST_TEST(!w.e.paraMan->isAdapterFinishing());
}

// A text editor may save a preset with a UTF-8 byte-order mark before its header: the text
// reads as without it, its header line the header (a foreign one goes through its adapter).
BOOST_AUTO_TEST_CASE(byteOrderMark_isNoPartOfTheHeaderLine)
{
    std::vector<std::string> heard[2];
    // The same text is loaded without and with the mark, each time into a new engine with its own
    // adapter, so the two lists of calls can be compared directly.
    for (int marked = 0; marked < 2; ++marked)
    {
        LoaderEngine w;
        auto* adapter = new HalfAdapter;
        BOOST_TEST(w.e.man.addPresetAdapter(adapter) == 0);
        adapter->paraMan = w.e.paraMan;
        TraceLog log;
        w.load(std::string(marked ? "\xEF\xBB\xBF" : "") + "#QZ=Sibling\n#Vers=20\n#cm=OSC1\nVol=40\nMode=0\n");
        BOOST_TEST(w.value("OSC1", "Gain") == 20.0f);
        BOOST_TEST(log.contains("Preset from 'Sibling'"));
        heard[marked] = adapter->calls;
    }
    BOOST_TEST(heard[1] == heard[0], boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(adapterRegistry_sixteenSlots)
{
    FakeEngine e;
    // All sixteen have the same name, so equal names don't keep an adapter out. The return value
    // is the slot it got.
    for (int i = 0; i < 16; ++i)
        BOOST_TEST(e.man.addPresetAdapter(new HalfAdapter) == i);
    auto* extra = new HalfAdapter;
    // With all slots taken the result is 16, which is no valid slot. The registry didn't take this
    // adapter, so the caller still owns it and deletes it.
    BOOST_TEST(e.man.addPresetAdapter(extra) == 16);
    delete extra;
    BOOST_TEST(e.man.findPresetAdapter("Sibling") != nullptr);
    // The name must match in case as well.
    BOOST_TEST(e.man.findPresetAdapter("sibling") == nullptr);
}

BOOST_AUTO_TEST_CASE(autoTagFeatures_notRegisteredInThisProduct)
{
    // The product's preference store has no "Auto Tag Features" option: loads never tag.
    PreferenceTest::PreferenceEngine p("AutoTagLoader", 0x41544C44);
    // Tags are on offer here, so if loads did tag, "Mono,Bright" would show up in the features
    // below.
    p.engine.man.autoFeatures = "Mono,Bright";
    BOOST_TEST(p.store->findPreference("Auto Tag Features") == nullptr);
    auto features = [&p] {
        return std::string(static_cast<const char*>(p.engine.paraMan->getModuleValuePointer(p.engine.idOf("PCore", "MetaF"))));
    };
    auto load = [&p](const std::string& text) { p.engine.paraMan->setStateInfo(text.c_str(), static_cast<int>(text.size()) + 1, 0); };
    const std::string plain = "#QZ=AutoTagLoader\n#cm=Osc\nCut=0.5\n";
    load("/*@meta\n\nFeatures:\n'Poly'\n\n*/\n\n" + plain);
    BOOST_TEST(features() == "Poly");
    load(plain);
    // The second text has no meta block. The features end up empty, neither kept from the load
    // before nor filled from the tags on offer.
    BOOST_TEST(features() == "");
}

BOOST_AUTO_TEST_SUITE_END()
