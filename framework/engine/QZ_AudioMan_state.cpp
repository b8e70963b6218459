// State export and import around the parameter manager's preset text, the preset name kept
// in the core module's "PFile" text, and the deprecated import entry.
#include "QZ_AudioMan.h"

#include "QZ_Assert.h"
#include "QZ_FilePath.h"
#include "QZ_FileService.h"
#include "QZ_Filesystem.h"
#include "QZ_NksState.h"
#include "QZ_ParameterInterface.h"
#include "QZ_PresetName.h"
#include "QZ_ProgramFile.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"

#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Comma-separated endings cut from preset names both when they are stored and when they are read.
// The list is wider than what loadPreset accepts: aupreset, vstpreset and fxb are stripped from a
// name, yet a file of that kind is refused.
constexpr char kPresetExtensions[] = "zqp,aupreset,vstpreset,fxp,fxb,nksf";
constexpr int kNameBuffer = 256;

bool notLoaded(const path& file, const char* reason, const char* detail = "")
{
    QZ_STD::trace("Error! preset %s not loaded: %s%s", path(file).c_str('/'), reason, detail);
    return false;
}

// A text that sets no value is no preset: a header alone, junk after it, a module this product
// does not have.
bool loaded(const path& file, int valuesSet)
{
    return valuesSet > 0 || notLoaded(file, "sets no value");
}
} // namespace

QZ_AudioMan::StateCache::~StateCache()
{
    if (bytes)
        QZ_FREE(bytes);
}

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

// First half of a two-step export: the state text is copied into stateInfoCache and phase becomes
// 1, then fetchStateInfo hands it out and sets phase 0. A phase out of order is only traced and
// the work goes on. The returned size leaves out the closing zero byte.
int QZ_AudioMan::prepareStateInfo(const char* prefixLine)
{
    if (stateInfoCache.phase != 0)
        QZ_STD::trace("stateInfoCachePhase not 0 during prepare");
    // A pointer handed out by an earlier fetchStateInfo dies here, so its reader must be done
    // before the next prepare.
    if (stateInfoCache.bytes)
        QZ_FREE(stateInfoCache.bytes);
    stateInfoCache.bytes = nullptr;
    stateInfoCache.size = 0;
    int size = 0;
    const char* state = getStateInfo(&size, true, prefixLine);
    // A missing state or a negative size is treated as an empty text; the allocation below then
    // still has one byte for the terminator.
    if (!state || size < 0)
        size = 0;
    stateInfoCache.bytes = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(size) + 1));
    if (size > 0)
        std::memcpy(stateInfoCache.bytes, state, static_cast<std::size_t>(size));
    stateInfoCache.bytes[size] = '\0';
    stateInfoCache.size = size;
    stateInfoCache.phase = 1;
    return size;
}

// The cache keeps ownership of the returned bytes: they last until the next prepareStateInfo or
// the end of the cache, and the caller must not free them. An empty cache gives null and size 0.
const char* QZ_AudioMan::fetchStateInfo(int* sizeOut)
{
    if (stateInfoCache.phase != 1)
        QZ_STD::trace("stateInfoCachePhase not 1 during fetch");
    if (stateInfoCache.bytes && stateInfoCache.size != 0)
    {
        if (sizeOut)
            *sizeOut = stateInfoCache.size;
        stateInfoCache.phase = 0;
        return stateInfoCache.bytes;
    }
    QZ_STD::trace("stateInfoCache was empty during fetchStateInfo");
    if (sizeOut)
        *sizeOut = 0;
    return nullptr;
}

// Applies a state text under the process lock and returns how many values it set, which the preset
// loaders use to tell a real preset from junk. The lock is recursive, so a load may start another
// on the same thread; only the outermost call clears inSetStateInfo and starts workers.
int QZ_AudioMan::setStateInfo(const void* data, int size, std::uint8_t mode)
{
    boost::recursive_mutex::scoped_lock lock(*processLock);
    if (inSetStateInfo)
        QZ_STD::trace("ALERT: setStateInfo interrupts setStateInfo");
    const bool outer = !inSetStateInfo;
    // Odd while a state is applied; the block path reads it. Restored even when the load throws.
    struct Applying
    {
        QZ_AudioMan& man;
        bool outer;
        ~Applying()
        {
            man.resetRequests += 1;
            if (outer)
                man.inSetStateInfo = false;
        }
    };
    resetRequests += 1;
    inSetStateInfo = true;
    int valuesSet = 0;
    {
        // The inner block ends this guard before reset() runs, so an outermost call resets with
        // the flag already cleared and the counter raised a second time.
        Applying applying{*this, outer};
        if (paraMan)
            valuesSet = paraMan->setStateInfo(static_cast<const char*>(data), size, mode);
        if (processState && processState->workArea)
            std::memset(processState->workArea, 0, sizeof(float) * 64 * static_cast<std::size_t>(numInternalChannels));
    }
    reset();
    // A state or preset that switches MultiCore on starts its workers now, before the next block.
    if (outer)
        startWantedWorkers();
    return valuesSet;
}

// Takes the text exported with the flag off and feeds it back with mode 1, where the file loaders
// pass mode 0. Without a parameter manager there is no text and nothing changes.
void QZ_AudioMan::loadDefaultState()
{
    int size = 0;
    const char* state = getStateInfo(&size, false, nullptr);
    if (state)
        setStateInfo(state, size, 1);
}

