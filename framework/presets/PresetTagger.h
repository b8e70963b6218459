// One tag database of a preset library ("Favourites.db.txt" or "Junk.db.txt" in the library's
// root folder), held in memory as folder keys with the file names tagged in each folder.
// The file is read once at construction and written back, whole or not at all (through
// QZ_FileSaver), when the tagger is destroyed. Text the reader does not take (a byte-order
// mark, lines before the first folder key, what follows a zero byte or a last line without
// line end) is written back as it was; a file without a tree is deleted only when it held
// nothing but zero bytes.
// Taggers are shared: every tagger of the process hangs in one chain, looked up by owner
// and tag, and one reference count for the whole chain decides when all of them go (and
// write their files). The preset lists take and release the references.
// GUI thread only; the chain and the count are process-wide and unguarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PresetFolder;
class QZ_Directory;
class QZ_File;

class PresetTagger
{
public:
    struct Node
    {
        char* text;
        bool isEntry;  // a tagged file name; a folder key otherwise
        bool ownsText; // a private copy; otherwise the text points into the file text
        Node* next;
        Node* firstChild;
    };

    // Raises the chain's reference count and returns the tagger of that owner and tag,
    // making it (for the root folder's directory) when the chain has none. A null root
    // folder, or one without a directory, gives a tagger that never touches a file.
    static PresetTagger* getTagger(const char* owner, const char* tag, PresetFolder* rootFolder);
    // Lowers the count once; at 0 the whole chain is destroyed and every changed file written.
    static void release();
    // Diagnostics and tests.
    static PresetTagger* getChainHead();
    static int getReferenceCount();

    PresetTagger(const char* owner, const char* tag, PresetFolder* rootFolder);
    // Writes the file back when the tree changed, then destroys the rest of the chain.
    ~PresetTagger();
    PresetTagger(const PresetTagger&) = delete;
    PresetTagger& operator=(const PresetTagger&) = delete;

    // Adds the key when missing, then the entry under it unless it is there already;
    // copyTexts makes private copies (texts that do not outlive the call need it).
    void addEntry(const char* key, const char* entry, bool copyTexts);
    // Unlinks the entry from its key; true when there was one. Keys stay, even empty.
    bool removeEntry(const char* key, const char* entry);
    // Whether the key holds the entry; both compared exactly.
    bool hasEntry(const char* key, const char* entry) const;
    // Appends the keys from node on: each key with entries as a line, then its entries.
    void writeNode(const Node* node, std::string& target) const;

    const char* getOwner() const { return owner; }
    const char* getTag() const { return tag; }
    const Node* getTree() const { return tree; }
    bool isDirty() const { return dirty; }
    bool fileExisted() const { return existed; }
    PresetTagger* getNext() const { return next; }

private:
    void readFile();
    void parse();
    void keepUnreadText(const std::string& raw, std::size_t firstKey, std::size_t stop);
    void writeBack();
    Node* findKey(const char* key) const;
    void getFileName(char* name, int size) const;

    QZ_Directory* directory = nullptr; // a copy of the root folder's directory
    QZ_File* file = nullptr;
    char* fileText = nullptr;
    std::int64_t fileLength = 0;
    std::string keptBefore; // from the file's start to its first folder key line
    std::string keptAfter;  // from where reading stopped to the file's end; never only zeros
    bool heldText = false;  // the file held more than zero bytes
    char owner[32] = {};
    char tag[32] = {};
    Node* tree = nullptr;
    bool dirty = false;
    bool existed = false;
    PresetTagger* next = nullptr;
};
