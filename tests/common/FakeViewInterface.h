// A view interface over a small parameter table, for GUI tests: module records, 8 connection
// slots per parameter, value pointers, an InterCom queue delivered to the view manager,
// get/set state, and logs of every call that matters to the GUI. It overrides the real
// interface's table-driven operations with its own simple ones; tests of the real connection
// table and pump use TableViewInterface.
#pragma once

#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Parameters are addressed by one index throughout: it is the position in the parameter, value and
// slot tables, which addParameter grows together. Writes from the view (view_setParameter) and
// from outside (extern_setParameter) are logged and then meet in setValue, which stores the value
// and reports each connected port through onValuePushed. Messages for the view wait in the inbox
// until processInterComMessages runs with a view manager attached. The logs and counters are
// public members that tests read directly; no method here clears them.
class FakeViewInterface : public QZ_View_Interface
{
public:
    static constexpr int kSlots = 8;

    struct InterComText
    {
        std::string addressee;
        std::string subject;
        std::string text;
    };

    // Adds an integer or float parameter of a module; returns its index.
    int addParameter(const char* module, const char* shortName, float value, int type = k_integer,
                     float minValue = 0.0f, float maxValue = 100.0f, int flags = 0)
    {
        // Zero-filled, so the copies below, which stop one byte short of each array, always leave
        // a terminated name, cut if it is too long.
        QZ_ParameterInfo info{};
        const int index = static_cast<int>(parameters.size());
        // The ID equals the table position, so a record's ParamID can be passed straight to
        // value(), connect() and the setters.
        info.ParamID = index;
        std::strncpy(info.shortName, shortName, sizeof info.shortName - 1);
        std::strncpy(info.name, shortName, sizeof info.name - 1);
        info.type = type;
        info.minValue = minValue;
        info.maxValue = maxValue;
        info.flags = flags;
        info.moduleIndex = moduleIndex(module);
        // These three tables must grow in step. Growing them can move their elements, so pointers
        // handed out earlier by getParameterInfo or getParameterValuePointer may no longer hold;
        // add parameters before anything keeps such a pointer.
        parameters.push_back(info);
        values.push_back(value);
        slots.push_back(std::vector<QZ_ControlPort*>(kSlots, nullptr));
        return index;
    }

    // Looks the module up by short name and adds a record when there is none: the first name gets
    // 0, the next new one 1, and asking for the first again gives 0. The index is also the
    // position in modules, which findParameter relies on.
    int moduleIndex(const char* module)
    {
        for (const QZ_ModuleRecord& m : modules)
            if (std::strcmp(m.shortName, module) == 0)
                return m.index;
        QZ_ModuleRecord record{};
        std::strncpy(record.shortName, module, sizeof record.shortName - 1);
        std::strncpy(record.longName, module, sizeof record.longName - 1);
        record.index = static_cast<int>(modules.size());
        modules.push_back(record);
        return record.index;
    }

    // Unchecked direct access: a write through this reference is not logged and tells no port.
    float& value(int index) { return values[static_cast<std::size_t>(index)]; }
    // An int held in a value's bytes (the complex-update parameter).
    void setIntValue(int index, std::int32_t v) { std::memcpy(&values[static_cast<std::size_t>(index)], &v, sizeof v); }

    void queueInterCom(const char* subject, const char* text) { inbox.push_back({"View", subject, text}); }

