// The tour of the product's editor that its pictures are taken on: the editor as it opens with
// a note held, every page chosen through the page strip, and every overlay opened by its
// button (the preset browser showing one folder) and closed again. The picture tool saves
// each stop as a PNG; the picture tests compare each with a reference.
#pragma once

#include <functional>
#include <string>

class QZ_ViewControl;

namespace ZelquorinEditor
{
class Session;

// One stop: its picture name ("editor", "page-4-envelopes", "overlay-presets" ...) and the
// control it shows (the page pane for a page, the overlay for an overlay, null for the
// whole editor). The window is painted before each stop.
struct PictureStop
{
    std::string name;
    QZ_ViewControl* subject = nullptr;
};

// Runs the tour; each stop is handed to take, which answers false to end the tour there.
// Returns "" when the tour ran to its end, else what stopped it.
std::string tourEditorPictures(Session& session, const std::function<bool(const PictureStop&)>& take);
} // namespace ZelquorinEditor
