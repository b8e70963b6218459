// Drag and drop on a real display: XDND target and source.
#include "QZ_PlatformX11DragDrop.h"

#include "QZ_Platform.h"
#include "QZ_PlatformDesktopText.h"
#include "QZ_PlatformFileDrop.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Connection.h"
#include "QZ_PlatformX11Window.h"


#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QZ_Platform::X11
{
namespace
{
constexpr long kXdndVersion = 5;
constexpr long kOldestXdndVersion = 3; // before it, XdndAware and the type list differ
// The limit applies to one offered type, since fetchNext sets a new deadline for each request. A
// source that offers three types and answers none of them holds up the drop for about 6 seconds
// before the target gets it.
constexpr unsigned kFetchTimeoutMs = 2000;
constexpr unsigned kDragTimeoutMs = 60000;
constexpr unsigned kStatusTimeoutMs = 2000;   // a target that stops answering positions
constexpr unsigned kFinishedTimeoutMs = 3000; // a target that never says it is done
// 32 MiB, or 33554432 bytes. It bounds what fetched reads from a source and also caps
// maxPropertyBytes for what a drag of ours hands out.
constexpr std::size_t kMaxDropBytes = std::size_t(32) << 20;
constexpr std::size_t kMaxOfferedTypes = 256;
constexpr std::size_t kMaxDroppedUris = 4096;
// Bounds the descent in siteAt from the root window towards the pointer, so a very deep window
// tree costs a limited number of round trips per move.
constexpr int kMaxTreeDepth = 32;
constexpr const char* kUriListType = "text/uri-list";

// The atoms one receiver or one drag works with, interned when it is built, so that handling a
// message needs no round trip for them. Members are initialised in the order of their
// declarations, so keep that order and the initialiser list in step.
struct Atoms
{
    explicit Atoms(Display* d)
        : aware(atom(d, "XdndAware")), proxy(atom(d, "XdndProxy")), enter(atom(d, "XdndEnter")),
          position(atom(d, "XdndPosition")), status(atom(d, "XdndStatus")), leave(atom(d, "XdndLeave")),
          drop(atom(d, "XdndDrop")), finished(atom(d, "XdndFinished")), selection(atom(d, "XdndSelection")),
          typeList(atom(d, "XdndTypeList")), actionCopy(atom(d, "XdndActionCopy")),
          actionMove(atom(d, "XdndActionMove")), actionLink(atom(d, "XdndActionLink")),
          uriList(atom(d, kUriListType)), targets(atom(d, "TARGETS")), incr(atom(d, "INCR")),
          transfer(atom(d, "QZ_XDND_DATA"))
    {
    }
    Atom aware, proxy, enter, position, status, leave, drop, finished, selection, typeList;
    Atom actionCopy, actionMove, actionLink, uriList, targets, incr, transfer;

    // The two groups tell the directions apart: these go from a source to a target, and those of
    // isSourceMessage come back. Both arrive at the same window when a drag of ours passes over
    // our own editor.
    bool isTargetMessage(Atom type) const { return type == enter || type == position || type == leave || type == drop; }
    bool isSourceMessage(Atom type) const { return type == status || type == finished; }

    // The answer is never "none": an unknown action, and None too, comes out as copy. Callers must
    // therefore check separately whether the target accepted before they use this effect.
    std::uint32_t effectOf(Atom action) const
    {
        if (action == actionMove)
            return kDropEffectMove;
        if (action == actionLink)
            return kDropEffectLink;
        return kDropEffectCopy; // XdndActionCopy, and what a target must fall back to
    }
    // The action a source asks for (copy before move before link) or a target takes.
    Atom actionOf(std::uint32_t effects) const
    {
        if (effects & kDropEffectCopy)
            return actionCopy;
        if (effects & kDropEffectMove)
            return actionMove;
        if (effects & kDropEffectLink)
            return actionLink;
        return None;
    }
};

// Turns the modifier and button mask of an X event into drag key bits. X numbers the middle button
// 2 and the right one 3, so Button3Mask is the secondary button here.
std::uint32_t keyStateOf(unsigned state)
{
    return ((state & Button1Mask) ? kDragKeyPrimaryButton : 0) | ((state & Button3Mask) ? kDragKeySecondaryButton : 0) |
           ((state & Button2Mask) ? kDragKeyMiddleButton : 0) | ((state & ShiftMask) ? kDragKeyShift : 0) |
           ((state & ControlMask) ? kDragKeyControl : 0) | ((state & Mod1Mask) ? kDragKeyAlt : 0);
}

// Other buttons, such as the wheel's 4 and 5, give 0, which leaves the key state unchanged when
// handleXEvent adds or removes the result.
std::uint32_t buttonKeyOf(unsigned button)
{
    switch (button)
    {
    case Button1:
        return kDragKeyPrimaryButton;
    case Button2:
        return kDragKeyMiddleButton;
    case Button3:
        return kDragKeySecondaryButton;
    default:
        return 0;
    }
}

// Key events carry the modifiers as they were before the key moved. DesktopDrag::handleXEvent uses
// this bit to bring the state up to date for the key itself.
std::uint32_t modifierKeyOf(KeySym sym)
{
    switch (sym)
    {
    case XK_Shift_L:
    case XK_Shift_R:
        return kDragKeyShift;
    case XK_Control_L:
    case XK_Control_R:
        return kDragKeyControl;
    case XK_Alt_L:
    case XK_Alt_R:
        return kDragKeyAlt;
    default:
        return 0;
    }
}

// The registered format of that name, without registering a new one.
ClipboardFormat registeredFormatNamed(std::string_view name)
{
    for (ClipboardFormat format = kFirstRegisteredFormat; format <= 0xFFFF; ++format)
    {
        // Registered formats are taken to lie without gaps from kFirstRegisteredFormat on, so the
        // first number without a name ends the search.
        const std::string known = clipboardFormatName(format);
        if (known.empty())
            break;
        if (sameNameIgnoringCase(known, name))
            return format;
    }
    return kClipboardNoFormat;
}

std::string atomName(Display* display, Atom value)
{
    if (value == None)
        return {};
    // The atom may come from another program's message. An invalid one raises BadAtom, which would
    // end the process under Xlib's default error handler; here it just gives an empty name.
    ErrorTrap trap(display);
    char* name = xlib()->XGetAtomName(display, value);
    std::string text = name ? std::string(name) : std::string();
    if (name)
        xlib()->XFree(name);
    return trap.anyFailed() ? std::string() : text;
}

// The format an XDND type stands for: files for text/uri-list, a registered format for its name.
ClipboardFormat formatOfType(Display* display, const Atoms& atoms, Atom type)
{
    if (type == atoms.uriList)
        return kClipboardFileDrop;
    const std::string name = atomName(display, type);
    return name.empty() ? kClipboardNoFormat : registeredFormatNamed(name);
}

// One property as readProperty found it. The format decides which vector is filled: bytes for 8,
// items for 32, and the other one stays empty.
struct Property
{
    Atom type = None;
    int format = 0;
    std::vector<std::uint8_t> bytes; // format 8
    std::vector<long> items;         // format 32
};

// Reads a whole property of at most maxBytes; false when it is missing, larger, of another type
// than wantType (unless AnyPropertyType) or of format 16. The caller traps errors.
bool readProperty(Display* display, ::Window window, Atom property, Atom wantType, std::size_t maxBytes,
                  bool remove, Property& out)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Xlib takes the length in 32-bit units, so the byte limit is rounded up: 64 bytes ask for 16
    // units, 65 for 17. The exact limit is checked again below against the count that came.
    const long longs = long((maxBytes + 3) / 4);
    const int status = xlib()->XGetWindowProperty(display, window, property, 0, longs, remove ? True : False,
                                                  wantType, &type, &format, &count, &after, &data);
    if (status != Success)
        return false;
    // A type of None means the property does not exist, and a nonzero rest means it is longer than
    // was asked for. A partial value is refused as a whole, so callers never work on a cut-off
    // list or file.
    bool ok = type != None && (wantType == AnyPropertyType || type == wantType) && after == 0 && data;
    // The count is in items, not bytes, so the 32-bit branch compares it with a quarter of the
    // limit: with maxBytes of 1024 at most 256 items pass.
    if (ok && format == 8 && count <= maxBytes)
        out.bytes.assign(data, data + count);
    else if (ok && format == 32 && count <= maxBytes / 4)
    {
        const long* items = reinterpret_cast<const long*>(data); // Xlib hands 32-bit items as longs
        out.items.assign(items, items + count);
    }
    else
        ok = false;
    // Type and format are passed on even when the read failed, but then bytes and items are left
    // untouched. Callers have to look at the result first.
    out.type = type;
    out.format = format;
    if (data)
        xlib()->XFree(data);
    return ok;
}

// Sends a 32-bit client message. The event is delivered to one window but names another: they
// differ when a target has a proxy, which gets the messages while the event still names the window
// the drag is over.
void sendMessage(Display* display, ::Window to, ::Window about, Atom type, long l0, long l1, long l2, long l3,
                 long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = about;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    ErrorTrap trap(display); // the other side may be gone
    // With an empty event mask the server delivers the event to the client that created the
    // destination window, whatever events that client selected.
    xlib()->XSendEvent(display, to, False, NoEventMask, &event);
}

// The largest property one request can carry, with room for the request itself.
std::size_t maxPropertyBytes(Display* display)
{
    // The extended size is 0 when the server lacks big requests, and then the ordinary limit
    // holds. Both are counted in units of four bytes.
    long units = xlib()->XExtendedMaxRequestSize(display);
    if (units <= 0)
        units = xlib()->XMaxRequestSize(display);
    // 256 bytes are kept back for the request's own fields: 65535 units give 262140 - 256 = 261884
    // bytes. The test against 64 units keeps the unsigned subtraction from wrapping, as 64 * 4 is
    // exactly 256.
    const std::size_t bytes = units > 64 ? std::size_t(units) * 4 - 256 : 0;
    return std::min(bytes, kMaxDropBytes);
}

// --- file lists as text/uri-list ----------------------------------------------------------------

// --- target --------------------------------------------------------------------------------------

// The drag this process runs, while it runs: its window and the keys of the last pointer or key
// event it followed. Our own targets take the keys from it: the server's keys at the time they
// handle a message may be later ones (Control let go just after the button).
struct OwnDrag
{
    ::Window window = 0;
    std::uint32_t keys = 0;
};
OwnDrag ownDrag;

class DropReceiver;

// The other program's drag as our drop targets see it. Its bytes come with the drop: the
// receiver asks the source for every offered type, through the run loop, before the target's
// drop, so that no call of a target waits for another program. Before that, and for a type the
// source did not give, getData answers nothing.
class DesktopDropData : public RefCounted<DataObject>
{
public:
    // The offers hold each format once, as onEnter builds them, and do not change afterwards. The
    // object is reference counted, so a target may keep it beyond the drag; DropReceiver::endDrag
    // gives up the receiver's own reference.
    explicit DesktopDropData(std::vector<std::pair<Atom, ClipboardFormat>> offers) : offers_(std::move(offers)) {}

    const std::vector<std::pair<Atom, ClipboardFormat>>& offers() const { return offers_; }
    // The source's bytes of that offered format.
    void received(ClipboardFormat format, std::vector<std::uint8_t> bytes) { received_[format] = std::move(bytes); }

    Result getData(const FormatDescriptor& format, StorageMedium& medium) override;
    Result getDataHere(const FormatDescriptor&, StorageMedium&) override { return kErrorBadFormat; }
    // Tells what the source offers, not what has arrived. During dragEnter and dragOver this can
    // say yes while getData still answers kErrorBadFormat, so a target should decide by this call
    // until the drop.
    Result queryGetData(const FormatDescriptor& format) override
    {
        return typeOf(format) != None ? kResultOk : kErrorBadFormat;
    }
    Result getCanonicalFormat(const FormatDescriptor&, FormatDescriptor&) override { return kErrorNotImplemented; }
    Result setData(const FormatDescriptor&, StorageMedium&, bool) override { return kErrorNotImplemented; }
    Result enumFormats(DataDirection, FormatEnumerator** out) override
    {
        if (out)
            *out = nullptr;
        return kErrorNotImplemented;
    }
    Result advise(const FormatDescriptor&, std::uint32_t, Unknown*, std::uint32_t*) override
    {
        return kErrorAdviseNotSupported;
    }
    Result unadvise(std::uint32_t) override { return kErrorAdviseNotSupported; }
    Result enumAdvise(Unknown** out) override
    {
        if (out)
            *out = nullptr;
        return kErrorAdviseNotSupported;
    }

private:
    ~DesktopDropData() override = default;
    // Finds the XDND type behind a requested format, or None. Only the content aspect in global
    // memory is served; a request that also allows other storage kinds passes, because the test
    // looks at that one bit.
    Atom typeOf(const FormatDescriptor& format) const
    {
        if (format.aspect != kAspectContent || (format.storage & kStorageGlobalMemory) == 0)
            return None;
        for (const auto& [type, offered] : offers_)
            if (offered == format.format)
                return type;
        return None;
    }
    std::vector<std::pair<Atom, ClipboardFormat>> offers_;
    // The bytes exactly as the source sent them, stored by received before the target's drop. A
    // format without an entry here was refused, unusable or not answered in time.
    std::map<ClipboardFormat, std::vector<std::uint8_t>> received_;
    std::map<ClipboardFormat, std::vector<std::uint8_t>> fetched_; // as getData hands them out
};

// The XDND target of one editor connection: answers the messages sent to the editor's X window
// and hands the drag to the registered drop target under the point.
class DropReceiver : public Client
{
public:
    explicit DropReceiver(Connection& connection) : connection_(&connection), atoms_(connection.display)
    {
        // Xlib expects the data of a 32-bit property as an array of long, even where long has 64
        // bits, so the version must not be held in a narrower type.
        const long version = kXdndVersion;
        ErrorTrap trap(connection.display);
        xlib()->XChangeProperty(connection.display, connection.window, atoms_.aware, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&version), 1);
        connection.addClient(connection.window, this);
    }
    ~DropReceiver() override { stop(); }

    Connection* connection() const { return connection_; }
    // True while none of this receiver's guarded calls is on the stack. collectReceivers deletes a
    // receiver only then, since a target called from here may close the editor or revoke itself.
    bool idle() const { return depth_ == 0; }
    bool holds(WindowHandle window) const
    {
        return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
    }
    void add(WindowHandle window)
    {
        if (!holds(window))
            windows_.push_back(window);
    }
    // Taking out the last window withdraws XdndAware and detaches from the connection, but the
    // object stays in receivers() until collectReceivers finds it idle.
    void remove(WindowHandle window)
    {
        std::erase(windows_, window);
        if (windows_.empty())
            stop();
    }

    bool handleXEvent(XEvent& event) override;
    void connectionClosing() override
    {
        // The drag is ended while connection_ is still set, because watchSource needs the display
        // to drop its selection on the source's window. The null pointer afterwards marks the
        // receiver for collectReceivers.
        endDrag();
        connection_ = nullptr;
    }

    Display* display() const { return connection_ ? connection_->display : nullptr; }
    const Atoms& atoms() const { return atoms_; }
    // A drop whose source did not answer in time goes on without that type.
    void checkFetch(std::uint64_t now);
    // True while a request to the source is out. fetchType_ is None before the first request and
    // between an answer and the next request, so a stray SelectionNotify then matches nothing.
    bool fetching() const { return dropping_ && fetchType_ != None; }

private:
    void stop()
    {
        // The drag ends first, because it still needs the connection to stop watching the source.
        // After that connection_ is cleared, which makes a second call, such as the destructor's,
        // do nothing more.
        endDrag();
        if (!connection_)
            return;
        {
            ErrorTrap trap(connection_->display);
            xlib()->XDeleteProperty(connection_->display, connection_->window, atoms_.aware);
        }
        connection_->removeClient(this);
        connection_ = nullptr;
    }
    void onEnter(const XClientMessageEvent& message);
    void onPosition(const XClientMessageEvent& message);
    void onLeave(const XClientMessageEvent& message);
    void onDrop(const XClientMessageEvent& message);
    // The dropped data, one offered type after the other: asks for the next one still missing,
    // or, with none left, hands the drop to the target.
    void fetchNext();
    void fetched(const XSelectionEvent& answer);
    void deliverDrop();
    void finishDrop(::Window source, std::uint32_t effect);
    DropTarget* targetAt(PixelPoint point) const;
    void leaveTarget();
    void endDrag();
    void watchSource(bool on);
    std::uint32_t pointerKeys() const;

    Connection* connection_;
    Atoms atoms_;
    // In the order of registration, which targetAt relies on when several windows contain the
    // point.
    std::vector<WindowHandle> windows_;
    int depth_ = 0; // calls of ours on the stack

    // The drag over us.
    ::Window source_ = 0;
    bool watchingSource_ = false;
    DesktopDropData* data_ = nullptr;
    DropTarget* target_ = nullptr; // referenced while the drag is over it
    PixelPoint point_;
    // The single effect that stands for the action in the source's last position message. What a
    // target answers is masked with it, so a target cannot take an action the source did not ask
    // for.
    std::uint32_t allowed_ = kDropEffectNone;
    // What the last status told the source. onDrop goes by it: with none here the drop is turned
    // down without calling the target's drop.
    std::uint32_t effect_ = kDropEffectNone;
    Time time_ = CurrentTime;

    // The drop, while its data comes: the target it goes to, the offers still to ask for, and
    // the request under way.
    bool dropping_ = false;
    DropTarget* dropTarget_ = nullptr; // referenced until the drop is delivered
    // The first entry is the request under way while fetching() holds. It is removed when its
    // answer comes or its time runs out, so checkFetch and fetched can both take the front without
    // testing for an empty list.
    std::vector<std::pair<Atom, ClipboardFormat>> toFetch_;
    Atom fetchType_ = None;
    std::uint64_t fetchDeadline_ = 0;
};

