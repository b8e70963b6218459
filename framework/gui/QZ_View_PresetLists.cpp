// The editor's preset lists: locations, folders and the current preset.
#include "QZ_View_PresetLists.h"

#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_Directory.h"
#include "QZ_DirectoryIterator.h"
#include "QZ_Folders.h"
#include "QZ_GuiMessage.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformShell.h"
#include "QZ_PresetName.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_View_PresetLists_lock.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// List names are kept in 32-character fields; skin names longer than the buffer are cut.
constexpr int kListNameBuffer = 64;
// Stands in for a null module in addPresetLocation, so the patch list can be found in the chain by
// this name as well as by null.
const char* const kPatchList = "Presets";
// Every root made by scanPresetFolders has this name, so it is the first segment of the paths
// getModulePath builds and of the folder text written to PFold.
const char* const kLocalRoot = "Local";
// The type given to addPresetLocation stays with the list. scanPresetFolders picks the disk folder
// by it, and only kPresetType restores a folder from the stored PFold text.
constexpr int kPresetType = 0;
constexpr int kModulePresetType = 2;
constexpr int kTuningType = 4;
} // namespace

// head is a pointer to the chain's first pointer, so addPresetLocation can store the first list in
// the host's own variable. Chain and lock are independent: either may come from the host while the
// other is kept here.
QZ_View_PresetLists::QZ_View_PresetLists(QZ_View_PresetHost& host, ModulePresetList** head,
                                         boost::recursive_mutex* lock)
    : host(host), head(head ? head : &ownHead)
{
    if (!lock)
    {
        ownLock = std::make_unique<LockState>();
        lock = &ownLock->mutex;
    }
    // The parameter hides the member of the same name, so the member needs this->. By now it
    // points either to the host's mutex or to the one in ownLock.
    this->lock = lock;
}

QZ_View_PresetLists::~QZ_View_PresetLists()
{
    // ownHead stays null when the host supplied the head, so the host's chain is not touched here.
    delete ownHead;
}

// --- names ------------------------------------------------------------------------------------

const char* QZ_View_PresetLists::modulePresetFolderName(const char* module)
{
    static char name[kListNameBuffer];
    QZ_STD::Strncpy(name, module ? module : "", kListNameBuffer);
    int length = QZ_STD::Strlen(name);
    // Cuts at the first slash unless it is the last character. "Osc 2/Lead" becomes "Osc 2"; a
    // final slash is left to the loop below.
    if (const char* slash = std::strchr(name, '/'); slash && slash - name < length - 1)
    {
        length = static_cast<int>(slash - name);
        name[length] = '\0';
    }
    // Trims from the end until a byte from 'A' to 127 or a length of three is reached. "Osc 2"
    // loses the "2", then the blank, and stops as "Osc". Bytes above 127 are trimmed too.
    while (length > 3)
    {
        const auto last = static_cast<unsigned char>(name[length - 1]);
        if (last >= 'A' && last <= 127)
            break;
        name[--length] = '\0';
    }
    // Compared after trimming, so "Amp Envelope 2" also ends up as "Envelope" and shares that
    // list.
    if (QZ_STD::Strcmp(name, "Amp Envelope") == 0 || QZ_STD::Strcmp(name, "Mod Envelope") == 0)
        QZ_STD::Strncpy(name, "Envelope", kListNameBuffer);
    return name;
}

// Builds the path from the root down by calling itself for the parent first and then adding this
// folder's name. A null folder or an unusable capacity ends early; with a usable buffer the result
// is then an empty string.
void QZ_View_PresetLists::getModulePath(char* out, PresetFolder* folder, int capacity)
{
    if (!out || capacity <= 0)
        return;
    out[0] = '\0';
    if (!folder)
        return;
    if (folder->getDepth() > 0)
    {
        // Folders form one linear chain with parents before their children, so the parent is the
        // nearest earlier folder whose depth is one less. From "Soft" at depth 2 the walk passes
        // its siblings and deeper folders until it meets "Pads" at depth 1.
        PresetFolder* parent = folder->getPreviousFolder();
        while (parent && parent->getDepth() != folder->getDepth() - 1)
            parent = parent->getPreviousFolder();
        getModulePath(out, parent, capacity);
        const int used = QZ_STD::Strlen(out);
        // The whole segment or nothing: a cut name would name another folder.
        if (used + 1 + QZ_STD::Strlen(folder->getName()) < capacity - 1)
            QZ_STD::snprintf(out + used, capacity - used, "/%s", folder->getName());
        return;
    }
    QZ_STD::Strncpy(out, folder->getName(), capacity);
}

