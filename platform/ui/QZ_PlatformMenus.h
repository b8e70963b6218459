// Popup menus. A Menu is a tree of entries (items with a command, separators, sub-menus) that
// the caller builds and hands to Menus::popup, which answers the chosen command or 0 for none.
// Who chooses is a MenuChooser: headless a ScriptedMenuChooser (by text path such as
// "Gamma/dark" or by command), which also records every menu shown. Without a chooser, a menu
// owned by a window on a real display opens there (popupLater) and the user chooses with mouse
// and keyboard while the host's run loop goes on; elsewhere nothing is chosen. GUI thread only.
#pragma once

#include "QZ_PlatformUiTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QZ_Platform
{
class Window;
class Menu;

struct MenuEntry
{
    enum class Kind
    {
        Item,
        Separator,
        Submenu,
    };
    Kind kind = Kind::Item;
    std::string text;
    int command = 0; // items only; 0 chooses nothing
    bool checked = false;
    bool enabled = true;
    std::shared_ptr<Menu> submenu;
};

class Menu
{
public:
    void addItem(std::string text, int command, bool checked = false, bool enabled = true);
    void addSeparator();
    // The new sub-menu, to be filled; it stays valid as long as this menu.
    Menu& addSubmenu(std::string text);

    const std::vector<MenuEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The command of the enabled item at the path ("Gamma/dark": item "dark" of sub-menu
    // "Gamma"; texts may hold "/" themselves); 0 when there is none.
    int commandAt(const std::string& path) const;
    // Whether an enabled item has that command.
    bool hasCommand(int command) const;
    // One line per entry, sub-menus indented by two blanks: "text #command", " [x]" when
    // checked, " (disabled)", "---" for separators, "text >" for sub-menus.
    std::string describe() const;

private:
    void describeInto(std::string& out, int depth) const;
    std::vector<MenuEntry> entries_;
};

class MenuChooser
{
public:
    virtual ~MenuChooser() = default;
    // The command chosen from the menu shown at the screen point, or 0.
    virtual int choose(const Menu& menu, Window* owner, PixelPoint screenPoint) = 0;
};

// Plays choices in order and records every menu shown (a shared copy: later changes of the
// caller's Menu object do not show).
class ScriptedMenuChooser : public MenuChooser
{
public:
    void choosePath(std::string path);
    void chooseCommand(int command);
    // Closes the next menu without a choice.
    void chooseNothing();

    int choose(const Menu& menu, Window* owner, PixelPoint screenPoint) override;

    const std::vector<Menu>& shown() const { return shown_; }
    const Menu* lastShown() const { return shown_.empty() ? nullptr : &shown_.back(); }
    // Choices that named nothing the menu had (the menu then closed without a choice).
    const std::vector<std::string>& misses() const { return misses_; }
    std::size_t pending() const { return choices_.size() - next_; }

private:
    struct Choice
    {
        std::string path;
        int command; // used when path is empty
    };
    std::vector<Choice> choices_;
    std::size_t next_ = 0;
    std::vector<Menu> shown_;
    std::vector<std::string> misses_;
};

class Menus
{
public:
    // Shows the menu at the screen point, owned by the window; answers the chosen command or 0.
    // Only a chooser answers here: a real display's menu needs popupLater.
    static int popup(const Menu& menu, Window* owner, PixelPoint screenPoint);

    using Done = std::function<void(int command)>;
    // Shows the menu and hands the chosen command (0 for none) to done, once: inside this call
    // with a chooser or without a display, else from the owner's event handling when the user
    // chose or closed it. The menu is copied. Opening another menu, or the owner's window
    // closing, dismisses an open one without calling its done. Answers a ticket for dismiss,
    // 0 when done has already run.
    static int popupLater(const Menu& menu, Window* owner, PixelPoint screenPoint, Done done);
    // Closes the menu of that ticket without calling its done; nothing when it has closed.
    static void dismiss(int ticket);
    // Whether the menu of that ticket is still open.
    static bool isOpen(int ticket);
    // Installs a chooser (null: nothing is ever chosen) and returns the previous one.
    static MenuChooser* setChooser(MenuChooser* chooser);
};
} // namespace QZ_Platform
