// The editor's desktop in a real host window: popup menus, the Save Preset, Enter Text and
// Preset exists dialogs, the clipboard shared with other programs, presets dragged onto a
// folder, and what closing the editor leaves behind. Everything the user does comes as real X
// input events; what it did is read back from the plug-in's parameters, the user's preset
// folder and other X clients.
// The platform headers first: X11's headers define names they use.
#include "QZ_PlatformWindow.h"
#include "DesktopSession.h"

#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformSurfacePainter.h"
#include "QZ_PlatformX11Dialog.h"
#include "QZ_PlatformX11Menu.h"
#include "TestFolder.h"
#include "TraceCapture.h"
#include "X11WindowManager.h"
#include "PresetFolder.h"
#include "QZ_AGG_Context.h"
#include "PresetListItem.h"
#include "QZ_MenuItem.h"
#include "QZ_Types.h"
#include "QZ_VST3_Processor.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_View_Display.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Label.h"
#include "QZ_View_ModalMessageBox.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>

#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

using DesktopTest::Desktop;
using TestX::xvfbAvailable;
namespace fs = std::filesystem;

namespace
{
// Longer than the double-click time.
constexpr unsigned kPastDoubleClick = 700;

// The first shown control of the editor that `wanted` picks, or null.
QZ_ViewControl* shownControl(Desktop& desktop, const std::function<bool(QZ_ViewControl*)>& wanted)
{
    QZ_ViewControl* found = nullptr;
    std::function<void(QZ_Tree*)> visit = [&](QZ_Tree* node) {
        for (; node && !found; node = node->getNext())
        {
            auto* control = dynamic_cast<QZ_ViewControl*>(node);
            if (!control || !control->isVisible())
                continue;
            if (wanted(control))
                found = control;
            visit(control->getFirstChild());
        }
    };
    visit(desktop.session.viewMan()->getRootControl());
    return found;
}

// A shown value display of an integer parameter whose right-click menu lists its values.
QZ_View_Display* valueMenuDisplay(Desktop& desktop)
{
    return static_cast<QZ_View_Display*>(shownControl(desktop, [](QZ_ViewControl* control) {
        auto* display = dynamic_cast<QZ_View_Display*>(control);
        const QZ_ParameterInfo* p = display ? display->getParamInfo(0) : nullptr;
        return p && (p->type & 0xFF) == k_integer && p->maxValue - p->minValue >= 2 && p->maxValue - p->minValue < 16;
    }));
}

float valueOf(Desktop& desktop, const QZ_ViewControl* control)
{
    const QZ_ParameterInfo* p = const_cast<QZ_ViewControl*>(control)->getParamInfo(0);
    BOOST_REQUIRE(p);
    return desktop.session.parameter(p);
}

// Where the entries of the open menu's first level lie on the screen (separators included);
// empty while no menu is shown. The layout is the menu's own, drawn with the editor's painter.
std::vector<QZ_Platform::PixelRect> menuEntries(Desktop& desktop)
{
    QZ_AGG_ViewMan* viewMan = desktop.session.viewMan();
    QZ_Platform::Window* window = desktop.session.platformWindow();
    if (!viewMan || !window || !viewMan->isMenuOpen())
        return {};
    std::vector<QZ_AGG_ViewMan::PopupItem> items;
    for (int i = 1; i <= viewMan->getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = viewMan->getMenuItem(i);
        items.push_back({item && item->text ? item->text : "", item ? item->flags : 0u});
    }
    const QZ_Platform::X11::DesktopMenuLayout layout =
        QZ_Platform::X11::layoutDesktopMenu(QZ_AGG_ViewMan::buildPopupMenu(items), window->surfacePainter());
    for (::Window w : TestX::mappedTopLevels(desktop.host.display))
    {
        XWindowAttributes info{};
        if (!XGetWindowAttributes(desktop.host.display, w, &info) || !info.override_redirect ||
            info.width != layout.width)
            continue;
        std::vector<QZ_Platform::PixelRect> entries = layout.entries;
        for (QZ_Platform::PixelRect& r : entries)
        {
            r.x += info.x;
            r.y += info.y;
        }
        return entries;
    }
    return {};
}

void clickScreenRect(Desktop& desktop, const QZ_Platform::PixelRect& r)
{
    desktop.user.moveTo(r.x + r.width / 2, r.y + r.height / 2);
    desktop.loop(40);
    desktop.user.click(Button1);
    desktop.loop(80);
}

QZ_Platform::Dialog* openDialog(int templateId)
{
    return QZ_Platform::Dialogs::findOpen(templateId);
}

// Where Preset exists' Cancel button lies on the screen, the box being the window given.
QZ_Platform::PixelRect presetExistsCancelOnScreen(Desktop& desktop, ::Window dialog)
{
    Display* display = desktop.host.display;
    const QZ_Platform::X11::DesktopDialogLayout layout = QZ_Platform::X11::layoutDesktopDialog(
        *QZ_Platform::Dialogs::findTemplate(QZ_Platform::kDialogPresetExists),
        desktop.session.platformWindow()->surfacePainter());
    const auto cancel = std::find_if(layout.items.begin(), layout.items.end(), [](const auto& item) {
        return item.id == QZ_Platform::kDialogItemCancel;
    });
    BOOST_REQUIRE(cancel != layout.items.end());
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, dialog, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    QZ_Platform::PixelRect button = cancel->box;
    button.x += x;
    button.y += y;
    return button;
}

// The window a dialog is transient for (WM_TRANSIENT_FOR), 0 for none.
::Window transientFor(Display* display, ::Window window)
{
    ::Window owner = 0;
    return XGetTransientForHint(display, window, &owner) ? owner : 0;
}

// WM_CLASS as "instance/class", empty when the window has none.
std::string windowClass(Display* display, ::Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return {};
    std::string both = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return both;
}
constexpr const char* kProductClass = "zelquorin/Zelquorin";

// A dialog shown now, by its title: it belongs to the host's window and to the product.
::Window checkedDialog(Desktop& desktop, const char* title)
{
    const ::Window dialog = TestX::findTopLevel(desktop.host.display, title);
    BOOST_TEST(dialog != 0u);
    BOOST_TEST(transientFor(desktop.host.display, dialog) == desktop.host.frame);
    BOOST_TEST(windowClass(desktop.host.display, dialog) == kProductClass);
    return dialog;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The first row of the folder tree (a folder of the user's presets).
QZ_Platform::PixelPoint firstFolderRow(Desktop& desktop)
{
    QZ_ViewControl* tree = desktop.control("_PresetFolders");
    BOOST_REQUIRE(tree && tree->isVisible());
    int x = 0, y = 0, w = 0, h = 0;
    desktop.session.windowRect(tree, x, y, w, h);
    return {x + w / 3, y + 8};
}

// Opens the new-folder dialog from the context menu of the folder tree's row at that point,
// once the last click there can no longer make a double click.
void openNewFolderDialog(Desktop& desktop, QZ_Platform::PixelPoint row)
{
    desktop.loop(kPastDoubleClick);
    desktop.clickAt(row.x, row.y, Button3);
    BOOST_REQUIRE(desktop.waitFor([&] { return !menuEntries(desktop).empty(); }));
    clickScreenRect(desktop, menuEntries(desktop)[2]);
    BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) != nullptr; }));
    BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Enter Text"); }));
}

// Where the row of the folder tree or the preset list (by the control's name) that shows the
// folder or preset of that name lies in the editor window; rows are 16 pixels high.
std::optional<QZ_Platform::PixelPoint> browserRow(Desktop& desktop, const char* paneName, const char* name)
{
    QZ_ViewControl* pane = desktop.control(paneName);
    auto* tree = dynamic_cast<QZ_View_PresetManager*>(pane);
    auto* list = dynamic_cast<QZ_View_PresetSelector*>(pane);
    int x = 0, y = 0, w = 0, h = 0;
    if ((!tree && !list) || !pane->isVisible() || !desktop.session.windowRect(pane, x, y, w, h))
        return std::nullopt;
    for (int row = 0; row < h / 16; ++row)
    {
        const QZ_Point point{float(x + w / 2), float(y + 16 * row + 8)};
        const char* shown = nullptr;
        if (tree)
            shown = tree->folderAt(point) ? tree->folderAt(point)->getName() : nullptr;
        else if (PresetListItem* item = list->itemAt(point))
            shown = item->getName();
        if (shown && std::strcmp(shown, name) == 0)
            return QZ_Platform::PixelPoint{int(point.x), int(point.y)};
    }
    return std::nullopt;
}

struct PresetDrag
{
    const char* from; // folder
    const char* preset;
    const char* into; // folder
    bool control;     // held while dragging: a copy
};
std::ostream& operator<<(std::ostream& out, const PresetDrag& drag)
{
    return out << drag.preset << (drag.control ? " copied" : " moved") << " into " << drag.into;
}
const PresetDrag presetDrags[] = {
    {"Pads", "Bowed Strings", "Keys", true},
    {"Plucks", "Nylon Pluck", "Textures", false},
};

