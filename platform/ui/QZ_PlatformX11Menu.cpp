// Popup menus on a real display.
#include "QZ_PlatformX11Menu.h"

namespace QZ_Platform::X11
{
int openDesktopMenu(const Menu&, Connection&, PixelPoint, Menus::Done)
{
    return 0;
}

void dismissDesktopMenu(int)
{
}

bool isDesktopMenuOpen(int)
{
    return false;
}
} // namespace QZ_Platform::X11
