// Dialogs on a real display.
#include "QZ_PlatformX11Dialog.h"

#include "QZ_Platform.h"
#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformDesktopText.h"
#include "QZ_PlatformSurfacePainter.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Connection.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QZ_Platform::X11
{
namespace
{
// A Windows edit holds this many characters unless told otherwise.
constexpr std::size_t kMaxEditChars = 32767;
// The line break the edits store, as Windows edits do (the Enter Text buffer converts it back).
constexpr std::string_view kLineBreak = "\r\n";

constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kPad = 3;
constexpr int kMinButtonWidth = 72;

constexpr Rgba kFace{240, 240, 240, 255};
constexpr Rgba kInk{0, 0, 0, 255};
constexpr Rgba kBorder{122, 122, 122, 255};
constexpr Rgba kAccent{0, 120, 215, 255};
constexpr Rgba kEditBack{255, 255, 255, 255};
constexpr Rgba kSelection{153, 201, 239, 255};
constexpr Rgba kButtonFace{225, 225, 225, 255};
constexpr Rgba kButtonDown{204, 228, 247, 255};

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            ButtonMotionMask | StructureNotifyMask | FocusChangeMask;

bool isButton(DialogItemKind kind)
{
    return kind == DialogItemKind::Button || kind == DialogItemKind::DefaultButton;
}

bool isEdit(DialogItemKind kind)
{
    return kind == DialogItemKind::Edit || kind == DialogItemKind::MultiLineEdit;
}

// Controls never enter an edit as text. Characters Windows-1252 lacks are dropped rather than
// stored as '?': a '?' would put a character the user never typed into a name or file name.
void appendAnsi(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint > 0xFFFF)
        return;
    const char c = wideCharToAnsi(char16_t(codePoint));
    if (c == '?' && codePoint != '?')
        return;
    out.push_back(c);
}

// What an input method hands over; malformed bytes are skipped.
std::string typedFromUtf8(const char* bytes, std::size_t length)
{
    std::string out;
    decodeUtf8(std::string_view(bytes, length), [&](char32_t c) {
        if (c != kMalformedUtf8)
            appendAnsi(out, std::uint32_t(c));
    });
    return out;
}

// What XLookupString hands over without an input method: Latin-1.
std::string typedFromLatin1(const char* bytes, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        appendAnsi(out, static_cast<unsigned char>(bytes[i]));
    return out;
}

// Length of the line break at p: "\r\n", or a lone '\r' or '\n' a program put there; 0 for none.
std::size_t breakAt(const std::string& text, std::size_t p)
{
    if (p >= text.size())
        return 0;
    if (text[p] == '\r')
        return p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
    return text[p] == '\n' ? 1 : 0;
}

// The caret never stops inside "\r\n".
std::size_t previousPosition(const std::string& text, std::size_t p)
{
    if (p == 0)
        return 0;
    if (p >= 2 && text[p - 2] == '\r' && text[p - 1] == '\n')
        return p - 2;
    return p - 1;
}

std::size_t nextPosition(const std::string& text, std::size_t p)
{
    if (p >= text.size())
        return text.size();
    return p + std::max<std::size_t>(breakAt(text, p), 1);
}

// Text from the clipboard as the edit keeps it: one line for a single-line edit, "\r\n" breaks
// for a multi-line one, no other controls.
std::string pastable(const std::string& text, bool multiLine)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();)
    {
        if (const std::size_t n = breakAt(text, i))
        {
            if (!multiLine)
                break;
            out += kLineBreak;
            i += n;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        if (c >= 0x20 && c != 0x7F)
            out.push_back(char(c));
    }
    return out;
}