// Holds one live receiver per connection. The receivers sit behind unique_ptr because the
// connection keeps raw pointers to them as clients, and these must stay valid when the vector
// grows.
std::vector<std::unique_ptr<DropReceiver>>& receivers()
{
    // Lasting: a window closed after the library's static destructors still leaves it.
    static Lasting<std::vector<std::unique_ptr<DropReceiver>>> list;
    return *list;
}

// Receivers whose connection went are deleted once none of their calls is under way.
void collectReceivers()
{
    std::erase_if(receivers(), [](const std::unique_ptr<DropReceiver>& r) { return !r->connection() && r->idle(); });
}

// While a drop waits for its data, a tick of the GUI thread's timers gives up on a source that
// does not answer; the timer goes once no drop waits.
unsigned fetchTimer = 0;

void onFetchTimer(unsigned)
{
    const std::uint64_t now = monotonicMilliseconds();
    // Works on a copy of the list, since delivering a drop can change receivers(). Each pointer is
    // looked up in the current list before use, as an earlier turn of the loop may have deleted
    // the receiver behind it.
    std::vector<DropReceiver*> waiting;
    for (const auto& receiver : receivers())
        waiting.push_back(receiver.get());
    // A drop delivered here may revoke targets, and with them receivers.
    for (DropReceiver* receiver : waiting)
        if (std::any_of(receivers().begin(), receivers().end(), [&](const auto& r) { return r.get() == receiver; }))
            receiver->checkFetch(now);
    collectReceivers();
    // A fetch that merely moved on to its next type still counts as waiting, so the timer keeps
    // running until no receiver has a request out.
    if (std::none_of(receivers().begin(), receivers().end(), [](const auto& r) { return r->fetching(); }) &&
        fetchTimer != 0)
    {
        killThreadTimer(fetchTimer);
        fetchTimer = 0;
    }
}

