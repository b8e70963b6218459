// zq_editor_pictures: renders PNG pictures of the product's editor from the headless window:
// the editor as it opens on the default preset, then every page and every overlay.
//   zq_editor_pictures [-d data-folder] [-o output-folder]
// Run it with a fresh ZELQUORIN_BASE (tools/run_isolated.sh): it works in a copy of the data
// folder there.
#include "ProductEditorSession.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Pane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: zq_editor_pictures [-d data-folder] [-o output-folder]\n");
    return 2;
}

// "ENVELOPES" -> "envelopes", "OSC 1" -> "osc-1".
std::string fileWord(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        out.push_back(*p == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(*p))));
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    std::string data = ZQ_DATA_FOLDER;
    std::string output = ".";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            data = argv[++i];
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else
            return usage();
    }
    const char* base = std::getenv("ZELQUORIN_BASE");
    const std::string work = base && *base ? base : std::filesystem::temp_directory_path().string();
    std::error_code ignored;
    std::filesystem::create_directories(output, ignored);

    ZelquorinEditor::Session session(data, work);
    if (!session.ok())
    {
        std::fprintf(stderr, "zq_editor_pictures: %s\n", session.error().c_str());
        return 1;
    }
    int written = 0;
    auto save = [&](const std::string& name) {
        const std::string path = output + "/" + name + ".png";
        if (!session.savePng(path))
        {
            std::fprintf(stderr, "zq_editor_pictures: cannot write %s\n", path.c_str());
            return false;
        }
        std::printf("%s\n", path.c_str());
        ++written;
        return true;
    };
    // A note held on the keyboard, sounding on the output meters; the status line settles.
    session.renderNote(57, 0.5, 0.0);
    session.tick(12);
    if (!save("editor"))
        return 1;

    // Every page, chosen through the page strip as a user does.
    auto* pages = dynamic_cast<QZ_View_Pane*>(session.find("PagePane"));
    QZ_ViewControl* strip = session.find("PageSelector");
    int x, y, w, h;
    if (pages && strip && session.windowRect(strip, x, y, w, h))
    {
        const int count = pages->getNumLayers();
        for (int i = 0; i < count; ++i)
        {
            session.click(x + 1 + (w - 2) * (2 * i + 1) / (2 * count), y + h / 2);
            session.tick(2);
            char name[64];
            std::snprintf(name, sizeof name, "page-%d-%s", i + 1, fileWord(pages->getLayerName(i)).c_str());
            if (!save(name))
                return 1;
        }
        session.click(x + 1 + (w - 2) / (2 * count), y + h / 2);
    }

    // The overlays, each opened by its button and closed again.
    const struct
    {
        const char* button;
        const char* picture;
    } overlays[] = {{"BrowseButton", "overlay-presets"},
                    {"LearnButton", "overlay-midi-learn"},
                    {"AssignButton", "overlay-midi-assignments"},
                    {"SettingsButton", "overlay-preferences"}};
    for (const auto& overlay : overlays)
    {
        if (!session.clickControl(overlay.button))
        {
            std::fprintf(stderr, "zq_editor_pictures: no button %s\n", overlay.button);
            return 1;
        }
        session.tick(4);
        // The browser shows one folder's presets.
        if (std::strcmp(overlay.button, "BrowseButton") == 0)
        {
            session.paint();
            session.clickBrowserRow("_PresetFolders", "Pads");
            session.tick(2);
        }
        if (!save(overlay.picture))
            return 1;
        session.clickControl(overlay.button);
        session.tick(4);
    }
    std::printf("%d pictures\n", written);
    return 0;
}
