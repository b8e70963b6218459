// The fake audio manager of the parameter tests: it records the calls the parameter manager makes.
#include "FakeEngine.h"

#include "QZ_CircuitObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_Platform.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <cstdio>
#include <cstring>
#include <ostream>

// Stands in for the engine around QZ_ParaMan, so that tests can drive the parameter manager and
// see what it calls. FakeEngine puts the manager into a FakeAudioMan first, addModule appends fake
// modules after it, and build lays the modules out before creating the parameter table. Only then
// can idOf find a parameter. Calls into the audio manager collect in its calls list, and value
// changes collect in each module's changes, both in the order they arrive.
std::ostream& operator<<(std::ostream& os, const RecordedCall& call)
{
    return os << call.name << "(" << call.a << ", " << call.b << ")";
}

int FakeAudioMan::notifyHost(int type, int value)
{
    calls.push_back({"notifyHost", type, value});
    return 0;
}

// Unlike the other recorders, this one also runs the base class version, so the request still
// takes effect.
void FakeAudioMan::requestRoutingUpdate()
{
    calls.push_back({"requestRoutingUpdate", 0, 0});
    QZ_AudioMan::requestRoutingUpdate();
}

void FakeAudioMan::setMidiLearnParameter(int index)
{
    calls.push_back({"setMidiLearnParameter", index, 0});
}

void FakeAudioMan::removeMidiAssignment(int index)
{
    calls.push_back({"removeMidiAssignment", index, 0});
}

void FakeAudioMan::addMidiLearnParameter(int index)
{
    calls.push_back({"addMidiLearnParameter", index, 0});
}

void FakeAudioMan::clearMidiAssignments()
{
    calls.push_back({"clearMidiAssignments", 0, 0});
}

char* FakeAudioMan::createAutoFeatureText()
{
    if (autoFeatures.empty())
        return nullptr;
    // The copy includes the terminating zero. No pointer to it is kept here, so the buffer belongs
    // to the caller and has to be released in the way that matches QZ_ALLOC.
    auto* text = static_cast<char*>(QZ_ALLOC(autoFeatures.size() + 1));
    std::memcpy(text, autoFeatures.c_str(), autoFeatures.size() + 1);
    return text;
}

FakeModule::FakeModule(QZ_AudioMan* manager, const char* name, std::vector<FakeParam> inParams, int modOutputs)
    : QZ_AudioObject(manager, name), params(std::move(inParams)), values(params.size())
{
    update(0, static_cast<int>(params.size()), 0, modOutputs, modOutputs);
}

QZ_ParameterInfo* FakeModule::getParameterInfo(int port)
{
    // The pointer stays valid for the module's lifetime, since params isn't resized after
    // construction. The port isn't range-checked.
    return &params[static_cast<std::size_t>(port)].info;
}

void* FakeModule::getParameterValuePointer(int port)
{
    // The loop carries on after a match, so the order of sharing matters. With (2,1) then (1,0),
    // port 2 ends at 0; with the pairs reversed it stops at 1. The hasPointer test below then
    // applies to the port reached.
    for (auto [p, with] : shared)
        if (p == port)
            port = with;
    if (!params[static_cast<std::size_t>(port)].hasPointer)
        return nullptr;
    return &values[static_cast<std::size_t>(port)];
}

void FakeModule::parameterChanged(const int* port, float* value, float* rate)
{
    // Recorded before the callback runs, so changes that onChange triggers come later in the list
    // than the one that caused them.
    changes.push_back({*port, *value, *rate});
    if (onChange)
        onChange(*port);
}

void FakeModule::getModOutputInfo(int output, QZ_ModSourceInfo* out)
{
    // The base class fills the record first; the other way round it could overwrite the flags set
    // by the test.
    QZ_AudioObject::getModOutputInfo(output, out);
    out->flags = outputFlags;
}

void FakeModule::setValueNames(const std::vector<std::string>& names)
{
    valueNames.assign(names.size(), {});
    // Names are cut to 31 characters plus the terminator, the row size that getValueStrings hands
    // out.
    for (std::size_t i = 0; i < names.size(); ++i)
        std::snprintf(valueNames[i].data(), 32, "%s", names[i].c_str());
}

int FakeModule::getValueStrings(int port, const char (**names)[32])
{
    static constexpr char kNames[2][32] = {"off", "on"};
    // For ports other than 0 the count is 0 and *names is left untouched, so callers must look at
    // the count first.
    if (port != 0)
        return 0;
    if (!valueNames.empty())
    {
        *names = reinterpret_cast<const char(*)[32]>(valueNames.data());
        return static_cast<int>(valueNames.size());
    }
    *names = kNames;
    return 2;
}

FakeEngine::FakeEngine(int axes, int slots, int matrixSlots, const char* hostName) : man(matrixSlots)
{
    if (hostName)
        man.setHostName(hostName);
    paraMan = new QZ_ParaMan(&man, axes, slots, matrixSlots);
    man.addModule(paraMan);
}

FakeModule* FakeEngine::addModule(const char* name, std::vector<FakeParam> params, int modOutputs)
{
    auto* module = new FakeModule(&man, name, std::move(params), modOutputs);
    man.addModule(module);
    return module;
}

void FakeEngine::build()
{
    man.layoutModules();
    paraMan->buildParameterTable(man.getProcessState());
}

void FakeEngine::process(int blocks)
{
    QZ_ProcessState* state = man.getProcessState();
    // Zeroes the fields that aren't set below.
    QZ_ProcessSlot slot{};
    slot.object = paraMan;
    slot.voiceData = paraMan->getVoiceData(0);
    QZ_ProcessFunction function = paraMan->getProcessFunction(state);
    int start = 0;
    int count = 4;
    for (int b = 0; b < blocks; ++b)
        function(&start, &count, &slot, state);
}

int FakeEngine::idOf(const char* moduleType, const char* shortName) const
{
    const QZ_ParameterInfo* table = paraMan->getParameterTable();
    for (int i = 0; i < paraMan->getParameterCount(); ++i)
    {
        QZ_AudioObject* module = const_cast<FakeAudioMan&>(man).getModule(table[i].moduleIndex);
        // Entries without a module are skipped. The first match in table order wins, and -1 means
        // none was found.
        if (module && std::strcmp(module->getType(), moduleType) == 0 && std::strcmp(table[i].shortName, shortName) == 0)
            return i;
    }
    return -1;
}

QZ_ParameterInfo makeRecord(const char* shortName, int type, float lo, float hi, float def, int flags, int publishOrder)
{
    QZ_ParameterInfo record;
    QZ_ParameterInfo(shortName, shortName, type, lo, hi, def, "").withFlags(flags).withPublishOrder(publishOrder).storeTo(record);
    return record;
}

