// Popup menus on a real display: an override-redirect window of the editor's connection, drawn
// with the owner's surface painter, chosen with mouse and keyboard from the host's run loop.
// Only QZ_PlatformMenus.cpp calls this. GUI thread only.
#pragma once

#include "QZ_PlatformMenus.h"
#include "QZ_PlatformX11Connection.h"

namespace QZ_Platform::X11
{
// Opens the menu at the screen point; answers its ticket, or 0 when it could not be shown (the
// caller then answers "nothing chosen" itself). done gets the command (0: none) once.
int openDesktopMenu(const Menu& menu, Connection& connection, PixelPoint screenPoint, Menus::Done done);
// Closes that menu without calling its done; ticket 0 closes any open one.
void dismissDesktopMenu(int ticket);
bool isDesktopMenuOpen(int ticket);
} // namespace QZ_Platform::X11
