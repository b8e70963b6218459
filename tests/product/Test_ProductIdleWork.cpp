// The plug-in's idle work in a host session with no editor open: an assignment learned just
// before the editor closed reaches its file, and a state that switches MultiCore on starts the
// voice workers at once and sounds as without them. Once with a host that offers no timer at
// all (the plug-in's own idle thread runs on rendered time), once with a host that offers its
// run loop through its context (the run loop ticks).
#include "EditorNotices.h"
#include "ProductEditorSession.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_AudioMan.h"
#include "QZ_IdleThread.h"
#include "QZ_ProcessState.h"
#include "QZ_VST3_Processor.h"
#include "QZ_VST3_utils.h"
#include "QZ_ViewControl.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_VoiceCircuitMin.h"
#include "QZ_VoiceWorkerPool.h"
#include "TestFolder.h"
#include "WriteFault.h"
#include "Vst3HostObjects.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using ZelquorinEditor::Session;

namespace
{
struct HostCase
{
    const char* name;
    Session::RunLoopOffer offer;
};

std::ostream& operator<<(std::ostream& out, const HostCase& c)
{
    return out << c.name;
}

const HostCase kHosts[] = {
    {"no timer offered", Session::RunLoopOffer::editorOnly},
    {"run loop in the host's context", Session::RunLoopOffer::hostContextToo},
};

bool offersLoop(const HostCase& c)
{
    return c.offer == Session::RunLoopOffer::hostContextToo;
}

int threadCount()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++n;
        closedir(dir);
    }
    return n;
}

