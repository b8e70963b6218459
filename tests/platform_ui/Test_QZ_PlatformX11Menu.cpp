// Popup menus on a private Xvfb: a user chooses with real pointer and key events (XTest) while
// the editor window's loop runs, as a host's run loop runs it. Skipped without Xvfb.
#include "QZ_PlatformMenus.h"
#include "QZ_PlatformSurfacePainter.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Window.h"

#include "QZ_PlatformX11Menu.h"
#include "PrivateXServer.h"
#include "X11TestInput.h"

#include <boost/test/data/monomorphic.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace QZ_Platform;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
// Entries of the sample menu, by index.
constexpr std::size_t kCopy = 0;
constexpr std::size_t kPaste = 1; // disabled
constexpr std::size_t kSeparator = 2;
constexpr std::size_t kGamma = 3; // sub-menu: light #4, dark #5
constexpr std::size_t kQuit = 4;
constexpr std::size_t kDark = 1;

Menu sampleMenu()
{
    Menu menu;
    menu.addItem("Copy", 1);
    menu.addItem("Paste", 2, false, false);
    menu.addSeparator();
    Menu& gamma = menu.addSubmenu("Gamma");
    gamma.addItem("light", 4);
    gamma.addItem("dark", 5, true);
    menu.addItem("&Quit\tCtrl+Q", 9);
    return menu;
}

// Plain boxes, and a record of the texts drawn.
class RecordingPainter : public PlainSurfacePainter
{
public:
    std::vector<std::string> texts;
    void drawText(std::string_view text, const PixelRect&, TextAlign, Rgba) override { texts.emplace_back(text); }
};

// Opens the menu on a press, as the view manager does.
class OpeningSink : public EventSink
{
public:
    std::function<void()> onPress;
    int presses = 0;
    void mouseDown(PixelPoint, int) override
    {
        ++presses;
        if (onPress)
            onPress();
    }
    void mouseMove(PixelPoint, int) override {}
    void mouseUp(PixelPoint) override {}
    void doubleClick(PixelPoint, int) override {}
    void wheel(PixelPoint, int, float) override {}
    bool keyDown(Key, int) override { return false; }
    void timer() override {}
    void paint(const PixelRect&) override {}
};

// The host's connection (also the user's) with a top-level window holding the editor.
struct MenuFixture
{
    Display* display = nullptr;
    ::Window frame = 0;
    std::unique_ptr<X11Window> editor;
    ::Window editorWindow = 0;
    std::shared_ptr<RecordingPainter> painter = std::make_shared<RecordingPainter>();
    OpeningSink sink;
    MenuChooser* previousChooser = Menus::setChooser(nullptr);
    std::vector<::Window> topLevelsBefore;
    int windowsBefore = -1;
    Menu menu = sampleMenu();
    std::vector<int> chosen; // every call of done, in order
    int ticket = 0;
    bool openPending = false;

