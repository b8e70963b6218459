// MIDI banks and programs built from "/patches/MIDI Programs" and applied by program changes.
#include "AudioManTestSupport.h"
#include "LoopLinks.h"
#include "TestSupport.h"

#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_MidiProgram.h"
#include "QZ_PlatformFilesystem.h"
#include "QZ_Types.h"
#include "TestFolder.h"

#include <boost/make_shared.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace AudioManTest;

BOOST_AUTO_TEST_SUITE(audioManPrograms)

namespace
{
// Each test has a product of its own: program lists belong to the product's record.
std::uint32_t nextPluginID()
{
    static std::uint32_t id = 0x50524700;
    return ++id;
}

// A "/patches" mount whose "MIDI Programs" folder holds the files given.
struct ProgramFolder
{
    explicit ProgramFolder(const std::string& name) : own("programs-" + name), patches(own.path().string() + "/")
    {
        std::filesystem::create_directories(patches + "MIDI Programs");
        root = boost::make_shared<QZ_Filesystem>();
        root->mount("/patches", boost::make_shared<QZ_PlatformFilesystem>(patches.c_str()));
    }
    void write(const std::string& file, const std::string& content) const
    {
        const std::filesystem::path full = patches + "MIDI Programs/" + file;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
    }
    TestFolder own;
    std::string patches;
    boost::shared_ptr<QZ_Filesystem> root;
};

std::string preset(int swing)
{
    return "#QZ=QZ_Plugin\n#cm=PCore\nSwing=" + std::to_string(swing) + ".00\n";
}

float swing(QZ_AudioMan& man)
{
    const QZ_ParameterInfo* info = man.findParameter("PCore", "Swing");
    return info ? man.getParameterValue(info->ParamID, false) : -1.0f;
}

void setSwing(QZ_AudioMan& man, int value)
{
    const std::string text = preset(value);
    man.setStateInfo(text.c_str(), static_cast<int>(text.size()), 0);
}

struct Product
{
    Product()
    {
        man.setPluginID(nextPluginID());
        man.initialize();
    }
    // The program's label, empty when the change was refused.
    std::string change(int bank, int program)
    {
        const unsigned char select[3] = {0xB0, 0, static_cast<unsigned char>(bank)};
        man.receiveMidiBytes(select, 0);
        char label[64] = {};
        return man.setMidiProgram(program, label) ? std::string(label) : std::string();
    }
    std::size_t programCount()
    {
        const QZ_MidiProgramList* list = man.getInstanceRecord()->midiPrograms.load();
        return list ? list->size() : 0;
    }
    TraceCapture trace;
    TestAudioMan man;
};
} // namespace

BOOST_AUTO_TEST_CASE(rootPresets_areBankZero_otherFilesAreNeitherLoadedNorCounted)
{
    Product product;
    ProgramFolder folder("root");
    folder.write("a.zqp", preset(10));
    folder.write("b.fxp", std::string(60, 'h') + preset(20));
    folder.write("c.txt", preset(30));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 2u);
    BOOST_TEST(product.change(0, 1) == "0:1 b");
    BOOST_TEST(swing(product.man) == 20.0f);
    BOOST_TEST(product.change(0, 0) == "0:0 a");
    BOOST_TEST(swing(product.man) == 10.0f);
    BOOST_TEST(product.change(0, 2).empty());
}

BOOST_AUTO_TEST_CASE(eachSubfolder_isABank_andBankSelectChoosesIt)
{
    Product product;
    ProgramFolder folder("banks");
    folder.write("Pads/x.zqp", preset(11));
    folder.write("Pads/y.zqp", preset(12));
    folder.write("Pads/z.zqp", preset(13));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 3u);
    BOOST_TEST(product.change(0, 0).empty());
    for (int program = 0; program < 3; ++program)
    {
        const std::string label = product.change(1, program);
        BOOST_TEST(label.rfind("1:" + std::to_string(program) + " ", 0) == 0u);
        // The label names the file whose preset was applied.
        const int expected = 11 + (label.back() - 'x');
        BOOST_TEST(swing(product.man) == static_cast<float>(expected));
    }
}