// Whether a folder of that name (UTF-8) is anywhere under the user's presets.
bool folderMade(Desktop& desktop, const std::string& name)
{
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets(), error))
        if (entry.is_directory() && entry.path().filename() == name)
            return true;
    return false;
}

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Save, the name typed over the one offered, Return.
void saveAs(Desktop& desktop, const std::string& name)
{
    desktop.clickControl("PresetSave");
    BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) != nullptr; }));
    BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Save Preset"); }));
    // Shown at the size its texts were measured for.
    const ::Window dialog = checkedDialog(desktop, "Save Preset");
    const QZ_Platform::X11::DesktopDialogLayout layout = QZ_Platform::X11::layoutDesktopDialog(
        *QZ_Platform::Dialogs::findTemplate(QZ_Platform::kDialogSavePreset),
        desktop.session.platformWindow()->surfacePainter());
    XWindowAttributes info{};
    BOOST_TEST_REQUIRE(XGetWindowAttributes(desktop.host.display, dialog, &info));
    BOOST_TEST(info.width == layout.width);
    BOOST_TEST(info.height == layout.height);
    desktop.key(XK_a, false, true);
    desktop.type(name);
    desktop.key(XK_Return);
}

// The user's answer to Preset exists, from a connection and a thread of the user's own, once the
// dialog has the focus (while the test's thread runs the host's loop or waits in a save).
class PresetExistsAnswer
{
public:
    // hostFrame: the window the dialog must be transient for (0: not checked).
    explicit PresetExistsAnswer(std::vector<KeySym> keys, ::Window hostFrame = 0)
        : frame(hostFrame), user([this, keys] { answer(keys); })
    {
    }
    ~PresetExistsAnswer() { user.join(); }
    PresetExistsAnswer(const PresetExistsAnswer&) = delete;
    PresetExistsAnswer& operator=(const PresetExistsAnswer&) = delete;

    // Once the dialog showed and took the keys (or did not show in time).
    bool finished() const { return done.load(); }
    bool answered() const { return shown.load(); }
    // The dialog was transient for the host's window and carried the product's class.
    bool belonged() const { return belongs.load(); }

private:
    void answer(const std::vector<KeySym>& keys)
    {
        Display* own = XOpenDisplay(TestX::PrivateXServer::instance().displayName().c_str());
        TestX::Input input(own);
        const bool found = TestX::waitUntil(
            [&] {
                const ::Window dialog = TestX::findTopLevel(own, "Preset exists");
                ::Window focused = 0;
                int revert = 0;
                XGetInputFocus(own, &focused, &revert);
                return dialog != 0 && focused == dialog;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 20000);
        const ::Window dialog = TestX::findTopLevel(own, "Preset exists");
        belongs = found && (frame == 0 || transientFor(own, dialog) == frame) &&
                  windowClass(own, dialog) == kProductClass;
        for (KeySym key : keys)
            if (found)
                input.key(key);
        shown = found;
        XCloseDisplay(own);
        done = true;
    }

    const ::Window frame;
    std::atomic<bool> shown{false};
    std::atomic<bool> done{false};
    std::atomic<bool> belongs{false};
    std::thread user; // last: it starts once the flags are there
};

// Escape for Preset exists, from a connection and thread of the user's own, should the box still
// be up after that long: a box that held the host's thread (and with it the test's loop) ends
// all the same, and the test says it had to.
class LateEscape
{
public:
    explicit LateEscape(int afterMs) : user([this, afterMs] { watch(afterMs); }) {}
    ~LateEscape()
    {
        stop = true;
        user.join();
    }
    LateEscape(const LateEscape&) = delete;
    LateEscape& operator=(const LateEscape&) = delete;
    bool fired() const { return pressed.load(); }

private:
    void watch(int afterMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(afterMs);
        while (!stop && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (stop)
            return;
        Display* own = XOpenDisplay(TestX::PrivateXServer::instance().displayName().c_str());
        TestX::Input input(own);
        if (const ::Window dialog = TestX::findTopLevel(own, "Preset exists"))
        {
            XSetInputFocus(own, dialog, RevertToParent, CurrentTime);
            XSync(own, False);
            input.key(XK_Escape);
            pressed = true;
        }
        XCloseDisplay(own);
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> pressed{false};
    std::thread user; // last: it starts once the flags are there
};

// The buttons of Preset exists, by keyboard.
const std::vector<KeySym> kCancel{XK_Escape};
const std::vector<KeySym> kOverwrite{XK_Tab, XK_Tab, XK_space};
const std::vector<KeySym> kBackupAndSave{XK_Return};

// What the editor's header shows as the preset's name.
std::string headerText(Desktop& desktop)
{
    const auto* label = dynamic_cast<QZ_View_Label*>(desktop.control("PresetNameLabel"));
    BOOST_REQUIRE(label);
    // The preset file's text is longer than a short label text.
    const char* shown = label->getLongTextSize() > QZ_View_Label::kShortTextLimit ? label->getLongText() : label->getText();
    return shown ? shown : "";
}

// The program name of the state the host saves ("#pgm=" line).
std::string stateProgramName(Desktop& desktop)
{
    vst3host::MemoryStream stream;
    BOOST_REQUIRE(desktop.session.plugin()->getState(&stream) == Steinberg::kResultOk);
    const std::vector<char> state = stream.bytes();
    const std::string text(state.begin() + std::min<std::size_t>(4, state.size()), state.end());
    if (text.rfind("#pgm=", 0) != 0)
        return "";
    return text.substr(5, text.find('\n') - 5);
}

// A folder of the user's presets holding one preset, "Kept.zqp", for one case: on a disk the
// write fault fills, or read-only to everyone (a read-only mount: root ignores permission bits;
// without the right to mount, a folder without write permission stops an ordinary user). It
// goes again with the case.
class PresetFolderOfCase
{
public:
    PresetFolderOfCase(const fs::path& folder, const std::string& kept, bool readOnly)
        : folder(folder), mount(readOnly ? std::make_unique<ScopedMount>(made(folder), 64 * 1024) : nullptr)
    {
        made(folder);
        putFileBytes((folder / "Kept.zqp").string(), kept);
        if (!readOnly)
            return;
        if (!mount->ok() || !mount->makeReadOnly())
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        const std::string probe = (folder / "probe").string();
        if (std::FILE* file = std::fopen(probe.c_str(), "wb"))
        {
            std::fclose(file);
            std::remove(probe.c_str());
            skipReason = "root without the right to mount (" + mount->reason() + ")";
        }
    }
    ~PresetFolderOfCase()
    {
        mount.reset();
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }
    PresetFolderOfCase(const PresetFolderOfCase&) = delete;
    PresetFolderOfCase& operator=(const PresetFolderOfCase&) = delete;

    // Empty when the folder is what the case needs.
    const std::string& skipped() const { return skipReason; }

private:
    static std::string made(const fs::path& folder)
    {
        fs::create_directories(folder);
        return folder.string();
    }

    fs::path folder;
    std::unique_ptr<ScopedMount> mount;
    std::string skipReason;
};

enum class Refusal
{
    fullDisk,
    readOnlyFolder,
};
struct FailedSave
{
    const char* what;
    Refusal refusal;
    const char* name;                  // typed into Save Preset
    const std::vector<KeySym>* answer; // to Preset exists; null: it must not be asked
    bool roomForTheBackup;             // the full disk takes one copy of Kept.zqp
    const char* reason;                // in the message box
    const char* folder = "Failing Saves";
};
std::ostream& operator<<(std::ostream& out, const FailedSave& c)
{
    return out << c.what;
}
const FailedSave kFailedSaves[] = {
    {"a new name on a full disk", Refusal::fullDisk, "Kept Variation", nullptr, false, "No space left on device"},
    {"Overwrite on a full disk", Refusal::fullDisk, "Kept", &kOverwrite, false, "No space left on device"},
    {"Backup + Save on a full disk", Refusal::fullDisk, "Kept", &kBackupAndSave, true, "No space left on device"},
    {"Backup + Save on a disk without room for the backup", Refusal::fullDisk, "Kept", &kBackupAndSave, false,
     "its backup Kept.zqp.bak0 could not be made: No space left on device"},
    {"a new name in a read-only folder", Refusal::readOnlyFolder, "Kept Variation", nullptr, false,
     "No permission to save in preset directory: "},
    {"the preset's own name in a read-only folder", Refusal::readOnlyFolder, "Kept", nullptr, false,
     "No permission to save in preset directory: "},
    // A path wider than the box, without a blank to break it at.
    {"a new name in a read-only folder of a long name", Refusal::readOnlyFolder, "Kept Variation", nullptr,
     false, "No permission to save in preset directory: ", "Failing_Saves_Of_The_Folder_Far_Below"},
};

// The lines the message box draws, measured with the editor's fonts.
struct DrawnLines : QZ_AGG_Context
{
    DrawnLines() : QZ_AGG_Context(16, 16) {}
    void drawText(const char* text, QZ_Rect*, int, int) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

std::string withoutBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}
} // namespace

// Another program that owns CLIPBOARD and answers every request for UTF-8 text with its text,
// from a connection and a thread of its own, while the test's thread runs the host's loop.
class ClipboardOwner
{
public:
    explicit ClipboardOwner(std::string text)
        : text(std::move(text)), display(XOpenDisplay(TestX::PrivateXServer::instance().displayName().c_str()))
    {
        BOOST_REQUIRE(display);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        BOOST_REQUIRE(XGetSelectionOwner(display, clipboard) == window);
        server = std::thread([this] { serve(); });
    }
    ~ClipboardOwner()
    {
        serving = false;
        server.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    int answered() const { return answers.load(); }

private:
    void serve()
    {
        while (serving)
        {
            while (XPending(display))
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != SelectionRequest)
                    continue;
                XSelectionRequestEvent& request = event.xselectionrequest;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = request.requestor;
                reply.selection = request.selection;
                reply.target = request.target;
                reply.time = request.time;
                reply.property = None;
                if (request.target == utf8)
                {
                    XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                    reply.property = request.property;
                }
                XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(display);
                if (reply.property != None)
                    ++answers;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const std::string text;
    Display* display;
    ::Window window = 0;
    Atom clipboard = 0;
    Atom utf8 = 0;
    std::atomic<bool> serving{true};
    std::atomic<int> answers{0};
    std::thread server;
};

// Whether a preset file of that name is anywhere under the user's presets.
bool presetSaved(Desktop& desktop, const std::string& fileName)
{
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets(), error))
        if (entry.path().filename() == fileName)
            return true;
    return false;
}

struct PastedName
{
    const char* pasted;
    bool refused;
    const char* saved; // the file or folder name it makes
};
std::ostream& operator<<(std::ostream& out, const PastedName& c)
{
    out << "'";
    for (const char* p = c.pasted; *p; ++p)
        out << (*p == '\n' ? "\\n" : *p == '\t' ? "\\t" : *p == '\r' ? "\\r" : std::string(1, *p));
    return out << "'";
}
const PastedName kPastedNames[] = {
    {"Line\nbreak", true, "Line"},
    {"Line\r\nbreak", true, "Line"},
    {"Tab\there", true, "Tabhere"},
    // A line break at the end only, as a copied line ends: the name before it.
    {"Whole Line\n", false, "Whole Line"},
    // Two at the end are a break inside the name.
    {"Two Lines\n\n", true, "Two Lines"},
};

// What a name dialog says when a pasted name holds a line break or a tab.
constexpr const char* kNameRefused = "A name cannot hold line breaks or tabs.";

// The whole edit of the dialog with the focus replaced by what the other program offers.
void pasteOver(Desktop& desktop, const ClipboardOwner& other)
{
    desktop.key(XK_a, false, true);
    desktop.key(XK_v, false, true);
    BOOST_REQUIRE(desktop.waitFor([&] { return other.answered() > 0; }));
}

BOOST_AUTO_TEST_SUITE(editor_desktop, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_AUTO_TEST_CASE(aRightClickMenu_choosesByMouseAndByKeyboard_andEscapeChangesNothing)
{
    Desktop desktop;
    QZ_View_Display* display = valueMenuDisplay(desktop);
    BOOST_REQUIRE_MESSAGE(display, "the first page shows no value menu");
    const QZ_Platform::PixelPoint at = desktop.middleOf(display);
    const float before = valueOf(desktop, display);
    const int windowsBefore = desktop.editorWindowCount();
    BOOST_TEST(windowsBefore > 0);

    // By mouse: the last value of the menu's list.
    const auto topLevels = TestX::mappedTopLevels(desktop.host.display);
    desktop.clickAt(at.x, at.y, Button3);
    BOOST_REQUIRE(desktop.waitFor([&] { return !menuEntries(desktop).empty(); }));
    BOOST_TEST(desktop.newWindows(topLevels).size() >= 1u);
    for (::Window menu : desktop.newWindows(topLevels))
        BOOST_TEST(windowClass(desktop.host.display, menu) == kProductClass);
    const QZ_ParameterInfo* p = display->getParamInfo(0);
    const int values = int(p->maxValue - p->minValue) + 1;
    auto entries = menuEntries(desktop);
    BOOST_REQUIRE(int(entries.size()) >= values);
    const float wanted = before == p->maxValue ? p->minValue : p->maxValue;
    clickScreenRect(desktop, entries[std::size_t(wanted - p->minValue)]);
    BOOST_TEST(desktop.waitFor([&] { return valueOf(desktop, display) == wanted; }));
    BOOST_TEST(desktop.waitFor([&] { return menuEntries(desktop).empty(); }));
    BOOST_TEST(desktop.waitFor([&] { return desktop.editorWindowCount() == windowsBefore; }));

    // By keyboard: Down from nothing highlighted lights the first entry. (A press where the
    // last one was, within the double-click time, would be a double click.)
    desktop.loop(kPastDoubleClick);
    desktop.clickAt(at.x, at.y, Button3);
    BOOST_REQUIRE(desktop.waitFor([&] { return !menuEntries(desktop).empty(); }));
    desktop.key(XK_Down);
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return valueOf(desktop, display) == p->minValue; }));
    BOOST_TEST(desktop.waitFor([&] { return desktop.editorWindowCount() == windowsBefore; }));

