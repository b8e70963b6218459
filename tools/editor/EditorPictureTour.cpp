// The editor tour: every page and overlay of the product's editor, one picture stop each.
#include "EditorPictureTour.h"

#include "ProductEditorSession.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Pane.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace ZelquorinEditor
{
namespace
{
// "ENVELOPES" -> "envelopes", "OSC 1" -> "osc-1".
std::string fileWord(const char* text)
{
    std::string out;
    for (const char* p = text; p && *p; ++p)
        out.push_back(*p == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(*p))));
    return out;
}
} // namespace

std::string tourEditorPictures(Session& session, const std::function<bool(const PictureStop&)>& take)
{
    auto stop = [&](const std::string& name, QZ_ViewControl* subject) {
        session.paint();
        return take(PictureStop{name, subject});
    };
    // A note held on the keyboard, sounding on the output meters; the status line settles.
    session.renderNote(57, 0.5, 0.0);
    session.tick(12);
    if (!stop("editor", nullptr))
        return "";

    // Every page, chosen through the page strip as a user does.
    auto* pages = dynamic_cast<QZ_View_Pane*>(session.find("PagePane"));
    QZ_ViewControl* strip = session.find("PageSelector");
    int x, y, w, h;
    if (!pages || !strip || !session.windowRect(strip, x, y, w, h))
        return "no page strip";
    const int count = pages->getNumLayers();
    for (int i = 0; i < count; ++i)
    {
        session.click(x + 1 + (w - 2) * (2 * i + 1) / (2 * count), y + h / 2);
        session.tick(2);
        char name[64];
        std::snprintf(name, sizeof name, "page-%d-%s", i + 1, fileWord(pages->getLayerName(i)).c_str());
        if (!stop(name, pages))
            return "";
    }
    session.click(x + 1 + (w - 2) / (2 * count), y + h / 2);

    // The overlays, each opened by its button and closed again.
    const struct
    {
        const char* button;
        const char* overlay;
        const char* picture;
    } overlays[] = {{"BrowseButton", "PresetBrowserOVL", "overlay-presets"},
                    {"LearnButton", "MidiLearnPane", "overlay-midi-learn"},
                    {"AssignButton", "MidiAssignOVL", "overlay-midi-assignments"},
                    {"SettingsButton", "preferencesPane", "overlay-preferences"}};
    for (const auto& overlay : overlays)
    {
        if (!session.clickControl(overlay.button))
            return std::string("no button ") + overlay.button;
        session.tick(4);
        // The browser shows one folder's presets.
        if (std::strcmp(overlay.button, "BrowseButton") == 0)
        {
            session.paint();
            session.clickBrowserRow("_PresetFolders", "Pads");
            session.tick(2);
        }
        if (!stop(overlay.picture, session.find(overlay.overlay)))
            return "";
        session.clickControl(overlay.button);
        session.tick(4);
    }
    return "";
}
} // namespace ZelquorinEditor