// Whether a one-line edit's paste loses more than the one line break a copied line ends in: a
// tab or other control character, or a line break with anything after it (a second one too).
bool pasteLosesText(const std::string& text)
{
    std::size_t end = text.size();
    if (end >= 2 && text[end - 2] == '\r' && text[end - 1] == '\n')
        end -= 2;
    else if (end >= 1 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    for (std::size_t i = 0; i < end; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The text in lines narrower than width, broken at spaces; a word wider than that stands on
// a line of its own (and does not fit).
std::vector<std::string> wrapText(std::string_view text, int width, SurfacePainter& painter)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t p = 0; p <= text.size();)
    {
        const std::size_t end = std::min(text.find(' ', p), text.size());
        const std::string_view word = text.substr(p, end - p);
        std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        if (!line.empty() && painter.textWidth(longer) >= width)
        {
            lines.push_back(std::move(line));
            line = std::string(word);
        }
        else
            line = std::move(longer);
        p = end + 1;
    }
    lines.push_back(std::move(line));
    return lines;
}

bool fitsIn(const std::vector<std::string>& lines, int maxLines, int width, SurfacePainter& painter)
{
    return int(lines.size()) <= std::max(maxLines, 1) &&
           std::all_of(lines.begin(), lines.end(), [&](const std::string& l) { return painter.textWidth(l) < width; });
}

// The narrowest width from least up in which the text fits its lines.
int widthForText(const DialogItemTemplate& item, int least, SurfacePainter& painter)
{
    const auto fits = [&](int width) {
        return fitsIn(wrapText(item.text, width, painter), item.lines, width, painter);
    };
    if (fits(least))
        return least;
    int high = std::max(least, painter.textWidth(item.text)) + 1;
    while (!fits(high) && high < (1 << 16))
        high *= 2;
    int low = least + 1;
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (fits(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

struct Line
{
    std::size_t start;
    std::size_t end; // without its break
};

struct Slot
{
    int id;
    DialogItemKind kind;
    std::vector<std::string> lines; // a text's lines, a button's text
    PixelRect box;
    std::size_t caret = 0;
    std::size_t anchor = 0;
    std::size_t scroll = 0;    // first character shown (single-line edits)
    std::size_t firstLine = 0; // first line shown (multi-line edits)
    std::string known;         // the text as this view last saw it
};

// One dialog's window. The dialog owns it through its view pointer; dialogClosed ends it, at
// once, or when the event it is handling returns (the procedure may close the dialog from
// inside a button press that this view's event handler made).
class DesktopDialog final : public DialogView, public Client
{
public:
    DesktopDialog(Dialog& dialog, Connection& connection) : dialog_(&dialog), connection_(&connection) {}
    ~DesktopDialog() override
    {
        *self_ = nullptr;
        destroyWindow();
    }

    bool create();
    ::Window window() const { return window_; }

    void itemTextChanged(int id) override;
    void focusChanged() override;
    void positionChanged() override;
    void dialogClosed() override;

    bool handleXEvent(XEvent& event) override;
    void connectionClosing() override;

private:
    SurfacePainter& painter();
    void layout(SurfacePainter& painter);
    PixelPoint placement() const;
    void setHints();
    void openInputMethod();
    void takeFocus();
    // A modal dialog that a shown owner covers (a host that hid its window and shows it again)
    // comes back above it.
    void keepAboveOwner();
    void giveFocusBack();
    void destroyWindow();

    void handle(XEvent& event);
    bool holdEditorInput(const XEvent& event);
    void keyPressed(XKeyEvent& event);
    void editKey(Slot& slot, KeySym sym, bool shift, bool control, const std::string& typed);
    // Another program's text comes through the run loop: it goes into that edit when it comes,
    // unless a later paste asked again or the dialog closed.
    void paste(Slot& slot);
    void mousePressed(const XButtonEvent& event);
    void mouseMoved(const XMotionEvent& event);
    void mouseReleased(const XButtonEvent& event);
    void press(int id);
    int slotAt(int x, int y) const;
    int defaultButton() const;
    void moveFocus(int direction);
    void setFocus(int index);
    void selectAll(Slot& slot);

    std::string textOf(const Slot& slot) const;
    void store(Slot& slot, std::string text);
    void replaceSelection(Slot& slot, std::string_view insert);
    void moveCaret(Slot& slot, std::size_t to, bool select);
    PixelRect textArea(const Slot& slot) const;
    std::vector<Line> linesOf(const Slot& slot, const std::string& text, SurfacePainter& painter) const;
    static std::size_t lineOf(const std::vector<Line>& lines, std::size_t p);
    std::size_t positionAt(const std::string& text, std::size_t from, std::size_t to, int x,
                           SurfacePainter& painter) const;
    std::size_t hit(Slot& slot, int x, int y);
    void keepCaretVisible(Slot& slot, const std::string& text, const std::vector<Line>& lines,
                          SurfacePainter& painter);

    void paint();
    void paintEdit(Slot& slot, bool focused, SurfacePainter& painter);
    void paintButton(const Slot& slot, bool focused, SurfacePainter& painter);
    static void frame(SurfacePainter& painter, const PixelRect& box, int thickness, Rgba colour);

    Dialog* dialog_;
    Connection* connection_;
    ::Window window_ = 0;
    XIM inputMethod_ = nullptr;
    XIC inputContext_ = nullptr;
    ::Window previousFocus_ = 0;
    Atom protocols_ = 0;
    Atom deleteWindow_ = 0;
    std::vector<Slot> slots_;
    int width_ = 0;
    int height_ = 0;
    int lineHeight_ = 14;
    int focus_ = -1;
    int pressed_ = -1;  // the button the mouse went down on
    int dragging_ = -1; // the edit the mouse selects in
    int depth_ = 0;     // nested event handlers running
    bool closed_ = false;
    bool writing_ = false; // the view itself changes the dialog
    // A paste answered later finds this view through it while the view lives.
    std::shared_ptr<DesktopDialog*> self_ = std::make_shared<DesktopDialog*>(this);
    unsigned pastes_ = 0;
};

// --- opening and closing ------------------------------------------------------------------------

SurfacePainter& DesktopDialog::painter()
{
    if (dialog_ && dialog_->parent())
        return dialog_->parent()->surfacePainter();
    static PlainSurfacePainter plain;
    return plain;
}

bool DesktopDialog::create()
{
    if (!connection_->canPut)
    {
        debugOutput("X11 dialog: the editor's visual cannot show pictures; not shown\n");
        return false;
    }
    Display* display = connection_->display;
    layout(painter());
    const PixelPoint at = placement();
    window_ = connection_->createPopup(at.x, at.y, width_, height_, kEventMask, false);
    if (!window_)
    {
        debugOutput("X11 dialog: the window could not be made\n");
        return false;
    }
    ErrorTrap trap(display);
    ::Window focus = 0;
    int revert = 0;
    xlib()->XGetInputFocus(display, &focus, &revert);
    previousFocus_ = focus;
    setHints();
    openInputMethod();
    connection_->addClient(window_, this);
    // A modal dialog keeps the editor's input from it, as a disabled owner window would.
    if (dialog_->modal())
        connection_->addClient(connection_->window, this);
    xlib()->XMapRaised(display, window_);
    if (trap.anyFailed())
        debugOutput("X11 dialog: a window property could not be set\n");
    // The procedure may have chosen the edit to type into.
    const int wanted = dialog_->focusedItem();
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].id == wanted && wanted != -1 && (isEdit(slots_[i].kind) || isButton(slots_[i].kind)))
            focus_ = int(i);
    if (focus_ < 0)
        moveFocus(1);
    for (Slot& slot : slots_)
        if (isEdit(slot.kind))
        {
            slot.known = textOf(slot);
            slot.caret = slot.anchor = slot.known.size();
        }
    // The edit the dialog opens in has its text selected, so that typing replaces it.
    if (focus_ >= 0 && isEdit(slots_[std::size_t(focus_)].kind))
        slots_[std::size_t(focus_)].anchor = 0;
    return true;
}

void DesktopDialog::layout(SurfacePainter& painter)
{
    const DesktopDialogLayout shape = layoutDesktopDialog(dialog_->dialogTemplate(), painter);
    width_ = shape.width;
    height_ = shape.height;
    lineHeight_ = shape.lineHeight;
    for (const DesktopDialogItem& item : shape.items)
        slots_.push_back({item.id, item.kind, item.lines, item.box, 0, 0, 0, 0, {}});
    // A text the program changed before the dialog showed.
    for (Slot& slot : slots_)
        if (slot.kind == DialogItemKind::Text && slot.id != -1 && dialog_->hasItem(slot.id))
            slot.lines = wrapText(dialog_->itemText(slot.id), slot.box.width, painter);
}

PixelPoint DesktopDialog::placement() const
{
    // Where the procedure put it, kept on the screen.
    const PixelRect screen = connection_->screenArea();
    const PixelPoint at = dialog_ ? dialog_->position() : PixelPoint{};
    return {std::clamp(at.x, screen.x, std::max(screen.x, screen.x + screen.width - width_)),
            std::clamp(at.y, screen.y, std::max(screen.y, screen.y + screen.height - height_))};
}

void DesktopDialog::setHints()
{
    Display* display = connection_->display;
    const std::string caption = dialog_->caption();
    xlib()->XStoreName(display, window_, caption.c_str());
    xlib()->XChangeProperty(display, window_, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(caption.data()),
                            int(caption.size()));
    protocols_ = atom(display, "WM_PROTOCOLS");
    deleteWindow_ = atom(display, "WM_DELETE_WINDOW");
    xlib()->XSetWMProtocols(display, window_, &deleteWindow_, 1);
    const long dialogType = long(atom(display, "_NET_WM_WINDOW_TYPE_DIALOG"));
    xlib()->XChangeProperty(display, window_, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&dialogType), 1);
    // WM_NORMAL_HINTS as XSizeHints lays it out: placed by the program, one fixed size.
    const PixelPoint at = placement();
    long sizeHints[18] = {};
    sizeHints[0] = USPosition | PPosition | PMinSize | PMaxSize;
    sizeHints[1] = at.x;
    sizeHints[2] = at.y;
    sizeHints[3] = sizeHints[5] = sizeHints[7] = width_;
    sizeHints[4] = sizeHints[6] = sizeHints[8] = height_;
    xlib()->XChangeProperty(display, window_, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(sizeHints), 18);
    // WM_HINTS: the dialog takes keyboard focus when the window manager offers it.
    long wmHints[9] = {};
    wmHints[0] = InputHint;
    wmHints[1] = True;
    xlib()->XChangeProperty(display, window_, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(wmHints), 9);
}

void DesktopDialog::openInputMethod()
{
    // XMODIFIERS names the user's input method; Xlib reads it only when asked to. Without one
    // (none runs, or the locale has none) keys are looked up plainly.
    xlib()->XSetLocaleModifiers("");
    inputMethod_ = xlib()->XOpenIM(connection_->display, nullptr, nullptr, nullptr);
    if (!inputMethod_)
    {
        debugOutput("X11 dialog: no input method opens; keys are looked up plainly\n");
        return;
    }
    inputContext_ = xlib()->XCreateIC(inputMethod_, XNInputStyle, long(XIMPreeditNothing | XIMStatusNothing),
                                      XNClientWindow, window_, XNFocusWindow, window_, nullptr);
    if (!inputContext_)
    {
        xlib()->XCloseIM(inputMethod_);
        inputMethod_ = nullptr;
    }
}

bool viewable(Display* display, ::Window window)
{
    if (window == None || window == PointerRoot)
        return false;
    ErrorTrap trap(display);
    XWindowAttributes info{};
    return xlib()->XGetWindowAttributes(display, window, &info) && !trap.anyFailed() &&
           info.map_state == IsViewable;
}

void DesktopDialog::takeFocus()
{
    // Focus can only go to a window that is viewable.
    if (!window_ || !viewable(connection_->display, window_))
        return;
    ErrorTrap trap(connection_->display);
    xlib()->XSetInputFocus(connection_->display, window_, RevertToParent, CurrentTime);
    xlib()->XFlush(connection_->display);
}

namespace
{
// The child of the root that holds the window (a window manager's frame, or the window itself).
::Window rootChildOf(Display* display, ::Window window)
{
    ::Window current = window;
    for (int depth = 0; current && depth < 64; ++depth)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!xlib()->XQueryTree(display, current, &root, &parent, &children, &count))
            return 0;
        if (children)
            xlib()->XFree(children);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
    return 0;
}

// Whether `upper` is stacked above `lower`, both children of the root.
bool stackedAbove(Display* display, ::Window upper, ::Window lower)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!xlib()->XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return true;
    int upperAt = -1;
    int lowerAt = -1;
    for (unsigned i = 0; i < count; ++i)
    {
        if (children[i] == upper)
            upperAt = int(i);
        if (children[i] == lower)
            lowerAt = int(i);
    }
    if (children)
        xlib()->XFree(children);
    // Bottom first: an unknown one counts as in its place.
    return upperAt < 0 || lowerAt < 0 || upperAt > lowerAt;
}
} // namespace