    // Escape: the menu goes, nothing changes.
    const float now = valueOf(desktop, display);
    desktop.loop(kPastDoubleClick);
    desktop.clickAt(at.x, at.y, Button3);
    BOOST_REQUIRE(desktop.waitFor([&] { return !menuEntries(desktop).empty(); }));
    desktop.key(XK_Down);
    desktop.key(XK_Down);
    desktop.key(XK_Escape);
    BOOST_TEST(desktop.waitFor([&] { return menuEntries(desktop).empty(); }));
    desktop.loop(200);
    BOOST_TEST(valueOf(desktop, display) == now);
    BOOST_TEST(desktop.waitFor([&] { return desktop.editorWindowCount() == windowsBefore; }));
}

BOOST_AUTO_TEST_CASE(theFolderTreesMenu_opensEnterText_whoseReturnMakesTheFolder_andEscapeNothing)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const QZ_Platform::PixelPoint at = firstFolderRow(desktop);
    const int windowsBefore = desktop.editorWindowCount();

    for (const bool accept : {true, false})
    {
        desktop.loop(kPastDoubleClick);
        desktop.clickAt(at.x, at.y, Button3);
        BOOST_REQUIRE(desktop.waitFor([&] { return !menuEntries(desktop).empty(); }));
        // "create new folder" is the third entry (refresh, separator, create).
        const auto entries = menuEntries(desktop);
        BOOST_REQUIRE(entries.size() >= 3u);
        clickScreenRect(desktop, entries[2]);
        BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) != nullptr; }));
        QZ_Platform::Dialog* dialog = openDialog(QZ_Platform::kDialogEnterTextLine);
        BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemText) == "new");
        BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Enter Text"); }));
        checkedDialog(desktop, "Enter Text");
        desktop.key(XK_a, false, true); // select all, then type over it
        desktop.type(accept ? "Bässe" : "Nie");
        desktop.key(accept ? XK_Return : XK_Escape);
        BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) == nullptr; }));
        desktop.loop(200);
        BOOST_TEST(folderMade(desktop, "Bässe"));
        BOOST_TEST(!folderMade(desktop, "Nie"));
        BOOST_TEST(desktop.waitFor([&] { return desktop.editorWindowCount() == windowsBefore; }));
        // Keys go to the host again: its window, or the editor inside it.
        BOOST_TEST(desktop.waitFor([&] {
            const ::Window focused = desktop.host.focus();
            return focused == desktop.host.frame || focused == desktop.host.editorWindow();
        }));
    }
}

