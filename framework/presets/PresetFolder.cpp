// A preset library's folder: scanning presets and subfolders, lookups, collapsing.
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_Directory.h"
#include "QZ_PlatformFolderWalk.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"

#include <cstring>

namespace
{
// Holds a library's folder tree as one flat linked chain and fills it from disk. Folders stand in
// depth-first order, each followed by its subfolders, and only the depth field tells the levels
// apart. scanSubfolders builds the chain, while findByPath and countVisible read the tree back out
// of order and depth, so both depend on that order. Presets are listed separately, one folder at a
// time, by scanPresets, and takeItems hands them on.
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The list of endings must close with a null pointer, which stops the loop. Folders are refused
// even if their names end like a preset file.
bool endsWithAny(QZ_FileObject* entry, const char* const* endings)
{
    if (entry->getKind() == QZ_FileObject::kKindFolder)
        return false;
    QZ_String name;
    entry->getName(name);
    for (; *endings; ++endings)
        if (name.endsWithIgnoreCase(QZ_String(*endings)))
            return true;
    return false;
}

bool allPresets(QZ_FileObject* entry)
{
    static const char* const endings[] = {"aupreset", "fxp", "zqp", "vstpreset", "nksf", nullptr};
    return endsWithAny(entry, endings);
}

bool nativePresets(QZ_FileObject* entry)
{
    static const char* const endings[] = {"zqp", nullptr};
    return endsWithAny(entry, endings);
}

bool tuningFiles(QZ_FileObject* entry)
{
    static const char* const endings[] = {"tun", nullptr};
    return endsWithAny(entry, endings);
}

QZ_String pathOf(const QZ_FileObject& entry)
{
    QZ_String text;
    entry.getPath(text);
    return text;
}
} // namespace

// Selectors are the preset types of the library. Another number, such as 3, is traced and gives
// null, which scanPresets passes on to its iterator as it is.
QZ_DirectoryIterator::FilterFunc GetFilterFunc(int selector)
{
    switch (selector)
    {
    case 0:
    case 1: return &allPresets;
    case 2: return &nativePresets;
    case 4: return &tuningFiles;
    default:
        QZ_STD::trace("ALERT: QZ_DirectoryIterator::FilterFunc GetFilterFunc called with unexpected selector %d",
                      selector);
        return nullptr;
    }
}

// The folder takes ownership of the directory. Folders below depth 0 start collapsed, so at first
// only the top level shows.
PresetFolder::PresetFolder(QZ_Directory* directory, int depth, const char* name)
    : directory(directory), depth(std::uint8_t(depth)), collapsed(depth > 0 ? 1 : 0)
{
    if (name)
        QZ_STD::Strncpy(this->name, name, int(sizeof this->name));
    else if (directory)
    {
        QZ_String own;
        directory->getName(own);
        own.copyToBuffer(this->name, int(sizeof this->name) - 1);
    }
    if (directory)
    {
        QZ_String full;
        directory->getPath(full);
        // One place is kept for the separator that may have to be added.
        full.copyToBuffer(path, int(sizeof path) - 2);
    }
    const int length = QZ_STD::Strlen(path);
    // An empty path becomes a lone separator, so the key below has at least one character to point
    // at.
    if (length == 0 || !isSeparator(path[length - 1]))
        QZ_STD::Strcpy(path + length, "\\");
    // The key starts depth separators before the final one.
    int start = QZ_STD::Strlen(path) - 1;
    // Walks back one separator per level, so the key holds just the part below the root and does
    // not change with the root's location. "/lib/Presets/Bass\" at depth 1 gives "/Bass\", and at
    // depth 0 the key is the final "\" alone. The walk stops at the start of the path if there are
    // too few separators.
    for (int up = depth; up > 0 && start > 0;)
        if (isSeparator(path[--start]))
            --up;
    key = path + start;
}

