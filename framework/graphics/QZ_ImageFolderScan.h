// The image scan of an editor's image folder. Files whose names end in ".png" (exact case, at
// least one character before it) become image graphics; inside an "Animations" or "Stickers"
// folder of the first level, every folder becomes a QZ_MultiFrameGraphic named after it whose
// PNG files are its frames. On the second level only a folder named after the product is
// loaded: the image folders of other products may sit beside ours. Names of two characters or
// fewer are skipped, and so are names of 255 characters or more (with a trace). Graphics join
// the view manager's list under the scan's folder index and load lazily. Names are visited in
// byte order, so a skin scans the same on every machine. The host-side view manager calls it
// from its scanImages. GUI thread; one scan at a time in the process.
#pragma once

class QZ_Graphic;
class QZ_GuiObjectOwner;

// Makes the image graphic of one file: (owner, folder path + name, name, folder index).
using QZ_ImageGraphicMaker = QZ_Graphic* (*)(QZ_GuiObjectOwner* owner, const char* path, const char* fileName, int index);

// folder ends with "/" (one is added otherwise). productName null: the owner's product.
// maker null: a QZ_AGG_Graphic. Returns the number of graphics added (a film strip counts once).
int QZ_scanImageFolder(QZ_GuiObjectOwner* owner, const char* folder, int theme, const char* productName = nullptr,
                       QZ_ImageGraphicMaker maker = nullptr);
