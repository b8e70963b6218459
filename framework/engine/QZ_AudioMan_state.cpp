// The audio manager's state entry points: export (also through the two-step cache some hosts
// use), loading a state under the process lock, the preset name kept in "PFile", and
// applying preset files from the plug-in's filesystem.
#include "QZ_AudioMan.h"

#include "QZ_Assert.h"
#include "QZ_FilePath.h"
#include "QZ_FileService.h"
#include "QZ_Filesystem.h"
#include "QZ_ParameterInterface.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"

#include <boost/thread/recursive_mutex.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr const char* kPresetExtensions = "zqp,aupreset,vstpreset,fxp,fxb,nksf";
constexpr int kNameBuffer = 256;

void copyBounded(char* target, const char* source, int capacity)
{
    QZ_STD::snprintf(target, capacity, "%s", source);
}

// Counts the state as applied again when the load leaves early (an assertion thrown by the
// loader), so resetRequests is even and inSetStateInfo false whenever no load runs.
struct StateLoadScope
{
    int& resetRequests;
    bool& inSetStateInfo;
    StateLoadScope(int& requests, bool& busy) : resetRequests(requests), inSetStateInfo(busy)
    {
        resetRequests += 1;
        inSetStateInfo = true;
    }
    ~StateLoadScope()
    {
        resetRequests += 1;
        inSetStateInfo = false;
    }
    StateLoadScope(const StateLoadScope&) = delete;
    StateLoadScope& operator=(const StateLoadScope&) = delete;
};
} // namespace

const char* QZ_AudioMan::getStateInfo(int* sizeOut, bool flag, const char* prefixLine)
{
    if (!paraMan)
    {
        if (sizeOut)
            *sizeOut = 0;
        return nullptr;
    }
    return paraMan->getStateInfo(sizeOut, flag, prefixLine);
}

int QZ_AudioMan::prepareStateInfo(const char* prefixLine)
{
    if (stateInfoCachePhase != 0)
        QZ_STD::trace("stateInfoCachePhase not 0 during prepare");
    if (stateInfoCache)
    {
        QZ_FREE(stateInfoCache);
        stateInfoCache = nullptr;
    }
    stateInfoCacheSize = 0;
    const char* state = getStateInfo(&stateInfoCacheSize, true, prefixLine);
    if (!state || stateInfoCacheSize < 0)
        stateInfoCacheSize = 0;
    stateInfoCache = static_cast<char*>(QZ_ALLOC(stateInfoCacheSize + 1));
    if (stateInfoCacheSize > 0)
        std::memcpy(stateInfoCache, state, stateInfoCacheSize);
    stateInfoCache[stateInfoCacheSize] = 0;
    stateInfoCachePhase = 1;
    return stateInfoCacheSize;
}

const char* QZ_AudioMan::fetchStateInfo(int* sizeOut)
{
    if (stateInfoCachePhase != 1)
        QZ_STD::trace("stateInfoCachePhase not 1 during fetch");
    if (stateInfoCache && stateInfoCacheSize != 0)
    {
        if (sizeOut)
            *sizeOut = stateInfoCacheSize;
        stateInfoCachePhase = 0;
        return stateInfoCache;
    }
    QZ_STD::trace("stateInfoCache was empty during fetchStateInfo");
    if (sizeOut)
        *sizeOut = 0;
    return nullptr;
}

void QZ_AudioMan::setStateInfo(const void* data, int size, std::uint8_t mode)
{
    // Host chunks need not end in a zero byte: the loader reads a terminated copy of exactly
    // the bytes given. Copied before the lock so the audio thread waits only for the parse.
    if (!data || size < 0)
        size = 0;
    std::unique_ptr<char[]> copy(new char[static_cast<std::size_t>(size) + 1]);
    if (size > 0)
        std::memcpy(copy.get(), data, static_cast<std::size_t>(size));
    copy[size] = 0;

    boost::recursive_mutex::scoped_lock lock(*processLock);
    if (inSetStateInfo)
        QZ_STD::trace("ALERT: setStateInfo interrupts setStateInfo");
    {
        StateLoadScope scope(resetRequests, inSetStateInfo);
        if (paraMan)
            paraMan->setStateInfo(copy.get(), size, mode);
        if (processState && processState->workArea)
            std::memset(processState->workArea, 0, sizeof(float) * 64 * static_cast<std::size_t>(numInternalChannels));
    }
    reset();
}

void QZ_AudioMan::loadDefaultState()
{
    int size = 0;
    const char* state = getStateInfo(&size, false, nullptr);
    setStateInfo(state, state ? size : 0, 1);
}

void QZ_AudioMan::importStateInfo(const void* /*data*/, int /*size*/, int /*mode*/)
{
    QZ_STD::trace("Call to deprecated method QZ_AudioMan::importStateInfo()");
}

void QZ_AudioMan::getPresetName(char* out, int size)
{
    const QZ_ParameterInfo* info = findParameter("PCore", "PFile");
    if (!info || !out || size <= 0)
        return;
    char name[kNameBuffer] = {};
    if (const char* text = static_cast<const char*>(getComplexParameterModuleData(info->ParamID)))
        copyBounded(name, text, kNameBuffer);
    QZ_STD::removeExtensions(name, kPresetExtensions);
    const int length = static_cast<int>(std::strlen(name));
    if (length >= size - 1)
        name[size - 1] = 0;
    const bool placeholder = length == 0 || (name[0] == '.' && (length < 3 || name[1] == '.'));
    copyBounded(out, placeholder ? "initialize" : name, size);
}

void QZ_AudioMan::setPresetName(const char* name)
{
    const QZ_ParameterInfo* info = findParameter("PCore", "PFile");
    if (!info)
        return;
    char text[kNameBuffer] = {};
    if (name)
        copyBounded(text, name, kNameBuffer);
    QZ_STD::removeExtensions(text, kPresetExtensions);
    setComplexParameter(info->ParamID, text, static_cast<int>(info->maxValue));
}

void QZ_AudioMan::loadPreset(const path& file)
{
    QZ_STD::trace("void QZ_AudioMan::loadPreset()");
    QZ_ASSERT_MSG(filesystem, "Plugin must call createFilesystem() in it's constructor!");
    boost::shared_ptr<QZ_VirtualFile> content = filesystem->open(file, QZ_Filesystem::kRead);
    if (!content || !content->load() || content->hasError())
        return;
    const char* text = content->getContentBuffer();
    const std::int64_t length = content->size();
    if (!text || length <= 0 || length > 0x7FFFFFFF)
        return;
    path extension = file.extension();
    const std::string kind = extension.c_str('/');
    if (kind == "zqp")
        setStateInfo(text, static_cast<int>(length), 0);
    else if (kind == "fxp")
    {
        // The program chunk follows the 60-byte header.
        if (length > 60)
            setStateInfo(text + 60, static_cast<int>(length - 60), 0);
    }
}