bool QZ_View_PresetLists::isPatchModule(const char* module)
{
    return !module || QZ_STD::Strcmp(module, kPatchList) == 0;
}

// Null gives the first list, which is itself null while the chain is empty. Other names are
// reduced first, so "Osc 1" and "Osc 2" reach the same list. Each lookup by name overwrites the
// buffer of modulePresetFolderName.
ModulePresetList* QZ_View_PresetLists::findList(const char* module)
{
    if (!module)
        return *head;
    return ModulePresetList::findList(*head, modulePresetFolderName(module));
}

// --- lists and folders ------------------------------------------------------------------------

void QZ_View_PresetLists::addPresetLocation(const char* module, int type)
{
    char name[kListNameBuffer];
    // The copy is needed because the scan below looks lists up by name and so reuses the static
    // buffer, while this name is still wanted for the trace.
    QZ_STD::Strncpy(name, modulePresetFolderName(module ? module : kPatchList), kListNameBuffer);
    if (ModulePresetList::findList(*head, name))
        return;
    QZ_ProcessDescription description;
    host.getPluginInfo(&description);
    auto* list = new ModulePresetList(description.componentName, name, type);
    // The list must be in the chain before the scan, which finds it by name rather than being
    // handed it.
    if (*head)
        (*head)->append(list);
    else
        *head = list;
    list->setCurrentFolder(nullptr);
    // The unreduced name is passed on, because scanPresetFolders looks for the text after a slash,
    // which the reduced name has lost.
    const char* key = module ? module : kPatchList;
    scanPresetFolders(key);
    PresetFolder* root = list->getPresetFolders();
    // Without a root the list still stays in the chain, only without folders, so later lookups
    // succeed and a rescan can fill it.
    if (!root)
    {
        QZ_STD::traceString("Can't access any Patch Location for '%s'", name);
        return;
    }
    // The scan made the root current; a folder stored with the state takes its place.
    PresetFolder* stored = nullptr;
    if (type == kPresetType)
        if (const char* path = readPCoreText("PFold"); path && QZ_STD::Strlen(path) > 1)
            stored = root->findByPath(path);
    // Setting a folder reads it from disk and notifies the controls, so this is skipped when the
    // stored folder is the one the scan already chose.
    if (stored && stored != list->getCurrentFolder())
        setCurrentPresetFolder(stored, key);
    else if (!list->getCurrentFolder())
        setCurrentPresetFolder(root, key);
}

// Builds the list name from the module's long name, so a module called "Osc" gets "Osc Tuning".
// The returned text belongs to the list.
const char* QZ_View_PresetLists::addTuningLocation(QZ_ParameterInfo* tuningParameter)
{
    if (!tuningParameter)
        return "not applicable";
    const QZ_ModuleRecord* record = host.getModuleInfo(tuningParameter->moduleIndex);
    char name[kListNameBuffer];
    QZ_STD::snprintf(name, kListNameBuffer, "%s Tuning", record ? record->longName : "");
    addPresetLocation(name, kTuningType);
    ModulePresetList* list = findList(name);
    if (!list)
        return "not applicable";
    // When the list already existed, addPresetLocation returned early, so this scan is what brings
    // its folders up to date.
    scanPresetFolders(name);
    list->setCurrentFolder(list->getPresetFolders());
    list->setTuningParameter(tuningParameter->ParamID + 1);
    return list->getListName();
}

ModulePresetList* QZ_View_PresetLists::getModulePresetList(const char* module)
{
    return findList(module);
}

PresetFolder* QZ_View_PresetLists::getPresetRootFolder(const char* module)
{
    ModulePresetList* list = findList(module);
    return list ? list->getPresetFolders() : nullptr;
}

PresetFolder* QZ_View_PresetLists::getCurrentPresetFolder(const char* module)
{
    ModulePresetList* list = findList(module);
    return list ? list->getCurrentFolder() : nullptr;
}