// The file the product keeps its MIDI assignments in, as the user's folders hold it now.
std::string assignmentFileText()
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::recursive_directory_iterator it(runFolder().string(), error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == "com.zavo.Zelquorin.midiassign.txt")
        {
            std::ifstream in(it->path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return "";
}

// Renders that long in blocks; a host with a run loop turns it between the blocks, as its
// UI thread does while its audio thread renders.
void renderWithoutEditor(Session& session, const HostCase& host, double seconds)
{
    for (double done = 0.0; done < seconds; done += 0.1)
    {
        session.renderSilence(0.1);
        if (offersLoop(host))
            session.frame().runFor(1);
    }
}

// Waits at most that long for the condition, turning the host's loop meanwhile.
template <typename Condition>
bool waitFor(Session& session, const HostCase& host, int milliseconds, Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (offersLoop(host))
            session.frame().runFor(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

QZ_VoiceCircuitMin* voiceCircuit(Session& session)
{
    QZ_AudioMan* man = session.audioMan();
    return man ? dynamic_cast<QZ_VoiceCircuitMin*>(man->findModule("VCC")) : nullptr;
}

// The VST 3 state of a preset text with MultiCore set as asked.
std::vector<char> multiCoreState(bool on)
{
    const std::string text = std::string("#pgm=multicore\n#QZ=Zelquorin\n#cm=VCC\nMuCore=") + (on ? "1" : "0") + "\n";
    const auto length = static_cast<std::uint32_t>(text.size());
    std::vector<char> state(4 + text.size());
    for (std::size_t i = 0; i < 4; ++i)
        state[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    std::copy(text.begin(), text.end(), state.begin() + 4);
    return state;
}

// A host restores a song's state right after it made the instance: the state is a complete
// one (MultiCore, an instance setting, is taken only from such a state).
std::int64_t creationSecond()
{
    return 1700000000;
}

struct SongClock
{
    SongClock() { QZ_VST3_Processor::setClock(&creationSecond); }
    ~SongClock() { QZ_VST3_Processor::setClock(nullptr); }
};

void loadState(Session& session, const std::vector<char>& bytes)
{
    vst3host::MemoryStream stream(bytes);
    BOOST_REQUIRE(session.plugin()->setState(&stream) == Steinberg::kResultOk);
}
} // namespace

BOOST_AUTO_TEST_SUITE(product_idle_work)

BOOST_DATA_TEST_CASE(theHostsTimer_orTheOwnThread_runsTheIdleWork, boost::unit_test::data::make(kHosts), host)
{
    Session session(ZQ_DATA_FOLDER, runFolder().string(), host.offer);
    BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
    BOOST_TEST(session.plugin()->hasHostRunLoop() == offersLoop(host));
    BOOST_TEST((session.plugin()->getIdleThread() != nullptr) == !offersLoop(host));
}

BOOST_DATA_TEST_CASE(anAssignmentLearnedAsTheEditorCloses_reachesItsFileWithoutAnEditor,
                     boost::unit_test::data::make(kHosts), host)
{
    Session session(ZQ_DATA_FOLDER, runFolder().string(), host.offer);
    BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
    BOOST_REQUIRE(session.clickControl("LearnButton"));
    session.tick(2);
    BOOST_REQUIRE(session.clickControl("CSO1Tune"));
    session.tick(2);
    const std::int32_t tune = session.find("CSO1Tune")->getParamInfo(0)->ParamID;
    BOOST_REQUIRE(session.viewMan()->isMidiLearnTarget(tune));
    session.renderSilence(0.01); // the learn command reaches the audio manager with a block
    const std::string before = assignmentFileText();
    // The host's controller 21 on channel 1, then the editor closes before any idle tick.
    session.inputChanges().add(kMidiParameterBase + 21, 0, 64.0 / 127.0);
    session.renderSilence(0.01);
    session.closeEditor();

    renderWithoutEditor(session, host, 2.0);
    const auto rendered = std::chrono::steady_clock::now();
    BOOST_TEST(waitFor(session, host, 1000, [&] { return assignmentFileText() != before; }));
    BOOST_TEST_MESSAGE(host.name << ": the file changed "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - rendered)
                                        .count()
                                 << " ms after the audio");
    const std::string after = assignmentFileText();
    BOOST_TEST(after.find("Tune") != std::string::npos, after);

    // The assignment lives as long as the process: take it back for the tests after this one.
    session.audioMan()->clearMidiAssignments();
    renderWithoutEditor(session, host, 0.5);
    BOOST_TEST(waitFor(session, host, 1000, [&] { return assignmentFileText().find("Tune") == std::string::npos; }));
}

// An assignment learned in the editor while the disk of the user's support folder is full: the
// editor says so in its message box, with the system's reason, and the file stays as it was.
BOOST_AUTO_TEST_CASE(anAssignmentLearnedOnAFullDisk_isToldInTheEditor_andItsFileStays)
{
    namespace fs = std::filesystem;
    fs::path support;
    {
        Session first(ZQ_DATA_FOLDER, runFolder().string());
        BOOST_REQUIRE_MESSAGE(first.ok(), first.error());
    }
    std::error_code error;
    for (fs::recursive_directory_iterator it(runFolder(), error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == "com.zavo.Zelquorin.Preferences.txt")
            support = it->path().parent_path();
    BOOST_REQUIRE(!support.empty());
    // The folder's files on a small disk of its own, filled up.
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& entry : fs::directory_iterator(support))
        if (entry.is_regular_file())
            files.emplace_back(entry.path(), fileBytes(entry.path().string()));
    {
        SmallDisk disk(support.string(), 256 * 1024);
        if (!disk.ok())
        {
            BOOST_TEST_MESSAGE("skipped: no tmpfs can be mounted here (needs root with CAP_SYS_ADMIN)");
            return;
        }
        for (const auto& [file, bytes] : files)
            putFileBytes(file.string(), bytes);
        const std::string before = assignmentFileText();

        Session session(ZQ_DATA_FOLDER, runFolder().string());
        BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
        // The boxes the editor shows while blocks play, each answered OK, as "title: message".
        const auto boxesShown = [&](int ticks) {
            std::vector<std::string> shown;
            for (int i = 0; i < ticks; ++i)
            {
                session.renderSilence(0.05);
                session.tick(1);
                if (QZ_View_IModalMessageBox* box = session.viewMan()->getCurrentMessageBox(); box && !box->isDone())
                {
                    shown.push_back(std::string(box->getTitle()) + ": " + box->getMessage());
                    box->onConfirmButtonClicked();
                }
            }
            return shown;
        };
        BOOST_TEST(boxesShown(4).empty());
        // The disk fills while the editor is open.
        BOOST_REQUIRE(disk.fill());
        BOOST_REQUIRE(session.clickControl("LearnButton"));
        session.tick(2);
        BOOST_REQUIRE(session.clickControl("CSO1Tune"));
        session.tick(2);
        session.renderSilence(0.01);
        session.inputChanges().add(kMidiParameterBase + 21, 0, 64.0 / 127.0);
        const std::vector<std::string> learned = boxesShown(40);
        BOOST_TEST_REQUIRE(learned.size() == 1u);
        BOOST_TEST(learned[0].starts_with("MIDI assignments not saved: The MIDI assignments could not be saved to "),
                   learned[0]);
        BOOST_TEST(learned[0].find("com.zavo.Zelquorin.midiassign.txt: No space left on device.") !=
                       std::string::npos,
                   learned[0]);
        BOOST_TEST(assignmentFileText() == before);

        // The assignment lives as long as the process: take it back for the tests after this one.
        session.audioMan()->clearMidiAssignments();
        session.renderSilence(0.5);
        session.tick(2);
    }
    // What the small disk's saves left waiting is this case's alone.
    {
        EditorNotices taken;
    }
}

BOOST_DATA_TEST_CASE(aStateWithMultiCoreOn_startsTheWorkersBeforeTheNextBlockEnds_andSoundsAsWithout,
                     boost::unit_test::data::make(kHosts), host)
{
    const SongClock clock;
    std::vector<float> single;
    {
        Session session(ZQ_DATA_FOLDER, runFolder().string(), host.offer);
        BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
        session.closeEditor();
        loadState(session, multiCoreState(false));
        single = session.renderNote(60, 0.3, 0.2);
        BOOST_TEST(voiceCircuit(session)->getWorkerCount() == 0);
    }
    Session session(ZQ_DATA_FOLDER, runFolder().string(), host.offer);
    BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
    session.closeEditor();
    QZ_VoiceCircuitMin* circuit = voiceCircuit(session);
    BOOST_REQUIRE(circuit);
    renderWithoutEditor(session, host, 0.5);
    BOOST_TEST(circuit->getWorkerCount() == 0); // no worker before the first switch
    const int before = threadCount();

    loadState(session, multiCoreState(true));
    session.renderSilence(0.005); // one block
    const int workers = circuit->getWorkerCount();
    BOOST_TEST(workers == std::min(QZ_VoiceWorkerPool::usableCores() - 1, 15));
    BOOST_TEST(threadCount() == before + workers);

    const std::vector<float> multi = session.renderNote(60, 0.3, 0.2);
    BOOST_REQUIRE(multi.size() == single.size());
    const double a = ZelquorinEditor::rms(single);
    const double b = ZelquorinEditor::rms(multi);
    BOOST_TEST(a > 0.01);
    BOOST_TEST(b == a, boost::test_tools::tolerance(0.15));
    BOOST_TEST(threadCount() == before + workers); // started once
}

// A switch that arrives inside a block wakes the idle work, which starts the workers; none
// starts on the audio thread.
BOOST_DATA_TEST_CASE(multiCoreSwitchedOnInABlock_startsTheWorkersThroughTheIdleWork,
                     boost::unit_test::data::make(kHosts), host)
{
    Session session(ZQ_DATA_FOLDER, runFolder().string(), host.offer);
    BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
    session.closeEditor();
    QZ_VoiceCircuitMin* circuit = voiceCircuit(session);
    BOOST_REQUIRE(circuit);
    const int index = session.audioMan()->findParameterIndex("VCC", "MuCore");
    BOOST_REQUIRE(index >= 0);
    renderWithoutEditor(session, host, 0.5);
    session.inputChanges().add(static_cast<Steinberg::Vst::ParamID>(100000 + index), 0, 1.0);
    const int expected = std::min(QZ_VoiceWorkerPool::usableCores() - 1, 15);
    BOOST_TEST(waitFor(session, host, 1000, [&] {
        session.renderSilence(0.005);
        return circuit->getWorkerCount() == expected;
    }));
}

BOOST_AUTO_TEST_SUITE_END()
