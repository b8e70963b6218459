// The audio manager's audio-thread entries called on the host's UI thread: with the thread
// checks on (as every test program runs), the call aborts and names itself; inside an audio
// scope, or with the checks off as the shipped plug-in runs, it goes through.
#include "AudioManTestSupport.h"

#include "QZ_Platform.h"
#include "QZ_ThreadCheck.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace AudioManTest;

namespace
{
struct EntryRow
{
    const char* name;
    std::function<void(TestAudioMan&)> call;
};

std::ostream& operator<<(std::ostream& out, const EntryRow& row)
{
    return out << row.name;
}

const EntryRow kEntries[] = {
    {"receiveMidiBytes", [](TestAudioMan& man) {
         const unsigned char noteOn[3] = {0x90, 60, 100};
         man.receiveMidiBytes(noteOn, 0);
     }},
    {"swapMidiEventBuffers", [](TestAudioMan& man) { man.swapMidiEventBuffers(); }},
    {"dispatchMidiEvents", [](TestAudioMan& man) { man.dispatchMidiEvents(0, 64); }},
};

enum class Where
{
    kUiThread,
    kUiThreadInAudioScope,
    kUiThreadChecksOff,
};

struct Outcome
{
    bool aborted = false;
    std::string errors;
};

// Runs the call in a child process on a thread marked as the host's UI thread, the way the
// adapters mark the thread that creates a controller; returns how the child ended and what it
// wrote to standard error.
Outcome runInChild(const EntryRow& row, Where where)
{
    int errors[2];
    BOOST_TEST_REQUIRE(pipe(errors) == 0);
    const pid_t child = fork();
    if (child == 0)
    {
        // The test runner's handler would carry on in the child.
        std::signal(SIGABRT, SIG_DFL);
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        // The alert goes to the debugger's output, which the host's stderr only hears when
        // the trace is on: a child that should abort hears it on its own.
        if (where == Where::kUiThread)
            QZ_Platform::setDebugSink([](const char* text) {
                [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
            });
        if (where == Where::kUiThreadChecksOff)
            QZ_ThreadCheck::setEnabled(false);
        TestAudioMan man;
        QZ_ThreadCheck::markUiThread();
        if (where == Where::kUiThreadInAudioScope)
        {
            const QZ_ThreadCheck::AudioScope audioThread;
            row.call(man);
        }
        else
            row.call(man);
        _exit(0);
    }
    close(errors[1]);
    Outcome outcome;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0)
        outcome.errors.append(buffer, static_cast<std::size_t>(got));
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return outcome;
}
} // namespace

BOOST_AUTO_TEST_SUITE(audioManThreadChecks)

BOOST_DATA_TEST_CASE(audioEntry_onTheUiThread_abortsNamingItself, boost::unit_test::data::make(kEntries), row)
{
    BOOST_TEST_REQUIRE(QZ_ThreadCheck::enabled);
    const Outcome outcome = runInChild(row, Where::kUiThread);
    BOOST_TEST(outcome.aborted);
    BOOST_TEST(outcome.errors.find(row.name) != std::string::npos, outcome.errors);
    BOOST_TEST(outcome.errors.find("runs outside the audio thread") != std::string::npos, outcome.errors);
}

BOOST_DATA_TEST_CASE(audioEntry_inAnAudioScopeOrWithChecksOff_runs, boost::unit_test::data::make(kEntries), row)
{
    for (const Where where : {Where::kUiThreadInAudioScope, Where::kUiThreadChecksOff})
    {
        const Outcome outcome = runInChild(row, where);
        BOOST_TEST(!outcome.aborted);
        BOOST_TEST(outcome.errors.empty(), outcome.errors);
    }
}

BOOST_AUTO_TEST_SUITE_END()