    MenuFixture()
    {
        display = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
        BOOST_TEST_REQUIRE(display);
        frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 80, 400, 300, 0, 0, 0);
        XMapWindow(display, frame);
        XSync(display, False);
        editor = X11Window::create(frame, 400, 300, PrivateXServer::instance().displayName().c_str());
        BOOST_TEST_REQUIRE(editor.get());
        editorWindow = ::Window(editor->nativeWindow());
        editor->setEventSink(&sink);
        editor->setSurfacePainter(painter);
        editor->runFor(50);
        topLevelsBefore = TestX::mappedTopLevels(display);
        windowsBefore = TestX::clientWindowCount(display, editorWindow);
        BOOST_TEST_REQUIRE(windowsBefore > 0);
    }
    ~MenuFixture()
    {
        Menus::dismiss(ticket);
        editor.reset();
        Menus::setChooser(previousChooser);
        XDestroyWindow(display, frame);
        XCloseDisplay(display);
    }

    TestX::Input user() { return TestX::Input(display); }
    void runLoop() { editor->runFor(10); }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        return TestX::waitUntil(done, [this] { runLoop(); }, timeoutMs);
    }
    // Lets the editor's loop run for a while (for things that must not happen).
    void idle(unsigned milliseconds = 300) { editor->runFor(milliseconds); }

    Menus::Done recorder()
    {
        return [this](int command) { chosen.push_back(command); };
    }
    // Opens the menu at the cursor the next time the editor is pressed (shifted by `shift`).
    void openOnPress(PixelPoint shift = {})
    {
        openPending = true;
        sink.onPress = [this, shift] {
            if (!openPending)
                return;
            openPending = false;
            const PixelPoint cursor = cursorPosition();
            ticket = Menus::popupLater(menu, editor.get(), {cursor.x + shift.x, cursor.y + shift.y}, recorder());
        };
    }

    // The mapped top-level windows the menu added, oldest first.
    std::vector<::Window> menuWindows()
    {
        std::vector<::Window> found;
        for (::Window w : TestX::mappedTopLevels(display))
            if (std::find(topLevelsBefore.begin(), topLevelsBefore.end(), w) == topLevelsBefore.end())
                found.push_back(w);
        return found;
    }
    // Waits until `count` menu windows are showing; answers the newest.
    ::Window waitForMenuWindows(std::size_t count)
    {
        ::Window newest = 0;
        const bool shown = waitFor([&] {
            const std::vector<::Window> windows = menuWindows();
            newest = windows.empty() ? 0 : windows.back();
            return windows.size() == count;
        });
        BOOST_TEST_REQUIRE(shown);
        return newest;
    }
    // Presses on the editor, which opens the menu there; answers the menu's window.
    ::Window pressOpen(int x = 40, int y = 30, unsigned button = Button3)
    {
        openOnPress();
        TestX::Input u = user();
        u.moveTo(editorWindow, x, y);
        u.press(button);
        const ::Window window = waitForMenuWindows(1);
        BOOST_TEST_REQUIRE(Menus::isOpen(ticket));
        return window;
    }
    // A press and release on the editor: the menu stays open after the release.
    ::Window clickOpen()
    {
        const ::Window window = pressOpen();
        user().release(Button3);
        idle(100);
        BOOST_TEST_REQUIRE(Menus::isOpen(ticket));
        return window;
    }

    PixelRect entryArea(const Menu& shown, std::size_t index)
    {
        const X11::DesktopMenuLayout layout = X11::layoutDesktopMenu(shown, *painter);
        BOOST_TEST_REQUIRE(index < layout.entries.size());
        return layout.entries[index];
    }
    void pointAt(::Window menuWindow, const Menu& shown, std::size_t index)
    {
        const PixelRect area = entryArea(shown, index);
        user().moveTo(menuWindow, area.x + area.width / 2, area.y + area.height / 2);
    }
    const Menu& gammaMenu() const { return *menu.entries()[kGamma].submenu; }

    PixelRect screenRect(::Window window)
    {
        XWindowAttributes info{};
        XGetWindowAttributes(display, window, &info);
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y, info.width, info.height};
    }
    unsigned long pixelAt(::Window window, int x, int y)
    {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        BOOST_TEST_REQUIRE(image);
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFul;
        XDestroyImage(image);
        return value;
    }

    // After a close: done ran as expected, and nothing of the menu is left.
    void expectClosedWith(const std::vector<int>& expected)
    {
        BOOST_TEST_REQUIRE(waitFor([&] { return !chosen.empty() || expected.empty(); }));
        idle(100); // done must not come twice
        BOOST_TEST(chosen == expected, boost::test_tools::per_element());
        BOOST_TEST(!Menus::isOpen(ticket));
        BOOST_TEST(waitFor([&] { return menuWindows().empty(); }));
        BOOST_TEST(waitFor([&] { return TestX::clientWindowCount(display, editorWindow) == windowsBefore; }));
    }
};

void sendKeys(TestX::Input& user, const std::string& names)
{
    std::istringstream words(names);
    std::string name;
    while (words >> name)
    {
        const KeySym sym = XStringToKeysym(name.c_str());
        BOOST_TEST_REQUIRE(sym != NoSymbol, name);
        user.key(sym);
    }
}

struct KeyCase
{
    const char* keys;
    int command;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << '"' << c.keys << "\" -> " << c.command;
}

