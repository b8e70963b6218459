// An audio manager built the way the adapters build one: the parameter layer's links
// installed, a module graph of one test module that receives MIDI, records its events and
// the sample rate it was prepared with, and offers two modulation sources.
#pragma once

#include "TraceCapture.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioManCore.h"
#include "QZ_AudioObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <string>
#include <vector>

namespace AudioManTest
{
struct Event
{
    int type;
    int id;
    float field1;
    unsigned timestamp;
};

class TestModule : public QZ_AudioObject
{
public:
    TestModule(QZ_AudioMan* manager, const char* name, std::vector<std::string> sources = {"ADSR2", "KeyFollow"})
        : QZ_AudioObject(manager, name), sourceNames(std::move(sources))
    {
        update(kMidiReceiver, 0, 2, static_cast<int>(sourceNames.size()), static_cast<int>(sourceNames.size()));
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    void handleEvent(int type, int id, float value1, float /*value2*/, unsigned timestamp) override
    {
        events.push_back({type, id, value1, timestamp});
    }
    void prepare() override { preparedRates.push_back(getManager()->getProcessState()->sampleRate); }
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override
    {
        QZ_STD::snprintf(out->name, sizeof out->name, "%s", sourceNames[static_cast<std::size_t>(output)].c_str());
        out->flags = 0;
        out->count = 1;
    }

    std::vector<Event> events;
    std::vector<float> preparedRates;
    std::vector<std::string> sourceNames;
};

class TestAudioMan : public QZ_AudioMan
{
public:
    explicit TestAudioMan(bool withModule = true) : QZ_AudioMan(nullptr, 8, 0), withModule(withModule)
    {
        QZ_AudioManCore::install(*this);
    }
    void createModules() override
    {
        if (withModule)
        {
            module = new TestModule(this, "Test: Tester");
            addModule(module);
        }
    }
    int fifoFill() const { return inputFifoFill; }
    int overhang() const { return outputOverhang; }
    int nesting() const { return resetNesting; }
    const float* levelArray() const { return levels; }
    float gain() const { return outputGain; }
    bool isBypassed() const { return bypassed; }
    int lastTouched() const { return lastTouchedParameter; }
    void setInitState(int state) { initState = state; }

    bool withModule;
    TestModule* module = nullptr;
};

// Host callback that records (type, value).
struct HostLog
{
    static int callback(int type, int value, void* user)
    {
        static_cast<HostLog*>(user)->calls.emplace_back(type, value);
        return 0;
    }
    std::vector<std::pair<int, int>> calls;
};
} // namespace AudioManTest
