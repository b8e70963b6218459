// The AAX editor's view interface: tables, values, texts and states over the custom-data channel.
#include "QZ_AAX_ViewInterface.h"

#include "AAX_EffectParameters.h"
#include "QZ_AAX_CustomData.h"
#include "QZ_AAX_EffectGUI_Win.h"
#include "QZ_AAX_Parameters.h"
#include "QZ_Guarded.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace CD = QZ_AAX_CustomData;

namespace
{
// A mask of two flag bits: a parameter that has either of them is passed over when setStateInfo
// refreshes the view.
constexpr std::int32_t kNoRefreshFlags = 0x10000400;
// All three must be down together, with no other modifier, because hostParameterClick compares for
// equality.
constexpr int kHostMenuModifiers = QZ_Platform::kModifierContext | QZ_Platform::kModifierControl | QZ_Platform::kModifierAlt;
} // namespace

// Only stores the pointers, and teardown releases none of them. Nothing is read from the
// processing side and no view is registered until attachViewMan runs.
QZ_AAX_ViewInterface::QZ_AAX_ViewInterface(AAX_IEffectParameters* effect, QZ_AAX_EffectGUI_Win* editor, void* window)
    : parameters(effect), gui(editor), nativeWindow(window)
{
    // Four bytes: the three letters and the terminating zero.
    std::memcpy(nativeSuffix, "tfx", 4);
}

QZ_AAX_ViewInterface::~QZ_AAX_ViewInterface()
{
    // The guard keeps an exception from teardown, which still calls into the processing side, from
    // leaving the destructor.
    QZ_STD::guarded("QZ_AAX_ViewInterface::~QZ_AAX_ViewInterface", [&] {
        teardown();
    });
}

// --- the channel ---------------------------------------------------------------------------------------

bool QZ_AAX_ViewInterface::readData(std::uint32_t id, void* data, std::uint32_t size, std::uint32_t* written)
{
    // Counted locally so that the call has a place for the length even when the caller passes
    // none; it stays 0 if there is no effect to ask.
    std::uint32_t got = 0;
    const AAX_Result result = parameters ? parameters->GetCustomData(id, size, data, &got) : kAAX_NullObject;
    if (written)
        *written = got;
    if (result != kAAX_Success)
        QZ_STD::trace("WARNING! custom data %u could not be read (%d)", unsigned(id), int(result));
    // Success alone does not promise a full block: a state read without a size query before it
    // succeeds with 0 bytes. Callers that need a fixed length compare written too.
    return result == kAAX_Success;
}

bool QZ_AAX_ViewInterface::writeData(std::uint32_t id, const void* data, std::uint32_t size)
{
    const AAX_Result result = parameters ? parameters->SetCustomData(id, size, data) : kAAX_NullObject;
    if (result != kAAX_Success)
        QZ_STD::trace("WARNING! custom data %u could not be written (%d)", unsigned(id), int(result));
    return result == kAAX_Success;
}

// Sends the id and gets the size back in the same four bytes. For the state this is more than a
// question: it makes the processing side export the state that the next read delivers.
bool QZ_AAX_ViewInterface::querySize(std::uint32_t id, std::uint32_t& size)
{
    std::uint8_t buffer[4];
    std::memcpy(buffer, &id, 4);
    std::uint32_t written = 0;
    if (!readData(CD::kPropertySize, buffer, 4, &written) || written != 4)
        return false;
    std::memcpy(&size, buffer, 4);
    return true;
}

// Passes the address of a local pointer because the channel copies the pointer value out of it
// during the call. The registered flag follows only a successful write, and the change polling in
// processInterComMessages depends on it.
void QZ_AAX_ViewInterface::registerSelf(bool on)
{
    QZ_AAX_ViewInterface* self = on ? this : nullptr;
    if (writeData(CD::kRegisterView, &self, sizeof self))
        registered = on;
}

const char* QZ_AAX_ViewInterface::hostId(const QZ_ParameterInfo& info)
{
    // parameterIdString uses one buffer for the whole process, so the text is copied into this
    // view's own. The next hostId call overwrites it.
    std::snprintf(idText, sizeof idText, "%s", QZ_AAX_Parameters::parameterIdString(&info));
    return idText;
}

// --- tables ------------------------------------------------------------------------------------------------

