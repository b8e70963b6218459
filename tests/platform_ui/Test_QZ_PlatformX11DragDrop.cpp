// Drag and drop with other programs on a private Xvfb (XDND). The test plays the other program on
// a display connection of its own, in a thread of its own: its drag source, its drop target and
// the user's hand (XTest). The editor's window and its drag loop run on the test's thread.
// Skipped when Xvfb cannot be started.
#include "QZ_PlatformDragDrop.h"
#include "QZ_PlatformFileDrop.h"
#include "QZ_PlatformForeignDrag.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Window.h"
#include "PrivateXServer.h"
#include "X11OtherProgram.h"
#include "X11TestInput.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace QZ_Platform;
using TestX::OtherProgram;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
const char* displayName()
{
    return PrivateXServer::instance().displayName().c_str();
}

// The string's full length is copied, so a NUL counted in by the caller survives:
// std::string("Preset A", 9) holds 8 letters and the terminator, and gives 9 bytes.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Counts what reaches the registered target, for the other program's thread to wait on.
class WatchedTarget : public RefCounted<DropTarget>
{
public:
    explicit WatchedTarget(std::vector<ClipboardFormat> accepted) : inner(new RecordingDropTarget(std::move(accepted)))
    {
    }
    // Owned through the reference taken at construction and given back in the destructor. The
    // tests read calls and dropped data from it on their own thread, where the editor's loop runs
    // too.
    RecordingDropTarget* inner;
    std::atomic<int> calls{0};
    // Atomic because the editor's loop writes them on the test's thread while the other program's
    // script polls them.
    std::atomic<int> lastX{-1};
    std::atomic<int> lastY{-1};

    Result dragEnter(DataObject* data, std::uint32_t keys, PixelPoint point, std::uint32_t& effect) override
    {
        note(point);
        return inner->dragEnter(data, keys, point, effect);
    }
    Result dragOver(std::uint32_t keys, PixelPoint point, std::uint32_t& effect) override
    {
        note(point);
        return inner->dragOver(keys, point, effect);
    }
    Result dragLeave() override
    {
        // A leave carries no point, so lastX and lastY keep the last position seen.
        ++calls;
        return inner->dragLeave();
    }
    Result drop(DataObject* data, std::uint32_t keys, PixelPoint point, std::uint32_t& effect) override
    {
        note(point);
        return inner->drop(data, keys, point, effect);
    }
    // References held now, besides the caller's own.
    std::uint32_t referencesHeld()
    {
        // release() gives the count that remains, so the pair reads the count without changing it.
        // With the creator's and the registry's references the count goes 2, 3, 2 and the result
        // is 1. The caller must hold a reference itself, otherwise the unsigned subtraction has
        // nothing to take away.
        addRef();
        return release() - 1;
    }

private:
    ~WatchedTarget() override { inner->release(); }
    void note(PixelPoint point)
    {
        lastX = point.x;
        lastY = point.y;
        ++calls;
    }
};

// Drops when the button is up, cancels on escape, as the editor's own drag source does.
class ButtonSource : public RefCounted<DropSource>
{
public:
    Result queryContinueDrag(bool escapePressed, std::uint32_t keyState) override
    {
        // Escape is tested first, so it wins when the button comes up in the same query. With the
        // button still held and no escape, the drag goes on.
        if (escapePressed)
            return kResultDragCancel;
        if (!(keyState & kDragKeyPrimaryButton))
            return kResultDragDrop;
        return kResultOk;
    }
    // Leaves the cursor to the drag loop, whatever the effect is.
    Result giveFeedback(std::uint32_t) override { return kResultDefaultCursors; }

private:
    ~ButtonSource() override = default;
};

