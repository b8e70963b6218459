// The clipboard on a private Xvfb: an editor window in a host's frame, while the test plays the
// other programs on connections of its own: one that pastes what we copy, and owners that
// answer (well, badly or not at all) when we paste. Skipped when Xvfb cannot be started.
#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformX11Window.h"
#include "PrivateXServer.h"
#include "X11TestInput.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

using namespace QZ_Platform;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
const char* const kOurText = "Caf\xE9 \x80 5"; // Windows-1252: é and the euro sign
const char* const kOurUtf8 = "Caf\xC3\xA9 \xE2\x82\xAC 5";

long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

Atom atomOf(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// What a selection conversion left in a window's property.
struct Converted
{
    bool answered = false; // a SelectionNotify came
    Atom property = None;  // None: refused
    Atom type = None;
    int format = 0;
    std::string bytes;       // format 8
    std::vector<Atom> atoms; // format 32
};

// The X program that holds the clipboard when we paste: it answers SelectionRequests on a
// thread of its own, with what its script says for a target. An answer with chunkSize > 0 goes
// through INCR in chunks of that many bytes.
struct Answer
{
    const char* type = nullptr; // null: refused
    int format = 8;
    std::string bytes;
    std::size_t chunkSize = 0;
};

class OtherOwner
{
public:
    using Script = std::function<Answer(const std::string& target)>;

    // answering false: it takes the clipboard and then never reads its connection.
    explicit OtherOwner(Script script, bool answering = true) : script_(std::move(script))
    {
        display_ = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
        BOOST_TEST_REQUIRE(display_);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        XSetSelectionOwner(display_, atomOf(display_, "CLIPBOARD"), window_, CurrentTime);
        XSync(display_, False);
        BOOST_TEST_REQUIRE(XGetSelectionOwner(display_, atomOf(display_, "CLIPBOARD")) == window_);
        incr_ = atomOf(display_, "INCR");
        if (answering)
            thread_ = std::thread([this] { serve(); });
    }
    ~OtherOwner()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        XCloseDisplay(display_);
    }
    ::Window window() const { return window_; }
    int requests() const { return requests_.load(); }
    // Requests whose answer the server has taken in full.
    int answered() const { return answered_.load(); }

private:
    void serve()
    {
        while (!stop_)
        {
            while (!stop_ && XPending(display_) > 0)
            {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
            }
            pollfd watch{ConnectionNumber(display_), POLLIN, 0};
            poll(&watch, 1, 10);
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        ++requests_;
        char* name = XGetAtomName(display_, request.target);
        const Answer answer = script_(name ? name : "");
        if (name)
            XFree(name);
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = answer.type ? request.property : None;
        if (answer.type && answer.chunkSize > 0)
        {
            XSelectInput(display_, request.requestor, PropertyChangeMask);
            const long size = long(answer.bytes.size());
            XChangeProperty(display_, request.requestor, request.property, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
            XFlush(display_);
            sendChunks(request.requestor, request.property, answer);
            XSelectInput(display_, request.requestor, NoEventMask);
            XSync(display_, False);
            ++answered_;
            return;
        }
        if (answer.type)
            XChangeProperty(display_, request.requestor, request.property, atomOf(display_, answer.type),
                            answer.format, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(answer.bytes.data()),
                            int(answer.bytes.size() / std::size_t(answer.format / 8)));
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XSync(display_, False);
        ++answered_;
    }

    // Each deletion of the property by the requestor asks for the next chunk; an empty one ends.
    void sendChunks(::Window requestor, Atom property, const Answer& answer)
    {
        std::size_t offset = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            XEvent event;
            bool deleted = false;
            while (!deleted && !stop_ && std::chrono::steady_clock::now() < end)
            {
                if (XCheckTypedWindowEvent(display_, requestor, PropertyNotify, &event))
                    deleted = event.xproperty.atom == property && event.xproperty.state == PropertyDelete;
                else
                {
                    pollfd watch{ConnectionNumber(display_), POLLIN, 0};
                    poll(&watch, 1, 10);
                }
            }
            if (!deleted)
                return; // the requestor gave up
            const std::string chunk = answer.bytes.substr(std::min(offset, answer.bytes.size()), answer.chunkSize);
            XChangeProperty(display_, requestor, property, atomOf(display_, answer.type), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(chunk.data()), int(chunk.size()));
            XFlush(display_);
            offset += chunk.size();
            if (chunk.empty())
                return;
        }
    }

    Script script_;
    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom incr_ = None;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> answered_{0};
};

// The host's frame holding the editor window, and the test's own connection for pasting what
// the editor copies.
struct DesktopFixture
{
    Display* display = nullptr;
    ::Window frame = 0;
    ::Window paster = 0;
    std::unique_ptr<X11Window> editor;

    DesktopFixture()
    {
        Clipboard::reset();
        display = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
        BOOST_TEST_REQUIRE(display);
        frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
        paster = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, frame);
        XSync(display, False);
        editor = X11Window::create(frame, 200, 100, PrivateXServer::instance().displayName().c_str());
        BOOST_TEST_REQUIRE(editor.get());
        editor->runFor(20);
    }
    ~DesktopFixture()
    {
        editor.reset();
        XDestroyWindow(display, paster);
        XDestroyWindow(display, frame);
        XCloseDisplay(display);
        Clipboard::reset();
    }

    ::Window owner() { return XGetSelectionOwner(display, atomOf(display, "CLIPBOARD")); }

    // Pastes the way another program does, while the editor's loop runs.
    Converted paste(const char* target, Atom multipleProperty = None)
    {
        Converted result;
        const Atom property = multipleProperty != None ? multipleProperty : atomOf(display, "PASTED");
        if (multipleProperty == None)
            XDeleteProperty(display, paster, property);
        XConvertSelection(display, atomOf(display, "CLIPBOARD"), atomOf(display, target), property, paster,
                          CurrentTime);
        XFlush(display);
        XEvent event{};
        result.answered = TestX::waitUntil(
            [&] { return XCheckTypedWindowEvent(display, paster, SelectionNotify, &event) == True; },
            [&] { editor->runFor(10); });
        if (!result.answered)
            return result;
        result.property = event.xselection.property;
        if (result.property == None)
            return result;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, paster, result.property, 0, 1 << 22, True, AnyPropertyType, &result.type,
                           &result.format, &count, &after, &data);
        if (data && result.format == 8)
            result.bytes.assign(reinterpret_cast<const char*>(data), count);
        if (data && result.format == 32)
            result.atoms.assign(reinterpret_cast<const Atom*>(data), reinterpret_cast<const Atom*>(data) + count);
        if (data)
            XFree(data);
        return result;
    }

    std::string atomName(Atom atom)
    {
        if (atom == None)
            return "None";
        char* name = XGetAtomName(display, atom);
        std::string text = name ? name : "";
        if (name)
            XFree(name);
        return text;
    }
};

