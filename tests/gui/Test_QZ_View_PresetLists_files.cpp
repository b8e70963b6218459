// Loading preset files by extension and saving presets through the view interface's preset
// lists: what reaches the core, names, messages, backups and the file-size and format checks.
#include "../presets/VstPresetBytes.h"
#include "EditorNotices.h"
#include "ModulePresetList.h"
#include "NKS_Data.h"
#include "NKS_File.h"
#include "PresetFolder.h"
#include "PresetHostDouble.h"
#include "PresetListItem.h"
#include "QZ_GuiMessage.h"
#include "QZ_PlatformNotices.h"
#include "QZ_ProgramFile.h"
#include "QZ_View_Interface.h"
#include "StdoutCapture.h"
#include "TraceCapture.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace bdata = boost::unit_test::data;

namespace
{
// Must stay defined ahead of the tables below. They copy it or take its size while the file's
// globals are initialised, and that happens in the order of definition.
const std::string kState = "#cm=PCore\nVol=1\n";

// Wraps a chunk as a program file. The writer returns an allocated buffer and its length; the
// bytes are copied by length, because they may contain zeros, and the buffer is released before
// returning.
std::string programFile(const std::string& chunk)
{
    int size = 0;
    char* file = QZ_ProgramFile::write(chunk.data(), static_cast<int>(chunk.size()), 0x64695A6F, 3, "Name", &size);
    std::string bytes(file, static_cast<std::size_t>(size));
    QZ_FREE(file);
    return bytes;
}

struct LoadCase
{
    const char* what;
    // The extension decides which loader runs, so it matters more than the base name, which is P
    // in all rows.
    const char* file;
    // A function, so that the bytes are built when the case runs and not while the table is
    // initialised.
    std::function<std::string()> content;
    // What the core receives; "<none>" for nothing.
    std::string imported;
    const char* trace;
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c)
{
    return out << c.what;
}

// The rows pin the sizes each loader counts on. A program file has a 60-byte header: with 60
// filler bytes the rest is the state, with 59 it is too short. Its chunk length also keeps a tail
// out of the state. In a VST 3 preset the wrapped component entry has 4 + 172 = 176 bytes before
// the state, the plain one has 4, and a wrapped entry of 44 bytes is refused. Leading blanks or a
// byte-order mark reach the core unchanged.
const LoadCase kLoads[] = {
    {"native preset text", "P.zqp", [] { return kState; }, kState, ""},
    {"native preset text after blanks", "P.zqp", [] { return " \t" + kState; }, " \t" + kState, ""},
    {"native preset text after a byte-order mark", "P.zqp", [] { return "\xEF\xBB\xBF" + kState; },
     "\xEF\xBB\xBF" + kState, ""},
    {"program file", "P.fxp", [] { return programFile(kState); }, kState, ""},
    {"program file with more than its chunk", "P.fxp", [] { return programFile(kState) + "tail"; }, kState, ""},
    {"program file without marks keeps the rest", "P.fxp", [] { return std::string(60, 'h') + kState; }, kState, ""},
    {"program file shorter than its header", "P.fxp", [] { return std::string(59, 'h'); }, "<none>", "too short"},
    {"wrapped VST 3 preset", "P.vstpreset",
     [] { return VstPresetBytes::make({{"Comp", "VstW" + std::string(172, 'w') + kState}, {"Cont", "cc"}}); }, kState,
     "loading Steinberg::Vst::kComponentState..."},
    {"plain VST 3 preset", "P.vstpreset", [] { return VstPresetBytes::make({{"Comp", "abcd" + kState}}); }, kState,
     "loading .vstpreset..."},
    {"VST 3 preset entry shorter than its header", "P.vstpreset",
     [] { return VstPresetBytes::make({{"Comp", "VstW" + std::string(40, 'w')}}); }, "<none>",
     "loading failed obviously."},
    {"VST 3 preset with a broken list", "P.vstpreset", [] { return std::string("VST3") + std::string(60, '\xff'); },
     "<none>", "loading failed obviously."},
    {"unknown extension", "P.aupreset", [] { return kState; }, "<none>", ""},
};
} // namespace

BOOST_AUTO_TEST_SUITE(View_PresetLists_files)

BOOST_DATA_TEST_CASE(loadPreset_handsTheStateOfEachKindToTheCore, bdata::make(kLoads), c)
{
    PresetRig rig;
    rig.file(c.file, c.content());
    // With PName set, a patch preset brings its own name along. Without it the name checks below
    // would see the old one.
    rig.host.setNumber("PName", 1.0f);
    rig.lists->addPresetLocation(nullptr, 0);
    PresetListItem* item = rig.lists->getFirstPresetItem(nullptr);
    BOOST_REQUIRE(item);
    TraceCapture trace;
    rig.lists->loadPreset(item, nullptr, false);
    BOOST_TEST(rig.host.lastImport() == c.imported);
    BOOST_TEST(trace.contains(c.trace));
    // The name is announced whether or not the core took the state.
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "P");
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 1);
    BOOST_REQUIRE(!rig.host.nativeNames.empty());
    BOOST_TEST(rig.host.nativeNames.back() == "P");
    // PFile is written even for rows in which the core received nothing, so a failed import still
    // changes the stored name.
    BOOST_TEST(rig.host.text("PFile") == std::string("P.") + item->getExtension());
}