// A null folder selects the root. The items are read before the message goes out, so controls that
// react to it find the new folder's presets.
void QZ_View_PresetLists::setCurrentPresetFolder(PresetFolder* folder, const char* module)
{
    ModulePresetList* list = findList(module);
    if (!list)
        return;
    list->setCurrentFolder(folder ? folder : list->getPresetFolders());
    readPresetFolder(module);
    host.sendRootMessage(QZ_GuiMessage::kPresetListChanged, module);
}

// Setting the same folder again is enough to read it from disk and notify the controls.
void QZ_View_PresetLists::refreshCurrentPresetFolder(const char* module)
{
    if (ModulePresetList* list = findList(module))
        setCurrentPresetFolder(list->getCurrentFolder(), module);
}

PresetListItem* QZ_View_PresetLists::getFirstPresetItem(const char* module)
{
    ModulePresetList* list = findList(module);
    return list ? list->getCurrentItems() : nullptr;
}

void QZ_View_PresetLists::setCurrentPresetName(const char* name, const char* suffix, const char* module)
{
    if (ModulePresetList* list = findList(module))
        list->setCurrentPreset(name, suffix);
}

const char* QZ_View_PresetLists::getCurrentPresetName(const char* module)
{
    ModulePresetList* list = findList(module);
    return list ? list->getCurrentPresetName() : nullptr;
}

const char* QZ_View_PresetLists::getCurrentSuffix(const char* module)
{
    ModulePresetList* list = findList(module);
    return list ? list->getCurrentPresetExtension() : nullptr;
}

// Prefers an exact match of name and extension. Failing that it returns the last item with the
// name but another extension, so a caller that needs the exact file must compare the extension
// itself. With a null suffix the first item of that name is returned.
PresetListItem* QZ_View_PresetLists::doesPresetExist(const char* name, const char* suffix, const char* module)
{
    ModulePresetList* list = findList(module);
    if (!list || !name)
        return nullptr;
    PresetListItem* sameName = nullptr;
    for (PresetListItem* item = list->getCurrentItems(); item; item = item->getNext(true))
    {
        if (QZ_STD::Strcmp(item->getName(), name) != 0)
            continue;
        if (!suffix)
        {
            QZ_STD::trace("QZ_View_Interface::doesPresetExist inSuffix is NULL");
            return item;
        }
        if (QZ_STD::Strcmp(item->getExtension(), suffix) == 0)
            return item;
        sameName = item;
    }
    return sameName;
}