// One timer serves all receivers. It ticks every 100 ms, so a source's 2000 ms are noticed as over
// at the first tick after the deadline.
void watchFetches()
{
    if (fetchTimer == 0)
        fetchTimer = setThreadTimer(100, onFetchTimer);
}

// Answers from fetched_, which is filled from received_ at the first request for a format. It asks
// nothing of the source, so a target may call it several times at little cost, and it fails when
// the bytes did not come.
Result DesktopDropData::getData(const FormatDescriptor& format, StorageMedium& medium)
{
    if (typeOf(format) == None)
        return kErrorBadFormat;
    auto cached = fetched_.find(format.format);
    if (cached == fetched_.end())
    {
        const auto came = received_.find(format.format);
        if (came == received_.end())
            return kErrorBadFormat;
        std::vector<std::uint8_t> bytes = came->second;
        // Files arrive as a uri list but targets expect a file drop record, so the list is
        // converted here. Entries that are not local files drop out; if none is left the format
        // fails, and as nothing is cached the next request converts again.
        if (format.format == kClipboardFileDrop)
        {
            std::vector<std::uint8_t> record;
            const std::vector<std::u16string> files =
                filesOfUriList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               localHostName(), kMaxDroppedUris);
            if (files.empty() || !buildFileDrop(files, record))
            {
                debugOutput("XDND: the dropped uri list holds no local file\n");
                return kErrorBadFormat;
            }
            bytes = std::move(record);
        }
        cached = fetched_.emplace(format.format, std::move(bytes)).first;
    }
    medium.storage = kStorageGlobalMemory;
    medium.bytes = cached->second;
    return kResultOk;
}

std::uint32_t DropReceiver::pointerKeys() const
{
    // For a drag this process runs, the keys it last followed are used instead of the server's
    // present ones. If Control is let go just after the button, the drop still sees Control held
    // and stays the copy the user saw.
    if (source_ && source_ == ownDrag.window)
        return ownDrag.keys;
    int x = 0;
    int y = 0;
    unsigned state = 0;
    return connection_ && connection_->queryPointer(x, y, state) ? keyStateOf(state) : 0;
}

// Goes through the windows in the order they were registered. The first one with a target is the
// fallback, and each later one containing the point replaces it: with a parent registered before
// its child, a point in both gives the child. Null comes back only when no window has a target.
DropTarget* DropReceiver::targetAt(PixelPoint point) const
{
    DropTarget* found = nullptr;
    for (const WindowHandle handle : windows_)
    {
        Window* window = Window::fromHandle(handle);
        DropTarget* target = window ? findDropTarget(*window) : nullptr;
        if (!target)
            continue;
        // The innermost window under the point, else the first one.
        if (!found || window->screenRect().contains(point.x, point.y))
            found = target;
    }
    return found;
}

void DropReceiver::leaveTarget()
{
    if (!target_)
        return;
    // target_ is cleared before the call, so that a dragLeave which leads back here, by closing
    // the editor for instance, finds nothing to leave and does not release the reference twice.
    DropTarget* target = std::exchange(target_, nullptr);
    target->dragLeave();
    target->release();
}

