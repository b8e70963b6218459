#include "QZ_ImageFolderScan.h"

#include "QZ_AGG_Graphic.h"
#include "QZ_MultiFrameGraphic.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cctype>
#include <boost/filesystem.hpp>
#include <string>
#include <vector>

namespace
{
namespace fs = boost::filesystem;

struct Entry
{
    std::string name;
    bool folder;
};

std::vector<Entry> listFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        boost::system::error_code statusError;
        const bool isFolder = fs::is_directory(it->path(), statusError);
        const bool isFile = !isFolder && fs::is_regular_file(it->path(), statusError);
        if (isFolder || isFile)
            entries.push_back({it->path().filename().string(), isFolder});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool isPngName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == ".png";
}

// The image graphic of one file, or null for a name too long for a graphic.
QZ_AGG_Graphic* makeGraphic(QZ_ViewMan* viewMan, const std::string& folder, const std::string& name, int theme)
{
    if (name.size() >= QZ_PngGraphic::kFileNameSize - 1)
    {
        QZ_STD::trace("WARNING: image file name of %d characters skipped in '%s'", int(name.size()), folder.c_str());
        return nullptr;
    }
    return new QZ_AGG_Graphic(viewMan, (folder + name).c_str(), name.c_str(), theme);
}

int scan(QZ_ViewMan* viewMan, const std::string& folder, int theme, bool framesParent)
{
    int added = 0;
    for (const Entry& entry : listFolder(folder))
    {
        if (entry.folder)
        {
            const std::string sub = folder + entry.name + "/";
            if (!framesParent)
            {
                added += scan(viewMan, sub, theme, entry.name == "Animations" || entry.name == "Stickers");
                continue;
            }
            auto* strip = new QZ_MultiFrameGraphic(viewMan, theme);
            strip->setName(entry.name.c_str());
            for (const Entry& frame : listFolder(sub))
                if (!frame.folder && isPngName(frame.name))
                    if (QZ_AGG_Graphic* graphic = makeGraphic(viewMan, sub, frame.name, theme))
                        strip->addChild(graphic);
            viewMan->addGraphic(strip);
            ++added;
        }
        else if (isPngName(entry.name))
        {
            if (QZ_AGG_Graphic* graphic = makeGraphic(viewMan, folder, entry.name, theme))
            {
                viewMan->addGraphic(graphic);
                ++added;
            }
        }
    }
    return added;
}
} // namespace

int QZ_scanImageFolder(QZ_ViewMan* viewMan, const char* folder, int theme)
{
    if (!viewMan || !folder || !*folder)
        return 0;
    std::string root = folder;
    if (root.back() != '/')
        root += '/';
    return scan(viewMan, root, theme, false);
}