// Whatever the file's name holds: letters outside ASCII, bytes that are no UTF-8.
const char* const kNksNames[] = {"N.nksf", "Pr\xC3\xA9set.nksf", "\xFF\xFE N.nksf"};
// A real NKS file is needed, so the test first saves one as Saved.nksf and then copies its bytes
// into the preset folder under the name to be tested. The lists were scanned before that, hence
// the rescan. The state read back starts with the name given at the save, Saved, not with the name
// of the copied file.
BOOST_DATA_TEST_CASE(loadPreset_readsTheStateOfAnNksPreset, bdata::make(kNksNames), file)
{
    PresetRig rig;
    const std::string nks = PresetRig::nksFolder();
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.saveFormat = 3;
    // savePreset replaces characters in the buffer it is given, so the name has to be a writable
    // array and not a string literal.
    char name[] = "Saved";
    rig.lists->savePreset(name, nullptr, true, false);
    rig.file(file, PresetRig::read(nks + "Saved.nksf"));
    rig.lists->rescanPresetFolder(nullptr);
    TraceCapture out;
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(nullptr), nullptr, false);
    BOOST_TEST(out.contains("loading .nksf\n"));
    BOOST_TEST(rig.host.lastImport() == "#pgm=Saved\n" + rig.host.state);
}

BOOST_AUTO_TEST_CASE(loadPreset_logsABrokenNksPresetAndGoesOn)
{
    PresetRig rig;
    rig.file("N.nksf", "RIFF\x10\x00\x00\x00NIKSjunkjunk");
    rig.lists->addPresetLocation(nullptr, 0);
    TraceCapture trace;
    StdoutCapture out;
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(nullptr), nullptr, false);
    BOOST_TEST(trace.contains("exception while trying to load nksf: "));
    // The exception ends inside loadPreset: nothing reaches the core, yet the name and the change
    // message go out as after a good load.
    BOOST_TEST(rig.host.importCount() == 0u);
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "N");
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 1);
}

BOOST_AUTO_TEST_CASE(loadPreset_refusesFilesAboveTheSizeCap)
{
    PresetRig rig;
    rig.file("Huge.zqp", "");
    // Grows the empty file to one byte above the cap without writing 64 MiB of data. It has to
    // happen before the scan and the load.
    std::filesystem::resize_file(rig.presets() + "Huge.zqp",
                                 static_cast<std::uintmax_t>(QZ_View_PresetLists::kMaxPresetFileSize) + 1);
    rig.lists->addPresetLocation(nullptr, 0);
    TraceCapture trace;
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(nullptr), nullptr, false);
    BOOST_TEST(trace.contains("larger than 64 MiB"));
    BOOST_TEST(rig.host.importCount() == 0u);
    // A file above the cap is turned away before the announcement. This differs from a broken
    // file, for which the change message is still sent.
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 0);
}

BOOST_AUTO_TEST_CASE(loadPreset_quietSetsTheStateOnly)
{
    PresetRig rig;
    rig.file("Q.zqp", kState);
    rig.lists->addPresetLocation(nullptr, 0);
    // Kept for comparison, because a quiet load hands over the state but must leave the name, the
    // change message and the host's native name alone.
    const std::string before = rig.lists->getCurrentPresetName(nullptr);
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(nullptr), nullptr, true);
    BOOST_TEST(rig.host.lastImport() == kState);
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == before);
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 0);
    BOOST_TEST(rig.host.nativeNames.empty());
}

BOOST_AUTO_TEST_CASE(loadPreset_takesTheNameOfAPatchPresetOnlyWithPName)
{
    PresetRig rig;
    rig.file("Named.zqp", kState);
    rig.lists->addPresetLocation(nullptr, 0);
    rig.lists->setCurrentPresetName("Before", "zqp", nullptr);
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(nullptr), nullptr, false);
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Before");
    // The host is told a name even when the preset's own name is not taken; it is then the one the
    // list already had.
    BOOST_TEST(rig.host.nativeNames.back() == "Before");
    rig.host.setNumber("PName", 1.0f);
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(nullptr), nullptr, false);
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Named");
}

BOOST_AUTO_TEST_CASE(loadPreset_ofAModuleRefreshesThatModuleAndKeepsTheFileName)
{
    PresetRig rig;
    rig.file("Osc/Bright.zqp", kState, kFolderModulePresets);
    rig.lists->addPresetLocation("Osc 1", 2);
    rig.lists->loadPreset(rig.lists->getFirstPresetItem("Osc 1"), "Osc 1", false);
    BOOST_TEST(rig.host.lastImport() == kState);
    BOOST_TEST(rig.host.imports.back().module == "Osc 1");
    // A module load refreshes one module and takes the file name although PName is not set, so the
    // PName rule covers patches only. The native name belongs to the patch and must not change.
    BOOST_TEST(rig.host.refreshed == std::vector<int>{1}, boost::test_tools::per_element());
    BOOST_TEST(rig.lists->getCurrentPresetName("Osc 1") == "Bright");
    BOOST_TEST(rig.host.nativeNames.empty());
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 1);
}

