// The processing side of the custom-data channel: the editor's size queries, reads and writes.
// Every block is checked against the caller's size and every parameter index against the
// table; a request that does not fit is traced and answered with an error, never thrown.
#include "QZ_AAX_Parameters.h"

#include "QZ_AAX_CustomData.h"
#include "QZ_Guarded.h"
#include "QZ_AAX_ViewInterface.h"
#include "QZ_AudioMan.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_Types.h"

#include <cstring>
#include <vector>

namespace CD = QZ_AAX_CustomData;

namespace
{
// Common refusal of the size checks. Callers return its result directly and before they write, so
// a refused request leaves the caller's buffer as it was.
AAX_Result tooSmall(std::uint32_t id, std::uint32_t needed, std::uint32_t given)
{
    QZ_STD::trace("Error! custom data %u needs %u bytes, %u given", unsigned(id), unsigned(needed), unsigned(given));
    return kAAX_IncorrectSize;
}
} // namespace

// Answers how many bytes the matching read will need. The named blocks are tested first and any
// other id is taken as an internal parameter index, the same order readCustomData follows, so a
// size query and the read after it agree on what an id means.
bool QZ_AAX_Parameters::getPropertySize(std::uint32_t id, std::uint32_t& size)
{
    QZ_STD::trace("QZ_AAX_Parameters::getPropertySize");
    const int n = audioMan->getNumParameters(false);
    switch (id)
    {
    case CD::kParamInfoList:
        QZ_STD::trace("GetCustomData k_ParamInfoList numParameterInfos %d", n);
        size = std::uint32_t(n) * CD::kParameterRecordSize;
        return true;
    case CD::kModuleList:
        QZ_STD::trace("GetCustomData k_ModuleList numInfos %d", audioMan->getNumModules());
        size = std::uint32_t(audioMan->getNumModules()) * CD::kModuleRecordSize;
        return true;
    case CD::kValueString:
        size = CD::kValueStringRecordSize;
        return true;
    case CD::kPluginInfo:
        size = CD::kPluginInfoSize;
        return true;
    case CD::kGuiChanges:
        // Worst case: the header plus one four-byte index for every parameter. With 10 parameters
        // that is the header and 40 bytes, whatever is really pending.
        size = std::uint32_t(CD::kGuiChangesHeaderSize + 4u * std::uint32_t(n > 0 ? n : 0));
        return true;
    case CD::kState: {
        // The hold lasts to the end of this case, so the exported state is copied into
        // preparedState before the render callback can get at the engine again.
        const EngineHold engine(*this);
        int exported = 0;
        const char* state = audioMan->getStateInfo(&exported, true, nullptr);
        // A null state or a size of zero or less gives an empty range, so the query answers 0
        // bytes instead of reading through the pointer.
        preparedState.assign(state, state + (state && exported > 0 ? exported : 0));
        // Set for an empty state too: from here on a state read delivers this copy, and it stays
        // the same until the next size query replaces it.
        statePrepared = true;
        size = std::uint32_t(preparedState.size());
        return true;
    }
    default:
        break;
    }
    if (id >= std::uint32_t(n))
    {
        QZ_STD::trace("Error! custom data size of unknown id %u (\"PropertyID < AudioMan->getNumParameters( false )\")",
                      unsigned(id));
        return false;
    }
    const QZ_ParameterInfo* record = audioMan->getParameterInfo(int(id), false);
    // For a complex parameter maxValue is the block's length in bytes, with negatives counted as
    // 0: a maxValue of 512 answers 512. Other types travel as one four-byte float, and a parameter
    // without a record also answers 4.
    size = record && record->baseType() == k_complex ? std::uint32_t(record->maxValue > 0 ? record->maxValue : 0) : 4u;
    return true;
}

AAX_Result QZ_AAX_Parameters::GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                                            std::uint32_t* written) const
{
    // The channel's reads prepare state on the processing side: logically const for the host.
    return const_cast<QZ_AAX_Parameters*>(this)->readCustomData(id, size, data, written);
}