void DesktopDialog::keepAboveOwner()
{
    if (!window_ || !dialog_ || !dialog_->modal() || !viewable(connection_->display, window_))
        return;
    Display* display = connection_->display;
    ErrorTrap trap(display);
    const ::Window owner = connection_->topLevel();
    const ::Window ownerFrame = owner ? rootChildOf(display, owner) : 0;
    const ::Window ownFrame = rootChildOf(display, window_);
    if (!ownerFrame || !ownFrame || stackedAbove(display, ownFrame, ownerFrame))
        return;
    // A window manager that let go of the owner while it was hidden forgot that the dialog
    // belongs to it: told again, it keeps the dialog above the owner from now on.
    xlib()->XSetTransientForHint(display, window_, owner);
    xlib()->XRaiseWindow(display, window_);
    takeFocus();
    xlib()->XFlush(display);
}

void DesktopDialog::giveFocusBack()
{
    Display* display = connection_->display;
    ::Window focus = 0;
    int revert = 0;
    xlib()->XGetInputFocus(display, &focus, &revert);
    // The user went elsewhere meanwhile: leave focus where it is.
    if (focus != window_)
        return;
    // Back to the window that had it, but never to the editor's own: keys there would miss the
    // host's window (and the editor's window goes when its connection closes).
    const ::Window target = previousFocus_;
    if (target != window_ && target != connection_->window && viewable(display, target))
    {
        ErrorTrap trap(display);
        xlib()->XSetInputFocus(display, target, RevertToParent, CurrentTime);
        return;
    }
    // Else to the host's window, never to a window manager's frame.
    connection_->activateTopLevel(window_);
}

