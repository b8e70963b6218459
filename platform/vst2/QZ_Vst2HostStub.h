// A VST 2 host for tests and tools: it loads a plug-in through its entry function, answers
// the plug-in's host calls from scripted values (protocol version, product text,
// capabilities, process level, transport, window sizing, vendor-specific answers) and
// records every call it receives. One stub is active at a time (the most recently
// constructed one still alive); the callback reaches it whatever effect record asks.
//
// Calls may come from any thread (the recording takes a mutex and allocates: a stub is not
// real-time safe). The stub owns nothing of the plug-in; close ends an instance.
#pragma once

#include "QZ_Vst2.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class QZ_Vst2HostStub
{
public:
    using Entry = AEffect* (*)(audioMasterCallback audioMaster);

    struct Call
    {
        std::int32_t opcode = 0;
        std::int32_t index = 0;
        std::intptr_t value = 0;
        float opt = 0.0f;
        // The text of a capability question.
        std::string text;
        // The payload of a vendor-specific call (value bytes from ptr).
        std::vector<std::uint8_t> bytes;
    };

    QZ_Vst2HostStub();
    ~QZ_Vst2HostStub();
    QZ_Vst2HostStub(const QZ_Vst2HostStub&) = delete;
    QZ_Vst2HostStub& operator=(const QZ_Vst2HostStub&) = delete;

    static audioMasterCallback callback() { return &hostCallback; }

    // --- scripted answers (set before the plug-in asks) ---------------------------------------
    std::intptr_t version = 2400;
    // Answered to audioMasterGetProductString; empty: the host gives none.
    std::string productString = "Stub Host";
    // Capabilities answered 1; every other question is answered -1.
    std::vector<std::string> capabilities;
    std::int32_t processLevel = Vst2::kVstProcessLevelRealtime;
    bool givesTime = true;
    VstTimeInfo time;
    bool sizeWindowAnswer = true;
    std::intptr_t vendorSpecificAnswer = 1;

    // --- recorded calls ---------------------------------------------------------------------------
    std::vector<Call> calls() const;
    std::vector<Call> callsOf(std::int32_t opcode) const;
    int count(std::int32_t opcode) const;
    void clearCalls();

    // --- driving a plug-in ------------------------------------------------------------------------
    AEffect* load(Entry entry) { return entry ? entry(&hostCallback) : nullptr; }
    static std::intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index = 0,
                                  std::intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    // effClose: the instance is deleted and effect must not be used again.
    static void close(AEffect* effect) { dispatch(effect, Vst2::effClose); }
    // The idle call a host makes for an open editor, from its GUI thread.
    static void editIdle(AEffect* effect) { dispatch(effect, Vst2::effEditIdle); }

private:
    static std::intptr_t hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float opt);
    std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);

    QZ_Vst2HostStub* previous;
    mutable std::mutex mutex;
    std::vector<Call> recorded;
    VstTimeInfo timeAnswer;
};