BOOST_AUTO_TEST_CASE(loadPreset_ofATuningFileSetsTheTable)
{
    PresetRig rig;
    rig.file("Up.tun", "[Tuning]\nnote 60=6100\n", kFolderTuningFiles);
    const char* name = rig.lists->addTuningLocation(&rig.host.parameters[static_cast<std::size_t>(rig.host.tuningIndex)]);
    TraceCapture out;
    rig.lists->loadPreset(rig.lists->getFirstPresetItem(name), name, false);
    BOOST_TEST(out.text() == "tuning successfully set!\n");
    const float* table = rig.host.table(rig.host.tuningIndex + 1);
    // The file gives the pitch in cents and the table holds semitones: 6100 / 100 = 61.0 for note
    // 60. Note 0 is not in the file and reads 0.0. The table is fetched with the parameter number
    // counted from one.
    BOOST_TEST(table[60] == 61.0f);
    BOOST_TEST(table[0] == 0.0f);
    BOOST_TEST(rig.host.importCount() == 0u);
}

// --- saving ----------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(savePreset_replacesCharactersAFileNameCannotHold)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    char name[] = "Lead/Bass";
    TraceCapture trace;
    rig.lists->savePreset(name, nullptr, false, false);
    // The replacement shows in the caller's own buffer, so the caller sees the name that was
    // really used for the file.
    BOOST_TEST(std::string(name) == "Lead_Bass");
    BOOST_TEST(trace.contains("Changed 1 characters to '_': Lead_Bass"));
    BOOST_TEST(PresetRig::read(rig.presets() + "Lead_Bass.zqp") == rig.host.state);
    // Ten characters, each of which must become one underscore, so the length of the name does not
    // change.
    char all[] = "?\"*/\\':<>|";
    rig.lists->savePreset(all, nullptr, false, false);
    BOOST_TEST(std::string(all) == "__________");
}

BOOST_AUTO_TEST_CASE(savePreset_marksTheSaveAndAnnouncesIt)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    char name[] = "Fresh";
    rig.lists->savePreset(name, nullptr, false, false);
    // The 0Instnc parameter is 1 while the state is being taken, which marks the state as a save,
    // and has to be back at 0 afterwards.
    BOOST_TEST(rig.host.instanceDuringState == 1.0f);
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Fresh");
    BOOST_TEST(rig.host.nativeNames.back() == "Fresh");
    BOOST_TEST(rig.host.text("PFile") == "Fresh.zqp");
    // Guards the index below, since size() - 2 would wrap around with fewer than two messages. The
    // order matters too: the list change has to go out before the preset change.
    BOOST_REQUIRE(rig.host.sent.size() >= 2u);
    BOOST_TEST(rig.host.sent[rig.host.sent.size() - 2].type == QZ_GuiMessage::kPresetListChanged);
    BOOST_TEST(rig.host.sent.back().type == QZ_GuiMessage::kPresetChanged);
    BOOST_TEST(rig.lists->doesPresetExist("Fresh", "zqp", nullptr) != nullptr);
}

BOOST_AUTO_TEST_CASE(savePreset_backupTakesTheNextFreeNumber)
{
    PresetRig rig;
    rig.file("Kept.zqp", "old");
    rig.file("Kept.zqp.bak0", "older");
    rig.file("Kept.zqp.bak1", "oldest");
    rig.lists->addPresetLocation(nullptr, 0);
    // Answers to the question whether to replace an existing preset: 0 cancels, 1 keeps the old
    // file as a backup and then writes, 2 writes without a backup.
    rig.host.answers = {1};
    char name[] = "Kept";
    rig.lists->savePreset(name, nullptr, false, false);
    BOOST_TEST(rig.host.asked == std::vector<std::string>{"Kept"}, boost::test_tools::per_element());
    // bak0 and bak1 are taken, so the old content goes to bak2 and the earlier backups stay as
    // they were.
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp.bak2") == "old");
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp.bak0") == "older");
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp.bak1") == "oldest");
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp") == rig.host.state);
}