void QZ_AAX_ViewInterface::freeCopies()
{
    if (parameterCopy)
        QZ_FREE(parameterCopy);
    // Pointer and counts are reset together, so that getParameterInfo answers null instead of
    // reaching into the freed block.
    parameterCopy = nullptr;
    numParameterCopies = 0;
    automatableCount = 0;
    freeTables();
}

// Replaces the module and parameter copies with fresh ones from the channel. If the module size
// cannot be asked, both stay empty; if only the module read fails, the parameters are still
// loaded.
void QZ_AAX_ViewInterface::loadTables()
{
    freeCopies();
    std::uint32_t size = 0;
    if (!querySize(CD::kModuleList, size))
    {
        QZ_STD::trace("well... AudioUnitGetProperty( editAU, 100002, 0, 0, NULL, &numModules ) says %d", -1);
        return;
    }
    // The size is in bytes of packed records, so the division gives the number of whole ones.
    const int moduleCount = int(size / CD::kModuleRecordSize);
    if (moduleCount > 0)
    {
        std::vector<std::uint8_t> bytes(std::size_t(moduleCount) * CD::kModuleRecordSize);
        std::uint32_t written = 0;
        if (!readData(CD::kModuleList, bytes.data(), std::uint32_t(bytes.size()), &written) ||
            written != bytes.size())
            QZ_STD::trace("well... AudioUnitGetProperty( editAU, 100002, 0, 0, &ModuleInfo, &size ) says %d", -1);
        else
        {
            // Allocated only after the complete list has arrived, so a short read never leaves a
            // half-filled table.
            allocateModuleTable(moduleCount);
            for (int i = 0; i < moduleCount; ++i)
            {
                CD::unpackModule(bytes.data() + std::size_t(i) * CD::kModuleRecordSize, modules[i]);
                modules[i].flags |= kModuleInUse;
            }
        }
    }
    if (!querySize(CD::kParamInfoList, size))
    {
        QZ_STD::trace("well... AudioUnitGetProperty( editAU, 100001, 0, 0, NULL, &numParams ) says %d", -1);
        return;
    }
    const int count = int(size / CD::kParameterRecordSize);
    if (count <= 0)
        return;
    std::vector<std::uint8_t> bytes(std::size_t(count) * CD::kParameterRecordSize);
    std::uint32_t written = 0;
    if (!readData(CD::kParamInfoList, bytes.data(), std::uint32_t(bytes.size()), &written) || written != bytes.size())
        return;
    // The copies are sized by the structure in memory, while the bytes received are stepped
    // through by the packed record size; the two must not be exchanged.
    const std::size_t total = sizeof(QZ_ParameterInfo) * std::size_t(count);
    parameterCopy = static_cast<QZ_ParameterInfo*>(QZ_ALLOC(total));
    // Cleared before unpacking, so a field that the unpacking does not set reads as zero.
    std::memset(static_cast<void*>(parameterCopy), 0, total);
    numParameterCopies = count;
    for (int i = 0; i < count; ++i)
        CD::unpackParameter(bytes.data() + std::size_t(i) * CD::kParameterRecordSize, parameterCopy[i]);
}

// Loads the tables before the base class attaches, then derives the published map and the
// modulation-source selector from them. Registration comes last, so changes are polled only once
// there are tables to look them up in.
void QZ_AAX_ViewInterface::attachViewMan(QZ_ViewMan* newViewMan)
{
    loadTables();
    QZ_View_Interface::attachViewMan(newViewMan);

    automatableCount = 0;
    // A candidate replaces the current selector only if its range encloses it: after 0 to 8, a
    // range of 0 to 16 takes over, but 2 to 20 does not because it starts higher.
    QZ_ParameterInfo* selector = nullptr;
    for (int i = 0; i < numParameterCopies; ++i)
    {
        QZ_ParameterInfo& info = parameterCopy[i];
        if (info.baseType() != k_complex && info.hasFlag(kPF_automatable))
            ++automatableCount;
        // The widest integer modulation-source range wins; equal ranges go to the later one.
        if (info.baseType() == k_integer && info.hasFlag(kPF_modSource) &&
            (!selector || (info.minValue <= selector->minValue && info.maxValue >= selector->maxValue)))
            selector = &info;
    }
    QZ_STD::trace("numAutomatable %d - numParams %d", automatableCount, numParameterCopies);
    publishedCount = automatableCount;
    if (automatableCount > 0)
    {
        // The map has one slot per automatable parameter and leads from published to internal
        // index. With five of them the slots are 0 to 4, and a published index outside that is
        // skipped rather than written past the end.
        allocatePublishedMap(automatableCount);
        for (int i = 0; i < numParameterCopies; ++i)
        {
            const QZ_ParameterInfo& info = parameterCopy[i];
            if (info.baseType() != k_complex && info.hasFlag(kPF_automatable) && info.publishedIndex >= 0 &&
                info.publishedIndex < automatableCount)
                publishedMap[info.publishedIndex] = i;
        }
    }
    // Stays at -1 when no integer parameter carries the modulation-source flag, and no names are
    // built then.
    modSourceSelector = selector ? selector->ParamID : -1;
    if (selector)
        buildModSourceNames(selector);
    if (parameters)
        registerSelf(true);
}

