// Writing preset text: the header, sources and sections, value formats and references.
#include "FakeEngine.h"
#include "StdoutCapture.h"

#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

// Builds an engine holding the core module PCore and one test module, changes its values, flags or
// texts, and compares the preset text that createSetting produces. The text comes from running
// createSetting twice, first with a counting callback and then with an appending one, so both
// passes must see the same state. Values reach the writer through setParameterValue,
// setParameterValueComplex or a direct store in the value block. Fixtures differ in when the
// engine is built: WriterEngine leaves that step to the test, so a module can still be changed
// first, while BuiltEngine is ready at once.
BOOST_AUTO_TEST_SUITE(presetWriter)

namespace
{
// Measures, then writes, and checks both passes agree.
std::string presetText(QZ_ParaMan* paraMan)
{
    int measured = 0;
    paraMan->createSetting(&QZ_ParaMan::countText, &measured);
    // One extra byte holds the terminator, and the zero fill makes the buffer read as an empty
    // string before the first append.
    std::vector<char> buffer(static_cast<std::size_t>(measured) + 1, '\0');
    paraMan->createSetting(&QZ_ParaMan::appendText, buffer.data());
    const std::string text(buffer.data());
    // The string ends at the first zero byte, so its size is what the second pass wrote, compared
    // with what the first pass counted.
    BOOST_TEST(text.size() == static_cast<std::size_t>(measured));
    return text;
}

// Matches a whole line only: "Int=0" is not found in "Int=0 // Int". The newline put in front lets
// the first line match too, while the last line matches only if the text ends with a newline.
bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Module OSC1: "Mode" (written by name), "Gain", "Int" and "Ref" (a reference), the last
// two keeping no storage of their own so any value can be placed in the table.
struct WriterEngine
{
    explicit WriterEngine(const char* moduleName = "OSC1: Osc1")
    {
        // The defaults 1, 14.5, 0 and -1 are what an untouched engine writes as Mode='on',
        // Gain=14.50, Int=0 and Ref=none:assigned.
        osc = e.addModule(moduleName,
                          {{makeRecord("Mode", k_integer, 0, 1, 1, 0x4000)},
                           {makeRecord("Gain", k_float, -100, 100, 14.5f, 0xF)},
                           {makeRecord("Int", k_integer, -5, 5, 0), false},
                           {makeRecord("Ref", k_reference, -1, 0, -1), false}},
                          1);
        QZ_STD::Strncpy(e.man.getProcessDescription()->productName, "Zelquorin", 32);
    }
    void build()
    {
        e.build();
        // The version is written in hexadecimal, so 0x10201 appears as "#Vers=10201", not as the
        // decimal 66049.
        e.man.getProcessState()->pluginVersion = 0x10201;
    }
    int id(const char* module, const char* shortName) const { return e.idOf(module, shortName); }
    // Stores the raw float at a table index and bypasses setParameterValue, so even an integer
    // parameter can hold a fraction such as 2.5. There is no range check: the index must come from
    // id() after build().
    void place(int index, float value) { e.paraMan->getValueBlock()->values[index] = value; }
    void setCore(const char* shortName, float value) { e.paraMan->setParameterValue(id("PCore", shortName), value, 44100.0f, true); }
    void setMeta(const char* shortName, const std::string& value)
    {
        // The length passed counts the terminator, hence the size plus one.
        e.paraMan->setParameterValueComplex(id("PCore", shortName), value.c_str(), static_cast<int>(value.size()) + 1);
    }
    std::string write() { return presetText(e.paraMan); }

    FakeEngine e;
    FakeModule* osc;
};

// The base constructor has already added the module when build() runs here. Tests that must alter
// the module before the build use WriterEngine instead.
struct BuiltEngine : WriterEngine
{
    BuiltEngine() { build(); }
};
} // namespace

