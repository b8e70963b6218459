// The custom parameter table: pinning parameters to published slots from its text.
#include "CustomParamTable.h"

#include "QZ_AudioMan.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_Folders.h"
#include "QZ_IParameterProvider.h"
#include "QZ_STD.h"
#include "QZ_STD_LineReader.h"
#include "QZ_STD_text.h"
#include "QZ_TextFileContent.h"
#include "QZ_Types.h"

#include <cstring>

namespace
{
// As large as a whole line with its terminator, so no field of a line can outgrow its buffer.
constexpr int kFieldCapacity = CustomParamTable::kMaxLineLength + 1;
}

CustomParamTable::~CustomParamTable()
{
    if (entries)
        QZ_FREE(entries);
    if (slotToEntry)
        QZ_FREE(slotToEntry);
    if (slotToParam)
        QZ_FREE(slotToParam);
}

// Starts with all slots and entries unassigned, marked by -1, which load relies on; call it first.
// The provider is kept because filling the free slots asks it again. With no parameters the arrays
// stay null and the count of 0 makes every later slot check fail.
void CustomParamTable::init(QZ_IParameterProvider* inProvider)
{
    provider = inProvider;
    count = provider ? provider->getNumParameters(true) : 0;
    if (count <= 0)
    {
        count = 0;
        return;
    }
    entries = static_cast<CustomParamEntry*>(QZ_ALLOC(sizeof(CustomParamEntry) * static_cast<std::size_t>(count)));
    slotToEntry = static_cast<std::int32_t*>(QZ_ALLOC(sizeof(std::int32_t) * static_cast<std::size_t>(count)));
    slotToParam = static_cast<std::int32_t*>(QZ_ALLOC(sizeof(std::int32_t) * static_cast<std::size_t>(count)));
    for (int j = 0; j < count; ++j)
    {
        // An entry's position equals the provider's published index, which is why assignFromLine
        // can use publishedIndex as a subscript.
        entries[j].baseIndex = j;
        entries[j].publishedSlot = -1;
        const QZ_ParameterInfo* info = provider->getParameterInfo(j, true);
        QZ_STD::Strncpy(entries[j].name, info ? info->name : "", sizeof entries[j].name);
        slotToEntry[j] = -1;
        slotToParam[j] = -1;
    }
}

// Every failure on the way to the text leaves content null, and the table then falls back to the
// provider's own order.
void CustomParamTable::load(QZ_AudioMan* manager)
{
    const QZ_ProcessDescription& description = *manager->getProcessDescription();
    char fileName[256];
    QZ_STD::snprintf(fileName, sizeof fileName, "com.%s.%s.publicparams.txt", description.vendor,
                     description.productName);
    QZ_Directory folder;
    QZ_File file;
    char* content = nullptr;
    // The folder goes by the component name, while the file name above uses the product name.
    if (getFolder(folder, kFolderSupport, kFolderOptionNone, description.vendor, description.componentName) == 0 &&
        folder.exists(QZ_String(fileName), nullptr))
    {
        if (const int e = folder.getFile(QZ_String(fileName), file, false); e != 0)
            QZ_STD::trace("Can't load Published: %d", e);
        else
        {
            QZ_STD::trace("LOADING CUSTOM PARAMS");
            if (file.open(QZ_File::kModeRead) == 0)
            {
                std::int64_t size = 0;
                QZ_TextFileContent::Failure failure;
                int code = 0;
                content = QZ_TextFileContent::read(file, &size, &failure, &code);
                if (failure == QZ_TextFileContent::Failure::Empty)
                    QZ_STD::trace("published file Size < 1");
                file.close();
            }
        }
    }
    if (content)
    {
        QZ_STD::LineReader reader;
        reader.init(content);
        char line[kMaxLineLength + 1];
        int last = -1;
        while (reader.readLine(line, kMaxLineLength) > 0)
        {
            int slot = 0;
            char token[kFieldCapacity] = {};
            char displayName[kFieldCapacity] = {};
            // All three fields are required. A line such as 2:Osc1:Tune "Pitch" asks for slot 2,
            // module Osc1, parameter Tune and the shown name Pitch.
            if (QZ_STD::SScanf(line, "%d:%s\"%s\" ", &slot, token, kFieldCapacity, displayName, kFieldCapacity) != 3)
                continue;
            // A gap or a step back is only traced; the line is still applied.
            if (slot != last + 1)
                QZ_STD::trace("Out Of order: Param %d after %d", slot, last);
            last = slot;
            assignFromLine(manager, slot, token, displayName);
        }
        QZ_FREE(content);
    }
    // Runs with or without a file, so that each slot gets a parameter.
    fillRemainingSlots();
}

