// One folder of a preset library in the browser. All folders of a library form one chain in
// depth-first order (a folder directly followed by its subfolders); each folder owns the
// rest of the chain after it, its directory object and the item list of its last scan.
// The key, the folder's path relative to the library root with a separator at both ends,
// names the folder in the tag databases. GUI thread only.
#pragma once

#include "QZ_DirectoryIterator.h"

#include <cstdint>

class PresetListItem;
class QZ_Directory;
namespace QZ_Platform
{
class FolderWalk;
}

// The file filter of a preset type: 0 and 1 every preset file kind, 2 native presets, 4
// tuning files; any other selector traces and gives no filter.
QZ_DirectoryIterator::FilterFunc GetFilterFunc(int selector);

class PresetFolder
{
public:
    static constexpr int kMaxDepth = 8; // folders live at depths 0 to kMaxDepth - 1

    // Takes the directory; the name is the given one (null: the directory's own).
    PresetFolder(QZ_Directory* directory, int depth, const char* name);
    // Deletes the rest of the chain, the item list and the directory.
    virtual ~PresetFolder();
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    // Adds the folder, and the chain after it, at the end of this folder's chain.
    virtual void append(PresetFolder* folder);
    // First folder from this one on with exactly that name.
    virtual PresetFolder* findByName(const char* text);
    // "Root/Pads/Soft": component k names a folder at depth k, searched in chain order.
    virtual PresetFolder* findByPath(const char* text);
    // Appends every subfolder of directory below 8 levels to the chain of head (null: this
    // folder), each directly followed by its own subfolders. Every real folder comes once: a
    // link is followed only out of the tree and to a folder not listed yet.
    virtual void scanSubfolders(QZ_Directory* directory, PresetFolder* head, int depth);
    // Rebuilds the item list from the directory's entries that the selector's filter keeps.
    virtual void scanPresets(int selector);
    virtual void print();
    virtual void setCollapsed(bool on);
    virtual bool isCollapsed();

    // Folders of the chain; without all, those below a collapsed folder are not counted.
    static int countVisible(PresetFolder* head, bool all);
    static PresetFolder* getPrevious(PresetFolder* head, const PresetFolder* folder);
    static PresetFolder* getLast(PresetFolder* head);

    QZ_Directory* getDirectory() const { return directory; }
    const char* getName() const { return name; }
    const char* getPath() const { return path; }
    const char* getKey() const { return key; }
    int getDepth() const { return depth; }
    PresetFolder* getNext() const { return next; }
    PresetFolder* getPreviousFolder() const { return previous; }
    PresetListItem* getItems() const { return items; }
    // Hands the item list to the caller, who then owns it.
    PresetListItem* takeItems();

private:
    void scanBelow(QZ_Directory* directory, PresetFolder* head, int depth, QZ_Platform::FolderWalk& walk);

    QZ_Directory* directory;
    char name[64] = {};
    char path[512] = {};
    const char* key = path;
    std::uint8_t depth;
    std::uint8_t collapsed;
    PresetListItem* items = nullptr;
    PresetFolder* next = nullptr;
    PresetFolder* previous = nullptr;
    // The last folder of the chain as this folder last appended to it: appending to a long
    // chain does not walk it.
    PresetFolder* tail = nullptr;
};
