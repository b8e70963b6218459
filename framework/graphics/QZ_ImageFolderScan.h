// The image scan of an editor's image folder: every ".png" file becomes a QZ_AGG_Graphic,
// and every folder inside an "Animations" or "Stickers" folder becomes a QZ_MultiFrameGraphic
// named after it, whose PNG files are its frames. Graphics join the view manager's list under
// the theme and load lazily. Names are visited in byte order, so a skin scans the same on
// every machine. The host-side view manager calls it from its scanImages. GUI thread.
#pragma once

class QZ_ViewMan;

// folder ends with "/". Returns the number of graphics added (a film strip counts once).
// A file name of 255 characters or more is skipped with a trace.
int QZ_scanImageFolder(QZ_ViewMan* viewMan, const char* folder, int theme);