// Counts the presses the editor hears.
class PressCount : public EventSink
{
public:
    int presses = 0;
    void mouseDown(PixelPoint, int) override { ++presses; }
    void doubleClick(PixelPoint, int) override { ++presses; }
    void mouseMove(PixelPoint, int) override {}
    void mouseUp(PixelPoint) override {}
    void wheel(PixelPoint, int, float) override {}
    bool keyDown(Key, int) override { return false; }
    void timer() override {}
    void paint(const PixelRect&) override {}
};

// What a paste of our text as each target gives.
struct PasteCase
{
    const char* target;
    const char* type; // null: refused
    const char* bytes;
};
std::ostream& operator<<(std::ostream& out, const PasteCase& c)
{
    return out << c.target;
}
const PasteCase kPasteCases[] = {
    {"UTF8_STRING", "UTF8_STRING", kOurUtf8},
    {"STRING", "STRING", "Caf\xE9 ? 5"}, // the euro sign is not Latin-1
    {"TEXT", "UTF8_STRING", kOurUtf8},   // not all of it Latin-1
    {"text/plain;charset=utf-8", "text/plain;charset=utf-8", kOurUtf8},
    {"image/png", nullptr, ""},
};

// Another program's UTF-8 and what we read of it.
struct Utf8Case
{
    const char* utf8;
    std::size_t length;
    const char* text; // Windows-1252
};
std::ostream& operator<<(std::ostream& out, const Utf8Case& c)
{
    return out << c.text;
}
const Utf8Case kUtf8Cases[] = {
    {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", 11, "Gr\xFC\xDF" "e \x80"}, // all Windows-1252
    {"\xCE\xA9 \xF0\x9F\x8E\xB9", 7, "? ?"}, // Greek, and beyond 16 bits
    {"a\xFF" "b\xC3", 4, "a?b?"}, // stray and cut-off bytes
    {"\xC0\xAF \xED\xA0\x80", 6, "? ?"}, // overlong, a surrogate
    {"ab\0cd", 5, "ab"}, // the text ends at a 0
};

// Owners that answer with something we must not take: the in-process text stays the answer.
struct BadAnswerCase
{
    const char* name;
    Answer answer;
};
std::ostream& operator<<(std::ostream& out, const BadAnswerCase& c)
{
    return out << c.name;
}
const BadAnswerCase kBadAnswers[] = {
    {"format 16", {"UTF8_STRING", 16, "abcd", 0}},
    {"no length", {"UTF8_STRING", 8, "", 0}},
    {"another type", {"INTEGER", 8, "1234", 0}},
    {"two MiB", {"UTF8_STRING", 8, std::string(2u << 20, 'x'), 0}},
    {"two MiB in chunks", {"UTF8_STRING", 8, std::string(2u << 20, 'y'), 256u << 10}},
    {"no chunks", {"UTF8_STRING", 8, "", 4096}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(x11_clipboard, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_DATA_TEST_CASE_F(DesktopFixture, ourText_isPastedAsEachTextTarget, boost::unit_test::data::make(kPasteCases),
                       c)
{
    BOOST_TEST_REQUIRE(Clipboard::setText(kOurText));
    BOOST_TEST(owner() == ::Window(editor->nativeWindow()));
    const Converted pasted = paste(c.target);
    BOOST_TEST_REQUIRE(pasted.answered);
    if (!c.type)
    {
        BOOST_TEST(pasted.property == None);
        return;
    }
    BOOST_TEST(atomName(pasted.type) == c.type);
    BOOST_TEST(pasted.format == 8);
    BOOST_TEST(pasted.bytes == c.bytes);
}

BOOST_FIXTURE_TEST_CASE(ourText_listsItsTargetsAndAnswersMultiple, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText(kOurText));
    const Converted targets = paste("TARGETS");
    BOOST_TEST_REQUIRE(targets.answered);
    BOOST_TEST(atomName(targets.type) == "ATOM");
    std::vector<std::string> names;
    for (const Atom a : targets.atoms)
        names.push_back(atomName(a));
    for (const char* wanted : {"TARGETS", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
        BOOST_TEST((std::find(names.begin(), names.end(), wanted) != names.end()), wanted);

    // MULTIPLE: two conversions at once, one of which we cannot make.
    const Atom list = atomOf(display, "PASTE_LIST");
    const Atom first = atomOf(display, "PASTE_ONE");
    const Atom second = atomOf(display, "PASTE_TWO");
    const Atom pairs[] = {atomOf(display, "UTF8_STRING"), first, atomOf(display, "image/png"), second};
    XChangeProperty(display, paster, list, atomOf(display, "ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs), 4);
    XSync(display, False);
    const Converted multiple = paste("MULTIPLE", list);
    BOOST_TEST_REQUIRE(multiple.answered);
    BOOST_TEST(multiple.property == list);
    BOOST_TEST_REQUIRE(multiple.atoms.size() == 4u);
    BOOST_TEST(multiple.atoms[1] == first);
    BOOST_TEST(multiple.atoms[3] == None);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, paster, first, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                       &data);
    BOOST_TEST_REQUIRE(data);
    BOOST_TEST(std::string(reinterpret_cast<const char*>(data), count) == kOurUtf8);
    XFree(data);
}

BOOST_FIXTURE_TEST_CASE(copyAfterInput_ownsTheClipboardSinceTheInput_andTheEditorKeepsItsEvents, DesktopFixture)
{
    PressCount sink;
    editor->setEventSink(&sink);
    const ::Window editorWindow = ::Window(editor->nativeWindow());
    TestX::Input user(display);
    user.moveTo(editorWindow, 20, 20);
    user.click();
    BOOST_TEST_REQUIRE(TestX::waitUntil([&] { return sink.presses == 1; }, [&] { editor->runFor(10); }));
    // The test hears the pointer's moves over the editor too, for their time.
    XSelectInput(display, editorWindow, PointerMotionMask);
    user.moveTo(editorWindow, 25, 22);
    XEvent motion{};
    BOOST_TEST_REQUIRE(TestX::waitUntil(
        [&] { return XCheckTypedWindowEvent(display, editorWindow, MotionNotify, &motion) == True; },
        [&] { editor->runFor(10); }));
    editor->runFor(20);
    BOOST_TEST_REQUIRE(Clipboard::setText(kOurText));
    BOOST_TEST(owner() == editorWindow);
    const Converted stamp = paste("TIMESTAMP");
    BOOST_TEST(atomName(stamp.type) == "INTEGER");
    BOOST_TEST_REQUIRE(stamp.atoms.size() == 1u);
    BOOST_TEST(stamp.atoms[0] == motion.xmotion.time);
    // The clipboard takes only its own events from the editor's window.
    user.moveTo(editorWindow, 60, 30);
    user.click();
    BOOST_TEST(TestX::waitUntil([&] { return sink.presses == 2; }, [&] { editor->runFor(10); }));
    XSelectInput(display, editorWindow, NoEventMask);
    XSync(display, False);
    editor->setEventSink(nullptr);
}

BOOST_FIXTURE_TEST_CASE(ourText_isReadBackFromTheProcess, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText(kOurText));
    BOOST_TEST(Clipboard::getText() == kOurText);
    // Emptied, the clipboard has nothing left for other programs either.
    BOOST_TEST_REQUIRE(Clipboard::open());
    BOOST_TEST(Clipboard::empty());
    Clipboard::close();
    BOOST_TEST(paste("UTF8_STRING").property == None);
}

BOOST_DATA_TEST_CASE_F(DesktopFixture, anotherProgramsText_isReadAsWindows1252,
                       boost::unit_test::data::make(kUtf8Cases), c)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("kept"));
    const std::string utf8(c.utf8, c.length);
    OtherOwner other([&](const std::string& target) {
        return target == "UTF8_STRING" ? Answer{"UTF8_STRING", 8, utf8, 0} : Answer{};
    });
    BOOST_TEST(Clipboard::getText() == c.text);
}

BOOST_FIXTURE_TEST_CASE(anotherProgramsText_isWhatTheOpenClipboardHolds, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("kept"));
    OtherOwner other([](const std::string& target) {
        return target == "UTF8_STRING" ? Answer{"UTF8_STRING", 8, "Gr\xC3\xBC\xC3\x9F" "e", 0} : Answer{};
    });
    // The view manager's path: the clipboard held open, its text read as bytes.
    BOOST_TEST_REQUIRE(Clipboard::open());
    std::vector<std::uint8_t> bytes;
    BOOST_TEST(Clipboard::getData(kClipboardText, bytes));
    Clipboard::close();
    BOOST_TEST(std::string(bytes.begin(), bytes.end()) == std::string("Gr\xFC\xDF" "e") + '\0');
    // It is not copied into the process: with the process's own text gone, reading still asks.
    Clipboard::reset();
    BOOST_TEST(!Clipboard::hasFormat(kClipboardText));
    BOOST_TEST(Clipboard::getText() == "Gr\xFC\xDF" "e");
}

BOOST_FIXTURE_TEST_CASE(anotherProgramsLatin1_isTakenWhenUtf8IsRefused, DesktopFixture)
{
    OtherOwner other([](const std::string& target) {
        return target == "STRING" ? Answer{"STRING", 8, "d\xE9j\xE0 \x80", 0} : Answer{};
    });
    // 0x80 is a control character in Latin-1, which Windows-1252 has no place for.
    BOOST_TEST(Clipboard::getText() == "d\xE9j\xE0 ?");
    BOOST_TEST(other.requests() == 2);
}

BOOST_FIXTURE_TEST_CASE(largeText_comesInChunks, DesktopFixture)
{
    std::string large;
    for (int i = 0; large.size() < 300000; ++i)
        large += "line " + std::to_string(i) + " caf\xC3\xA9\n";
    std::string expected;
    for (std::size_t i = 0; i < large.size(); ++i)
        if (large.compare(i, 2, "\xC3\xA9") == 0)
            expected += '\xE9', ++i;
        else
            expected += large[i];
    OtherOwner other([&](const std::string& target) {
        return target == "UTF8_STRING" ? Answer{"UTF8_STRING", 8, large, 65536} : Answer{};
    });
    BOOST_TEST(Clipboard::getText() == expected);
}

BOOST_DATA_TEST_CASE_F(DesktopFixture, malformedAnswers_areRefused, boost::unit_test::data::make(kBadAnswers), c)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("kept"));
    OtherOwner other([&](const std::string& target) {
        return target == "UTF8_STRING" || target == "STRING" ? c.answer : Answer{};
    });
    BOOST_TEST(Clipboard::getText() == "kept");
    if (c.answer.chunkSize > 0)
        return; // the owner may still be putting a chunk there
    // The answer is not left behind on the editor's window. On a loaded machine two MiB may come
    // after the reader gave up; the editor's own loop then drops it when its notice comes.
    BOOST_TEST_REQUIRE(TestX::waitUntil([&] { return other.answered() == other.requests(); },
                                        [&] { editor->runFor(10); }));
    editor->runFor(20);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, ::Window(editor->nativeWindow()), atomOf(display, "ZQ_CLIPBOARD"), 0, 16, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    BOOST_TEST(type == None);
}

