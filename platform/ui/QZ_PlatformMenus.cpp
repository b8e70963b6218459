// Popup menus: building entries and choosing from them.
#include "QZ_PlatformMenus.h"

#include "QZ_PlatformX11Menu.h"

namespace QZ_Platform
{
namespace
{
// Builds menu trees, searches them by text path or command, and routes a popup to whoever chooses.
// An installed chooser takes precedence over the display, and its answer counts only if the menu
// has an enabled item with that command. Command 0 means no choice throughout, so an item carrying
// 0 can never be chosen. The chooser is one pointer shared by all popups; it is not owned here and
// must stay alive while installed.
MenuChooser* installedChooser = nullptr;

// Matches an entry's whole text against the front of the path rather than splitting at "/", so
// texts may contain slashes: for "A/B/C" a sub-menu "A/B" matches, position 3 is "/", and the
// search goes on inside it with "C".
int findCommand(const Menu& menu, const std::string& path)
{
    for (const MenuEntry& entry : menu.entries())
    {
        if (entry.kind == MenuEntry::Kind::Item && entry.enabled && entry.command != 0 && entry.text == path)
            return entry.command;
        if (entry.kind == MenuEntry::Kind::Submenu && entry.submenu && path.size() > entry.text.size() &&
            path.compare(0, entry.text.size(), entry.text) == 0 && path[entry.text.size()] == '/')
        {
            // A miss does not end the search, because a later sub-menu may have the same text or a
            // longer one that fits.
            if (const int command = findCommand(*entry.submenu, path.substr(entry.text.size() + 1)))
                return command;
        }
    }
    return 0;
}
} // namespace

void Menu::addItem(std::string text, int command, bool checked, bool enabled)
{
    MenuEntry entry;
    entry.text = std::move(text);
    entry.command = command;
    entry.checked = checked;
    entry.enabled = enabled;
    entries_.push_back(std::move(entry));
}

void Menu::addSeparator()
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Separator;
    entries_.push_back(std::move(entry));
}

Menu& Menu::addSubmenu(std::string text)
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Submenu;
    entry.text = std::move(text);
    entry.submenu = std::make_shared<Menu>();
    // Copied, not moved, because entry.submenu is still needed for the return. Both pointers share
    // one Menu on the heap, so the reference survives when entries_ grows and reallocates.
    entries_.push_back(entry);
    return *entry.submenu;
}

int Menu::commandAt(const std::string& path) const
{
    return findCommand(*this, path);
}

bool Menu::hasCommand(int command) const
{
    if (command == 0)
        return false;
    for (const MenuEntry& entry : entries_)
    {
        if (entry.kind == MenuEntry::Kind::Item && entry.enabled && entry.command == command)
            return true;
        if (entry.kind == MenuEntry::Kind::Submenu && entry.submenu && entry.submenu->hasCommand(command))
            return true;
    }
    return false;
}

std::string Menu::describe() const
{
    std::string out;
    describeInto(out, 0);
    return out;
}

void Menu::describeInto(std::string& out, int depth) const
{
    for (const MenuEntry& entry : entries_)
    {
        out.append(std::size_t(depth) * 2u, ' ');
        switch (entry.kind)
        {
        case MenuEntry::Kind::Separator:
            out += "---\n";
            break;
        case MenuEntry::Kind::Submenu:
            out += entry.text + " >\n";
            if (entry.submenu)
                entry.submenu->describeInto(out, depth + 1);
            break;
        case MenuEntry::Kind::Item:
            out += entry.text + " #" + std::to_string(entry.command);
            if (entry.checked)
                out += " [x]";
            if (!entry.enabled)
                out += " (disabled)";
            out += "\n";
            break;
        }
    }
}

void ScriptedMenuChooser::choosePath(std::string path)
{
    choices_.push_back({std::move(path), 0});
}

void ScriptedMenuChooser::chooseCommand(int command)
{
    choices_.push_back({std::string(), command});
}

void ScriptedMenuChooser::chooseNothing()
{
    choices_.push_back({std::string(), 0});
}

int ScriptedMenuChooser::choose(const Menu& menu, Window* owner, PixelPoint screenPoint)
{
    (void)owner;
    (void)screenPoint;
    // Recorded before the script is consulted, so a menu shows up here even when no choices are
    // left.
    shown_.push_back(menu);
    if (next_ >= choices_.size())
        return 0;
    // The choice is used up even if it turns out to name nothing in this menu.
    const Choice choice = choices_[next_++];
    if (!choice.path.empty())
    {
        const int command = menu.commandAt(choice.path);
        if (command == 0)
            misses_.push_back(choice.path);
        return command;
    }
    if (choice.command == 0)
        return 0;
    if (!menu.hasCommand(choice.command))
    {
        // The "#" sets a missed command apart from a missed path: command 12 is noted as "#12".
        misses_.push_back("#" + std::to_string(choice.command));
        return 0;
    }
    return choice.command;
}

int Menus::popup(const Menu& menu, Window* owner, PixelPoint screenPoint)
{
    if (!installedChooser)
        return 0;
    const int command = installedChooser->choose(menu, owner, screenPoint);
    // Guards against a chooser answering with a disabled item or a command from elsewhere.
    return menu.hasCommand(command) ? command : 0;
}

int Menus::popupLater(const Menu& menu, Window* owner, PixelPoint screenPoint, Done done)
{
    // Comes first, whichever way this menu will be answered, so that no earlier menu stays open
    // beside it.
    X11::dismissDesktopMenu(0);
    // With no chooser and no menu opened on a display, control falls through to popup, which
    // answers 0, so done still runs once.
    if (!installedChooser)
        if (X11::Connection* connection = X11::connectionOf(owner))
            if (const int ticket = X11::openDesktopMenu(menu, *connection, screenPoint, done))
                return ticket;
    const int command = popup(menu, owner, screenPoint);
    if (done)
        done(command);
    return 0;
}

void Menus::dismiss(int ticket)
{
    // 0 is what popupLater returns when done has already run, so callers may hand it back without
    // effect. It must not be passed on: popupLater uses that very call to clear an earlier menu.
    if (ticket != 0)
        X11::dismissDesktopMenu(ticket);
}

bool Menus::isOpen(int ticket)
{
    return ticket != 0 && X11::isDesktopMenuOpen(ticket);
}

MenuChooser* Menus::setChooser(MenuChooser* chooser)
{
    // Returned so that a caller can put the earlier chooser back afterwards.
    MenuChooser* previous = installedChooser;
    installedChooser = chooser;
    return previous;
}
} // namespace QZ_Platform