const KeyCase kKeyCases[] = {
    {"Down Return", 1},
    {"Down space", 1},
    {"Down KP_Enter", 1},
    {"Up Return", 9},                         // wraps to the last entry
    {"Down Down Return Return", 4},          // past the disabled entry and the separator to the
                                             // sub-menu, which Return opens on its first entry
    {"Down Down Right Down Return", 5},      // Right opens it too
    {"Down Down Right Left Down Return", 9}, // Left closes it, the parent keeps its place
    {"Down Down Right Escape Down Return", 9},
    {"Down Down Right Escape Escape", 0},
    {"Escape", 0},
    {"q", 9}, // the marked letter
    {"c", 1}, // the first letter, when none is marked
};

enum class Outside
{
    OnTheEditor,
    OnTheHostFrame,
    OnTheDesktop,
};

std::ostream& operator<<(std::ostream& out, Outside where)
{
    return out << (where == Outside::OnTheEditor ? "editor" : where == Outside::OnTheHostFrame ? "frame" : "desktop");
}

const Outside kOutsidePlaces[] = {Outside::OnTheEditor, Outside::OnTheHostFrame, Outside::OnTheDesktop};

struct PlacementCase
{
    PixelPoint at;
    bool flipsLeft;
    bool flipsUp;
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << c.at.x << "," << c.at.y;
}

// The Xvfb screen is 800 x 600.
const PlacementCase kPlacements[] = {
    {{10, 10}, false, false},
    {{790, 20}, true, false},
    {{20, 590}, false, true},
    {{795, 595}, true, true},
};
} // namespace