// Rebuilds the list's folder tree from the user's folder, or from the factory folder when the
// user's cannot be had. It ends by making the root current, so callers that want to keep another
// folder must choose it again afterwards.
void QZ_View_PresetLists::scanPresetFolders(const char* module)
{
    QZ_ProcessDescription description;
    host.getPluginInfo(&description);
    ModulePresetList* list = findList(module);
    if (!list)
        return;
    // The old tree is dropped first, so each early return below leaves the list without folders.
    // PresetFolder pointers taken before a scan must not be used after it; keep a path instead.
    list->setPresetFolders(nullptr);

    const int type = list->getPresetType();
    const char* moduleName = module ? module : "";
    // The search starts at the second character, so a leading slash does not count; the test for
    // an empty name keeps it from starting beyond the terminator.
    const char* afterSlash = moduleName[0] != '\0' ? std::strchr(moduleName + 1, '/') : nullptr;
    QZ_FolderKind kind = kFolderPresets;
    std::string product = description.productName;
    // For a module preset list, "Osc/Lead" reads the ordinary preset folder of the product "Lead".
    // Plain "Osc" reads the component's module preset folder and later enters its "Osc" subfolder.
    if (type == kModulePresetType && afterSlash)
        product = afterSlash + 1;
    else if (type == kModulePresetType)
    {
        kind = kFolderModulePresets;
        product = description.componentName;
    }
    else if (type == kTuningType)
    {
        kind = kFolderTuningFiles;
        product = description.componentName;
    }

    auto* directory = new QZ_Directory();
    bool readOnly = false;
    const int error = getFolder(*directory, kind, kFolderOptionShared, description.vendor, product.c_str());
    QZ_String userPath;
    directory->getPath(userPath);
    // A folder can exist and still not be readable, so listing is tested separately, and only when
    // getFolder succeeded. Either failure leads to the factory folder.
    const int unreadable = error == 0 ? QZ_DirectoryIterator::listingError(userPath) : 0;
    if (error != 0 || unreadable != 0)
    {
        QZ_STD::trace("QZ_FileErr %d QZ_View_Interface::scanPresetFolders local", kind);
        // A read-only or full disk, or a folder the user may not read, still shows what the
        // bundle ships.
        if (getFactoryFolder(*directory, kind, product.c_str()) != 0)
        {
            QZ_DirectoryIterator::traceUnlistable(userPath, unreadable);
            delete directory;
            return;
        }
        if (unreadable != 0)
            QZ_STD::trace("the user's preset folder %S cannot be read (%s): the factory presets are listed, read-only",
                          &userPath, std::strerror(unreadable));
        else
            QZ_STD::trace(
                "the user's preset folder cannot be made (code %d): the factory presets are listed, read-only", error);
        readOnly = true;
    }
    if (type == kModulePresetType && !afterSlash)
    {
        char sub[kListNameBuffer];
        QZ_STD::Strncpy(sub, modulePresetFolderName(list->getListName()), kListNameBuffer);
        // If the factory folder is in use and the module's subfolder cannot be entered, the scan
        // ends and the list keeps no folders.
        if (directory->enter(QZ_String(sub), !readOnly) != 0 && readOnly)
        {
            delete directory;
            return;
        }
    }
    // The root takes over the directory object; this method deletes it only on the paths that
    // return earlier. The root has depth 0 and its subfolders start at depth 1, which
    // getModulePath relies on.
    auto* root = new PresetFolder(directory, 0, kLocalRoot);
    root->scanSubfolders(directory, root, 1);
    list->setPresetFolders(root);
    list->setReadOnly(readOnly);
    // Tag files live in the root folder: none in the bundle.
    if (!readOnly)
        list->createTaggers();
    // Comes after the root is set and the taggers are created, because it reads the root folder
    // and applies the tags to its items.
    setCurrentPresetFolder(root, module);
    allowOwnFolders();
}

// Collects the whole set anew on each call, since a scan may have given one list a different root.
// Folders that cannot be found and empty paths are left out.
void QZ_View_PresetLists::allowOwnFolders()
{
    QZ_ProcessDescription description{};
    host.getPluginInfo(&description);
    std::vector<std::string> folders;
    auto add = [&folders](const QZ_FileObject& folder) {
        QZ_String path;
        folder.getPath(path);
        char text[1024] = {};
        // One byte less than the buffer is offered, so the last zero from the initialisation stays
        // as terminator.
        path.copyToBuffer(text, static_cast<int>(sizeof text) - 1);
        if (text[0] != '\0')
            folders.emplace_back(text);
    };
    for (const QZ_FolderKind kind : {kFolderData, kFolderSupport})
    {
        QZ_Directory folder;
        if (getFolder(folder, kind, kFolderOptionShared, description.vendor, description.productName) == 0)
            add(folder);
    }
    // Lists whose scan failed have no root and add nothing.
    for (ModulePresetList* list = *head; list; list = list->getNext())
        if (PresetFolder* root = list->getPresetFolders(); root && root->getDirectory())
            add(*root->getDirectory());
    QZ_Platform::Shell::setAllowedFolders(std::move(folders));
}

// The lock covers both steps, so a holder of the same lock never sees freshly scanned items
// without their tags. It is recursive, so a caller may already hold it.
void QZ_View_PresetLists::readPresetFolder(const char* module)
{
    const LockState::Guard guard(*lock);
    ModulePresetList* list = findList(module);
    if (!list)
        return;
    // Scans the current folder (none: no items) and re-applies the tags.
    list->scanCurrentFolder();
    list->applyTags();
}

// Reads the folder tree again and returns to the folder that was current. If that folder is gone
// from disk, or none was current, the root is chosen.
void QZ_View_PresetLists::rescanPresetFolder(const char* module)
{
    ModulePresetList* list = findList(module);
    if (!list)
    {
        QZ_STD::trace("no ModulePresetList to rescan...");
        return;
    }
    char where[kModulePathSize];
    // The path is taken before the scan because the scan replaces the folder objects; only the
    // text can lead back to the same place.
    getModulePath(where, list->getCurrentFolder());
    scanPresetFolders(module);
    PresetFolder* root = list->getPresetFolders();
    PresetFolder* found = (root && where[0] != '\0') ? root->findByPath(where) : nullptr;
    setCurrentPresetFolder(found ? found : root, module);
}

