// The CLIPBOARD selection: owning it, answering other programs, and reading what they own.
#include "QZ_PlatformX11Clipboard.h"

#include "QZ_Platform.h"
#include "QZ_PlatformDesktopText.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformX11Connection.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QZ_Platform::X11
{
namespace
{
// A program that does not answer within this is taken to have nothing for us.
constexpr unsigned kAnswerTimeoutMs = 1000;
// An incremental transfer as a whole, however steadily its chunks come.
constexpr unsigned kTransferTimeoutMs = 5000;
// Text longer than this from another program is refused.
constexpr std::size_t kMaxReadBytes = std::size_t(1) << 20;
// MULTIPLE requests with more conversions than this are refused.
constexpr unsigned long kMaxMultiplePairs = 64;

// Server times are 32-bit milliseconds that wrap.
bool earlier(Time a, Time b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b)) < 0;
}

struct Atoms
{
    Atom clipboard = None;
    Atom targets = None;
    Atom multiple = None;
    Atom timestamp = None;
    Atom atomPair = None;
    Atom incr = None;
    Atom utf8 = None;
    Atom text = None;
    Atom plainUtf8 = None;
    Atom transfer = None; // where other programs put their answers to us
    Atom stamp = None;    // appended to for a server timestamp
};

// One for the process. It works through the connection of the editor window it first finds
// and listens to that window's selection traffic, until that window closes; then the next call
// takes the newest editor's.
class DesktopClipboard final : public Client
{
public:
    static DesktopClipboard& instance()
    {
        static DesktopClipboard clipboard;
        return clipboard;
    }

    bool claim();
    using Read = std::function<void(bool got, std::string text)>;
    // Starts reading another program's text; false when there is nothing to ask (we own the
    // clipboard, nobody does, no editor window). The answer reaches done through the
    // connection's events, once; a newer read drops an older one, a closing editor drops both.
    bool readLater(Read done);
    // The same, waiting for the answer on this connection alone.
    bool read(std::string& text);
    // Gives up on an owner that is past its time.
    void checkDeadline(std::uint64_t now);

    bool handleXEvent(XEvent& event) override;
    void connectionClosing() override;

private:

    Connection* attach();
    bool ours(const XEvent& event) const;
    bool pump(const std::function<bool()>& done, unsigned timeoutMs);
    Time serverTime();
    bool takeOwnership(Time time);

    void answer(const XSelectionRequestEvent& request);
    bool convert(::Window requestor, Atom target, Atom property);
    bool convertMultiple(::Window requestor, Atom property);
    bool putText(::Window requestor, Atom property, Atom type, const std::string& bytes);

    void request(Atom target);
    void answered(Atom property);
    // The answer gave nothing: the next target is asked, or the read ends without text.
    void refused();
    void chunkCame();
    void finish(bool got, std::string text);
    bool takeTransfer(std::size_t limit, Atom& type, int& format, std::string& bytes);
    bool isText(Atom type) const { return type == atoms_.utf8 || type == XA_STRING; }
    std::string decode(Atom type, const std::string& bytes) const;

    Connection* connection_ = nullptr;
    Atoms atoms_;
    bool owning_ = false;
    Time ownedSince_ = CurrentTime;
    Time stamp_ = CurrentTime;
    // The read under way: the conversion asked for, an incremental transfer's state, what
    // came, and by when the owner must answer.
    Read reading_;
    Atom awaited_ = None;
    bool incremental_ = false;
    Atom kind_ = None;
    std::string received_;
    std::uint64_t deadline_ = 0;
    std::uint64_t transferEnd_ = 0;
    unsigned timer_ = 0;
};

void checkReadDeadline(unsigned)
{
    DesktopClipboard::instance().checkDeadline(monotonicMilliseconds());
}

Connection* DesktopClipboard::attach()
{
    if (!onEditorThread())
        return nullptr;
    if (!connection_)
    {
        Connection* latest = latestConnection();
        if (!latest)
            return nullptr;
        Display* d = latest->display;
        atoms_.clipboard = atom(d, "CLIPBOARD");
        atoms_.targets = atom(d, "TARGETS");
        atoms_.multiple = atom(d, "MULTIPLE");
        atoms_.timestamp = atom(d, "TIMESTAMP");
        atoms_.atomPair = atom(d, "ATOM_PAIR");
        atoms_.incr = atom(d, "INCR");
        atoms_.utf8 = atom(d, "UTF8_STRING");
        atoms_.text = atom(d, "TEXT");
        atoms_.plainUtf8 = atom(d, "text/plain;charset=utf-8");
        atoms_.transfer = atom(d, "ZQ_CLIPBOARD");
        atoms_.stamp = atom(d, "ZQ_CLIPBOARD_TIME");
        connection_ = latest;
        owning_ = false;
        latest->addClient(latest->window, this);
    }
    return connection_;
}

