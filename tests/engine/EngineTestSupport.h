// A configurable module for the engine suites: its shape, data sizes and records are set by
// the test; it logs init and memoryAssigned calls, stamps its voice data in memoryAssigned,
// and its process function writes a fixed value into its output channels and buffers.
#pragma once

#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_Types.h"
#include "QZ_VoiceCircuitMin.h"

#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Voice states in test messages, by their numbers.
inline std::ostream& boost_test_print_type(std::ostream& out, QZ_VoiceState state)
{
    return out << static_cast<int>(state);
}

namespace EngineTest
{
inline std::vector<std::string>& callLog()
{
    static std::vector<std::string> log;
    return log;
}

struct Shape
{
    int flags = 0;
    int ports = 0;
    int channels = 1;
    int outputs = 0;
    int voiceBytes = 0;
    int globalBytes = 0;
};

class Module : public QZ_AudioObject
{
public:
    Module(QZ_AudioMan* manager, const char* name, Shape inShape = {})
        : QZ_AudioObject(manager, name), shape(inShape), records(static_cast<std::size_t>(inShape.ports)),
          values(static_cast<std::size_t>(inShape.ports), 0.0f)
    {
        update(shape.flags, shape.ports, shape.channels, shape.outputs, shape.outputs);
        for (int p = 0; p < shape.ports; ++p)
            QZ_ParameterInfo("P", "Port", k_float, 0, 1, 0, "").storeTo(records[static_cast<std::size_t>(p)]);
    }

    int getVoiceDataSize() override { return shape.voiceBytes; }
    int getGlobalDataSize() override { return shape.globalBytes; }
    QZ_ParameterInfo* getParameterInfo(int port) override
    {
        return port < static_cast<int>(records.size()) && !missingRecord ? &records[static_cast<std::size_t>(port)]
                                                                          : nullptr;
    }
    void* getParameterValuePointer(int port) override { return &values[static_cast<std::size_t>(port)]; }
    void init() override { callLog().push_back(std::string("init ") + typeName()); }
    void prepare() override { ++prepared; }
    // Stamps every int of voice copy 0 with a value of its own.
    void memoryAssigned(QZ_ProcessState*) override
    {
        callLog().push_back(std::string("assigned ") + typeName());
        auto* words = static_cast<std::int32_t*>(getVoiceData(0));
        for (int i = 0; words && i < shape.voiceBytes / 4; ++i)
            words[i] = 1000 + i;
    }
    void handleVoiceEvent(int voice, int code, float, float, QZ_ProcessState*) override
    {
        callLog().push_back(std::string(typeName()) + " " + std::to_string(voice) + "/" + std::to_string(code));
    }
    void receiveCom(const char* subject, const char* body) override
    {
        lastCom = std::string(subject ? subject : "") + "|" + (body ? body : "");
    }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override { return &Module::write; }

    // Writes output into every sample of the chunk on its output channels and into its buffers.
    static void write(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        auto* self = static_cast<Module*>(slot->object);
        // Voices may run on MultiCore workers at once: the module's own counters are shared.
        std::atomic_ref<int>(self->runs).fetch_add(1, std::memory_order_relaxed);
        std::atomic_ref<float>(self->seenTarget).store(self->watched ? *self->watched : 0.0f, std::memory_order_relaxed);
        if (self->watched && self->overwrite)
            *self->watched = self->overwriteValue;
        for (int c = 0; c < self->numChannels; ++c)
        {
            float* y = state->workArea + 64 * (slot->outputChannel + c) + 16 * *start;
            for (int k = 0; k < 16 * *count; ++k)
                y[k] = self->output;
        }
        for (int o = 0; o < self->numModOutputs; ++o)
        {
            float* b = state->modBuffers + 16 * (self->firstModOutput + o);
            for (int p = 4 * *start; p < 4 * (*start + *count); ++p)
                b[p] = self->output + static_cast<float>(o);
        }
    }

    Shape shape;
    std::vector<QZ_ParameterInfo> records;
    std::vector<float> values;
    bool missingRecord = false;
    int prepared = 0;
    int runs = 0;
    float output = 1.0f;
    float* watched = nullptr;
    float seenTarget = 0.0f;
    bool overwrite = false;
    float overwriteValue = 0.0f;
    std::string lastCom;
};

// Hands a tree its memory from one zeroed, 16-byte-aligned arena, as the manager does.
struct Arena
{
    explicit Arena(QZ_AudioObject& root)
    {
        const int voiceBytes = root.computeVoiceDataSize();
        const int globalBytes = root.computeGlobalDataSize();
        storage.assign(static_cast<std::size_t>(voiceBytes + globalBytes) / 16 + 2, Block{});
        char* voice = reinterpret_cast<char*>(storage.data());
        char* global = voice + voiceBytes;
        voiceEnd = voice + voiceBytes;
        root.assignMemory(&voice, &global, nullptr);
        voiceCursor = voice;
    }
    struct alignas(16) Block
    {
        char bytes[16];
    };
    std::vector<Block> storage;
    char* voiceEnd = nullptr;
    char* voiceCursor = nullptr;
};

// The main circuit's own process slot, as the manager's block processing builds it.
inline QZ_ProcessSlot mainSlot(QZ_AudioMan& man)
{
    QZ_CircuitObject* main = man.getMainCircuit();
    QZ_ProcessSlot slot{};
    slot.voiceData = main->getVoiceData(0);
    slot.globalData = main->getGlobalData();
    slot.object = main;
    slot.process = main->getProcessFunction(man.getProcessState());
    slot.flags = 3;
    return slot;
}

inline void runChunk(QZ_AudioMan& man, QZ_ProcessSlot& slot, int start, int count)
{
    slot.process(&start, &count, &slot, man.getProcessState());
}
} // namespace EngineTest