void QZ_View_PresetLists::createPresetFolder(const char* folderName, const char* module, const char* inFolder)
{
    ModulePresetList* list = findList(module);
    if (!list)
    {
        QZ_STD::trace("no ModulePresetList to craete new folder into...");
        return;
    }
    // The chain may have been read again since the folder was chosen: it is found by its path.
    PresetFolder* root = list->getPresetFolders();
    // Without inFolder the new folder goes into the list's current one. A path that is given but
    // not found is an error and does not fall back to the current folder.
    PresetFolder* parent = inFolder ? (root ? root->findByPath(inFolder) : nullptr) : list->getCurrentFolder();
    if (!parent && inFolder)
    {
        QZ_STD::trace("Error! no folder '%s' to make the new folder in", inFolder);
        return;
    }
    QZ_Directory* directory = parent ? parent->getDirectory() : nullptr;
    if (!directory || !folderName)
        return;
    if (list->isReadOnly())
    {
        QZ_STD::trace("the factory presets are read-only: no folder '%s' made", folderName);
        return;
    }
    // A typed name becomes one folder inside the current one: anything the preset-name
    // sanitiser would change (separators, "..", control characters) is refused, not mended.
    char plain[256];
    // The length is tested first, so a name of 256 bytes or more is refused before it reaches the
    // sanitiser. After that the name must come back unchanged: "Pads" passes, "a/b" does not.
    if (std::strlen(folderName) >= sizeof plain || QZ_PresetName::toFileName(plain, sizeof plain, folderName) == 0 ||
        std::strcmp(plain, folderName) != 0)
    {
        QZ_STD::trace("Error! refusing the folder name '%s'", folderName);
        return;
    }
    const QZ_String name(folderName);
    // A folder that already exists is not an error: creation is skipped and the rescan still runs.
    if (!directory->exists(name, nullptr))
        directory->createDirectory(name);
    // Makes the new folder appear in the tree. The current folder stays the one it was, even when
    // the new one was made elsewhere through inFolder.
    rescanPresetFolder(module);
}

// The outcome goes only to the trace; the caller is not told whether the file was shown.
void QZ_View_PresetLists::revealFile(QZ_FileObject* file)
{
    if (!file)
        return;
    QZ_String path;
    file->getPath(path);
    char text[1024];
    path.copyToBuffer(text, static_cast<int>(sizeof text) - 1);
    // The opener starts with an argument vector, never through a shell.
    const QZ_Platform::ShellResult result = QZ_Platform::Shell::reveal(text);
    if (result == QZ_Platform::ShellResult::Refused)
        QZ_STD::trace("Error %d revealing file %s", 666, text);
    else if (result == QZ_Platform::ShellResult::Failed)
        QZ_STD::trace("Error %d revealing file %s", 5, text);
}

// --- PCore text parameters ------------------------------------------------------------------

const char* QZ_View_PresetLists::readPCoreText(const char* name)
{
    const QZ_ParameterInfo* info = host.findParameter("PCore", name);
    if (!info)
        return nullptr;
    const auto* text = static_cast<const char*>(host.getParameterValuePointer(info->ParamID));
    if (!text)
        return nullptr;
    // The text parameter's block is maxValue bytes; an unterminated one is not read past it.
    const int capacity = info->maxValue > 0.0f ? static_cast<int>(info->maxValue) : 0;
    if (capacity <= 0 || std::memchr(text, '\0', static_cast<std::size_t>(capacity)) == nullptr)
        return nullptr;
    return text;
}

// Does nothing when the parameter is missing or has no size, so callers need not know which text
// parameters the engine offers.
void QZ_View_PresetLists::writePCoreText(const char* name, const char* text)
{
    const QZ_ParameterInfo* info = host.findParameter("PCore", name);
    if (!info)
        return;
    const int capacity = info->maxValue > 0.0f ? static_cast<int>(info->maxValue) : 0;
    if (capacity <= 0)
        return;
    // The core copies the parameter's whole block: hand over one of exactly that size.
    std::string block(static_cast<std::size_t>(capacity), '\0');
    const int length = QZ_STD::Strlen(text);
    // One byte is kept for the terminator: 40 characters for a block of 32 bytes are reported as
    // cut to 31.
    if (length >= capacity)
        QZ_STD::trace("PCore %s: text of %d characters cut to %d", name, length, capacity - 1);
    QZ_STD::Strncpy(block.data(), text, capacity);
    host.view_setParameter(info->ParamID, block.data());
}