BOOST_AUTO_TEST_SUITE(x11_menu, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_FIXTURE_TEST_CASE(mouse_pressDragAndReleaseOnAnItemChoosesIt, MenuFixture)
{
    const ::Window window = pressOpen();
    pointAt(window, menu, kQuit);
    user().release(Button3);
    expectClosedWith({9});
    BOOST_TEST(sink.presses == 1);
}

BOOST_FIXTURE_TEST_CASE(mouse_theOpeningReleaseOverAnItemChoosesNothing_aClickThereDoes, MenuFixture)
{
    // The menu comes up under the pointer, on its first entry.
    const PixelRect copy = entryArea(menu, kCopy);
    openOnPress({-(copy.x + copy.width / 2), -(copy.y + copy.height / 2)});
    TestX::Input u = user();
    u.moveTo(editorWindow, 150, 100);
    u.press(Button1);
    const ::Window window = waitForMenuWindows(1);
    u.release(Button1);
    idle();
    BOOST_TEST(chosen.empty());
    BOOST_TEST(Menus::isOpen(ticket));
    BOOST_TEST(menuWindows() == std::vector<::Window>{window});
    u.click(Button1);
    expectClosedWith({1});
}

BOOST_FIXTURE_TEST_CASE(mouse_hoverOpensTheSubmenuBesideItsEntry_andAClickThereChooses, MenuFixture)
{
    const ::Window top = clickOpen();
    pointAt(top, menu, kGamma);
    const ::Window sub = waitForMenuWindows(2);
    const PixelRect topRect = screenRect(top);
    const PixelRect subRect = screenRect(sub);
    const PixelRect gammaRow = entryArea(menu, kGamma);
    BOOST_TEST(subRect.x >= topRect.x + topRect.width - 4);
    BOOST_TEST(std::abs(subRect.y + entryArea(gammaMenu(), 0).y - (topRect.y + gammaRow.y)) <= 1);
    // Back onto an entry of the top menu: the sub-menu goes; onto Gamma again: it comes back.
    pointAt(top, menu, kCopy);
    waitForMenuWindows(1);
    pointAt(top, menu, kGamma);
    const ::Window again = waitForMenuWindows(2);
    pointAt(again, gammaMenu(), kDark);
    user().click(Button1);
    expectClosedWith({5});
}

BOOST_FIXTURE_TEST_CASE(mouse_theHighlightFollowsThePointer, MenuFixture)
{
    const ::Window window = clickOpen();
    const PixelRect copy = entryArea(menu, kCopy);
    const PixelRect quit = entryArea(menu, kQuit);
    // A spot of each row left of its text.
    auto copySpot = [&] { return pixelAt(window, copy.x + 2, copy.y + 2); };
    auto quitSpot = [&] { return pixelAt(window, quit.x + 2, quit.y + 2); };
    BOOST_TEST_REQUIRE(waitFor([&] { return copySpot() == quitSpot() && copySpot() != 0; }));
    const unsigned long background = copySpot();
    pointAt(window, menu, kCopy);
    BOOST_TEST(waitFor([&] { return copySpot() != background && quitSpot() == background; }));
    pointAt(window, menu, kQuit);
    BOOST_TEST(waitFor([&] { return copySpot() == background && quitSpot() != background; }));
    // The texts come through the owner's painter, without the mnemonic mark, the shortcut on its own.
    const auto drawn = [&](const std::string& text) {
        return std::find(painter->texts.begin(), painter->texts.end(), text) != painter->texts.end();
    };
    BOOST_TEST(drawn("Copy"));
    BOOST_TEST(drawn("Quit"));
    BOOST_TEST(drawn("Ctrl+Q"));
    user().key(XK_Escape);
    expectClosedWith({0});
}

BOOST_DATA_TEST_CASE_F(MenuFixture, keyboard_choosesOrClosesTheMenu, boost::unit_test::data::make(kKeyCases), keyCase)
{
    clickOpen();
    TestX::Input u = user();
    sendKeys(u, keyCase.keys);
    expectClosedWith({keyCase.command});
}

BOOST_DATA_TEST_CASE_F(MenuFixture, mouse_aPressOutsideClosesWithoutAChoice, boost::unit_test::data::make(kOutsidePlaces),
                       where)
{
    const ::Window window = clickOpen();
    pointAt(window, menu, kCopy);
    TestX::Input u = user();
    const PixelRect menuRect = screenRect(window);
    switch (where)
    {
    case Outside::OnTheEditor:
        BOOST_TEST_REQUIRE(!menuRect.contains(100 + 350, 80 + 250));
        u.moveTo(editorWindow, 350, 250);
        break;
    case Outside::OnTheHostFrame:
        // The frame's own pixels: the editor does not cover its right and bottom edges here.
        XResizeWindow(display, frame, 420, 320);
        XSync(display, False);
        u.moveTo(frame, 410, 310);
        break;
    case Outside::OnTheDesktop:
        u.moveTo(700, 550);
        break;
    }
    u.click(Button1);
    expectClosedWith({0});
    // The press went to the menu, not to the editor.
    BOOST_TEST(sink.presses == 1);
}

BOOST_FIXTURE_TEST_CASE(mouse_disabledItemsAndSeparatorsChooseNothing, MenuFixture)
{
    const ::Window window = clickOpen();
    for (const std::size_t index : {kPaste, kSeparator})
    {
        pointAt(window, menu, index);
        user().click(Button1);
        idle();
        BOOST_TEST(chosen.empty());
        BOOST_TEST(Menus::isOpen(ticket));
    }
    user().key(XK_Escape);
    expectClosedWith({0});
}

BOOST_FIXTURE_TEST_CASE(dismiss_closesWithoutDone, MenuFixture)
{
    const ::Window window = clickOpen();
    pointAt(window, menu, kGamma);
    waitForMenuWindows(2);
    const PixelRect where = screenRect(window);
    const PixelRect copy = entryArea(menu, kCopy);
    Menus::dismiss(ticket);
    BOOST_TEST(!Menus::isOpen(ticket));
    // What the user does afterwards reaches no menu.
    user().moveTo(where.x + copy.x + copy.width / 2, where.y + copy.y + copy.height / 2);
    user().click(Button1);
    user().key(XK_Return);
    expectClosedWith({});
}

BOOST_FIXTURE_TEST_CASE(popupLater_anotherMenuReplacesTheOpenOneWithoutItsDone, MenuFixture)
{
    const ::Window replaced = clickOpen();
    const int first = ticket;
    std::vector<int> second;
    Menu other;
    other.addItem("Other", 77);
    ticket = Menus::popupLater(other, editor.get(), {300, 300}, [&](int command) { second.push_back(command); });
    BOOST_TEST(!Menus::isOpen(first));
    BOOST_TEST(Menus::isOpen(ticket));
    const ::Window window = waitForMenuWindows(1);
    BOOST_TEST_REQUIRE(window != replaced);
    pointAt(window, other, 0);
    user().click(Button1);
    BOOST_TEST(waitFor([&] { return !second.empty(); }));
    BOOST_TEST(second == std::vector<int>{77}, boost::test_tools::per_element());
    expectClosedWith({});
}

BOOST_FIXTURE_TEST_CASE(done_mayOpenTheNextMenu, MenuFixture)
{
    Menu next;
    next.addItem("Next", 42);
    std::vector<int> nextChosen;
    // The choice opens the next menu from inside done, as a command may.
    ticket = Menus::popupLater(menu, editor.get(), {200, 150}, [&](int command) {
        chosen.push_back(command);
        BOOST_TEST(!Menus::isOpen(ticket)); // all of the closed menu is gone already
        BOOST_TEST(menuWindows().empty());
        ticket = Menus::popupLater(next, editor.get(), {250, 200}, [&](int c) { nextChosen.push_back(c); });
    });
    const ::Window first = waitForMenuWindows(1);
    user().key(XK_Down);
    user().key(XK_Return);
    BOOST_TEST_REQUIRE(waitFor([&] { return !chosen.empty() && Menus::isOpen(ticket); }));
    BOOST_TEST(chosen == std::vector<int>{1}, boost::test_tools::per_element());
    const ::Window window = waitForMenuWindows(1);
    BOOST_TEST_REQUIRE(window != first);
    pointAt(window, next, 0);
    user().click(Button1);
    BOOST_TEST(waitFor([&] { return !nextChosen.empty(); }));
    BOOST_TEST(nextChosen == std::vector<int>{42}, boost::test_tools::per_element());
    expectClosedWith({1});
}

BOOST_FIXTURE_TEST_CASE(editorClosing_withAMenuOpen_leavesNoWindowAndNoDone, MenuFixture)
{
    const ::Window window = clickOpen();
    pointAt(window, menu, kGamma);
    waitForMenuWindows(2);
    const int open = ticket;
    editor.reset();
    BOOST_TEST(!Menus::isOpen(open));
    BOOST_TEST(chosen.empty());
    XSync(display, False);
    BOOST_TEST(menuWindows().empty());
    // The user goes on; nothing answers and nothing breaks.
    TestX::Input u = user();
    u.moveTo(300, 300);
    u.click(Button1);
    u.key(XK_Escape);
    BOOST_TEST(chosen.empty());
    // A new editor's menus work as before.
    editor = X11Window::create(frame, 400, 300, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(editor.get());
    editorWindow = ::Window(editor->nativeWindow());
    editor->setEventSink(&sink);
    editor->setSurfacePainter(painter);
    editor->runFor(50);
    windowsBefore = TestX::clientWindowCount(display, editorWindow);
    clickOpen();
    user().key(XK_Escape);
    expectClosedWith({0});
}

BOOST_DATA_TEST_CASE_F(MenuFixture, placement_keepsTheMenuAndItsSubmenuOnTheScreen,
                       boost::unit_test::data::make(kPlacements), place)
{
    ticket = Menus::popupLater(menu, editor.get(), place.at, recorder());
    const ::Window top = waitForMenuWindows(1);
    const PixelRect topRect = screenRect(top);
    BOOST_TEST(topRect.x >= 0);
    BOOST_TEST(topRect.y >= 0);
    BOOST_TEST(topRect.x + topRect.width <= 800);
    BOOST_TEST(topRect.y + topRect.height <= 600);
    // Flipped, it ends at the point; else it starts there.
    BOOST_TEST((place.flipsLeft ? topRect.x + topRect.width : topRect.x) == place.at.x);
    BOOST_TEST((place.flipsUp ? topRect.y + topRect.height : topRect.y) == place.at.y);
    user().key(XK_Down);
    user().key(XK_Down);
    user().key(XK_Right);
    const ::Window sub = waitForMenuWindows(2);
    const PixelRect subRect = screenRect(sub);
    BOOST_TEST(subRect.x >= 0);
    BOOST_TEST(subRect.y >= 0);
    BOOST_TEST(subRect.x + subRect.width <= 800);
    BOOST_TEST(subRect.y + subRect.height <= 600);
    // Beside its parent, on the side with room.
    if (place.flipsLeft)
        BOOST_TEST(subRect.x + subRect.width <= topRect.x + 4);
    else
        BOOST_TEST(subRect.x >= topRect.x + topRect.width - 4);
    user().key(XK_Return);
    expectClosedWith({4});
}

BOOST_FIXTURE_TEST_CASE(grabs_heldByAnotherClientAtFirst_areTakenWhenLetGo, MenuFixture)
{
    const ::Window root = DefaultRootWindow(display);
    BOOST_TEST_REQUIRE(XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime) == GrabSuccess);
    BOOST_TEST_REQUIRE(XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess);
    ticket = Menus::popupLater(menu, editor.get(), {200, 150}, recorder());
    waitForMenuWindows(1);
    idle(100);
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    // The menu takes both soon after; a grab of ours is then refused.
    BOOST_TEST_REQUIRE(waitFor([&] {
        const int result = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess)
            XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return result == AlreadyGrabbed;
    }));
    BOOST_TEST_REQUIRE(waitFor([&] {
        const int result = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                        None, CurrentTime);
        if (result == GrabSuccess)
            XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        return result == AlreadyGrabbed;
    }));
    // Now a press on the desktop reaches the menu.
    TestX::Input u = user();
    u.moveTo(700, 550);
    u.click(Button1);
    expectClosedWith({0});
}