// A preset whose file name the shown name cannot spell (bytes that are no UTF-8 show as '?')
// saves back into its own file, its backup beside it: no second preset appears.
struct SaveBackRow
{
    int answer;
    // Null when the answer makes no backup, in which case the folder must hold the preset file
    // alone.
    const char* backup;
};
std::ostream& operator<<(std::ostream& out, const SaveBackRow& row)
{
    return out << row.answer;
}
const SaveBackRow kSaveBacks[] = {{1, "\xFF\xFE Mine.zqp.bak0"}, {2, nullptr}};
BOOST_DATA_TEST_CASE(savePreset_underTheNameShownForAFileNotInUtf8_writesThatFile, bdata::make(kSaveBacks), row)
{
    PresetRig rig;
    rig.file("\xFF\xFE Mine.zqp", "old");
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.answers = {row.answer};
    // The name as shown, with one question mark for each of the two bytes that are not UTF-8. A
    // question mark in a new name would become an underscore, but this name belongs to a listed
    // preset, so it must lead to that file instead.
    char name[] = "?? Mine";
    BOOST_TEST(rig.lists->savePreset(name, nullptr, false, false));
    BOOST_TEST(rig.host.asked == std::vector<std::string>{"?? Mine"}, boost::test_tools::per_element());
    BOOST_TEST(PresetRig::read(rig.presets() + "\xFF\xFE Mine.zqp") == rig.host.state);
    // The whole folder is compared, as a set because directory order is not specified. A second
    // preset such as a file named with question marks or underscores would show up here.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(rig.presets()))
        files.insert(entry.path().filename().string());
    std::set<std::string> expected{"\xFF\xFE Mine.zqp"};
    if (row.backup)
    {
        expected.insert(row.backup);
        BOOST_TEST(PresetRig::read(rig.presets() + row.backup) == "old");
    }
    BOOST_TEST(files == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(savePreset_cancelLeavesEverythingAsItWas)
{
    PresetRig rig;
    rig.file("Kept.zqp", "old");
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.answers = {0};
    char name[] = "Kept";
    rig.lists->savePreset(name, nullptr, false, false);
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp") == "old");
    BOOST_TEST(!std::filesystem::exists(rig.presets() + "Kept.zqp.bak0"));
    BOOST_TEST(rig.host.nativeNames.empty());
    // The cancel comes before the save is marked, so 0Instnc must never have been set, not merely
    // set and put back.
    BOOST_TEST(rig.host.instanceValues.empty());
    // Without the question the file is written over.
    rig.lists->savePreset(name, nullptr, true, false);
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp") == rig.host.state);
    BOOST_TEST(rig.host.asked.size() == 1u);
}

// The question answered later, from the host's run loop, as the editor's Preset exists is:
// nothing is written or renamed while it is open, and the answer then does what it says, as
// one given inside the call does, once.
struct LaterAnswer
{
    int answer;
    bool written;
    bool backup;
};
std::ostream& operator<<(std::ostream& out, const LaterAnswer& row)
{
    return out << row.answer;
}
// Cancel writes nothing, 1 writes and keeps a backup, 2 writes only. These are the same meanings
// as for an answer given at once.
const LaterAnswer kLaterAnswers[] = {{0, false, false}, {1, true, true}, {2, true, false}};

BOOST_DATA_TEST_CASE(savePreset_answeredLater_writesAsTheAnswerSays, bdata::make(kLaterAnswers), row)
{
    PresetRig rig;
    rig.file("Kept.zqp", "old");
    rig.lists->addPresetLocation(nullptr, 0);
    rig.lists->setCurrentPresetName("Before", "zqp", nullptr);
    rig.host.answerLater = true;
    char name[] = "Kept";
    // False means that nothing has been saved yet. The question is still open, so the file, the
    // names and the save mark must be untouched at this point.
    BOOST_TEST(!rig.lists->savePreset(name, nullptr, false, false));
    BOOST_TEST(rig.host.pending.size() == 1u);
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp") == "old");
    BOOST_TEST(rig.host.nativeNames.empty());
    BOOST_TEST(rig.host.instanceValues.empty());
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Before");
    // The caller's buffer is its own again.
    std::strcpy(name, "Gone");

    rig.host.answerPending(row.answer);
    BOOST_TEST(rig.host.asked.size() == 1u);
    BOOST_TEST(rig.host.pending.empty());
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp") == (row.written ? rig.host.state : "old"));
    BOOST_TEST(std::filesystem::exists(rig.presets() + "Kept.zqp.bak0") == row.backup);
    if (row.backup)
        BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp.bak0") == "old");
    BOOST_TEST(!std::filesystem::exists(rig.presets() + "Gone.zqp"));
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == (row.written ? "Kept" : "Before"));
    BOOST_TEST(rig.host.nativeNames.size() == (row.written ? 1u : 0u));
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
}

// Another folder was made current before the answer came: the answer was for the one asked
// about, so neither is written, and the message box says why.
BOOST_AUTO_TEST_CASE(savePreset_answeredAfterAnotherFolderWasChosen_writesNothing_andSaysWhy)
{
    PresetRig rig;
    rig.file("Kept.zqp", "old");
    rig.file("Other/Kept.zqp", "other");
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.answerLater = true;
    EditorNotices editor;
    char name[] = "Kept";
    rig.lists->savePreset(name, nullptr, false, false);
    BOOST_TEST_REQUIRE(rig.host.pending.size() == 1u);
    PresetFolder* other = rig.lists->getPresetRootFolder(nullptr)->findByName("Other");
    BOOST_TEST_REQUIRE(other);
    // Both folders hold a Kept.zqp. Without a check of the folder when the answer arrives, the
    // answer 2 would replace the preset in Other, about which nobody was asked.
    rig.lists->setCurrentPresetFolder(other, nullptr);
    rig.host.answerPending(2);
    BOOST_TEST(PresetRig::read(rig.presets() + "Kept.zqp") == "old");
    BOOST_TEST(PresetRig::read(rig.presets() + "Other/Kept.zqp") == "other");
    BOOST_TEST(rig.host.nativeNames.empty());
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].first == "Preset not saved");
    BOOST_TEST(notices[0].second.find("another preset folder was chosen before the question was answered") !=
               std::string::npos);
}

