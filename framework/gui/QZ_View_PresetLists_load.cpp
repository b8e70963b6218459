// Loading a preset file by its extension: tuning tables, native preset text, VST 2 program
// files, NKS presets and VST 3 presets.
#include "QZ_View_PresetLists.h"

#include "ModulePresetList.h"
#include "NKS_File.h"
#include "PresetListItem.h"
#include "QZ_Exception.h"
#include "QZ_File.h"
#include "QZ_GuiMessage.h"
#include "QZ_ModuleRecord.h"
#include "QZ_NksState.h"
#include "QZ_PlatformNotices.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_ProgramFile.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_TuneFile.h"
#include "QZ_Types.h"
#include "QZ_View_PresetLists_lock.h"
#include "QZ_VstPresetFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Loads one preset file into the plug-in state through the host. loadPreset reads the whole file
// into a zero-terminated buffer, then branches on the extension: a tuning file becomes a table of
// 128 note values, zqp text is handed to setStateInfo whole, and fxp and vstpreset files hand over
// only the state chunk found inside the buffer. An nksf state comes from a separate read by path.
// The preset name, the patch name in the state and the GUI messages follow in that order, and the
// buffer is freed last.
constexpr int kNameSize = 128;
constexpr int kExtensionSize = 16;
constexpr int kNotes = 128;
constexpr char kComponentState[4] = {'C', 'o', 'm', 'p'};
constexpr char kControllerState[4] = {'C', 'o', 'n', 't'};

// The whole file and a terminating 0, from QZ_ALLOC; null (traced) on any failure.
char* readWholeFile(QZ_FileObject* entry, std::int64_t& size)
{
    QZ_String path;
    entry->getPath(path);
    QZ_File file(path);
    if (file.open(QZ_File::kModeRead) != 0)
    {
        QZ_STD::trace("Eeek, QZ_FileErr occurred on QZ_File->open()\n");
        return nullptr;
    }
    if (file.getSize(size) != 0 || size < 0)
    {
        QZ_STD::trace("Eeek, QZ_FileErr occurred on QZ_File->size()\n");
        file.close();
        return nullptr;
    }
    // Checked before the allocation, so an oversized file costs no memory. The shift by 20 turns
    // bytes into whole MiB: 5767168 bytes (5.5 MiB) is traced as 5.
    if (size > QZ_View_PresetLists::kMaxPresetFileSize)
    {
        QZ_STD::trace("Error! preset file of %d MiB is larger than %d MiB, not loaded",
                      static_cast<int>(size >> 20), static_cast<int>(QZ_View_PresetLists::kMaxPresetFileSize >> 20));
        file.close();
        return nullptr;
    }
    // The extra byte holds the closing 0. An empty file therefore comes back as an empty string
    // with size 0, not as null, and the caller has to judge it.
    auto* buffer = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(size) + 1));
    if (!buffer)
    {
        QZ_STD::trace("Eeek, couldn't allocate enough memory for File\n");
        file.close();
        return nullptr;
    }
    int read = 0;
    // A short read counts as a failure, so the caller gets the complete file or null. Ownership
    // passes only on success, which is why the buffer is freed here.
    if (file.read(buffer, static_cast<int>(size), read) != 0 || read != static_cast<int>(size))
    {
        QZ_STD::trace("Eeek, QZ_FileErr occurred on QZ_File->readBytes()\n");
        file.close();
        QZ_FREE(buffer);
        return nullptr;
    }
    buffer[size] = '\0';
    file.close();
    return buffer;
}

// Said in the trace, and in a message box when an editor is open and the user loaded it (a
// quiet load, such as a conversion of many presets, only traces).
void reportUnreadablePreset(const char* name, const char* extension, bool quiet)
{
    char text[512];
    QZ_STD::snprintf(text, sizeof text, "The preset %s.%s could not be read: it is empty or damaged. The sound and "
                                        "the preset name stay as they were.", name, extension);
    QZ_STD::trace("%s", text);
    if (!quiet)
        QZ_Platform::showNotice("Preset not loaded", text);
}
} // namespace

