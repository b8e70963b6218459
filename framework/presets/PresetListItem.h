// One preset file of a folder in the preset browser. The items of a folder form a singly
// linked list in directory order; each item owns the rest of the list after it and its file
// object. Tag flags: bit 0 favourite, bit 1 junk, never both. GUI thread only.
#pragma once

#include <cstdint>

class PresetFolder;
class QZ_FileObject;

class PresetListItem
{
public:
    using ItemFunction = void (*)(PresetListItem* item, void* argument, void* user);

    static constexpr std::uint8_t kFavourite = 1;
    static constexpr std::uint8_t kJunk = 2;

    // Takes the file object; the name and extension come from its file name.
    PresetListItem(QZ_FileObject* file, PresetFolder* folder);
    // Deletes the rest of the list after this item, then the file object.
    virtual ~PresetListItem();
    PresetListItem(const PresetListItem&) = delete;
    PresetListItem& operator=(const PresetListItem&) = delete;

    virtual void setNext(PresetListItem* item);
    // Items from this one to the end; junk items only with includeJunk.
    virtual int count(bool includeJunk);
    // Junk items are left alone unless includeJunk.
    virtual void selectAll(bool on, bool includeJunk);
    virtual void setSelected(std::uint8_t value);
    virtual std::uint8_t isSelected();
    // Calls function for every item from this one on (only selected ones when asked) and
    // returns the number of calls.
    virtual int forEach(ItemFunction function, void* argument, void* user, bool onlySelected);
    virtual bool isFavourite();
    virtual bool isJunk();
    virtual void setFavourite(bool on);
    // Junk items are never selected.
    virtual void setJunk(bool on);

    PresetListItem* getNext(bool includeJunk) const;
    // The nearest item before item in the list from head; null for the head or a stranger.
    static PresetListItem* getPrevious(PresetListItem* head, const PresetListItem* item, bool includeJunk);
    static PresetListItem* getLast(PresetListItem* head);

    QZ_FileObject* getFile() const { return file; }
    PresetFolder* getFolder() const { return folder; }
    const char* getName() const { return name; }
    const char* getExtension() const { return extension; }
    std::uint8_t getTagFlags() const { return tagFlags; }

private:
    QZ_FileObject* file;
    PresetFolder* folder;
    char name[128] = {};
    char extension[11] = {};
    std::uint8_t tagFlags = 0;
    PresetListItem* next = nullptr;
    std::uint8_t selected = 0;
};
