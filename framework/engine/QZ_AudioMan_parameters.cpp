// Parameter access through the audio manager: the provider interface, record reshaping,
// lookups by short names, value names, complex parameters, bypass and the matrix routing.
#include "QZ_AudioMan.h"

#include "QZ_AudioObject.h"
#include "QZ_CircuitObject.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParameterInterface.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"

#include <cmath>
#include <cstring>

namespace
{
// Clears bits 2 and 3 and sets bit 8, leaving the others alone: 0x00F becomes 0x103. The work is
// done unsigned to keep the sign bit out of it.
void hideRecord(QZ_ParameterInfo& info)
{
    info.flags = static_cast<std::int32_t>((static_cast<std::uint32_t>(info.flags) & ~0xCu) | 0x100u);
}
} // namespace

int QZ_AudioMan::getNumParameters(bool published)
{
    if (!paraMan)
        return 0;
    return published ? paraMan->getPublishedCount() : paraMan->getParameterCount();
}

// The lookup that most of the other methods here go through. A published index is mapped first and
// range-checked afterwards, so a negative mapping result ends as null. The pointer leads into the
// live table, which is why the hide, range and default setters can edit records through it.
QZ_ParameterInfo* QZ_AudioMan::getParameterInfo(int index, bool published)
{
    if (!paraMan || !paraMan->getParameterTable())
        return nullptr;
    if (published)
        index = paraMan->mapPublishedIndex(index);
    if (index < 0 || index >= paraMan->getParameterCount())
        return nullptr;
    return &paraMan->getParameterTable()[index];
}

QZ_ModuleRecord* QZ_AudioMan::getModuleInfo(int moduleIndex)
{
    if (moduleIndex < 0 || moduleIndex >= numModuleRecords)
        return nullptr;
    return &moduleRecords[moduleIndex];
}

QZ_ModuleRecord* QZ_AudioMan::getModuleInfo(const char* shortName)
{
    if (!shortName)
        return nullptr;
    // The comparison stops at the field's size, so a name that fills the field without a
    // terminator is still read within bounds. The first match wins.
    for (int i = 0; i < numModuleRecords; ++i)
        if (std::strncmp(moduleRecords[i].shortName, shortName, sizeof moduleRecords[i].shortName) == 0)
            return &moduleRecords[i];
    return nullptr;
}

// Writes through parameterTarget, while the record that decides rounding and refusal comes from
// paraMan's table. Without a target or a record nothing happens.
void QZ_AudioMan::setParameterValue(int index, float value, bool published)
{
    if (!parameterTarget)
        return;
    if (published)
        index = parameterTarget->mapPublishedIndex(index);
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info)
        return;
    const int kind = info->baseType();
    // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
    if (kind == k_integer || kind == k_reference)
        value = std::floor(value + 0.5f);
    if (kind == k_meter)
    {
        QZ_STD::trace("type = k_meter!");
        return;
    }
    // Recorded before the comparison, so setting a parameter to the value it already has still
    // counts as touching it.
    lastTouchedParameter = index;
    if (value != parameterTarget->getParameterValue(index, false))
        parameterTarget->setParameterValue(index, value, processState ? processState->sampleRate : 44100.0f, false);
}

float QZ_AudioMan::getParameterValue(int index, bool published)
{
    if (!parameterTarget)
        return 0.0f;
    // The mapped index serves only the validity check. The target gets the caller's index together
    // with the published flag; passing the mapped one with that flag would map it twice.
    const int internal = published ? parameterTarget->mapPublishedIndex(index) : index;
    if (!getParameterInfo(internal, false))
        return 0.0f;
    return parameterTarget->getParameterValue(index, published);
}

float QZ_AudioMan::getParameterValue(int index)
{
    return getParameterValue(index, false);
}

void QZ_AudioMan::hideParameter(const char* module, const char* parameter)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    if (!info)
    {
        QZ_STD::trace("couldn't hide %s %s", module, parameter);
        return;
    }
    hideRecord(*info);
}

