// A tag database: reading, parsing and its entries.
#include "PresetTagger.h"

#include "PresetFolder.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_FileSaver.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"

#include <cstring>
#include <string>
#include <string_view>

namespace
{
// Keeps tag files in memory as a two-level tree, folder keys with their entries, and shares the
// taggers through one process-wide chain and count. getTagger finds or makes a tagger; its
// constructor reads the file and parses it into nodes that point straight into the loaded text.
// Edits change the tree and set dirty. The release that brings the count to 0 deletes the chain,
// and each destructor writes its file back before freeing what the tree points to.
PresetTagger* chainHead = nullptr;
int referenceCount = 0;

// Tag files hold a few hundred names; anything this large is not one and is left alone.
constexpr std::int64_t kMaxFileLength = 64 * 1024 * 1024;
constexpr int kErrorNotEnoughMemory = 8;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Gives 3 or 0. A text shorter than the mark compares as different and gives 0.
std::size_t markLength(const std::string& text)
{
    return text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
}

char* copyText(const char* text)
{
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(QZ_ALLOC(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Without copy the node borrows the text, which must then stay alive until the tagger has written
// its file. The parse borrows from fileText in this way.
PresetTagger::Node* newNode(const char* text, bool isEntry, bool copy)
{
    return new PresetTagger::Node{copy ? copyText(text) : const_cast<char*>(text), isEntry, copy, nullptr, nullptr};
}

void deleteNode(PresetTagger::Node* node)
{
    if (node->ownsText)
        QZ_FREE(node->text);
    delete node;
}

// Keys and their entries, without recursion: a key list may be long.
void deleteTree(PresetTagger::Node* key)
{
    while (key)
    {
        PresetTagger::Node* entry = key->firstChild;
        while (entry)
        {
            PresetTagger::Node* following = entry->next;
            deleteNode(entry);
            entry = following;
        }
        PresetTagger::Node* following = key->next;
        deleteNode(key);
        key = following;
    }
}

} // namespace

// The count rises on a hit as well as for a new tagger, so each call needs its own release. On a
// hit rootFolder is ignored: the first caller for an owner and tag settles the directory. Fetching
// a favourites and a junk tagger makes the count 2; the first release leaves 1 and writes nothing,
// the second destroys both.
PresetTagger* PresetTagger::getTagger(const char* owner, const char* tag, PresetFolder* rootFolder)
{
    ++referenceCount;
    PresetTagger* last = nullptr;
    for (PresetTagger* t = chainHead; t; t = t->next)
    {
        if (QZ_STD::Strcmp(t->owner, owner) == 0 && QZ_STD::Strcmp(t->tag, tag) == 0)
            return t;
        last = t;
    }
    PresetTagger* made = new PresetTagger(owner, tag, rootFolder);
    if (last)
        last->next = made;
    else
        chainHead = made;
    return made;
}

void PresetTagger::release()
{
    // A stray release must not push the count below 0: the chain would never be written.
    if (--referenceCount > 0)
        return;
    referenceCount = 0;
    if (!chainHead)
    {
        QZ_STD::trace("deleting non-exitent taglist");
        return;
    }
    // The chain is unhooked before it is destroyed, so the static head never points at a dying
    // tagger. Deleting the head takes the others with it through their next links.
    PresetTagger* head = chainHead;
    chainHead = nullptr;
    delete head;
}

PresetTagger* PresetTagger::getChainHead()
{
    return chainHead;
}

int PresetTagger::getReferenceCount()
{
    return referenceCount;
}

PresetTagger::PresetTagger(const char* owner, const char* tag, PresetFolder* rootFolder) : file(new QZ_File())
{
    QZ_STD::Strncpy(this->owner, owner ? owner : "", int(sizeof this->owner));
    QZ_STD::Strncpy(this->tag, tag ? tag : "", int(sizeof this->tag));
    // The tagger may outlive the folder chain it was made for: it keeps its own directory.
    if (rootFolder && rootFolder->getDirectory())
    {
        QZ_String path;
        rootFolder->getDirectory()->getPath(path);
        directory = new QZ_Directory(path);
    }
    readFile();
    parse();
    // addEntry sets dirty while the parse fills the tree; without this reset a file with tags
    // would be rewritten even when nobody changed one.
    dirty = false;
}

void PresetTagger::getFileName(char* name, int size) const
{
    // A tag of 31 characters needs 31 + 7 + 1 = 39 bytes, which fits the callers' 48-byte buffers.
    QZ_STD::snprintf(name, size, "%s.db.txt", tag);
}

void PresetTagger::readFile()
{
    char name[48];
    getFileName(name, int(sizeof name));
    const QZ_String fileName(name);
    if (!directory || !directory->exists(fileName, nullptr))
        return;
    int code = directory->getFile(fileName, *file, false);
    if (code == 0)
        code = file->open(QZ_File::kModeRead);
    if (code != 0)
    {
        QZ_STD::trace("PresetTagger e: %d", code);
        return;
    }
    std::int64_t size = 0;
    code = file->getSize(size);
    // The limit also keeps the size within int for the read below. A file of exactly 64 MiB still
    // passes.
    if (code == 0 && size > kMaxFileLength)
        code = kErrorNotEnoughMemory;
    if (code == 0 && size > 0)
    {
        // The extra zero byte ends the text for parse, which runs to the first zero and not to
        // fileLength.
        fileText = static_cast<char*>(QZ_ALLOC(std::size_t(size) + 1));
        std::memset(fileText, 0, std::size_t(size) + 1);
        int bytesRead = 0;
        code = file->read(fileText, int(size), bytesRead);
        if (code == 0 && bytesRead != int(size))
            code = QZ_Platform::kErrorGenFailure;
    }
    file->close();
    if (code != 0)
    {
        // Unread: the file is treated as unopened, so it is never rewritten or deleted.
        QZ_STD::trace("PresetTagger e: %d", code);
        if (fileText)
            QZ_FREE(fileText);
        fileText = nullptr;
        return;
    }
    // An empty file gets here too: it has no fileText but counts as existing, so the write-back
    // can delete it.
    existed = true;
    fileLength = size;
}

// A line that starts with a slash or backslash becomes the current key, and the lines after it
// become its entries; blank lines and lines before the first key add nothing. The text "/A/", "x",
// "y" with line feeds after the first two gives key "/A/" with entry "x". The unended "y" starts
// at offset 6, so stop is 6 and "y" goes to keptAfter.
void PresetTagger::parse()
{
    if (!fileText)
        return;
    // The lines are cut in place; what the parse does not take is kept from this copy.
    const std::string raw(fileText, static_cast<std::size_t>(fileLength));
    // Windows editors begin a UTF-8 file with a byte-order mark.
    char* start = fileText + markLength(raw);
    const char* key = nullptr;
    const char* firstKey = nullptr;
    char* line = start;
    for (char* p = start; *p; ++p)
    {
        // The carriage return is cut here and the line feed below, so the pair counts as one line
        // end.
        if (p[0] == '\r' && p[1] == '\n')
        {
            *p++ = '\0';
            QZ_STD::trace("Found carriare return at %s", p);
        }
        if (*p != '\n' && *p != '\r')
            continue;
        *p = '\0';
        if (line[0] == '/' || line[0] == '\\')
        {
            key = line;
            if (!firstKey)
                firstKey = line;
        }
        else if (line[0] != '\0' && key)
            addEntry(key, line, false);
        line = p + 1;
    }
    // line still points at the start of the line that was not ended, so the kept rest begins with
    // that whole line and not at the zero byte that stopped the loop.
    const auto stop = static_cast<std::size_t>(line - fileText);
    keepUnreadText(raw, firstKey ? static_cast<std::size_t>(firstKey - fileText) : stop, stop);
}

void PresetTagger::keepUnreadText(const std::string& raw, std::size_t firstKey, std::size_t stop)
{
    char name[48];
    getFileName(name, int(sizeof name));
    heldText = raw.find_first_not_of('\0') != std::string::npos;
    // A byte-order mark lands here as well, since firstKey counts from the start of the raw text.
    // The check below passes over the mark and blank lines, so they cause no trace.
    keptBefore.assign(raw, 0, firstKey);
    if (keptBefore.find_first_not_of("\r\n", markLength(keptBefore)) != std::string::npos)
        QZ_STD::trace("PresetTagger: %s has lines before its first folder key: they are not read and stay as written",
                      name);
    // Zeros alone are the padding of an earlier write-back, which a write pads again.
    if (raw.find_first_not_of('\0', stop) == std::string::npos)
        return;
    keptAfter.assign(raw, stop);
    QZ_STD::trace("PresetTagger: %s holds text after a zero byte or a last line without line end: it is not read "
                  "and stays as written",
                  name);
}

PresetTagger::Node* PresetTagger::findKey(const char* key) const
{
    for (Node* k = tree; k; k = k->next)
        if (QZ_STD::Strcmp(k->text, key) == 0)
            return k;
    return nullptr;
}

// Keys and entries go to the end of their lists, so a write-back keeps their order. A key that
// occurs twice in the file gathers all its entries under its first node.
void PresetTagger::addEntry(const char* key, const char* entry, bool copyTexts)
{
    Node* keyNode = findKey(key);
    if (!keyNode)
    {
        keyNode = newNode(key, false, copyTexts);
        if (!tree)
            tree = keyNode;
        else
        {
            Node* last = tree;
            while (last->next)
                last = last->next;
            last->next = keyNode;
        }
        dirty = true;
    }
    Node* last = nullptr;
    for (Node* e = keyNode->firstChild; e; e = e->next)
    {
        if (QZ_STD::Strcmp(e->text, entry) == 0)
            return;
        last = e;
    }
    Node* entryNode = newNode(entry, true, copyTexts);
    if (last)
        last->next = entryNode;
    else
        keyNode->firstChild = entryNode;
    dirty = true;
}

bool PresetTagger::removeEntry(const char* key, const char* entry)
{
    Node* keyNode = findKey(key);
    if (!keyNode)
        return false;
    Node* previous = nullptr;
    for (Node* e = keyNode->firstChild; e; previous = e, e = e->next)
    {
        if (QZ_STD::Strcmp(e->text, entry) != 0)
            continue;
        (previous ? previous->next : keyNode->firstChild) = e->next;
        // The loop must end here, because its step would read the deleted node.
        deleteNode(e);
        dirty = true;
        return true;
    }
    return false;
}

bool PresetTagger::hasEntry(const char* key, const char* entry) const
{
    const Node* keyNode = findKey(key);
    if (!keyNode)
        return false;
    for (const Node* e = keyNode->firstChild; e; e = e->next)
        if (QZ_STD::Strcmp(e->text, entry) == 0)
            return true;
    return false;
}

void PresetTagger::writeNode(const Node* node, std::string& target) const
{
    for (const Node* k = node; k; k = k->next)
    {
        // Keys emptied by removeEntry stay in the tree but leave no line in the file.
        if (!k->firstChild)
            continue;
        target.append(k->text).push_back('\n');
        for (const Node* e = k->firstChild; e; e = e->next)
            target.append(e->text).push_back('\n');
    }
}

void PresetTagger::writeBack()
{
    char name[48];
    getFileName(name, int(sizeof name));
    if (tree && directory)
    {
        if (!existed && !dirty)
        {
            QZ_STD::trace("creating tag file");
            if (const int code = directory->createFile(QZ_String(name), *file, false); code != 0)
                QZ_STD::trace("PresetTagger couldn't create file e: %d", code);
            return;
        }
        if (!dirty)
            return;
        if (!existed)
            QZ_STD::trace("creating tag file");
        // The unread pieces go back around the tree in their old places. If "/A/" with its one
        // entry "x" filled 6 bytes and x was removed, the tree adds nothing and six zeros are
        // written; the next tagger finds neither tree nor held text and deletes the file.
        std::string text = keptBefore;
        writeNode(tree, text);
        text += keptAfter;
        // A shorter text keeps the old length, ended by zeros, as the file has always been.
        if (static_cast<std::int64_t>(text.size()) < fileLength)
            text.append(static_cast<std::size_t>(fileLength) - text.size(), '\0');
        QZ_String path;
        directory->getPath(path);
        path.append(QZ_String(name));
        // A new file never replaces one that appeared since the tagger read the folder.
        if (!QZ_FileSaver::save(path, text.data(), text.size(),
                                existed ? QZ_FileSaver::Existing::Replace : QZ_FileSaver::Existing::Keep))
            QZ_STD::trace("PresetTagger couldn't write the tag file: it stays as it was");
    }
    else if (!tree && existed && directory)
    {
        // Only a file that held nothing goes; one the reader could not use is the user's.
        if (heldText)
        {
            QZ_STD::trace("PresetTagger: %s holds no tags this reader can use: it is left as it is", name);
            return;
        }
        QZ_STD::trace("deleting tag file");
        file->remove();
    }
}

PresetTagger::~PresetTagger()
{
    // This must come first: borrowed node texts point into fileText, and the path comes from
    // directory. Afterwards fileText can go before the tree, because deleteNode touches a text
    // only when the node owns it.
    writeBack();
    if (fileText)
        QZ_FREE(fileText);
    delete next;
    deleteTree(tree);
    delete file;
    delete directory;
}