BOOST_FIXTURE_TEST_CASE(wholePatch_headerSourcesAndSections, BuiltEngine)
{
    const std::string text = write();
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    BOOST_TEST(text.rfind("#QZ=Zelquorin\n#Vers=10201\n#Endian=little\n#nm=6\n#ms=none\n", 0) == 0);
    // With no meta text set and the extended format off, the writer emits no comment blocks at
    // all.
    BOOST_TEST(text.find("/*") == std::string::npos);
    BOOST_TEST(text.find("\n#nv=0\n#cm=main\n") != std::string::npos);
    const auto core = text.find("\n#cm=PCore\n");
    const auto osc = text.find("\n#cm=OSC1\nMode='on'\nGain=14.50\nInt=0\nRef=none:assigned\n");
    BOOST_TEST(core != std::string::npos);
    BOOST_TEST(osc != std::string::npos);
    BOOST_TEST(core < osc);
    BOOST_TEST(text.back() == '\n');
}

// Writing has a side effect, since it stores the author in MidiA (see
// meta_authorKeepsTheProvenance). The second text must not differ because of it.
BOOST_FIXTURE_TEST_CASE(writtenTwice_sameText, BuiltEngine)
{
    setMeta("MetaA", "Someone");
    BOOST_TEST(write() == write());
}

struct ValueCase
{
    const char* shortName;
    float value;
    const char* line;
};
// Boost.Test prints the sample of a data-driven case through this operator, so each row type used
// as a dataset needs one.
std::ostream& operator<<(std::ostream& os, const ValueCase& c)
{
    return os << c.line;
}

// The Int rows fix the rounding as floor(value + 0.5): 2.5 gives floor(3.0) = 3, -0.5 gives
// floor(0.0) = 0, -0.51 gives floor(-0.01) = -1 and 4.49 gives floor(4.99) = 4. Rounding halves
// away from zero would turn -0.5 into -1, and rounding them to even would turn 2.5 into 2.
const ValueCase kValues[] = {
    {"Int", 2.5f, "Int=3"},        {"Int", -0.5f, "Int=0"},         {"Int", -0.51f, "Int=-1"},
    {"Int", 4.49f, "Int=4"},       {"Gain", 14.5f, "Gain=14.50"},   {"Gain", -100.0f, "Gain=-100.00"},
    {"Mode", 0.0f, "Mode='off'"},
};

BOOST_DATA_TEST_CASE(parameterValue_formats, kValues, c)
{
    BuiltEngine w;
    const int index = w.id("OSC1", c.shortName);
    // Gain and Mode have storage in the module and are set the normal way. Int has none, so its
    // unrounded value is put straight into the table and the rounding is left to the writer.
    if (std::string(c.shortName) == "Gain" || std::string(c.shortName) == "Mode")
        w.e.paraMan->setParameterValue(index, c.value, 44100.0f, true);
    else
        w.place(index, c.value);
    BOOST_TEST(hasLine(w.write(), c.line));
}

BOOST_AUTO_TEST_CASE(integerByName_outsideTheNamesIsANumber)
{
    BuiltEngine w;
    const int mode = w.id("OSC1", "Mode");
    // Raising the maximum brings 3 into the parameter's range, though only 0 and 1 have the names
    // 'off' and 'on'. The writer then falls back to the bare number, without quotes.
    w.e.paraMan->getParameterTable()[mode].maxValue = 5;
    w.e.paraMan->setParameterValue(mode, 3, 44100.0f, true);
    BOOST_TEST(hasLine(w.write(), "Mode=3"));
}

BOOST_FIXTURE_TEST_CASE(reference_namesTheTargetsModuleAndShortName, BuiltEngine)
{
    // A reference holds the table index of its target as a float, with -1 for no target. The
    // writer turns the index into the target's module prefix and short name, also across modules.
    place(id("OSC1", "Ref"), static_cast<float>(id("OSC1", "Gain")));
    BOOST_TEST(hasLine(write(), "Ref=OSC1:Gain"));
    place(id("OSC1", "Ref"), static_cast<float>(id("PCore", "Swing")));
    BOOST_TEST(hasLine(write(), "Ref=PCore:Swing"));
}

// A complex parameter's line carries a running number instead of its content. Numbers are given
// only to saved parameters, so MidiC leaves no gap: GFile gets 2 and CoreN gets 3. The same write
// marks the parameters that have a data record, which is why marksDataRecord is asked afterwards.
BOOST_FIXTURE_TEST_CASE(complex_numberedInWriteOrderAndMarked, BuiltEngine)
{
    const std::string text = write();
    // MidiC lies between GFile and CoreN in the table but is never saved.
    for (const char* line : {"PFold=0", "PFile=1", "GFile=2", "CoreN=3", "Slice=4", "MidiA=5", "MidiP=6"})
        BOOST_TEST(hasLine(text, line), line);
    BOOST_TEST(text.find("MidiC=") == std::string::npos);
    BOOST_TEST(e.paraMan->marksDataRecord(id("PCore", "PFile")));
    BOOST_TEST(!e.paraMan->marksDataRecord(id("PCore", "MidiC")));
}