// Unregisters while the effect can still be reached, then frees the copies. It can run twice,
// since the second run finds nothing registered and nothing allocated.
void QZ_AAX_ViewInterface::teardown()
{
    if (registered)
        registerSelf(false);
    // Cleared here as well because registerSelf leaves the flag alone when its write fails.
    registered = false;
    freeCopies();
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<std::uint8_t>().swap(complexBuffer);
}

// Looks up by internal index, or by published index through the map. The mapped value goes through
// the same range check, so a bad slot yields null and not a stray pointer.
QZ_ParameterInfo* QZ_AAX_ViewInterface::getParameterInfo(int index, bool published)
{
    if (!parameterCopy)
        return nullptr;
    if (published)
    {
        if (!publishedMap || index < 0 || index >= publishedCount)
            return nullptr;
        index = publishedMap[index];
    }
    return index >= 0 && index < numParameterCopies ? &parameterCopy[index] : nullptr;
}

int QZ_AAX_ViewInterface::getNumParameters(bool published)
{
    return published ? automatableCount : numParameterCopies;
}

// --- editing ------------------------------------------------------------------------------------------------

void QZ_AAX_ViewInterface::resizeEditor(float width, float height)
{
    if (gui)
        gui->resizeContainer(width, height);
}

// Takes one of three ways to the processing side: complex blocks go over the channel whole,
// automatable values go through the AAX parameter so that the host takes part, and the rest are
// written as plain floats. The base class is told in each case, even for an unknown index.
void QZ_AAX_ViewInterface::view_setParameter(int index, const void* value)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (info && value)
    {
        if (info->baseType() == k_complex)
        {
            const int length = static_cast<int>(info->maxValue);
            if (length > 0)
                writeData(std::uint32_t(index), value, std::uint32_t(length));
        }
        else if (info->hasFlag(kPF_automatable))
        {
            const float plain = *static_cast<const float*>(value);
            // Maps the plain value to 0 to 1: in a range of -12 to 12, a value of 6 becomes 18 /
            // 24 = 0.75. A range without width gives 0 and avoids the division by zero.
            const double normalised =
                info->maxValue == info->minValue ? 0.0 : (plain - info->minValue) / (info->maxValue - info->minValue);
            if (parameters)
                parameters->SetParameterNormalizedValue(hostId(*info), normalised);
        }
        else
            writeData(std::uint32_t(index), value, 4);
    }
    QZ_View_Interface::view_setParameter(index, value);
}

// The result depends on the modifiers alone: with the full combination it is true even if the
// index is unknown or there is no editor to pass the click to.
bool QZ_AAX_ViewInterface::hostParameterClick(int index, int modifiers)
{
    if (modifiers != kHostMenuModifiers)
        return false;
    if (const QZ_ParameterInfo* info = getParameterInfo(index, false); info && gui)
        gui->handleParameterMouseDown(hostId(*info));
    return true;
}