BOOST_AUTO_TEST_CASE(saveAs_savesUnderTheTypedName_andPresetExistsAnswersEachOfItsButtons)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const fs::path file = fs::path(desktop.userPresets()) / "Mein Klang é.zqp";
    const int windowsBefore = desktop.editorWindowCount();
    // A save names the preset and changes no value: it asks the host to reread nothing (a host
    // that reloads the state in answer would cut the notes).
    const std::vector<Steinberg::int32>& restarts = desktop.session.handler().restarts;
    const std::size_t restartsBefore = restarts.size();

    saveAs(desktop, "Mein Klang é");
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) == nullptr; }));
    BOOST_TEST(desktop.waitFor([&] {
        const char* name = desktop.session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr);
        return name && std::string(name) == "Mein Klang \xE9";
    }));
    desktop.loop(200);
    BOOST_TEST(restarts.size() == restartsBefore);
    // The current folder is the user's presets folder (or one below it).
    fs::path saved;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets()))
        if (entry.path().filename() == file.filename())
            saved = entry.path();
    BOOST_REQUIRE_MESSAGE(!saved.empty(), "no " << file.filename() << " under " << desktop.userPresets());
    const std::string first = fileText(saved);
    BOOST_TEST(desktop.waitFor([&] { return desktop.editorWindowCount() == windowsBefore; }));

    // The same name again: Preset exists, and the save waits for its answer. The user answers it
    // from a second connection.
    struct Answer
    {
        const std::vector<KeySym>& keys;
        bool backupMade;
        bool rewritten;
    };
    const Answer answers[] = {{kCancel, false, false}, {kOverwrite, false, true}, {kBackupAndSave, true, true}};
    for (const Answer& answer : answers)
    {
        const bool hadBackup = fs::exists(saved.string() + ".bak0");
        // A mark the save must write over (or keep, when cancelled).
        { std::ofstream(saved, std::ios::binary) << "marker"; }
        bool answered = false;
        bool belongs = false;
        {
            PresetExistsAnswer user(answer.keys, desktop.host.frame);
            saveAs(desktop, "Mein Klang é");
            desktop.waitFor([&] { return user.finished(); }, 25000);
            answered = user.answered();
            belongs = user.belonged();
        }
        BOOST_TEST_REQUIRE(answered);
        BOOST_TEST(belongs);
        desktop.loop(200);
        BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogPresetExists) == nullptr; }));
        BOOST_TEST(fs::exists(saved));
        BOOST_TEST((fileText(saved) != "marker") == answer.rewritten);
        BOOST_TEST(fs::exists(saved.string() + ".bak0") == (hadBackup || answer.backupMade));
        if (answer.backupMade)
            BOOST_TEST(fileText(saved.string() + ".bak0") == "marker");
        BOOST_TEST(desktop.waitFor([&] { return desktop.editorWindowCount() == windowsBefore; }));
    }
    BOOST_TEST(restarts.size() == restartsBefore);
    BOOST_TEST(!first.empty());
}

// A name of dots only would be a hidden file the browser never lists: Save Preset keeps it, says
// why where it asked for the name, and what the user types next replaces it.
BOOST_AUTO_TEST_CASE(saveAs_aNameOfDotsOnly_isRefusedInTheDialog_andTheNextNameTypedIsSaved)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    saveAs(desktop, "....");
    desktop.loop(200);
    QZ_Platform::Dialog* dialog = openDialog(QZ_Platform::kDialogSavePreset);
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemPrompt) == "A name needs more than blanks and dots.");
    BOOST_TEST(desktop.shown("Save Preset"));
    desktop.type("Dotted Pad");
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) == nullptr; }));
    bool saved = false;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets(), error))
    {
        saved = saved || entry.path().filename() == "Dotted Pad.zqp";
        BOOST_TEST(entry.path().filename().string().rfind("..", 0) != 0, entry.path());
    }
    BOOST_TEST(saved);
}

// A preset saved once under that name, then marked, and Save as over it again: Preset exists is up.
struct PresetExistsUp
{
    Desktop& desktop;
    fs::path saved;

    PresetExistsUp(Desktop& desktop, const std::string& name) : desktop(desktop)
    {
        desktop.clickControl("BrowseButton");
        desktop.loop(200);
        saveAs(desktop, name);
        BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) == nullptr; }));
        BOOST_REQUIRE(desktop.waitFor([&] {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets(), error))
                if (entry.path().filename() == name + ".zqp")
                    saved = entry.path();
            return !saved.empty();
        }));
        { std::ofstream(saved, std::ios::binary) << "marker"; }
        saveAs(desktop, name);
    }
    // Whether the box came while the host's loop ran, and has the keyboard.
    bool shown()
    {
        return desktop.waitFor([&] {
            return openDialog(QZ_Platform::kDialogPresetExists) != nullptr && desktop.shown("Preset exists");
        });
    }
    bool untouched() const { return fileText(saved) == "marker" && !fs::exists(saved.string() + ".bak0"); }
};

struct HeldAnswer
{
    const char* name;
    const char* preset; // a name of its own: the cases share the user's folder
    const std::vector<KeySym>& keys;
    bool backupMade;
    bool rewritten;
};
std::ostream& operator<<(std::ostream& out, const HeldAnswer& c)
{
    return out << c.name;
}
const HeldAnswer kHeldAnswers[] = {
    {"Cancel", "Held Cancel", kCancel, false, false},
    {"Backup + Save", "Held Backup", kBackupAndSave, true, true},
    {"Overwrite", "Held Overwrite", kOverwrite, false, true},
};

// While Preset exists waits for the user, the host's loop runs: its timers tick, a size it gives
// the view is taken, a click on the editor goes nowhere; the answer then does what its button
// says, once.
BOOST_DATA_TEST_CASE(presetExists_leavesTheHostsLoopRunning_andEachButtonKeepsItsMeaning,
                     boost::unit_test::data::make(kHeldAnswers), c)
{
    Desktop desktop;
    LateEscape late(20000);
    PresetExistsUp box(desktop, c.preset);
    BOOST_REQUIRE_MESSAGE(box.shown(), "Preset exists never showed while the host's loop ran");
    vst3host::PlugFrame& frame = desktop.session.frame();
    const int fires = frame.timerFires;
    desktop.loop(500);
    BOOST_TEST(frame.timerFires >= fires + 5);

    const ::Window editor = desktop.host.editorWindow();
    XWindowAttributes before{};
    BOOST_REQUIRE(XGetWindowAttributes(desktop.host.display, editor, &before));
    Steinberg::ViewRect smaller{0, 0, before.width - 40, before.height - 30};
    BOOST_TEST(desktop.session.view()->onSize(&smaller) == Steinberg::kResultOk);
    BOOST_TEST(desktop.waitFor([&] {
        XWindowAttributes now{};
        XGetWindowAttributes(desktop.host.display, editor, &now);
        return now.width == before.width - 40 && now.height == before.height - 30;
    }));
    Steinberg::ViewRect whole{0, 0, before.width, before.height};
    desktop.session.view()->onSize(&whole);

    // The editor takes no input meanwhile: a click on Save opens no second dialog.
    desktop.clickControl("PresetSave");
    desktop.loop(300);
    BOOST_TEST(!openDialog(QZ_Platform::kDialogSavePreset));
    BOOST_TEST(box.untouched());
    BOOST_TEST(desktop.waitFor([&] { return desktop.shown("Preset exists"); }));

    for (KeySym key : c.keys)
        desktop.key(key);
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogPresetExists) == nullptr; }));
    desktop.loop(300);
    BOOST_TEST((fileText(box.saved) != "marker") == c.rewritten);
    BOOST_TEST(fs::exists(box.saved.string() + ".bak0") == c.backupMade);
    if (c.backupMade)
        BOOST_TEST(fileText(box.saved.string() + ".bak0") == "marker");
    BOOST_TEST(!fs::exists(box.saved.string() + ".bak1"));
    BOOST_TEST(!desktop.session.viewMan()->getCurrentMessageBox());
    // The editor hears the user again.
    desktop.clickControl("PresetSave");
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) != nullptr; }));
    BOOST_TEST(!late.fired());
}

// The host closes the editor while Preset exists is up: the box goes with it, nothing is written,
// and the editor opens again as before.
BOOST_AUTO_TEST_CASE(closingTheEditorUnderPresetExists_takesTheBoxAlong_andWritesNothing)
{
    Desktop desktop;
    LateEscape late(20000);
    const auto topLevels = TestX::mappedTopLevels(desktop.host.display);
    PresetExistsUp box(desktop, "Closed Pad");
    BOOST_REQUIRE_MESSAGE(box.shown(), "Preset exists never showed while the host's loop ran");
    desktop.session.closeEditor();
    XSync(desktop.host.display, False);
    BOOST_TEST(TestX::findTopLevel(desktop.host.display, "Preset exists") == 0u);
    BOOST_TEST(QZ_Platform::Dialogs::openDialogs().empty());
    BOOST_TEST(desktop.newWindows(topLevels).empty());
    desktop.loop(300);
    BOOST_TEST(box.untouched());

    BOOST_REQUIRE(desktop.session.reopenEditor());
    desktop.loop(300);
    BOOST_TEST(!openDialog(QZ_Platform::kDialogPresetExists));
    BOOST_TEST(box.untouched());
    BOOST_TEST(!late.fired());
}