// Deletes the folders after this one too, but does not unlink it from the folder before. Delete
// the head of a chain, not a folder in its middle.
PresetFolder::~PresetFolder()
{
    // Without recursion through the chain.
    PresetFolder* rest = next;
    while (rest)
    {
        PresetFolder* following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
    delete items;
    if (directory)
        delete directory;
    else
        QZ_STD::trace("deleting invalid File Object");
}

void PresetFolder::append(PresetFolder* folder)
{
    PresetFolder* last = getLast(this);
    last->next = folder;
    folder->previous = last;
    // Keeping the tail spares a walk over the whole chain at each append, as a scan appends every
    // folder to the same head. The folder must not be null, and it may bring a chain of its own.
    tail = getLast(folder);
}

PresetFolder* PresetFolder::findByName(const char* text)
{
    for (PresetFolder* f = this; f; f = f->next)
        if (QZ_STD::Strcmp(f->name, text) == 0)
            return f;
    return nullptr;
}

// Matches one component per level, starting at depth 0. With the chain Factory(0), Bass(1),
// Deep(2), Keys(1), "Factory/Keys" matches Factory, then passes Bass by name and Deep by depth,
// and returns Keys. Only '/' separates components.
PresetFolder* PresetFolder::findByPath(const char* text)
{
    constexpr int kMaxPath = 256;
    char buffer[kMaxPath + 1];
    QZ_STD::Strncpy(buffer, text ? text : "", int(sizeof buffer));
    PresetFolder* from = this;
    char* component = buffer;
    for (int level = 0;; ++level)
    {
        char* slash = std::strchr(component, '/');
        if (slash)
            *slash = '\0';
        // An empty text, a doubled slash or a slash at the end finds nothing.
        if (*component == '\0')
            return nullptr;
        PresetFolder* found = from;
        for (; found; found = found->next)
        {
            if (found->depth > level)
                continue;
            // A shallower folder means the subfolders of the last match are over, so a same-named
            // folder under another parent is not taken.
            if (found->depth < level)
                return nullptr;
            if (QZ_STD::Strcmp(found->name, component) == 0)
                break;
        }
        if (!found || !slash)
            return found;
        // In depth-first order the subfolders of the match, if any, begin right after it.
        from = found->next;
        component = slash + 1;
    }
}

void PresetFolder::scanSubfolders(QZ_Directory* folderDirectory, PresetFolder* head, int level)
{
    if (!folderDirectory)
        return;
    // One walk object serves the whole recursion, so its enter check sees the subdirectories of
    // all levels.
    QZ_Platform::FolderWalk walk(pathOf(*folderDirectory).chars(), &QZ_STD::traceString);
    scanBelow(folderDirectory, head ? head : this, level, walk);
}

void PresetFolder::scanBelow(QZ_Directory* folderDirectory, PresetFolder* head, int level, QZ_Platform::FolderWalk& walk)
{
    QZ_DirectoryIterator iterator(folderDirectory, nullptr);
    while (QZ_FileObject* entry = iterator.next())
    {
        QZ_Directory* subdirectory = dynamic_cast<QZ_Directory*>(entry);
        // Each entry belongs to this loop until a folder takes it, so files, directories at or
        // beyond the depth limit and those the walk refuses are deleted here.
        if (!subdirectory || level >= kMaxDepth || !walk.enter(pathOf(*subdirectory).chars()))
        {
            delete entry;
            continue;
        }
        PresetFolder* folder = new PresetFolder(subdirectory, level, nullptr);
        // Appending before descending gives the depth-first order; swapped, subfolders would stand
        // before their parent.
        head->append(folder);
        scanBelow(subdirectory, head, level + 1, walk);
    }
}

void PresetFolder::scanPresets(int selector)
{
    // Items not taken since the last scan are deleted here, so pointers to them end with this
    // call.
    delete items;
    items = nullptr;
    if (!directory)
        return;
    const QZ_DirectoryIterator::FilterFunc filter = GetFilterFunc(selector);
    QZ_DirectoryIterator iterator(directory, filter);
    PresetListItem* last = nullptr;
    while (QZ_FileObject* entry = iterator.next())
    {
        PresetListItem* item = new PresetListItem(entry, this);
        // Linking behind the last item keeps the order in which the iterator delivers the entries.
        if (last)
            last->setNext(item);
        else
            items = item;
        last = item;
    }
}

void PresetFolder::print()
{
    for (PresetFolder* f = this; f; f = f->next)
        QZ_STD::trace("%d - %s", int(f->depth), f->name);
}

void PresetFolder::setCollapsed(bool on)
{
    collapsed = on ? 1 : 0;
}

bool PresetFolder::isCollapsed()
{
    return collapsed != 0;
}

// Counts the rows a folder list shows. For A(0, open), B(1, collapsed), C(2), D(1) it counts A and
// B, skips C and counts D, giving 3; with all set it gives 4.
int PresetFolder::countVisible(PresetFolder* head, bool all)
{
    int n = 0;
    int hiddenBelow = -1; // depth of the collapsed folder whose descendants are skipped
    for (PresetFolder* f = head; f; f = f->next)
    {
        if (!all && hiddenBelow >= 0)
        {
            if (f->depth > hiddenBelow)
                continue;
            // A folder at the same or a smaller depth ends the hidden part. It is counted itself
            // and may start a new one if collapsed.
            hiddenBelow = -1;
        }
        ++n;
        if (!all && f->collapsed)
            hiddenBelow = f->depth;
    }
    return n;
}

PresetFolder* PresetFolder::getPrevious(PresetFolder* head, const PresetFolder* folder)
{
    for (PresetFolder* f = head; f; f = f->next)
        if (f->next == folder && folder)
            return f;
    return nullptr;
}

PresetFolder* PresetFolder::getLast(PresetFolder* head)
{
    // The tail a folder keeps is in its chain; folders appended through another one since
    // are walked over once.
    PresetFolder* last = head && head->tail ? head->tail : head;
    while (last && last->next)
        last = last->next;
    return last;
}

// The caller becomes the owner. Clearing the pointer keeps the next scan and the destructor from
// deleting the list, but its items were built with a pointer to this folder.
PresetListItem* PresetFolder::takeItems()
{
    PresetListItem* list = items;
    items = nullptr;
    return list;
}