// Checks what all reads have in common, then hands over to one reader per kind of block. The
// readers report their length through answered, which reaches the caller only on success.
AAX_Result QZ_AAX_Parameters::readCustomData(std::uint32_t id, std::uint32_t size, void* data, std::uint32_t* written)
{
    return QZ_STD::guarded("GetCustomData", kAAX_Failed, [&]() -> AAX_Result {
        // Cleared before any check, so each early return and each failed read leaves the caller
        // with 0 bytes.
        if (written)
            *written = 0;
        if (!audioMan)
            return kAAX_NullObject;
        // A null buffer gets through only with size 0; a reader that has bytes to deliver then
        // refuses through its own size check.
        if (!data && size > 0)
            return kAAX_NullObject;
        auto* bytes = static_cast<std::uint8_t*>(data);
        std::uint32_t answered = 0;
        AAX_Result result = kAAX_Success;
        switch (id)
        {
        case CD::kPropertySize: result = readPropertySize(bytes, size, answered); break;
        case CD::kParamInfoList: result = readParameterList(bytes, size, answered); break;
        case CD::kModuleList: result = readModuleList(bytes, size, answered); break;
        case CD::kValueString: result = readValueString(bytes, size, answered); break;
        case CD::kPluginInfo: result = readPluginInfo(bytes, size, answered); break;
        case CD::kGuiChanges: result = readGuiChanges(bytes, size, answered); break;
        case CD::kState: result = readState(bytes, size, answered); break;
        // Whatever is not a named block is tried as an internal parameter index and range-checked
        // there.
        default: result = readParameterData(id, bytes, size, answered); break;
        }
        if (result == kAAX_Success && written)
            *written = answered;
        return result;
    });
}

