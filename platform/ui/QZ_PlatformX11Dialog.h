// Dialogs on a real display: a managed top-level window of the editor's connection, transient
// for the host's window, drawn with the parent's surface painter, with focus, caret, typing
// through the X input method, the clipboard, Tab, Return and Escape. Only QZ_PlatformDialogs.cpp
// calls this; it owns what openDesktopDialog answers until it calls dialogClosed. GUI thread only.
#pragma once

#include "QZ_PlatformDialogs.h"

#include <string>
#include <vector>

namespace QZ_Platform
{
class SurfacePainter;
}

namespace QZ_Platform::X11
{
// Shows the dialog when its parent is (inside) an X11 window; null when it cannot be shown
// there (the caller answers as it would without a display). Its buttons are pressed from the
// connection's event handling, in the host's run loop. While a modal dialog is shown the
// editor's window takes no keys, presses or pointer motion (a press there raises the dialog);
// what keeps it drawn, sized and reachable by drops goes on.
DialogView* openDesktopDialog(Dialog& dialog);

// Where a dialog's items lie in its window, in pixels, with the texts as the painter measures
// them: each text wrapped at spaces over the lines its template gives it, each button as wide
// as its text needs. The window is the template's size, wider or taller where its texts or
// edits need it.
struct DesktopDialogItem
{
    int id;
    DialogItemKind kind;
    PixelRect box;
    std::vector<std::string> lines; // a text's lines, or a button's text; none for edits
};
struct DesktopDialogLayout
{
    int width = 0;
    int height = 0;
    int lineHeight = 0;
    std::vector<DesktopDialogItem> items; // in the template's order
};
DesktopDialogLayout layoutDesktopDialog(const DialogTemplate& dialogTemplate, SurfacePainter& painter);
} // namespace QZ_Platform::X11
