// The view interface: parameter connections, module and published tables, meta targets.
#include "QZ_View_Interface.h"

#include "ModulePresetList.h"
#include "QZ_AudioMan.h"
#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"

#include <boost/thread/recursive_mutex.hpp>

#include <cstdio>
#include <cstring>

namespace
{
// In a parameter's flags: a write through view_setParameter also asks the view manager for a full
// redraw.
constexpr std::int32_t kFlagRereadAll = 0x2000;
// In a parameter's flags: refreshParameters passes over the parameter.
constexpr std::int32_t kFlagSkipRefresh = 0x10000000;

// Compares at most `size` characters, so a record field filled to its last byte without a
// terminator is still read within its bounds. A null on either side matches nothing.
bool sameName(const char* a, const char* b, std::size_t size)
{
    return a && b && std::strncmp(a, b, size) == 0;
}

// The 32 bits stored in a float value, as they are.
std::uint32_t maskBits(const float* value)
{
    // The bytes are copied because a cast would convert the number: a float holding 1.0 has the
    // bits 0x3F800000, not 1. A null pointer gives an empty mask.
    std::uint32_t bits = 0;
    if (value)
        std::memcpy(&bits, value, sizeof bits);
    return bits;
}
} // namespace

QZ_View_Interface::QZ_View_Interface() : interfaceLock(new boost::recursive_mutex)
{
    QZ_STD::trace("CONNECTIONS_PER_PARAMETER: %d", CONNECTIONS_PER_PARAMETER);
}

// Each block goes back the way it was obtained: QZ_FREE for the tables from QZ_ALLOC, delete for
// the preset lists, the name and the lock. The view manager is not owned, so its pointer is only
// cleared.
QZ_View_Interface::~QZ_View_Interface()
{
    viewMan = nullptr;
    if (connections)
        QZ_FREE(connections);
    connections = nullptr;
    numConnectionParameters = 0;
    delete presetLists;
    presetLists = nullptr;
    if (modSourceNames)
        QZ_FREE(modSourceNames);
    modSourceNames = nullptr;
    numModSourceNames = 0;
    freeTables();
    delete[] selectedModuleName;
    selectedModuleName = nullptr;
    delete interfaceLock;
    interfaceLock = nullptr;
}

// --- tables -------------------------------------------------------------------------------------------

void QZ_View_Interface::allocateModuleTable(int count)
{
    // Earlier records are freed, not carried over, so pointers handed out by the getModuleInfo
    // functions end here. firstParameter keeps the size of the former table until attachViewMan
    // builds it again, so that call has to follow.
    if (modules)
        QZ_FREE(modules);
    modules = nullptr;
    numModules = count > 0 ? count : 0;
    if (numModules == 0)
        return;
    const std::size_t bytes = sizeof(QZ_ModuleRecord) * static_cast<std::size_t>(numModules);
    modules = static_cast<QZ_ModuleRecord*>(QZ_ALLOC(bytes));
    // Zeroed records have empty names and no flags until the table is filled.
    std::memset(modules, 0, bytes);
}

// Maps a published index to a parameter index. publishedCount is not set here, yet
// extern_setParameter checks against it, so it must not exceed the `count` given here.
void QZ_View_Interface::allocatePublishedMap(int count)
{
    if (publishedMap)
        QZ_FREE(publishedMap);
    publishedMap = nullptr;
    if (count <= 0)
        return;
    publishedMap = static_cast<int*>(QZ_ALLOC(sizeof(int) * static_cast<std::size_t>(count)));
    // -1 marks a published index without a parameter; extern_setParameter drops writes to it.
    for (int i = 0; i < count; ++i)
        publishedMap[i] = -1;
}

void QZ_View_Interface::freeTables()
{
    if (modules)
        QZ_FREE(modules);
    modules = nullptr;
    numModules = 0;
    // Goes together with the module table, as it holds one entry per module record.
    if (firstParameter)
        QZ_FREE(firstParameter);
    firstParameter = nullptr;
    if (publishedMap)
        QZ_FREE(publishedMap);
    publishedMap = nullptr;
    publishedCount = 0;
}

