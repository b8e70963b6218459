// Helpers of the parameter-service, keyword and formatter tests, on top of the fake engine:
// records with distinct short and long names, a module that records the messages the
// parameter manager broadcasts, and a module with a complex parameter of odd size.
#pragma once

#include "FakeEngine.h"
#include "QZ_AudioObject.h"

#include <cstring>
#include <vector>

inline FakeParam named(const char* shortName, const char* name, int type, float lo, float hi, float def,
                       int flags = 0)
{
    FakeParam p;
    QZ_ParameterInfo(shortName, name, type, lo, hi, def, "").withFlags(flags).storeTo(p.info);
    return p;
}

// Joins the engine's object host and records every message of the given types.
class MessageRecorder : public FakeModule
{
  public:
    MessageRecorder(QZ_AudioMan* manager, std::vector<int> inTypes)
        : FakeModule(manager, "REC1: Recorder", {}), types(std::move(inTypes))
    {
    }
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        for (int t : types)
            if (t == type) messages.push_back({std::to_string(type), value, 0});
        FakeModule::receiveMessage(sender, type, value, data);
    }
    std::vector<int> types;
    std::vector<RecordedCall> messages;
};

// One complex parameter "Blk" of kSize bytes kept in the module.
class BlockModule : public QZ_AudioObject
{
  public:
    static constexpr int kSize = 5;
    explicit BlockModule(QZ_AudioMan* manager) : QZ_AudioObject(manager, "BLK1: Block1")
    {
        QZ_ParameterInfo("Blk", "Block", k_complex, 0, kSize, 0, "").storeTo(record);
        update(0, 1, 0, 0, 0);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 0; }
    QZ_ParameterInfo* getParameterInfo(int) override { return &record; }
    void* getParameterValuePointer(int) override { return block; }

    QZ_ParameterInfo record;
    unsigned char block[kSize] = {};
};
