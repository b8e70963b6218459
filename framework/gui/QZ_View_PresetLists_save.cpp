// Saving the current state into the current folder of a preset list: the format by list type
// and save format, backups beside an existing preset, and NKS presets in the NKS folder.
#include "QZ_View_PresetLists.h"

#include "ModulePresetList.h"
#include "NKS_PresetExport.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_AudioMan.h"
#include "QZ_Directory.h"
#include "QZ_FileSaver.h"
#include "QZ_Folders.h"
#include "QZ_GuiMessage.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformNotices.h"
#include "QZ_PresetName.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string.h>

namespace
{
constexpr int kFileNameSize = 256;
constexpr int kMaxBackups = 10000;
constexpr int kFormatProgramFile = 0;
constexpr int kFormatNks = 3;
constexpr int kFormatJukebox = 45;

enum class Content
{
    State,
    ProgramFile,
    Jukebox,
    Nothing,
    Nks,
};

void printCreateFailure()
{
    QZ_STD::trace("Eeek, QZ_FileErr occurred on QZ_Directory->createFile( NameString, NewPreset, true )");
}

// Room for a reason that names a folder: the message box shows the path whole.
constexpr int kReasonSize = 4352;

// The user asked for the save: besides the trace, the editor's message box says why it failed.
// That the file on disk is unchanged is said only where there was one before the save.
void reportNotSaved(const char* fileName, const std::string& reason, bool fileExisted)
{
    char text[kReasonSize + 512];
    const char* after = fileExisted
                            ? "A file of that name on disk is unchanged, and the preset name stays as it was."
                            : "The preset name stays as it was.";
    QZ_STD::snprintf(text, static_cast<int>(sizeof text), "The preset %s could not be saved: %s. %s",
                     fileName, reason.c_str(), after);
    QZ_Platform::showNotice("Preset not saved", text);
}

// Traces the refusal of a folder and answers its text, for the message box.
std::string noPermission(const char* format, const QZ_String& path)
{
    char text[kReasonSize];
    QZ_STD::snprintf(text, static_cast<int>(sizeof text), format, &path);
    QZ_STD::traceString("%s", text);
    return text;
}

// Copies the existing preset (diskName; fileName as the messages name it) to
// "<name>.<ext>.bak0", or the first ".bak%d" that is free. False, with the reason, when no
// backup was made: Backup + Save then writes nothing over the preset.
bool writeBackup(QZ_Directory& directory, const QZ_String& diskName, const char* fileName, std::string& reason)
{
    char backup[kFileNameSize + 16];
    char mark[16];
    for (int n = 0; n < kMaxBackups; ++n)
    {
        QZ_STD::snprintf(backup, static_cast<int>(sizeof backup), "%s.bak%d", fileName, n);
        QZ_STD::snprintf(mark, static_cast<int>(sizeof mark), ".bak%d", n);
        QZ_String backupName(diskName);
        backupName.append(QZ_String(mark));
        if (directory.exists(backupName, nullptr))
            continue;
        QZ_String from;
        QZ_String to;
        directory.getPath(from);
        directory.getPath(to);
        from.append(diskName);
        to.append(backupName);
        if (const int error = QZ_Platform::copyFileNoReplace(from.chars(), to.chars()); error != 0)
        {
            QZ_STD::trace("Error! backup %s of %s failed, says %d", backup, fileName, error);
            char why[256];
            const char* words = ::strerror_r(error, why, sizeof why);
            reason = std::string("its backup ") + backup + " could not be made: " + words;
            return false;
        }
        return true;
    }
    QZ_STD::traceString("Error! no free backup name for %s", fileName);
    reason = "no backup name is free";
    return false;
}

// The export's view of the preset lists' host, with the folder checks of a save.
class NksSaveHost : public NKS_ExportHost
{
public:
    NksSaveHost(QZ_View_PresetHost& host, const char* module, const char* name) : host(host), module(module), name(name)
    {
        host.getPluginInfo(&description);
    }