// Starts a drag when the window is pressed, as the editor does for a preset or a MIDI file.
class DragStarter : public EventSink
{
public:
    // Borrowed: the test that sets it keeps its own reference until the drag has returned.
    DataObject* data = nullptr;
    Result result = kResultOk;
    std::uint32_t effect = 0;
    bool dragged = false;
    // doDragDrop returns only when the drag is over, so the whole drag runs inside this handler,
    // nested in the runFor() that delivered the press. Because dragged is set after the call, a
    // true value means that result and effect are final.
    void mouseDown(PixelPoint, int) override
    {
        auto* source = new ButtonSource;
        result = doDragDrop(data, source, kDropEffectCopy | kDropEffectMove, effect);
        dragged = true;
        // Gives back the creation reference; the private destructor makes release() the one way to
        // free the source.
        source->release();
    }
    void mouseMove(PixelPoint, int) override {}
    void mouseUp(PixelPoint) override {}
    void doubleClick(PixelPoint, int) override {}
    void wheel(PixelPoint, int, float) override {}
    bool keyDown(Key, int) override { return false; }
    void timer() override {}
    void paint(const PixelRect&) override {}
};

// The host's frame with the editor's window in it, a registered drop target that takes files
// and presets, and the other program running on its own thread.
struct EditorFixture
{
    // The host's own connection, used on the test's thread only. The script opens another one for
    // the other program, so the two threads do not share a Display.
    Display* host = nullptr;
    ::Window frame = 0;
    std::unique_ptr<X11Window> window;
    ClipboardFormat presetFormat = registerClipboardFormat("ZAVO_CLIPBOARD_PresetFile");
    WatchedTarget* target = nullptr;
    std::thread other;
    // Set by the script's thread as its last act and polled by the editor's loop.
    std::atomic<bool> otherDone{false};

    EditorFixture()
    {
        host = XOpenDisplay(displayName());
        BOOST_REQUIRE(host);
        frame = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(host, frame);
        // The editor's window is created by display name, and the server does not order requests
        // of different connections. The sync makes sure the frame exists before another connection
        // names it as parent.
        XSync(host, False);
        window = X11Window::create(frame, 300, 200, displayName());
        BOOST_REQUIRE(window);
        // The fixture keeps this creation reference until its destructor; registering adds the
        // registry's, which is the one the tests count.
        target = new WatchedTarget({kClipboardFileDrop, presetFormat});
        BOOST_REQUIRE(registerDropTarget(*window, target) == kResultOk);
        window->runFor(50);
    }
    ~EditorFixture()
    {
        // A failed REQUIRE can leave the test before finishPlay(), and destroying a std::thread
        // that is still joinable ends the process.
        if (other.joinable())
            other.join();
        // The editor's window goes before the frame, because destroying a parent on the server
        // destroys its children too. The pointer is already null when a test closed the editor
        // itself.
        window.reset();
        target->release();
        XDestroyWindow(host, frame);
        XCloseDisplay(host);
    }
    ::Window editor() const { return ::Window(window->nativeWindow()); }