QZ_ControlPort* QZ_View_Interface::getConnection(int index, int slot) const
{
    // The table is one flat array with CONNECTIONS_PER_PARAMETER entries per parameter, so the
    // ports of parameter 3 start at 3 * CONNECTIONS_PER_PARAMETER. Null means either a free slot
    // or an index out of range.
    if (!connections || index < 0 || index >= numConnectionParameters || slot < 0 || slot >= CONNECTIONS_PER_PARAMETER)
        return nullptr;
    return connections[index * CONNECTIONS_PER_PARAMETER + slot];
}

int QZ_View_Interface::getFirstParameterOfModule(int module) const
{
    return firstParameter && module >= 0 && module < numModules ? firstParameter[module] : -1;
}

// --- parameter provider -----------------------------------------------------------------------------

QZ_ParameterInfo* QZ_View_Interface::getParameterInfo(int index, bool published)
{
    QZ_AudioMan* audioMan = getAudioMan();
    return audioMan ? audioMan->getParameterInfo(index, published) : nullptr;
}

int QZ_View_Interface::getNumParameters(bool published)
{
    QZ_AudioMan* audioMan = getAudioMan();
    if (!audioMan)
    {
        QZ_STD::trace("QZ_View_Interface::getNumParameters() failed...\n");
        // With 0 the loops over all parameters simply do not run, so callers need no check of
        // their own.
        return 0;
    }
    return audioMan->getNumParameters(published);
}

int QZ_View_Interface::getNumParameters()
{
    return getNumParameters(false);
}

int QZ_View_Interface::getNumModules()
{
    QZ_AudioMan* audioMan = getAudioMan();
    // The audio manager's count comes first. The searches in this class use numModules instead,
    // which is the size of the table they read.
    return audioMan ? audioMan->getNumModules() : numModules;
}

QZ_ModuleRecord* QZ_View_Interface::getModuleInfo(const char* shortName)
{
    if (!shortName)
        return nullptr;
    for (int i = 0; i < numModules; ++i)
        if (sameName(modules[i].shortName, shortName, sizeof modules[i].shortName))
            return &modules[i];
    return nullptr;
}

QZ_ModuleRecord* QZ_View_Interface::getModuleInfo(int index)
{
    // Searches for the record's own index field, which is not taken to be its position in the
    // table.
    for (int i = 0; i < numModules; ++i)
        if (modules[i].index == index)
            return &modules[i];
    return nullptr;
}

// --- lifecycle --------------------------------------------------------------------------------------

void QZ_View_Interface::syncPresetName()
{
    if (presetLists)
        sendPresetNameToAudioMan(nullptr);
}

void QZ_View_Interface::teardown()
{
    QZ_STD::trace("WTF?!?\n");
}

// Builds everything that depends on the parameter list. The module table has to be filled before
// this call, because findParameter looks up "PCore" in it. All connections made earlier are
// dropped, so controls must connect afterwards.
void QZ_View_Interface::attachViewMan(QZ_ViewMan* newViewMan)
{
    viewMan = newViewMan;

    const int n = getNumParameters();
    if (connections)
        QZ_FREE(connections);
    connections = nullptr;
    numConnectionParameters = n > 0 ? n : 0;
    if (numConnectionParameters > 0)
    {
        const std::size_t bytes =
            sizeof(QZ_ControlPort*) * static_cast<std::size_t>(numConnectionParameters) * CONNECTIONS_PER_PARAMETER;
        connections = static_cast<QZ_ControlPort**>(QZ_ALLOC(bytes));
        // Null entries are the free slots that connect looks for.
        std::memset(connections, 0, bytes);
    }

    // A module without parameters keeps 0, where findParameter finds nothing of it.
    if (firstParameter)
        QZ_FREE(firstParameter);
    firstParameter = nullptr;
    if (numModules > 0)
    {
        firstParameter = static_cast<int*>(QZ_ALLOC(sizeof(int) * static_cast<std::size_t>(numModules)));
        std::memset(firstParameter, 0, sizeof(int) * static_cast<std::size_t>(numModules));
    }
    numMetaParameters = 0;
    // Runs downwards so that the last write for a module is its lowest parameter: with parameters
    // 4, 5 and 6 in one module, the entry ends as 4.
    for (int i = n - 1; i >= 0; --i)
    {
        QZ_ParameterInfo* info = getParameterInfo(i, false);
        if (!info)
            continue;
        if (firstParameter && info->moduleIndex >= 0 && info->moduleIndex < numModules)
            firstParameter[info->moduleIndex] = i;
        if (info->baseType() == k_meta)
            ++numMetaParameters;
    }

    numMetaTargets = 0;
    // Probes "MT11", "MT12" and so on and stops at the first missing name, so the targets must be
    // numbered without gaps. Only the first meta parameter is probed; assignMetaTarget uses the
    // count for every one.
    if (numMetaParameters > 0)
        for (int s = 1; s <= kMaxMetaTargets; ++s)
        {
            char name[16];
            QZ_STD::snprintf(name, sizeof name, "MT1%d", s);
            if (!findParameter("PCore", name))
                break;
            numMetaTargets = s;
        }

    // These parameters are optional. An absent one is stored as -1, which is why their users test
    // for >= 0 before comparing.
    modUsageParameter[0] = parameterIndexOf("PCore", "ModU1");
    modUsageParameter[1] = parameterIndexOf("PCore", "ModU2");
    ledParameter = parameterIndexOf("PCore", "LED");
    if (ledParameter >= 0)
        QZ_STD::trace("LEDParam %d", ledParameter);
    pageParameter = parameterIndexOf("PCore", "PAGE");
    if (pageParameter >= 0)
        QZ_STD::trace("PAGEParam %d", pageParameter);
    pagesOnParameter = parameterIndexOf("PCore", "PagesOn");
    if (pagesOnParameter >= 0)
        QZ_STD::trace("PagesOn %d", pagesOnParameter);
}