    std::string getStateText() override
    {
        std::int32_t size = 0;
        char* state = host.getStateInfo(module, &size);
        std::string text = state && size > 0 ? std::string(state, static_cast<std::size_t>(size)) : std::string();
        if (state)
            QZ_FREE(state);
        return text;
    }
    std::string getProductName() override { return description.productName; }
    std::string getVendorName() override { return "zavo"; }
    const char* getPluginTags(const char* kind) override
    {
        return QZ_AudioMan::getPluginTags(description.productName, kind);
    }
    void fillControllerAssignments(ControllerAssignmetChunk& chunk) override { host.fillControllerAssignments(&chunk); }
    std::string getNksPresetFolder() override
    {
        QZ_Directory folder;
        if (getFolder(folder, kFolderNKSPresets, kFolderOptionShared, description.vendor, description.componentName) != 0)
        {
            QZ_STD::trace("Eeek, QZ_FileErr occurred while trying to get the NKS preset folder\n");
            folderFailure = "the NKS preset folder cannot be found";
            return std::string();
        }
        QZ_String path;
        folder.getPath(path);
        // The same file name as the export makes: an existing preset is never written over
        // (the export saves only a new file, so an empty one is never left behind either).
        char fileName[kFileNameSize];
        QZ_PresetName::toFileName(fileName, kFileNameSize, name);
        std::string entry = std::string(fileName) + ".nksf";
        const bool folderExists = folder.exists();
        fileExisted = fileName[0] != '\0' && folderExists && folder.exists(QZ_String(entry.c_str()), nullptr);
        if (!folderExists || !QZ_Platform::canCreateFilesIn(path.chars()))
        {
            folderFailure = noPermission("No permission to save in nks preset directory: %S", path);
            return std::string();
        }
        if (fileName[0] == '\0' || fileExisted)
        {
            printCreateFailure();
            folderFailure = fileName[0] == '\0'
                                ? "the name is no file name"
                                : "the NKS preset folder holds a preset of that name, and NKS presets are never written over";
            return std::string();
        }
        char disk[1024];
        path.copyToBuffer(disk, static_cast<int>(sizeof disk) - 1);
        return disk;
    }

    // Why the folder was refused; empty while it was not.
    std::string folderFailure;
    // Whether the NKS folder held a preset of the export's file name before the save.
    bool fileExisted = false;

private:
    QZ_View_PresetHost& host;
    const char* module;
    const char* name;
    QZ_ProcessDescription description;
};
} // namespace

void QZ_View_PresetLists::savePresetAs(char* name, bool noQuestion)
{
    savePreset(name, host.getSelectedModuleName(), noQuestion, false);
}

bool QZ_View_PresetLists::savePreset(char* name, const char* module, bool noQuestion, bool noRefresh)
{
    return savePresetAnswered(name, module, noQuestion, noRefresh, kNotAsked, nullptr);
}

bool QZ_View_PresetLists::askThenSave(const char* name, const char* module, bool noRefresh, const QZ_String& folderPath)
{
    // What the save needs again when the answer comes; the folder, its rights and the file are
    // looked at anew then.
    struct Asked
    {
        std::string name;
        std::string module;
        bool patch;
        bool noRefresh;
        QZ_String folder;
        bool saved = false;
    };
    auto asked = std::make_shared<Asked>(Asked{name, module ? module : "", module == nullptr, noRefresh, folderPath});
    host.askPresetExists(name, [this, asked](int answer) {
        if (answer != 1 && answer != 2)
            return;
        char again[kFileNameSize];
        QZ_STD::Strncpy(again, asked->name.c_str(), kFileNameSize);
        asked->saved = savePresetAnswered(again, asked->patch ? nullptr : asked->module.c_str(), false,
                                          asked->noRefresh, answer, &asked->folder);
    });
    return asked->saved;
}

