// Another program on the private Xvfb, played by a test: its own display connection (used only
// on the thread that made it), and its side of drag and drop over XDND: a drag source that the
// user's hand (XTest) presses and moves, and a drop target that takes what is dropped on it.
// The editor under test is the other side. Header-only; the test links Xtst.
#pragma once

#include "PrivateXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace TestX
{
// Speaks XDND from a second X connection so that a test can stand on either end of a drag with the
// editor. OtherProgram interns the atoms and holds the one event slot, onEvent. XdndTarget and
// XdndSource put their handler there when built and empty it when destroyed, so one of them at a
// time works on a given OtherProgram, which must outlive it. Nothing runs by itself: messages are
// handled while the test is inside pumpUntil, pumpFor or fetch. A drag goes enter, position,
// status, then drop or leave; after a drop the target fetches the bytes through the selection and
// sends finished.
class OtherProgram
{
public:
    OtherProgram() : display(XOpenDisplay(PrivateXServer::instance().displayName().c_str()))
    {
        // With no connection the atoms stay None and display stays null, which a test can check
        // before it goes on.
        if (!display)
            return;
        aware = XInternAtom(display, "XdndAware", False);
        enter = XInternAtom(display, "XdndEnter", False);
        position = XInternAtom(display, "XdndPosition", False);
        status = XInternAtom(display, "XdndStatus", False);
        leave = XInternAtom(display, "XdndLeave", False);
        drop = XInternAtom(display, "XdndDrop", False);
        finished = XInternAtom(display, "XdndFinished", False);
        selection = XInternAtom(display, "XdndSelection", False);
        typeList = XInternAtom(display, "XdndTypeList", False);
        actionCopy = XInternAtom(display, "XdndActionCopy", False);
        uriList = XInternAtom(display, "text/uri-list", False);
        presetType = XInternAtom(display, "ZAVO_CLIPBOARD_PresetFile", False);
        midiType = XInternAtom(display, "ZAVO_CLIPBOARD_MidiFile", False);
        transfer = XInternAtom(display, "TEST_XDND_DATA", False);
    }
    ~OtherProgram()
    {
        // XCloseDisplay needs a real connection, so a failed open is passed over here. Closing
        // also destroys the windows still left on this connection.
        if (display)
            XCloseDisplay(display);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    ::Window makeWindow(int x, int y, int width, int height, bool xdndAware,
                        long eventMask = PropertyChangeMask | StructureNotifyMask)
    {
        const ::Window made = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                                                  unsigned(height), 0, 0, 0);
        XSelectInput(display, made, eventMask);
        if (xdndAware)
        {
            // Xlib takes format 32 property data as an array of long, even where long has 64 bits,
            // so the version has to be a long and not an int.
            const long version = 5;
            XChangeProperty(display, made, aware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&version), 1);
        }
        // The event mask and XdndAware are set before the window is mapped, so no one can find it
        // on screen without them. The XSync then makes sure the server has handled it all before
        // the id is returned.
        XMapWindow(display, made);
        XSync(display, False);
        return made;
    }

    void send(::Window to, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = to;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        // With an empty event mask the server delivers the message to the client that created the
        // window, whatever events that client selected. This is why client messages reach windows
        // whose own mask does not mention them.
        XSendEvent(display, to, False, NoEventMask, &event);
        XFlush(display);
    }

    // Hands every event to onEvent until done answers true or the time is up.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 15000)
    {
        // A steady clock keeps the limit right when the system time is changed during a run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            // XPending also flushes the requests queued so far, so what was just sent goes out
            // before the wait. The whole queue is drained before done is asked, so done sees the
            // effect of every event that had arrived.
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                if (onEvent)
                    onEvent(event);
            }
            // done is asked before the clock, so it gets at least one look even with a timeout of
            // 0.
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void pumpFor(int ms)
    {
        // The condition is never true, so this runs for the full time and still hands events to
        // onEvent. Its false answer says nothing and is dropped.
        pumpUntil([] { return false; }, ms);
    }

    // The bytes of the drag selection in that type, as a target asks for them after a drop.
    std::vector<std::uint8_t> fetch(::Window requestor, Atom type, Time time)
    {
        bool answered = false;
        Atom property = None;
        const auto previous = onEvent;
        // The handler is wrapped for the length of the request: the matching SelectionNotify is
        // taken here, and other events still go to the handler that was there, so a target keeps
        // recording while it fetches.
        onEvent = [&](XEvent& event) {
            if (event.type == SelectionNotify && event.xselection.requestor == requestor &&
                event.xselection.target == type)
            {
                answered = true;
                property = event.xselection.property;
            }
            else if (previous)
                previous(event);
        };
        XConvertSelection(display, selection, type, transfer, requestor, time);
        pumpUntil([&] { return answered; });
        onEvent = previous;
        std::vector<std::uint8_t> bytes;
        // property is None both when the owner refused the type and when no answer came in time;
        // the caller gets an empty vector in either case.
        if (property == None)
            return bytes;
        Atom actual = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length counts units of four bytes, so 1 << 20 reads up to 4 MiB. The True deletes
        // the property once it has been read to its end, leaving the name free for the next fetch.
        // Data that is not in 8-bit units gives an empty result.
        if (XGetWindowProperty(display, requestor, property, 0, 1 << 20, True, AnyPropertyType, &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 8)
            bytes.assign(data, data + count);
        if (data)
            XFree(data);
        return bytes;
    }

    std::string nameOf(Atom value)
    {
        char* name = XGetAtomName(display, value);
        // The text is copied before XFree, since the name belongs to Xlib's allocation.
        std::string text = name ? name : "";
        if (name)
            XFree(name);
        return text;
    }

    // The types a drag offers, from its XdndEnter (the first three, or the source's list).
    std::vector<std::string> offeredTypes(const XClientMessageEvent& enterMessage)
    {
        std::vector<std::string> types;
        const long* l = enterMessage.data.l;
        // Bit 0 of the second field says that the source has more than three types and keeps them
        // in XdndTypeList on its window. Without it the types are in fields 2 to 4, where 0 marks
        // an unused place.
        if (!(l[1] & 1))
        {
            for (int i = 2; i < 5; ++i)
                if (l[i])
                    types.push_back(nameOf(Atom(l[i])));
            return types;
        }
        Atom actual = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* list = nullptr;
        // Reads up to 64 atoms from the source's window, whose id is the first field. Xlib returns
        // format 32 items as longs, hence the cast below.
        if (XGetWindowProperty(display, ::Window(l[0]), typeList, 0, 64, False, XA_ATOM, &actual, &format, &count,
                               &after, &list) == Success &&
            list && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                types.push_back(nameOf(Atom(reinterpret_cast<long*>(list)[i])));
        if (list)
            XFree(list);
        return types;
    }

    // The XdndAware version of a window, -1 when it is not aware.
    long awareVersion(::Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Stays -1 unless the property is there with type ATOM, format 32 and exactly one item
        // read.
        long version = -1;
        if (XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count == 1)
            version = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return version;
    }

    ::Window selectionOwner() { return XGetSelectionOwner(display, selection); }

    // Root coordinates as XDND sends them, x in the high 16 bits and y in the low ones: (100, 50)
    // gives 6553650. The mask keeps a negative y from spilling its sign bits over x.
    static long packed(int x, int y) { return long(x) << 16 | long(y & 0xFFFF); }

    Display* display;
    Atom aware = None, enter = None, position = None, status = None, leave = None, drop = None, finished = None;
    Atom selection = None, typeList = None, actionCopy = None, uriList = None, presetType = None, midiType = None;
    Atom transfer = None;
    // Called from pumpUntil for each event taken from the queue; when it is empty the events are
    // dropped.
    std::function<void(XEvent&)> onEvent;
};

// The text/uri-list line of a local file (its UTF-8 path percent-encoded), as file managers
// offer it.
inline std::string fileUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path)
    {
        // Unsigned, because a UTF-8 byte above 0x7F could be negative as char and would then give
        // a wrong index into kHex.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/' || u == '-' ||
            u == '.' || u == '_' || u == '~')
            uri += c;
        else
        {
            uri += '%';
            uri += kHex[u >> 4];
            uri += kHex[u & 15];
        }
    }
    return uri + "\r\n";
}

