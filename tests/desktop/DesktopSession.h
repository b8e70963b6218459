// The product's editor in a real X11 host window on the private Xvfb, driven as a musician
// drives it: the test's own display connection is the host (its frame window holds the
// editor) and the user (pointer and keys through XTest). The host's run loop is the session's
// plug frame; where controls lie comes from the editor's own layout.
#pragma once

#include "PrivateXServer.h"
#include "ProductEditorSession.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_ViewControl.h"
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "Vst3HostObjects.h"
#include "X11HostFrame.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DesktopTest
{
struct Desktop
{
    ScopedEnv displayVariable{"DISPLAY", TestX::PrivateXServer::instance().displayName().c_str()};
    TestX::HostFrame host{TestX::HostFrame::Focus::Taken};
    ZelquorinEditor::Session session{ZQ_DATA_FOLDER, runFolder().string(), host.frame};
    TestX::Input user{host.display};

    Desktop()
    {
        BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
        BOOST_REQUIRE(host.editorWindow() != 0u);
        // The editor settles (status line, first paint) before the user acts.
        loop(300);
    }

    // The host's run loop for that long.
    void loop(unsigned milliseconds) { session.frame().runFor(milliseconds); }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        return TestX::waitUntil(done, [this] { loop(20); }, timeoutMs);
    }

    QZ_ViewControl* control(const char* name) const { return session.find(name); }
    // The middle of a control in the editor window's pixels.
    QZ_Platform::PixelPoint middleOf(const QZ_ViewControl* control) const
    {
        int x = 0, y = 0, w = 0, h = 0;
        session.windowRect(control, x, y, w, h);
        return {x + w / 2, y + h / 2};
    }
    void pointAt(int x, int y) { user.moveTo(host.editorWindow(), x, y); }
    void clickAt(int x, int y, unsigned button = Button1)
    {
        pointAt(x, y);
        loop(30);
        user.click(button);
        loop(60);
    }
    void clickControl(const char* name, unsigned button = Button1)
    {
        QZ_ViewControl* c = control(name);
        BOOST_REQUIRE_MESSAGE(c && c->isVisible(), name << " is not shown");
        const QZ_Platform::PixelPoint p = middleOf(c);
        clickAt(p.x, p.y, button);
    }
    void key(KeySym sym, bool shift = false, bool control = false)
    {
        user.key(sym, shift, control);
        loop(40);
    }
    void type(const std::string& utf8)
    {
        user.type(utf8);
        loop(60);
    }

    // Windows of the display mapped now that were not in `before`.
    std::vector<::Window> newWindows(const std::vector<::Window>& before) const
    {
        std::vector<::Window> found;
        for (::Window w : TestX::mappedTopLevels(host.display))
            if (std::find(before.begin(), before.end(), w) == before.end())
                found.push_back(w);
        return found;
    }
    // Whether a window of that title (a dialog) is shown and has the keyboard focus: what the
    // user types goes there.
    bool shown(const char* title) const
    {
        const ::Window dialog = TestX::findTopLevel(host.display, title);
        return dialog != 0 && host.focus() == dialog;
    }
    int editorWindowCount() const { return TestX::clientWindowCount(host.display, host.editorWindow()); }
    std::string userPresets() const { return runFolder().string() + "/zavo/Presets/Zelquorin"; }
};
} // namespace DesktopTest