int QZ_View_Interface::parameterIndexOf(const char* module, const char* parameter)
{
    QZ_ParameterInfo* info = findParameter(module, parameter);
    return info ? info->ParamID : -1;
}

// Null when the module or the parameter does not exist.
float* QZ_View_Interface::valuePointerOf(const char* module, const char* parameter)
{
    const int index = parameterIndexOf(module, parameter);
    return index >= 0 ? getParameterValuePointer(index) : nullptr;
}

// Module presets: their state is taken with the module selected in "SelMod".
constexpr int kModulePresetListType = 2;

// Returns the index of the "SelMod" parameter, or -1 when the module has no preset list of the
// module type, no record, or there is no selector. `record` is written only on success.
int QZ_View_Interface::stateModuleSelector(const char* module, const QZ_ModuleRecord*& record)
{
    ModulePresetList* list = module ? getModulePresetList(module) : nullptr;
    if (!list || list->getPresetType() != kModulePresetListType)
        return -1;
    const QZ_ModuleRecord* found = getModuleInfoL(module);
    if (!found)
    {
        QZ_STD::trace("getStateInfo Module not found: %s/n", module);
        return -1;
    }
    const int selectorIndex = parameterIndexOf("PCore", "SelMod");
    if (selectorIndex < 0)
    {
        QZ_STD::trace("findParameter ( PCore, SelMod ) FAILED");
        return -1;
    }
    record = found;
    return selectorIndex;
}

// Writes the module's index to "SelMod" and returns the selector's parameter index. The caller
// hands that to releaseStateModule once the state has been taken; -1 means nothing was selected.
int QZ_View_Interface::selectStateModule(const char* module)
{
    const QZ_ModuleRecord* record = nullptr;
    const int selectorIndex = stateModuleSelector(module, record);
    if (selectorIndex < 0)
        return -1;
    QZ_STD::trace("setting ModuleSelect %f - %s", static_cast<double>(record->index), module);
    float index = static_cast<float>(record->index);
    view_setParameter(selectorIndex, &index);
    return selectorIndex;
}

void QZ_View_Interface::releaseStateModule(int selectorIndex)
{
    // Accepts the -1 of a failed selectStateModule, so the two calls can be paired without a check
    // between them.
    if (selectorIndex < 0)
        return;
    // 0 puts the selector back to no module.
    float none = 0.0f;
    view_setParameter(selectorIndex, &none);
}

// --- modules ----------------------------------------------------------------------------------------