void DropReceiver::watchSource(bool on)
{
    // Our own window must not be watched: XSelectInput replaces this client's whole event mask on
    // a window, so the editor would lose its input. On another program's window the selection is
    // ours alone and does not disturb that program's.
    if (!connection_ || !source_ || source_ == connection_->window || on == watchingSource_)
        return;
    // A source that goes away without a leave ends the drag.
    ErrorTrap trap(connection_->display);
    xlib()->XSelectInput(connection_->display, source_, on ? StructureNotifyMask : NoEventMask);
    if (on)
        connection_->addClient(source_, this);
    else
        connection_->removeClient(source_, this);
    watchingSource_ = on;
}

// Brings the receiver back to "no drag" from any state, and does nothing harmful when there is
// none. The targets leave first, while the data object still exists.
void DropReceiver::endDrag()
{
    leaveTarget();
    // A drop still waiting for its data goes nowhere.
    if (DropTarget* target = std::exchange(dropTarget_, nullptr))
    {
        target->dragLeave();
        target->release();
    }
    dropping_ = false;
    toFetch_.clear();
    fetchType_ = None;
    // Has to come before source_ is cleared, since it needs the window to undo the selection and
    // the client entry.
    watchSource(false);
    if (data_)
        std::exchange(data_, nullptr)->release();
    source_ = 0;
    effect_ = kDropEffectNone;
}

void DropReceiver::onEnter(const XClientMessageEvent& message)
{
    // An enter while another drag is still recorded means its leave never came; that drag is
    // closed first, so its target gets a dragLeave and its data is released.
    endDrag();
    // The top byte holds the version and bit 0 says that there are more than three types. For
    // example 83886081 is 5 * 2^24 + 1: version 5, with the types in the XdndTypeList property
    // rather than in the message.
    const long version = (message.data.l[1] >> 24) & 0xFF;
    const ::Window source = ::Window(message.data.l[0]);
    if (version < kOldestXdndVersion || !source)
    {
        debugOutput("XDND: an enter of an old protocol version or without source, ignored\n");
        return;
    }
    std::vector<Atom> types;
    if (message.data.l[1] & 1)
    {
        ErrorTrap trap(connection_->display);
        Property list;
        // The limit of 256 types is 1024 bytes. A longer list fails as a whole, and the drag then
        // goes on with no offers, so targets are still asked but find no format.
        if (readProperty(connection_->display, source, atoms_.typeList, XA_ATOM, kMaxOfferedTypes * 4, false, list) &&
            list.format == 32)
            types.assign(list.items.begin(), list.items.end());
        else
            debugOutput("XDND: the source's type list could not be read\n");
    }
    else
    {
        for (int i = 2; i < 5; ++i)
            if (message.data.l[i] != None)
                types.push_back(Atom(message.data.l[i]));
    }
    std::vector<std::pair<Atom, ClipboardFormat>> offers;
    for (const Atom type : types)
    {
        const ClipboardFormat format = formatOfType(connection_->display, atoms_, type);
        // Keeps the first type for each format. Received data is stored by format, so a second
        // type for the same one would cost another request and overwrite the first answer.
        if (format != kClipboardNoFormat &&
            std::none_of(offers.begin(), offers.end(), [&](const auto& o) { return o.second == format; }))
            offers.emplace_back(type, format);
    }
    source_ = source;
    data_ = new DesktopDropData(std::move(offers));
    watchSource(true);
}

void DropReceiver::onPosition(const XClientMessageEvent& message)
{
    // Also turns away a position that comes after the drop, while the data is being fetched: by
    // then the target has been moved to dropTarget_, and a new dragEnter would start a second
    // visit to it.
    if (!source_ || ::Window(message.data.l[0]) != source_ || dropping_)
    {
        debugOutput("XDND: a position without an enter, ignored\n");
        return;
    }
    // The root coordinates share one value, x in the upper 16 bits and y in the lower: 0x0190012C
    // is x 400 and y 300.
    const unsigned long packed = static_cast<unsigned long>(message.data.l[2]);
    point_ = {int((packed >> 16) & 0xFFFF), int(packed & 0xFFFF)};
    time_ = Time(message.data.l[3]);
    allowed_ = atoms_.effectOf(Atom(message.data.l[4]));
    const std::uint32_t keys = pointerKeys();
    setDragInputState(point_, keys);

    DropTarget* next = targetAt(point_);
    std::uint32_t effect = allowed_;
    // The old target leaves before the new one is entered. The new one is referenced and stored
    // before dragEnter, so if that call ends the drag, endDrag still finds the target, leaves it
    // and releases it.
    if (next != target_)
    {
        leaveTarget();
        if (next)
        {
            next->addRef();
            target_ = next;
            if (!succeeded(next->dragEnter(data_, keys, point_, effect)))
                effect = kDropEffectNone;
        }
    }
    else if (target_ && !succeeded(target_->dragOver(keys, point_, effect)))
        effect = kDropEffectNone;
    if (!connection_ || source_ != ::Window(message.data.l[0]))
        return; // the target ended the drag or closed the editor
    // An effect the source did not ask for counts as a refusal: when the source asks for copy and
    // the target answers move, the masked result is none.
    effect_ = target_ ? (effect & allowed_) : kDropEffectNone;
    // No rectangle: every move brings a position, so the targets see every point.
    const long flags = (effect_ != kDropEffectNone ? 1 : 0) | 2;
    // A status goes out for a refusal too, because a source waits for it before sending its next
    // position. The flags are 3 for "accepted" and 2 for "refused"; bit 1 asks for positions on
    // every move.
    sendMessage(connection_->display, source_, source_, atoms_.status, long(connection_->window), flags, 0, 0,
                long(effect_ != kDropEffectNone ? atoms_.actionOf(effect_) : None));
}

void DropReceiver::onLeave(const XClientMessageEvent& message)
{
    if (!source_ || ::Window(message.data.l[0]) != source_)
        return;
    endDrag();
}

void DropReceiver::onDrop(const XClientMessageEvent& message)
{
    if (!source_ || ::Window(message.data.l[0]) != source_ || dropping_)
    {
        debugOutput("XDND: a drop without an enter, ignored\n");
        return;
    }
    const ::Window source = source_;
    time_ = Time(message.data.l[2]);
    // Takes over the reference held by target_. It is either released below or passed to
    // dropTarget_, so that leaveTarget no longer touches this target.
    DropTarget* target = std::exchange(target_, nullptr);
    if (!target || effect_ == kDropEffectNone)
    {
        if (target)
        {
            target->dragLeave();
            target->release();
        }
        // XdndFinished is sent even though nothing was taken; without it the source would wait
        // until its own timeout.
        finishDrop(source, kDropEffectNone);
        return;
    }
    // The source waits for XdndFinished: the data is asked for first, through the run loop.
    dropping_ = true;
    dropTarget_ = target;
    // Every offer is fetched, not just the one the target is likely to want, because the target
    // picks its format inside drop, when it is too late to ask the source without blocking.
    toFetch_ = data_->offers();
    fetchNext();
}

// One step of the chain that onDrop starts and that fetched and checkFetch carry on. With no
// offers at all it goes straight to deliverDrop, so the source gets its XdndFinished in that case
// too.
void DropReceiver::fetchNext()
{
    if (!connection_ || !dropping_)
        return;
    fetchType_ = None;
    if (toFetch_.empty())
    {
        deliverDrop();
        return;
    }
    fetchType_ = toFetch_.front().first;
    Display* display = connection_->display;
    // Clears the transfer property first, so that what is read after the answer cannot be left
    // over from an earlier type that came too late.
    xlib()->XDeleteProperty(display, connection_->window, atoms_.transfer);
    xlib()->XConvertSelection(display, atoms_.selection, fetchType_, atoms_.transfer, connection_->window, time_);
    // The answer arrives as an event in the host's run loop. Without the flush the request could
    // stay in Xlib's buffer while the deadline runs.
    xlib()->XFlush(display);
    fetchDeadline_ = monotonicMilliseconds() + kFetchTimeoutMs;
    watchFetches();
}