// A link in the program folder to itself is no bank, and one to a bank is not a second bank; a
// link out of the folder is a bank of what it leads to.
BOOST_AUTO_TEST_CASE(linksThatLoop_addNoBankTwice)
{
    Product product;
    ProgramFolder folder("loops");
    folder.write("a.zqp", preset(10));
    folder.write("Keys/k.zqp", preset(21));
    folder.write("Pads/x.zqp", preset(31));
    folder.write("Pads/y.zqp", preset(32));
    LoopLinks::make(folder.patches + "MIDI Programs", "Keys", "Pads");
    std::filesystem::create_directory_symlink("Pads", folder.patches + "MIDI Programs/Same");
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    // Bank 0 the folder itself, then Keys, Pads and Up (the patches folder, without presets).
    BOOST_TEST(product.programCount() == 4u);
    BOOST_TEST(product.change(0, 0) == "0:0 a");
    BOOST_TEST(product.change(0, 1).empty());
    BOOST_TEST(product.change(1, 0) == "1:0 k");
    BOOST_TEST(product.change(2, 1) == "2:1 y");
    BOOST_TEST(swing(product.man) == 32.0f);
    BOOST_TEST(product.change(3, 0).empty());
    BOOST_TEST(product.change(4, 0).empty());
}

// A musician numbers the files to choose what a keyboard's program change calls up: programs
// and banks go by the order of their names, the browser's order, whatever order the disk keeps
// them in.
BOOST_AUTO_TEST_CASE(programsAndBanks_goByTheirNames_notByTheOrderTheDiskListsThem)
{
    Product product;
    ProgramFolder folder("byName");
    const auto sound = [](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d Sound %02d", n, n);
        return std::string(name);
    };
    // Written in the order ext4 once listed such a folder.
    for (int n : {3, 9, 7, 4, 11, 1, 10, 12, 6, 5, 8, 2})
        folder.write(sound(n) + ".zqp", preset(n));
    folder.write("\xC3\x84rger/x.zqp", preset(50));
    folder.write("b Pads/x.zqp", preset(40));
    folder.write("B Keys/Y.zqp", preset(31));
    folder.write("b Keys/x.zqp", preset(35));
    folder.write("a Leads/x.zqp", preset(20));
    folder.write("B Keys/x.zqp", preset(30));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 18u);
    for (int program = 0; program < 12; ++program)
    {
        BOOST_TEST(product.change(0, program) == "0:" + std::to_string(program) + " " + sound(program + 1));
        BOOST_TEST(swing(product.man) == static_cast<float>(program + 1));
    }
    struct Expected
    {
        int bank;
        int program;
        const char* label;
        int swing;
    };
    // Letters without their case ("a Leads" before "B Keys", "x" before "Y"), names equal that
    // way by their bytes ("B Keys" before "b Keys"), a letter beyond ASCII after Z.
    for (const Expected e : {Expected{1, 0, "1:0 x", 20}, Expected{2, 0, "2:0 x", 30}, Expected{2, 1, "2:1 Y", 31},
                             Expected{3, 0, "3:0 x", 35}, Expected{4, 0, "4:0 x", 40}, Expected{5, 0, "5:0 x", 50}})
    {
        BOOST_TEST(product.change(e.bank, e.program) == e.label);
        BOOST_TEST(swing(product.man) == static_cast<float>(e.swing));
    }
}

BOOST_AUTO_TEST_CASE(aSingleFileAlone_buildsNoProgram)
{
    Product product;
    ProgramFolder folder("single");
    folder.write("a.zqp", preset(10));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 0u);
    BOOST_TEST(product.change(0, 0).empty());
}