void DesktopDialog::destroyWindow()
{
    if (!connection_ || !window_)
    {
        window_ = 0;
        return;
    }
    Display* display = connection_->display;
    ErrorTrap trap(display);
    if (inputContext_)
        xlib()->XDestroyIC(inputContext_);
    if (inputMethod_)
        xlib()->XCloseIM(inputMethod_);
    inputContext_ = nullptr;
    inputMethod_ = nullptr;
    giveFocusBack();
    connection_->removeClient(this);
    xlib()->XDestroyWindow(display, window_);
    window_ = 0;
    trap.anyFailed(); // waits until the server has let go of the window
}

void DesktopDialog::dialogClosed()
{
    dialog_ = nullptr;
    destroyWindow();
    closed_ = true;
    if (depth_ == 0)
        delete this;
}

void DesktopDialog::connectionClosing()
{
    destroyWindow();
    connection_ = nullptr;
}

// --- what the program changes ------------------------------------------------------------------

void DesktopDialog::itemTextChanged(int id)
{
    if (writing_)
        return;
    for (std::size_t i = 0; i < slots_.size(); ++i)
    {
        Slot& slot = slots_[i];
        // A text the program changes (the reason a name was refused) wraps in its box.
        if (slot.id == id && slot.kind == DialogItemKind::Text && dialog_)
            slot.lines = wrapText(textOf(slot), slot.box.width, painter());
        if (slot.id != id || !isEdit(slot.kind))
            continue;
        // Text put into the edit that has focus with its whole text selected (as the dialog
        // gave it focus) is selected too: typing replaces the proposal.
        const bool wholeSelected = int(i) == focus_ && std::min(slot.caret, slot.anchor) == 0 &&
                                   std::max(slot.caret, slot.anchor) >= slot.known.size();
        slot.known = textOf(slot);
        slot.caret = slot.anchor = slot.known.size();
        if (wholeSelected)
            slot.anchor = 0;
        slot.scroll = 0;
        slot.firstLine = 0;
    }
    paint();
}

void DesktopDialog::focusChanged()
{
    if (writing_ || !dialog_)
        return;
    // An edit the program focuses has its text selected, also when it had the focus already.
    const int wanted = dialog_->focusedItem();
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].id == wanted && (isEdit(slots_[i].kind) || isButton(slots_[i].kind)))
        {
            focus_ = int(i);
            if (isEdit(slots_[i].kind))
                selectAll(slots_[i]);
        }
    paint();
}

void DesktopDialog::positionChanged()
{
    if (!window_)
        return;
    const PixelPoint at = placement();
    xlib()->XMoveWindow(connection_->display, window_, at.x, at.y);
    xlib()->XFlush(connection_->display);
}

// --- events -------------------------------------------------------------------------------------

bool DesktopDialog::handleXEvent(XEvent& event)
{
    if (event.xany.window != window_)
        return holdEditorInput(event);
    ++depth_;
    handle(event);
    --depth_;
    if (closed_ && depth_ == 0)
        delete this;
    return true;
}

void DesktopDialog::handle(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        if (event.xexpose.count == 0)
            paint();
        break;
    case MapNotify:
        takeFocus();
        break;
    case FocusIn:
        if (inputContext_)
            xlib()->XSetICFocus(inputContext_);
        break;
    case FocusOut:
        if (inputContext_)
            xlib()->XUnsetICFocus(inputContext_);
        break;
    case KeyPress:
        keyPressed(event.xkey);
        break;
    case ButtonPress:
        mousePressed(event.xbutton);
        break;
    case MotionNotify:
        mouseMoved(event.xmotion);
        break;
    case ButtonRelease:
        mouseReleased(event.xbutton);
        break;
    case ClientMessage:
        // The window manager's close button.
        if (event.xclient.message_type == protocols_ && event.xclient.format == 32 &&
            Atom(event.xclient.data.l[0]) == deleteWindow_)
            press(kDialogItemCancel);
        break;
    default:
        break;
    }
}

