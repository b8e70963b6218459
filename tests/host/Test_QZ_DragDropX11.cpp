// The editor's drag and drop on a real display, through QZ_DragDropWin and the view manager: a
// preset dragged with the mouse from the editor onto the editor itself, files dragged in from
// another program, and a MIDI drag out to another program's window, each travelling over XDND
// through the X server. The user's hand is XTest and the other program is played by the test,
// both on a connection of their own in a thread of their own. Skipped when Xvfb cannot be
// started.
#include "FakeViewInterface.h"
#include "PrivateXServer.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_DragDropWin.h"
#include "QZ_PlatformX11Window.h"
#include "TestFolder.h"
#include "X11OtherProgram.h"
#include "X11TestInput.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace QZ_Platform;
using TestX::OtherProgram;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;
namespace fs = std::filesystem;

namespace
{
class RecordingViewMan : public QZ_AGG_ViewMan
{
public:
    RecordingViewMan(QZ_View_Interface* view, void* parent) : QZ_AGG_ViewMan(view, nullptr, nullptr, parent) {}
    int handleDragOver(float[2], int, int type) override
    {
        lastOverType = type;
        if (type > 0)
            overTypes.push_back(type);
        ++overs;
        return 0;
    }
    void handleDrop(float point[2], int, int type, int size, const void* data) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        drops.push_back({type, point[0], point[1], std::vector<std::uint8_t>(bytes, bytes + size), overs.load()});
    }
    void handleMouseUp(float[2]) override {}

    struct Drop
    {
        int type;
        float x;
        float y;
        std::vector<std::uint8_t> bytes;
        int oversBefore;
    };
    std::vector<Drop> drops;
    std::vector<int> overTypes; // of the drags over the editor, in order
    std::atomic<int> overs{0};
    std::atomic<int> lastOverType{0};
};

// Starts a drag of its bytes when the editor is pressed, through the view manager as the
// draggable controls and the preset list do.
class DragOnPress : public EventSink
{
public:
    QZ_AGG_ViewMan* viewMan = nullptr;
    int type = QZ_DragDropType_Unknown;
    std::string bytes;
    bool dragged = false;
    void mouseDown(PixelPoint, int) override
    {
        viewMan->beginDragDrop(nullptr, type, int(bytes.size()), bytes.data());
        dragged = true;
    }
    void mouseMove(PixelPoint, int) override {}
    void mouseUp(PixelPoint) override {}
    void doubleClick(PixelPoint, int) override {}
    void wheel(PixelPoint, int, float) override {}
    bool keyDown(Key, int) override { return false; }
    void timer() override {}
    void paint(const PixelRect&) override {}
};

// A Standard MIDI File of one track: middle C for a quarter note.
std::string smallMidiFile()
{
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,                // format 0, one track, 96 ticks
        'M', 'T', 'r', 'k', 0, 0, 0, 12,                                  // 12 bytes of events
        0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00,   // on, off, end of track
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string textOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The host's frame with the editor's window in it, the view manager and its drag and drop,
// and the other program (and the user's hand) on a thread of their own.
struct EditorInHost
{
    const char* name = PrivateXServer::instance().displayName().c_str();
    Display* host = nullptr;
    ::Window frame = 0;
    std::unique_ptr<X11Window> window;
    FakeViewInterface view;
    std::unique_ptr<RecordingViewMan> viewMan;
    QZ_DragDropWin* dnd = nullptr;
    DragOnPress press;
    std::thread other;
    std::atomic<bool> otherDone{false};

    EditorInHost()
    {
        host = XOpenDisplay(name);
        BOOST_REQUIRE(host);
        frame = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 500, 400, 0, 0, 0);
        XMapWindow(host, frame);
        XSync(host, False);
        window = X11Window::create(frame, 400, 300, name);
        BOOST_REQUIRE(window.get());
        viewMan = std::make_unique<RecordingViewMan>(&view, reinterpret_cast<void*>(window->handle()));
        dnd = new QZ_DragDropWin(viewMan.get(), window.get());
        BOOST_REQUIRE(dnd->isRegistered());
        viewMan->setDragStarter(dnd);
        press.viewMan = viewMan.get();
        window->setEventSink(&press);
        window->runFor(50);
    }
    ~EditorInHost()
    {
        if (other.joinable())
            other.join();
        window->setEventSink(nullptr);
        viewMan->setDragStarter(nullptr);
        delete dnd;
        viewMan.reset();
        window.reset();
        XDestroyWindow(host, frame);
        XCloseDisplay(host);
    }
    ::Window editor() const { return ::Window(window->nativeWindow()); }

    // Runs the other program; the editor's loop runs on this thread until it is done.
    void play(std::function<void()> script)
    {
        other = std::thread([this, script = std::move(script)] {
            script();
            otherDone = true;
        });
    }
    bool finishPlay()
    {
        const bool finished = TestX::waitUntil([this] { return otherDone.load(); }, [this] { window->runFor(10); },
                                               60000);
        other.join();
        return finished;
    }
};