BOOST_AUTO_TEST_CASE(programChange_beforeAnyList_isRefused)
{
    Product product;
    BOOST_TEST(product.man.getInstanceRecord()->midiPrograms.load() == nullptr);
    BOOST_TEST(!product.man.setMidiProgram(0, nullptr));
}

BOOST_AUTO_TEST_CASE(building_givesTheInstanceItsStateBack)
{
    Product product;
    ProgramFolder folder("restore");
    folder.write("a.zqp", preset(10));
    folder.write("b.zqp", preset(20));
    product.man.setFilesystem(folder.root);
    setSwing(product.man, 55);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 2u);
    BOOST_TEST(swing(product.man) == 55.0f);
}

BOOST_AUTO_TEST_CASE(unknownBank_changesNothing_andTellsTheHostNothing)
{
    Product product;
    ProgramFolder folder("notify");
    folder.write("a.zqp", preset(10));
    folder.write("b.zqp", preset(20));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    HostLog host;
    product.man.setHostCallback(&HostLog::callback, &host);
    setSwing(product.man, 40);
    host.calls.clear();
    const unsigned char bank7[3] = {0xB0, 0, 7};
    const unsigned char program0[2] = {0xC0, 0};
    product.man.receiveMidiBytes(bank7, 0);
    BOOST_TEST(product.man.receiveMidiBytes(program0, 0) == 2);
    BOOST_TEST(swing(product.man) == 40.0f);
    BOOST_TEST(host.calls.empty());
    const unsigned char bank0[3] = {0xB0, 0, 0};
    product.man.receiveMidiBytes(bank0, 0);
    product.man.receiveMidiBytes(program0, 0);
    BOOST_TEST(swing(product.man) == 10.0f);
    BOOST_TEST(!host.calls.empty());
}

BOOST_AUTO_TEST_CASE(longFileNames_giveLabelsOfAtMost62Characters)
{
    Product product;
    ProgramFolder folder("long");
    const std::string name(200, 'n');
    folder.write(name + ".zqp", preset(10));
    folder.write("b.zqp", preset(20));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 2u);
    const std::string first = product.change(0, 0);
    const std::string second = product.change(0, 1);
    const std::string& longLabel = first.size() > second.size() ? first : second;
    BOOST_TEST(longLabel.size() == 62u);
    BOOST_TEST((longLabel.find(":0 nnn") != std::string::npos || longLabel.find(":1 nnn") != std::string::npos));
}

BOOST_AUTO_TEST_CASE(rebuilding_replacesTheList)
{
    Product product;
    ProgramFolder folder("rebuild");
    folder.write("a.zqp", preset(10));
    folder.write("b.zqp", preset(20));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    folder.write("c.zqp", preset(30));
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 3u);
    BOOST_TEST(QZ_MidiPrograms::programChangesRunning().load() == 0);
}