// The editor's events while a modal dialog is up: what the user does there is dropped (a press
// brings the dialog forward); a release and a leave still come, so nothing stays held or lit.
bool DesktopDialog::holdEditorInput(const XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        // The editor uncovered: shown again by its host, whose window may now lie over the
        // dialog, so that a click meant for it would land in the editor.
        if (event.xexpose.count == 0)
            keepAboveOwner();
        return false;
    case ButtonPress:
        if (window_)
        {
            xlib()->XRaiseWindow(connection_->display, window_);
            takeFocus();
        }
        return true;
    case KeyPress:
    case KeyRelease:
    case MotionNotify:
    case EnterNotify:
        return true;
    default:
        return false;
    }
}

void DesktopDialog::press(int id)
{
    // The procedure may close the dialog in here; this view then lives until its event returns.
    if (dialog_ && dialog_->hasItem(id))
        Dialogs::press(dialog_, id);
}

int DesktopDialog::defaultButton() const
{
    for (const Slot& slot : slots_)
        if (slot.kind == DialogItemKind::DefaultButton)
            return slot.id;
    return kDialogItemOk;
}

void DesktopDialog::moveFocus(int direction)
{
    // Edits and buttons take focus, in tab order, round the end.
    const int n = int(slots_.size());
    const int start = focus_ >= 0 ? focus_ : (direction > 0 ? n - 1 : 0);
    for (int k = 1; k <= n; ++k)
    {
        const int i = ((start + direction * k) % n + n) % n;
        Slot& slot = slots_[std::size_t(i)];
        if (isEdit(slot.kind) || isButton(slot.kind))
        {
            // As on every desktop, Tab into an edit selects its text.
            if (isEdit(slot.kind))
                selectAll(slot);
            setFocus(i);
            return;
        }
    }
}

void DesktopDialog::selectAll(Slot& slot)
{
    slot.anchor = 0;
    slot.caret = textOf(slot).size();
}

void DesktopDialog::setFocus(int index)
{
    focus_ = index;
    if (dialog_)
    {
        writing_ = true;
        dialog_->focusItem(slots_[std::size_t(index)].id);
        writing_ = false;
    }
    paint();
}

void DesktopDialog::keyPressed(XKeyEvent& event)
{
    char bytes[64];
    KeySym sym = NoSymbol;
    std::string typed;
    if (inputContext_)
    {
        Status status = 0;
        const int n = xlib()->Xutf8LookupString(inputContext_, &event, bytes, int(sizeof bytes), &sym, &status);
        if (status == XBufferOverflow)
            debugOutput("X11 dialog: the input method sent more text than one key gives; ignored\n");
        if (status == XLookupChars)
            sym = NoSymbol;
        if ((status == XLookupChars || status == XLookupBoth) && n > 0)
            typed = typedFromUtf8(bytes, std::min(std::size_t(n), sizeof bytes));
    }
    else
    {
        const int n = xlib()->XLookupString(&event, bytes, int(sizeof bytes), &sym, nullptr);
        if (n > 0)
            typed = typedFromLatin1(bytes, std::min(std::size_t(n), sizeof bytes));
        // Keysyms of Unicode characters that Latin-1 lacks (the euro sign, for one).
        if (typed.empty() && sym >= 0x1000100 && sym <= 0x110FFFF)
            appendAnsi(typed, std::uint32_t(sym - 0x1000000));
    }
    const bool shift = (event.state & ShiftMask) != 0;
    const bool control = (event.state & ControlMask) != 0;
    Slot* focused = focus_ >= 0 ? &slots_[std::size_t(focus_)] : nullptr;
    switch (sym)
    {
    case XK_Tab:
    case XK_ISO_Left_Tab:
        moveFocus(shift || sym == XK_ISO_Left_Tab ? -1 : 1);
        return;
    case XK_Escape:
        press(kDialogItemCancel);
        return;
    case XK_Return:
    case XK_KP_Enter:
        if (focused && focused->kind == DialogItemKind::MultiLineEdit)
            replaceSelection(*focused, kLineBreak);
        else
            press(focused && isButton(focused->kind) ? focused->id : defaultButton());
        return;
    default:
        break;
    }
    if (!focused)
        return;
    if (isButton(focused->kind))
    {
        if (sym == XK_space)
            press(focused->id);
        return;
    }
    if (isEdit(focused->kind))
        editKey(*focused, sym, shift, control, typed);
}

void DesktopDialog::paste(Slot& slot)
{
    const std::size_t index = std::size_t(&slot - slots_.data());
    const unsigned serial = ++pastes_;
    const std::weak_ptr<DesktopDialog*> view = self_;
    Clipboard::getTextLater([view, index, serial](std::string text) {
        const std::shared_ptr<DesktopDialog*> alive = view.lock();
        DesktopDialog* self = alive ? *alive : nullptr;
        if (!self || !self->dialog_ || serial != self->pastes_ || index >= self->slots_.size())
            return;
        const bool multiLine = self->slots_[index].kind == DialogItemKind::MultiLineEdit;
        // The procedure may refuse what one line would lose, rather than the edit drop it.
        if (!multiLine && pasteLosesText(text) && self->dialog_->refusesPaste(self->slots_[index].id, text))
            return;
        self->replaceSelection(self->slots_[index], pastable(text, multiLine));
    });
}