// Without a window manager: the host raises its window over Preset exists (or hides and shows
// it): the box comes back above the host's window, and a click on it answers it.
BOOST_AUTO_TEST_CASE(presetExists_coveredByTheHostsWindow_comesBackAboveIt)
{
    Desktop desktop;
    Display* display = desktop.host.display;
    PresetExistsUp box(desktop, "Covered Pad");
    BOOST_REQUIRE_MESSAGE(box.shown(), "Preset exists never showed while the host's loop ran");
    const ::Window dialog = TestX::findTopLevel(display, "Preset exists");
    BOOST_REQUIRE(dialog != 0u);
    auto boxAboveHost = [&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        int boxAt = -1, hostAt = -1;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            for (unsigned i = 0; i < count; ++i)
            {
                boxAt = children[i] == dialog ? int(i) : boxAt;
                hostAt = children[i] == desktop.host.frame ? int(i) : hostAt;
            }
        if (children)
            XFree(children);
        return boxAt > hostAt && hostAt >= 0;
    };
    BOOST_TEST_REQUIRE(boxAboveHost());
    XRaiseWindow(display, desktop.host.frame);
    XSync(display, False);
    BOOST_TEST(desktop.waitFor([&] { return boxAboveHost(); }, 3000));
    XUnmapWindow(display, desktop.host.frame);
    XSync(display, False);
    BOOST_REQUIRE(desktop.waitFor([&] { return !desktop.host.viewable(); }, 5000));
    XRaiseWindow(display, desktop.host.frame);
    XMapWindow(display, desktop.host.frame);
    XSync(display, False);
    BOOST_REQUIRE(desktop.waitFor([&] { return desktop.host.viewable(); }, 5000));
    BOOST_TEST(desktop.waitFor([&] { return boxAboveHost(); }, 3000));
    BOOST_TEST(openDialog(QZ_Platform::kDialogPresetExists) != nullptr);

    clickScreenRect(desktop, presetExistsCancelOnScreen(desktop, dialog));
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogPresetExists) == nullptr; }, 3000));
    desktop.loop(200);
    BOOST_TEST(box.untouched());
}

BOOST_AUTO_TEST_CASE(textCopiedInTheEditor_isReadByAnotherProgram_andItsTextIsPastedIntoAnEdit)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const QZ_Platform::PixelPoint at = firstFolderRow(desktop);

    // Copy "Grün" from the edit; another client asks CLIPBOARD for UTF-8.
    openNewFolderDialog(desktop, at);
    desktop.key(XK_a, false, true);
    desktop.type("Grün");
    desktop.key(XK_a, false, true);
    desktop.key(XK_c, false, true);
    Display* other = XOpenDisplay(TestX::PrivateXServer::instance().displayName().c_str());
    BOOST_REQUIRE(other);
    const ::Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom into = XInternAtom(other, "ZQ_TEST_PASTE", False);
    XConvertSelection(other, clipboard, utf8, into, requestor, CurrentTime);
    XFlush(other);
    std::string pasted;
    BOOST_TEST(desktop.waitFor([&] {
        XEvent event;
        while (XPending(other))
        {
            XNextEvent(other, &event);
            if (event.type == SelectionNotify && event.xselection.property == into)
            {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(other, requestor, into, 0, 1024, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data);
                if (data)
                {
                    pasted.assign(reinterpret_cast<char*>(data), count);
                    XFree(data);
                }
                return true;
            }
        }
        return false;
    }));
    BOOST_TEST(pasted == "Grün");
    desktop.key(XK_Escape);
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) == nullptr; }));

    // Another program owns CLIPBOARD now; its text pasted into the edit names the folder.
    {
        const ClipboardOwner owner("Blätter");
        openNewFolderDialog(desktop, at);
        desktop.key(XK_a, false, true);
        desktop.key(XK_v, false, true);
        desktop.key(XK_Return);
        BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) == nullptr; }));
        desktop.loop(200);
    }
    BOOST_TEST(folderMade(desktop, "Blätter"));
    XDestroyWindow(other, requestor);
    XCloseDisplay(other);
}

BOOST_DATA_TEST_CASE(aPresetDraggedOntoAFolder_isCopiedThereWithControl_andMovedThereWithout,
                     boost::unit_test::data::make(presetDrags), drag)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const fs::path source = fs::path(desktop.userPresets()) / drag.from / (std::string(drag.preset) + ".zqp");
    const fs::path target = fs::path(desktop.userPresets()) / drag.into / source.filename();
    BOOST_REQUIRE(fs::exists(source));
    BOOST_REQUIRE(!fs::exists(target));
    const std::string preset = fileText(source);

    // The folder's presets are listed.
    const auto folderRow = browserRow(desktop, "_PresetFolders", drag.from);
    BOOST_REQUIRE(folderRow);
    desktop.clickAt(folderRow->x, folderRow->y);
    std::optional<QZ_Platform::PixelPoint> presetRow;
    BOOST_REQUIRE(desktop.waitFor([&] {
        presetRow = browserRow(desktop, "_ModulePresets", drag.preset);
        return presetRow.has_value();
    }));
    const auto intoRow = browserRow(desktop, "_PresetFolders", drag.into);
    BOOST_REQUIRE(intoRow);

    // The press starts the drag, whose loop runs inside the press's handling on this thread:
    // the user moves and lets go from a connection and a thread of their own.
    const ::Window editor = desktop.host.editorWindow();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::thread user([&] {
        Display* own = XOpenDisplay(TestX::PrivateXServer::instance().displayName().c_str());
        if (own)
        {
            TestX::Input input(own);
            const Atom selection = XInternAtom(own, "XdndSelection", False);
            const KeyCode control = XKeysymToKeycode(own, XK_Control_L);
            if (drag.control)
                XTestFakeKeyEvent(own, control, True, CurrentTime);
            input.moveTo(editor, presetRow->x, presetRow->y);
            input.press(Button1);
            // The editor's drag owns the XDND selection.
            started = TestX::waitUntil([&] { return XGetSelectionOwner(own, selection) == editor; },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }, 20000);
            constexpr int kMoves = 10;
            for (int i = 1; started && i <= kMoves; ++i)
            {
                input.moveTo(editor, presetRow->x + (intoRow->x - presetRow->x) * i / kMoves,
                             presetRow->y + (intoRow->y - presetRow->y) * i / kMoves);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            input.release(Button1);
            if (drag.control)
                XTestFakeKeyEvent(own, control, False, CurrentTime);
            XSync(own, False);
            XCloseDisplay(own);
        }
        done = true;
    });
    const bool finished = desktop.waitFor([&] { return done.load(); }, 60000);
    user.join();
    BOOST_TEST_REQUIRE(finished);
    BOOST_TEST_REQUIRE(started.load());

    // The folder tree takes the preset on its next timer tick.
    BOOST_TEST(desktop.waitFor([&] { return fs::exists(target); }));
    BOOST_TEST(fileText(target) == preset);
    desktop.loop(200);
    BOOST_TEST(fs::exists(source) == drag.control);
    BOOST_TEST(!fs::exists(fs::path(desktop.userPresets()) / drag.into / (std::string(drag.preset) + " 1.zqp")));
}

