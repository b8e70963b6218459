// The thread checks: which calls abort with the checks on, and that nothing aborts with them off.
#include "QZ_ThreadCheck.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <csignal>
#include <functional>
#include <ostream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// wrongThread is the outcome expected with the checks on; with them off, no row may abort.
struct CheckRow
{
    const char* name;
    std::function<void()> run;
    bool wrongThread;
};

std::ostream& operator<<(std::ostream& out, const CheckRow& row)
{
    return out << row.name;
}

// The rows set up whatever roles they need, because each runs in a fresh child. A thread without a
// role passes either check, so a row fails only where a known role contradicts the assertion.
const CheckRow kRows[] = {
    {"audio work on the UI thread", [] {
         QZ_ThreadCheck::markUiThread();
         QZ_ThreadCheck::assertAudioThread();
     }, true},
    {"audio work on the UI thread inside an audio scope", [] {
         QZ_ThreadCheck::markUiThread();
         // The scope needs a name: an unnamed temporary would end at the semicolon, before the
         // assertion runs.
         const QZ_ThreadCheck::AudioScope audioThread;
         QZ_ThreadCheck::assertAudioThread();
     }, false},
    {"audio work after the audio scope closed", [] {
         QZ_ThreadCheck::markUiThread();
         {
             const QZ_ThreadCheck::AudioScope audioThread;
         }
         QZ_ThreadCheck::assertAudioThread();
     }, true},
    {"audio work on a thread no host named", [] { QZ_ThreadCheck::assertAudioThread(); }, false},
    {"audio work on a worker of the UI thread", [] {
         QZ_ThreadCheck::markUiThread();
         // The UI mark belongs to the thread that set it and is not inherited. An abort in the
         // worker would still end the whole child process, so aborts() would see it.
         std::thread([] { QZ_ThreadCheck::assertAudioThread(); }).join();
     }, false},
    {"UI work on the UI thread", [] {
         QZ_ThreadCheck::markUiThread();
         QZ_ThreadCheck::assertUiThread();
     }, false},
    {"UI work inside an audio scope", [] {
         // No UI thread is marked here, so the audio scope alone makes UI work wrong.
         const QZ_ThreadCheck::AudioScope audioThread;
         QZ_ThreadCheck::assertUiThread();
     }, true},
    {"a host's call back from inside an audio scope", [] {
         QZ_ThreadCheck::markUiThread();
         const QZ_ThreadCheck::AudioScope audioThread;
         // While this scope lives it suspends the audio role, so the UI assertion passes within
         // the outer scope.
         const QZ_ThreadCheck::HostCallScope hostCall;
         QZ_ThreadCheck::assertUiThread();
     }, false},
    {"audio work after the host's call returned", [] {
         QZ_ThreadCheck::markUiThread();
         const QZ_ThreadCheck::AudioScope audioThread;
         {
             const QZ_ThreadCheck::HostCallScope hostCall;
         }
         // The audio role has to return when the inner scope closes; otherwise this marked UI
         // thread would abort.
         QZ_ThreadCheck::assertAudioThread();
     }, false},
    {"UI work on another thread while one renders", [] {
         const QZ_ThreadCheck::AudioScope audioThread;
         std::thread([] { QZ_ThreadCheck::assertUiThread(); }).join();
     }, false},
};

// Runs the row in a child process, whose thread roles start empty, with the checks switched
// on or off; true when it aborted.
bool aborts(const CheckRow& row, bool checksOn)
{
    // An abort ends only the child, so the test run goes on and can inspect how it ended.
    const pid_t child = fork();
    if (child == 0)
    {
        // The test runner's handler would carry on in the child.
        std::signal(SIGABRT, SIG_DFL);
        QZ_ThreadCheck::setEnabled(checksOn);
        row.run();
        // _exit leaves without running exit handlers or flushing output buffers copied from the
        // parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The signal number means something only if a signal ended the child. A different signal does
    // not count as an abort.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}
} // namespace

BOOST_AUTO_TEST_SUITE(thread_check)

BOOST_DATA_TEST_CASE(wrongThread_abortsWithTheChecksOn, boost::unit_test::data::make(kRows), row)
{
    // Equality tests both directions: wrong calls must abort and permitted ones must not.
    BOOST_TEST(aborts(row, true) == row.wrongThread);
}

BOOST_DATA_TEST_CASE(wrongThread_passesWithTheChecksOff, boost::unit_test::data::make(kRows), row)
{
    BOOST_TEST(!aborts(row, false));
}

BOOST_AUTO_TEST_SUITE_END()
