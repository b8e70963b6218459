// What a host's terminal sees while it loads and plays the bundle: nothing, unless the user
// asks for the trace with ZELQUORIN_TRACE=1. Each case loads its own fresh copy of the bundle
// (the plug-in chooses where its trace goes once per load of its library), with the product's
// data folder, and does what a host does on load; the editor's visit runs in an X11 host
// window on a private Xvfb, with the user's hand on its preset buttons.
#include "DescriptorCapture.h"
#include "LoadAndPlay.h"
#include "PrivateBundle.h"
#include "PrivateXServer.h"
#include "ScopedEnv.h"
#include "SpecialEntry.h"
#include "TestFolder.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"
#include "X11TestInput.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
struct Output
{
    std::string out, err;
};

Output outputOfALoad(const char* copyName, const char* trace, const std::string& data = ZQ_DATA_FOLDER)
{
    const std::string bundle = layOutPrivateBundle(ZQ_VST3_BUNDLE, copyName, data);
    ScopedEnv traceSwitch("ZELQUORIN_TRACE", trace);
    DescriptorCapture out(1);
    DescriptorCapture err(2);
    loadAndPlay(bundle);
    return {out.text(), err.text()};
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The name of the "#pgm=" line of the state the plug-in saves now: the preset it says it holds.
std::string savedPresetName(vst3host::Plugin& plugin)
{
    std::vector<char> bytes;
    if (plugin.getState(bytes) != kResultOk)
        return "<no state>";
    const std::string text(bytes.begin() + std::min<std::size_t>(4, bytes.size()), bytes.end());
    return text.rfind("#pgm=", 0) == 0 ? text.substr(5, text.find('\n') - 5) : "";
}

// The file of that name under the folder, searched through its subfolders; empty when none.
std::filesystem::path findFile(const std::filesystem::path& folder, const std::string& name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() == name)
            return entry.path();
    return {};
}

// What a damaged preset holds.
struct DamageCase
{
    const char* what;
    std::string bytes;
};
std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.what;
}

std::string randomBytes(std::size_t count)
{
    std::mt19937 generator(89);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(generator() & 0xFF);
    return bytes;
}

const DamageCase kDamage[] = {{"empty", ""}, {"random bytes", randomBytes(1500)}};

// Where the bundle lives and what its data folder holds.
struct DataFolderCase
{
    const char* copyName;
    const char* data; // "missing", "empty" or "product"
    int missingLines;
};
std::ostream& operator<<(std::ostream& out, const DataFolderCase& c)
{
    return out << c.data;
}
// A whole load under a sanitizer stays well within this; one that waits on a FIFO never ends.
constexpr std::chrono::seconds kLoadTimeLimit{30};

// A load of the copy with its trace sent to the entry, into output; false when it does not end
// in time. (Its watchdog's closure lives here, where the data cases' types do.)
bool loadsInTime(SpecialEntry& target, const char* copyName, Output& output)
{
    return target.finishesInTime([&] { output = outputOfALoad(copyName, target.path().c_str()); }, kLoadTimeLimit);
}

const SpecialEntry::Kind kNoFile[] = {SpecialEntry::Kind::fifo, SpecialEntry::Kind::fifoWithReader,
                                      SpecialEntry::Kind::folder, SpecialEntry::Kind::terminal};

// A trace file the load makes, or one it reaches through a link the user made.
struct TraceFileCase
{
    const char* copyName;
    bool linked;
};
std::ostream& operator<<(std::ostream& out, const TraceFileCase& c)
{
    return out << (c.linked ? "link to a file" : "new file");
}
const TraceFileCase kTraceFiles[] = {{"to-new-file", false}, {"to-linked-file", true}};

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const DataFolderCase kDataFolders[] = {
    {"data-missing", "missing", 1},
    {"data-empty", "empty", 1},
    {"data-product", "product", 0},
};
} // namespace

BOOST_AUTO_TEST_SUITE(quiet_load)

BOOST_AUTO_TEST_CASE(aLoad_writesNothingToStandardOutputOrError)
{
    const Output output = outputOfALoad("quiet", nullptr);
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err == "");
}

BOOST_AUTO_TEST_CASE(withTheTraceAskedFor_aLoadReportsItsLogFileOnStandardError)
{
    const Output output = outputOfALoad("traced", "1");
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err.find("/Desktop/Zelquorin.log \nno deskTopFile found \n") != std::string::npos);
}

