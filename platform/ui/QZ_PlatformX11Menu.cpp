// Popup menus on a real display: the windows of an open menu, their pictures and its input.
// The window headers come before Xlib's, whose macros (None) would clash with the key names.
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Window.h"

#include "QZ_PlatformX11Menu.h"

#include "QZ_Platform.h"
#include "QZ_PlatformSurfacePainter.h"
#include "QZ_PlatformTimers.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QZ_Platform::X11
{
namespace
{
// Sizes in pixels.
constexpr int kFrame = 3;        // the border line and the gap inside it
constexpr int kRowPadding = 8;   // above and below a line of text, together
constexpr int kSeparatorHeight = 9;
constexpr int kShortcutGap = 24; // between an entry's text and its shortcut text
constexpr int kMinimumWidth = 120;
constexpr int kSubmenuOverlap = kFrame; // a sub-menu covers its parent's frame on that side

constexpr Rgba kBackground{242, 242, 242, 255};
constexpr Rgba kBorder{128, 128, 128, 255};
constexpr Rgba kText{16, 16, 16, 255};
constexpr Rgba kDisabledText{150, 150, 150, 255};
constexpr Rgba kHighlight{0, 120, 215, 255};
constexpr Rgba kHighlightText{255, 255, 255, 255};
constexpr Rgba kSeparatorLine{200, 200, 200, 255};

constexpr long kMenuWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
constexpr unsigned kGrabbedPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// While a menu is open a tick retries grabs that another client still held, and scrolls a
// long menu while the pointer rests on one of its scroll strips.
constexpr unsigned kTickMilliseconds = 40;
constexpr int kGrabAttempts = 25;

// Sub-menus nest no deeper than this (a menu copied deeper is cut there).
constexpr int kMaxDepth = 32;

// What lies under a point of a menu window besides an entry.
constexpr int kNoEntry = -1;
constexpr int kScrollUpStrip = -2;
constexpr int kScrollDownStrip = -3;

unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// An entry's text as Windows menus take it: "&x" marks x as the mnemonic ("&&" is an
// ampersand), and a tab puts what follows (a shortcut) at the right edge.
struct EntryText
{
    std::string label;
    std::string shortcut;
    unsigned char mnemonic = 0; // lower case; 0: none
};

EntryText splitEntryText(const std::string& text)
{
    EntryText out;
    const std::size_t tab = text.find('\t');
    const std::string_view label = std::string_view(text).substr(0, tab);
    if (tab != std::string::npos)
        out.shortcut = text.substr(tab + 1);
    for (std::size_t i = 0; i < label.size(); ++i)
    {
        if (label[i] == '&')
        {
            if (++i == label.size())
                break;
            if (label[i] != '&' && out.mnemonic == 0)
                out.mnemonic = lowerAscii(static_cast<unsigned char>(label[i]));
        }
        out.label += label[i];
    }
    return out;
}

bool selectable(const MenuEntry& entry)
{
    return (entry.kind == MenuEntry::Kind::Item && entry.enabled) ||
           (entry.kind == MenuEntry::Kind::Submenu && entry.submenu);
}

int rowHeightOf(SurfacePainter& painter)
{
    return std::max(painter.lineHeight(), 8) + kRowPadding;
}

void copyMenu(const Menu& from, Menu& to, int depth)
{
    for (const MenuEntry& entry : from.entries())
    {
        switch (entry.kind)
        {
        case MenuEntry::Kind::Item:
            to.addItem(entry.text, entry.command, entry.checked, entry.enabled);
            break;
        case MenuEntry::Kind::Separator:
            to.addSeparator();
            break;
        case MenuEntry::Kind::Submenu: {
            Menu& submenu = to.addSubmenu(entry.text);
            if (entry.submenu && depth < kMaxDepth)
                copyMenu(*entry.submenu, submenu, depth + 1);
            break;
        }
        }
    }
}

// Where a window of `size` starts along one axis: at `wanted` when it fits before `end`, else
// at `flipped` (ending at the anchor), and inside [begin, end) as far as it can be.
int placeAlong(int wanted, int flipped, int size, int begin, int end)
{
    const int start = wanted + size <= end ? wanted : flipped;
    return std::max(begin, std::min(start, end - size));
}

// The menu takes the pointer's events from the editor; the cursor and button queries still
// answer what the user does meanwhile.
void noteInput(const XEvent& event)
{
    InputState state = inputState();
    switch (event.type)
    {
    case ButtonPress:
    case ButtonRelease: {
        const int bit = buttonBit(event.xbutton.button);
        state.cursor = {event.xbutton.x_root, event.xbutton.y_root};
        state.buttons = event.type == ButtonPress ? (buttonsOf(event.xbutton.state) | bit)
                                                  : (buttonsOf(event.xbutton.state) & ~bit);
        break;
    }
    case MotionNotify:
        state.cursor = {event.xmotion.x_root, event.xmotion.y_root};
        state.buttons = buttonsOf(event.xmotion.state);
        break;
    default:
        return;
    }
    setInputState(state);
}

// One window of an open menu: the top menu or a sub-menu.
struct Level
{
    const Menu* menu = nullptr;
    ::Window window = 0;
    PixelRect screen; // where the window lies
    DesktopMenuLayout layout;
    int strip = 0;  // height of each scroll strip; 0 when every entry fits
    int offset = 0; // content scrolled out at the top
    int highlighted = kNoEntry;

    // Where the window shows entries.
    PixelRect view() const
    {
        return {kFrame, kFrame + strip, screen.width - 2 * kFrame, screen.height - 2 * (kFrame + strip)};
    }
    int maxOffset() const { return std::max(0, layout.height - 2 * kFrame - view().height); }
    PixelRect entryArea(std::size_t index) const
    {
        PixelRect area = layout.entries[index];
        area.y += strip - offset;
        return area;
    }
    // Only entries wholly in view are drawn and can be pointed at.
    bool entryShown(std::size_t index) const
    {
        const PixelRect area = entryArea(index);
        const PixelRect shown = view();
        return area.y >= shown.y && area.y + area.height <= shown.y + shown.height;
    }
    const MenuEntry& entry(int index) const { return menu->entries()[std::size_t(index)]; }
    std::size_t size() const { return menu->size(); }
};

// The next selectable entry from `from` going `direction` (±1), wrapping; kNoEntry for none.
int nextSelectable(const Level& level, int from, int direction)
{
    const int count = int(level.size());
    if (count == 0)
        return kNoEntry;
    int index = from < 0 ? (direction > 0 ? -1 : count) : from;
    for (int tried = 0; tried < count; ++tried)
    {
        index = ((index + direction) % count + count) % count;
        if (selectable(level.entry(index)))
            return index;
    }
    return kNoEntry;
}

int hitTest(const Level& level, int x, int y)
{
    if (x < 0 || y < 0 || x >= level.screen.width || y >= level.screen.height)
        return kNoEntry;
    if (level.strip > 0)
    {
        if (y < kFrame + level.strip)
            return kScrollUpStrip;
        if (y >= level.screen.height - kFrame - level.strip)
            return kScrollDownStrip;
    }
    if (x < kFrame || x >= level.screen.width - kFrame)
        return kNoEntry;
    for (std::size_t i = 0; i < level.size(); ++i)
    {
        const PixelRect area = level.entryArea(i);
        if (y >= area.y && y < area.y + area.height)
            return level.entryShown(i) ? int(i) : kNoEntry;
    }
    return kNoEntry;
}

void drawCheckMark(SurfacePainter& painter, int cx, int cy, Rgba ink)
{
    // A short stroke down, a long one up, in 2-pixel dots.
    for (int i = 0; i < 3; ++i)
        painter.fillRect({cx - 4 + i, cy + i - 1, 2, 2}, ink);
    for (int i = 0; i < 6; ++i)
        painter.fillRect({cx - 1 + i, cy + 1 - i, 2, 2}, ink);
}

void drawArrowRight(SurfacePainter& painter, int x, int cy, Rgba ink)
{
    for (int i = 0; i < 4; ++i)
        painter.fillRect({x + i, cy - 3 + i, 1, 7 - 2 * i}, ink);
}

void drawArrowVertical(SurfacePainter& painter, int cx, int top, bool up, Rgba ink)
{
    for (int i = 0; i < 4; ++i)
    {
        const int half = up ? i : 3 - i;
        painter.fillRect({cx - half, top + i, 2 * half + 1, 1}, ink);
    }
}

void drawEntry(SurfacePainter& painter, const MenuEntry& entry, const PixelRect& area, bool lit, int column)
{
    if (entry.kind == MenuEntry::Kind::Separator)
    {
        painter.fillRect({area.x + 2, area.y + area.height / 2, area.width - 4, 1}, kSeparatorLine);
        return;
    }
    if (lit)
        painter.fillRect(area, kHighlight);
    const Rgba ink = !selectable(entry) ? kDisabledText : (lit ? kHighlightText : kText);
    const EntryText text = splitEntryText(entry.text);
    const int cy = area.y + area.height / 2;
    if (entry.kind == MenuEntry::Kind::Item && entry.checked)
        drawCheckMark(painter, area.x + column / 2, cy, ink);
    const int textLeft = area.x + column;
    const int textRight = area.x + area.width - column;
    if (!text.shortcut.empty())
    {
        const int width = std::min(painter.textWidth(text.shortcut), std::max(0, textRight - textLeft));
        painter.drawText(text.shortcut, {textRight - width, area.y, width, area.height}, TextAlign::Right, ink);
    }
    painter.drawText(text.label, {textLeft, area.y, std::max(0, textRight - textLeft), area.height}, TextAlign::Left,
                     ink);
    if (entry.kind == MenuEntry::Kind::Submenu)
        drawArrowRight(painter, area.x + area.width - column / 2 - 2, cy, ink);
}

// The open menu: its levels (top menu first), grabs and the caller's done.
class DesktopMenu final : public Client
{
public:
    DesktopMenu(Connection& connection, const Menu& menu, Menus::Done done, int ticket)
        : connection_(&connection), done_(std::move(done)), ticket_(ticket)
    {
        copyMenu(menu, menu_, 0);
    }
    ~DesktopMenu() override;

    bool open(PixelPoint screenPoint);
    int ticket() const { return ticket_; }
    Menus::Done takeDone() { return std::exchange(done_, nullptr); }
    void tick();

    bool handleXEvent(XEvent& event) override;
    void connectionClosing() override;

private:
    struct Outcome
    {
        bool close = false;
        int command = 0;
    };
    Outcome react(const XEvent& event);
    Outcome pointerMoved(int rootX, int rootY);
    Outcome pointerPressed(unsigned button, int rootX, int rootY);
    Outcome pointerReleased(unsigned button, int rootX, int rootY);
    Outcome keyPressed(KeySym sym);
    Outcome activate(std::size_t level);
    Outcome mnemonic(unsigned char key);

    SurfacePainter& painter();
    Level measure(const Menu& menu);
    bool show(Level level);
    bool openSubmenu(std::size_t parent, bool highlightFirst);
    void closeLevelsAbove(std::size_t level);
    void highlight(std::size_t level, int index);
    void scroll(std::size_t level, int rows);
    void scrollTo(std::size_t level, int offset);
    void draw(std::size_t level);
    int levelAt(int rootX, int rootY) const;
    int levelOfWindow(::Window window) const;
    void grab();

    Connection* connection_;
    Menu menu_;
    Menus::Done done_;
    int ticket_;
    std::vector<Level> levels_;
    // The release of the button that opened the menu chooses nothing until the pointer has
    // been on an entry or pressed in the menu.
    bool armed_ = false;
    bool pointerGrabbed_ = false;
    bool keyboardGrabbed_ = false;
    int grabAttempts_ = 0;
    unsigned tickTimer_ = 0;
    std::size_t hoverLevel_ = 0;
    int hoverStrip_ = 0; // -1 up, +1 down, 0: not on a strip
};

std::unique_ptr<DesktopMenu>& openMenu()
{
    static std::unique_ptr<DesktopMenu> menu;
    return menu;
}

int lastTicket = 0;

// Clears every trace of the open menu before its done runs: done may open the next menu.
void closeOpenMenu(bool callDone, int command)
{
    std::unique_ptr<DesktopMenu> menu = std::move(openMenu());
    if (!menu)
        return;
    Menus::Done done = callDone ? menu->takeDone() : nullptr;
    menu.reset();
    if (done)
        done(command);
}

void tickOpenMenu(unsigned)
{
    if (const std::unique_ptr<DesktopMenu>& menu = openMenu())
        menu->tick();
}

DesktopMenu::~DesktopMenu()
{
    if (tickTimer_)
        killThreadTimer(tickTimer_);
    connection_->removeClient(this);
    Display* display = connection_->display;
    ErrorTrap trap(display);
    if (pointerGrabbed_)
        xlib()->XUngrabPointer(display, CurrentTime);
    if (keyboardGrabbed_)
        xlib()->XUngrabKeyboard(display, CurrentTime);
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        xlib()->XDestroyWindow(display, level->window);
    // The trap waits until the server has done all this, before done runs.
}

bool DesktopMenu::open(PixelPoint screenPoint)
{
    Level top = measure(menu_);
    const PixelRect screen = connection_->screenArea();
    top.screen.x = placeAlong(screenPoint.x, screenPoint.x - top.screen.width, top.screen.width, screen.x,
                              screen.x + screen.width);
    top.screen.y = placeAlong(screenPoint.y, screenPoint.y - top.screen.height, top.screen.height, screen.y,
                              screen.y + screen.height);
    if (!show(std::move(top)))
        return false;
    // Presses and keys on the editor while the menu is open belong to the menu.
    connection_->addClient(connection_->window, this);
    grab();
    tickTimer_ = setThreadTimer(kTickMilliseconds, &tickOpenMenu);
    xlib()->XFlush(connection_->display);
    return true;
}

void DesktopMenu::grab()
{
    Display* display = connection_->display;
    const ::Window target = levels_.front().window;
    ++grabAttempts_;
    // The time of the press that opened the menu keeps a later grab of another client; when
    // that is older than the server's last grab, the present time will do.
    const Time time = connection_->lastEventTime;
    if (!pointerGrabbed_)
    {
        int result = xlib()->XGrabPointer(display, target, True, kGrabbedPointerEvents, GrabModeAsync,
                                          GrabModeAsync, None, None, time);
        if (result == GrabInvalidTime)
            result = xlib()->XGrabPointer(display, target, True, kGrabbedPointerEvents, GrabModeAsync,
                                          GrabModeAsync, None, None, CurrentTime);
        pointerGrabbed_ = result == GrabSuccess;
    }
    if (!keyboardGrabbed_)
    {
        int result = xlib()->XGrabKeyboard(display, target, False, GrabModeAsync, GrabModeAsync, time);
        if (result == GrabInvalidTime)
            result = xlib()->XGrabKeyboard(display, target, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        keyboardGrabbed_ = result == GrabSuccess;
    }
    if (grabAttempts_ == 1 && !(pointerGrabbed_ && keyboardGrabbed_))
        debugOutput("X11 menu: the pointer or keyboard is held elsewhere; trying again\n");
}

void DesktopMenu::tick()
{
    if (!(pointerGrabbed_ && keyboardGrabbed_) && grabAttempts_ < kGrabAttempts)
        grab();
    if (hoverStrip_ != 0 && hoverLevel_ < levels_.size())
        scroll(hoverLevel_, hoverStrip_);
    xlib()->XFlush(connection_->display);
}

SurfacePainter& DesktopMenu::painter()
{
    static PlainSurfacePainter plain;
    return connection_->owner ? connection_->owner->surfacePainter() : plain;
}

Level DesktopMenu::measure(const Menu& menu)
{
    Level level;
    level.menu = &menu;
    level.layout = layoutDesktopMenu(menu, painter());
    const PixelRect screen = connection_->screenArea();
    level.screen.width = std::min(level.layout.width, screen.width);
    level.screen.height = level.layout.height;
    if (level.layout.height > screen.height)
    {
        level.screen.height = screen.height;
        level.strip = std::max(12, rowHeightOf(painter()) * 2 / 3);
    }
    return level;
}

bool DesktopMenu::show(Level level)
{
    level.window = connection_->createPopup(level.screen.x, level.screen.y, level.screen.width, level.screen.height,
                                            kMenuWindowEvents, true);
    if (!level.window)
    {
        debugOutput("X11 menu: no window could be made\n");
        return false;
    }
    connection_->addClient(level.window, this);
    xlib()->XMapRaised(connection_->display, level.window);
    levels_.push_back(std::move(level));
    return true;
}

bool DesktopMenu::openSubmenu(std::size_t parent, bool highlightFirst)
{
    if (levels_[parent].highlighted < 0)
        return false;
    const MenuEntry& entry = levels_[parent].entry(levels_[parent].highlighted);
    if (entry.kind != MenuEntry::Kind::Submenu || !entry.submenu || entry.submenu->empty())
        return false;
    if (levels_.size() == parent + 1)
    {
        const Level& from = levels_[parent];
        const PixelRect row = from.entryArea(std::size_t(from.highlighted));
        const PixelRect screen = connection_->screenArea();
        Level level = measure(*entry.submenu);
        // Beside the entry, else on the parent's other side; level with it, else ending with it.
        level.screen.x = placeAlong(from.screen.x + from.screen.width - kSubmenuOverlap,
                                    from.screen.x + kSubmenuOverlap - level.screen.width, level.screen.width, screen.x,
                                    screen.x + screen.width);
        level.screen.y = placeAlong(from.screen.y + row.y - kFrame,
                                    from.screen.y + row.y + row.height + kFrame - level.screen.height,
                                    level.screen.height, screen.y, screen.y + screen.height);
        if (!show(std::move(level)))
            return false;
    }
    if (highlightFirst)
        highlight(parent + 1, nextSelectable(levels_[parent + 1], kNoEntry, +1));
    return true;
}

void DesktopMenu::closeLevelsAbove(std::size_t level)
{
    while (levels_.size() > level + 1)
    {
        const ::Window window = levels_.back().window;
        levels_.pop_back();
        connection_->removeClient(window, this);
        xlib()->XDestroyWindow(connection_->display, window);
    }
    if (hoverLevel_ >= levels_.size())
        hoverStrip_ = 0;
}

void DesktopMenu::highlight(std::size_t index, int entry)
{
    Level& level = levels_[index];
    if (level.highlighted == entry)
        return;
    closeLevelsAbove(index);
    level.highlighted = entry;
    if (entry >= 0 && !level.entryShown(std::size_t(entry)))
    {
        // Scroll just far enough to show it.
        const PixelRect area = level.layout.entries[std::size_t(entry)];
        const int top = area.y - kFrame;
        level.offset = top < level.offset ? top : top + area.height - level.view().height;
        level.offset = std::clamp(level.offset, 0, level.maxOffset());
    }
    draw(index);
}

void DesktopMenu::scroll(std::size_t index, int rows)
{
    const Level& level = levels_[index];
    if (level.strip == 0)
        return;
    // Whole entries at a time: the offset lands on an entry's top.
    int offset = level.offset;
    for (int moved = 0; moved < std::abs(rows); ++moved)
    {
        int next = offset;
        for (std::size_t i = 0; i < level.size(); ++i)
        {
            const int top = level.layout.entries[i].y - kFrame;
            if (rows > 0 && top > offset)
            {
                next = top;
                break;
            }
            if (rows < 0 && top < offset)
                next = top;
        }
        offset = next;
    }
    scrollTo(index, offset);
}

void DesktopMenu::scrollTo(std::size_t index, int offset)
{
    Level& level = levels_[index];
    offset = std::clamp(offset, 0, level.maxOffset());
    if (offset == level.offset)
        return;
    // A sub-menu beside a row that moves would point at the wrong one.
    closeLevelsAbove(index);
    level.offset = offset;
    draw(index);
}

void DesktopMenu::draw(std::size_t index)
{
    const Level& level = levels_[index];
    SurfacePainter& p = painter();
    const int width = level.screen.width;
    const int height = level.screen.height;
    p.begin(width, height);
    p.fillRect({0, 0, width, height}, kBorder);
    p.fillRect({1, 1, width - 2, height - 2}, kBackground);
    const int column = rowHeightOf(p);
    const PixelRect view = level.view();
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level.entryShown(i))
            drawEntry(p, level.entry(int(i)), intersectRects(level.entryArea(i), view), int(i) == level.highlighted,
                      column);
    if (level.strip > 0)
    {
        const int cx = width / 2;
        const Rgba upInk = level.offset > 0 ? kText : kDisabledText;
        const Rgba downInk = level.offset < level.maxOffset() ? kText : kDisabledText;
        drawArrowVertical(p, cx, kFrame + level.strip / 2 - 2, true, upInk);
        drawArrowVertical(p, cx, height - kFrame - level.strip / 2 - 2, false, downInk);
    }
    connection_->putPicture(level.window, p.picture(), {0, 0, width, height});
}

int DesktopMenu::levelAt(int rootX, int rootY) const
{
    // Sub-menus lie above their parents.
    for (std::size_t i = levels_.size(); i-- > 0;)
        if (levels_[i].screen.contains(rootX, rootY))
            return int(i);
    return -1;
}

int DesktopMenu::levelOfWindow(::Window window) const
{
    for (std::size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].window == window)
            return int(i);
    return -1;
}

bool DesktopMenu::handleXEvent(XEvent& event)
{
    const int own = levelOfWindow(event.xany.window);
    switch (event.type)
    {
    case Expose:
        if (own >= 0 && event.xexpose.count == 0)
            draw(std::size_t(own));
        return own >= 0;
    case MotionNotify:
    case ButtonPress:
    case ButtonRelease:
    case KeyPress:
    case KeyRelease:
        break;
    default:
        // The editor's other events stay its own.
        return own >= 0;
    }
    noteInput(event);
    const Outcome outcome = react(event);
    xlib()->XFlush(connection_->display);
    if (outcome.close)
        closeOpenMenu(true, outcome.command); // this menu is gone from here on
    return true;
}

void DesktopMenu::connectionClosing()
{
    // The display is still open here; after this nothing of the menu refers to it.
    if (openMenu().get() == this)
        closeOpenMenu(false, 0);
}

DesktopMenu::Outcome DesktopMenu::react(const XEvent& event)
{
    switch (event.type)
    {
    case MotionNotify:
        return pointerMoved(event.xmotion.x_root, event.xmotion.y_root);
    case ButtonPress:
        return pointerPressed(event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root);
    case ButtonRelease:
        return pointerReleased(event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root);
    case KeyPress: {
        XKeyEvent key = event.xkey;
        return keyPressed(xlib()->XLookupKeysym(&key, 0));
    }
    default:
        return {};
    }
}

DesktopMenu::Outcome DesktopMenu::pointerMoved(int rootX, int rootY)
{
    hoverStrip_ = 0;
    const int found = levelAt(rootX, rootY);
    if (found < 0)
    {
        // Off the menus: only an entry holding an open sub-menu stays lit.
        highlight(levels_.size() - 1, kNoEntry);
        return {};
    }
    const std::size_t index = std::size_t(found);
    const Level& level = levels_[index];
    const int hit = hitTest(level, rootX - level.screen.x, rootY - level.screen.y);
    if (hit == kScrollUpStrip || hit == kScrollDownStrip)
    {
        hoverLevel_ = index;
        hoverStrip_ = hit == kScrollUpStrip ? -1 : +1;
        return {};
    }
    if (hit >= 0 && selectable(level.entry(hit)))
    {
        armed_ = true;
        // Back on the entry of the open sub-menu: it stays.
        if (level.highlighted == hit && levels_.size() > index + 1)
            return {};
        highlight(index, hit);
        openSubmenu(index, false);
        return {};
    }
    // A separator or a disabled entry takes the light; the frame only in the innermost menu.
    if (hit >= 0 || index + 1 == levels_.size())
        highlight(index, kNoEntry);
    return {};
}

DesktopMenu::Outcome DesktopMenu::pointerPressed(unsigned button, int rootX, int rootY)
{
    const int found = levelAt(rootX, rootY);
    if (button != Button1 && button != Button2 && button != Button3)
    {
        // The wheel scrolls a long menu; elsewhere it does nothing.
        if (found >= 0 && (button == Button4 || button == Button5))
            scroll(std::size_t(found), button == Button4 ? -3 : 3);
        return {};
    }
    if (found < 0)
        return {true, 0};
    armed_ = true;
    const std::size_t index = std::size_t(found);
    const Level& level = levels_[index];
    const int hit = hitTest(level, rootX - level.screen.x, rootY - level.screen.y);
    if (hit == kScrollUpStrip || hit == kScrollDownStrip)
    {
        const int page = std::max(1, level.view().height - rowHeightOf(painter()));
        scrollTo(index, level.offset + (hit == kScrollUpStrip ? -page : page));
    }
    else if (hit >= 0 && selectable(level.entry(hit)))
    {
        if (level.highlighted != hit)
            highlight(index, hit);
        openSubmenu(index, false);
    }
    return {};
}

DesktopMenu::Outcome DesktopMenu::pointerReleased(unsigned button, int rootX, int rootY)
{
    if (buttonBit(button) == 0 || !armed_)
        return {};
    const int found = levelAt(rootX, rootY);
    if (found < 0)
        return {};
    const Level& level = levels_[std::size_t(found)];
    const int hit = hitTest(level, rootX - level.screen.x, rootY - level.screen.y);
    if (hit < 0)
        return {};
    const MenuEntry& entry = level.entry(hit);
    if (entry.kind == MenuEntry::Kind::Item && entry.enabled)
        return {true, entry.command};
    return {};
}

DesktopMenu::Outcome DesktopMenu::keyPressed(KeySym sym)
{
    const std::size_t index = levels_.size() - 1;
    const Level& level = levels_[index];
    switch (sym)
    {
    case XK_Up:
    case XK_KP_Up:
        highlight(index, nextSelectable(level, level.highlighted, -1));
        return {};
    case XK_Down:
    case XK_KP_Down:
        highlight(index, nextSelectable(level, level.highlighted, +1));
        return {};
    case XK_Home:
    case XK_KP_Home:
        highlight(index, nextSelectable(level, kNoEntry, +1));
        return {};
    case XK_End:
    case XK_KP_End:
        highlight(index, nextSelectable(level, kNoEntry, -1));
        return {};
    case XK_Right:
    case XK_KP_Right:
        openSubmenu(index, true);
        return {};
    case XK_Left:
    case XK_KP_Left:
        if (index > 0)
            closeLevelsAbove(index - 1);
        return {};
    case XK_Escape:
        if (index == 0)
            return {true, 0};
        closeLevelsAbove(index - 1);
        return {};
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
        return activate(index);
    default:
        // Latin-1 keysyms are the characters themselves.
        if (sym > XK_space && sym <= 0xFF)
            return mnemonic(lowerAscii(static_cast<unsigned char>(sym)));
        return {};
    }
}

DesktopMenu::Outcome DesktopMenu::activate(std::size_t index)
{
    const Level& level = levels_[index];
    if (level.highlighted < 0)
        return {};
    const MenuEntry& entry = level.entry(level.highlighted);
    if (entry.kind == MenuEntry::Kind::Submenu)
        openSubmenu(index, true);
    else if (entry.kind == MenuEntry::Kind::Item && entry.enabled)
        return {true, entry.command};
    return {};
}

DesktopMenu::Outcome DesktopMenu::mnemonic(unsigned char key)
{
    // The marked letter, else the first one: one match acts at once, several take turns.
    const std::size_t index = levels_.size() - 1;
    const Level& level = levels_[index];
    std::vector<int> matches;
    for (std::size_t i = 0; i < level.size(); ++i)
    {
        const MenuEntry& entry = level.entry(int(i));
        if (!selectable(entry))
            continue;
        const EntryText text = splitEntryText(entry.text);
        const unsigned char mark =
            text.mnemonic ? text.mnemonic
                          : (text.label.empty() ? 0 : lowerAscii(static_cast<unsigned char>(text.label[0])));
        if (mark == key)
            matches.push_back(int(i));
    }
    if (matches.empty())
        return {};
    if (matches.size() == 1)
    {
        highlight(index, matches.front());
        return activate(index);
    }
    const auto after = std::upper_bound(matches.begin(), matches.end(), level.highlighted);
    highlight(index, after == matches.end() ? matches.front() : *after);
    return {};
}
} // namespace