BOOST_FIXTURE_TEST_CASE(silentOwner_timesOutAndTheProcessTextAnswers, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("kept"));
    OtherOwner other([](const std::string&) { return Answer{}; }, false);
    const auto start = std::chrono::steady_clock::now();
    BOOST_TEST(Clipboard::getText() == "kept");
    const long long waited = millisecondsSince(start);
    // One conversion is asked, and given up after about a second.
    BOOST_TEST(waited >= 900);
    BOOST_TEST(waited < 4000);
}

// A paste that must not wait (a dialog's Ctrl+V) asks the other program and returns: the
// editor's loop, the host's, turns on while the owner takes its time, and the text comes through
// it; from an owner that never answers, the process's own text comes, after about a second.
BOOST_FIXTURE_TEST_CASE(aPasteLater_holdsNoTurnOfTheLoop_andTheOwnersTextComesThroughIt, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("kept"));
    long long longestTurn = 0;
    auto turn = [&] {
        const auto start = std::chrono::steady_clock::now();
        editor->runFor(10);
        longestTurn = std::max(longestTurn, millisecondsSince(start));
    };
    for (const bool answering : {true, false})
    {
        OtherOwner other(
            [](const std::string& target) {
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                return target == "UTF8_STRING" ? Answer{"UTF8_STRING", 8, "sp\xC3\xA4t", 0} : Answer{};
            },
            answering);
        int calls = 0;
        std::string pasted;
        const auto start = std::chrono::steady_clock::now();
        Clipboard::getTextLater([&](std::string text) {
            ++calls;
            pasted = std::move(text);
        });
        BOOST_TEST(millisecondsSince(start) < 300);
        BOOST_TEST(calls == 0);
        BOOST_TEST(TestX::waitUntil([&] { return calls == 1; }, turn));
        BOOST_TEST(pasted == (answering ? "sp\xE4t" : "kept"));
        BOOST_TEST(millisecondsSince(start) >= (answering ? 500 : 900));
        BOOST_TEST(longestTurn < 300);
        for (int i = 0; i < 20; ++i)
            turn();
        BOOST_TEST(calls == 1);
    }
}