// Hides the records whose moduleIndex matches the module found by short name. An unknown module is
// passed over without a trace, unlike in hideParameter.
void QZ_AudioMan::hideModuleParameters(const char* module)
{
    const int moduleIndex = findModuleIndex(module);
    if (moduleIndex < 0)
        return;
    const int count = getNumParameters(false);
    for (int i = 0; i < count; ++i)
    {
        QZ_ParameterInfo* info = getParameterInfo(i, false);
        if (info && info->moduleIndex == moduleIndex)
            hideRecord(*info);
    }
}

// Edits the record only; the parameter's current value stays where it was. Normalized setting and
// value names work from minValue, so they follow the new range at once.
void QZ_AudioMan::setParameterRange(const char* module, const char* parameter, float min, float max, float def)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    if (!info)
    {
        QZ_STD::trace("couldn't hide %s %s", module, parameter);
        return;
    }
    info->minValue = min;
    info->maxValue = max;
    info->defaultValue = def;
}

void QZ_AudioMan::publishParameter(const char* module, const char* parameter, int order)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    if (!info)
    {
        QZ_STD::trace("Couldn't find param object %s %s", module, parameter);
        return;
    }
    info->flags |= kPF_automatable;
    info->publishOrder = order;
}

void QZ_AudioMan::setParameterDefaultModSource(const char* module, const char* parameter, const char* sourceName)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    if (!info)
    {
        QZ_STD::trace("Couldn't find param object %s %s", module, parameter);
        return;
    }
    // The default of such a parameter is the source's number from findModSource, stored as a
    // float.
    info->defaultValue = static_cast<float>(findModSource(sourceName));
}

// Adds to the present maximum, so repeated calls accumulate: 11 extended by 4 gives 15, and by 4
// again 19.
void QZ_AudioMan::extendParameterMax(const char* module, const char* parameter, int amount)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    if (!info)
    {
        QZ_STD::trace("Couldn't find param object %s %s", module, parameter);
        return;
    }
    info->maxValue += static_cast<float>(amount);
}

void QZ_AudioMan::setParameterDefault(const char* module, const char* parameter, float value)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    if (!info)
    {
        QZ_STD::trace("Couldn't find param object");
        return;
    }
    info->defaultValue = value;
}

// Maps x linearly onto the range: with -12 to 12, 0.75 gives 6. x is not clamped here, and integer
// and reference parameters are rounded afterwards in setParameterValue.
void QZ_AudioMan::setParameterNormalized(int index, float x, bool published)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, published);
    if (!info)
        return;
    const float value = info->maxValue == info->minValue ? info->minValue
                                                         : info->minValue + x * (info->maxValue - info->minValue);
    setParameterValue(index, value, published);
}

// Hands out the list of 32-character names and returns its length. *names is cleared first, so
// each early return leaves null there, and the count is 0 whenever there is no list.
int QZ_AudioMan::getNumValueStrings(int index, const char (**names)[32], bool published)
{
    if (names)
        *names = nullptr;
    if (!paraMan)
        return 0;
    const int internal = published ? paraMan->mapPublishedIndex(index) : index;
    if (!getParameterInfo(internal, false))
        return 0;
    const char (*list)[32] = nullptr;
    const int count = paraMan->getValueStrings(internal, &list);
    if (names)
        *names = list;
    return list ? count : 0;
}

// The inverse of getParameterValueString: the names count up from the minimum, so with a minimum
// of 1 the third name gives 3. Failure returns 0, which can also be a real value; only the trace
// tells them apart.
int QZ_AudioMan::getValueForValueString(int index, const char* name, bool published)
{
    const char (*names)[32] = nullptr;
    const int count = getNumValueStrings(index, &names, published);
    const QZ_ParameterInfo* info = getParameterInfo(index, published);
    if (!names || count <= 0 || !info)
    {
        QZ_STD::trace("ALERT: QZ_AudioMan::getValueForValueString Param %d has no value strings", index);
        return 0;
    }
    for (int i = 0; i < count; ++i)
        if (name && std::strncmp(names[i], name, 32) == 0)
            return static_cast<int>(info->minValue) + i;
    QZ_STD::trace("ALERT: QZ_AudioMan::getValueForValueString Param %d has no value %s", index, name ? name : "");
    return 0;
}