BOOST_FIXTURE_TEST_CASE(locked_followedByItsLockLine, BuiltEngine)
{
    // The flag is added to the live table after the build, keeping the other flags. The lock line
    // must come directly after its own value line, before the next parameter, for plain and
    // complex parameters alike.
    e.paraMan->getParameterTable()[id("OSC1", "Gain")].flags |= kPF_locked;
    e.paraMan->getParameterTable()[id("PCore", "PFile")].flags |= kPF_locked;
    const std::string text = write();
    BOOST_TEST(text.find("\nGain=14.50\n#lock=OSC1:Gain\nInt=0\n") != std::string::npos);
    BOOST_TEST(text.find("\nPFile=1\n#lock=PCore:PFile\n") != std::string::npos);
}

BOOST_FIXTURE_TEST_CASE(skipped_metersHiddenNotSavedAndInstanceSettings, BuiltEngine)
{
    e.paraMan->getParameterTable()[id("OSC1", "Int")].flags |= kPF_notSaved;
    std::string text = write();
    BOOST_TEST(text.find("Int=") == std::string::npos);
    BOOST_TEST(text.find("SLite=") == std::string::npos); // meter
    BOOST_TEST(text.find("SelMod=") == std::string::npos); // hidden
    BOOST_TEST(hasLine(text, "ChLay=0"));
    // ChLay was present in the first text, so its absence now comes from this setting alone. GFile
    // goes with it, while PFile stays.
    setCore("0Instnc", 1);
    text = write();
    BOOST_TEST(text.find("ChLay=") == std::string::npos);
    BOOST_TEST(text.find("GFile=") == std::string::npos);
    BOOST_TEST(hasLine(text, "PFile=1"));
}

// With PForm at 2 each section gets a comment block with the module's long name, and each value
// line a trailing comment with the parameter's name, plus the value's name where it has one
// (SwingBase=1/4). Fewer tabs follow longer values: four after Int=0, three after Gain=14.50, one
// after Ref=OSC1:Gain and still one after Ref=none:assigned. Lock lines get no comment.
BOOST_FIXTURE_TEST_CASE(extendedFormat_addsComments, BuiltEngine)
{
    setCore("PForm", 2);
    place(id("OSC1", "Ref"), static_cast<float>(id("OSC1", "Gain")));
    e.paraMan->getParameterTable()[id("OSC1", "Ref")].flags |= kPF_locked;
    const std::string text = write();
    BOOST_TEST(text.find("#Endian=little\n\n/*\n\n\tModulator Reference Table\n\n*/\n\n#nm=6\n") != std::string::npos);
    BOOST_TEST(text.find("\n/*\n\n\tOsc1\n\n*/\n\n#cm=OSC1\n"
                         "Mode='on'\t\t\t\t// Mode=on\n"
                         "Gain=14.50\t\t\t// Gain\n"
                         "Int=0\t\t\t\t// Int\n"
                         "Ref=OSC1:Gain\t// Ref\n"
                         "#lock=OSC1:Ref\n") != std::string::npos);
    BOOST_TEST(hasLine(text, "PFold=0\t\t\t\t// binary data for PatchFolder"));
    BOOST_TEST(hasLine(text, "PForm=2\t\t\t\t// PatchFormat=zqp extended") == false); // hidden
    BOOST_TEST(hasLine(text, "SBase=4\t\t\t\t// SwingBase=1/4"));
    place(id("OSC1", "Ref"), -1);
    BOOST_TEST(hasLine(write(), "Ref=none:assigned\t// Ref"));
}

BOOST_FIXTURE_TEST_CASE(nullReportProcedure_onlyTellsTheConsole, BuiltEngine)
{
    TraceCapture out;
    e.paraMan->createSetting(nullptr, nullptr);
    // Comparing the whole captured text also proves that nothing else is traced.
    BOOST_TEST(out.text() == "QZ_ParaMan::createSetting: inParamReportProc is NULL!\n");
}