void DesktopDialog::editKey(Slot& slot, KeySym sym, bool shift, bool control, const std::string& typed)
{
    const std::string text = textOf(slot);
    const std::size_t low = std::min(slot.caret, slot.anchor);
    const std::size_t high = std::max(slot.caret, slot.anchor);
    if (control)
    {
        switch (sym)
        {
        case XK_a:
        case XK_A:
            slot.anchor = 0;
            moveCaret(slot, text.size(), true);
            return;
        case XK_c:
        case XK_C:
        case XK_x:
        case XK_X:
            if (high > low)
            {
                Clipboard::setText(std::string_view(text).substr(low, high - low));
                if (sym == XK_x || sym == XK_X)
                    replaceSelection(slot, {});
            }
            return;
        case XK_v:
        case XK_V:
            paste(slot);
            return;
        case XK_Home:
            moveCaret(slot, 0, shift);
            return;
        case XK_End:
            moveCaret(slot, text.size(), shift);
            return;
        default:
            return;
        }
    }
    SurfacePainter& p = painter();
    switch (sym)
    {
    case XK_BackSpace:
    case XK_Delete:
        if (high == low)
            slot.anchor = sym == XK_BackSpace ? previousPosition(text, slot.caret) : nextPosition(text, slot.caret);
        replaceSelection(slot, {});
        return;
    case XK_Left:
        moveCaret(slot, high > low && !shift ? low : previousPosition(text, slot.caret), shift);
        return;
    case XK_Right:
        moveCaret(slot, high > low && !shift ? high : nextPosition(text, slot.caret), shift);
        return;
    case XK_Home:
    case XK_End: {
        const std::vector<Line> lines = linesOf(slot, text, p);
        const Line& line = lines[lineOf(lines, slot.caret)];
        moveCaret(slot, sym == XK_Home ? line.start : line.end, shift);
        return;
    }
    case XK_Up:
    case XK_Down: {
        if (slot.kind != DialogItemKind::MultiLineEdit)
            return;
        const std::vector<Line> lines = linesOf(slot, text, p);
        const std::size_t at = lineOf(lines, slot.caret);
        if ((sym == XK_Up && at == 0) || (sym == XK_Down && at + 1 >= lines.size()))
            return;
        const Line& from = lines[at];
        const Line& to = lines[sym == XK_Up ? at - 1 : at + 1];
        const int x = p.textWidth(std::string_view(text).substr(from.start, slot.caret - from.start));
        moveCaret(slot, positionAt(text, to.start, to.end, x, p), shift);
        return;
    }
    default:
        if (!typed.empty())
            replaceSelection(slot, typed);
        return;
    }
}

int DesktopDialog::slotAt(int x, int y) const
{
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if ((isEdit(slots_[i].kind) || isButton(slots_[i].kind)) && slots_[i].box.contains(x, y))
            return int(i);
    return -1;
}

void DesktopDialog::mousePressed(const XButtonEvent& event)
{
    if (event.button != Button1)
        return;
    takeFocus();
    const int i = slotAt(event.x, event.y);
    if (i < 0)
        return;
    Slot& slot = slots_[std::size_t(i)];
    if (isButton(slot.kind))
    {
        pressed_ = i;
        setFocus(i);
        return;
    }
    const std::size_t p = hit(slot, event.x, event.y);
    dragging_ = i;
    setFocus(i);
    moveCaret(slot, p, (event.state & ShiftMask) != 0);
}

void DesktopDialog::mouseMoved(const XMotionEvent& event)
{
    if (dragging_ < 0 || !(event.state & Button1Mask))
        return;
    Slot& slot = slots_[std::size_t(dragging_)];
    moveCaret(slot, hit(slot, event.x, event.y), true);
}

void DesktopDialog::mouseReleased(const XButtonEvent& event)
{
    if (event.button != Button1)
        return;
    dragging_ = -1;
    const int i = pressed_;
    pressed_ = -1;
    if (i < 0)
        return;
    paint();
    // A button is pressed when the mouse goes up over it, as on Windows.
    if (slots_[std::size_t(i)].box.contains(event.x, event.y))
        press(slots_[std::size_t(i)].id);
}

// --- edits --------------------------------------------------------------------------------------

std::string DesktopDialog::textOf(const Slot& slot) const
{
    return dialog_ ? dialog_->itemText(slot.id) : slot.known;
}

void DesktopDialog::store(Slot& slot, std::string text)
{
    slot.known = text;
    // The procedure reads what the user typed from the dialog, and hears that it changed.
    if (dialog_)
        dialog_->takeEdit(slot.id, text);
}

void DesktopDialog::replaceSelection(Slot& slot, std::string_view insert)
{
    std::string text = textOf(slot);
    const std::size_t low = std::min({slot.caret, slot.anchor, text.size()});
    const std::size_t high = std::min(std::max(slot.caret, slot.anchor), text.size());
    const std::size_t room = kMaxEditChars - std::min(kMaxEditChars, text.size() - (high - low));
    if (insert.size() > room)
    {
        insert = insert.substr(0, room);
        if (!insert.empty() && insert.back() == '\r')
            insert.remove_suffix(1);
    }
    text.replace(low, high - low, insert);
    slot.caret = slot.anchor = low + insert.size();
    store(slot, std::move(text));
    paint();
}

void DesktopDialog::moveCaret(Slot& slot, std::size_t to, bool select)
{
    slot.caret = std::min(to, textOf(slot).size());
    if (!select)
        slot.anchor = slot.caret;
    paint();
}

PixelRect DesktopDialog::textArea(const Slot& slot) const
{
    return {slot.box.x + kPad + 1, slot.box.y + kPad + 1, slot.box.width - 2 * kPad - 2,
            slot.box.height - 2 * kPad - 2};
}