void DropReceiver::fetched(const XSelectionEvent& answer)
{
    // Called only while fetching() holds, so there is a front entry. It is removed before the data
    // is looked at: whatever becomes of this type, the chain goes on to the next one.
    const ClipboardFormat format = toFetch_.front().second;
    toFetch_.erase(toFetch_.begin());
    fetchType_ = None;
    Display* display = connection_->display;
    const ::Window window = connection_->window;
    if (answer.property == None)
        debugOutput("XDND: the source refused the data\n");
    else
    {
        Property property;
        bool read = false;
        {
            ErrorTrap trap(display);
            read = readProperty(display, window, answer.property, AnyPropertyType, kMaxDropBytes, true, property);
            // The read deletes the property only when it got all of it with a fitting type. This
            // deletes it in the remaining cases, such as data over the size limit.
            xlib()->XDeleteProperty(display, window, answer.property);
        }
        // INCR announces a transfer in pieces, which is not followed here. The refusal concerns
        // this type alone; the drop goes on with the others.
        if (!read || property.type == atoms_.incr || property.format != 8)
            debugOutput("XDND: the dropped data is too large, incremental or not bytes; refused\n");
        else
            data_->received(format, std::move(property.bytes));
    }
    fetchNext();
}

void DropReceiver::checkFetch(std::uint64_t now)
{
    if (!fetching() || now < fetchDeadline_)
        return;
    debugOutput("XDND: the source did not answer\n");
    // fetchNext may deliver the drop, and the target may then revoke itself or close the editor.
    // The count keeps collectReceivers from deleting this receiver before the call returns;
    // onFetchTimer collects it afterwards.
    ++depth_;
    toFetch_.erase(toFetch_.begin());
    fetchNext();
    --depth_;
}

void DropReceiver::deliverDrop()
{
    const ::Window source = source_;
    // The drop may end the drag for us (a target revoked, the editor closed): hold what it uses.
    DropTarget* target = std::exchange(dropTarget_, nullptr);
    // With dropTarget_ emptied and dropping_ off, an endDrag from inside drop does not send
    // dragLeave to the target that is just taking the data. The extra reference on the data covers
    // the one endDrag releases.
    dropping_ = false;
    DesktopDropData* data = data_;
    data->addRef();
    const std::uint32_t keys = pointerKeys();
    setDragInputState(point_, keys);
    std::uint32_t effect = allowed_;
    if (!succeeded(target->drop(data, keys, point_, effect)))
        effect = kDropEffectNone;
    effect &= allowed_;
    target->release();
    data->release();
    finishDrop(source, effect);
}

void DropReceiver::finishDrop(::Window source, std::uint32_t effect)
{
    if (!connection_)
        return;
    sendMessage(connection_->display, source, source, atoms_.finished, long(connection_->window),
                effect != kDropEffectNone ? 1 : 0, long(effect != kDropEffectNone ? atoms_.actionOf(effect) : None),
                0, 0);
    // The target's drop may have handled events, and another program's drag may have entered by
    // now. Only the drag that was dropped is ended.
    if (source_ == source)
        endDrag();
}

bool DropReceiver::handleXEvent(XEvent& event)
{
    if (!connection_)
        return false;
    // Checked before the test for our own window, as this event belongs to the source's window.
    // The flag is cleared first so that endDrag sends no request about a window that no longer
    // exists.
    if (event.type == DestroyNotify && source_ && event.xdestroywindow.window == source_)
    {
        debugOutput("XDND: the drag's source went away\n");
        watchingSource_ = false; // its selection went with it
        endDrag();
        return true;
    }
    if (event.xany.window != connection_->window)
        return watchingSource_ && event.xany.window == source_; // the source's other structure events
    if (event.type == SelectionNotify)
    {
        const XSelectionEvent answer = event.xselection;
        // Accepts only the answer to the request under way. One that comes after checkFetch gave
        // up on its type has a target other than fetchType_ and is not taken for the next type's
        // data.
        if (!fetching() || answer.selection != atoms_.selection || answer.target != fetchType_)
            return false;
        ++depth_;
        fetched(answer);
        --depth_;
        if (!connection_ && depth_ == 0)
            collectReceivers(); // deletes this; nothing of it is used after
        return true;
    }
    if (event.type != ClientMessage || !atoms_.isTargetMessage(event.xclient.message_type))
        return false;
    // A malformed message of a known type is reported as handled but not acted on, since its
    // fields are not the five longs the handlers read.
    if (event.xclient.format != 32)
        return true;
    ++depth_;
    // The handlers work on a copy, so the message stays as it was while a target runs, which may
    // process further events.
    const XClientMessageEvent message = event.xclient;
    if (message.message_type == atoms_.enter)
        onEnter(message);
    else if (message.message_type == atoms_.position)
        onPosition(message);
    else if (message.message_type == atoms_.leave)
        onLeave(message);
    else
        onDrop(message);
    --depth_;
    if (!connection_ && depth_ == 0)
        collectReceivers(); // deletes this; nothing of it is used after
    return true;
}

DropReceiver* receiverHolding(WindowHandle window)
{
    for (const auto& receiver : receivers())
        if (receiver->connection() && receiver->holds(window))
            return receiver.get();
    return nullptr;
}

// --- source --------------------------------------------------------------------------------------

// Where a drag over the desktop would land: the innermost XdndAware window under the point, and
// the window its messages go to (its proxy, when it has one).
struct DropSite
{
    ::Window window = 0;
    ::Window sendTo = 0;
    long version = 0;
};

// The source's side of one drag. offer collects the types, then run pumps events until the drag
// ends: onPointer asks the drop source what to do, moveTo follows the pointer from window to
// window, positions and statuses alternate, and a drop waits for XdndFinished. tick steps in where
// a target is silent.
class DesktopDrag : public Client
{
public:
    // The data object and the drop source are borrowed without a reference; the caller must keep
    // both alive until run has returned.
    DesktopDrag(Connection& connection, DataObject* data, DropSource* source, std::uint32_t allowed)
        : connection_(&connection), atoms_(connection.display), data_(data), source_(source), allowed_(allowed)
    {
    }

    bool offer();
    Result run(std::uint32_t& effect);

    bool handleXEvent(XEvent& event) override;
    // ending_ is left alone, so an editor closed during a drag normally gives a cancel. ended_
    // stops the pump, and the null connection keeps finish from touching the display.
    void connectionClosing() override
    {
        connection_ = nullptr;
        ended_ = true;
    }

private:
    enum class Ending
    {
        Cancel,
        Drop,
    };
    bool begin();
    void finish();
    void tick();
    void onPointer(bool escape);
    void moveTo();
    void enterSite(const DropSite& site);
    void leaveSite();
    void sendPosition();
    void requestDrop();
    void decideDrop();
    void end(Ending ending, std::uint32_t effect);
    void onStatus(const XClientMessageEvent& message);
    void onFinished(const XClientMessageEvent& message);
    void onSelectionRequest(const XSelectionRequestEvent& request);
    bool bytesOf(ClipboardFormat format, std::vector<std::uint8_t>& bytes);
    DropSite siteAt(int x, int y) const;
    long awareVersion(::Window window) const;

    Connection* connection_;
    Atoms atoms_;
    DataObject* data_;
    DropSource* source_;
    std::uint32_t allowed_;
    // Runs parallel to formats_: the type at an index is served from the format at the same index.
    // offer adds to both together and onSelectionRequest depends on it.
    std::vector<Atom> types_;
    std::vector<ClipboardFormat> formats_;

