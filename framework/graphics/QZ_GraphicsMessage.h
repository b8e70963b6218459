// The numbers of the GUI messages that graphics and colours send or answer (the whole list is
// gui/QZ_GuiMessage.h, which names these the same). The values are the design's.
#pragma once

namespace QZ_GraphicsMessage
{
enum Type : int
{
    kWriteSkinLines = 32,  // from writeSkin, to colours and graphics; data: the open skin file
    kGraphicChanged = 47,  // from a graphic or colour that changed, to controls; data: it
    kColourChanged = 49,   // from the colour view; data: the edited colour
    kViewInitialized = 63, // the skin is complete; data: the editor-open count
    kLoadImages = 99,      // from the image loader; data: the int32 "more remain" flag
};
} // namespace QZ_GraphicsMessage