void DesktopClipboard::connectionClosing()
{
    // The window goes with the connection, and the server drops our ownership with it; a
    // paste still waiting goes with the editor.
    connection_ = nullptr;
    owning_ = false;
    reading_ = nullptr;
    awaited_ = None;
    incremental_ = false;
    if (timer_ != 0)
        killThreadTimer(std::exchange(timer_, 0u));
}

// Selection traffic for the editor's window, and our own two properties.
bool DesktopClipboard::ours(const XEvent& event) const
{
    if (!connection_ || event.xany.window != connection_->window)
        return false;
    switch (event.type)
    {
    case SelectionRequest:
    case SelectionClear:
    case SelectionNotify:
        return true;
    case PropertyNotify:
        return event.xproperty.atom == atoms_.transfer || event.xproperty.atom == atoms_.stamp;
    default:
        return false;
    }
}

bool DesktopClipboard::pump(const std::function<bool()>& done, unsigned timeoutMs)
{
    return connection_->pumpUntil(done, timeoutMs, [this](const XEvent& event) { return ours(event); });
}

bool DesktopClipboard::handleXEvent(XEvent& event)
{
    if (!ours(event))
        return false;
    switch (event.type)
    {
    case SelectionRequest:
        if (event.xselectionrequest.selection != atoms_.clipboard)
            return false;
        answer(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.selection != atoms_.clipboard)
            return false;
        owning_ = false;
        return true;
    case SelectionNotify:
        if (event.xselection.selection != atoms_.clipboard)
            return false;
        if (awaited_ != None && !incremental_ && event.xselection.target == awaited_)
            answered(event.xselection.property);
        else if (event.xselection.property == atoms_.transfer)
            xlib()->XDeleteProperty(connection_->display, connection_->window, atoms_.transfer); // too late
        return true;
    case PropertyNotify:
        if (event.xproperty.atom == atoms_.stamp)
            stamp_ = event.xproperty.time;
        else if (incremental_ && event.xproperty.state == PropertyNewValue)
            chunkCame();
        return true;
    default:
        return false;
    }
}

// --- owning ------------------------------------------------------------------------------------------

// The server's time now: the stamp of a change to a property of our own that changes nothing.
Time DesktopClipboard::serverTime()
{
    const unsigned char nothing = 0;
    stamp_ = CurrentTime;
    xlib()->XChangeProperty(connection_->display, connection_->window, atoms_.stamp, atoms_.stamp, 8,
                            PropModeAppend, &nothing, 0);
    if (!pump([this] { return stamp_ != CurrentTime; }, kAnswerTimeoutMs))
        debugOutput("X11 clipboard: no server time came\n");
    return stamp_;
}

bool DesktopClipboard::takeOwnership(Time time)
{
    Display* d = connection_->display;
    xlib()->XSetSelectionOwner(d, atoms_.clipboard, connection_->window, time);
    owning_ = xlib()->XGetSelectionOwner(d, atoms_.clipboard) == connection_->window;
    if (owning_)
        ownedSince_ = time;
    return owning_;
}

bool DesktopClipboard::claim()
{
    if (!attach())
        return false;
    // The last event's time fails when another program took the clipboard after it.
    const Time last = connection_->lastEventTime;
    if (last != CurrentTime && takeOwnership(last))
        return true;
    if (takeOwnership(serverTime()))
        return true;
    debugOutput("X11 clipboard: the server kept another owner\n");
    return false;
}

// --- answering other programs --------------------------------------------------------------------

void DesktopClipboard::answer(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // The requestor may be gone before we answer.
    ErrorTrap trap(connection_->display);
    const bool current = owning_ && (request.time == CurrentTime || ownedSince_ == CurrentTime ||
                                     !earlier(request.time, ownedSince_));
    if (current)
    {
        if (request.target == atoms_.multiple)
        {
            if (request.property != None && convertMultiple(request.requestor, request.property))
                reply.xselection.property = request.property;
        }
        else
        {
            // Clients older than the conventions name no property: the target's name serves.
            const Atom property = request.property != None ? request.property : request.target;
            if (convert(request.requestor, request.target, property))
                reply.xselection.property = property;
        }
    }
    xlib()->XSendEvent(connection_->display, request.requestor, False, NoEventMask, &reply);
}