BOOST_FIXTURE_TEST_CASE(compression_dropsModulesNotInUse, WriterEngine)
{
    // The bit is added before build(), which is why this test uses the unbuilt fixture. Or-ing it
    // in keeps the mask bits the module already had.
    osc->setMessageMask(osc->getMessageMask() | QZ_AudioObject::kChecksModBuffers);
    build();
    setCore("PComp", 1);
    const std::string text = write();
    BOOST_TEST(text.find("#cm=OSC1") == std::string::npos);
    BOOST_TEST(text.find("Gain=") == std::string::npos);
    BOOST_TEST(text.find("#cm=PCore") != std::string::npos);
    // Switching compression off brings the section back, so the module was only left out of the
    // text and not removed from the engine.
    setCore("PComp", 0);
    BOOST_TEST(write().find("\n#cm=OSC1\nMode=") != std::string::npos);
}

struct SectionCase
{
    const char* moduleName;
    const char* section;
};
std::ostream& operator<<(std::ostream& os, const SectionCase& c)
{
    return os << c.moduleName;
}

// The section name is the part before the colon without its trailing digits, but at most two are
// dropped: ENV12 becomes ENV, while A123 keeps its first digit and becomes A1.
const SectionCase kSections[] = {
    {"OSC1: Osc1", "#cm=OSC"},  {"ENV12: Env12", "#cm=ENV"}, {"LFOG: Lfo", "#cm=LFOG"},
    {"VCA1: Vca1", "#cm=VCA"},  {"A123: Digits", "#cm=A1"},  {"FX: Fx", "#cm=FX"},
};

BOOST_DATA_TEST_CASE(singleModule_sectionDropsTrailingDigits, kSections, c)
{
    WriterEngine w(c.moduleName);
    w.build();
    // SelMod takes the module's index, so it can be set only after the build. The whole-patch
    // sections PCore and main then disappear.
    w.setCore("SelMod", static_cast<float>(w.osc->getModuleIndex()));
    TraceCapture out;
    const std::string text = w.write();
    BOOST_TEST(text.find(std::string("\n") + c.section + "\nMode='on'\n") != std::string::npos);
    BOOST_TEST(text.find("#cm=PCore") == std::string::npos);
    BOOST_TEST(text.find("#cm=main") == std::string::npos);
    // The capture starts after the setup, so the selection message must be the first thing the
    // write traces.
    BOOST_TEST(out.text().find("ParaMan selectedModule: " + std::to_string(w.osc->getModuleIndex()) + "\n") == 0);
}

BOOST_AUTO_TEST_CASE(singleModule_takesModulesNestedInAContainer)
{
    FakeEngine e;
    auto* voice = new FakeModule(&e.man, "VC: Voice", {{makeRecord("Poly", k_integer, 1, 16, 8)}});
    voice->setMessageMask(voice->getMessageMask() | QZ_AudioObject::kContainer);
    auto* env = new FakeModule(&e.man, "ENV1: Env1", {{makeRecord("Att", k_float, 0, 10, 1)}});
    // Only the container is handed to the manager. Att can appear in the text only if the writer
    // descends from the selected module into its children.
    voice->addChild(env);
    e.man.addModule(voice);
    auto* other = e.addModule("LFOG: Lfo", {{makeRecord("Rate", k_float, 0, 10, 2)}});
    e.build();
    e.paraMan->setParameterValue(e.idOf("PCore", "SelMod"), static_cast<float>(voice->getModuleIndex()), 44100, true);
    TraceLog log;
    StdoutCapture out;
    const std::string text = presetText(e.paraMan);
    BOOST_TEST(text.find("\n#cm=VC\nPoly=8\n#cm=ENV\nAtt=1.00\n") != std::string::npos);
    BOOST_TEST(text.find("Rate=") == std::string::npos);
    BOOST_TEST(log.contains(std::string(other->typeName()) + " not part of save"));
}

BOOST_FIXTURE_TEST_CASE(meta_onlyDescriptionOpensTheText, BuiltEngine)
{
    setMeta("MetaD", "Warm pad");
    BOOST_TEST(write().rfind("/*@meta\n\nDescription:\n'Warm pad'\n\n*/\n\n#QZ=Zelquorin\n", 0) == 0);
}