// The local path of the first line of a text/uri-list, "" when it names no local file.
inline std::string pathOfFirstUri(std::string_view list)
{
    const std::string_view line = list.substr(0, list.find_first_of("\r\n"));
    if (line.substr(0, 8) != "file:///")
        return {};
    std::string path;
    // Starts at 7, not 8, so that the third slash is kept as the first character of the path.
    for (std::size_t i = 7; i < line.size(); ++i)
    {
        if (line[i] != '%')
            path += line[i];
        else if (i + 2 < line.size())
        {
            // Both hex digits are known to exist here: for "%20" they give 32, a space. The index
            // moves on by 2 and the loop adds the third step. An escape cut off by the end of the
            // line gives "" for the whole path.
            path += char(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
        else
            return {};
    }
    return path;
}

// Another program's drop target: an XdndAware window that takes every position as a copy and
// records what the drag offered and where it went. After the drop the test fetches what it
// wants and says it is finished.
class XdndTarget
{
    OtherProgram& program_;

public:
    XdndTarget(OtherProgram& program, int x, int y, int width, int height)
        : program_(program), window(program.makeWindow(x, y, width, height, true))
    {
        program_.onEvent = [this](XEvent& event) { handle(event); };
    }
    ~XdndTarget()
    {
        // The handler holds this object's address, so it is removed before the object goes.
        program_.onEvent = nullptr;
        XDestroyWindow(program_.display, window);
        XSync(program_.display, False);
    }
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    // Asks with the time from the drop message, so call it after dropped has become true.
    std::vector<std::uint8_t> fetch(Atom type) { return program_.fetch(window, type, dropTime); }
    void finish(bool taken)
    {
        // Sent to the window that the last enter named. Bit 0 of the second field says whether the
        // drop was taken, and the action is None when it was not.
        program_.send(source, program_.finished, long(window), taken ? 1 : 0,
                      taken ? long(program_.actionCopy) : long(None));
    }

    const ::Window window;
    ::Window source = 0;
    std::vector<std::string> types;
    int positions = 0;
    int lastX = -1;
    int lastY = -1;
    int leaves = 0;
    bool dropped = false;
    Time dropTime = CurrentTime;

private:
    void handle(XEvent& event)
    {
        // The connection also delivers events of other windows and kinds; what counts here is
        // client messages to this window.
        if (event.type != ClientMessage || event.xclient.window != window)
            return;
        const long* l = event.xclient.data.l;
        if (event.xclient.message_type == program_.enter)
        {
            source = ::Window(l[0]);
            types = program_.offeredTypes(event.xclient);
        }
        else if (event.xclient.message_type == program_.position)
        {
            ++positions;
            // Undoes the packing of the position message: 6553650 gives x 100 and y 50, in root
            // coordinates.
            lastX = int((l[2] >> 16) & 0xFFFF);
            lastY = int(l[2] & 0xFFFF);
            // Flag 1 accepts the drop and flag 2 asks for further positions even inside the
            // rectangle, which is sent empty. The source waits for this answer before its next
            // position.
            program_.send(source, program_.status, long(window), 1 | 2, 0, 0, long(program_.actionCopy));
        }
        else if (event.xclient.message_type == program_.leave)
            ++leaves;
        else if (event.xclient.message_type == program_.drop)
        {
            dropped = true;
            // The source's time stamp for the drop, used later to ask for the selection.
            dropTime = Time(l[2]);
        }
    }
};

// Another program's drag source, moved by the user's hand: pressed in its window, it follows
// the pointer that the press gave it, tells the XdndAware window under the pointer where it is
// (one position at a time, each answered by a status), drops on release over a window that
// took the last position, and serves its offer to the requests that follow.
class XdndSource
{
    OtherProgram& program_;

public:
    struct Offer
    {
        Atom type;
        std::string bytes;
    };
    XdndSource(OtherProgram& program, int x, int y, std::vector<Offer> offers)
        : program_(program),
          window(program.makeWindow(x, y, 40, 40, false, ButtonPressMask | ButtonReleaseMask | PointerMotionMask)),
          offers_(std::move(offers))
    {
        // The enter message has room for three types. A longer offer is put in XdndTypeList now,
        // so the list is already there when a target reads it on enter. With four offers the
        // property holds all four, not just the fourth.
        if (offers_.size() > 3)
        {
            std::vector<long> list;
            for (const Offer& offer : offers_)
                list.push_back(long(offer.type));
            XChangeProperty(program_.display, window, program_.typeList, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        }
        program_.onEvent = [this](XEvent& event) { handle(event); };
    }
    ~XdndSource()
    {
        program_.onEvent = nullptr;
        XDestroyWindow(program_.display, window);
        XSync(program_.display, False);
    }
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Nothing is on its way to the target: the last move was told and answered.
    bool settled() const { return !waitingStatus_ && !positionPending_; }

    const ::Window window;
    bool dragging = false;
    ::Window over = 0; // the XdndAware window under the pointer
    // The flags field of each status that came from the window under the pointer, oldest first;
    // bit 0 means accepted.
    std::vector<long> statusFlags;
    bool dropSent = false;
    bool ended = false; // finished, or let go without a drop
    // Stays -1 until a finished message follows a drop; bit 0 is then set when the target took the
    // data.
    long finishedFlags = -1;
    int requestsServed = 0;

private:
    void handle(XEvent& event)
    {
        switch (event.type)
        {
        case ButtonPress:
            if (event.xbutton.window == window && event.xbutton.button == Button1 && !dragging)
            {
                dragging = true;
                time_ = event.xbutton.time;
                // The selection is claimed at the press, with the time of that press, so the
                // source already owns it when a target asks for the bytes.
                XSetSelectionOwner(program_.display, program_.selection, window, time_);
            }
            break;
        case MotionNotify:
            if (dragging)
                moveTo(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
            break;
        case ButtonRelease:
            if (dragging && event.xbutton.button == Button1)
            {
                dragging = false;
                time_ = event.xbutton.time;
                dropWanted_ = true;
                // A status still on its way may change whether the target accepts, so the decision
                // then waits for it, and dropWanted_ carries the release over to the ClientMessage
                // case.
                if (!waitingStatus_)
                    decideDrop();
            }
            break;
        case ClientMessage:
            if (event.xclient.window != window)
                break;
            // The sender has to be the window now under the pointer. A late status from a window
            // already left would otherwise pass for the new one's answer.
            if (event.xclient.message_type == program_.status && ::Window(event.xclient.data.l[0]) == over)
            {
                waitingStatus_ = false;
                statusFlags.push_back(event.xclient.data.l[1]);
                accepted_ = (event.xclient.data.l[1] & 1) != 0;
                // A waiting position goes first, even after the release: dropWanted_ stays set,
                // and the status for that last position then settles the drop.
                if (positionPending_)
                    sendPosition();
                else if (dropWanted_)
                    decideDrop();
            }
            else if (event.xclient.message_type == program_.finished && dropSent)
            {
                finishedFlags = event.xclient.data.l[1];
                ended = true;
            }
            break;
        case SelectionRequest:
            serve(event.xselectionrequest);
            break;
        default:
            break;
        }
    }

    void moveTo(int x, int y, Time time)
    {
        x_ = x;
        y_ = y;
        time_ = time;
        const ::Window under = awareWindowAt(x, y);
        if (under != over)
        {
            // The old window is told while over still names it. The state reset below belongs to
            // that window: its acceptance must not count for the next one, and its missing answer
            // must not hold positions back.
            if (over)
                program_.send(over, program_.leave, long(window));
            over = under;
            accepted_ = false;
            waitingStatus_ = false;
            positionPending_ = false;
            if (over)
            {
                long first[3] = {0, 0, 0};
                for (std::size_t i = 0; i < 3 && i < offers_.size(); ++i)
                    first[i] = long(offers_[i].type);
                // The second field has protocol version 5 in its top byte and the more-than-three
                // flag in bit 0, so four offers give 83886081. Places without an offer stay 0.
                program_.send(over, program_.enter, long(window), 5L << 24 | (offers_.size() > 3 ? 1 : 0), first[0],
                              first[1], first[2]);
            }
        }
        if (!over)
            return;
        // One position at a time is unanswered. Moves to 10, 20 and 30 made before the first
        // status send 10, and after the answer 30, since x_ and y_ hold just the newest point.
        if (waitingStatus_)
            positionPending_ = true;
        else
            sendPosition();
    }
    void sendPosition()
    {
        program_.send(over, program_.position, long(window), 0, OtherProgram::packed(x_, y_), long(time_),
                      long(program_.actionCopy));
        waitingStatus_ = true;
        positionPending_ = false;
    }
    void decideDrop()
    {
        // Cleared first, so that a later status does not decide the same release again.
        dropWanted_ = false;
        if (over && accepted_)
        {
            program_.send(over, program_.drop, long(window), 0, long(time_));
            dropSent = true;
            return;
        }
        // A refusing target gets a leave in place of the drop. The drag then ends at once, while
        // after a real drop ended waits for the finished message.
        if (over)
            program_.send(over, program_.leave, long(window));
        ended = true;
    }
    void serve(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        // None means refused, and it stays so when the selection or type does not match. The reply
        // is sent in either case, since the requestor is waiting for one.
        reply.xselection.property = None;
        reply.xselection.time = request.time;
        for (const Offer& offer : offers_)
            if (request.selection == program_.selection && offer.type == request.target && request.property != None)
            {
                // The bytes are written before the notify goes out, because the requestor reads
                // the property as soon as it hears of it.
                XChangeProperty(program_.display, request.requestor, request.property, offer.type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offer.bytes.data()), int(offer.bytes.size()));
                reply.xselection.property = request.property;
                ++requestsServed;
            }
        XSendEvent(program_.display, request.requestor, False, NoEventMask, &reply);
        XFlush(program_.display);
    }
    // The innermost XdndAware window under a root point.
    ::Window awareWindowAt(int x, int y)
    {
        const ::Window root = DefaultRootWindow(program_.display);
        ::Window found = 0;
        ::Window current = root;
        // Goes down from the root one child at a time. A deeper aware window replaces the one
        // found before, so an aware child wins over its aware parent. The walk ends where no child
        // holds the point, or after 32 levels.
        for (int depth = 0; depth < 32 && current; ++depth)
        {
            // The root itself is not a candidate, and neither is a window that announces a version
            // below 3 or none at all (-1).
            if (current != root && program_.awareVersion(current) >= 3)
                found = current;
            int childX = 0;
            int childY = 0;
            ::Window child = 0;
            if (!XTranslateCoordinates(program_.display, root, current, x, y, &childX, &childY, &child))
                break;
            current = child;
        }
        return found;
    }

    std::vector<Offer> offers_;
    int x_ = 0;
    int y_ = 0;
    Time time_ = CurrentTime;
    bool waitingStatus_ = false;
    // The pointer has moved since the position that is still unanswered.
    bool positionPending_ = false;
    // What the last status from the window under the pointer said; false again as soon as that
    // window changes.
    bool accepted_ = false;
    bool dropWanted_ = false;
};
} // namespace TestX