const char* QZ_View_Interface::stripModuleName(const char* name)
{
    // One buffer serves all calls: the result holds until the next call, which getModuleInfoL also
    // makes. Callers that keep the name must copy it.
    static char cut[64];
    cut[0] = 0;
    if (!name)
        return cut;
    QZ_STD::snprintf(cut, sizeof cut, "%s", name);
    const std::size_t length = std::strlen(cut);
    // Cuts at the first slash if something follows it: "Osc/2" becomes "Osc", while "Osc/" stays
    // whole because the slash is its last character (3 + 1 is not below 4).
    if (char* slash = std::strchr(cut, '/'); slash && static_cast<std::size_t>(slash - cut) + 1 < length)
        *slash = 0;
    return cut;
}

// Finds a module by long name after cutting any "/..." part, so "Osc/1" and "Osc/2" both lead to
// the record "Osc".
QZ_ModuleRecord* QZ_View_Interface::getModuleInfoL(const char* longName)
{
    if (!longName)
        return nullptr;
    const char* cut = stripModuleName(longName);
    for (int i = 0; i < numModules; ++i)
        if (sameName(modules[i].longName, cut, sizeof modules[i].longName))
            return &modules[i];
    return nullptr;
}

namespace
{
// Changes just the in-use bit and passes null through, so the setters return null for an unknown
// name.
QZ_ModuleRecord* markActive(QZ_ModuleRecord* record, bool active)
{
    if (record)
        record->flags = active ? (record->flags | QZ_View_Interface::kModuleInUse)
                               : (record->flags & ~QZ_View_Interface::kModuleInUse);
    return record;
}
} // namespace

QZ_ModuleRecord* QZ_View_Interface::setModuleActive(const char* shortName, bool active)
{
    return markActive(getModuleInfo(shortName), active);
}

QZ_ModuleRecord* QZ_View_Interface::setModuleActiveL(const char* longName, bool active)
{
    return markActive(getModuleInfoL(longName), active);
}

bool QZ_View_Interface::isModuleActive(const char* shortName)
{
    const QZ_ModuleRecord* record = getModuleInfo(shortName);
    return record && (record->flags & kModuleInUse) != 0;
}

// Null or an unknown name clears the selection: the name becomes null and the index -1.
void QZ_View_Interface::setSelectedModule(const char* name)
{
    delete[] selectedModuleName;
    selectedModuleName = nullptr;
    selectedModuleIndex = -1;
    const QZ_ModuleRecord* record = name ? getModuleInfoL(name) : nullptr;
    if (!record)
        return;
    // Cut again for the copy kept here, since the shared buffer does not outlive the next lookup.
    const char* cut = stripModuleName(name);
    QZ_STD::trace("module selected: %s as %s", name, cut);
    const std::size_t length = std::strlen(cut);
    selectedModuleName = new char[length + 1];
    std::memcpy(selectedModuleName, cut, length + 1);
    selectedModuleIndex = record->index;
}

// --- parameters -------------------------------------------------------------------------------------

QZ_ParameterInfo* QZ_View_Interface::findParameter(const char* module, const char* parameter)
{
    if (!module || !parameter)
        return nullptr;
    int position = -1;
    for (int p = 0; p < numModules; ++p)
        if (sameName(modules[p].shortName, module, sizeof modules[p].shortName))
        {
            position = p;
            break;
        }
    if (position < 0)
        return nullptr;
    const int n = getNumParameters();
    if (n <= 0)
        return nullptr;
    // The module's first parameter is only a starting point that shortens the search; a missing or
    // out-of-range entry falls back to 0.
    int index = firstParameter ? firstParameter[position] : 0;
    if (index < 0 || index >= n)
        index = 0;
    // Goes once round all parameters, so a match before the start is still found: with 10
    // parameters and a start at 7 the order is 7, 8, 9, 0 to 6.
    for (int step = 0; step < n; ++step, index = (index + 1) % n)
    {
        QZ_ParameterInfo* info = getParameterInfo(index, false);
        if (info && info->moduleIndex == position && sameName(info->shortName, parameter, sizeof info->shortName))
            return info;
    }
    return nullptr;
}

