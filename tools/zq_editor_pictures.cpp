// zq_editor_pictures: renders PNG pictures of the product's editor from the headless window:
// the editor as it opens on the default preset, then every page and every overlay.
//   zq_editor_pictures [-d data-folder] [-o output-folder]
// It works in a copy of the data folder in ZELQUORIN_BASE (tools/run_isolated.sh gives a fresh
// one); without that variable, in a fresh folder of its own, removed at its end.
#include "EditorPictureTour.h"
#include "ProductEditorSession.h"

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

// ZELQUORIN_BASE, or a fresh folder that stands in for it while the tool runs, so that the
// plug-in writes nothing into the user's own folders and nothing under a fixed name into the
// shared temporary folder. Empty when no folder could be made.
struct RunFolder
{
    RunFolder()
    {
        const char* base = std::getenv("ZELQUORIN_BASE");
        if (base && *base)
        {
            path = base;
            return;
        }
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/zq-editor-pictures.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        path = made = pattern;
        ::setenv("ZELQUORIN_BASE", made.c_str(), 1);
    }
    ~RunFolder()
    {
        if (made.empty())
            return;
        ::unsetenv("ZELQUORIN_BASE");
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    }
    std::string path;
    std::string made;
};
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
    const RunFolder run;
    if (run.path.empty())
    {
        std::fprintf(stderr, "zq_editor_pictures: cannot make a folder to work in\n");
        return 1;
    }
    const std::string& work = run.path;
    std::error_code ignored;
    std::filesystem::create_directories(output, ignored);

    ZelquorinEditor::Session session(data, work);
    if (!session.ok())
    {
        std::fprintf(stderr, "zq_editor_pictures: %s\n", session.error().c_str());
        return 1;
    }
    int written = 0;
    bool failed = false;
    const std::string stopped = ZelquorinEditor::tourEditorPictures(session, [&](const ZelquorinEditor::PictureStop& stop) {
        const std::string path = output + "/" + stop.name + ".png";
        if (!session.savePng(path))
        {
            std::fprintf(stderr, "zq_editor_pictures: cannot write %s\n", path.c_str());
            failed = true;
            return false;
        }
        std::printf("%s\n", path.c_str());
        ++written;
        return true;
    });
    if (!stopped.empty())
        std::fprintf(stderr, "zq_editor_pictures: %s\n", stopped.c_str());
    if (failed || !stopped.empty())
        return 1;
    std::printf("%d pictures\n", written);
    return 0;
}