std::vector<Line> DesktopDialog::linesOf(const Slot& slot, const std::string& text, SurfacePainter& painter) const
{
    if (slot.kind != DialogItemKind::MultiLineEdit)
        return {{0, text.size()}};
    // Lines break at their breaks, and wrap at the last space that fits (or anywhere in a word
    // longer than the edit is wide).
    const int width = std::max(textArea(slot).width, 1);
    const std::string_view all(text);
    std::vector<Line> lines;
    std::size_t start = 0;
    for (;;)
    {
        std::size_t end = start;
        while (end < text.size() && !breakAt(text, end))
            ++end;
        std::size_t from = start;
        while (end - from > 1 && painter.textWidth(all.substr(from, end - from)) > width)
        {
            std::size_t low = from + 1;
            std::size_t high = end - 1;
            while (low < high)
            {
                const std::size_t mid = (low + high + 1) / 2;
                if (painter.textWidth(all.substr(from, mid - from)) <= width)
                    low = mid;
                else
                    high = mid - 1;
            }
            std::size_t cut = low;
            const std::size_t space = all.substr(from, cut - from).rfind(' ');
            if (space != std::string_view::npos && space > 0)
                cut = from + space + 1;
            lines.push_back({from, cut});
            from = cut;
        }
        lines.push_back({from, end});
        if (end >= text.size())
            return lines;
        start = end + breakAt(text, end);
    }
}

std::size_t DesktopDialog::lineOf(const std::vector<Line>& lines, std::size_t p)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= p)
            at = i;
    return at;
}

std::size_t DesktopDialog::positionAt(const std::string& text, std::size_t from, std::size_t to, int x,
                                      SurfacePainter& painter) const
{
    // The character boundary nearest to x pixels after from.
    const std::string_view all(text);
    int before = 0;
    for (std::size_t p = from; p < to;)
    {
        const std::size_t next = nextPosition(text, p);
        const int after = painter.textWidth(all.substr(from, next - from));
        if (after >= x)
            return x - before <= after - x ? p : next;
        before = after;
        p = next;
    }
    return to;
}

std::size_t DesktopDialog::hit(Slot& slot, int x, int y)
{
    SurfacePainter& p = painter();
    const std::string text = textOf(slot);
    const PixelRect area = textArea(slot);
    if (slot.kind != DialogItemKind::MultiLineEdit)
        return positionAt(text, std::min(slot.scroll, text.size()), text.size(), x - area.x, p);
    const std::vector<Line> lines = linesOf(slot, text, p);
    const int row = y < area.y ? -1 : (y - area.y) / lineHeight_;
    const std::size_t index =
        std::min(lines.size() - 1, std::size_t(std::max<long>(0, long(slot.firstLine) + row)));
    return positionAt(text, lines[index].start, lines[index].end, x - area.x, p);
}

void DesktopDialog::keepCaretVisible(Slot& slot, const std::string& text, const std::vector<Line>& lines,
                                     SurfacePainter& painter)
{
    const PixelRect area = textArea(slot);
    slot.caret = std::min(slot.caret, text.size());
    slot.anchor = std::min(slot.anchor, text.size());
    if (slot.kind != DialogItemKind::MultiLineEdit)
    {
        slot.scroll = std::min(slot.scroll, slot.caret);
        while (slot.scroll < slot.caret &&
               painter.textWidth(std::string_view(text).substr(slot.scroll, slot.caret - slot.scroll)) >= area.width)
            slot.scroll = nextPosition(text, slot.scroll);
        return;
    }
    const std::size_t visible = std::size_t(std::max(area.height / lineHeight_, 1));
    const std::size_t line = lineOf(lines, slot.caret);
    if (line < slot.firstLine)
        slot.firstLine = line;
    else if (line >= slot.firstLine + visible)
        slot.firstLine = line + 1 - visible;
}

// --- painting -----------------------------------------------------------------------------------

void DesktopDialog::frame(SurfacePainter& painter, const PixelRect& box, int thickness, Rgba colour)
{
    painter.fillRect({box.x, box.y, box.width, thickness}, colour);
    painter.fillRect({box.x, box.y + box.height - thickness, box.width, thickness}, colour);
    painter.fillRect({box.x, box.y, thickness, box.height}, colour);
    painter.fillRect({box.x + box.width - thickness, box.y, thickness, box.height}, colour);
}

void DesktopDialog::paint()
{
    if (!window_ || !dialog_ || !connection_)
        return;
    SurfacePainter& p = painter();
    p.begin(width_, height_);
    p.fillRect({0, 0, width_, height_}, kFace);
    for (std::size_t i = 0; i < slots_.size(); ++i)
    {
        Slot& slot = slots_[i];
        const bool focused = int(i) == focus_;
        if (slot.kind == DialogItemKind::Text)
            for (std::size_t k = 0; k < slot.lines.size(); ++k)
                p.drawText(slot.lines[k],
                           {slot.box.x, slot.box.y + int(k) * lineHeight_, slot.box.width, lineHeight_ + 2},
                           TextAlign::Left, kInk);
        else if (isEdit(slot.kind))
            paintEdit(slot, focused, p);
        else
            paintButton(slot, focused, p);
    }
    connection_->putPicture(window_, p.picture(), {0, 0, width_, height_});
}

