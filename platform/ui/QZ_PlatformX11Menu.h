// Popup menus on a real display: an override-redirect window of the editor's connection, drawn
// with the owner's surface painter, chosen with mouse and keyboard from the host's run loop.
// Sub-menus cascade in windows of their own. While a menu is open it holds the pointer and
// keyboard of the editor's connection; its done runs from that connection's event handling
// after every window and grab of the menu is gone. Only QZ_PlatformMenus.cpp opens menus
// here; tests aim at entries through layoutDesktopMenu. GUI thread only.
#pragma once

#include "QZ_PlatformMenus.h"
#include "QZ_PlatformX11Connection.h"

#include <vector>

namespace QZ_Platform
{
class SurfacePainter;
}

namespace QZ_Platform::X11
{
// Opens the menu at the screen point; answers its ticket, or 0 when it could not be shown (the
// caller then answers "nothing chosen" itself). done gets the command (0: none) once.
int openDesktopMenu(const Menu& menu, Connection& connection, PixelPoint screenPoint, Menus::Done done);
// Closes that menu without calling its done; ticket 0 closes any open one.
void dismissDesktopMenu(int ticket);
bool isDesktopMenuOpen(int ticket);

// Where a menu's entries lie in its window (window pixels, one rectangle per entry in order),
// and the window's size, as drawn with that painter and before any scrolling: a menu taller
// than the screen is cut to the screen's height and scrolls.
struct DesktopMenuLayout
{
    int width = 0;
    int height = 0;
    std::vector<PixelRect> entries;
};
DesktopMenuLayout layoutDesktopMenu(const Menu& menu, SurfacePainter& painter);
} // namespace QZ_Platform::X11
