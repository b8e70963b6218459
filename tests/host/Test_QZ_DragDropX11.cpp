// The editor's drag and drop on a real display: a preset dragged with the mouse from the editor
// onto the editor itself travels over XDND (through the X server and back on the editor's own
// connection) and reaches the view manager as a preset drop. The user's hand is XTest on a
// connection of its own, in a thread of its own. Skipped when Xvfb cannot be started.
#include "FakeViewInterface.h"
#include "PrivateXServer.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_DragDropWin.h"
#include "QZ_PlatformX11Window.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QZ_Platform;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
class RecordingViewMan : public QZ_AGG_ViewMan
{
public:
    RecordingViewMan(QZ_View_Interface* view, void* parent) : QZ_AGG_ViewMan(view, nullptr, nullptr, parent) {}
    int handleDragOver(float[2], int, int type) override
    {
        lastOverType = type;
        ++overs;
        return 0;
    }
    void handleDrop(float point[2], int, int type, int size, const void* data) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        drops.push_back({type, point[0], point[1], std::vector<std::uint8_t>(bytes, bytes + size)});
    }
    void handleMouseUp(float[2]) override {}

    struct Drop
    {
        int type;
        float x;
        float y;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Drop> drops;
    std::atomic<int> overs{0};
    std::atomic<int> lastOverType{0};
};

// Starts the drag of a preset when the editor is pressed, as the preset list does.
class PresetPress : public EventSink
{
public:
    QZ_DragDropWin* dnd = nullptr;
    std::string preset;
    bool dragged = false;
    void mouseDown(PixelPoint, int) override
    {
        dnd->startDrag(QZ_DragDropType_PresetFile, int(preset.size()), preset.data());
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
} // namespace

BOOST_AUTO_TEST_SUITE(drag_and_drop_x11, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_AUTO_TEST_CASE(aPresetDraggedOntoTheEditorItself_arrivesAsAPresetDrop)
{
    const char* name = PrivateXServer::instance().displayName().c_str();
    Display* host = XOpenDisplay(name);
    BOOST_TEST_REQUIRE(host);
    const ::Window frame = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 500, 400, 0, 0, 0);
    XMapWindow(host, frame);
    XSync(host, False);
    {
        auto window = X11Window::create(frame, 400, 300, name);
        BOOST_TEST_REQUIRE(window.get());
        FakeViewInterface view;
        RecordingViewMan viewMan(&view, reinterpret_cast<void*>(window->handle()));
        auto* dnd = new QZ_DragDropWin(&viewMan, window.get());
        PresetPress press;
        press.dnd = dnd;
        press.preset = "Factory/Bass/Deep.zqp";
        window->setEventSink(&press);
        window->runFor(50);

        const ::Window editor = ::Window(window->nativeWindow());
        std::atomic<bool> done{false};
        std::atomic<bool> started{false};
        std::thread hand([&] {
            Display* display = XOpenDisplay(name);
            if (display)
            {
                TestX::Input input(display);
                const Atom selection = XInternAtom(display, "XdndSelection", False);
                input.moveTo(editor, 30, 30);
                input.press(Button1);
                started = TestX::waitUntil([&] { return XGetSelectionOwner(display, selection) != None; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
                for (int i = 1; started && i <= 6; ++i)
                {
                    input.moveTo(editor, 30 + 40 * i, 30 + 20 * i);
                    std::this_thread::sleep_for(std::chrono::milliseconds(15));
                }
                // The drag reached our own target before the button goes.
                TestX::waitUntil([&] { return viewMan.overs.load() > 0; },
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
                input.release(Button1);
                XCloseDisplay(display);
            }
            done = true;
        });
        const bool finished = TestX::waitUntil([&] { return done.load() && press.dragged; },
                                               [&] { window->runFor(10); }, 60000);
        hand.join();
        BOOST_TEST_REQUIRE(finished);
        BOOST_TEST(started.load());
        BOOST_TEST(viewMan.lastOverType.load() == QZ_DragDropType_PresetFile);
        BOOST_TEST_REQUIRE(viewMan.drops.size() == 1u);
        const auto& drop = viewMan.drops.front();
        BOOST_TEST(drop.type == QZ_DragDropType_PresetFile);
        // The private format carries the bytes and the zero after them, as on Windows.
        BOOST_TEST(std::string(drop.bytes.begin(), drop.bytes.end()) == std::string(press.preset.c_str(), press.preset.size() + 1));
        BOOST_TEST(drop.x == 270.0f);
        BOOST_TEST(drop.y == 150.0f);
        window->setEventSink(nullptr);
        delete dnd;
    }
    XDestroyWindow(host, frame);
    XCloseDisplay(host);
}

BOOST_AUTO_TEST_SUITE_END()
