// A preset item: its neighbours, favourite, junk and selection marks.
#include "PresetListItem.h"
#include "QZ_FileObject.h"

// Turns a file object into one link of a folder's preset list and walks that list for the browser.
// The walks start at the item they are called on and follow the next links, so a call on the first
// item covers the whole list. Favourite and junk share one flag byte that both setters overwrite
// whole, which keeps the two marks exclusive. The constructor copies the extension before
// stripping it from the name; a null file leaves both texts empty.
PresetListItem::PresetListItem(QZ_FileObject* file, PresetFolder* folder) : file(file), folder(folder)
{
    if (!file)
        return;
    QZ_String fileName;
    file->getName(fileName);
    QZ_String extensionText;
    if (fileName.getExtension(extensionText))
        extensionText.copyToBuffer(extension, int(sizeof extension) - 1);
    fileName.removeExtension();
    fileName.copyToBuffer(name, int(sizeof name) - 1);
}

PresetListItem::~PresetListItem()
{
    // Without recursion: a folder may hold thousands of presets.
    PresetListItem* rest = next;
    while (rest)
    {
        PresetListItem* following = rest->next;
        // Cutting the link first keeps the deleted item's own destructor from running down the
        // same list.
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
    delete file;
}

void PresetListItem::setNext(PresetListItem* item)
{
    // The former rest of the list is not deleted here, so a caller that replaces a link takes over
    // what hung behind it.
    next = item;
}

int PresetListItem::count(bool includeJunk)
{
    int n = 0;
    for (PresetListItem* item = this; item; item = item->next)
        if (includeJunk || !item->isJunk())
            ++n;
    return n;
}

void PresetListItem::selectAll(bool on, bool includeJunk)
{
    for (PresetListItem* item = this; item; item = item->next)
        if (includeJunk || !item->isJunk())
            item->selected = on ? 1 : 0;
}

void PresetListItem::setSelected(std::uint8_t value)
{
    selected = value;
}

std::uint8_t PresetListItem::isSelected()
{
    return selected;
}

int PresetListItem::forEach(ItemFunction function, void* argument, void* user, bool onlySelected)
{
    int calls = 0;
    for (PresetListItem* item = this; item; item = item->next)
    {
        if (onlySelected && !item->isSelected())
            continue;
        // The next link is read after this call, so function must not delete the item it is given.
        function(item, argument, user);
        ++calls;
    }
    return calls;
}

bool PresetListItem::isFavourite()
{
    return tagFlags == kFavourite;
}

bool PresetListItem::isJunk()
{
    return tagFlags == kJunk;
}

void PresetListItem::setFavourite(bool on)
{
    tagFlags = on ? kFavourite : 0;
}

void PresetListItem::setJunk(bool on)
{
    // Clearing the whole byte drops a favourite mark too, even when junk is being turned off.
    tagFlags = 0;
    if (on)
    {
        tagFlags = kJunk;
        selected = 0;
    }
}

PresetListItem* PresetListItem::getNext(bool includeJunk) const
{
    PresetListItem* item = next;
    while (item && !includeJunk && item->isJunk())
        item = item->next;
    return item;
}

PresetListItem* PresetListItem::getPrevious(PresetListItem* head, const PresetListItem* item, bool includeJunk)
{
    PresetListItem* previous = nullptr;
    for (PresetListItem* p = head; p; p = p->next)
    {
        if (p == item)
            return previous;
        // With A, junk J and B in the list, the item before B is A without includeJunk and J with
        // it.
        if (includeJunk || !p->isJunk())
            previous = p;
    }
    return nullptr;
}

PresetListItem* PresetListItem::getLast(PresetListItem* head)
{
    PresetListItem* last = head;
    while (last && last->next)
        last = last->next;
    return last;
}