// Moves a port to the parameter `index`, or only takes it off its present one when doConnect is
// false; `index` is then unused. The old place is found through port->ParamInfo, which is not
// updated here, so it must still name the old parameter at the call.
bool QZ_View_Interface::connect(QZ_ControlPort* port, int index, bool doConnect)
{
    if (!port)
        return false;
    auto removeFrom = [&](int parameter) {
        if (!connections || parameter < 0 || parameter >= numConnectionParameters)
            return;
        QZ_ControlPort** slots = connections + parameter * CONNECTIONS_PER_PARAMETER;
        for (int s = 0; s < CONNECTIONS_PER_PARAMETER; ++s)
            if (slots[s] == port)
            {
                // Leaves a gap and does not move later ports up, so slot 0 can be empty while
                // others are in use. Loops over the slots have to skip nulls.
                slots[s] = nullptr;
                return;
            }
    };
    if (port->ParamInfo)
        removeFrom(port->ParamInfo->ParamID);
    if (!doConnect)
        return true;
    // Keeps the port from being entered twice for the same parameter, also when its ParamInfo is
    // null or names another one.
    removeFrom(index);
    if (connections && index >= 0 && index < numConnectionParameters)
    {
        QZ_ControlPort** slots = connections + index * CONNECTIONS_PER_PARAMETER;
        for (int s = 0; s < CONNECTIONS_PER_PARAMETER; ++s)
            if (!slots[s])
            {
                slots[s] = port;
                return true;
            }
    }
    // Reached when all slots are taken, and also when there is no table or the index lies outside
    // it. The port has by then left its former parameter.
    QZ_STD::trace("Error: QZ_View_Interface::connect, no empty slot found to connect parameter");
    return false;
}

// Passes a value on to the connected controls. With `published` set, the index is first translated
// through publishedMap, and unmapped entries are dropped silently. `value` may point to a block
// longer than one float.
void QZ_View_Interface::extern_setParameter(int index, const void* value, bool published)
{
    if (!value)
    {
        QZ_STD::trace("extern_setParameter with NULL value");
        return;
    }
    if (index < 0)
    {
        QZ_STD::trace("extern_setParameter with paramID %d", index);
        return;
    }
    if (published)
    {
        if (!publishedMap)
            return;
        if (index >= publishedCount)
        {
            QZ_STD::trace("extern_setParameter with numAutomatable paramID %d (>=%d)", index, publishedCount);
            return;
        }
        index = publishedMap[index];
        if (index < 0)
            return;
    }
    if (index >= getNumParameters())
    {
        QZ_STD::trace("extern_setParameter with excessive paramID %d", index);
        return;
    }
    QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info)
    {
        QZ_STD::trace("extern_setParameter with inParamInfo NULL %d", index);
        return;
    }
    // Done before the connection check, so page, LED and modulation changes take effect even for
    // parameters without a control.
    if (viewMan)
    {
        if (isModSourceParameter(info))
            viewMan->scheduleModulatorActivityUpdate(false);
        pageAndLedChanged(index, *static_cast<const float*>(value));
    }
    // The table was sized in attachViewMan and can be shorter than the present parameter count.
    if (!connections || index >= numConnectionParameters)
        return;
    // Controls only read the value (complex editors copy the block).
    float* pushed = static_cast<float*>(const_cast<void*>(value));
    QZ_ControlPort** slots = connections + index * CONNECTIONS_PER_PARAMETER;
    for (int s = 0; s < CONNECTIONS_PER_PARAMETER; ++s)
    {
        QZ_ControlPort* port = slots[s];
        if (!port)
            continue;
        if (!port->owner || !port->definition)
            break;
        port->owner->setParameterValue(port->definition->index, pushed);
    }
}

void QZ_View_Interface::pageAndLedChanged(int index, float value)
{
    if (!viewMan)
        return;
    if (index == ledParameter && ledParameter >= 0)
        viewMan->rescaleGraphics(value);
    if (index == pageParameter && pageParameter >= 0)
    {
        // Where "PagesOn" exists, it must be exactly 1 for the page to follow; without that
        // parameter every page change is followed. A page value of 2.0 then selects "#page2".
        const float* pagesOn = pagesOnParameter >= 0 ? getParameterValuePointer(pagesOnParameter) : nullptr;
        if (pagesOnParameter >= 0 && !(pagesOn && *pagesOn == 1.0f))
            return;
        char highlight[32];
        QZ_STD::snprintf(highlight, sizeof highlight, "#page%d", static_cast<int>(value));
        QZ_STD::trace("touch selecting page '%s'", highlight);
        viewMan->setHighlightName(highlight);
    }
}