// A save that fails, on a full disk or in a read-only folder, after Save Preset (and Preset
// exists, when the name is taken) as the user answers them: the preset on disk stays whole, the
// editor's message box says why, whole, and the name in the header, in the preset list and in
// the state the host saves stays the preset the user had.
BOOST_DATA_TEST_CASE(aSaveThatFails_saysWhyInTheMessageBox_andKeepsTheFileAndTheName,
                     boost::unit_test::data::make(kFailedSaves), c)
{
    const std::string kept = fileText(fs::path(ZQ_DATA_FOLDER) / "Presets/Zelquorin/Keys/Comb Piano.zqp");
    BOOST_REQUIRE(!kept.empty());
    const fs::path folder = runFolder() / "zavo/Presets/Zelquorin" / c.folder;
    PresetFolderOfCase presets(folder, kept, c.refusal == Refusal::readOnlyFolder);
    if (!presets.skipped().empty())
    {
        BOOST_TEST_MESSAGE("read-only case skipped: " << presets.skipped());
        return;
    }
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);

    // The user works on the folder's preset.
    const auto folderRow = browserRow(desktop, "_PresetFolders", c.folder);
    BOOST_REQUIRE(folderRow);
    desktop.clickAt(folderRow->x, folderRow->y);
    std::optional<QZ_Platform::PixelPoint> presetRow;
    BOOST_REQUIRE(desktop.waitFor([&] {
        presetRow = browserRow(desktop, "_ModulePresets", "Kept");
        return presetRow.has_value();
    }));
    desktop.clickAt(presetRow->x, presetRow->y);
    QZ_View_Interface* view = desktop.session.viewMan()->getViewInterface();
    BOOST_REQUIRE(desktop.waitFor([&] { return headerText(desktop) == "Kept.zqp"; }));
    BOOST_TEST(std::string(view->getCurrentPresetName(nullptr)) == "Kept");
    BOOST_TEST(stateProgramName(desktop) == "Kept.zqp");
    BOOST_TEST(!desktop.session.viewMan()->getCurrentMessageBox());

    {
        std::optional<WriteFault> fullDisk;
        if (c.refusal == Refusal::fullDisk)
            fullDisk.emplace(c.roomForTheBackup ? static_cast<std::int64_t>(kept.size()) : 0);
        std::optional<PresetExistsAnswer> user;
        if (c.answer)
            user.emplace(*c.answer);
        saveAs(desktop, c.name);
        BOOST_TEST(desktop.waitFor([&] { return desktop.session.viewMan()->getCurrentMessageBox() != nullptr; }));
        if (user)
        {
            desktop.waitFor([&] { return user->finished(); }, 25000);
            BOOST_TEST(user->answered());
        }
    }
    BOOST_TEST(!openDialog(QZ_Platform::kDialogPresetExists));

    BOOST_TEST(fileText(folder / "Kept.zqp") == kept);
    // Nothing new but a whole backup: no preset of the new name, no cut or temporary file.
    std::set<std::string> expected{"Kept.zqp"};
    if (c.roomForTheBackup)
    {
        expected.insert("Kept.zqp.bak0");
        BOOST_TEST(fileText(folder / "Kept.zqp.bak0") == kept);
    }
    BOOST_TEST(folderNames(folder.string()) == expected, boost::test_tools::per_element());
    BOOST_TEST(headerText(desktop) == "Kept.zqp");
    BOOST_TEST(std::string(view->getCurrentPresetName(nullptr)) == "Kept");
    BOOST_TEST(stateProgramName(desktop) == "Kept.zqp");

    QZ_View_IModalMessageBox* box = desktop.session.viewMan()->getCurrentMessageBox();
    BOOST_TEST_REQUIRE(box);
    BOOST_TEST(std::string(box->getTitle()) == "Preset not saved");
    const std::string message = box->getMessage();
    BOOST_TEST(message.find(std::string(c.name) + ".zqp") != std::string::npos, message);
    BOOST_TEST(message.find(c.reason) != std::string::npos, message);
    // That the file on disk is unchanged only where the name had one.
    const bool hadAFile = std::string(c.name) == "Kept";
    const std::string ending =
        hadAFile ? ". A file of that name on disk is unchanged, and the preset name stays as it was."
                 : ". The preset name stays as it was.";
    BOOST_TEST(message.ends_with(ending), message);

    // The box shows the whole message inside the editor: every line fits, none starts with a
    // blank, and a folder's path is broken, not cut.
    auto* shown = dynamic_cast<QZ_View_BaseModalMessageBox*>(box);
    BOOST_TEST_REQUIRE(shown);
    auto* label = dynamic_cast<QZ_View_Label*>(desktop.control("ModalMessageMessageLabel"));
    BOOST_TEST_REQUIRE(label);
    const QZ_Rect editor = shown->getBlockerPane()->getBounds();
    const QZ_Rect pane = shown->getBoxPane()->getBounds();
    BOOST_TEST((pane.x >= editor.x && pane.y >= editor.y && pane.x + pane.w <= editor.x + editor.w &&
                pane.y + pane.h <= editor.y + editor.h));
    DrawnLines drawn;
    drawn.setFontFolder(desktop.session.viewMan()->getPath(QZ_ViewMan::kPathFonts));
    label->draw(&drawn);
    std::string joined;
    for (const std::string& line : drawn.lines)
    {
        BOOST_TEST(line.rfind(' ', 0) != 0, line);
        BOOST_TEST(drawn.getTextWidth(line.c_str()) <= label->getBounds().w, line);
        joined += line;
    }
    BOOST_TEST(withoutBlanks(joined) == withoutBlanks(message), joined);
    const float pathWidth = drawn.getTextWidth((folder.string() + "/").c_str());
    if (c.refusal == Refusal::readOnlyFolder && pathWidth > label->getBounds().w)
        BOOST_TEST(std::any_of(drawn.lines.begin(), drawn.lines.end(), [](const std::string& line) {
            return line.ends_with('/');
        }));

    // Its OK closes it.
    desktop.clickControl("ModalMessageConfirmButton");
    BOOST_TEST(desktop.waitFor([&] { return desktop.session.viewMan()->getCurrentMessageBox() == nullptr; }));
}

BOOST_AUTO_TEST_CASE(closingTheEditorWithAMenuOrADialogOpen_leavesNoWindowNorDescriptor)
{
    Desktop desktop;
    int descriptors = -1;
    const auto topLevels = TestX::mappedTopLevels(desktop.host.display);

    // A menu open while the host closes the editor.
    QZ_View_Display* display = valueMenuDisplay(desktop);
    BOOST_REQUIRE(display);
    const QZ_Platform::PixelPoint at = desktop.middleOf(display);
    desktop.clickAt(at.x, at.y, Button3);
    BOOST_REQUIRE(desktop.waitFor([&] { return !menuEntries(desktop).empty(); }));
    desktop.session.closeEditor();
    XSync(desktop.host.display, False);
    BOOST_TEST(menuEntries(desktop).empty());
    BOOST_TEST(desktop.newWindows(topLevels).empty());

    // Fifty times: open, show Save Preset, close with it open.
    for (int i = 0; i < 50; ++i)
    {
        BOOST_REQUIRE(desktop.session.reopenEditor());
        desktop.loop(60);
        if (i == 0)
            descriptors = openDescriptors(); // the editor's display connection is one of them
        if (!desktop.control("PresetSave")->isVisible())
        {
            desktop.clickControl("BrowseButton");
            desktop.loop(100);
        }
        desktop.clickControl("PresetSave");
        BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) != nullptr; }));
        BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Save Preset"); }));
        desktop.session.closeEditor();
        XSync(desktop.host.display, False);
        BOOST_REQUIRE(desktop.newWindows(topLevels).empty());
    }
    BOOST_REQUIRE(desktop.session.reopenEditor());
    BOOST_TEST(openDescriptors() == descriptors);
}

// A host that closes the editor by hiding its window (Ardour does) while a knob is held: the
// server ends the button's grab and the release never reaches the editor, so the gesture ends
// as the grab does. The host's parameter is not left touched, and the knob's next gesture is
// one of its own.
BOOST_FIXTURE_TEST_CASE(aKnobHeldWhileTheHostHidesTheEditor_endsItsGesture, Desktop)
{
    const QZ_ViewControl* knob =
        shownControl(*this, [](QZ_ViewControl* control) { return dynamic_cast<QZ_View_Knob*>(control); });
    BOOST_REQUIRE(knob);
    const QZ_Platform::PixelPoint at = middleOf(knob);
    vst3host::ComponentHandler& handler = session.handler();
    const auto gestures = [&] {
        std::string kinds;
        for (const std::string& g : handler.gestures)
            kinds += g.rfind("begin", 0) == 0 ? 'b' : 'e';
        return kinds;
    };
    handler.gestures.clear();
    // A drag that leaves the window goes on until the release.
    pointAt(at.x, at.y);
    loop(30);
    user.press(Button1);
    BOOST_REQUIRE(waitFor([&] { return gestures() == "b"; }));
    pointAt(at.x, session.height() + 120);
    loop(200);
    BOOST_TEST(gestures() == "b");
    user.release(Button1);
    BOOST_TEST(waitFor([&] { return gestures() == "be"; }));

    handler.gestures.clear();
    pointAt(at.x, at.y);
    loop(kPastDoubleClick);
    user.press(Button1);
    BOOST_REQUIRE(waitFor([&] { return gestures() == "b"; }));
    XUnmapWindow(host.display, host.frame);
    XSync(host.display, False);
    BOOST_TEST(waitFor([&] { return gestures() == "be"; }, 3000), "gestures: " << gestures());
    user.release(Button1);
    loop(100);
    XMapWindow(host.display, host.frame);
    XSync(host.display, False);
    BOOST_REQUIRE(TestX::waitUntil([&] { return host.viewable(); }, [&] { loop(20); }, 5000));
    loop(kPastDoubleClick);
    BOOST_TEST(gestures() == "be");
    clickAt(at.x, at.y);
    BOOST_TEST(waitFor([&] { return gestures() == "bebe"; }), "gestures: " << gestures());
}

// A name pasted from another program with a tab or a line break inside: Save Preset keeps what
// its edit held, says why where it asks for the name and saves nothing; a line break at the end
// alone is left out.
BOOST_DATA_TEST_CASE(saveAs_aPastedNameWithATabOrLineBreak_isRefusedWithTheReason,
                     boost::unit_test::data::make(kPastedNames), c)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const ClipboardOwner other(c.pasted);
    desktop.clickControl("PresetSave");
    BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) != nullptr; }));
    BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Save Preset"); }));
    QZ_Platform::Dialog* dialog = openDialog(QZ_Platform::kDialogSavePreset);
    const std::string offered = dialog->itemText(QZ_Platform::kDialogItemText);
    const std::string prompt = dialog->itemText(QZ_Platform::kDialogItemPrompt);
    pasteOver(desktop, other);
    if (c.refused)
    {
        BOOST_TEST(desktop.waitFor(
            [&] { return dialog->itemText(QZ_Platform::kDialogItemPrompt) == kNameRefused; }));
        BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemText) == offered);
        BOOST_TEST(desktop.shown("Save Preset"));
        // What the user types next is saved, and the line asks for the name again.
        desktop.key(XK_a, false, true);
        desktop.type("Typed Instead");
        BOOST_TEST(desktop.waitFor([&] { return dialog->itemText(QZ_Platform::kDialogItemPrompt) == prompt; }));
        desktop.key(XK_Return);
        BOOST_TEST(desktop.waitFor([&] { return presetSaved(desktop, "Typed Instead.zqp"); }));
        BOOST_TEST(!presetSaved(desktop, std::string(c.saved) + ".zqp"));
    }
    else
    {
        BOOST_TEST(desktop.waitFor([&] { return dialog->itemText(QZ_Platform::kDialogItemText) == c.saved; }));
        BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemPrompt) == prompt);
        desktop.key(XK_Return);
        BOOST_TEST(desktop.waitFor([&] { return presetSaved(desktop, std::string(c.saved) + ".zqp"); }));
    }
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) == nullptr; }));
}