// On a missing parameter, null buffer or size below 1 the method returns early and leaves the
// output untouched.
void QZ_AudioMan::getPresetName(char* out, int size)
{
    const QZ_ParameterInfo* info = findParameter("PCore", "PFile");
    if (!info || !out || size <= 0)
        return;
    char name[kNameBuffer] = {};
    if (const char* text = static_cast<const char*>(getComplexParameterModuleData(info->ParamID)))
        QZ_STD::Strncpy(name, text, static_cast<int>(std::min<std::size_t>(kNameBuffer, static_cast<std::size_t>(info->maxValue) + 1)));
    QZ_STD::removeExtensions(name, kPresetExtensions);
    const int length = static_cast<int>(std::strlen(name));
    // With size 8 a name of 10 characters is cut to 7. A size above the local buffer never writes
    // here, because length is at most 255.
    if (length >= size - 1)
        name[size - 1] = '\0';
    // Catches more than dots: "." and ".a" match by length, "..abc" by its second dot, while
    // ".abc" passes. These names and an empty one are replaced by "initialize".
    const bool dotsOnly = name[0] == '.' && (length < 3 || name[1] == '.');
    // The name may come from a loaded state: no control characters leave here.
    QZ_PresetName::clean(out, size, (length == 0 || dotsOnly) ? "initialize" : name);
}

void QZ_AudioMan::setPresetName(const char* name)
{
    const QZ_ParameterInfo* info = findParameter("PCore", "PFile");
    if (!info || !name)
        return;
    char text[kNameBuffer] = {};
    QZ_PresetName::clean(text, kNameBuffer, name);
    QZ_STD::removeExtensions(text, kPresetExtensions);
    // The parameter's capacity, and never more than the text buffer.
    int length = static_cast<int>(info->maxValue);
    if (length > kNameBuffer)
        length = kNameBuffer;
    // With a capacity of 32, a text of 40 characters keeps 31 and the terminator. A capacity of 0
    // still leaves an empty, terminated text.
    if (static_cast<int>(std::strlen(text)) >= length)
        text[length > 0 ? length - 1 : 0] = '\0';
    setComplexParameter(info->ParamID, text, length);
}

void QZ_AudioMan::importStateInfo(const void*, int, int)
{
    QZ_STD::trace("Call to deprecated method QZ_AudioMan::importStateInfo()");
}

bool QZ_AudioMan::loadPreset(const path& file)
{
    QZ_STD::trace("void QZ_AudioMan::loadPreset()");
    QZ_ASSERT_MSG(filesystem, "Plugin must call createFilesystem() in it's constructor!");
    boost::shared_ptr<QZ_VirtualFile> content = filesystem->open(file, QZ_Filesystem::kRead);
    if (!content || !content->load() || content->hasError())
    {
        // The file layer leaves the cause of a failed open in errno.
        const int cause = errno;
        // The form of strerror_r used here returns the text, which need not lie in the buffer, so
        // the return value is what must be printed.
        char why[128];
        return notLoaded(file, "cannot be opened: ", cause != 0 ? ::strerror_r(cause, why, sizeof why) : "unknown cause");
    }
    const char* text = content->getContentBuffer();
    const std::int64_t length = content->size();
    if (!text || length <= 0)
        return notLoaded(file, "empty");
    // The limit is the largest 32-bit int, since setStateInfo takes its size as an int and the
    // casts below would otherwise cut it.
    if (length > 0x7FFFFFFF)
        return notLoaded(file, "too large");
    path extension = file.extension();
    // The extension is compared without its dot and with case, so "ZQP" falls through to the
    // refusal at the end.
    const std::string kind = extension.c_str('/');
    if (kind == "zqp")
    {
        if (!QZ_STD::isPresetText(text, length))
            return notLoaded(file, "not a preset");
        return loaded(file, setStateInfo(text, static_cast<int>(length), 0));
    }
    if (kind == "fxp")
    {
        std::int64_t offset = 0;
        std::int64_t chunk = 0;
        // An fxp wraps the preset text: findChunk yields its offset and length, and only that part
        // is checked and applied.
        if (!QZ_ProgramFile::findChunk(text, length, &offset, &chunk) || !QZ_STD::isPresetText(text + offset, chunk))
            return notLoaded(file, "not a preset");
        return loaded(file, setStateInfo(text + offset, static_cast<int>(chunk), 0));
    }
    if (kind == "nksf")
    {
        QZ_STD::trace("loading .nksf");
        return loadNksPreset(file);
    }
    return notLoaded(file, "not a kind of preset file it loads");
}

bool QZ_AudioMan::loadNksPreset(const path& file)
{
    if (!nksStateReader)
    {
        QZ_STD::trace("no NKS file reader installed");
        return false;
    }
    // The reader opens a real file: the virtual path is resolved through the mounts.
    const std::string disk = filesystem->nativePath(file);
    if (disk.empty())
    {
        QZ_STD::trace("no disk file for %s", path(file).c_str('/'));
        return false;
    }
    std::string state;
    if (!QZ_readNksState(nksStateReader, disk, state))
        return notLoaded(file, "not an NKS preset");
    return loaded(file, setStateInfo(state.data(), static_cast<int>(state.size()), 0));
}