BOOST_AUTO_TEST_CASE(savePreset_inFormatZeroWritesAProgramFile)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.saveFormat = 0;
    char name[] = "Prog";
    rig.lists->savePreset(name, nullptr, false, false);
    // The FXP: prefix comes from the host double, so the check shows that the file holds what the
    // host's program writer returned and not the plain state.
    BOOST_TEST(PresetRig::read(rig.presets() + "Prog.fxp") == "FXP:" + rig.host.state);

    // A view without program files saves nothing and says so.
    rig.host.programFile = false;
    char other[] = "NoProg";
    TraceCapture out;
    rig.lists->savePreset(other, nullptr, false, false);
    BOOST_TEST(out.contains("don't save anything for fxp\n"));
    BOOST_TEST(!std::filesystem::exists(rig.presets() + "NoProg.fxp"));
    // The save mark has to be cleared on this path as well, although no file was written.
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
}

BOOST_AUTO_TEST_CASE(savePreset_ofATuningListWritesNothing)
{
    PresetRig rig;
    rig.file("Keep.tun", "[Tuning]\n", kFolderTuningFiles);
    const char* list = rig.lists->addTuningLocation(&rig.host.parameters[static_cast<std::size_t>(rig.host.tuningIndex)]);
    char name[] = "Keep";
    // The answer allows overwriting, so an unchanged file shows that tuning lists are refused as
    // such and not because the user declined.
    rig.host.answers = {2};
    TraceCapture out;
    rig.lists->savePreset(name, list, false, false);
    BOOST_TEST(out.contains("don't save anything for tun\n"));
    BOOST_TEST(PresetRig::read(PresetRig::folderOf(kFolderTuningFiles) + "Keep.tun") == "[Tuning]\n");
}

BOOST_AUTO_TEST_CASE(savePreset_ofAModuleWritesItsStateBesideItsPresets)
{
    PresetRig rig;
    rig.lists->addPresetLocation("Osc 1", 2);
    // Format 0 makes a program file of a patch, but a module preset is written as .zqp all the
    // same. The file goes into the Osc folder, which all numbered Osc modules share.
    rig.host.saveFormat = 0;
    char name[] = "Mine";
    rig.lists->savePreset(name, "Osc 1", false, false);
    BOOST_TEST(PresetRig::read(PresetRig::folderOf(kFolderModulePresets) + "Osc/Mine.zqp") == rig.host.state);
    BOOST_TEST(rig.host.nativeNames.empty());
    BOOST_TEST(rig.lists->getCurrentPresetName("Osc 1") == "Mine");
}

BOOST_AUTO_TEST_CASE(savePreset_withoutAFolderTraces)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    // The two failures differ. First the list has no current folder at all; later the folder
    // object is set again while its directory has been removed from the disk. Each has its own
    // message, and neither gets as far as marking the save.
    rig.lists->getModulePresetList(nullptr)->setCurrentFolder(nullptr);
    TraceCapture trace;
    char name[] = "X";
    rig.lists->savePreset(name, nullptr, false, false);
    BOOST_TEST(trace.contains("Can't save to non-existing preset folder..."));
    std::filesystem::remove_all(rig.presets());
    rig.lists->getModulePresetList(nullptr)->setCurrentFolder(rig.lists->getPresetRootFolder(nullptr));
    rig.lists->savePreset(name, nullptr, false, false);
    BOOST_TEST(trace.contains("No permission to save in preset directory: "));
    BOOST_TEST(rig.host.instanceValues.empty());
}

BOOST_AUTO_TEST_CASE(savePreset_asNksWritesIntoTheNksFolderAndNeverOverAFile)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    const std::string nks = PresetRig::nksFolder();
    rig.host.saveFormat = 3;
    char name[] = "Deep";
    rig.lists->savePreset(name, nullptr, false, false);
    BOOST_REQUIRE(std::filesystem::exists(nks + "Deep.nksf"));
    BOOST_TEST(NKS_File::readPluginState(nks + "Deep.nksf") == "#pgm=Deep\n" + rig.host.state);
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 1);

    // Replaces the saved preset with foreign content to see whether a second save touches it. The
    // flag that skips the question lets other formats overwrite, but an NKS file that exists must
    // stay, and the change count stays at 1.
    std::ofstream(nks + "Deep.nksf", std::ios::trunc) << "mine";
    TraceCapture out;
    rig.lists->savePreset(name, nullptr, true, false);
    BOOST_TEST(out.text().find("Eeek, QZ_FileErr occurred on QZ_Directory->createFile") != std::string::npos);
    BOOST_TEST(PresetRig::read(nks + "Deep.nksf") == "mine");
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 1);
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
}

