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
// there (the caller answers as it would without a display).
DialogView* openDesktopDialog(Dialog& dialog);
// Handles the events of the editor's connection that a modal dialog may see until the dialog
// ends, its window goes or the time limit passes; then a dialog that did not end is cancelled.
void runDesktopDialog(Dialog& dialog, DialogView& view);
// How long runDesktopDialog waits for the user; answers the previous limit. Tests shorten it.
unsigned setModalTimeLimit(unsigned milliseconds);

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