const char* QZ_AudioMan::getParameterValueString(int index, bool published)
{
    const char (*names)[32] = nullptr;
    const int count = getNumValueStrings(index, &names, published);
    const QZ_ParameterInfo* info = getParameterInfo(index, published);
    if (!names || !info)
        return "n/a";
    const float offset = getParameterValue(index, published) - info->minValue;
    // Truncation, with values beyond the int range kept out of it.
    if (!(offset > -1.0f && offset < static_cast<float>(count)))
        return "n/a";
    const int i = static_cast<int>(offset);
    // Still needed after the test above: with a count of 0, an offset of -0.5 passes it and
    // truncates to 0, which is no valid entry. With a minimum of 1, a value of 3 gives offset 2
    // and the third name.
    return (i >= 0 && i < count) ? names[i] : "n/a";
}

// Answers only for complex parameters. The module's direct value pointer is preferred, and
// getParameterData is asked when that is null.
void* QZ_AudioMan::getComplexParameterModuleData(int index)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info || info->baseType() != k_complex)
        return nullptr;
    QZ_AudioObject* module = getModule(info->moduleIndex);
    if (!module)
        return nullptr;
    if (void* pointer = module->getParameterValuePointer(info->moduleParamIndex))
        return pointer;
    return module->getParameterData(info->moduleParamIndex);
}

void QZ_AudioMan::setComplexParameter(int index, const void* data, int length)
{
    if (paraMan && getParameterInfo(index, false))
        paraMan->setParameterValueComplex(index, data, length);
}

// Goes from a table index to the published one, the opposite direction to mapPublishedIndex; -1
// means there is no such record.
int QZ_AudioMan::getParameterID(int index)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    return info ? info->publishedIndex : -1;
}

int QZ_AudioMan::mapPublishedIndex(int publishedIndex)
{
    return paraMan ? paraMan->mapPublishedIndex(publishedIndex) : -1;
}

// The reverse of a record's moduleIndex and moduleParamIndex pair, found by a linear scan; -1 if
// no record has it.
int QZ_AudioMan::findParameterByModulePort(int moduleIndex, int port)
{
    const int count = getNumParameters(false);
    for (int i = 0; i < count; ++i)
    {
        const QZ_ParameterInfo* info = getParameterInfo(i, false);
        if (info && info->moduleIndex == moduleIndex && info->moduleParamIndex == port)
            return i;
    }
    return -1;
}

QZ_ParameterInfo* QZ_AudioMan::findParameterByShortName(const char* shortName)
{
    if (!shortName)
        return nullptr;
    const int count = getNumParameters(false);
    for (int i = 0; i < count; ++i)
    {
        QZ_ParameterInfo* info = getParameterInfo(i, false);
        // strncmp alone would accept a longer name that agrees over the field's whole size, so the
        // length test demands that the name fit with its terminator.
        if (info && std::strncmp(info->shortName, shortName, sizeof info->shortName) == 0 &&
            std::strlen(shortName) < sizeof info->shortName)
            return info;
    }
    return nullptr;
}

int QZ_AudioMan::findParameterIndex(const char* module, const char* parameter)
{
    if (const QZ_ParameterInfo* info = findParameter(module, parameter))
        return info->ParamID;
    QZ_STD::trace("ALERT: can't find param %s %s", module ? module : "", parameter ? parameter : "");
    return -1;
}

int QZ_AudioMan::findModuleIndex(const char* module)
{
    const QZ_ModuleRecord* record = getModuleInfo(module);
    // Returns the index stored in the record, not the record's position in moduleRecords.
    return record ? record->index : -1;
}

const char* QZ_AudioMan::getModuleName(int moduleIndex)
{
    QZ_AudioObject* module = mainCircuit ? mainCircuit->findByIndex(moduleIndex) : nullptr;
    return module ? module->typeName() : nullptr;
}