    // --- the interface ---------------------------------------------------------------------------
    using QZ_View_Interface::getModuleInfo;
    using QZ_View_Interface::getNumParameters;
    void attachViewMan(QZ_ViewMan* v) override { viewMan = v; }
    QZ_ParameterInfo* getParameterInfo(int index, bool) override
    {
        return index >= 0 && index < static_cast<int>(parameters.size()) ? &parameters[static_cast<std::size_t>(index)]
                                                                         : nullptr;
    }
    int getNumParameters() override { return static_cast<int>(parameters.size()); }
    int getNumParameters(bool) override { return static_cast<int>(parameters.size()); }
    int getNumModules() override { return static_cast<std::int32_t>(modules.size()); }
    QZ_ModuleRecord* getModuleInfo(int index) override
    {
        for (QZ_ModuleRecord& m : modules)
            if (m.index == index)
                return &m;
        return nullptr;
    }
    // Both names must match, since different modules may use the same short name; of exact
    // duplicates the first added wins.
    QZ_ParameterInfo* findParameter(const char* module, const char* shortName) override
    {
        for (QZ_ParameterInfo& p : parameters)
            if (std::strcmp(p.shortName, shortName) == 0 &&
                std::strcmp(modules[static_cast<std::size_t>(p.moduleIndex)].shortName, module) == 0)
                return &p;
        return nullptr;
    }
    float* getParameterValuePointer(int index) override
    {
        return index >= 0 && index < static_cast<int>(values.size()) ? &values[static_cast<std::size_t>(index)]
                                                                     : nullptr;
    }
    void getParameterValueString(int index, const float* v, char* out) override
    {
        // The negated test also sends NaN to the "%g" branch, as converting NaN or a value too
        // large for an int is undefined. So 42.7 gives "42" and 3e9 gives "3e+09"; without a value
        // the index is printed. The buffer must hold 32 characters.
        if (v && !(std::fabs(*v) < 2.0e9f))
            std::snprintf(out, 32, "%g", static_cast<double>(*v));
        else
            std::snprintf(out, 32, "%d", v ? static_cast<int>(*v) : index);
    }
    void view_setParameter(int index, const void* v) override
    {
        // Logged before the range check in setValue, so a call with an unknown index still appears
        // here though it changes nothing.
        setCalls.push_back({index, *static_cast<const float*>(v)});
        setValue(index, *static_cast<const float*>(v));
    }
    void extern_setParameter(int index, const void* v, bool) override
    {
        // Only the index is logged. A null value counts as a call but leaves the stored value and
        // the ports alone.
        externCalls.push_back(index);
        if (v)
            setValue(index, *static_cast<const float*>(v));
    }
    bool connect(QZ_ControlPort* port, int index, bool doConnect) override
    {
        if (!doConnect)
        {
            // Disconnecting ignores the index and clears the port from every parameter's slots.
            for (auto& list : slots)
                for (QZ_ControlPort*& slot : list)
                    if (slot == port)
                        slot = nullptr;
            return true;
        }
        if (index < 0 || index >= static_cast<int>(slots.size()))
            return false;
        // The first free slot is taken without looking for the same port, so a port connected
        // twice fills two slots and is reported twice per change.
        for (QZ_ControlPort*& slot : slots[static_cast<std::size_t>(index)])
            if (!slot)
            {
                slot = port;
                return true;
            }
        // All kSlots are in use: a ninth connection is refused.
        return false;
    }
    void touchParameter(int index, bool begin) override { touches.push_back({index, begin}); }
    bool hostParameterClick(int id, int modifiers) override
    {
        hostClicks.push_back({id, modifiers});
        return false;
    }
    void setParameterLocked(QZ_ParameterInfo* record, bool lock) override
    {
        if (record)
            record->flags = lock ? (record->flags | kPF_locked) : (record->flags & ~static_cast<int>(kPF_locked));
    }
    int getNumMetaParameters() override { return 0; }
    const char* getNextMetaParameterName(int) override { return "NoMeta"; }
    int getNumMetaTargets() override { return 0; }
    int getMetaTarget(int, int) override { return -1; }
    void assignMetaTarget(int, int, int) override {}
    void selectPage(int page) override { pages.push_back(page); }
    void setSelectedModule(const char* module) override { selectedModule = module ? module : ""; }
    const char* getCurrentPresetName(const char*) override { return presetName.c_str(); }
    const char* getCurrentSuffix(const char*) override { return presetSuffix.c_str(); }
    void setCurrentPresetName(const char* name, const char* suffix, const char*) override
    {
        presetName = name ? name : "";
        presetSuffix = suffix ? suffix : "";
    }
    void syncPresetName() override { ++syncCalls; }
    void goNextPreset(const char*) override { ++nextPresetCalls; }
    void goPrevPreset(const char*) override { ++prevPresetCalls; }
    // A copy of the state; the caller frees it.
    char* getStateInfo(const char*, int* size) override
    {
        // One byte more than the reported size, for the terminator: a state "abc" allocates 4
        // bytes and reports 3.
        char* copy = static_cast<char*>(QZ_ALLOC(state.size() + 1));
        std::memcpy(copy, state.c_str(), state.size() + 1);
        if (size)
            *size = static_cast<int>(state.size());
        return copy;
    }
    void setStateInfo(const void* data, int size, const char*, PresetListItem*) override
    {
        state.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
        // Shares its counter with refreshAllParameters, so a test sees the sum of both.
        ++refreshCalls;
    }
    void addPresetLocation(const char* module, int kind) override
    {
        presetLocations.push_back(std::string(module) + ":" + std::to_string(kind));
    }
    PresetFolder* getCurrentPresetFolder(const char*) override { return nullptr; }
    void setCurrentPresetFolder(PresetFolder*, const char* module) override { currentFolder = module ? module : ""; }
    void warnUnconnectedParameters() override { ++warnCalls; }
    void refreshAllParameters() override { ++refreshCalls; }
    void updateModSourceUsage(bool force) override { modSourceUpdates.push_back(force); }
    void processInterComMessages() override
    {
        ++interComPumps;
        // Runs before the queue is emptied, so messages the hook queues are delivered in this same
        // pump.
        if (onPump)
            onPump();
        while (!inbox.empty() && viewMan)
        {
            // Copied and removed before delivery, so the receiver may queue more messages or pump
            // again without meeting this one twice. Messages it queues are still delivered by this
            // loop.
            InterComText item = inbox.front();
            inbox.pop_front();
            viewMan->receiveCom(item.subject.c_str(), item.text.c_str());
        }
    }
    void sendInterComMessage(const char* addressee, const char* subject, const char* text) override
    {
        outbox.push_back({addressee, subject, text});
    }
    void resizeEditor(float width, float height) override
    {
        // Fractions are dropped: a width of 712.9 is logged as 712.
        resizes.push_back({static_cast<int>(width), static_cast<int>(height)});
    }