// Integer texts are asked from the processing side, where the value names are kept; other types
// use the base class. The output must have room for 32 characters.
void QZ_AAX_ViewInterface::getParameterValueString(int index, const float* value, char* out)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info || info->baseType() != k_integer)
    {
        QZ_View_Interface::getParameterValueString(index, value, out);
        return;
    }
    if (!out)
        return;
    // Without a value from the caller, the parameter's current one is fetched.
    if (!value)
        value = getParameterValuePointer(index);
    if (!value)
    {
        QZ_STD::snprintf(out, 32, "%s", "void");
        return;
    }
    CD::ValueString record;
    record.index = index;
    record.value = *value;
    std::uint8_t bytes[CD::kValueStringRecordSize];
    CD::packValueString(record, bytes);
    // Calls the effect directly instead of readData, because the result code is needed for the
    // error text shown in place of the value.
    const AAX_Result result = parameters ? parameters->GetCustomData(CD::kValueString, sizeof bytes, bytes, nullptr)
                                         : kAAX_NullObject;
    if (result != kAAX_Success)
    {
        QZ_STD::snprintf(out, 32, "err %d", int(result));
        return;
    }
    CD::unpackValueString(bytes, record);
    QZ_STD::snprintf(out, 32, "%s", record.text);
}

// The pointer leads into a buffer of this view, one for single values and one for complex blocks.
// The next call may overwrite or reallocate it, so use or copy the value first.
float* QZ_AAX_ViewInterface::getParameterValuePointer(int index)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info)
        return nullptr;
    if (info->baseType() == k_complex)
    {
        const int length = static_cast<int>(info->maxValue);
        if (length <= 0)
            return nullptr;
        // Room for a float view of the block, and the block grows only.
        if (complexBuffer.size() < std::size_t(length) + 4)
            complexBuffer.assign(std::size_t(length) + 4, 0);
        // A failed read clears the block, so a previous parameter's data is not shown as this
        // one's.
        if (!readData(std::uint32_t(index), complexBuffer.data(), std::uint32_t(length)))
            std::memset(complexBuffer.data(), 0, std::size_t(length));
        return reinterpret_cast<float*>(complexBuffer.data());
    }
    if (info->hasFlag(kPF_automatable))
    {
        double normalised = 0.0;
        // The reverse of the mapping in view_setParameter: 0.75 in a range of -12 to 12 comes back
        // as 6.
        if (parameters && parameters->GetParameterNormalizedValue(hostId(*info), &normalised) == kAAX_Success)
            valueBuffer = info->minValue + float(normalised) * (info->maxValue - info->minValue);
        return &valueBuffer;
    }
    float value = 0.0f;
    if (readData(std::uint32_t(index), &value, 4))
        valueBuffer = value;
    return &valueBuffer;
}

void QZ_AAX_ViewInterface::touchParameter(int index, bool begin)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    // Only automatable, non-complex parameters are changed through the host, so only they have a
    // gesture to begin and end.
    if (!info || !parameters || info->baseType() == k_complex || !info->hasFlag(kPF_automatable))
        return;
    if (begin)
        parameters->TouchParameter(hostId(*info));
    else
        parameters->ReleaseParameter(hostId(*info));
}

// The destination must be a QZ_ProcessDescription. It is written only after the whole block has
// arrived and keeps its contents if the read fails.
void QZ_AAX_ViewInterface::getPluginInfo(void* destination)
{
    if (!destination)
        return;
    std::uint8_t bytes[CD::kPluginInfoSize];
    std::uint32_t written = 0;
    if (!readData(CD::kPluginInfo, bytes, sizeof bytes, &written) || written != sizeof bytes)
    {
        QZ_STD::trace("unable to retrieve plugin info...");
        return;
    }
    CD::unpackPluginInfo(bytes, *static_cast<QZ_ProcessDescription*>(destination));
}

// The name passed in is ignored; the one shown is read back from the stored preset file parameter.
void QZ_AAX_ViewInterface::nativePresetChanged(const char*)
{
    presentPresetChanged();
}

void QZ_AAX_ViewInterface::presentPresetChanged()
{
    if (const float* stored = valuePointerOf("PCore", "PFile"))
    {
        // Worked on as a copy of at most 255 characters, because the dots are replaced by
        // terminators below and the value buffer must stay as it was.
        char text[256] = {};
        QZ_STD::snprintf(text, sizeof text, "%s", reinterpret_cast<const char*>(stored));
        QZ_STD::trace("QZ_AAX_ViewInterface::presentPresetChanged() 1 %s", text);
        const int length = static_cast<int>(std::strlen(text));
        if (length > 4)
        {
            const char* suffix = "";
            for (int i = length - 1; i >= 1; --i)
                if (text[i] == '.')
                {
                    text[i] = 0;
                    suffix = text + i + 1;
                }
            setCurrentPresetName(text, suffix, nullptr);
        }
    }
    // Told even when no stored name was found or it was too short, so the display is refreshed
    // after each preset change.
    if (viewMan)
        viewMan->presetNameChanged();
}