void DesktopDialog::paintEdit(Slot& slot, bool focused, SurfacePainter& p)
{
    p.fillRect(slot.box, kEditBack);
    frame(p, slot.box, 1, focused ? kAccent : kBorder);
    const std::string text = textOf(slot);
    const std::vector<Line> lines = linesOf(slot, text, p);
    keepCaretVisible(slot, text, lines, p);
    const PixelRect area = textArea(slot);
    const std::string_view all(text);
    const std::size_t low = std::min(slot.caret, slot.anchor);
    const std::size_t high = std::max(slot.caret, slot.anchor);
    const bool multiLine = slot.kind == DialogItemKind::MultiLineEdit;
    const std::size_t caretLine = lineOf(lines, slot.caret);
    for (std::size_t k = multiLine ? slot.firstLine : 0; k < lines.size(); ++k)
    {
        const int row = int(k - (multiLine ? slot.firstLine : 0));
        const int top = multiLine ? area.y + row * lineHeight_ : slot.box.y + (slot.box.height - lineHeight_) / 2;
        if (multiLine && top + lineHeight_ > area.y + area.height)
            break;
        const std::size_t first = multiLine ? lines[k].start : std::min(slot.scroll, text.size());
        const std::size_t last = lines[k].end;
        const PixelRect rowArea = intersectRects({area.x, top, area.width, lineHeight_}, slot.box);
        const auto xOf = [&](std::size_t position) {
            return area.x + p.textWidth(all.substr(first, position - first));
        };
        const std::size_t selFrom = std::clamp(low, first, last);
        const std::size_t selTo = std::clamp(high, first, last);
        if (focused && selTo > selFrom)
            p.fillRect(intersectRects({xOf(selFrom), top, xOf(selTo) - xOf(selFrom), lineHeight_}, area),
                       kSelection);
        p.drawText(all.substr(first, last - first), rowArea, TextAlign::Left, kInk);
        if (focused && k == caretLine && slot.caret >= first)
            p.fillRect(intersectRects({xOf(std::min(slot.caret, last)), top, 1, lineHeight_}, slot.box), kInk);
    }
}

void DesktopDialog::paintButton(const Slot& slot, bool focused, SurfacePainter& p)
{
    p.fillRect(slot.box, int(&slot - slots_.data()) == pressed_ ? kButtonDown : kButtonFace);
    // The default button wears a heavier border.
    if (slot.kind == DialogItemKind::DefaultButton)
        frame(p, slot.box, 2, kAccent);
    else
        frame(p, slot.box, 1, kBorder);
    if (focused)
        frame(p, {slot.box.x + 3, slot.box.y + 3, slot.box.width - 6, slot.box.height - 6}, 1, kInk);
    p.drawText(slot.lines.empty() ? std::string() : slot.lines.front(), slot.box, TextAlign::Centre, kInk);
}
} // namespace

DesktopDialogLayout layoutDesktopDialog(const DialogTemplate& t, SurfacePainter& painter)
{
    DesktopDialogLayout shape;
    // Dialog units to pixels as the view manager centres the dialog.
    shape.width = t.width * 3 / 2;
    shape.height = t.height * 13 / 8;
    shape.lineHeight = std::max(painter.lineHeight(), 8);
    const int lineHeight = shape.lineHeight;
    const int editHeight = lineHeight + 2 * kPad + 2;
    const int buttonHeight = lineHeight + 8;
    const int minMultiHeight = 2 * lineHeight + 2 * kPad + 2;
    const auto textHeight = [&](const DialogItemTemplate& item) { return std::max(item.lines, 1) * lineHeight + 2; };
    // A text sits close to the edit below it.
    const auto below = [](DialogItemKind kind) { return kind == DialogItemKind::Text ? 1 : kGap; };

    // Wide enough for the row of buttons and for each text over its lines.
    std::vector<int> buttonWidths;
    int row = 0;
    for (int i = 0; i < t.itemCount; ++i)
        if (isButton(t.items[i].kind))
        {
            buttonWidths.push_back(std::max(painter.textWidth(t.items[i].text) + 20, kMinButtonWidth));
            row += buttonWidths.back() + (buttonWidths.size() > 1 ? kGap : 0);
        }
    int inner = std::max(shape.width - 2 * kMargin, row);
    for (int i = 0; i < t.itemCount; ++i)
        if (t.items[i].kind == DialogItemKind::Text)
            inner = widthForText(t.items[i], inner, painter);
    shape.width = inner + 2 * kMargin;

    // Tall enough for the column above the buttons, multi-line edits sharing what is left.
    int fixed = 0;
    int multiCount = 0;
    for (int i = 0; i < t.itemCount; ++i)
    {
        const DialogItemTemplate& item = t.items[i];
        if (item.kind == DialogItemKind::MultiLineEdit)
            ++multiCount;
        else if (item.kind == DialogItemKind::Text)
            fixed += textHeight(item) + below(item.kind);
        else if (item.kind == DialogItemKind::Edit)
            fixed += editHeight + below(item.kind);
    }
    shape.height = std::max(shape.height,
                            2 * kMargin + fixed + multiCount * (minMultiHeight + kGap) + buttonHeight);
    const int buttonTop = shape.height - kMargin - buttonHeight;
    const int multiHeight = multiCount ? (buttonTop - kMargin - fixed - multiCount * kGap) / multiCount : 0;

    // Buttons in a row at the bottom, centred.
    int x = (shape.width - row) / 2;
    int y = kMargin;
    std::size_t button = 0;
    for (int i = 0; i < t.itemCount; ++i)
    {
        const DialogItemTemplate& item = t.items[i];
        DesktopDialogItem placed{item.id, item.kind, {}, {}};
        if (isButton(item.kind))
        {
            placed.box = {x, buttonTop, buttonWidths[button], buttonHeight};
            placed.lines = {item.text};
            x += buttonWidths[button++] + kGap;
        }
        else
        {
            const int h = item.kind == DialogItemKind::Text ? textHeight(item)
                          : item.kind == DialogItemKind::Edit ? editHeight
                                                              : multiHeight;
            placed.box = {kMargin, y, inner, h};
            if (item.kind == DialogItemKind::Text)
                placed.lines = wrapText(item.text, inner, painter);
            y += h + below(item.kind);
        }
        shape.items.push_back(std::move(placed));
    }
    return shape;
}

DialogView* openDesktopDialog(Dialog& dialog)
{
    Connection* connection = connectionOf(dialog.parent());
    if (!connection || !xlib())
        return nullptr;
    auto* shown = new DesktopDialog(dialog, *connection);
    if (!shown->create())
    {
        delete shown;
        return nullptr;
    }
    return shown;
}

} // namespace QZ_Platform::X11