BOOST_AUTO_TEST_CASE(savePreset_nksProgramLineCarriesNoLineBreaks)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    const std::string nks = PresetRig::nksFolder();
    rig.host.saveFormat = 3;
    // The name has 11 + 70 = 81 characters, and its line break would end the program line early.
    // The line keeps 58 characters of the name: Line__Break takes 11, which leaves 47 of the x.
    std::string raw = "Line\r\nBreak" + std::string(70, 'x');
    rig.lists->savePreset(raw.data(), nullptr, true, false);
    bool found = false;
    // Walks the folder because the test does not fix the file name such a long name ends up with.
    // The found flag keeps an empty folder from passing without a single check.
    for (const auto& entry : std::filesystem::directory_iterator(nks))
    {
        const std::string chunk = NKS_File::readPluginState(entry.path().string());
        const std::string line = chunk.substr(0, chunk.find('\n'));
        BOOST_TEST(line == "#pgm=Line__Break" + std::string(58 - 11, 'x'));
        found = true;
    }
    BOOST_TEST(found);
}

BOOST_AUTO_TEST_SUITE_END()

// The view interface's own preset operations run through its preset lists.
namespace
{
// A real view interface with the state calls replaced by fixed data. Saving reads kState from it,
// and loading leaves the received bytes in imported, so a test can run the inherited preset
// operations without an engine.
class StateInterface : public QZ_View_Interface
{
public:
    char* getStateInfo(const char*, int* size) override
    {
        // A fresh copy with its terminating zero, because the buffer is handed over to the caller.
        // The reported size leaves the zero out, so it does not end up in the saved file.
        auto* copy = static_cast<char*>(QZ_ALLOC(kState.size() + 1));
        std::memcpy(copy, kState.c_str(), kState.size() + 1);
        *size = static_cast<int>(kState.size());
        return copy;
    }
    void setStateInfo(const void* data, int size, const char*, PresetListItem*) override
    {
        imported.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    void getPluginInfo(void* destination) override
    {
        auto* description = static_cast<QZ_ProcessDescription*>(destination);
        *description = QZ_ProcessDescription{};
        std::strcpy(description->componentName, "Zelquorin");
        std::strcpy(description->productName, "Zelquorin");
    }
    std::string imported;
};
} // namespace

BOOST_AUTO_TEST_SUITE(View_Interface_presets)

BOOST_AUTO_TEST_CASE(theInterfacesPresetOperationsSaveAndStepThroughItsLists)
{
    PresetRig rig;
    rig.file("A.zqp", "A");
    {
        // The view lives in its own block so that it is destroyed before the reference count is
        // read. The count must then be back at zero, or a list has kept its hold on the tagger.
        StateInterface view;
        view.addPresetLocation("Presets", 0);
        BOOST_REQUIRE(view.getPresetRootFolder(nullptr));
        view.savePresetAs("B/C", true);
        BOOST_TEST(PresetRig::read(rig.presets() + "B_C.zqp") == kState);
        BOOST_TEST(view.getCurrentPresetName(nullptr) == "B_C");
        view.goNextPreset(nullptr);
        const std::string first = view.imported;
        // The folder holds A and B_C, and either may come first, so the first step may load
        // either. With two presets the second step has to load the other one.
        BOOST_TEST((first == "A" || first == kState));
        view.goNextPreset(nullptr);
        BOOST_TEST(view.imported != first);
        BOOST_TEST(view.doesPresetExist("A", "zqp", nullptr) != nullptr);
    }
    BOOST_TEST(PresetTagger::getReferenceCount() == 0);
}

BOOST_AUTO_TEST_SUITE_END()

// A save onto a full disk, through the view interface the editor's Save calls: the save fails as
// before, and leaves neither an empty or partial preset nor a temporary file, and an existing
// preset of that name byte for byte.
BOOST_AUTO_TEST_SUITE(View_PresetLists_fullDisk)

struct FullDiskRow
{
    const char* what;
    const char* existing; // the preset's content before the save; null: no such preset
    std::int64_t bytes;   // the disk takes this many more bytes
};
std::ostream& operator<<(std::ostream& out, const FullDiskRow& row)
{
    return out << row.what << " after " << row.bytes << " bytes";
}
// The limits stop the write before the first byte, in the middle, and one byte before the end.
// kState has 16 bytes, so the last limit for a new preset is 15. Failing so late shows that a
// nearly complete file is not kept either.
const FullDiskRow kFullDiskRows[] = {
    {"a new preset", nullptr, 0},
    {"a new preset", nullptr, 5},
    {"a new preset", nullptr, static_cast<std::int64_t>(kState.size()) - 1},
    {"over a preset of the user's", "the user's sound", 0},
    {"over a preset of the user's", "the user's sound", 7},
};

BOOST_DATA_TEST_CASE(savePreset_failingMidway_leavesNoEmptyPreset_andTheOldOneWhole,
                     boost::unit_test::data::make(kFullDiskRows), row)
{
    PresetRig rig;
    if (row.existing)
        rig.file("Full.zqp", row.existing);
    TraceCapture trace;
    StdoutCapture out;
    StateInterface view;
    view.addPresetLocation("Presets", 0);
    BOOST_REQUIRE(view.getPresetRootFolder(nullptr));
    char name[] = "Full";
    {
        // The fault lasts until the end of the block. It has to be gone before the second save
        // below, which must succeed.
        WriteFault full(row.bytes);
        BOOST_TEST(!view.savePreset(name, nullptr, true, false));
    }
    if (row.existing)
    {
        BOOST_TEST(PresetRig::read(rig.presets() + "Full.zqp") == row.existing);
        // Lists the names in the folder that belong to Full, so a leftover temporary file or
        // backup would fail the comparison as well.
        BOOST_TEST(folderNames(rig.presets(), "Full") == std::set<std::string>{"Full.zqp"});
    }
    else
        BOOST_TEST(folderNames(rig.presets(), "Full").empty());
    BOOST_TEST(trace.contains(rig.presets() + "Full.zqp not saved: write failed: No space left on device"), trace.text());
    // Once there is room the same save goes through.
    BOOST_TEST(view.savePreset(name, nullptr, true, false));
    BOOST_TEST(PresetRig::read(rig.presets() + "Full.zqp") == kState);
}

struct FormatRow
{
    const char* what;
    int format;
    const char* extension;
    // Picks the folder to look in, because NKS presets are not saved beside the others.
    bool nks;
};
std::ostream& operator<<(std::ostream& out, const FormatRow& row)
{
    return out << row.what;
}
const FormatRow kFormatRows[] = {
    {"program file", 0, "fxp", false},
    {"NKS preset", 3, "nksf", true},
};

BOOST_DATA_TEST_CASE(savePreset_ofEachFormat_onAFullDisk_leavesNoFile, boost::unit_test::data::make(kFormatRows), row)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    const std::string folder = row.nks ? PresetRig::nksFolder() : rig.presets();
    rig.host.saveFormat = row.format;
    TraceCapture trace;
    StdoutCapture out;
    char name[] = "Deep";
    {
        // Three bytes are less than either format needs, so the write breaks off after the file
        // has been started.
        WriteFault full(3);
        BOOST_TEST(!rig.lists->savePreset(name, nullptr, true, false));
    }
    BOOST_TEST(folderNames(folder, "Deep").empty());
    BOOST_TEST(trace.contains(folder + "Deep." + row.extension + " not saved: write failed: No space left on device"),
               trace.text());
    // The save mark must be cleared after a failed write too, or the next state taken would still
    // count as a save.
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
}