char* QZ_AAX_ViewInterface::createFxpChunk(QZ_FileObject*, int* size)
{
    if (size)
        *size = 0;
    return nullptr;
}

// Returns a copy made with QZ_ALLOC that the caller has to free, or null with size 0 when there is
// none.
char* QZ_AAX_ViewInterface::getStateInfo(const char* module, int* size)
{
    if (size)
        *size = 0;
    // Selected before the size query, since that is where the state is exported, and released only
    // after the read.
    const int selector = selectStateModule(module);
    char* copy = nullptr;
    std::uint32_t stateSize = 0;
    if (querySize(CD::kState, stateSize))
    {
        QZ_STD::trace("State size %d", int(stateSize));
        if (stateSize > 0)
        {
            copy = static_cast<char*>(QZ_ALLOC(stateSize));
            std::uint32_t written = 0;
            // A read that succeeds with no bytes counts as a failure here: the copy is freed, so
            // the caller never gets a block without content.
            if (readData(CD::kState, copy, stateSize, &written) && written <= stateSize && written > 0)
            {
                if (size)
                    *size = int(written);
            }
            else
            {
                QZ_FREE(copy);
                copy = nullptr;
            }
        }
    }
    releaseStateModule(selector);
    return copy;
}

void QZ_AAX_ViewInterface::setStateInfo(const void* data, int size, const char* module, PresetListItem*)
{
    const int selector = selectStateModule(module);
    if (data && size > 0)
        writeData(CD::kState, data, std::uint32_t(size));
    // Released before the refresh below, so the selection covers only the write of the state.
    releaseStateModule(selector);
    for (int i = 0; i < numParameterCopies; ++i)
    {
        const QZ_ParameterInfo& info = parameterCopy[i];
        // Meters are left out of the refresh, as are parameters with a flag from kNoRefreshFlags.
        if (info.baseType() == k_meter || (info.flags & kNoRefreshFlags) != 0)
            continue;
        // Each value is read back from the processing side instead of being taken from the state
        // data, so the view shows what the load really set.
        extern_setParameter(i, getParameterValuePointer(i), false);
    }
}

void QZ_AAX_ViewInterface::processInterComMessages()
{
    // What the processing side marked while this view is registered comes over the channel
    // (GUI and processing may not share memory); the values are read back over it too.
    if (registered)
    {
        // Room for every parameter at once, because the processing side refuses a smaller buffer
        // and then hands out none of its changes.
        const std::size_t bytes = CD::kGuiChangesHeaderSize + 4u * std::size_t(numParameterCopies);
        if (changeBuffer.size() < bytes)
            changeBuffer.resize(bytes);
        std::uint32_t written = 0;
        if (readData(CD::kGuiChanges, changeBuffer.data(), std::uint32_t(bytes), &written) &&
            written >= CD::kGuiChangesHeaderSize)
        {
            std::int32_t flags = 0, count = 0;
            std::memcpy(&flags, changeBuffer.data(), 4);
            std::memcpy(&count, changeBuffer.data() + 4, 4);
            // The count in the header is not relied on alone: if it says 5 but the bytes written
            // hold only 3 indices, 3 are handled.
            const std::int64_t fits = (std::int64_t(written) - std::int64_t(CD::kGuiChangesHeaderSize)) / 4;
            for (std::int32_t k = 0; k < count && k < fits; ++k)
            {
                std::int32_t index = 0;
                std::memcpy(&index, changeBuffer.data() + CD::kGuiChangesHeaderSize + 4u * std::size_t(k), 4);
                if (const QZ_ParameterInfo* info = getParameterInfo(index, false); info && info->baseType() != k_meter)
                    extern_setParameter(index, getParameterValuePointer(index), false);
            }
            // Comes after the parameter loop, so the changed values are already in the view when
            // the preset name is updated.
            if (flags & std::int32_t(CD::kGuiChangesPresetChanged))
                presentPresetChanged();
        }
    }
    QZ_View_Interface::processInterComMessages();
}