    // Runs the other program; the editor's loop runs until it is done.
    void play(std::function<void()> script)
    {
        // The script is moved into the thread's closure and so outlives this call. Scripts make no
        // Boost checks: they store what they saw in the test's locals, which the test reads after
        // the join. A script that returns early still counts as done.
        other = std::thread([this, script = std::move(script)] {
            script();
            otherDone = true;
        });
    }
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        // Between two looks at the condition the editor's loop gets a turn of about 10 ms. Without
        // those turns the editor would not answer the other program, and both sides would wait
        // until the timeout. Once a test has closed the window there is no loop to run, so the
        // step just sleeps.
        return TestX::waitUntil(done, [this] {
            if (window)
            {
                const auto start = std::chrono::steady_clock::now();
                window->runFor(10);
                longestTurn = std::max(longestTurn, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - start));
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }, timeoutMs);
    }
    // The longest turn of the editor's loop (the host's) so far: how long one call held it.
    std::chrono::milliseconds longestTurn{0};
    bool finishPlay()
    {
        // The result tells whether the script ended within 60 seconds. The join follows in either
        // case; it also makes the plain variables the script wrote visible to this thread.
        const bool finished = runUntil([this] { return otherDone.load(); }, 60000);
        other.join();
        return finished;
    }

    // Gives the XDND version the window advertises, or -1 when the property is missing, has
    // another type or is not exactly one 32-bit item.
    long awareVersion(::Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long version = -1;
        // Xlib hands out format 32 items as an array of long, even where long has 64 bits, hence
        // the cast to long and not to a 32-bit type.
        if (XGetWindowProperty(host, window, XInternAtom(host, "XdndAware", False), 0, 1, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1)
            version = *reinterpret_cast<long*>(data);
        // Xlib may allocate a buffer even when the property does not fit the checks above, so
        // freeing depends on the pointer alone.
        if (data)
            XFree(data);
        return version;
    }

    // Nothing of a drag is left: no grab (another client can take pointer and keyboard) and
    // nobody owns the drag selection.
    void checkNothingLeft()
    {
        XSync(host, False);
        BOOST_TEST(XGetSelectionOwner(host, XInternAtom(host, "XdndSelection", False)) == ::Window(None));
        // The server answers AlreadyGrabbed while another client holds the pointer, so success
        // shows that the drag loop let go. The grab window must be viewable, which the
        // constructor's XMapWindow provides. The probe is undone at once so that it leaves no grab
        // of its own.
        const int pointer = XGrabPointer(host, frame, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                         None, CurrentTime);
        BOOST_TEST(pointer == GrabSuccess);
        XUngrabPointer(host, CurrentTime);
        const int keyboard = XGrabKeyboard(host, frame, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        BOOST_TEST(keyboard == GrabSuccess);
        XUngrabKeyboard(host, CurrentTime);
        XSync(host, False);
    }
};

// How a drag over the editor ends without a drop: a leave message, the source window destroyed
// with no message, or the editor closed while the drag is over it.
enum class Ending
{
    Leave,
    SourceGoes,
    EditorCloses,
};
// Boost prints the sample of a data-driven case through this operator, so the sample type must
// have one.
std::ostream& operator<<(std::ostream& out, Ending ending)
{
    return out << (ending == Ending::Leave ? "leave" : ending == Ending::SourceGoes ? "source goes" : "editor closes");
}
const Ending endings[] = {Ending::Leave, Ending::SourceGoes, Ending::EditorCloses};

// How the user ends a drag that started in the editor: letting the button go over the other
// window, or pressing escape with the button still held.
enum class Release
{
    Drop,
    Escape,
};
std::ostream& operator<<(std::ostream& out, Release release)
{
    return out << (release == Release::Drop ? "drop" : "escape");
}
const Release releases[] = {Release::Drop, Release::Escape};

// Files and NoLocalFile are well-formed lists, the second without a usable local path. WrongFormat
// and Incremental store something other than a plain byte list, Refused stores nothing but still
// replies, and Silent sends no reply at all.
enum class Answer
{
    Files,
    NoLocalFile,
    WrongFormat,
    Incremental,
    Refused,
    Silent,
};
std::ostream& operator<<(std::ostream& out, Answer answer)
{
    // Indexed by the enumerator's value, so the order must match Answer: Files is 0 and Silent is
    // 5.
    static const char* const names[] = {"files", "no local file", "wrong format", "incremental", "refused", "silent"};
    return out << names[int(answer)];
}
const Answer answers[] = {Answer::Files,       Answer::NoLocalFile, Answer::WrongFormat,
                          Answer::Incremental, Answer::Refused,     Answer::Silent};

// The other program answers a request for its drag data, well or badly.
void answerRequest(OtherProgram& p, const XSelectionRequestEvent& request, Answer answer, const std::string& uris)
{
    Atom property = request.property;
    // A reply whose property is None is how a selection owner refuses a conversion. Targets other
    // than the URI list are refused as well, whatever the answer under test.
    if (answer == Answer::Refused || request.target != p.uriList)
        property = None;
    else if (answer == Answer::WrongFormat)
    {
        // The type is right but the items are 32 bits wide instead of 8. Xlib expects an array of
        // long for format 32.
        const long words[3] = {1, 2, 3};
        XChangeProperty(p.display, request.requestor, property, p.uriList, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(words), 3);
    }
    else if (answer == Answer::Incremental)
    {
        // Announces an incremental transfer of 1 << 20 = 1048576 bytes. No chunk follows, so a
        // receiver that waited for the data without a limit would hang.
        const long size = 1 << 20;
        XChangeProperty(p.display, request.requestor, property, XInternAtom(p.display, "INCR", False), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    }
    else
        XChangeProperty(p.display, request.requestor, property, p.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
    // The notification goes out after the property change on the same connection, so the data is
    // in place when the requestor hears of it. Selection, target and time are copied from the
    // request so that the requestor can match the reply to it.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(p.display, request.requestor, False, NoEventMask, &reply);
    XFlush(p.display);
}

std::vector<std::string> recordedCalls(WatchedTarget* target)
{
    return target->inner->calls();
}
} // namespace

// The precondition is evaluated before the cases run; when it fails, Boost skips the suite instead
// of reporting failures.
BOOST_AUTO_TEST_SUITE(x11_dragdrop, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_FIXTURE_TEST_CASE(registeredTarget_isXdndAwareUntilRevoked, EditorFixture)
{
    BOOST_TEST(awareVersion(editor()) == 5);
    BOOST_TEST(revokeDropTarget(*window) == kResultOk);
    XSync(host, False);
    BOOST_TEST(awareVersion(editor()) == -1);
    // Revoking must give the registry's reference back, leaving just the fixture's. Registering
    // the same target again below must then work as it did the first time.
    BOOST_TEST(target->referencesHeld() == 0u);
    BOOST_TEST(registerDropTarget(*window, target) == kResultOk);
    XSync(host, False);
    BOOST_TEST(awareVersion(editor()) == 5);
}

BOOST_DATA_TEST_CASE_F(EditorFixture, fileDraggedFromAnotherProgram_arrivesAsAFileDrop_unlessTheAnswerIsMalformed,
                       boost::unit_test::data::make(answers), answer)
{
    const ::Window editorWindow = editor();
    // The first list has a web address, a file on another host and a broken escape (%zz is not
    // hex), so nothing in it names a local file. The second has a comment line, a web address and
    // one local file, so exactly one path must come out.
    const std::string uris = answer == Answer::NoLocalFile
                                 ? "http://example.invalid/a.mid\r\nfile://elsewhere.invalid/b.mid\r\nfile:///c%zz.mid\r\n"
                                 : "# from a file manager\r\n"
                                   "http://example.invalid/not-a-file.mid\r\n"
                                   "file:///tmp/zq%20drop/D%C3%A9mo.mid\r\n";
    std::vector<long> statusFlags;
    std::vector<Atom> statusActions;
    long finishedFlags = -1;
    Atom finishedAction = None;
    Atom actionCopy = None;
    int dropX = 0;
    int dropY = 0;
    std::chrono::milliseconds dropTook{0};
    play([&] {
        OtherProgram p;
        if (!p.display)
            return;
        actionCopy = p.actionCopy;
        const ::Window source = p.makeWindow(700, 550, 10, 10, false);
        // Owning the drag selection makes the server send the editor's requests for the data to
        // this program as SelectionRequest events.
        XSetSelectionOwner(p.display, p.selection, source, CurrentTime);
        bool finishedSeen = false;
        // In a status message l[1] holds the flags, with bit 0 for acceptance, and l[4] the
        // action. In a finished message l[1] holds the success bit and l[2] the action performed.
        p.onEvent = [&](XEvent& event) {
            if (event.type == ClientMessage && event.xclient.message_type == p.status)
            {
                statusFlags.push_back(event.xclient.data.l[1]);
                statusActions.push_back(Atom(event.xclient.data.l[4]));
            }
            else if (event.type == ClientMessage && event.xclient.message_type == p.finished)
            {
                finishedFlags = event.xclient.data.l[1];
                finishedAction = Atom(event.xclient.data.l[2]);
                finishedSeen = true;
            }
            else if (event.type == SelectionRequest && answer != Answer::Silent)
                answerRequest(p, event.xselectionrequest, answer, uris);
        };
        int originX = 0;
        int originY = 0;
        ::Window child = 0;
        // XDND positions are in root coordinates, so the points inside the editor are built from
        // its translated origin.
        XTranslateCoordinates(p.display, editorWindow, DefaultRootWindow(p.display), 0, 0, &originX, &originY, &child);
        // Messages out of order are ignored.
        p.send(editorWindow, p.position, long(source), 0, OtherProgram::packed(originX + 5, originY + 5), CurrentTime,
               long(p.actionCopy));
        // Neither this drop nor the position before it had an enter first. If one got through, the
        // exact call list checked below would show it.
        p.send(editorWindow, p.drop, long(source), 0, CurrentTime);
        // The protocol version, 5, sits in the top byte. Bit 0 is clear, which says that the types
        // are listed in the message itself.
        p.send(editorWindow, p.enter, long(source), 5L << 24, long(p.uriList));
        // The first position, 30,20 from the origin, reaches the target as "enter", and the
        // second, 60,40, as "over". Waiting for status number i before sending the next one keeps
        // the positions from being merged and makes the count exact.
        for (int i = 1; i <= 2; ++i)
        {
            dropX = originX + 30 * i;
            dropY = originY + 20 * i;
            p.send(editorWindow, p.position, long(source), 0, OtherProgram::packed(dropX, dropY), CurrentTime,
                   long(p.actionCopy));
            p.pumpUntil([&] { return statusFlags.size() == std::size_t(i); });
        }
        const auto dropped = std::chrono::steady_clock::now();
        p.send(editorWindow, p.drop, long(source), 0, CurrentTime);
        // The wait is longer than the 10 seconds allowed below, so a drop that takes too long
        // shows up as a measured time.
        p.pumpUntil([&] { return finishedSeen; }, 30000);
        dropTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dropped);
        XDestroyWindow(p.display, source);
        XSync(p.display, False);
    });
    BOOST_TEST_REQUIRE(finishPlay());

    // The target gets its drop call whatever the source answered; the bad answers show only in the
    // empty data.
    BOOST_TEST(recordedCalls(target) == (std::vector<std::string>{"enter", "over", "drop"}),
               boost::test_tools::per_element());
    BOOST_TEST_REQUIRE(statusFlags.size() == 2u);
    for (std::size_t i = 0; i < statusFlags.size(); ++i)
    {
        BOOST_TEST((statusFlags[i] & 1) == 1);
        BOOST_TEST(statusActions[i] == actionCopy);
    }
    // Finished must come for the malformed and missing answers too, since a source waits for it;
    // -1 would mean that none arrived.
    BOOST_TEST(finishedFlags != -1);
    // Nothing moves the pointer in this test, so the reported position must come from the drag's
    // messages.
    BOOST_TEST((cursorPosition() == PixelPoint{dropX, dropY}));
    BOOST_TEST(target->referencesHeld() == 1u); // the registry's
    if (answer == Answer::Files)
    {
        // %20 becomes a space, and the two UTF-8 bytes %C3%A9 become the single UTF-16 unit 00E9.
        BOOST_TEST((target->inner->droppedFiles() == std::vector<std::u16string>{u"/tmp/zq drop/D\u00e9mo.mid"}));
        BOOST_TEST(finishedFlags == 1);
        BOOST_TEST(finishedAction == actionCopy);
    }
    else
    {
        BOOST_TEST(target->inner->dropped().empty());
        // A source that never answers costs the drop a bounded wait, not a hang.
        BOOST_TEST(dropTook.count() < 10000);
    }
    // The data came through the loop: no turn of it waited for the other program.
    BOOST_TEST(longestTurn.count() < 1000);
}

BOOST_DATA_TEST_CASE_F(EditorFixture, dragFromAnotherProgram_thatEndsWithoutADrop_leavesTheTarget,
                       boost::unit_test::data::make(endings), ending)
{
    const ::Window editorWindow = editor();
    // These two flags order the threads: the script reports that the drag is over the target, and
    // the test reports that the editor is gone.
    std::atomic<bool> overTarget{false};
    std::atomic<bool> editorClosed{false};
    play([&] {
        OtherProgram p;
        if (!p.display)
            return;
        const ::Window source = p.makeWindow(700, 550, 10, 10, false);
        XSetSelectionOwner(p.display, p.selection, source, CurrentTime);
        bool answered = false;
        p.onEvent = [&](XEvent& event) {
            answered = answered || (event.type == ClientMessage && event.xclient.message_type == p.status);
        };
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(p.display, editorWindow, DefaultRootWindow(p.display), 40, 40, &x, &y, &child);
        p.send(editorWindow, p.enter, long(source), 5L << 24, long(p.uriList), long(p.presetType));
        p.send(editorWindow, p.position, long(source), 0, OtherProgram::packed(x, y), CurrentTime, long(p.actionCopy));
        // A status proves that the editor has handled the position, so the target has had its
        // enter before the drag is broken off.
        p.pumpUntil([&] { return answered; });
        overTarget = true;
        if (ending == Ending::Leave)
            p.send(editorWindow, p.leave, long(source));
        else if (ending == Ending::SourceGoes)
        {
            // No leave is sent here; the editor has to notice by itself that the source window no
            // longer exists.
            XDestroyWindow(p.display, source);
            XSync(p.display, False);
        }
        else
            p.pumpUntil([&] { return editorClosed.load(); });
    });
    BOOST_TEST_REQUIRE(runUntil([&] { return overTarget.load(); }));
    if (ending == Ending::EditorCloses)
    {
        // Closed on the test's thread, between turns of the loop, with the drag still over the
        // target. The script holds the source window open until the flag is set, so the leave can
        // only be due to the closing.
        window.reset();
        editorClosed = true;
    }
    BOOST_TEST_REQUIRE(finishPlay());
    // The script may end before the editor has handled the leave or the lost source, so the loop
    // runs on until a second call is recorded.
    BOOST_TEST_REQUIRE(runUntil([&] { return recordedCalls(target).size() >= 2; }));
    BOOST_TEST(recordedCalls(target) == (std::vector<std::string>{"enter", "leave"}),
               boost::test_tools::per_element());
    // Only the registry holds the target, and not even that once the editor is gone.
    BOOST_TEST(target->referencesHeld() == (ending == Ending::EditorCloses ? 0u : 1u));
}

BOOST_DATA_TEST_CASE_F(EditorFixture, dragToAnotherProgram_servesPresetAndFileOnDrop_orCancelsOnEscape,
                       boost::unit_test::data::make(releases), release)
{
    const ::Window editorWindow = editor();
    auto* data = new ForeignDataObject;
    // Length 9 takes in the terminating NUL, which lets the comparison at the end show that binary
    // data is not cut at a zero byte.
    data->add(presetFormat, bytesOf(std::string("Preset A", 9)));
    data->add(registerClipboardFormat("ZAVO_CLIPBOARD_MidiFile"), bytesOf("MThd"));
    data->add(registerClipboardFormat("ZAVO_CLIPBOARD_Text"), bytesOf("text"));
    BOOST_TEST_REQUIRE(data->addFiles({u"/tmp/zq drag/M\u00e9.mid"}));
    DragStarter starter;
    starter.data = data;
    // The window is given a pointer to a local of this test, so it is cleared again before the
    // test ends; the fixture's window lives longer than the starter.
    window->setEventSink(&starter);

    std::vector<std::string> types;
    std::vector<std::uint8_t> uris;
    std::vector<std::uint8_t> preset;
    int positions = 0;
    int leaves = 0;
    bool dropped = false;
    bool started = false;
    // The frame ends at x = 400, so a window starting at 480 lies clear of the editor.
    const int targetX = 480;
    const int targetY = 150;
    play([&] {
        OtherProgram p;
        if (!p.display)
            return;
        TestX::Input hand(p.display);
        TestX::XdndTarget theirs(p, targetX, targetY, 200, 200);
        // What their window saw, kept when it goes.
        auto keep = [&] {
            types = theirs.types;
            positions = theirs.positions;
            leaves = theirs.leaves;
            dropped = theirs.dropped;
        };
        hand.moveTo(editorWindow, 20, 20);
        hand.press(Button1);
        // The drag source must own the drag selection, so an owner appearing shows that the press
        // reached the editor and the drag loop has begun.
        started = p.pumpUntil([&] { return p.selectionOwner() != None; });
        if (!started)
        {
            // The button is let go on this path too, or a drag loop that starts late would go on
            // waiting for the release.
            hand.release(Button1);
            return;
        }
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(p.display, editorWindow, DefaultRootWindow(p.display), 20, 20, &rootX, &rootY, &child);
        const int endX = targetX + 100;
        const int endY = targetY + 100;
        for (int i = 1; i <= 10; ++i)
        {
            // Multiplying before dividing makes the last step land exactly on the end point. From
            // a root x of 20 to 580 the steps are 56 pixels: 76, 132 and so on up to 580. The
            // pause after a step lets the other window answer the positions.
            hand.moveTo(rootX + (endX - rootX) * i / 10, rootY + (endY - rootY) * i / 10);
            p.pumpFor(15);
        }
        // The release or escape comes only after the other window has seen the final x, so the
        // drag does not end on an earlier position.
        p.pumpUntil([&] { return theirs.positions > 0 && theirs.lastX == endX; });
        if (release == Release::Escape)
        {
            // The button is still down when escape is pressed, so the end can only be a cancel. It
            // is released after the leave has arrived.
            hand.key(XK_Escape);
            p.pumpUntil([&] { return theirs.leaves > 0; });
            hand.release(Button1);
            keep();
            return;
        }
        hand.release(Button1);
        if (!p.pumpUntil([&] { return theirs.dropped; }))
        {
            keep();
            return;
        }
        // Both formats are fetched before finish(), because a source may drop its data once it is
        // told that the transfer is over.
        uris = theirs.fetch(p.uriList);
        preset = theirs.fetch(p.presetType);
        theirs.finish(true);
        keep();
    });
    BOOST_TEST_REQUIRE(finishPlay());
    BOOST_TEST_REQUIRE(started);
    BOOST_TEST(starter.dragged);
    window->setEventSink(nullptr);
    data->release();

    // Private formats come first, in the order they were added, under their registered names, and
    // the files follow as a URI list. Four types are more than the three an enter message can
    // hold, so this also covers the separate type list property.
    BOOST_TEST(types == (std::vector<std::string>{"ZAVO_CLIPBOARD_PresetFile", "ZAVO_CLIPBOARD_MidiFile",
                                                  "ZAVO_CLIPBOARD_Text", "text/uri-list"}),
               boost::test_tools::per_element());
    BOOST_TEST(positions > 0);
    if (release == Release::Drop)
    {
        BOOST_TEST(starter.result == kResultDragDrop);
        // The source allowed copy and move; the effect reported back is the one the other program
        // took.
        BOOST_TEST(starter.effect == kDropEffectCopy);
        // The space and the two UTF-8 bytes of the accented letter are escaped, the slashes are
        // not, and the line ends with CR LF.
        BOOST_TEST(std::string(uris.begin(), uris.end()) == "file:///tmp/zq%20drag/M%C3%A9.mid\r\n");
        BOOST_TEST(preset == bytesOf(std::string("Preset A", 9)), boost::test_tools::per_element());
        BOOST_TEST(leaves == 0);
        // The view manager reads where the drag went from the cursor.
        const PixelPoint cursor = cursorPosition();
        BOOST_TEST((cursor.x >= targetX && cursor.x < targetX + 200 && cursor.y >= targetY && cursor.y < targetY + 200));
    }
    else
    {
        BOOST_TEST(starter.result == kResultDragCancel);
        BOOST_TEST(starter.effect == kDropEffectNone);
        BOOST_TEST(!dropped);
        BOOST_TEST(leaves == 1);
    }
    checkNothingLeft();
    // The drag began over the editor itself, whose target saw it come and go.
    const std::vector<std::string> calls = recordedCalls(target);
    // Only the first and last calls are fixed; how many "over" calls lie between them depends on
    // timing.
    BOOST_TEST_REQUIRE(!calls.empty());
    BOOST_TEST(calls.front() == "enter");
    BOOST_TEST(calls.back() == "leave");
}

BOOST_FIXTURE_TEST_CASE(dragOntoTheEditorItself_arrivesWithThePrivateFormat, EditorFixture)
{
    const ::Window editorWindow = editor();
    auto* data = new ForeignDataObject;
    // 21 characters and the terminating NUL make 22 bytes, which must come back unchanged.
    const std::vector<std::uint8_t> preset = bytesOf(std::string("Presets/Bass/Deep.zqp", 22));
    data->add(presetFormat, preset);
    DragStarter starter;
    starter.data = data;
    window->setEventSink(&starter);
    const PixelPoint origin = window->screenOrigin();
    // The editor is 300 by 200, so this end point is still inside it and the drag does not leave
    // the window.
    const PixelPoint end{origin.x + 200, origin.y + 120};
    bool started = false;
    play([&] {
        OtherProgram p;
        if (!p.display)
            return;
        TestX::Input hand(p.display);
        hand.moveTo(editorWindow, 20, 20);
        hand.press(Button1);
        started = p.pumpUntil([&] { return p.selectionOwner() != None; });
        if (started)
        {
            for (int i = 1; i <= 8; ++i)
            {
                // Starts at the press point, 20,20 from the origin. Across it covers 180 * i / 8,
                // so step 1 adds 22 and step 8 the full 180, reaching exactly 200; down it covers
                // 100 in the same way and reaches 120.
                hand.moveTo(origin.x + 20 + (end.x - origin.x - 20) * i / 8, origin.y + 20 + (end.y - origin.y - 20) * i / 8);
                p.pumpFor(15);
            }
            // The target is given screen coordinates, so they compare directly with end. Waiting
            // for both makes sure the drop happens at the final point.
            p.pumpUntil([&] { return target->lastX == end.x && target->lastY == end.y; });
        }
        hand.release(Button1);
    });
    BOOST_TEST_REQUIRE(finishPlay());
    BOOST_TEST_REQUIRE(started);
    // The script ends right after the release, possibly before doDragDrop has returned. The sink
    // and the data must stay until it has, since the drag still uses them.
    BOOST_TEST_REQUIRE(runUntil([&] { return starter.dragged; }));
    window->setEventSink(nullptr);
    data->release();

    BOOST_TEST(starter.result == kResultDragDrop);
    BOOST_TEST(starter.effect == kDropEffectCopy);
    const std::vector<std::string> calls = recordedCalls(target);
    BOOST_TEST_REQUIRE(calls.size() >= 2u);
    BOOST_TEST(calls.front() == "enter");
    // A completed drop is the last call: no leave follows it.
    BOOST_TEST(calls.back() == "drop");
    const auto& dropped = target->inner->dropped();
    BOOST_TEST_REQUIRE(dropped.count(presetFormat) == 1u);
    BOOST_TEST(dropped.at(presetFormat) == preset, boost::test_tools::per_element());
    // Back to the registry's reference alone, so the finished drag kept none of its own.
    BOOST_TEST(target->referencesHeld() == 1u);
    checkNothingLeft();
}

BOOST_AUTO_TEST_SUITE_END()