// The same paste into the new-folder dialog.
BOOST_DATA_TEST_CASE(newFolder_aPastedNameWithATabOrLineBreak_isRefusedWithTheReason,
                     boost::unit_test::data::make(kPastedNames), c)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const QZ_Platform::PixelPoint at = firstFolderRow(desktop);
    const ClipboardOwner other(c.pasted);
    openNewFolderDialog(desktop, at);
    QZ_Platform::Dialog* dialog = openDialog(QZ_Platform::kDialogEnterTextLine);
    pasteOver(desktop, other);
    if (c.refused)
    {
        BOOST_TEST(desktop.waitFor(
            [&] { return dialog->itemText(QZ_Platform::kDialogItemPrompt) == kNameRefused; }));
        BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemText) == "new");
        desktop.type("Typed");
        BOOST_TEST(desktop.waitFor([&] { return dialog->itemText(QZ_Platform::kDialogItemPrompt).empty(); }));
        desktop.key(XK_Return);
        BOOST_TEST(desktop.waitFor([&] { return folderMade(desktop, "Typed"); }));
        BOOST_TEST(!folderMade(desktop, c.saved));
    }
    else
    {
        BOOST_TEST(desktop.waitFor([&] { return dialog->itemText(QZ_Platform::kDialogItemText) == c.saved; }));
        desktop.key(XK_Return);
        BOOST_TEST(desktop.waitFor([&] { return folderMade(desktop, c.saved); }));
    }
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) == nullptr; }));
}

// OK on the proposed "new", or on no name, makes no folder: the dialog says why on its line and
// stays, and the line is clear again once the user types.
BOOST_AUTO_TEST_CASE(newFolder_okOnTheProposalOrOnNoName_saysWhyAndWaitsForAName)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    openNewFolderDialog(desktop, firstFolderRow(desktop));
    QZ_Platform::Dialog* dialog = openDialog(QZ_Platform::kDialogEnterTextLine);
    BOOST_TEST_REQUIRE(dialog);
    const auto prompt = [&] { return dialog->itemText(QZ_Platform::kDialogItemPrompt); };
    BOOST_TEST(prompt().empty());
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return prompt() == "Type the folder's name over \"new\"."; }));
    BOOST_TEST(desktop.shown("Enter Text"));
    BOOST_TEST(!folderMade(desktop, "new"));
    // The refusal selected the name: Delete takes it all.
    desktop.key(XK_Delete);
    BOOST_TEST(desktop.waitFor([&] { return dialog->itemText(QZ_Platform::kDialogItemText).empty(); }));
    BOOST_TEST(prompt().empty());
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return prompt() == "A folder needs a name."; }));
    BOOST_TEST(openDialog(QZ_Platform::kDialogEnterTextLine) == dialog);
    desktop.type("Neu");
    BOOST_TEST(desktop.waitFor([&] { return prompt().empty(); }));
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return folderMade(desktop, "Neu"); }));
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) == nullptr; }));
}

// The menu of a folder that is not the current one: its "create new folder" makes the folder
// inside the folder whose menu it was.
BOOST_AUTO_TEST_CASE(theMenuOfAnotherFolder_makesTheNewFolderInThatFolder)
{
    Desktop desktop;
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const auto keys = browserRow(desktop, "_PresetFolders", "Keys");
    BOOST_REQUIRE(keys);
    desktop.clickAt(keys->x, keys->y);
    BOOST_REQUIRE(desktop.waitFor([&] {
        PresetFolder* current = desktop.session.viewMan()->getViewInterface()->getCurrentPresetFolder(nullptr);
        return current && std::string(current->getName()) == "Keys";
    }));
    const auto pads = browserRow(desktop, "_PresetFolders", "Pads");
    BOOST_REQUIRE(pads);
    openNewFolderDialog(desktop, *pads);
    desktop.key(XK_a, false, true);
    desktop.type("Strings");
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return folderMade(desktop, "Strings"); }));
    std::error_code error;
    fs::path made;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets(), error))
        if (entry.is_directory() && entry.path().filename() == "Strings")
            made = entry.path();
    BOOST_TEST(made.parent_path().filename() == "Pads");
}

BOOST_AUTO_TEST_SUITE_END()

// --- under a reparenting window manager ----------------------------------------------------------
// Its own ctest entry (desktop_window_manager), so that the manager is the only one on its
// server and the other cases run beside it.

namespace
{
// The window manager first, so that it frames the host's window from the start.
struct ManagedDesktop
{
    TestX::WindowManager manager{runFolder().string()};
    Desktop desktop;

    // Keys reach the host: its window has the focus, and the window manager counts it active
    // (never its own frame).
    bool hostHasTheFocus() const
    {
        return desktop.host.focus() == desktop.host.frame &&
               TestX::activeWindow(desktop.host.display) == desktop.host.frame;
    }
    // Save Preset, shown while the editor's window has the focus, which the host handed it. (A
    // click on the editor's button would have the window manager focus the host's window.)
    void showSavePresetInTheFocusedEditor()
    {
        XSetInputFocus(desktop.host.display, desktop.host.editorWindow(), RevertToParent, CurrentTime);
        XSync(desktop.host.display, False);
        BOOST_REQUIRE(desktop.host.focus() == desktop.host.editorWindow());
        desktop.session.viewMan()->openSavePresetDialog();
        BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Save Preset"); }));
    }
    // Runs the editor until the host's window hears a press of that key with those modifiers
    // (ShiftMask, ControlMask) held; the keys it heard before go unread.
    bool hostHears(KeySym sym, unsigned modifiers = 0)
    {
        bool heard = false;
        desktop.waitFor(
            [&] {
                for (XKeyEvent& key : desktop.host.keysHeard())
                    heard = heard || (XLookupKeysym(&key, 0) == sym &&
                                      (key.state & (ShiftMask | ControlMask | Mod1Mask)) == modifiers);
                return heard;
            },
            3000);
        return heard;
    }
};

// The user's preset files (names only), wherever below the user's presets folder.
std::set<std::string> presetFiles(Desktop& desktop)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.userPresets(), error))
        if (entry.is_regular_file() && entry.path().extension() == ".zqp")
            names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> addedSince(const std::set<std::string>& before, const std::set<std::string>& now)
{
    std::set<std::string> added;
    for (const std::string& name : now)
        if (!before.count(name))
            added.insert(name);
    return added;
}
} // namespace

BOOST_AUTO_TEST_SUITE(editor_desktop_window_manager, *boost::unit_test::disabled() *
                                                         boost::unit_test::precondition(&TestX::windowManagerAvailable))