// A file for the trace: the whole trace goes there, the terminal hears nothing, and a second
// load in another process of the same run adds to it.
BOOST_AUTO_TEST_CASE(withTheTraceSentToAFile_aLoadWritesItThereAlone)
{
    const char* base = std::getenv("ZELQUORIN_BASE");
    BOOST_REQUIRE(base && *base);
    const std::filesystem::path file = std::filesystem::path(base) / "to-file-trace.log";
    std::ofstream(file) << "earlier process\n";
    const Output output = outputOfALoad("to-file", file.c_str());
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err == "");
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BOOST_TEST(written.rfind("earlier process\n", 0) == 0u);
    BOOST_TEST(written.find("/Desktop/Zelquorin.log \nno deskTopFile found \n") != std::string::npos);
}

BOOST_DATA_TEST_CASE(withTheTraceSentToANewFileOrALink_aLoadWritesItThere, boost::unit_test::data::make(kTraceFiles),
                     c)
{
    TestFolder folder("trace");
    const std::filesystem::path file = folder / "trace.log";
    const std::filesystem::path named = c.linked ? folder / "link.log" : file;
    if (c.linked)
    {
        std::ofstream(file) << "earlier process\n";
        std::filesystem::create_symlink(file, named);
    }
    const Output output = outputOfALoad(c.copyName, named.c_str());
    BOOST_TEST(output.err == "");
    const std::string written = fileText(file);
    BOOST_TEST(written.rfind(c.linked ? "earlier process\n" : "", 0) == 0u);
    BOOST_TEST(written.find("/Desktop/Zelquorin.log \nno deskTopFile found \n") != std::string::npos);
    BOOST_TEST(std::filesystem::is_symlink(named) == c.linked);
}

// A trace path naming a FIFO nobody reads, a folder or a terminal: the load goes on at once,
// with the trace silent, and the entry is left as it was.
BOOST_DATA_TEST_CASE(withTheTraceSentToNoRegularFile_aLoadGoesOnAndLeavesItAlone,
                     boost::unit_test::data::make(kNoFile), kind)
{
    TestFolder folder("trace");
    SpecialEntry target(kind, (folder / "trace.log").string());
    const std::string copyName = "trace-to-entry-" + std::to_string(int(kind));
    Output output;
    BOOST_TEST(loadsInTime(target, copyName.c_str(), output));
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err == "");
    BOOST_TEST(target.written() == "");
    BOOST_TEST(target.keepsItsKind());
}

// The desktop's log file a FIFO that nobody reads: the load goes on at once and says why it
// left the file alone.
BOOST_AUTO_TEST_CASE(aDesktopLogThatIsAFifo_isLeftAlone_andTheLoadGoesOn)
{
    TestFolder user("desktop-fifo");
    std::filesystem::create_directories(user / "Desktop");
    SpecialEntry log(SpecialEntry::Kind::fifo, (user / "Desktop" / "Zelquorin.log").string());
    ScopedEnv base("ZELQUORIN_BASE", user.path().c_str());
    Output output;
    BOOST_TEST(log.finishesInTime([&] { output = outputOfALoad("desktop-fifo", "1"); }, kLoadTimeLimit));
    BOOST_TEST(output.out == "");
    BOOST_TEST(output.err.find("/Desktop/Zelquorin.log \ndeskTopFile is no regular file: left alone \n") !=
               std::string::npos);
    BOOST_TEST(log.written() == "");
    BOOST_TEST(log.keepsItsKind());
}

// A load, a few blocks and the editor asked for: the plug-in says once why it shows nothing,
// however often it looks for its data.
BOOST_DATA_TEST_CASE(aBundleWithoutItsData_saysSoOnceInTheTrace, boost::unit_test::data::make(kDataFolders), c)
{
    const std::string data = std::string(c.data) == "product" ? ZQ_DATA_FOLDER : "";
    const std::string bundle = layOutPrivateBundle(ZQ_VST3_BUNDLE, c.copyName, data);
    const std::filesystem::path dataFolder = std::filesystem::path(bundle) / "Contents" / "x86_64-linux" / "Zelquorin.data";
    // A run before may have left its folders in the copy: it starts as the case says.
    if (std::string(c.data) != "product")
        std::filesystem::remove_all(dataFolder);
    if (std::string(c.data) == "empty")
        std::filesystem::create_directories(dataFolder);
    Output output;
    {
        ScopedEnv traceSwitch("ZELQUORIN_TRACE", "1");
        DescriptorCapture out(1);
        DescriptorCapture err(2);
        loadAndPlay(bundle);
        output = {out.text(), err.text()};
    }
    BOOST_TEST(occurrences(output.err, "the bundle's data folder is missing: no skin, presets or tunings\n") ==
               c.missingLines);
    BOOST_TEST(output.out == "");
}

BOOST_AUTO_TEST_SUITE_END()

// A user's whole visit with the trace off: the host loads the plug-in and plays, opens the
// editor, the user steps with the editor's preset buttons past a preset, which is then damaged
// on disk, back onto it and on past it, and the host closes everything. The terminal hears nothing,
// and the damaged preset never becomes the preset the plug-in says it holds.
BOOST_AUTO_TEST_SUITE(quiet_editor_visit, *boost::unit_test::precondition(&TestX::xvfbAvailable))