namespace
{
struct FailingSave
{
    const char* what;
    int format;
    const char* module; // null: the patch
    const char* file;
    bool takesName; // when it is saved
};
std::ostream& operator<<(std::ostream& out, const FailingSave& row)
{
    return out << row.what;
}
// The rack-extension patch is the one row that never takes the new name, not even when the save
// succeeds. The module row has no native name to restore.
const FailingSave kFailingSaves[] = {
    {"native preset", 1, nullptr, "Lost.zqp", true},
    {"program file", 0, nullptr, "Lost.fxp", true},
    {"NKS preset", 3, nullptr, "Lost.nksf", true},
    {"rack-extension patch", 45, nullptr, "Lost.repatch", false},
    {"module preset", 1, "Osc 1", "Lost.zqp", true},
};
} // namespace

// The save sets the new name before it writes (the state carries it): when the write fails it
// puts back the list's name, the one in the state and the one the format shows, and the
// editor's message box says why.
BOOST_DATA_TEST_CASE(savePreset_thatFails_putsTheNamesBack_andSaysWhy, boost::unit_test::data::make(kFailingSaves), row)
{
    PresetRig rig;
    rig.lists->addPresetLocation(row.module, row.module ? 2 : 0);
    // Called for its effect, since the result is not used: the NKS row needs that folder to be
    // there.
    PresetRig::nksFolder();
    rig.host.saveFormat = row.format;
    rig.lists->setCurrentPresetName("Before", "zqp", row.module);
    // Gives the state a stored name and folder of its own, so that the checks can tell a real
    // restore from parameters that were merely empty before and after.
    rig.host.setText("PFile", "Before.zqp");
    rig.host.setText("PFold", "Pads");
    TraceCapture trace;
    StdoutCapture out;
    EditorNotices editor;
    char name[] = "Lost";
    {
        WriteFault full(0);
        BOOST_TEST(!rig.lists->savePreset(name, row.module, false, false));
    }
    BOOST_TEST(rig.lists->getCurrentPresetName(row.module) == "Before");
    BOOST_TEST(rig.lists->getCurrentSuffix(row.module) == "zqp");
    BOOST_TEST(rig.host.text("PFile") == "Before.zqp");
    BOOST_TEST(rig.host.text("PFold") == "Pads");
    // The native name goes to the new one before the write and back when it fails, so a patch
    // shows both in this order. A module preset never touches it.
    const std::vector<std::string> shown =
        row.module ? std::vector<std::string>{} : std::vector<std::string>{"Lost", "Before"};
    BOOST_TEST(rig.host.nativeNames == shown, boost::test_tools::per_element());
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetChanged) == 0);
    BOOST_TEST(rig.host.number("0Instnc") == 0.0f);
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].first == "Preset not saved");
    // Position 0 means that the notice has to begin with this sentence. The cause may follow
    // anywhere after it.
    BOOST_TEST(notices[0].second.find(std::string("The preset ") + row.file + " could not be saved: ") == 0u,
               notices[0].second);
    BOOST_TEST(notices[0].second.find("No space left on device") != std::string::npos, notices[0].second);
    // No file of the new name was there to stay unchanged.
    BOOST_TEST(notices[0].second.find("on disk is unchanged") == std::string::npos, notices[0].second);
    BOOST_TEST(notices[0].second.ends_with(". The preset name stays as it was."), notices[0].second);

    // With room again the same save goes through and takes the name.
    BOOST_TEST(rig.lists->savePreset(name, row.module, false, false));
    BOOST_TEST(rig.lists->getCurrentPresetName(row.module) == (row.takesName ? "Lost" : "Before"));
    BOOST_TEST(editor.taken().empty());
}