// The buffer is used both ways: the first four bytes bring the id asked about and are overwritten
// with its size. Asking about an ordinary float parameter puts 4 in place of its index.
AAX_Result QZ_AAX_Parameters::readPropertySize(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    QZ_STD::trace("k_PropertySize");
    if (size < 4)
        return tooSmall(CD::kPropertySize, 4, size);
    std::uint32_t asked = 0;
    // Copied rather than read through a cast pointer, since the caller's bytes need not be aligned
    // for an integer.
    std::memcpy(&asked, bytes, 4);
    std::uint32_t answer = 0;
    if (!getPropertySize(asked, answer))
        return kAAX_InvalidParameterID;
    std::memcpy(bytes, &answer, 4);
    answered = 4;
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::readParameterList(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    const int n = audioMan->getNumParameters(false);
    // Multiplied in 64 bits so that a large table cannot wrap round to a small number and pass the
    // comparison.
    const std::uint64_t needed = std::uint64_t(n) * CD::kParameterRecordSize;
    if (needed > size)
        return tooSmall(CD::kParamInfoList, std::uint32_t(needed), size);
    for (int i = 0; i < n; ++i)
    {
        // A parameter without a record is sent as a zeroed one instead of being left out, because
        // the receiver takes a record's position in the list as its internal index.
        QZ_ParameterInfo record{};
        if (const QZ_ParameterInfo* info = audioMan->getParameterInfo(i, false))
            record = *info;
        CD::packParameter(record, bytes + std::size_t(i) * CD::kParameterRecordSize);
    }
    answered = std::uint32_t(needed);
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::readModuleList(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    const int m = audioMan->getNumModules();
    // A negative module count is treated as an empty list, which succeeds with 0 bytes.
    const std::uint64_t needed = std::uint64_t(m > 0 ? m : 0) * CD::kModuleRecordSize;
    if (needed > size)
        return tooSmall(CD::kModuleList, std::uint32_t(needed), size);
    for (int i = 0; i < m; ++i)
    {
        // As in the parameter list, a missing record keeps its place as zeros so that later
        // modules do not move up.
        QZ_ModuleRecord record{};
        if (const QZ_ModuleRecord* info = audioMan->getModuleInfo(i))
            record = *info;
        CD::packModule(record, bytes + std::size_t(i) * CD::kModuleRecordSize);
    }
    answered = std::uint32_t(needed);
    return kAAX_Success;
}

// Takes a record with index and value and returns it in the same bytes with the text filled in.
// Only integer parameters get a text here.
AAX_Result QZ_AAX_Parameters::readValueString(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    if (size < CD::kValueStringRecordSize)
        return tooSmall(CD::kValueString, CD::kValueStringRecordSize, size);
    const int n = audioMan->getNumParameters(false);
    CD::ValueString record;
    CD::unpackValueString(bytes, record);
    // The index comes from the caller's bytes, so it is checked against the table before the
    // lookup; out of range and no record end in the same error.
    const QZ_ParameterInfo* info =
        record.index >= 0 && record.index < n ? audioMan->getParameterInfo(record.index, false) : nullptr;
    if (!info)
    {
        QZ_STD::trace("Error! value string of unknown parameter %d", int(record.index));
        return kAAX_InvalidParameterID;
    }
    if (info->baseType() == k_integer)
    {
        const char(*names)[32] = nullptr;
        const int count = audioMan->getNumValueStrings(record.index, &names, false);
        // The names start at the parameter's minimum: with a minimum of 1, value 3 is position 2
        // and takes names[2]. With four names, value 5 gives position 4, which is past the table,
        // so the number 5 is printed instead. The range is tested on the double, before the
        // conversion to an array index.
        const double position = double(record.value) - double(info->minValue);
        if (names && position >= 0.0 && position < double(count))
            QZ_STD::snprintf(record.text, sizeof record.text, "%s", names[int(position)]);
        else
            QZ_STD::snprintf(record.text, sizeof record.text, "%d", int(record.value));
    }
    CD::packValueString(record, bytes);
    answered = CD::kValueStringRecordSize;
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::readPluginInfo(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    if (size < CD::kPluginInfoSize)
        return tooSmall(CD::kPluginInfo, CD::kPluginInfoSize, size);
    const QZ_ProcessDescription* description = audioMan->getProcessDescription();
    // Without a description there is nothing to pack, and an error keeps the caller from taking an
    // empty block for real information.
    if (!description)
        return kAAX_NullObject;
    CD::packPluginInfo(*description, bytes);
    answered = CD::kPluginInfoSize;
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::readGuiChanges(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    // The editor's timer asks often: host parameters follow the engine here too.
    followEngineChanges();
    // Room for every parameter first: a read that cannot hold them takes nothing.
    const std::uint64_t needed = CD::kGuiChangesHeaderSize + 4u * std::uint64_t(guiChanges.size());
    if (needed > size)
        return tooSmall(CD::kGuiChanges, std::uint32_t(needed), size);
    // The count is known only once the queue has been drained, so the indices are written behind
    // the header first and the header is filled in last.
    std::int32_t count = 0;
    guiChanges.drainParameters([&](int index) {
        const std::int32_t value = index;
        std::memcpy(bytes + CD::kGuiChangesHeaderSize + 4u * std::size_t(count), &value, 4);
        ++count;
    });
    const std::int32_t flags = guiChanges.takePresetChanged() ? std::int32_t(CD::kGuiChangesPresetChanged) : 0;
    std::memcpy(bytes, &flags, 4);
    std::memcpy(bytes + 4, &count, 4);
    // Reports only the part that was filled, not the room offered. Two changes give the header
    // plus 8 bytes, which lets the reader check the count against the length.
    answered = std::uint32_t(CD::kGuiChangesHeaderSize + 4u * std::size_t(count));
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::readState(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered)
{
    // The read exports nothing itself; it depends on a size query having filled preparedState.
    // Without one it succeeds with 0 bytes, so a caller has to look at the written length as well
    // as the result.
    if (!statePrepared)
    {
        QZ_STD::trace("can not get k_State prior to size query");
        return kAAX_Success;
    }
    if (preparedState.size() > size)
        return tooSmall(CD::kState, std::uint32_t(preparedState.size()), size);
    // An empty vector may have a null data pointer, which must not be passed to memcpy even for a
    // length of 0.
    if (!preparedState.empty())
        std::memcpy(bytes, preparedState.data(), preparedState.size());
    answered = std::uint32_t(preparedState.size());
    return kAAX_Success;
}

// Reads a single parameter: a complex one as its raw block, any other as one plain float.
AAX_Result QZ_AAX_Parameters::readParameterData(std::uint32_t id, std::uint8_t* bytes, std::uint32_t size,
                                                std::uint32_t& answered)
{
    const int n = audioMan->getNumParameters(false);
    if (id >= std::uint32_t(n))
    {
        QZ_STD::trace("Error! custom data of unknown id %u (\"iDataBlockID < AudioMan->getNumParameters( false )\")",
                      unsigned(id));
        return kAAX_InvalidParameterID;
    }
    const QZ_ParameterInfo* info = audioMan->getParameterInfo(int(id), false);
    if (info && info->baseType() == k_complex)
    {
        const std::uint32_t length = std::uint32_t(info->maxValue > 0 ? info->maxValue : 0);
        // Tested before the engine is held, so a request that is too small never keeps the render
        // callback from it.
        if (length > size)
            return tooSmall(id, length, size);
        // The module's block is the audio thread's while blocks render.
        const EngineHold engine(*this);
        if (const void* block = audioMan->getComplexParameterModuleData(int(id)))
            std::memcpy(bytes, block, length);
        else
        {
            QZ_STD::trace("comnplex Param %s is NULL", info->name);
            // A module without a block is answered with zeros over the full length, so the caller
            // never reads leftover bytes as data.
            std::memset(bytes, 0, length);
        }
        answered = length;
        return kAAX_Success;
    }
    if (size < 4)
        return tooSmall(id, 4, size);
    // Goes through engineValue rather than to the audio manager, because once blocks render this
    // thread may only see the values published after a block.
    const float value = engineValue(int(id));
    std::memcpy(bytes, &value, 4);
    answered = 4;
    return kAAX_Success;
}

// Writes the state, the view registration or one parameter. Ids other than the first two must pass
// as a parameter index, and a complex parameter needs its full block.
AAX_Result QZ_AAX_Parameters::SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data)
{
    return QZ_STD::guarded("SetCustomData", kAAX_Failed, [&]() -> AAX_Result {
        if (!audioMan)
            return kAAX_NullObject;
        switch (id)
        {
        case CD::kState:
            if (!data || size == 0)
                return kAAX_NullObject;
            {
                // The inner braces end the hold before the host is updated. Its end publishes the
                // values the load left, and UpdateParametersInHost then has the new ones to work
                // from.
                const EngineHold engine(*this);
                audioMan->setStateInfo(data, int(size), 0);
            }
            UpdateParametersInHost();
            return kAAX_Success;
        case CD::kRegisterView: {
            if (!data || size < sizeof(QZ_AAX_ViewInterface*))
                return tooSmall(id, std::uint32_t(sizeof(QZ_AAX_ViewInterface*)), size);
            // The data is the pointer itself, not the object, so the size must cover a pointer. A
            // null pointer value is accepted and clears the registration, while a null data
            // argument is refused.
            QZ_AAX_ViewInterface* view = nullptr;
            std::memcpy(&view, data, sizeof view);
            viewInterface = view;
            return kAAX_Success;
        }
        default:
            break;
        }
        const int n = audioMan->getNumParameters(false);
        if (id >= std::uint32_t(n))
        {
            QZ_STD::trace("Error! custom data of unknown id %u (\"iDataBlockID < AudioMan->getNumParameters( false )\")",
                          unsigned(id));
            return kAAX_InvalidParameterID;
        }
        const QZ_ParameterInfo* info = audioMan->getParameterInfo(int(id), false);
        if (!info)
            return kAAX_InvalidParameterID;
        if (!data)
            return kAAX_NullObject;
        if (info->baseType() == k_complex)
        {
            const std::uint32_t length = std::uint32_t(info->maxValue > 0 ? info->maxValue : 0);
            if (size < length)
                return tooSmall(id, length, size);
            // Held until the return, so the block is replaced while the render callback cannot use
            // it. A caller may offer more bytes than the parameter's length; the rest is ignored.
            const EngineHold engine(*this);
            audioMan->setComplexParameter(int(id), data, int(length));
            return kAAX_Success;
        }
        if (size < 4)
            return tooSmall(id, 4, size);
        float value = 0.0f;
        // The value is plain, in the parameter's own range and not normalised; setEngineValue
        // decides whether it goes in now or waits for the next block.
        std::memcpy(&value, data, 4);
        setEngineValue(int(id), value);
        if (info->hasFlag(std::uint32_t(kFlagReloadAll)))
            UpdateParametersInHost();
        return kAAX_Success;
    });
}
