// How every host's editor opens its view manager: the process description, the skin's three
// folders under the product's data folder, then the skin, which gives the editor its size.
// Called by the VST 3 view, the VST 2 editor and the AAX editor when the host opens them, on
// the host's GUI thread; the view manager stays the caller's.
#pragma once

class QZ_ViewMan;
class QZ_VST_ViewManSeam;
struct QZ_ProcessDescription;

// width and height: the editor's default size in, the skin's size out.
void QZ_openEditorView(QZ_ViewMan& viewMan, const QZ_ProcessDescription& description, float& width, float& height);
void QZ_openEditorView(QZ_VST_ViewManSeam& viewMan, const QZ_ProcessDescription& description, float& width,
                       float& height);