// A folder that exists but takes no file is refused with the permission message before the
// user is asked anything or a backup is made, and the NKS folder likewise for NKS presets.
struct ReadOnlyRow
{
    const char* what;
    int format;
    const char* file;
    const char* message;
};
std::ostream& operator<<(std::ostream& out, const ReadOnlyRow& row)
{
    return out << row.what;
}
// Each row pairs a save format with the folder it writes to and the start of the message that
// names this folder.
const ReadOnlyRow kReadOnlyRows[] = {
    {"preset folder", 1, "Kept.zqp", "No permission to save in preset directory: "},
    {"NKS folder", 3, "Kept.nksf", "No permission to save in nks preset directory: "},
};

BOOST_DATA_TEST_CASE(savePreset_intoAFolderThatTakesNoFile_asksNothing_andSaysSo,
                     boost::unit_test::data::make(kReadOnlyRows), row)
{
    PresetRig rig;
    const std::string folder = row.format == 3 ? PresetRig::nksFolder() : rig.presets();
    // A read-only mount refuses root too; the preset is written before it turns read-only.
    ScopedMount disk(folder, 64 * 1024);
    // Mounting needs rights that a normal test run may not have. The case then ends with a message
    // instead of a failure.
    if (!disk.ok())
    {
        BOOST_TEST_MESSAGE("skipped: no tmpfs can be mounted here (" << disk.reason() << ")");
        return;
    }
    // Written after the mount, because a file put there earlier would be hidden beneath it.
    putFileBytes(folder + row.file, "the user's sound");
    BOOST_TEST_REQUIRE(disk.makeReadOnly());
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.saveFormat = row.format;
    // If the question were asked, this answer would call for a backup. The checks that nothing was
    // asked and that the folder still holds a single file show that the refusal comes first.
    rig.host.answers = {1};
    rig.lists->setCurrentPresetName("Before", "zqp", nullptr);
    rig.host.setText("PFile", "Before.zqp");
    TraceCapture trace;
    StdoutCapture out;
    EditorNotices editor;
    char name[] = "Kept";
    BOOST_TEST(!rig.lists->savePreset(name, nullptr, false, false));
    BOOST_TEST(trace.contains(std::string(row.message) + folder), trace.text());
    BOOST_TEST(PresetRig::read(folder + row.file) == "the user's sound");
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Before");
    BOOST_TEST(rig.host.text("PFile") == "Before.zqp");
    BOOST_TEST(rig.host.asked.empty());
    BOOST_TEST(folderNames(folder) == std::set<std::string>{row.file}, boost::test_tools::per_element());
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].second.find(std::string(row.message) + folder) != std::string::npos, notices[0].second);
    // Here a file of that name exists, so the notice must say that it is unchanged. When a new
    // preset fails, that part is left out.
    const std::string unchanged =
        ". A file of that name on disk is unchanged, and the preset name stays as it was.";
    BOOST_TEST(notices[0].second.ends_with(unchanged), notices[0].second);
}

BOOST_AUTO_TEST_CASE(savePreset_onARealFullDisk_leavesNoEmptyPreset)
{
    PresetRig rig;
    // A real file system of 65536 bytes in place of the simulated fault, so that the error comes
    // from the system itself. It is filled before the save, which leaves no room for the preset or
    // for a temporary file.
    SmallDisk disk(rig.presets(), 64 * 1024);
    if (!disk.ok())
    {
        BOOST_TEST_MESSAGE("skipped: no tmpfs can be mounted here (needs root with CAP_SYS_ADMIN)");
        return;
    }
    BOOST_TEST_REQUIRE(disk.fill());
    TraceCapture trace;
    StdoutCapture out;
    StateInterface view;
    view.addPresetLocation("Presets", 0);
    BOOST_REQUIRE(view.getPresetRootFolder(nullptr));
    char name[] = "Full";
    BOOST_TEST(!view.savePreset(name, nullptr, true, false));
    BOOST_TEST(folderNames(rig.presets(), "Full").empty());
    // Only the start of the trace is compared here, without the system's reason for the failure.
    BOOST_TEST(trace.contains(rig.presets() + "Full.zqp not saved"), trace.text());
}

BOOST_AUTO_TEST_SUITE_END()