void CustomParamTable::assignFromLine(QZ_AudioMan* manager, int slot, const char* token, const char* displayName)
{
    if (slot < 0 || slot >= count)
        return;
    // The first line to claim a slot wins.
    if (slotToParam[slot] != -1)
    {
        QZ_STD::trace("double assignemnt to Param %d - ignored", slot);
        return;
    }
    // The colon must be among the first 8 characters, so a module name has at most 7 and fits its
    // buffer with the terminator. In Osc1:Tune the colon is at 4.
    int colon = -1;
    for (int i = 0; i < 8 && token[i] != 0; ++i)
        if (token[i] == ':')
        {
            colon = i;
            break;
        }
    if (colon < 0)
        return;
    char moduleName[9] = {};
    std::memcpy(moduleName, token, static_cast<std::size_t>(colon));
    char parameterName[9] = {};
    const char* after = token + colon + 1;
    // Stops at a blank, a second colon or 8 characters; the zeroed ninth byte ends the name.
    for (int i = 0; i < 8 && after[i] != 0 && after[i] != ' ' && after[i] != ':'; ++i)
        parameterName[i] = after[i];

    QZ_ParameterInfo* info = manager->findParameter(moduleName, parameterName);
    if (!info)
        return;
    if (!info->hasFlag(kPF_automatable))
    {
        QZ_STD::trace("non-automatable parameter %s %s can not be assigned automation slot", moduleName, parameterName);
        return;
    }
    const int e = info->publishedIndex;
    if (e < 0 || e >= count)
        return;
    // One parameter in two slots would leave another parameter without one.
    if (entries[e].publishedSlot != -1)
    {
        QZ_STD::trace("double assignemnt to Param %d - ignored", slot);
        return;
    }
    // Both directions are set together: the entry knows its slot and the slot its entry.
    // fillRemainingSlots tests one side for free entries and the other for free slots.
    entries[e].publishedSlot = slot;
    slotToEntry[slot] = e;
    slotToParam[slot] = info->ParamID;
    QZ_STD::Strncpy(entries[e].name, displayName, sizeof entries[e].name);
}

// Pairs free slots with free entries, both in rising order. With 4 parameters and entry 2 pinned
// to slot 0, slots 1, 2 and 3 get entries 0, 1 and 3. The search index never moves back, so one
// pass is enough.
void CustomParamTable::fillRemainingSlots()
{
    int next = 0;
    for (int i = 0; i < count; ++i)
    {
        if (slotToEntry[i] != -1)
            continue;
        while (next < count && entries[next].publishedSlot != -1)
            ++next;
        if (next >= count)
            continue;
        entries[next].publishedSlot = i;
        slotToEntry[i] = next;
        const QZ_ParameterInfo* info = provider ? provider->getParameterInfo(next, true) : nullptr;
        // Without parameter info the slot keeps its entry and name but has -1 as its ID, which
        // getInternalIDFromPublished then returns.
        slotToParam[i] = info ? info->ParamID : -1;
        ++next;
    }
}

std::int32_t CustomParamTable::getInternalIDFromPublished(int slot)
{
    if (slot < 0 || slot >= count)
    {
        QZ_STD::trace("CustomParamTable::getInternalIDFromPublished out of bounds!");
        return 0;
    }
    return slotToParam[slot];
}

const char* CustomParamTable::getNameFromPublished(int slot)
{
    if (slot < 0 || slot >= count)
    {
        QZ_STD::trace("CustomParamTable::getInternalIDFromPublished out of bounds!");
        return nullptr;
    }
    // The pointer leads into the table and is valid only as long as the table lives.
    return slotToEntry[slot] >= 0 ? entries[slotToEntry[slot]].name : "";
}