// Sends the value to the connected controls through extern_setParameter and then has the control
// in slot 0 show it as well. When slot 0 is a gap, no other control takes its place.
void QZ_View_Interface::view_setParameter(int index, const void* value)
{
    QZ_ParameterInfo* info = getParameterInfo(index, false);
    extern_setParameter(index, value, false);
    if (QZ_ControlPort* first = getConnection(index, 0); first && first->owner && first->definition)
        first->owner->showValue(first->definition->index, static_cast<float*>(const_cast<void*>(value)));
    if (info && (info->flags & kFlagRereadAll) != 0 && viewMan)
    {
        const char* suffix = getCurrentSuffix(nullptr);
        QZ_STD::trace("QZ_View_Interface::view_setParameter 1 currentSuffix %s", suffix ? suffix : "(null)");
        viewMan->requestFullRedraw();
        suffix = getCurrentSuffix(nullptr);
        QZ_STD::trace("QZ_View_Interface::view_setParameter 2 currentSuffix %s", suffix ? suffix : "(null)");
    }
}

// Sends the current values to the controls again, for one module or, with a negative `module`, for
// all. Meters are left out. It uses extern_setParameter, so neither showValue nor the full redraw
// is triggered.
void QZ_View_Interface::refreshParameters(int module)
{
    const int n = getNumParameters();
    for (int i = 0; i < n; ++i)
    {
        QZ_ParameterInfo* info = getParameterInfo(i, false);
        if (!info || (module >= 0 && info->moduleIndex != module) || info->baseType() == k_meter ||
            (info->flags & kFlagSkipRefresh) != 0)
            continue;
        extern_setParameter(i, getParameterValuePointer(i), false);
    }
}

void QZ_View_Interface::warnUnconnectedParameters()
{
    const int n = getNumParameters();
    for (int i = 0; i < n; ++i)
    {
        QZ_ParameterInfo* info = getParameterInfo(i, false);
        if (!info || !info->hasFlag(kPF_automatable))
            continue;
        bool connected = false;
        // Every slot is checked, because a removed port can leave slot 0 empty while a later one
        // is in use.
        for (int s = 0; s < CONNECTIONS_PER_PARAMETER && !connected; ++s)
            connected = getConnection(i, s) != nullptr;
        if (connected)
            continue;
        const QZ_ModuleRecord* module = getModuleInfo(info->moduleIndex);
        QZ_STD::trace("WARNING: Automatable Parameter w/o UI Control: %s:%s", module ? module->longName : "", info->name);
    }
}

// Writes up to 32 bytes including the terminator, so `out` must have that room. A null `value`
// stands for the parameter's current value, and "void" is written when there is none.
void QZ_View_Interface::getParameterValueString(int index, const float* value, char* out)
{
    if (!out)
        return;
    if (!value)
        value = getParameterValuePointer(index);
    if (!value)
    {
        QZ_STD::snprintf(out, 32, "%s", "void");
        return;
    }
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    // Clearing the lowest bit lets two neighbouring base types share one test. These, and
    // parameters without a record, get two decimals (0.5 gives "0.50"); the rest lose their
    // fraction (2.9 gives "2").
    if (!info || (info->baseType() & ~1) == k_meta)
        QZ_STD::snprintf(out, 32, "%.2f", static_cast<double>(*value));
    else
        QZ_STD::snprintf(out, 32, "%d", static_cast<int>(*value));
}

// --- meta targets -----------------------------------------------------------------------------------

int QZ_View_Interface::getNumMetaParameters()
{
    // Restarts the cycle of getNextMetaParameterName, so ask for the count first and then for that
    // many names.
    metaCyclePosition = 0;
    return numMetaParameters;
}

const char* QZ_View_Interface::getNextMetaParameterName(int)
{
    const int n = getNumParameters();
    for (int step = 0; step < n; ++step)
    {
        // Steps before it tests, so after a restart the search begins at parameter 1 and reaches
        // parameter 0 last. Past the end it wraps, and further calls repeat the names.
        metaCyclePosition = (metaCyclePosition + 1) % n;
        const QZ_ParameterInfo* info = getParameterInfo(metaCyclePosition, false);
        if (info && info->baseType() == k_meta)
            return info->name;
    }
    return "NoMeta";
}