BOOST_FIXTURE_TEST_CASE(meta_allSixInOrder, BuiltEngine)
{
    // The texts are set in exactly the reverse of the order expected in the output, so the block's
    // order cannot come from the order of the calls.
    for (const char* key : {"MetaCha", "MetaF", "MetaCat", "MetaH", "MetaD", "MetaA"})
        setMeta(key, std::string("v") + key);
    BOOST_TEST(write().rfind("/*@meta\n\nAuthor:\n'vMetaA'\n\nDescription:\n'vMetaD'\n\nUsage:\n'vMetaH'\n\n"
                            "Categories:\n'vMetaCat'\n\nFeatures:\n'vMetaF'\n\nCharacter:\n'vMetaCha'\n\n*/\n\n#QZ=",
                            0) == 0);
}

BOOST_FIXTURE_TEST_CASE(meta_quotesBackslashesAndCommentEndsAreEscaped, BuiltEngine)
{
    const std::string description = "It's a \\n pad */ with <? script ?> and \\";
    setMeta("MetaD", description);
    setMeta("MetaA", "O'Brien");
    const std::string text = write();
    // Quotes and backslashes gain a backslash, and a comment end is split by a space, because the
    // whole meta block sits inside a comment that it would otherwise close early.
    const std::string written = "It\\'s a \\\\n pad * / with <? script ?> and \\\\";
    BOOST_TEST(text.find("Description:\n'" + written + "'\n\n") != std::string::npos);
    BOOST_TEST(text.find("Author:\n'O\\'Brien'\n\n") != std::string::npos);
    // The comment closes once, after the block.
    BOOST_TEST(text.find("*/") == text.find("*/\n\n#QZ="));
    // unescape works in place, so it needs a writable, terminated copy. It restores quotes and
    // backslashes, but the space put into the comment end remains.
    std::vector<char> value(written.begin(), written.end());
    value.push_back('\0');
    QZ_STD::unescape(value.data());
    BOOST_TEST(std::string(value.data()) == "It's a \\n pad * / with <? script ?> and \\");
}

BOOST_FIXTURE_TEST_CASE(meta_longValueIsWrittenWhole, BuiltEngine)
{
    std::string description;
    for (int i = 0; i < 90; ++i)
        description += "ab'*/";
    const int sizes[6] = {128, 1024, 512, 512, 512, 512};
    e.paraMan->reserveTextBuffers(sizes);
    // The buffers and the parameter's limit are enlarged before the text is set, to make room for
    // its 90 * 5 = 450 characters. Escaping stretches each group of 5 to 7, so 630 must be
    // written.
    e.paraMan->getParameterTable()[id("PCore", "MetaD")].maxValue = 1024;
    setMeta("MetaD", description);
    std::string written;
    for (int i = 0; i < 90; ++i)
        written += "ab\\'* /";
    BOOST_TEST(write().find("Description:\n'" + written + "'\n\n*/") != std::string::npos);
}

// The first write copies the author to MidiA and leaves MidiP empty. Once the author differs from
// MidiA, a write records the current preset file name in MidiP and keeps Anna as the first author.
// A later change of file name no longer alters MidiP.
BOOST_FIXTURE_TEST_CASE(meta_authorKeepsTheProvenance, BuiltEngine)
{
    auto text = [this](const char* shortName) {
        return std::string(static_cast<const char*>(e.paraMan->getModuleValuePointer(id("PCore", shortName))));
    };
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "Bright.zqp", 11);
    setMeta("MetaA", "Anna");
    // Called only for its side effect on MidiA and MidiP; the text is not needed.
    presetText(e.paraMan);
    BOOST_TEST(text("MidiA") == "Anna");
    BOOST_TEST(text("MidiP") == "");
    setMeta("MetaA", "Bob");
    presetText(e.paraMan);
    BOOST_TEST(text("MidiA") == "Anna");
    BOOST_TEST(text("MidiP") == "Bright.zqp");
    e.paraMan->setParameterValueComplex(id("PCore", "PFile"), "Other.zqp", 10);
    presetText(e.paraMan);
    BOOST_TEST(text("MidiP") == "Bright.zqp");
}

BOOST_AUTO_TEST_SUITE_END()