    PixelPoint point_;
    std::uint32_t keys_ = 0;
    Time time_ = CurrentTime;
    DropSite site_;
    // At most one position is unanswered at a time. Moves made meanwhile only set
    // positionPending_, and the next position carries the latest point: ten moves during one wait
    // cause one further message, not ten.
    bool waitingStatus_ = false;
    bool positionPending_ = false;
    std::uint64_t statusDeadline_ = 0;
    // The answer of the last status, with action_ as the action it named. It is reset on entering
    // or leaving a window, so one target's consent never counts for the next.
    bool accepted_ = false;
    Atom action_ = None;
    bool dropRequested_ = false;
    bool dropSent_ = false;
    std::uint64_t finishedDeadline_ = 0;
    bool ended_ = false;
    Ending ending_ = Ending::Cancel;
    std::uint32_t effect_ = kDropEffectNone;
    bool grabbedKeyboard_ = false;
};

// What the data object offers, as XDND types: the private formats by name, files as uri lists.
bool DesktopDrag::offer()
{
    FormatDescriptor descriptor;
    for (ClipboardFormat format = kFirstRegisteredFormat; format <= 0xFFFF; ++format)
    {
        const std::string name = clipboardFormatName(format);
        if (name.empty())
            break;
        descriptor.format = format;
        // Only formats the data object confirms are offered. The registered name itself becomes
        // the XDND type, so a receiver that has a format of the same name registered can find it
        // again with registeredFormatNamed.
        if (data_->queryGetData(descriptor) == kResultOk)
        {
            types_.push_back(atom(connection_->display, name.c_str()));
            formats_.push_back(format);
        }
    }
    descriptor.format = kClipboardFileDrop;
    if (data_->queryGetData(descriptor) == kResultOk)
    {
        types_.push_back(atoms_.uriList);
        formats_.push_back(kClipboardFileDrop);
    }
    return !types_.empty();
}