// Files that give no preset, among them preset text that sets no value (the header alone, with
// junk after it, with one line of 10 MB, with a module or a parameter the product does not
// have): each keeps its number and its name, takes nothing of the sound the instance had while
// it was read, and is traced with the reason. Selecting it changes nothing.
struct BadProgram
{
    const char* name;
    std::string (*content)();
    enum Kind { kFile, kUnreadable, kDanglingLink } kind;
    const char* reason;
};
std::ostream& operator<<(std::ostream& out, const BadProgram& row)
{
    return out << row.name;
}
constexpr char kJunk[] = "\x7f" "ELF\x02\x01\x01\0\0#cm=PCore\nSwing=90.00\n";
constexpr char kLocked[] = "#QZ=QZ_Plugin\n#cm=PCore\nSwing=90.00\n";
std::string noContent()
{
    return {};
}
const BadProgram kBadPrograms[] = {
    {"2 empty.zqp", &noContent, BadProgram::kFile, "empty"},
    {"2 junk.zqp", [] { return std::string(kJunk, sizeof kJunk - 1); }, BadProgram::kFile, "not a preset"},
    {"2 junk.fxp", [] { return std::string(kJunk, sizeof kJunk - 1); }, BadProgram::kFile, "not a preset"},
    {"2 locked.zqp", [] { return std::string(kLocked); }, BadProgram::kUnreadable,
     "cannot be opened: Permission denied"},
    {"2 gone.zqp", &noContent, BadProgram::kDanglingLink, "cannot be opened: No such file or directory"},
    {"2 header.zqp", [] { return std::string("#QZ=QZ_Plugin"); }, BadProgram::kFile, "sets no value"},
    {"2 header and junk.zqp", [] { return std::string("#QZ=QZ_Plugin\nq%z!&=\n~~\n"); }, BadProgram::kFile,
     "sets no value"},
    {"2 header and a long line.zqp", [] { return "#QZ=QZ_Plugin\n" + std::string(10 << 20, 'x') + "\n"; },
     BadProgram::kFile, "sets no value"},
    {"2 unknown module.zqp", [] { return std::string("#QZ=QZ_Plugin\n#cm=Nowhere\nSwing=90.00\n"); },
     BadProgram::kFile, "sets no value"},
    {"2 unknown parameter.zqp", [] { return std::string("#QZ=QZ_Plugin\n#cm=PCore\nNowhere=90.00\n"); },
     BadProgram::kFile, "sets no value"},
    {"2 header.fxp", [] { return std::string(60, 'h') + "#QZ=QZ_Plugin\n"; }, BadProgram::kFile,
     "sets no value"},
};
BOOST_DATA_TEST_CASE(aFileThatGivesNoPreset_keepsItsNumber_andSelectingItChangesNothing,
                     boost::unit_test::data::make(kBadPrograms), row)
{
    Product product;
    ProgramFolder folder("bad");
    folder.write("0 a.zqp", preset(10));
    folder.write("1 b.zqp", preset(20));
    folder.write("3 c.zqp", preset(30));
    const std::string bad = folder.patches + "MIDI Programs/" + row.name;
    if (row.kind == BadProgram::kDanglingLink)
        std::filesystem::create_symlink(folder.patches + "nowhere.zqp", bad);
    else
        folder.write(row.name, row.content());
    if (row.kind == BadProgram::kUnreadable)
    {
        std::filesystem::permissions(bad, std::filesystem::perms::none);
        if (std::ifstream(bad).good())
        {
            BOOST_TEST_MESSAGE("unreadable file skipped: this user reads every file");
            return;
        }
    }
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 4u);
    BOOST_TEST(product.trace.contains(std::string("MIDI Programs/") + row.name + " not loaded: " + row.reason));
    setSwing(product.man, 55);
    BOOST_TEST(product.change(0, 2).empty());
    BOOST_TEST(swing(product.man) == 55.0f);
    BOOST_TEST(product.change(0, 3) == "0:3 3 c");
    BOOST_TEST(swing(product.man) == 30.0f);
    BOOST_TEST(product.change(0, 1) == "0:1 1 b");
    BOOST_TEST(swing(product.man) == 20.0f);
}

namespace
{
// The instance's sound: every value that is a number (the complex ones hold the program's
// label, which names its number).
std::vector<float> sound(QZ_AudioMan& man)
{
    std::vector<float> values;
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, false);
        const int kind = info ? info->baseType() : k_meter;
        if (kind == k_integer || kind == k_float || kind == k_meta || kind == k_reference)
            values.push_back(man.getParameterValue(i, false));
    }
    return values;
}

float swingBase(QZ_AudioMan& man)
{
    const QZ_ParameterInfo* info = man.findParameter("PCore", "SBase");
    return info ? man.getParameterValue(info->ParamID, false) : -1.0f;
}

// What the product writes for a sound: its whole state as a preset.
std::string writtenPreset(int swing, int base)
{
    TestAudioMan man;
    man.setPluginID(nextPluginID());
    man.initialize();
    const std::string text = "#QZ=QZ_Plugin\n#cm=PCore\nSwing=" + std::to_string(swing) + ".00\nSBase=" +
                             std::to_string(base) + "\n";
    man.setStateInfo(text.c_str(), static_cast<int>(text.size()), 0);
    int size = 0;
    const char* state = man.getStateInfo(&size, false, nullptr);
    return std::string(state, static_cast<std::size_t>(size));
}
} // namespace