BOOST_FIXTURE_TEST_CASE(longMenu_scrollsToTheLitEntry_andTheLitRowIsTheOneChosen, MenuFixture)
{
    // Taller than the 600-pixel screen.
    Menu tall;
    for (int i = 1; i <= 60; ++i)
        tall.addItem("Entry " + std::to_string(i), 100 + i);
    ticket = Menus::popupLater(tall, editor.get(), {300, 200}, recorder());
    const ::Window window = waitForMenuWindows(1);
    const PixelRect rect = screenRect(window);
    BOOST_TEST(rect.y == 0);
    BOOST_TEST(rect.height == 600);
    user().key(XK_End);
    // The lit row, found on the picture: a column just inside the frame, where only the
    // highlight differs from the background.
    int litTop = -1;
    int litBottom = -1;
    BOOST_TEST_REQUIRE(waitFor([&] {
        XImage* column = XGetImage(display, window, 4, 0, 1, unsigned(rect.height), AllPlanes, ZPixmap);
        if (!column)
            return false;
        const unsigned long background = pixelAt(window, 1, 1);
        litTop = litBottom = -1;
        for (int y = 0; y < rect.height; ++y)
            if ((XGetPixel(column, 0, y) & 0xFFFFFFul) != background && y > 0 && y < rect.height - 1)
            {
                if (litTop < 0)
                    litTop = y;
                litBottom = y;
            }
        XDestroyImage(column);
        return litTop > rect.height / 2;
    }));
    user().moveTo(window, 20, (litTop + litBottom) / 2);
    user().click(Button1);
    expectClosedWith({160});
}

BOOST_AUTO_TEST_CASE(layout_givesEveryEntryARowInsideTheWindow)
{
    PlainSurfacePainter painter;
    const Menu menu = sampleMenu();
    const X11::DesktopMenuLayout layout = X11::layoutDesktopMenu(menu, painter);
    BOOST_TEST_REQUIRE(layout.entries.size() == menu.size());
    for (std::size_t i = 0; i < layout.entries.size(); ++i)
    {
        const PixelRect& row = layout.entries[i];
        BOOST_TEST(row.x >= 0);
        BOOST_TEST(row.x + row.width <= layout.width);
        BOOST_TEST(row.y >= 0);
        BOOST_TEST(row.y + row.height <= layout.height);
        BOOST_TEST(row.height >= (i == kSeparator ? 1 : painter.lineHeight()));
    }
    // Wide enough for the longest text with its shortcut.
    BOOST_TEST(layout.width > painter.textWidth("Quit") + painter.textWidth("Ctrl+Q"));
}

BOOST_AUTO_TEST_SUITE_END()
