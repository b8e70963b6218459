// Drag and drop on a real display: the XDND protocol (version 5) both ways. As a target, the
// X window of an editor that holds registered drop targets is XdndAware, and other programs'
// drags reach the registered DropTarget as a DataObject whose bytes come with the drop: each
// offered type is asked of the source's XdndSelection through the host's run loop (two seconds
// at most each), and the target's drop follows once all came. As a source, a drag runs a
// bounded loop on the editor's own connection that follows the grabbed pointer and serves the
// data. Only
// QZ_PlatformDragDrop.cpp calls this. GUI thread only.
#pragma once

#include "QZ_PlatformDragDrop.h"

namespace QZ_Platform::X11
{
// The registry took a target for the window: the X window it lies in becomes XdndAware.
void desktopDropTargetAdded(Window& window);
// The target of that window went: when it was the last one of its X window, XdndAware goes too.
void desktopDropTargetRemoved(WindowHandle window);

// Runs the drag on the desktop of the editor that holds the mouse (capture, focus, else the
// latest editor window). False when there is none (the caller then cancels as a headless drag
// does); else result is kResultDragDrop or kResultDragCancel and effect the drop's effect.
bool runDesktopDrag(DataObject* data, DropSource* source, std::uint32_t allowedEffects, std::uint32_t& effect,
                    Result& result);
} // namespace QZ_Platform::X11