// Each program is its own file's sound on the same starting sound, whichever file was read
// before it: a preset that keeps the values it does not name ("#defaults=no") takes them from
// that sound, not from the program before it, in either order of the files.
BOOST_AUTO_TEST_CASE(eachProgram_startsFromTheSameSound_whateverFileIsReadBeforeIt)
{
    const std::string files[][2] = {
        {"swing.zqp", "#QZ=QZ_Plugin\n#defaults=no\n#cm=PCore\nSwing=10.00\n"},
        {"base.zqp", "#QZ=QZ_Plugin\n#defaults=no\n#cm=PCore\nSBase=7\n"},
        {"header.zqp", "#QZ=QZ_Plugin\n"},
        {"written.zqp", writtenPreset(33, 9)},
    };
    constexpr int kFiles = 4;
    std::vector<float> heard[2][kFiles];
    for (int order = 0; order < 2; ++order)
    {
        Product product;
        ProgramFolder folder(order == 0 ? "forwards" : "backwards");
        for (int f = 0; f < kFiles; ++f)
        {
            const int number = order == 0 ? f : kFiles - 1 - f;
            folder.write(std::to_string(number) + " " + files[f][0], files[f][1]);
        }
        product.man.setFilesystem(folder.root);
        product.man.createMidiPrograms();
        BOOST_REQUIRE(product.programCount() == 4u);
        for (int f = 0; f < kFiles; ++f)
        {
            setSwing(product.man, 55);
            product.change(0, order == 0 ? f : kFiles - 1 - f);
            heard[order][f] = sound(product.man);
            if (f == 0)
                BOOST_TEST((swing(product.man) == 10.0f && swingBase(product.man) == 4.0f));
            if (f == 1)
                BOOST_TEST((swing(product.man) == 0.0f && swingBase(product.man) == 7.0f));
        }
    }
    for (int f = 0; f < kFiles; ++f)
        BOOST_TEST((heard[0][f] == heard[1][f]), files[f][0]);
}

// A preset the product wrote is the sound it holds, as a program as when it is loaded alone.
BOOST_AUTO_TEST_CASE(aPresetTheProductWrote_isItsSoundAsAProgram)
{
    const std::string written = writtenPreset(33, 9);
    Product product;
    ProgramFolder folder("written");
    folder.write("0 other.zqp", "#QZ=QZ_Plugin\n#defaults=no\n#cm=PCore\nSwing=80.00\nSBase=2\n");
    folder.write("1 written.zqp", written);
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    product.man.setStateInfo(written.c_str(), static_cast<int>(written.size()), 0);
    const std::vector<float> alone = sound(product.man);
    BOOST_TEST(swing(product.man) == 33.0f);
    BOOST_TEST(swingBase(product.man) == 9.0f);
    setSwing(product.man, 55);
    BOOST_TEST(product.change(0, 1) == "0:1 1 written");
    BOOST_TEST((sound(product.man) == alone));
}

// A preset named in bytes that are not UTF-8 is a program like any other.
BOOST_AUTO_TEST_CASE(aPresetNamedInBytesThatAreNotUtf8_isAProgram)
{
    Product product;
    ProgramFolder folder("bytes");
    folder.write("0 a.zqp", preset(10));
    folder.write("1 \xFF\xFE.zqp", preset(20));
    product.man.setFilesystem(folder.root);
    product.man.createMidiPrograms();
    BOOST_TEST(product.programCount() == 2u);
    BOOST_TEST(product.change(0, 1) == "0:1 1 ??");
    BOOST_TEST(swing(product.man) == 20.0f);
}

BOOST_AUTO_TEST_SUITE_END()