BOOST_FIXTURE_TEST_CASE(savePreset_opensWithTheNameSelected_tabSelectsItAgain_andClosingGivesTheHostTheFocus,
                        ManagedDesktop)
{
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    auto openSavePreset = [&] {
        desktop.clickControl("PresetSave");
        BOOST_REQUIRE(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) != nullptr; }));
        BOOST_REQUIRE(desktop.waitFor([&] { return desktop.shown("Save Preset"); }));
        checkedDialog(desktop, "Save Preset");
    };

    // The proposed name is selected: what the user types replaces it.
    openSavePreset();
    BOOST_TEST(!openDialog(QZ_Platform::kDialogSavePreset)->itemText(QZ_Platform::kDialogItemText).empty());
    std::set<std::string> before = presetFiles(desktop);
    desktop.type("Zq Pad");
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) == nullptr; }));
    BOOST_TEST(desktop.waitFor([&] { return presetFiles(desktop).count("Zq Pad.zqp") == 1; }));
    BOOST_TEST(addedSince(before, presetFiles(desktop)) == std::set<std::string>{"Zq Pad.zqp"});
    BOOST_TEST(desktop.waitFor([&] { return hostHasTheFocus(); }));

    // Tab back into the name selects it again, wherever the caret was.
    openSavePreset();
    before = presetFiles(desktop);
    desktop.key(XK_End);
    desktop.key(XK_Tab);
    desktop.key(XK_Tab, true);
    desktop.type("Zq Pad 2");
    desktop.key(XK_Return);
    BOOST_TEST(desktop.waitFor([&] { return presetFiles(desktop).count("Zq Pad 2.zqp") == 1; }));
    BOOST_TEST(addedSince(before, presetFiles(desktop)) == std::set<std::string>{"Zq Pad 2.zqp"});
    BOOST_TEST(desktop.waitFor([&] { return hostHasTheFocus(); }));

    // The same name again: Preset exists, which the user cancels with Escape from a connection
    // of their own while the save waits for the answer.
    openSavePreset();
    before = presetFiles(desktop);
    std::atomic<bool> answered{false};
    std::atomic<bool> belongs{false};
    std::thread user([&] {
        Display* own = XOpenDisplay(TestX::PrivateXServer::instance().displayName().c_str());
        TestX::Input input(own);
        ::Window dialog = 0;
        const bool shown = TestX::waitUntil(
            [&] {
                dialog = TestX::findTopLevel(own, "Preset exists");
                ::Window focused = 0;
                int revert = 0;
                XGetInputFocus(own, &focused, &revert);
                return dialog != 0 && focused == dialog;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 20000);
        belongs = shown && transientFor(own, dialog) == desktop.host.frame && windowClass(own, dialog) == kProductClass;
        if (shown)
            input.key(XK_Escape);
        answered = shown;
        XCloseDisplay(own);
    });
    desktop.type("Zq Pad");
    desktop.key(XK_Return);
    desktop.waitFor([&] { return answered.load(); }, 25000);
    user.join();
    BOOST_TEST_REQUIRE(answered.load());
    BOOST_TEST(belongs.load());
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogPresetExists) == nullptr; }));
    BOOST_TEST(desktop.waitFor([&] { return hostHasTheFocus(); }));
    BOOST_TEST(presetFiles(desktop) == before);
}

BOOST_FIXTURE_TEST_CASE(enterText_tabSelectsTheEditsText_andReturnAndEscapeGiveTheHostTheFocus, ManagedDesktop)
{
    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    const QZ_Platform::PixelPoint at = firstFolderRow(desktop);
    for (const bool accept : {true, false})
    {
        openNewFolderDialog(desktop, at);
        checkedDialog(desktop, "Enter Text");
        QZ_Platform::Dialog* dialog = openDialog(QZ_Platform::kDialogEnterTextLine);

        // Typing replaces the proposal; Tab past OK and Cancel back into the edit selects it.
        desktop.type("Ab");
        BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemText) == "Ab");
        for (int i = 0; i < 3; ++i)
            desktop.key(XK_Tab);
        const char* name = accept ? "Zq Bass" : "Zq None";
        desktop.type(name);
        BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemText) == name);

        desktop.key(accept ? XK_Return : XK_Escape);
        BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogEnterTextLine) == nullptr; }));
        desktop.loop(200);
        BOOST_TEST(folderMade(desktop, name) == accept);
        BOOST_TEST(desktop.waitFor([&] { return hostHasTheFocus(); }));
    }
}

// A click or a wheel turn in the editor leaves the keyboard with the host: the host's shortcut
// keys (Space plays, Ctrl+S saves), pressed with the pointer still over the knob, reach its
// window. What the user types into Save Preset goes to the dialog alone; once it closes, the
// host has the focus and hears the next key.
BOOST_FIXTURE_TEST_CASE(aClickOnAKnob_leavesTheKeysWithTheHost_andSavePresetGivesThemBackWhenItCloses,
                        ManagedDesktop)
{
    desktop.host.hearKeys();
    const QZ_ViewControl* knob =
        shownControl(desktop, [](QZ_ViewControl* control) { return dynamic_cast<QZ_View_Knob*>(control); });
    BOOST_REQUIRE(knob);
    const QZ_Platform::PixelPoint at = desktop.middleOf(knob);
    BOOST_TEST_REQUIRE(desktop.waitFor([&] { return hostHasTheFocus(); }));

    desktop.clickAt(at.x, at.y);
    desktop.key(XK_space);
    BOOST_TEST(hostHears(XK_space));
    BOOST_TEST(hostHasTheFocus());
    desktop.clickAt(at.x, at.y, Button4);
    desktop.key(XK_s, false, true);
    BOOST_TEST(hostHears(XK_s, ControlMask));
    BOOST_TEST(hostHasTheFocus());

    desktop.clickControl("BrowseButton");
    desktop.loop(200);
    desktop.host.keysHeard();
    saveAs(desktop, "Zq Space");
    BOOST_TEST(desktop.waitFor([&] { return presetFiles(desktop).count("Zq Space.zqp") == 1; }));
    BOOST_TEST(desktop.host.keysHeard().empty());
    BOOST_TEST(desktop.waitFor([&] { return hostHasTheFocus(); }));
    desktop.pointAt(at.x, at.y);
    desktop.key(XK_space);
    BOOST_TEST(hostHears(XK_space));

    // Had the host handed the editor's window the focus, the dialog gives it to the host's
    // window, not back to the editor's.
    showSavePresetInTheFocusedEditor();
    desktop.key(XK_Escape);
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogSavePreset) == nullptr; }));
    BOOST_TEST(desktop.waitFor([&] { return hostHasTheFocus(); }));
    desktop.key(XK_space);
    BOOST_TEST(hostHears(XK_space));
}

BOOST_FIXTURE_TEST_CASE(closingTheEditorWithADialogOpen_givesTheHostsWindowTheFocus, ManagedDesktop)
{
    Display* display = desktop.host.display;
    showSavePresetInTheFocusedEditor();
    // The editor's window, which had the focus, goes with it: the window manager is asked to
    // activate the host's window (what it is asked is seen by every client that watches the
    // root's children).
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    desktop.session.closeEditor();
    bool asked = false;
    BOOST_TEST(TestX::waitUntil(
        [&] {
            while (XPending(display))
            {
                XEvent event;
                XNextEvent(display, &event);
                asked = asked || (event.type == ClientMessage &&
                                  event.xclient.message_type == XInternAtom(display, "_NET_ACTIVE_WINDOW", False) &&
                                  event.xclient.window == desktop.host.frame);
            }
            return asked && desktop.host.focus() == desktop.host.frame &&
                   TestX::activeWindow(display) == desktop.host.frame;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, 5000));
    BOOST_TEST(asked);
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
}

// A host that closes its editor by hiding its window while Preset exists is up, and opens it
// again by showing it (Ardour does): the box is above the host's window again, and the first
// click on one of its buttons answers it.
BOOST_FIXTURE_TEST_CASE(presetExists_whileTheHostHidesAndShowsItsWindow_staysAboveIt_andTakesTheFirstClick,
                        ManagedDesktop)
{
    Display* display = desktop.host.display;
    editor_desktop::PresetExistsUp box(desktop, "Hidden Pad");
    BOOST_REQUIRE_MESSAGE(box.shown(), "Preset exists never showed while the host's loop ran");
    const ::Window dialog = TestX::findTopLevel(display, "Preset exists");
    BOOST_REQUIRE(dialog != 0u);
    auto onScreen = [&](::Window w) {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return QZ_Platform::PixelPoint{x, y};
    };

    for (int round = 0; round < 3; ++round)
    {
        XUnmapWindow(display, desktop.host.frame);
        XSync(display, False);
        BOOST_REQUIRE(desktop.waitFor([&] { return !desktop.host.viewable(); }, 5000));
        desktop.loop(200);
        XMapWindow(display, desktop.host.frame);
        XSync(display, False);
        BOOST_REQUIRE(desktop.waitFor([&] { return desktop.host.viewable(); }, 5000));
        desktop.loop(300);
        BOOST_TEST_REQUIRE(openDialog(QZ_Platform::kDialogPresetExists));
        BOOST_TEST(box.untouched());
    }
    // Where its Cancel button lies on the screen, and that the host's window lies under it.
    const QZ_Platform::PixelRect button = presetExistsCancelOnScreen(desktop, dialog);
    const QZ_Platform::PixelPoint host = onScreen(desktop.host.frame);
    XWindowAttributes hostInfo{};
    XGetWindowAttributes(display, desktop.host.frame, &hostInfo);
    BOOST_REQUIRE(button.x + button.width / 2 > host.x && button.x + button.width / 2 < host.x + hostInfo.width);
    BOOST_REQUIRE(button.y + button.height / 2 > host.y && button.y + button.height / 2 < host.y + hostInfo.height);

    TraceCapture trace;
    clickScreenRect(desktop, button);
    BOOST_TEST(desktop.waitFor([&] { return openDialog(QZ_Platform::kDialogPresetExists) == nullptr; }, 3000));
    BOOST_TEST(!trace.contains("MouseUp Without Tracking"));
    desktop.loop(200);
    BOOST_TEST(box.untouched());
}

BOOST_AUTO_TEST_SUITE_END()
