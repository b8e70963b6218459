// A preset library: its folders, current items, taggers and tags.
#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "PresetTagger.h"
#include "QZ_Directory.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"

namespace
{
// Keeps a preset library's folder chain, the items of its current folder and their tags. Folders
// come in through setPresetFolders, scanCurrentFolder turns the current one into a list of items,
// and applyTags marks those from the two taggers. createTaggers has to run after the folders are
// set, and until it has, setting a tag does nothing. Tags are filed under a folder key and a
// "name.extension" entry, which writing and reading both build with the same two helpers.
const char* const kFavourites = "Favourites";
const char* const kJunk = "Junk";
constexpr int kMaxTaggedName = 70;
constexpr int kEntrySize = 80; // entries up to 79 characters
} // namespace

ModulePresetList::ModulePresetList(const char* productName, const char* listName, int presetType)
    : presetType(presetType)
{
    QZ_STD::Strncpy(this->productName, productName ? productName : "", int(sizeof this->productName));
    QZ_STD::Strncpy(this->listName, listName ? listName : "", int(sizeof this->listName));
    setCurrentPreset("...", "host");
}

ModulePresetList::~ModulePresetList()
{
    // One release is made for each tagger held, matching the two getTagger calls in createTaggers.
    if (junkTagger)
        PresetTagger::release();
    else
        QZ_STD::trace("no junk tagger");
    if (favouritesTagger)
        PresetTagger::release();
    else
        QZ_STD::trace("no fave tagger");
    // Without recursion through the chain of lists.
    ModulePresetList* rest = next;
    while (rest)
    {
        ModulePresetList* following = rest->next;
        // With the link cut, the destructor run by the next line sees no followers; otherwise it
        // would delete the lists this loop still has to visit.
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
    delete presetFolders;
    delete currentItems;
}

// The appended list is owned from here on, so it must come from new and must not be in the chain
// already: a cycle would keep this walk from ending.
void ModulePresetList::append(ModulePresetList* list)
{
    ModulePresetList* last = this;
    while (last->next)
        last = last->next;
    last->next = list;
}

ModulePresetList* ModulePresetList::findList(ModulePresetList* head, const char* name)
{
    for (ModulePresetList* list = head; list; list = list->next)
        if (QZ_STD::Strcmp(list->listName, name) == 0)
            return list;
    return nullptr;
}

PresetFolder* ModulePresetList::findFolder(QZ_FileObject* directory)
{
    if (!directory)
        return nullptr;
    // Folders are matched by path text, so a different directory object for the same path is found
    // too. Folders without a directory are passed over.
    QZ_String wanted;
    directory->getPath(wanted);
    for (PresetFolder* folder = presetFolders; folder; folder = folder->getNext())
    {
        if (!folder->getDirectory())
            continue;
        QZ_String path;
        folder->getDirectory()->getPath(path);
        if (path == wanted)
            return folder;
    }
    return nullptr;
}

void ModulePresetList::setPresetFolders(PresetFolder* root)
{
    // The items go before the folders they point to. The new root must not be the chain already
    // held, which is deleted before root is stored.
    delete currentItems;
    currentItems = nullptr;
    delete presetFolders;
    presetFolders = root;
    currentFolder = root;
}

void ModulePresetList::scanCurrentFolder()
{
    if (!currentFolder)
    {
        setCurrentItems(nullptr);
        return;
    }
    currentFolder->scanPresets(presetType);
    // takeItems moves the fresh list out of the folder, so this object becomes its only owner and
    // a later scan of the folder cannot delete it.
    setCurrentItems(currentFolder->takeItems());
}

void ModulePresetList::setCurrentItems(PresetListItem* items)
{
    // Passing the list already held must not delete it, since it is stored again below.
    if (items != currentItems)
        delete currentItems;
    currentItems = items;
}

void ModulePresetList::setCurrentPreset(const char* name, const char* extension)
{
    QZ_STD::Strncpy(currentPresetName, name ? name : "", int(sizeof currentPresetName));
    QZ_STD::Strncpy(currentPresetExtension, extension ? extension : "", int(sizeof currentPresetExtension));
}

void ModulePresetList::createTaggers()
{
    // A second call stops here, so no further references are taken that the destructor would not
    // release.
    if (junkTagger)
        return;
    if (!presetFolders)
    {
        QZ_STD::trace("oh... ModulePresetList::presetFolders still NULL");
        return;
    }
    // The list named "Presets" files its tags under the product's name, the others under their own
    // list name.
    const char* owner = QZ_STD::Strcmp(listName, "Presets") == 0 ? productName : listName;
    junkTagger = PresetTagger::getTagger(owner, kJunk, presetFolders);
    favouritesTagger = PresetTagger::getTagger(owner, kFavourites, presetFolders);
}

// A name may have 70 characters at most, and the whole entry must leave room for the final null.
// With size 80, a 70-character name and an 8-character extension give 79 and fit; a 9-character
// extension gives 80 and is refused.
bool ModulePresetList::makeEntry(PresetListItem* item, char* entry, int size)
{
    if (!item || QZ_STD::Strlen(item->getName()) > kMaxTaggedName)
        return false;
    const int length = QZ_STD::Strlen(item->getName()) + 1 + QZ_STD::Strlen(item->getExtension());
    if (length >= size)
        return false;
    QZ_STD::snprintf(entry, size, "%s.%s", item->getName(), item->getExtension());
    return true;
}

// An item without a folder of its own counts as lying in the current folder. The result can still
// be null, so callers check it.
PresetFolder* ModulePresetList::keyFolder(PresetListItem* item) const
{
    return item->getFolder() ? item->getFolder() : currentFolder;
}

void ModulePresetList::setTag(PresetListItem* item, const char* tagName, bool on)
{
    char entry[kEntrySize];
    if (!makeEntry(item, entry, kEntrySize) || !tagName)
        return;
    PresetFolder* folder = keyFolder(item);
    if (!folder || !junkTagger || !favouritesTagger)
        return;
    const char* key = folder->getKey();
    if (QZ_STD::Strcmp(tagName, kFavourites) == 0)
    {
        // The opposite tag is removed before the wanted one is set, and also when on is false, so
        // an item tagged here is not left under both names.
        junkTagger->removeEntry(key, entry);
        if (on)
            favouritesTagger->addEntry(key, entry, true);
        else
            favouritesTagger->removeEntry(key, entry);
        item->setFavourite(on);
    }
    else if (QZ_STD::Strcmp(tagName, kJunk) == 0)
    {
        favouritesTagger->removeEntry(key, entry);
        if (on)
            junkTagger->addEntry(key, entry, true);
        else
            junkTagger->removeEntry(key, entry);
        item->setJunk(on);
    }
}

void ModulePresetList::setTagOfSelected(const char* tagName, bool on)
{
    if (!currentItems)
    {
        QZ_STD::trace("no presets available for tagging");
        return;
    }
    for (PresetListItem* item = currentItems; item; item = item->getNext(true))
        if (item->isSelected())
            setTag(item, tagName, on);
}

const char* ModulePresetList::getTag(PresetListItem* item)
{
    char entry[kEntrySize];
    if (!makeEntry(item, entry, kEntrySize))
        return nullptr;
    PresetFolder* folder = keyFolder(item);
    if (!folder)
        return nullptr;
    // Favourites is asked first, so it wins if an entry is in both taggers.
    if (favouritesTagger && favouritesTagger->hasEntry(folder->getKey(), entry))
        return kFavourites;
    if (junkTagger && junkTagger->hasEntry(folder->getKey(), entry))
        return kJunk;
    return nullptr;
}

void ModulePresetList::applyTags()
{
    for (PresetListItem* item = currentItems; item; item = item->getNext(true))
    {
        item->setFavourite(false);
        const char* tag = getTag(item);
        // Comparing pointers is enough because getTag returns these very constants or null; a
        // getTag that returned a copy of the text would break this.
        if (tag == kFavourites)
            item->setFavourite(true);
        else if (tag == kJunk)
            item->setJunk(true);
    }
}