// Passes the address of the local copy, which lives only until this method returns.
void QZ_View_PresetLists::setPCoreValue(const char* name, float value)
{
    if (const QZ_ParameterInfo* info = host.findParameter("PCore", name))
        host.view_setParameter(info->ParamID, &value);
}

// --- the name in the engine -----------------------------------------------------------------

void QZ_View_PresetLists::sendPresetNameToAudioMan(const char* name)
{
    ModulePresetList* list = *head;
    if (!list)
        return;
    if (host.findParameter("PCore", "PFold"))
    {
        char folder[kModulePathSize];
        getModulePath(folder, list->getCurrentFolder());
        writePCoreText("PFold", folder);
    }
    if (host.findParameter("PCore", "PFile"))
    {
        const char* suffix = list->getCurrentPresetExtension();
        // The format below adds its own dot, so a leading one is skipped: "zqp" and ".zqp" both
        // give "Name.zqp".
        if (suffix[0] == '.')
            ++suffix;
        char text[kModulePathSize];
        QZ_STD::snprintf(text, kModulePathSize, "%s.%s", name ? name : list->getCurrentPresetName(), suffix);
        QZ_STD::traceString("QZ_View_Interface::sendPresetNameToAudioMan() %s", text);
        writePCoreText("PFile", text);
    }
}

void QZ_View_PresetLists::syncPresetName()
{
    if (*head)
        sendPresetNameToAudioMan(nullptr);
}

// Leaves out untouched when no text can be read, so the caller must fill it beforehand to notice
// that case.
void QZ_View_PresetLists::getPresetnameFromState(char* out, bool keepExtension)
{
    const char* stored = readPCoreText("PFile");
    if (!stored)
        return;
    QZ_STD::Strncpy(out, stored, kModulePathSize);
    QZ_STD::traceString("QZ_View_Interface::getPresetnameFromState %s", out);
    // Texts of four characters or fewer are kept whole; ".zqp" alone would otherwise become empty.
    if (keepExtension || QZ_STD::Strlen(out) <= 4)
        return;
    // Cuts at the last dot only, so "Pad v1.2.zqp" becomes "Pad v1.2".
    if (char* dot = std::strrchr(out, '.'))
        *dot = '\0';
}

// Takes the preset name from the engine's state while the patch list still shows the "..."
// placeholder. Any other name is kept, and "initialize" only adds trace output.
void QZ_View_PresetLists::presentPresetChanged()
{
    const char* name = *head ? (*head)->getCurrentPresetName() : nullptr;
    if (!name)
    {
        QZ_STD::trace("QZ_View_Interface::presentPresetChanged - NULL");
        return;
    }
    QZ_STD::traceString("QZ_View_Interface::presentPresetChanged - '%s'", name);
    const bool initial = QZ_STD::Strcmp(name, "...") == 0;
    const bool initialize = QZ_STD::Strcmp(name, "initialize") == 0;
    if (!initial && !initialize)
        return;
    // Cleared first because getPresetnameFromState may write nothing; an empty text then means
    // that no name is stored.
    char stored[kModulePathSize] = {};
    getPresetnameFromState(stored, false);
    if (stored[0] == '\0')
        return;
    QZ_STD::traceString("QZ_View_Interface::presentPresetChanged stored preset: '%s'", stored);
    if (initialize)
    {
        QZ_STD::trace("would normally return here... wrong?");
        return;
    }
    // Keeps what follows the last separator of either kind, so "Pads/Soft" gives "Soft".
    const char* part = stored;
    for (const char* c = stored; *c; ++c)
        if (*c == '/' || *c == '\\')
            part = c + 1;
    QZ_STD::traceString("QZ_View_Interface::presentPresetChanged settingpreset to '%s'", part);
    // The stored extension was cut off above, so the name is set with ".zqp". The null module
    // means the patch list, and no preset is loaded here.
    setCurrentPresetName(part, ".zqp", nullptr);
}