DesktopMenuLayout layoutDesktopMenu(const Menu& menu, SurfacePainter& painter)
{
    DesktopMenuLayout layout;
    const int rowHeight = rowHeightOf(painter);
    int labelWidth = 0;
    int shortcutWidth = 0;
    for (const MenuEntry& entry : menu.entries())
    {
        if (entry.kind == MenuEntry::Kind::Separator)
            continue;
        const EntryText text = splitEntryText(entry.text);
        labelWidth = std::max(labelWidth, painter.textWidth(text.label));
        if (!text.shortcut.empty())
            shortcutWidth = std::max(shortcutWidth, painter.textWidth(text.shortcut));
    }
    // The check mark's column on the left, the sub-menu arrow's on the right, each a row high.
    const int inner = rowHeight + labelWidth + (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0) + rowHeight;
    layout.width = std::min(std::max(kMinimumWidth, 2 * kFrame + inner), PixelMap::kMaxSide);
    int y = kFrame;
    for (const MenuEntry& entry : menu.entries())
    {
        const int height = entry.kind == MenuEntry::Kind::Separator ? kSeparatorHeight : rowHeight;
        layout.entries.push_back({kFrame, y, layout.width - 2 * kFrame, height});
        y += height;
    }
    layout.height = y + kFrame;
    return layout;
}

int openDesktopMenu(const Menu& menu, Connection& connection, PixelPoint screenPoint, Menus::Done done)
{
    closeOpenMenu(false, 0);
    if (menu.empty() || !xlib() || !connection.display)
        return 0;
    int ticket = ++lastTicket;
    if (ticket <= 0)
        ticket = lastTicket = 1;
    auto opened = std::make_unique<DesktopMenu>(connection, menu, std::move(done), ticket);
    if (!opened->open(screenPoint))
        return 0;
    openMenu() = std::move(opened);
    return ticket;
}

void dismissDesktopMenu(int ticket)
{
    const std::unique_ptr<DesktopMenu>& menu = openMenu();
    if (menu && (ticket == 0 || menu->ticket() == ticket))
        closeOpenMenu(false, 0);
}

bool isDesktopMenuOpen(int ticket)
{
    const std::unique_ptr<DesktopMenu>& menu = openMenu();
    return menu && (ticket == 0 || menu->ticket() == ticket);
}
} // namespace QZ_Platform::X11
