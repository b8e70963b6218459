// The scan of an image folder into graphics and film strips.
#include "QZ_ImageFolderScan.h"

#include "QZ_AGG_Graphic.h"
#include "QZ_MultiFrameGraphic.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformFolderWalk.h"
#include "QZ_STD.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Folders nest at most this deep below the image folder.
constexpr int kMaxDepth = 16;

// Turns a folder tree into graphics handed to the owner. QZ_scanImageFolder fills the shared
// scanState and starts scanFolder at depth 1; that lists a folder, sorts it and recurses, while
// the depth and the folder's name decide whether an entry becomes a strip, a frame or a graphic of
// its own. The strip being filled and the running count travel in scanState, not in arguments, so
// a second scan must not start before the first returns.
struct Entry
{
    std::string name;
    bool folder;
};

// The process-wide state of the scan in progress.
struct ScanState
{
    QZ_GuiObjectOwner* owner = nullptr;
    QZ_ImageGraphicMaker maker = nullptr;
    std::string productName;
    int index = 0;
    QZ_MultiFrameGraphic* frames = nullptr;
    bool loadPng = true;
    int added = 0;
    // Every real folder is scanned once, however many links lead to it.
    QZ_Platform::FolderWalk* walk = nullptr;
};
ScanState scanState;

// Returns folders and regular files in sorted order. If the listing breaks off, the entries read
// so far are still returned.
std::vector<Entry> listFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        // A separate error code lets one unreadable entry be skipped without ending the loop. Both
        // tests follow links, so a link to a folder counts as a folder.
        std::error_code statusError;
        const bool isFolder = fs::is_directory(it->path(), statusError);
        const bool isFile = !isFolder && fs::is_regular_file(it->path(), statusError);
        if (isFolder || isFile)
            entries.push_back({it->path().filename().string(), isFolder});
    }
    // A folder that does not exist is no error here: it gives an empty list without a trace.
    if (error && error != std::errc::no_such_file_or_directory)
        QZ_STD::trace("Error! cannot list folder %s: %s", folder.c_str(), error.message().c_str());
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return QZ_Platform::nameLess(a.name, b.name); });
    return entries;
}

bool isPngName(const std::string& name)
{
    return name.size() >= 5 && name.compare(name.size() - 4, 4, ".png") == 0;
}

QZ_Graphic* makeAggGraphic(QZ_GuiObjectOwner* owner, const char* path, const char* fileName, int index)
{
    return new QZ_AGG_Graphic(owner, path, fileName, index);
}

void scanFolder(const std::string& path, const std::string& name, int depth)
{
    if (depth > kMaxDepth)
    {
        QZ_STD::trace("WARNING: image folders nest deeper than %d at '%s'", kMaxDepth, path.c_str());
        return;
    }
    ScanState& s = scanState;
    for (const Entry& entry : listFolder(path))
    {
        if (entry.name.size() <= 2)
            continue;
        if (entry.name.size() >= QZ_PngGraphic::kFileNameSize - 1)
        {
            QZ_STD::trace("WARNING: image file name of %d characters skipped in '%s'", int(entry.name.size()),
                          path.c_str());
            continue;
        }
        if (entry.folder)
        {
            const std::string sub = path + entry.name + "/";
            // Asked before anything is created, so a folder the walk refuses leaves no empty strip
            // behind.
            if (!s.walk->enter(sub.c_str()))
                continue;
            s.loadPng = true;
            // The root is scanned at depth 1, so depth 2 means the entries of a first-level
            // folder. For "Animations/Knob/01.png", "Knob" is met here at depth 2 and becomes the
            // strip; "01.png" is met at depth 3 and becomes a frame.
            if (depth == 2 && (name == "Animations" || name == "Stickers"))
            {
                auto* strip = new QZ_MultiFrameGraphic(s.owner, s.index);
                strip->setName(entry.name.c_str());
                strip->setPathIndex(s.owner->findPath(name.c_str()));
                // The strip joins the owner before its frames are read, so it is added and counted
                // even when its folder holds no PNG file.
                s.owner->addGraphic(strip);
                ++s.added;
                s.frames = strip;
                scanFolder(sub, entry.name, 3);
                continue;
            }
            s.frames = nullptr;
            if (depth == 2 && entry.name != s.productName)
                s.loadPng = false;
            scanFolder(sub, entry.name, depth + 1);
            continue;
        }
        if (!s.loadPng || !isPngName(entry.name))
            continue;
        QZ_Graphic* graphic = s.maker(s.owner, (path + entry.name).c_str(), entry.name.c_str(), s.index);
        // A maker may decline a file by returning null; nothing is added or counted then.
        if (!graphic)
            continue;
        if (depth == 3 && s.frames)
            s.frames->addChild(graphic);
        else
        {
            s.owner->addGraphic(graphic);
            ++s.added;
            s.frames = nullptr;
        }
    }
}
} // namespace

int QZ_scanImageFolder(QZ_GuiObjectOwner* owner, const char* folder, int theme, const char* productName,
                       QZ_ImageGraphicMaker maker)
{
    if (!owner || !folder || !*folder)
        return 0;
    std::string root = folder;
    if (root.back() != '/')
        root += '/';
    // Starting from a fresh state keeps the strip, count and flags of an earlier scan out of this
    // one.
    scanState = ScanState{};
    scanState.owner = owner;
    scanState.maker = maker ? maker : makeAggGraphic;
    scanState.productName = productName ? productName : owner->getProductName();
    scanState.index = theme;
    QZ_Platform::FolderWalk walk(root.c_str(), &QZ_STD::traceString);
    scanState.walk = &walk;
    scanFolder(root, "root", 1);
    const int added = scanState.added;
    // walk is a local of this function, so the pointer to it must be dropped before returning. The
    // count is copied out first because this reset clears it.
    scanState = ScanState{};
    return added;
}