BOOST_DATA_TEST_CASE(aDamagedPresetLoadedInTheEditor_printsNothing_andKeepsTheName,
                     boost::unit_test::data::make(kDamage), damage)
{
    namespace fs = std::filesystem;
    const std::string copyName = std::string("visit-") + (damage.bytes.empty() ? "empty" : "random");
    const std::string bundle = layOutPrivateBundle(ZQ_VST3_BUNDLE, copyName.c_str(), ZQ_DATA_FOLDER);
    // A user folder of its own, laid out by this load with the factory presets.
    const fs::path user = fs::path(bundle).parent_path() / "user";
    fs::remove_all(user);
    fs::create_directories(user);
    ScopedEnv base("ZELQUORIN_BASE", user.c_str());
    ScopedEnv display("DISPLAY", TestX::PrivateXServer::instance().displayName().c_str());
    ScopedEnv traceSwitch("ZELQUORIN_TRACE", nullptr);

    std::string outText, errText, nameBefore, nameAfterDamaged, nameAfterNext;
    fs::path damagedFile;
    {
        DescriptorCapture out(1);
        DescriptorCapture err(2);
        TestX::HostFrame host;
        vst3host::Module module(bundle);
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const vst3host::ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        vst3host::Plugin plugin(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
        BOOST_REQUIRE(plugin.prepare(vst3host::PluginSetup{}) == kResultOk);
        plugin.events.noteOn(0, 60, 0.8f);
        for (int block = 0; block < 20; ++block)
            plugin.process(512);

        IPlugView* view = plugin.getController()->createView("editor");
        BOOST_REQUIRE(view);
        vst3host::PlugFrame frame;
        view->setFrame(&frame);
        BOOST_REQUIRE(view->attached(reinterpret_cast<void*>(host.frame), kPlatformTypeX11EmbedWindowID) == kResultOk);
        const auto runTicks = [&](int ticks) {
            const int fires = frame.timerFires;
            return TestX::waitUntil([&] { return frame.timerFires >= fires + ticks; }, [&] { frame.runFor(50); });
        };
        BOOST_REQUIRE(runTicks(4));

        // The header's next and previous buttons (the skin's 306, 7 and 116, 7, 18 x 16).
        TestX::Input hand(host.display);
        const auto press = [&](int x) {
            hand.moveTo(host.editorWindow(), x, 15);
            hand.click();
        };
        const auto pressUntilNameIsNot = [&](int x, const std::string& name) {
            press(x);
            return TestX::waitUntil([&] { return savedPresetName(plugin) != name; }, [&] { frame.runFor(50); });
        };
        const std::string start = savedPresetName(plugin);
        BOOST_REQUIRE(pressUntilNameIsNot(315, start));
        // The preset just loaded is damaged on disk; on to the next one, then back onto it.
        const std::string damagedName = savedPresetName(plugin);
        damagedFile = findFile(user, damagedName);
        if (damagedFile.empty())
            damagedFile = findFile(bundle, damagedName);
        BOOST_REQUIRE(!damagedFile.empty());
        std::ofstream(damagedFile, std::ios::binary | std::ios::trunc) << damage.bytes;
        BOOST_REQUIRE(pressUntilNameIsNot(315, damagedName));
        nameBefore = savedPresetName(plugin);
        press(125);
        // The press and the load it asks for are done within a few ticks of the editor.
        BOOST_TEST(runTicks(8));
        nameAfterDamaged = savedPresetName(plugin);
        // The editor said why in its message box: its OK (the one-button box, 290 x 220 centred
        // in the 712 x 350 editor, its button at 75, 180, 140 x 30) closes it, and the next
        // press steps on past the damaged preset.
        hand.moveTo(host.editorWindow(), (712 - 290) / 2 + 75 + 70, (350 - 220) / 2 + 180 + 15);
        hand.click();
        BOOST_TEST(runTicks(4));
        pressUntilNameIsNot(125, nameBefore);
        nameAfterNext = savedPresetName(plugin);

        BOOST_TEST(view->removed() == kResultOk);
        view->release();
        plugin.shutdown();
        outText = out.text();
        errText = err.text();
    }
    BOOST_TEST(outText == "");
    BOOST_TEST(errText == "");
    BOOST_TEST(nameAfterDamaged == nameBefore);
    BOOST_TEST(nameAfterNext != nameBefore);
    BOOST_TEST(nameAfterNext != damagedFile.filename().string());
    BOOST_TEST(!nameAfterNext.empty());
}

BOOST_AUTO_TEST_SUITE_END()
