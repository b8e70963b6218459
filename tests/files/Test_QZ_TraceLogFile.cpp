// The trace's log file on the desktop: chosen once, emptied, found under long or dotted paths,
// and left alone at once when it is a FIFO, a folder or a terminal.
#include "DescriptorCapture.h"
#include "FilesTestSupport.h"
#include "QZ_STD.h"
#include "QZ_STD_traceTesting.h"
#include "QZ_TraceLogFile.h"
#include "ScopedEnv.h"
#include "SpecialEntry.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

using namespace FilesTest;

namespace
{
// ZELQUORIN_BASE at <test folder>/<baseName>, so the desktop is <baseName>/Desktop.
struct Desktop : TempFolder
{
    explicit Desktop(const std::string& baseName = "base")
        : baseFolder((*this)(baseName)), base("ZELQUORIN_BASE", baseFolder.c_str())
    {
    }
    std::string logFile() const { return baseFolder + "/Desktop/Zelquorin.log"; }
    void createLog(const std::string& content)
    {
        fs::create_directories(fs::path(logFile()).parent_path());
        writeFile(logFile(), content);
    }
    std::string baseFolder;
    ScopedEnv base;
};

const SpecialEntry::Kind kNoFile[] = {SpecialEntry::Kind::fifo, SpecialEntry::Kind::fifoWithReader,
                                      SpecialEntry::Kind::folder, SpecialEntry::Kind::terminal};
} // namespace

BOOST_AUTO_TEST_SUITE(TraceLogFile)

BOOST_AUTO_TEST_CASE(withoutLogFile_reportsPathAndNoFile)
{
    Desktop desktop;
    TraceCapture debugger;
    DescriptorCapture stderrCapture(2);
    BOOST_TEST(!QZ_chooseTraceLogFile());
    BOOST_TEST(debugger.all() == desktop.logFile() + " \nno deskTopFile found \n");
    BOOST_TEST(stderrCapture.text().empty());
    BOOST_TEST(!fs::exists(desktop.logFile()));
    // Only looked for: no desktop is made where the user has none.
    BOOST_TEST(!fs::exists(fs::path(desktop.logFile()).parent_path()));
}

BOOST_AUTO_TEST_CASE(withLogFile_emptiesAndReturnsIt)
{
    Desktop desktop;
    desktop.createLog("old session\n");
    TraceCapture debugger;
    DescriptorCapture stderrCapture(2);
    std::FILE* log = QZ_chooseTraceLogFile();
    BOOST_REQUIRE(log);
    BOOST_TEST(debugger.all() == desktop.logFile() + " \ndeskTopFile found \n");
    BOOST_TEST(stderrCapture.text().empty());
    BOOST_TEST(readFile(desktop.logFile()).empty());
    std::fputs("line\n", log);
    std::fclose(log);
    BOOST_TEST(readFile(desktop.logFile()) == "line\n");
}

// A dot in the desktop's own path must not shorten the name to another, existing file.
BOOST_AUTO_TEST_CASE(dotInDesktopPath_leavesOtherFilesAlone)
{
    Desktop desktop("first.last");
    writeFile(desktop("first.log"), "keep");
    fs::create_directories(desktop.root / "first.last/Desktop");
    writeFile(desktop("first.last/Desktop/Zelquorin.data.log"), "keep");
    TraceCapture debugger;
    BOOST_TEST(!QZ_chooseTraceLogFile());
    BOOST_TEST(debugger.all().find(desktop.logFile() + " \n") == 0u);
    BOOST_TEST(readFile(desktop("first.log")) == "keep");
    BOOST_TEST(readFile(desktop("first.last/Desktop/Zelquorin.data.log")) == "keep");
}

BOOST_AUTO_TEST_CASE(longDesktopPath_isFoundAndShownCut)
{
    const std::string level(200, 'd');
    Desktop desktop(level + "/" + level + "/" + level);
    desktop.createLog("old");
    TraceCapture debugger;
    std::FILE* log = QZ_chooseTraceLogFile();
    BOOST_REQUIRE(log);
    std::fclose(log);
    BOOST_TEST(readFile(desktop.logFile()).empty());
    const std::string text = debugger.all();
    BOOST_TEST(text == desktop.logFile().substr(0, 511) + " \ndeskTopFile found \n");
}

// The files library installs the choice: the first trace of the process empties the file
// and sends it every line.
BOOST_AUTO_TEST_CASE(firstTrace_usesDesktopLogFile)
{
    Desktop desktop;
    desktop.createLog("old session\n");
    QZ_STD::traceTesting::resetState();
    {
        DescriptorCapture stderrCapture(2);
        QZ_STD::trace("first %d", 1);
        QZ_STD::trace("second");
    }
    BOOST_TEST(readFile(desktop.logFile()) == "first 1\nsecond\n");
    fs::remove(desktop.logFile());
    QZ_STD::traceTesting::resetState();
    DescriptorCapture stderrCapture(2);
    QZ_STD::trace("back to the debugger");
}

BOOST_DATA_TEST_CASE(aLogThatIsNoFile_isLeftAloneAtOnce, boost::unit_test::data::make(kNoFile), kind)
{
    Desktop desktop;
    fs::create_directories(fs::path(desktop.logFile()).parent_path());
    SpecialEntry log(kind, desktop.logFile());
    TraceCapture debugger;
    std::FILE* chosen = nullptr;
    BOOST_TEST(log.finishesInTime([&] { chosen = QZ_chooseTraceLogFile(); }));
    BOOST_TEST(!chosen);
    if (chosen)
        std::fclose(chosen);
    BOOST_TEST(debugger.all() == desktop.logFile() + " \ndeskTopFile is no regular file: left alone \n");
    BOOST_TEST(log.written() == "");
    BOOST_TEST(log.keepsItsKind());
}

// The first trace of the process goes on to the debugger when the log is a FIFO nobody reads.
BOOST_AUTO_TEST_CASE(firstTrace_withAFifoForLog_goesOnWithoutIt)
{
    Desktop desktop;
    fs::create_directories(fs::path(desktop.logFile()).parent_path());
    SpecialEntry log(SpecialEntry::Kind::fifo, desktop.logFile());
    QZ_STD::traceTesting::resetState();
    TraceCapture::pieces.clear();
    const QZ_Platform::DebugSink previous = QZ_Platform::setDebugSink(&TraceCapture::record);
    {
        DescriptorCapture stderrCapture(2);
        BOOST_TEST(log.finishesInTime([] { QZ_STD::trace("first %d", 1); }));
    }
    QZ_Platform::setDebugSink(previous);
    const std::string heard = TraceCapture::all();
    BOOST_TEST(heard.find("deskTopFile is no regular file: left alone \n") != std::string::npos);
    BOOST_TEST(heard.find("first 1") != std::string::npos);
    BOOST_TEST(log.written() == "");
    BOOST_TEST(log.keepsItsKind());
    fs::remove(desktop.logFile());
    QZ_STD::traceTesting::resetState();
    DescriptorCapture stderrCapture(2);
    QZ_STD::trace("back to the debugger");
}

BOOST_AUTO_TEST_SUITE_END()