// The hand moves from one screen point to another in short moves, each told to the other
// program before the next (a drag source answers every move).
void moveAlong(OtherProgram& p, TestX::Input& hand, int fromX, int fromY, int toX, int toY,
               const std::function<bool()>& settled)
{
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i)
    {
        hand.moveTo(fromX + (toX - fromX) * i / kMoves, fromY + (toY - fromY) * i / kMoves);
        p.pumpUntil(settled, 10000);
    }
}

struct DroppedFile
{
    const char* name; // UTF-8
    bool readAsMidi;
};
std::ostream& operator<<(std::ostream& out, const DroppedFile& file)
{
    return out << file.name;
}
const DroppedFile droppedFiles[] = {
    {"Groove.mid", true},
    {"D\xC3\xA4mmerung Groove.MID", true}, // percent-encoded in the uri list, any case of ending
    {"Deep Bass.zqp", false},              // taken while over the editor, ignored when dropped
};
} // namespace

BOOST_AUTO_TEST_SUITE(drag_and_drop_x11, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_FIXTURE_TEST_CASE(aPresetDraggedOntoTheEditorItself_arrivesAsAPresetDrop, EditorInHost)
{
    press.type = QZ_DragDropType_PresetFile;
    press.bytes = "Factory/Bass/Deep.zqp";
    const ::Window editorWindow = editor();
    std::atomic<bool> started{false};
    play([&] {
        Display* display = XOpenDisplay(name);
        if (!display)
            return;
        TestX::Input input(display);
        const Atom selection = XInternAtom(display, "XdndSelection", False);
        input.moveTo(editorWindow, 30, 30);
        input.press(Button1);
        started = TestX::waitUntil([&] { return XGetSelectionOwner(display, selection) != None; },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        for (int i = 1; started && i <= 6; ++i)
        {
            input.moveTo(editorWindow, 30 + 40 * i, 30 + 20 * i);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        // The drag reached our own target before the button goes.
        TestX::waitUntil([&] { return viewMan->overs.load() > 0; },
                         [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        input.release(Button1);
        XCloseDisplay(display);
    });
    BOOST_TEST_REQUIRE(finishPlay());
    BOOST_TEST_REQUIRE(press.dragged);
    BOOST_TEST(started.load());
    BOOST_TEST(viewMan->lastOverType.load() == QZ_DragDropType_PresetFile);
    BOOST_TEST_REQUIRE(viewMan->drops.size() == 1u);
    const auto& drop = viewMan->drops.front();
    BOOST_TEST(drop.type == QZ_DragDropType_PresetFile);
    // The private format carries the bytes and the zero after them, as on Windows.
    BOOST_TEST(textOf(drop.bytes) == std::string(press.bytes.c_str(), press.bytes.size() + 1));
    BOOST_TEST(drop.x == 270.0f);
    BOOST_TEST(drop.y == 150.0f);
}

BOOST_DATA_TEST_CASE_F(EditorInHost, aFileDraggedInFromAnotherProgram_isTakenOverTheEditor_andOnlyMidiIsDropped,
                       boost::unit_test::data::make(droppedFiles), file)
{
    const fs::path folder = runFolder() / "zq dropped files";
    fs::create_directories(folder);
    const fs::path path = folder / fs::u8path(file.name);
    const std::string contents = file.readAsMidi ? smallMidiFile() : std::string("[Zelquorin preset]\n");
    std::ofstream(path, std::ios::binary) << contents;
    BOOST_REQUIRE(fileBytes(path) == contents);

    const ::Window editorWindow = editor();
    const int dropX = 150;
    const int dropY = 100;
    std::vector<long> statusFlags;
    bool dropSent = false;
    bool ended = false;
    int served = 0;
    play([&] {
        OtherProgram p;
        if (!p.display)
            return;
        TestX::Input hand(p.display);
        TestX::XdndSource source(p, 700, 520, {{p.uriList, TestX::fileUri(path.string())}});
        hand.moveTo(source.window, 20, 20);
        hand.press(Button1);
        if (p.pumpUntil([&] { return source.dragging; }))
        {
            int fromX = 0;
            int fromY = 0;
            int toX = 0;
            int toY = 0;
            ::Window child = 0;
            XTranslateCoordinates(p.display, source.window, DefaultRootWindow(p.display), 20, 20, &fromX, &fromY,
                                  &child);
            XTranslateCoordinates(p.display, editorWindow, DefaultRootWindow(p.display), dropX, dropY, &toX, &toY,
                                  &child);
            moveAlong(p, hand, fromX, fromY, toX, toY, [&] { return source.settled(); });
        }
        hand.release(Button1);
        p.pumpUntil([&] { return source.ended; }, 30000);
        statusFlags = source.statusFlags;
        dropSent = source.dropSent;
        ended = source.ended;
        served = source.requestsServed;
    });
    BOOST_TEST_REQUIRE(finishPlay());

    // Every position over the editor was taken, and the drag over it reported as MIDI.
    BOOST_TEST_REQUIRE(statusFlags.size() >= 2u);
    for (const long flags : statusFlags)
        BOOST_TEST((flags & 1) == 1);
    BOOST_TEST_REQUIRE(!viewMan->overTypes.empty());
    for (const int type : viewMan->overTypes)
        BOOST_TEST(type == QZ_DragDropType_MidiFile);
    BOOST_TEST(dropSent);
    BOOST_TEST(ended); // the editor answered the drop
    BOOST_TEST(served == 1);
    if (!file.readAsMidi)
    {
        BOOST_TEST(viewMan->drops.empty());
        return;
    }
    BOOST_TEST_REQUIRE(viewMan->drops.size() == 1u);
    const auto& drop = viewMan->drops.front();
    BOOST_TEST(drop.type == QZ_DragDropType_MidiFile);
    BOOST_TEST(textOf(drop.bytes) == contents);
    BOOST_TEST(drop.oversBefore > 0);
    BOOST_TEST(drop.x == float(dropX));
    BOOST_TEST(drop.y == float(dropY));
}

BOOST_FIXTURE_TEST_CASE(aMidiDragToAnotherProgram_deliversTheTemporaryFileAndThePrivateFormat, EditorInHost)
{
    press.type = QZ_DragDropType_MidiFile;
    press.bytes = smallMidiFile();
    const ::Window editorWindow = editor();
    const int targetX = 540;
    const int targetY = 150;
    const int toX = targetX + 100;
    const int toY = targetY + 100;
    bool started = false;
    std::vector<std::string> types;
    std::vector<std::uint8_t> uris;
    std::vector<std::uint8_t> midi;
    int leaves = -1;
    play([&] {
        OtherProgram p;
        if (!p.display)
            return;
        TestX::Input hand(p.display);
        TestX::XdndTarget theirs(p, targetX, targetY, 200, 200);
        hand.moveTo(editorWindow, 20, 20);
        hand.press(Button1);
        started = p.pumpUntil([&] { return p.selectionOwner() == editorWindow; });
        if (started)
        {
            // Into their window at once, then across it, each move waited for until their window
            // heard it: the drag starts from where the pointer is when it first looks, so moves
            // over other windows made before that would come to it after it was already there.
            const int points[][2] = {{targetX + 20, targetY + 20}, {targetX + 60, targetY + 60}, {toX, toY}};
            for (const auto& point : points)
            {
                hand.moveTo(point[0], point[1]);
                p.pumpUntil([&] { return theirs.lastX == point[0] && theirs.lastY == point[1]; }, 30000);
            }
        }
        hand.release(Button1);
        if (started && p.pumpUntil([&] { return theirs.dropped; }))
        {
            uris = theirs.fetch(p.uriList);
            midi = theirs.fetch(p.midiType);
            theirs.finish(true);
        }
        types = theirs.types;
        leaves = theirs.leaves;
    });
    BOOST_TEST_REQUIRE(finishPlay());
    BOOST_TEST_REQUIRE(started);
    BOOST_TEST(press.dragged);

    BOOST_TEST(types == (std::vector<std::string>{"ZAVO_CLIPBOARD_MidiFile", "text/uri-list"}),
               boost::test_tools::per_element());
    BOOST_TEST(leaves == 0);
    const std::string path = TestX::pathOfFirstUri(textOf(uris));
    BOOST_TEST_REQUIRE(!path.empty());
    BOOST_TEST(textOf(uris) == TestX::fileUri(path)); // one file
    BOOST_TEST(fs::u8path(path).filename() == "zavo_midi.mid");
    BOOST_TEST(fileBytes(fs::u8path(path)) == press.bytes);
    // The private format carries the bytes and the zero after them.
    BOOST_TEST(textOf(midi) == std::string(press.bytes.c_str(), press.bytes.size() + 1));
    // Nothing was dropped on the editor it began over.
    BOOST_TEST(viewMan->drops.empty());
}

BOOST_AUTO_TEST_SUITE_END()