BOOST_FIXTURE_TEST_CASE(clipboard_changesHandsBothWays, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("ours"));
    {
        OtherOwner other([](const std::string& target) {
            return target == "UTF8_STRING" ? Answer{"UTF8_STRING", 8, "theirs", 0} : Answer{};
        });
        // The editor hears that it lost the clipboard; reading then asks the new owner.
        BOOST_TEST(TestX::waitUntil([&] { return Clipboard::getText() == "theirs"; }, [&] { editor->runFor(10); }));
        // Copying again takes it back, although the editor's last event is older than the
        // other program's claim.
        BOOST_TEST_REQUIRE(Clipboard::setText("ours again"));
        BOOST_TEST(owner() == ::Window(editor->nativeWindow()));
        BOOST_TEST(Clipboard::getText() == "ours again");
        BOOST_TEST(paste("UTF8_STRING").bytes == "ours again");
    }
    BOOST_TEST(Clipboard::getText() == "ours again");
}

BOOST_FIXTURE_TEST_CASE(closingTheEditor_withTheClipboardOwned_isSafe, DesktopFixture)
{
    BOOST_TEST_REQUIRE(Clipboard::setText("bye"));
    BOOST_TEST(owner() == ::Window(editor->nativeWindow()));
    // A paste is under way as the editor closes.
    XConvertSelection(display, atomOf(display, "CLIPBOARD"), atomOf(display, "UTF8_STRING"),
                      atomOf(display, "PASTED"), paster, CurrentTime);
    XSync(display, False);
    editor.reset();
    XSync(display, False);
    BOOST_TEST(owner() == None);
    BOOST_TEST(Clipboard::getText() == "bye");
    // A new editor starts without the clipboard and can take it.
    editor = X11Window::create(frame, 100, 50, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(editor.get());
    BOOST_TEST(Clipboard::getText() == "bye");
    BOOST_TEST_REQUIRE(Clipboard::setText("hello"));
    BOOST_TEST(paste("STRING").bytes == "hello");
}

BOOST_AUTO_TEST_SUITE_END()