int QZ_View_Interface::getMetaTarget(int meta, int slot)
{
    char name[16];
    // Both numbers count from 1 in the name: meta 0 with slot 2 reads "MT13". The result is -1 for
    // an unassigned target and also when no such parameter exists.
    QZ_STD::snprintf(name, sizeof name, "MT%d%d", meta + 1, slot + 1);
    const float* value = valuePointerOf("PCore", name);
    return value ? static_cast<int>(*value) : -1;
}

void QZ_View_Interface::assignMetaTarget(int meta, int parameter, int slot)
{
    // Slot -1 means: find one. If the parameter is already a target of this meta, that slot is
    // cleared, so assigning twice switches it off. Otherwise the downward scan ends on the lowest
    // free slot: with targets 5, -1, 9, -1, parameter 7 goes to slot 1, while parameter 9 clears
    // slot 2.
    if (slot == -1 && parameter >= 1 && parameter <= 0xFFFE)
        for (int s = numMetaTargets - 1; s >= 0; --s)
        {
            const int target = getMetaTarget(meta, s);
            if (target == parameter)
            {
                parameter = -1;
                slot = s;
                break;
            }
            if (target == -1)
                slot = s;
        }

    char name[16];
    QZ_STD::snprintf(name, sizeof name, "MT%d%d", meta + 1, slot + 1);
    QZ_ParameterInfo* targetInfo = findParameter("PCore", name);
    QZ_STD::snprintf(name, sizeof name, "ML%d%d", meta + 1, slot + 1);
    QZ_ParameterInfo* left = findParameter("PCore", name);
    QZ_STD::snprintf(name, sizeof name, "MR%d%d", meta + 1, slot + 1);
    QZ_ParameterInfo* right = findParameter("PCore", name);
    if (!targetInfo)
        return;

    // 0xFFFF and -1 both mean no target and are stored as -1, the value getMetaTarget reports for
    // a free slot.
    float written = (parameter == 0xFFFF || parameter == -1) ? -1.0f : static_cast<float>(parameter);
    view_setParameter(targetInfo->ParamID, &written);

    QZ_ParameterInfo* target = written >= 0.0f ? getParameterInfo(parameter, false) : nullptr;
    if (viewMan)
        if (QZ_ViewInfoLine* line = viewMan->getInfoLine(0))
        {
            line->source = getModuleInfo(targetInfo->moduleIndex);
            QZ_STD::snprintf(line->title, sizeof line->title, "%s", targetInfo->name);
            if (written >= 0.0f)
                QZ_STD::snprintf(line->text, sizeof line->text, "%s -> %s", targetInfo->name, target ? target->name : "");
            else
                QZ_STD::snprintf(line->text, sizeof line->text, "%s unassigned", targetInfo->name);
            viewMan->setInfoLineVisible(0, true);
        }

    // Range and value used when nothing is assigned; they give limits of -200 to 200 with left 100
    // and right -100.
    float minimum = -100.0f, maximum = 100.0f, current = 0.0f;
    if (target)
    {
        minimum = target->minValue;
        maximum = target->maxValue;
        const float* value = getParameterValuePointer(target->ParamID);
        current = value ? *value : 0.0f;
    }
    // Left and right are offsets from the target's current value, which can be as large as its
    // whole range in either direction. The limits go into the records before the values are
    // written.
    const float range = maximum - minimum;
    for (QZ_ParameterInfo* record : {left, right})
        if (record)
        {
            record->maxValue = range;
            record->minValue = -range;
            record->defaultValue = 0.0f;
        }
    if (left)
    {
        // The start values make the meta cover the target's full range: for a target from 0 to 1
        // standing at 0.25, left becomes 0.75 and right -0.25.
        float v = maximum - current;
        view_setParameter(left->ParamID, &v);
    }
    if (right)
    {
        float v = minimum - current;
        view_setParameter(right->ParamID, &v);
    }
}

// --- locks, pages, MIDI learn -------------------------------------------------------------------------

