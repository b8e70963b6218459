// A private Xvfb server for tests that need a display: started on first use, stopped when
// the test program ends. Tests skip themselves through xvfbAvailable when none can start.
#pragma once

#include <boost/test/unit_test.hpp>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TestX
{
// One Xvfb for the whole run, started on first use; it tells its display number through a pipe.
class PrivateXServer
{
public:
    static PrivateXServer& instance()
    {
        static PrivateXServer server;
        return server;
    }
    bool running() const { return !displayName_.empty(); }
    const std::string& displayName() const { return displayName_; }

    ~PrivateXServer()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    PrivateXServer()
    {
        int fds[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb",       "-displayfd", fd,    "-screen", "0",
                                         "800x600x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0); // quiet
        const int spawned = posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0)
        {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd watch{fds[0], POLLIN, 0};
        while (poll(&watch, 1, 10000) > 0)
        {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty())
            displayName_ = ":" + number;
    }
    pid_t pid_ = -1;
    std::string displayName_;
};

inline boost::test_tools::assertion_result xvfbAvailable(boost::unit_test::test_unit_id)
{
    boost::test_tools::assertion_result result(PrivateXServer::instance().running());
    if (!result)
        result.message() << "no Xvfb server could be started";
    return result;
}

} // namespace TestX