void QZ_View_PresetLists::loadPreset(PresetListItem* item, const char* module, bool quiet)
{
    // The lock is recursive because loadStep arrives here while goNextPreset or goPrevPreset
    // already holds it.
    const LockState::Guard guard(*lock);
    if (!item || !item->getFile())
        return;
    std::int64_t size = 0;
    // From here on this function owns the buffer, and each way out has to free it. A failed read
    // returns before the state, the name or the displays are touched.
    char* text = readWholeFile(item->getFile(), size);
    if (!text)
        return;
    // The item may go with a rescan that the import starts: its texts are copied first.
    char itemName[kNameSize];
    char extension[kExtensionSize];
    QZ_STD::Strncpy(itemName, item->getName(), kNameSize);
    QZ_STD::Strncpy(extension, item->getExtension(), kExtensionSize);
    ModulePresetList* list = findList(module);

    // Decides whether the file's name becomes the current preset name. Only the zqp branch can
    // clear it, after looking at the imported state.
    bool takeName = true;
    char announced[kNameSize];
    QZ_STD::Strncpy(announced, itemName, kNameSize);
    char remembered[kNameSize] = {};

    if (QZ_TuneFile::isExtensionSupported(extension))
    {
        const QZ_TuneFile tuning(extension, text);
        float table[kNotes];
        for (int note = 0; note < kNotes; ++note)
            table[note] = tuning.getTargetNote(note);
        // A tuning needs a module and a list with a tuning parameter; parameter 0 stands for none.
        if (module && list && list->getTuningParameter() != 0)
        {
            host.view_setParameter(list->getTuningParameter(), table);
            QZ_STD::trace("tuning successfully set!");
        }
    }
    else
    {
        // Taken before setStateInfo runs, so that a zqp preset which does not take its file name
        // can still announce the name the list held before the import.
        if (list)
            QZ_STD::Strncpy(remembered, list->getCurrentPresetName(), kNameSize);
        // Tested before anything is imported, so a damaged file changes neither sound nor name.
        // The early return also skips the messages at the end.
        if (QZ_STD::Strcmp(extension, "zqp") == 0 && !QZ_STD::isPresetText(text, size))
        {
            reportUnreadablePreset(itemName, extension, quiet);
            QZ_FREE(text);
            return;
        }
        if (QZ_STD::Strcmp(extension, "zqp") == 0)
        {
            host.setStateInfo(text, static_cast<std::int32_t>(size), module, item);
            if (module && list && list->getPresetType() == 2)
            {
                char cut[kNameSize];
                QZ_STD::Strncpy(cut, module, kNameSize);
                // Only the trace uses the shortened name: "Osc/2" is traced as "Osc", while the
                // lookup below gets the module name uncut.
                if (char* slash = std::strchr(cut, '/'))
                    *slash = '\0';
                QZ_STD::traceString("getModuleInfoL( inModuleName ) - %s", cut);
                if (const QZ_ModuleRecord* record = host.getModuleInfoL(module))
                    host.refreshParameters(record->index);
            }
            // Has to follow setStateInfo, because PName is read from the state just imported. A
            // value above 0 keeps the file's name, while 0 or a null value pointer clears
            // takeName. If the parameter is not found, takeName stays true.
            if (!module || !list || list->getPresetType() < 2)
                if (const QZ_ParameterInfo* pname = host.findParameter("PCore", "PName"))
                {
                    const auto* value = static_cast<const float*>(host.getParameterValuePointer(pname->ParamID));
                    takeName = value && *value > 0.0f;
                }
        }
        else if (QZ_STD::Strcmp(extension, "fxp") == 0)
        {
            std::int64_t offset = 0;
            std::int64_t length = 0;
            // The offset and length describe a range inside the buffer, so the chunk is passed on
            // without a copy and the buffer must outlive the call.
            if (QZ_ProgramFile::findChunk(text, size, &offset, &length))
                host.setStateInfo(text + offset, static_cast<std::int32_t>(length), module, item);
        }
        else if (QZ_STD::Strcmp(extension, "nksf") == 0)
        {
            QZ_STD::trace("loading .nksf");
            QZ_String path;
            item->getFile()->getPath(path);
            // The reader opens the file by its bytes on disk, not by its name as shown.
            const std::string diskPath = QZ_Platform::utf16ToUtf8(path.chars());
            std::string state;
            if (QZ_readNksState(&NKS_File::readPluginState, diskPath, state))
                host.setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), module, item);
        }
        else if (QZ_STD::Strcmp(extension, "vstpreset") == 0)
        {
            QZ_STD::trace("loading .vstpreset...");
            QZ_VstPresetFile preset;
            std::int64_t offset = 0;
            std::int64_t length = 0;
            if (!preset.readChunkList(text, size))
                QZ_STD::trace("loading failed obviously.");
            else
            {
                // The controller state is only traced. The component state below is the part that
                // reaches the plug-in.
                if (const QZ_VstPresetFile::Entry* entry = preset.getEntry(kControllerState))
                {
                    QZ_STD::trace("loading Steinberg::Vst::kControllerState...");
                    QZ_STD::trace("size: %d", static_cast<int>(entry->size));
                }
                if (const QZ_VstPresetFile::Entry* entry = preset.getEntry(kComponentState))
                {
                    QZ_STD::trace("loading Steinberg::Vst::kComponentState...");
                    QZ_STD::trace("size: %d", static_cast<int>(entry->size));
                    // setStateInfo takes a 32-bit size, so the limit is tested before the cast: a
                    // length of 4294967297 would otherwise turn into 1.
                    if (preset.componentState(*entry, &offset, &length) && length <= INT32_MAX)
                        host.setStateInfo(text + offset, static_cast<std::int32_t>(length), module, item);
                    else
                        QZ_STD::trace("loading failed obviously.");
                }
            }
        }
    }

    // A quiet load leaves the list's current name alone. Otherwise the name announced further down
    // must match the one the list shows: if "Bass" is loaded over "Init" with takeName cleared,
    // "Init" is announced.
    if (!quiet)
    {
        if (takeName)
            setCurrentPresetName(itemName, extension, module);
        else
            QZ_STD::Strncpy(announced, remembered, kNameSize);
    }
    // The patch name goes into the state even on a quiet load. It is sent after the list's name is
    // set and before the announcement, because displays reached by the announcement read the name
    // from the list and the state.
    if (isPatchModule(module))
    {
        sendPresetNameToAudioMan(nullptr);
        if (!quiet)
        {
            host.nativePresetChanged(announced);
            host.sendRootMessage(QZ_GuiMessage::kPresetChanged, module);
        }
    }
    else if (!quiet)
        host.sendRootMessage(QZ_GuiMessage::kPresetChanged, module);
    // Freed only now, since the fxp and vstpreset states point into this buffer.
    QZ_FREE(text);
}