bool DesktopDrag::begin()
{
    Display* display = connection_->display;
    const ::Window window = connection_->window;
    time_ = connection_->lastEventTime;
    ErrorTrap trap(display);
    // An enter message has room for three types. With more, the full list has to be in the
    // property before the first enter goes out, as the target reads it from there.
    if (types_.size() > 3)
    {
        std::vector<long> list(types_.begin(), types_.end());
        xlib()->XChangeProperty(display, window, atoms_.typeList, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
    }
    xlib()->XSetSelectionOwner(display, atoms_.selection, window, time_);
    // The server ignores the request when the time is older than the last change of the owner, and
    // reports no error, so the owner is asked for. Without the selection no target could fetch the
    // data.
    if (xlib()->XGetSelectionOwner(display, atoms_.selection) != window)
    {
        debugOutput("XDND: the drag selection could not be owned\n");
        return false;
    }
    // The press that began the drag holds the pointer for us already; this keeps it after.
    const int grabbed = xlib()->XGrabPointer(display, window, False,
                                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                             GrabModeAsync, None, None, CurrentTime);
    if (grabbed != GrabSuccess)
    {
        debugOutput("XDND: the pointer could not be grabbed for a drag\n");
        return false;
    }
    // The keyboard grab may fail without ending the drag: pointer and buttons still steer it. The
    // result is kept so that finish releases only a grab that was made.
    grabbedKeyboard_ =
        xlib()->XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    int x = 0;
    int y = 0;
    unsigned state = 0;
    if (connection_->queryPointer(x, y, state))
    {
        point_ = {x, y};
        keys_ = keyStateOf(state);
    }
    return !trap.anyFailed();
}

// Undoes what begin did, and is also run after a begin that failed halfway. Each step therefore
// allows for its counterpart not having happened; ungrabbing a pointer that is not grabbed has no
// effect.
void DesktopDrag::finish()
{
    ownDrag = {};
    if (!connection_)
        return;
    Display* display = connection_->display;
    const ::Window window = connection_->window;
    leaveSite();
    ErrorTrap trap(display);
    xlib()->XUngrabPointer(display, CurrentTime);
    if (grabbedKeyboard_)
        xlib()->XUngrabKeyboard(display, CurrentTime);
    // Gives the selection up only if it is still ours, so that a program which has taken it since
    // keeps it.
    if (xlib()->XGetSelectionOwner(display, atoms_.selection) == window)
        xlib()->XSetSelectionOwner(display, atoms_.selection, None, CurrentTime);
    xlib()->XDeleteProperty(display, window, atoms_.typeList);
    connection_->removeClient(this);
    xlib()->XFlush(display);
}

Result DesktopDrag::run(std::uint32_t& effect)
{
    effect = kDropEffectNone;
    connection_->addClient(connection_->window, this);
    if (!begin())
    {
        finish();
        // The drop source hears of the end as if Escape had been pressed. Its answer is not used,
        // because the drag is over either way.
        source_->queryContinueDrag(true, 0);
        return kResultDragCancel;
    }
    // From here on our own drop targets take their keys from this drag; onPointer keeps them
    // current and finish clears them.
    ownDrag = {connection_->window, keys_};
    onPointer(false); // a drag begun without a button held ends here
    Connection* connection = connection_;
    const ::Window window = connection_->window;
    const Atoms& atoms = atoms_;
    // Runs a nested event loop. The first function is the end test and also drives the timeouts
    // through tick; the second picks the events let through: input on our window and the drag's
    // messages. Target messages and SelectionNotify are among them because a DropReceiver of ours
    // must answer when the drag is over our own editor.
    connection->pumpUntil(
        [this] {
            tick();
            return ended_;
        },
        kDragTimeoutMs,
        [window, &atoms](const XEvent& e) {
            switch (e.type)
            {
            case MotionNotify:
            case ButtonPress:
            case ButtonRelease:
            case KeyPress:
            case KeyRelease:
                return e.xany.window == window;
            case ClientMessage:
                return e.xclient.window == window &&
                       (atoms.isSourceMessage(e.xclient.message_type) || atoms.isTargetMessage(e.xclient.message_type));
            case SelectionRequest:
                return e.xselectionrequest.owner == window && e.xselectionrequest.selection == atoms.selection;
            case SelectionNotify:
                return e.xselection.requestor == window && e.xselection.selection == atoms.selection;
            default:
                return false;
            }
        });
    if (!ended_)
    {
        debugOutput("XDND: the drag took too long and was given up\n");
        end(Ending::Cancel, kDropEffectNone);
    }
    finish();
    effect = effect_;
    return ending_ == Ending::Drop ? kResultDragDrop : kResultDragCancel;
}

void DesktopDrag::tick()
{
    if (ended_ || !connection_)
        return;
    const std::uint64_t now = monotonicMilliseconds();
    // A silent target counts as one that refuses. If the pointer has moved since, it gets another
    // chance with the new position; otherwise a drop that was waiting for this answer is decided
    // now, as a cancel.
    if (waitingStatus_ && now >= statusDeadline_)
    {
        debugOutput("XDND: the target did not answer a position\n");
        waitingStatus_ = false;
        accepted_ = false;
        if (positionPending_)
            sendPosition();
        else if (dropRequested_)
            decideDrop();
    }
    // The target had the drop and may have used it, so this still ends as a drop, with the action
    // from its last status as the effect.
    if (dropSent_ && now >= finishedDeadline_)
    {
        debugOutput("XDND: the target did not finish the drop\n");
        site_ = {}; // it had the drop: no leave
        end(Ending::Drop, accepted_ ? atoms_.effectOf(action_) & allowed_ : kDropEffectNone);
    }
    // What the drag changes in the editor shows while it runs (a drop over our own window).
    if (!ended_ && connection_ && connection_->owner && connection_->owner->eventSink() &&
        !connection_->owner->pendingPaint().empty())
        connection_->owner->deliverPaint();
}

void DesktopDrag::end(Ending ending, std::uint32_t effect)
{
    // The first ending stands. A later one, such as the timeout in run, cannot replace a result
    // already reached.
    if (ended_)
        return;
    ending_ = ending;
    effect_ = ending == Ending::Drop ? effect : kDropEffectNone;
    ended_ = true;
}

void DesktopDrag::onPointer(bool escape)
{
    // Once the button's release has led to a drop request, further moves and keys are ignored; the
    // drag then waits just for the target.
    if (ended_ || dropRequested_)
        return;
    setDragInputState(point_, keys_);
    ownDrag.keys = keys_;
    // The drop source decides what the keys mean: kResultOk goes on, kResultDragDrop drops,
    // anything else cancels. The call may close the editor, hence the test of connection_ right
    // after it.
    const Result answer = source_->queryContinueDrag(escape, keys_);
    if (!connection_)
        return;
    if (answer == kResultDragDrop)
    {
        requestDrop();
        return;
    }
    if (answer != kResultOk)
    {
        leaveSite();
        end(Ending::Cancel, kDropEffectNone);
        return;
    }
    moveTo();
    // Shows the effect from the last status received. Just after entering a window that is none,
    // until its first answer reaches onStatus, which gives feedback again.
    source_->giveFeedback(site_.window && accepted_ ? atoms_.effectOf(action_) & allowed_ : kDropEffectNone);
}

void DesktopDrag::moveTo()
{
    const DropSite site = siteAt(point_.x, point_.y);
    // The old window gets its leave before the new one its enter, also when there is no new one,
    // for example over the bare desktop. Within the same window only the position is sent.
    if (site.window != site_.window)
    {
        leaveSite();
        if (site.window)
            enterSite(site);
    }
    if (!site_.window)
        return;
    if (waitingStatus_)
        positionPending_ = true;
    else
        sendPosition();
}

void DesktopDrag::enterSite(const DropSite& site)
{
    site_ = site;
    accepted_ = false;
    action_ = None;
    // Speaks the lower of the two versions: a target announcing 4 is addressed with 4, one
    // announcing 6 with 5. siteAt has already left out those below 3.
    const long version = std::min(site.version, kXdndVersion);
    long offered[3] = {None, None, None};
    for (std::size_t i = 0; i < 3 && i < types_.size(); ++i)
        offered[i] = long(types_[i]);
    // Bit 0 tells the target to read the type list property. With four types at version 5 the
    // value is 5 * 2^24 + 1, and the first three types are in the message as well.
    sendMessage(connection_->display, site_.sendTo, site_.window, atoms_.enter, long(connection_->window),
                (version << 24) | (types_.size() > 3 ? 1 : 0), offered[0], offered[1], offered[2]);
}

void DesktopDrag::leaveSite()
{
    // Nothing is sent when no window is entered. A drop that was finished or timed out clears
    // site_ itself, so finish can call this without sending a leave after the drop.
    if (!site_.window || !connection_)
        return;
    sendMessage(connection_->display, site_.sendTo, site_.window, atoms_.leave, long(connection_->window), 0, 0, 0,
                0);
    site_ = {};
    waitingStatus_ = false;
    positionPending_ = false;
    accepted_ = false;
}

void DesktopDrag::sendPosition()
{
    // Each coordinate is cut to 16 bits before packing, so a negative y cannot spill into x: x 400
    // and y -1 give 0x0190FFFF.
    const long packed = long((unsigned(point_.x) & 0xFFFF) << 16 | (unsigned(point_.y) & 0xFFFF));
    sendMessage(connection_->display, site_.sendTo, site_.window, atoms_.position, long(connection_->window), 0,
                packed, long(time_), long(atoms_.actionOf(allowed_)));
    waitingStatus_ = true;
    positionPending_ = false;
    statusDeadline_ = monotonicMilliseconds() + kStatusTimeoutMs;
}

void DesktopDrag::requestDrop()
{
    dropRequested_ = true;
    // The target answers the last position before it is told to take the drop.
    if (site_.window && positionPending_ && !waitingStatus_)
        sendPosition();
    // With a status still to come the decision is left to onStatus, or to tick when the target
    // stays silent.
    if (!waitingStatus_)
        decideDrop();
}

void DesktopDrag::decideDrop()
{
    if (site_.window && accepted_)
    {
        sendMessage(connection_->display, site_.sendTo, site_.window, atoms_.drop, long(connection_->window), 0,
                    long(time_), 0, 0);
        // The drag is not over yet: the target now fetches the data through onSelectionRequest, so
        // the pump must run on until onFinished, or until tick finds the deadline passed.
        dropSent_ = true;
        finishedDeadline_ = monotonicMilliseconds() + kFinishedTimeoutMs;
        return;
    }
    leaveSite();
    end(Ending::Cancel, kDropEffectNone);
}

void DesktopDrag::onStatus(const XClientMessageEvent& message)
{
    // Drops late answers: one from a window the pointer has left, or one that comes after the drop
    // was sent and could change the accepted action.
    if (!site_.window || dropSent_ || ::Window(message.data.l[0]) != site_.window)
        return;
    waitingStatus_ = false;
    accepted_ = (message.data.l[1] & 1) != 0;
    action_ = accepted_ ? Atom(message.data.l[4]) : None;
    // A newer position goes first, even when a drop is waiting, so that the target's consent
    // applies to the point where the button was released.
    if (positionPending_)
        sendPosition();
    else if (dropRequested_)
        decideDrop();
    if (!dropRequested_)
        source_->giveFeedback(accepted_ ? atoms_.effectOf(action_) & allowed_ : kDropEffectNone);
}

void DesktopDrag::onFinished(const XClientMessageEvent& message)
{
    if (!dropSent_ || ::Window(message.data.l[0]) != site_.window)
        return;
    // Before version 5 the message carries neither a success flag nor an action, so the drop
    // counts as taken with the action of the last status.
    const bool taken = site_.version < 5 || (message.data.l[1] & 1) != 0;
    const Atom action = site_.version >= 5 ? Atom(message.data.l[2]) : action_;
    site_ = {}; // the drop ends the target's drag: no leave
    end(Ending::Drop, taken ? atoms_.effectOf(action) & allowed_ : kDropEffectNone);
}

bool DesktopDrag::bytesOf(ClipboardFormat format, std::vector<std::uint8_t>& bytes)
{
    FormatDescriptor descriptor;
    descriptor.format = format;
    StorageMedium medium;
    if (data_->getData(descriptor, medium) != kResultOk)
        return false;
    // The reverse of DesktopDropData::getData: the file drop record becomes a uri list, which
    // other programs understand.
    if (format == kClipboardFileDrop)
    {
        FileDrop list;
        parseFileDrop(medium.bytes.data(), medium.bytes.size(), list);
        const std::string uris = uriListOfFiles(list.files);
        bytes.assign(uris.begin(), uris.end());
    }
    else
        bytes = std::move(medium.bytes);
    releaseMedium(medium);
    // Empty data is treated as a refusal, so the requestor gets a reply without a property instead
    // of an empty one.
    return !bytes.empty();
}

void DesktopDrag::onSelectionRequest(const XSelectionRequestEvent& request)
{
    Display* display = connection_->display;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    // The reply starts out as a refusal and gets a property only once the data has been written.
    // It is sent in every case, so a requestor is not left waiting.
    reply.xselection.property = None;
    reply.xselection.time = request.time;
    // Older clients may send no property; by convention the target's name then serves as the
    // property.
    const Atom property = request.property != None ? request.property : request.target;
    ErrorTrap trap(display);
    // TARGETS asks for the list of types instead of data. The answer names TARGETS itself too, as
    // selection owners are expected to do.
    if (request.target == atoms_.targets)
    {
        std::vector<long> list(types_.begin(), types_.end());
        list.push_back(long(atoms_.targets));
        xlib()->XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        reply.xselection.property = property;
    }
    else
    {
        const auto it = std::find(types_.begin(), types_.end(), request.target);
        std::vector<std::uint8_t> bytes;
        if (it != types_.end() && bytesOf(formats_[std::size_t(it - types_.begin())], bytes))
        {
            // Data goes over in a single property, never in pieces, so anything beyond one request
            // is refused. The reply's property then stays None.
            if (bytes.size() <= maxPropertyBytes(display))
            {
                xlib()->XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                                        bytes.data(), int(bytes.size()));
                reply.xselection.property = property;
            }
            else
                debugOutput("XDND: the dragged data is too large for one property; refused\n");
        }
    }
    xlib()->XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

bool DesktopDrag::handleXEvent(XEvent& event)
{
    if (!connection_)
        return false;
    if (event.xany.window != connection_->window && event.type != SelectionRequest)
        return false;
    switch (event.type)
    {
    case MotionNotify:
        // Root coordinates are used because siteAt starts at the root window and the drag leaves
        // the editor's own window.
        point_ = {event.xmotion.x_root, event.xmotion.y_root};
        keys_ = keyStateOf(event.xmotion.state);
        time_ = event.xmotion.time;
        onPointer(false);
        return true;
    case ButtonPress:
    case ButtonRelease: {
        point_ = {event.xbutton.x_root, event.xbutton.y_root};
        // The state is the one before this event.
        const std::uint32_t button = buttonKeyOf(event.xbutton.button);
        keys_ = keyStateOf(event.xbutton.state);
        // On releasing the left button the event's state still has Button1Mask set, so the bit is
        // removed; on a press it is added. Without this the drop source would see the button as
        // still held and the drag would not end.
        keys_ = event.type == ButtonPress ? (keys_ | button) : (keys_ & ~button);
        time_ = event.xbutton.time;
        onPointer(false);
        return true;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = event.xkey;
        const KeySym sym = xlib()->XLookupKeysym(&key, 0);
        keys_ = keyStateOf(event.xkey.state);
        if (const std::uint32_t modifier = modifierKeyOf(sym))
            keys_ = event.type == KeyPress ? (keys_ | modifier) : (keys_ & ~modifier);
        time_ = event.xkey.time;
        // Only the press of Escape is passed on as a cancel. Other keys still go through
        // onPointer, since pressing Control or Shift can change what the drop source or the target
        // wants.
        onPointer(event.type == KeyPress && sym == XK_Escape);
        return true;
    }
    case ClientMessage:
        if (event.xclient.format != 32)
            return false;
        // Messages meant for a target are answered with false, as the DropReceiver of the same
        // window is the one to handle them.
        if (event.xclient.message_type == atoms_.status)
            onStatus(event.xclient);
        else if (event.xclient.message_type == atoms_.finished)
            onFinished(event.xclient);
        else
            return false;
        return true;
    case SelectionRequest:
        if (event.xselectionrequest.owner != connection_->window ||
            event.xselectionrequest.selection != atoms_.selection)
            return false;
        onSelectionRequest(event.xselectionrequest);
        return true;
    default:
        return false;
    }
}

// Gives 0 when the window takes no XDND drops, which is below every version siteAt accepts. The
// caller must trap errors, as the window can vanish at any time.
long DesktopDrag::awareVersion(::Window window) const
{
    Property aware;
    if (!readProperty(connection_->display, window, atoms_.aware, XA_ATOM, 64, false, aware) ||
        aware.format != 32 || aware.items.empty())
        return 0;
    return aware.items.front();
}

// Walks from the root window down through the children under the point and remembers the last one
// that announces XDND, which is the innermost. A toplevel that is aware is thus found even when
// the pointer is over a child that is not.
DropSite DesktopDrag::siteAt(int x, int y) const
{
    Display* display = connection_->display;
    const ::Window root = DefaultRootWindow(display);
    DropSite found;
    ErrorTrap trap(display); // windows come and go while we look
    ::Window current = root;
    for (int depth = 0; depth < kMaxTreeDepth && current; ++depth)
    {
        ::Window proxy = 0;
        Property proxyProperty;
        if (readProperty(display, current, atoms_.proxy, XA_WINDOW, 64, false, proxyProperty) &&
            proxyProperty.format == 32 && !proxyProperty.items.empty())
        {
            // A proxy counts only when it names itself.
            const ::Window named = ::Window(proxyProperty.items.front());
            Property own;
            // A proxy property can outlive the window it names. The named window must carry the
            // same property pointing to itself, or the entry is ignored and the window is asked
            // directly.
            if (named && readProperty(display, named, atoms_.proxy, XA_WINDOW, 64, false, own) && own.format == 32 &&
                !own.items.empty() && ::Window(own.items.front()) == named)
                proxy = named;
        }
        const long version = awareVersion(proxy ? proxy : current);
        if (version >= kOldestXdndVersion)
            found = {current, proxy ? proxy : current, version};
        int childX = 0;
        int childY = 0;
        ::Window child = 0;
        // The source coordinates are relative to the root in every round; only the window they are
        // translated to changes. The call reports which child contains the point, and no child
        // ends the walk.
        if (!xlib()->XTranslateCoordinates(display, root, current, x, y, &childX, &childY, &child))
            break;
        current = child;
    }
    // If a window vanished during the walk the result could be wrong, so it counts as no site. The
    // next pointer event looks again.
    if (trap.anyFailed())
        return {};
    return found;
}

// run handles events while it waits, so a second drag could be started from inside the first;
// runDesktopDrag cancels it with the help of this flag.
bool desktopDragRunning = false;
} // namespace