QZ_AudioObject* QZ_AudioMan::findModule(const char* name)
{
    if (!name)
        return nullptr;
    // Long and short names are tried record by record, so an earlier record's short name wins over
    // a later one's long name. The result can still be null if getModule has no object for that
    // index.
    for (int i = 0; i < numModuleRecords; ++i)
        if (std::strcmp(moduleRecords[i].longName, name) == 0 || std::strcmp(moduleRecords[i].shortName, name) == 0)
            return getModule(moduleRecords[i].index);
    return nullptr;
}

QZ_AudioObject* QZ_AudioMan::getModule(int moduleIndex)
{
    // The table's size is kept in processState, so no module can be reached until that exists.
    if (!moduleTable || !processState || moduleIndex < 0 || moduleIndex >= processState->numModules)
        return nullptr;
    return moduleTable[moduleIndex];
}

void QZ_AudioMan::setBypass(bool on)
{
    if (on == bypassRequested)
        return;
    bypassRequested = on;
    bypassed = on;
}

// Rebuilds, for each circuit, the lists of matrix slots to apply and to restore, and caches each
// slot's target pointer and range. A slot whose target is missing, is not a float or belongs to no
// circuit enters neither list.
void QZ_AudioMan::updateVoiceRouting()
{
    QZ_ThreadCheck::assertAudioThread();
    // Cleared before the work, so a request made while the lists are being built is not wiped out
    // at the end.
    routingUpdatePending = false;
    if (!processState)
        return;
    QZ_ProcessState& state = *processState;
    const int circuits = state.numCircuits;
    const int slots = state.numMatrixSlots;
    for (int c = 0; c < circuits; ++c)
    {
        // Resetting the counts is enough; old list entries are overwritten as the counts grow
        // again.
        state.applyCounts[c] = 0;
        state.restoreCounts[c] = 0;
    }
    for (int j = 0; j < slots; ++j)
    {
        QZ_ModMatrixSlot& slot = state.matrixSlots[j];
        const QZ_ParameterInfo* target = getParameterInfo(slot.target, false);
        if (!target || target->baseType() != k_float)
            continue;
        const int m = target->moduleIndex;
        int k = -1;
        // Climbs from the target module through its parents and stops at the innermost one that is
        // a circuit, which may be the module itself. The cast gives null for a parent that is no
        // audio object, and that ends the climb.
        for (QZ_AudioObject* object = getModule(m); object && k < 0;
             object = dynamic_cast<QZ_AudioObject*>(object->getParent()))
        {
            const int index = object->getModuleIndex();
            for (int c = 0; c < circuits; ++c)
                if (state.circuitModules[c] == index)
                {
                    k = c;
                    break;
                }
        }
        if (k < 0)
            continue;
        int c = -1;
        // Finds the last circuit whose module index is not above m, which relies on circuitModules
        // being in ascending order. With 0, 5 and 9 and m = 7, c is 1. This goes by index alone,
        // so it can differ from the enclosing circuit k.
        for (int i = 0; i < circuits && state.circuitModules[i] <= m; ++i)
            c = i;
        if (c < 0)
            continue;
        // Each circuit has a row of slots entries: with 8 slots, circuit 2's second entry lies at
        // 2 * 8 + 1 = 17. A slot adds at most one entry to each list, so a row cannot run into the
        // next. Entries stay in ascending slot order.
        state.applyLists[c * slots + state.applyCounts[c]++] = j;
        state.restoreLists[k * slots + state.restoreCounts[k]++] = j;
        slot.targetValue = static_cast<float*>(paraMan ? paraMan->getModuleValuePointer(slot.target) : nullptr);
        slot.minimum = target->minValue;
        slot.maximum = target->maxValue;
        // One hundredth of the range per unit: for -12 to 12 the scale is 0.24, so 100 units span
        // all 24.
        slot.scale = (target->maxValue - target->minValue) * 0.01f;
    }
}
