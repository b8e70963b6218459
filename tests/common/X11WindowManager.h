// A reparenting window manager on the private Xvfb, as on most desktops: openbox from Debian,
// started by a test and stopped when it ends (its windows then go back to the root). Under it
// a program's top-level window sits in a frame of the manager's, bears WM_STATE, and gets the
// keyboard focus through the manager (_NET_ACTIVE_WINDOW). Tests skip themselves through
// windowManagerAvailable when openbox is not installed (scripts/setup.sh installs it).
// Header-only; made and used on the test's thread.
#pragma once

#include "PrivateXServer.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestX
{
inline constexpr const char* kOpenbox = "/usr/bin/openbox";

inline boost::test_tools::assertion_result windowManagerAvailable(boost::unit_test::test_unit_id id)
{
    boost::test_tools::assertion_result result = xvfbAvailable(id);
    if (result && access(kOpenbox, X_OK) != 0)
    {
        result = false;
        result.message() << "openbox is not installed";
    }
    return result;
}

// The window a root window property names (WINDOW or ATOM lists: the first), or 0.
inline unsigned long rootProperty(Display* display, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 1, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

// The client the window manager says is active (_NET_ACTIVE_WINDOW), 0 for none.
inline ::Window activeWindow(Display* display)
{
    return ::Window(rootProperty(display, "_NET_ACTIVE_WINDOW", XA_WINDOW));
}

class WindowManager
{
public:
    // Its configuration (the defaults: new windows take focus, no bindings) and its caches go
    // into folder, never into the user's own.
    explicit WindowManager(const std::string& folder)
    {
        display_ = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
        BOOST_REQUIRE(display_);
        // Its frames come and go with the windows they hold.
        tolerateGoneWindows();
        const std::string config = folder + "/openbox-rc.xml";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";
        std::vector<std::string> args = {"openbox", "--sm-disable", "--config-file", config};
        std::vector<std::string> env = {"DISPLAY=" + PrivateXServer::instance().displayName(), "HOME=" + folder,
                                        "XDG_CONFIG_HOME=" + folder, "XDG_CACHE_HOME=" + folder,
                                        "XDG_DATA_HOME=" + folder, "PATH=/usr/bin:/bin"};
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, kOpenbox, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        BOOST_REQUIRE_MESSAGE(pid_ > 0, "openbox could not be started");
        const bool managed = waitFor([this] { return managing(); });
        const bool framed = managed && framesAWindow();
        if (!framed)
            stop();
        BOOST_REQUIRE_MESSAGE(managed, "openbox did not take over the screen");
        BOOST_REQUIRE_MESSAGE(framed, "openbox does not frame new windows");
    }
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // A running manager holds the screen's WM_S0 selection and names its check window.
    bool managing() const
    {
        const unsigned long check = rootProperty(display_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return check != 0 && XGetSelectionOwner(display_, XInternAtom(display_, "WM_S0", False)) != None;
    }

private:
    void stop()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        // The next test begins without one.
        if (display_)
        {
            waitFor([this] { return !managing(); });
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }
    // A window mapped while the manager still starts up may be dropped: a probe window is
    // mapped again until the manager has framed it.
    bool framesAWindow()
    {
        const ::Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        const Atom state = XInternAtom(display_, "WM_STATE", False);
        bool framed = false;
        for (int round = 0; round < 50 && !framed; ++round)
        {
            XUnmapWindow(display_, probe);
            XMapWindow(display_, probe);
            XSync(display_, False);
            for (int wait = 0; wait < 20 && !framed; ++wait)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display_, probe, state, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                       &after, &data) == Success &&
                    data)
                    XFree(data);
                framed = type != None;
            }
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        return framed;
    }
    template <typename Done>
    static bool waitFor(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    Display* display_ = nullptr;
    pid_t pid_ = -1;
};
} // namespace TestX