bool DesktopClipboard::convert(::Window requestor, Atom target, Atom property)
{
    Display* d = connection_->display;
    std::string text;
    const bool hasText = storedClipboardText(text);
    if (target == atoms_.targets)
    {
        std::vector<Atom> list = {atoms_.targets, atoms_.multiple, atoms_.timestamp};
        if (hasText)
            list.insert(list.end(), {atoms_.utf8, XA_STRING, atoms_.text, atoms_.plainUtf8});
        xlib()->XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        return true;
    }
    if (target == atoms_.timestamp)
    {
        const long time = long(ownedSince_);
        xlib()->XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&time), 1);
        return true;
    }
    if (!hasText)
        return false;
    if (target == atoms_.utf8 || target == atoms_.plainUtf8)
        return putText(requestor, property, target, utf8FromAnsi(text));
    bool exact = true;
    const std::string latin1 = latin1FromAnsi(text, exact);
    if (target == XA_STRING)
        return putText(requestor, property, XA_STRING, latin1);
    if (target == atoms_.text)
        return exact ? putText(requestor, property, XA_STRING, latin1)
                     : putText(requestor, property, atoms_.utf8, utf8FromAnsi(text));
    return false;
}

bool DesktopClipboard::putText(::Window requestor, Atom property, Atom type, const std::string& bytes)
{
    Display* d = connection_->display;
    long units = xlib()->XExtendedMaxRequestSize(d);
    if (units <= 0)
        units = xlib()->XMaxRequestSize(d);
    // The request's own header takes a few of its units.
    const std::size_t room = units > 16 ? std::size_t(units - 16) * 4 : 0;
    if (bytes.size() > room)
    {
        debugOutput("X11 clipboard: the text is too long for one request; refused\n");
        return false;
    }
    xlib()->XChangeProperty(d, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    return true;
}

// MULTIPLE: the requestor's property holds (target, property) pairs; a pair we cannot convert
// gets None for its property, and the list is written back.
bool DesktopClipboard::convertMultiple(::Window requestor, Atom property)
{
    Display* d = connection_->display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (xlib()->XGetWindowProperty(d, requestor, property, 0, long(2 * kMaxMultiplePairs), False,
                                   AnyPropertyType, &type, &format, &count, &after, &data) != Success)
        return false;
    std::vector<Atom> pairs;
    // Xlib hands 32-bit items over as longs.
    if ((type == atoms_.atomPair || type == XA_ATOM) && format == 32 && data && count > 0 && count % 2 == 0 &&
        after == 0)
    {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        pairs.assign(items, items + count);
    }
    if (data)
        xlib()->XFree(data);
    if (pairs.empty())
    {
        debugOutput("X11 clipboard: a malformed MULTIPLE request; refused\n");
        return false;
    }
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        if (pairs[i] == atoms_.multiple || pairs[i + 1] == None || !convert(requestor, pairs[i], pairs[i + 1]))
            pairs[i + 1] = None;
    xlib()->XChangeProperty(d, requestor, property, atoms_.atomPair, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
    return true;
}

// --- reading what other programs own -------------------------------------------------------------

bool DesktopClipboard::readLater(Read done)
{
    if (!attach())
        return false;
    if (owning_)
    {
        // A SelectionClear may be waiting: hear it first (nothing is waited for).
        pump([] { return false; }, 0);
        if (owning_)
            return false;
    }
    const ::Window owner = xlib()->XGetSelectionOwner(connection_->display, atoms_.clipboard);
    if (owner == None || owner == connection_->window)
        return false;
    reading_ = std::move(done);
    incremental_ = false;
    kind_ = None;
    received_.clear();
    request(atoms_.utf8);
    if (timer_ == 0)
        timer_ = setThreadTimer(50, checkReadDeadline);
    return true;
}

bool DesktopClipboard::read(std::string& text)
{
    bool finished = false;
    bool got = false;
    if (!readLater([&](bool gotText, std::string came) {
            finished = true;
            got = gotText;
            text = std::move(came);
        }))
        return false;
    pump(
        [&] {
            checkDeadline(monotonicMilliseconds());
            return finished;
        },
        kTransferTimeoutMs + 2 * kAnswerTimeoutMs);
    if (!finished)
        finish(false, {});
    return got;
}

void DesktopClipboard::request(Atom target)
{
    Display* d = connection_->display;
    xlib()->XDeleteProperty(d, connection_->window, atoms_.transfer);
    awaited_ = target;
    // Not our last event's time: an owner that took the clipboard after it would refuse.
    xlib()->XConvertSelection(d, atoms_.clipboard, target, atoms_.transfer, connection_->window, CurrentTime);
    xlib()->XFlush(d);
    deadline_ = monotonicMilliseconds() + kAnswerTimeoutMs;
}

void DesktopClipboard::checkDeadline(std::uint64_t now)
{
    if (awaited_ == None || now < deadline_)
        return;
    debugOutput(incremental_ ? "X11 clipboard: an incremental transfer stalled\n"
                             : "X11 clipboard: the owner did not answer in time\n");
    finish(false, {});
}

void DesktopClipboard::answered(Atom property)
{
    if (property == None)
    {
        refused();
        return;
    }
    if (property != atoms_.transfer)
    {
        debugOutput("X11 clipboard: an answer in a property we did not name; ignored\n");
        refused();
        return;
    }
    Atom type = None;
    int format = 0;
    std::string bytes;
    if (!takeTransfer(kMaxReadBytes, type, format, bytes))
    {
        refused();
        return;
    }
    if (type == atoms_.incr && format == 32)
    {
        // Each deletion of the property (takeTransfer made the first) brings the next chunk;
        // an empty chunk ends it. The owner is busy with it: no other target is asked after.
        incremental_ = true;
        const std::uint64_t now = monotonicMilliseconds();
        transferEnd_ = now + kTransferTimeoutMs;
        deadline_ = std::min(now + kAnswerTimeoutMs, transferEnd_);
        xlib()->XFlush(connection_->display);
        return;
    }
    if (!isText(type) || format != 8 || bytes.empty())
    {
        debugOutput("X11 clipboard: an answer of another type, format or no length; ignored\n");
        refused();
        return;
    }
    finish(true, decode(type, bytes));
}

void DesktopClipboard::refused()
{
    if (awaited_ == atoms_.utf8)
        request(XA_STRING);
    else
        finish(false, {});
}

void DesktopClipboard::chunkCame()
{
    Atom type = None;
    int format = 0;
    std::string chunk;
    if (!takeTransfer(kMaxReadBytes - received_.size(), type, format, chunk) || format != 8)
    {
        finish(false, {});
        return;
    }
    if (chunk.empty())
    {
        const bool got = !received_.empty();
        finish(got, got ? decode(kind_, received_) : std::string());
        return;
    }
    if (!isText(type) || (kind_ != None && type != kind_))
    {
        debugOutput("X11 clipboard: an incremental chunk of another type; ignored\n");
        finish(false, {});
        return;
    }
    kind_ = type;
    received_ += chunk;
    xlib()->XFlush(connection_->display);
    deadline_ = std::min(monotonicMilliseconds() + kAnswerTimeoutMs, transferEnd_);
}

void DesktopClipboard::finish(bool got, std::string text)
{
    awaited_ = None;
    incremental_ = false;
    received_.clear();
    if (timer_ != 0)
        killThreadTimer(std::exchange(timer_, 0u));
    if (connection_)
        xlib()->XFlush(connection_->display); // our deletions of the property
    Read done = std::move(reading_);
    reading_ = nullptr;
    if (done)
        done(got, std::move(text));
}

// Reads and deletes our transfer property. Text (format 8) longer than limit fails; so does a
// missing property. Other formats come back with their type and format, without bytes.
bool DesktopClipboard::takeTransfer(std::size_t limit, Atom& type, int& format, std::string& bytes)
{
    Display* d = connection_->display;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    type = None;
    format = 0;
    bytes.clear();
    // One 32-bit unit more than the limit tells a text that is too long.
    const int status = xlib()->XGetWindowProperty(d, connection_->window, atoms_.transfer, 0, long(limit / 4 + 1),
                                                  False, AnyPropertyType, &type, &format, &count, &after, &data);
    bool ok = status == Success && type != None;
    if (ok && format == 8)
    {
        ok = after == 0 && count <= limit;
        if (ok && data)
            bytes.assign(reinterpret_cast<const char*>(data), count);
        if (!ok)
            debugOutput("X11 clipboard: an answer longer than we take; ignored\n");
    }
    if (data)
        xlib()->XFree(data);
    xlib()->XDeleteProperty(d, connection_->window, atoms_.transfer);
    return ok;
}

std::string DesktopClipboard::decode(Atom type, const std::string& bytes) const
{
    std::string text = type == XA_STRING ? ansiFromLatin1(bytes) : ansiFromUtf8(bytes);
    // The clipboard's text ends at its first 0.
    text.resize(std::find(text.begin(), text.end(), '\0') - text.begin());
    return text;
}
} // namespace

bool claimDesktopClipboard()
{
    return DesktopClipboard::instance().claim();
}

bool readDesktopClipboard(std::string& text)
{
    return DesktopClipboard::instance().read(text);
}

bool readDesktopClipboardLater(std::function<void(bool got, std::string text)> done)
{
    return DesktopClipboard::instance().readLater(std::move(done));
}
} // namespace QZ_Platform::X11
