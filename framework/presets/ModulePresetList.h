// The preset library of the whole patch ("Presets") or of one module kind, as the preset
// browser shows it: the folder chain, the current folder with its items, the current preset
// name, and the two shared tag databases ("Favourites", "Junk"). The view interface builds
// one list per module kind and chains them; each list owns the lists after it, its folder
// chain and its current items, and holds references to its taggers. GUI thread only.
#pragma once

class PresetFolder;
class PresetListItem;
class PresetTagger;
class QZ_FileObject;

class ModulePresetList
{
public:
    // presetType: 0 or 1 every preset file kind, 2 native presets, 4 tuning files.
    ModulePresetList(const char* productName, const char* listName, int presetType);
    // Releases the tagger references, then deletes the following lists, the folder chain
    // and the current items.
    ~ModulePresetList();
    ModulePresetList(const ModulePresetList&) = delete;
    ModulePresetList& operator=(const ModulePresetList&) = delete;

    void append(ModulePresetList* list);
    static ModulePresetList* findList(ModulePresetList* head, const char* name);
    // The folder of the chain whose directory has directory's path.
    PresetFolder* findFolder(QZ_FileObject* directory);

    // Takes the root of a freshly scanned chain, dropping the old chain and the current
    // items (which point into it); the root becomes the current folder.
    void setPresetFolders(PresetFolder* root);
    void setCurrentFolder(PresetFolder* folder) { currentFolder = folder; }
    // Scans the current folder's presets and makes them the current items.
    void scanCurrentFolder();
    // Takes the list; the previous current items are deleted.
    void setCurrentItems(PresetListItem* items);

    // Takes this list's taggers from the shared chain (once).
    void createTaggers();
    void setTag(PresetListItem* item, const char* tagName, bool on);
    void setTagOfSelected(const char* tagName, bool on);
    // "Favourites", "Junk" or null.
    const char* getTag(PresetListItem* item);
    void applyTags();
    // Copies (copy true) or moves the files named one per line into the target folder;
    // their tags go with them.
    void copyPresets(const char* text, PresetFolder* target, bool copy);

    const char* getProductName() const { return productName; }
    const char* getListName() const { return listName; }
    ModulePresetList* getNext() const { return next; }
    PresetFolder* getPresetFolders() const { return presetFolders; }
    PresetFolder* getCurrentFolder() const { return currentFolder; }
    PresetListItem* getCurrentItems() const { return currentItems; }
    const char* getCurrentPresetName() const { return currentPresetName; }
    const char* getCurrentPresetExtension() const { return currentPresetExtension; }
    void setCurrentPreset(const char* name, const char* extension);
    int getPresetType() const { return presetType; }
    // A list of the factory presets in the bundle's data, shown where the user's folder cannot
    // be had: loading only; saving, new folders, copies and tags are refused.
    bool isReadOnly() const { return readOnly; }
    void setReadOnly(bool on) { readOnly = on; }
    // The internal index of the parameter that receives a loaded tuning table; 0 none.
    int getTuningParameter() const { return tuningParameter; }
    void setTuningParameter(int index) { tuningParameter = index; }
    PresetTagger* getJunkTagger() const { return junkTagger; }
    PresetTagger* getFavouritesTagger() const { return favouritesTagger; }

private:
    // The tag entry "name.extension" of an item; false when the item cannot be tagged.
    static bool makeEntry(PresetListItem* item, char* entry, int size);
    PresetFolder* keyFolder(PresetListItem* item) const;

    char productName[32] = {};
    char listName[32] = {};
    ModulePresetList* next = nullptr;
    PresetFolder* presetFolders = nullptr; // the root of the chain
    PresetFolder* currentFolder = nullptr;
    PresetListItem* currentItems = nullptr;
    char currentPresetName[128] = {};
    char currentPresetExtension[64] = {};
    int presetType;
    int tuningParameter = 0;
    bool readOnly = false;
    PresetTagger* junkTagger = nullptr;
    PresetTagger* favouritesTagger = nullptr;
};