bool QZ_View_PresetLists::savePresetAnswered(char* name, const char* module, bool noQuestion, bool noRefresh,
                                             int answer, const QZ_String* askedIn)
{
    if (!name)
        return false;
    ModulePresetList* list = isPatchModule(module) ? *head : findList(module);
    if (!list)
        return false;
    PresetFolder* folder = list->getCurrentFolder();
    if (!folder)
    {
        QZ_STD::trace("Can't save to non-existing preset folder...");
        reportNotSaved(name, "there is no preset folder to save it in", false);
        return false;
    }

    const int format = host.getViewState();
    const char* extension = "zqp";
    Content content = Content::State;
    bool takeName = true;
    if (list->getPresetType() == 2)
    {
        // module presets: native preset text
    }
    else if (list->getPresetType() == 4)
    {
        extension = "tun";
        content = Content::Nothing;
    }
    else if (format == kFormatProgramFile)
    {
        extension = host.getNativeSuffix();
        content = Content::ProgramFile;
    }
    else if (format == kFormatNks)
    {
        extension = "nksf";
        content = Content::Nks;
    }
    else if (format == kFormatJukebox)
    {
        extension = "repatch";
        content = Content::Jukebox;
        takeName = false;
    }
    QZ_STD::trace("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");

    // The name of a preset the folder shows saves back into that preset's own file: its name on
    // disk may hold what the shown name cannot spell (bytes that are no UTF-8, characters
    // outside the ANSI code page, characters a new name may not take).
    const PresetListItem* own = content != Content::Nks ? doesPresetExist(name, extension, module) : nullptr;
    if (own && (!own->getFile() || own->getFolder() != folder || QZ_STD::Strcmp(own->getExtension(), extension) != 0))
        own = nullptr;
    if (!own)
        if (const int changed = QZ_STD::replaceChars(name, "?\"*/\\':<>|", '_'); changed > 0)
            QZ_STD::trace("Changed %d characters to '_': %s", changed, name);

    char fileName[kFileNameSize];
    QZ_STD::snprintf(fileName, kFileNameSize, "%s.%s", name, extension);
    QZ_String diskName(fileName);
    if (own)
        own->getFile()->getName(diskName);
    // A folder that takes no new file is refused before anything is asked or written; the
    // NKS export checks its own folder.
    const bool writesHere = content != Content::Nks && content != Content::Nothing;
    QZ_Directory* directory = folder->getDirectory();
    QZ_String path;
    if (directory)
        directory->getPath(path);
    // What the message box of a failed save may say of the file on disk (the NKS export
    // looks in its own folder).
    const bool folderExists = directory && directory->exists();
    bool fileExisted = content != Content::Nks && folderExists && directory->exists(diskName, nullptr);
    // The answer was for the folder shown when it was asked: another one is not written into.
    if (askedIn && path != *askedIn)
    {
        QZ_STD::traceString("the preset folder changed while Preset exists was open: %s not saved", fileName);
        reportNotSaved(fileName, "another preset folder was chosen before the question was answered", false);
        return false;
    }
    if (!folderExists || list->isReadOnly() ||
        (writesHere && !QZ_Platform::canCreateFilesIn(path.chars())))
    {
        reportNotSaved(fileName, noPermission("No permission to save in preset directory: %S", path),
                       fileExisted);
        return false;
    }

    const bool exists = doesPresetExist(name, extension, module) != nullptr;
    if (exists && !noQuestion && answer == kNotAsked)
        return askThenSave(name, module, noRefresh, path);
    // Backup + Save keeps the preset asked about, while there is one to keep (Cancel never
    // comes here).
    if (std::string reason;
        answer == 1 && (exists || fileExisted) && !writeBackup(*directory, diskName, fileName, reason))
    {
        reportNotSaved(fileName, reason, fileExisted);
        return false;
    }

    // The new name is in place before the content is made (the state carries it); a save that
    // fails puts back the name shown, the list's and the one in the state.
    char nameBefore[kFileNameSize];
    char extensionBefore[kFileNameSize];
    QZ_STD::Strncpy(nameBefore, list->getCurrentPresetName(), kFileNameSize);
    QZ_STD::Strncpy(extensionBefore, list->getCurrentPresetExtension(), kFileNameSize);
    const bool announced = list->getPresetType() != 2 && list->getPresetType() != 4;
    const bool sentToState = isPatchModule(module) && !noQuestion;
    std::string fileBefore;
    std::string folderBefore;
    if (sentToState)
    {
        const char* stored = readPCoreText("PFile");
        fileBefore = stored ? stored : "";
        stored = readPCoreText("PFold");
        folderBefore = stored ? stored : "";
    }

    if (takeName)
        setCurrentPresetName(name, extension, module);
    if (sentToState)
        sendPresetNameToAudioMan(nullptr);
    // Announced once the list and the state hold the new name: the displays the announcement
    // reaches read it from them.
    if (announced)
    {
        host.nativePresetChanged(name);
        // A format may take the list's name back from the state's file name on the way.
        if (takeName)
            setCurrentPresetName(name, extension, module);
    }

    setPCoreValue("0Instnc", 1.0f);
    bool saved = false;
    std::string failure;
    if (content == Content::Nks)
    {
        NksSaveHost nks(host, module, name);
        std::string error;
        saved = NKS_PresetExport::exportPreset(nks, name, &error);
        fileExisted = nks.fileExisted;
        if (!nks.folderFailure.empty())
            failure = nks.folderFailure;
        else if (!saved)
            failure = error.empty() ? std::string("the NKS export failed") : error;
    }
    else
    {
        std::int32_t size = 0;
        char* data = nullptr;
        if (content == Content::ProgramFile)
            data = host.createFxpChunk(folder->getDirectory(), &size);
        else if (content == Content::State)
            data = host.getStateInfo(module, &size);
        else if (content == Content::Jukebox)
            data = createJukeboxPatch(&size);
        // A save with nothing to write leaves an existing file as it was.
        if (data && size > 0)
        {
            // Whole or not at all: a failed save leaves no empty or partial preset, and an
            // existing one as it was.
            QZ_String full;
            directory->getPath(full);
            full.append(diskName);
            if (QZ_FileSaver::save(full, data, static_cast<std::size_t>(size), QZ_FileSaver::Existing::Replace,
                                   &failure))
                saved = true;
            else
            {
                printCreateFailure();
                if (failure.empty())
                    failure = "the file could not be written";
            }
        }
        else
            QZ_STD::trace("don't save anything for %s", extension);
        if (data)
            QZ_FREE(data);
    }

    if (!failure.empty())
    {
        if (sentToState)
        {
            writePCoreText("PFile", fileBefore.c_str());
            writePCoreText("PFold", folderBefore.c_str());
        }
        setCurrentPresetName(nameBefore, extensionBefore, module);
        if (announced)
            host.nativePresetChanged(nameBefore);
        // A format may take the list's name back from the state's file name on the way.
        setCurrentPresetName(nameBefore, extensionBefore, module);
        setPCoreValue("0Instnc", 0.0f);
        reportNotSaved(fileName, failure, fileExisted);
        return false;
    }

    if (takeName && !noRefresh)
    {
        readPresetFolder(module);
        host.sendRootMessage(QZ_GuiMessage::kPresetListChanged, module);
        host.sendRootMessage(QZ_GuiMessage::kPresetChanged, module);
    }
    setPCoreValue("0Instnc", 0.0f);
    return saved;
}

char* QZ_View_PresetLists::createJukeboxPatch(std::int32_t* size)
{
    if (size)
        *size = 0;
    // No module of this product has a rack-extension counterpart: the property table is empty.
    const std::size_t capacity = static_cast<std::size_t>(host.getNumParameters()) * 1000 + 4000;
    auto* text = static_cast<char*>(QZ_ALLOC(capacity));
    if (!text)
        return nullptr;
    std::memset(text, 0, capacity);
    const int length = QZ_STD::snprintf(
        text, static_cast<int>(capacity),
        "<?xml version=\"1.0\"?>\n<JukeboxPatch version=\"1.0\" >\n\t<DeviceNameInEnglish>\n\t\t%s\n\t</DeviceNameInEnglish>\n"
        "\t<Properties deviceProductID=\"%s\"  deviceVersion=\"0.0\" >\n\t\t<Object name=\"custom_properties\" >\n"
        "\t\t</Object>\n\t</Properties>\n</JukeboxPatch>",
        "Zelquorin", "com.zavo.Zelquorin");
    QZ_STD::traceString("%s", text);
    if (size)
        *size = length;
    return text;
}