    // --- state -------------------------------------------------------------------------------
    QZ_ViewMan* viewMan = nullptr;
    std::vector<QZ_ParameterInfo> parameters;
    std::vector<float> values;
    std::vector<QZ_ModuleRecord> modules;
    // One list of kSlots entries per parameter, null where free. The ports are not owned, so a
    // port must be disconnected before it is destroyed.
    std::vector<std::vector<QZ_ControlPort*>> slots;
    std::vector<std::pair<int, float>> setCalls;
    std::vector<int> externCalls;
    std::vector<std::pair<int, bool>> touches;
    std::vector<std::pair<int, int>> hostClicks;
    std::vector<std::pair<int, int>> resizes;
    std::vector<int> pages;
    std::vector<bool> modSourceUpdates;
    std::vector<std::string> presetLocations;
    std::deque<InterComText> inbox;
    std::vector<InterComText> outbox;
    std::function<void()> onPump;
    // Called for every value change with the connected ports (the control side pushes back).
    std::function<void(QZ_ControlPort*, int, float)> onValuePushed;
    // currentFolder: the module name of the last setCurrentPresetFolder.
    std::string selectedModule, presetName, presetSuffix, currentFolder, state;
    int syncCalls = 0, nextPresetCalls = 0, prevPresetCalls = 0, warnCalls = 0, refreshCalls = 0, interComPumps = 0;

private:
    void setValue(int index, float v)
    {
        if (index < 0 || index >= static_cast<int>(values.size()))
            return;
        // Stored before the ports are told, so a callback that reads the table sees the new value.
        // It is not limited to the parameter's range, and setting an equal value still notifies.
        values[static_cast<std::size_t>(index)] = v;
        // Slots are overwritten in place and the list keeps its length, so a callback may connect
        // or disconnect ports during this loop.
        for (QZ_ControlPort* port : slots[static_cast<std::size_t>(index)])
            if (port && onValuePushed)
                onValuePushed(port, index, v);
    }
};