void desktopDropTargetAdded(Window& window)
{
    Connection* connection = connectionOf(&window);
    if (!connection || !connection->display)
        return;
    // Receivers of closed connections go first, so the search below meets none that can still be
    // deleted. One receiver serves all drop windows of a connection, because XDND messages come to
    // its X window.
    collectReceivers();
    for (const auto& receiver : receivers())
        if (receiver->connection() == connection)
        {
            receiver->add(window.handle());
            return;
        }
    receivers().push_back(std::make_unique<DropReceiver>(*connection));
    receivers().back()->add(window.handle());
    // Other programs see XdndAware only once the request has reached the server.
    xlib()->XFlush(connection->display);
}

void desktopDropTargetRemoved(WindowHandle window)
{
    if (DropReceiver* receiver = receiverHolding(window))
    {
        // Fetched beforehand, because removing the last window clears the receiver's connection
        // while the property's deletion still has to be flushed.
        Display* display = receiver->display();
        receiver->remove(window);
        if (display)
            xlib()->XFlush(display);
    }
    collectReceivers();
}

bool runDesktopDrag(DataObject* data, DropSource* source, std::uint32_t allowedEffects, std::uint32_t& effect,
                    Result& result)
{
    effect = kDropEffectNone;
    // The editor the drag began in holds the mouse; without one any open editor will do.
    Window* holder = Window::captureWindow();
    if (!holder)
        holder = Window::focusedWindow();
    Connection* connection = holder ? connectionOf(holder) : latestConnection();
    // False means that no drag was run here and result was not set. From here on the answer is
    // true, and result tells how the drag went, even if it was cancelled at once.
    if (!connection || !connection->display || !data || !source)
        return false;
    if (desktopDragRunning)
    {
        source->queryContinueDrag(true, 0);
        result = kResultDragCancel;
        return true;
    }
    desktopDragRunning = true;
    DesktopDrag drag(*connection, data, source, allowedEffects);
    if (!drag.offer())
    {
        debugOutput("XDND: the drag offers nothing the desktop can take\n");
        source->queryContinueDrag(true, 0);
        result = kResultDragCancel;
    }
    else
        result = drag.run(effect);
    desktopDragRunning = false;
    return true;
}
} // namespace QZ_Platform::X11