void QZ_View_Interface::setParameterLocked(QZ_ParameterInfo* record, bool lock)
{
    if (!record)
        return;
    const bool locked = record->hasFlag(kPF_locked);
    // An unchanged state ends here, so a message goes out only for a real change.
    if (locked == lock)
        return;
    if (lock)
        record->flags |= static_cast<std::int32_t>(kPF_locked);
    else
        record->flags &= ~static_cast<std::int32_t>(kPF_locked);
    char body[16];
    QZ_STD::snprintf(body, sizeof body, "%d", record->ParamID);
    sendInterComMessage("PCore,GC1", lock ? "lock Parameter" : "unlock Parameter", body);
}

void QZ_View_Interface::selectPage(int page)
{
    if (pageParameter < 0)
        return;
    float value = static_cast<float>(page);
    // The highlight follows from this write: view_setParameter leads to pageAndLedChanged, which
    // still checks "PagesOn".
    view_setParameter(pageParameter, &value);
}

void QZ_View_Interface::clearMidiLearn(int /*value*/)
{
    // The value and the two reserved members carry no meaning for the view manager.
    if (viewMan)
        viewMan->clearMidiLearnState();
}

// --- modulation sources -----------------------------------------------------------------------------

void QZ_View_Interface::buildModSourceNames(QZ_ParameterInfo* selector)
{
    if (modSourceNames)
        QZ_FREE(modSourceNames);
    modSourceNames = nullptr;
    numModSourceNames = 0;
    if (!selector)
        return;
    // The selector's values run from 0 to its maximum, so a maximum of 46 makes 47 names. The name
    // at position i is the text of value i.
    const int count = static_cast<int>(selector->maxValue) + 1;
    if (count <= 0)
        return;
    const std::size_t bytes = sizeof(*modSourceNames) * static_cast<std::size_t>(count);
    modSourceNames = static_cast<char(*)[kModSourceNameLength]>(QZ_ALLOC(bytes));
    std::memset(modSourceNames, 0, bytes);
    numModSourceNames = count;
    for (int i = 0; i < count; ++i)
    {
        float value = static_cast<float>(i);
        getParameterValueString(selector->ParamID, &value, modSourceNames[i]);
        modSourceNames[i][kModSourceNameLength - 1] = 0;
    }
}

// Compares the two usage masks with the last ones and, for each changed bit, updates the module's
// in-use flag and tells the controls. `force` reports every bit, changed or not. Needs the names
// from buildModSourceNames.
void QZ_View_Interface::updateModSourceUsage(bool force)
{
    if (numModules == 0 || numModSourceNames == 0 || !modSourceNames)
        return;
    std::uint32_t masks[2] = {};
    for (int k = 0; k < 2; ++k)
        masks[k] = modUsageParameter[k] >= 0 ? maskBits(getParameterValuePointer(modUsageParameter[k])) : 0;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 23; ++j)
        {
            // Name 0 has no bit. The first mask covers names 1 to 23 and the second 24 to 46: bit
            // 3 of the second mask is name 1 + 23 + 3 = 27.
            const int name = 1 + 23 * k + j;
            if (name >= numModSourceNames)
                break;
            const std::uint32_t bit = (masks[k] >> j) & 1u;
            if (!force && bit == ((lastModSourceMask[k] >> j) & 1u))
                continue;
            setModuleActiveL(modSourceNames[name], bit != 0);
            if (viewMan)
                if (QZ_ViewControl* root = viewMan->getRootControl())
                    root->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kModuleSwitched, static_cast<int>(bit), modSourceNames[name]);
        }
    // Stored only after the loops, which still compare against the previous masks.
    lastModSourceMask[0] = masks[0];
    lastModSourceMask[1] = masks[1];
}

bool QZ_View_Interface::isModSourceParameter(QZ_ParameterInfo* record)
{
    if (!record)
        return false;
    if (record->baseType() == k_integer && record->hasFlag(kPF_modSource))
        return true;
    if (record->hasFlag(kPF_modSourceLike))
        return true;
    // The usage masks count too, since a change in them alters which sources are active. The >= 0
    // tests keep an absent parameter's -1 from matching a record.
    return (modUsageParameter[0] >= 0 && record->ParamID == modUsageParameter[0]) ||
           (modUsageParameter[1] >= 0 && record->ParamID == modUsageParameter[1]);
}
