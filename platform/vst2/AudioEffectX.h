// The later VST 2 protocol calls on top of AudioEffect: events, pins and speaker
// arrangements, names and versions, capabilities, the vendor-specific channel and the
// process start and stop notices; and the host calls that go with them (time info, process
// level, host product text, capabilities, window size, edit gestures, display and I/O
// changes). Threads as AudioEffect; getTimeInfo and getCurrentProcessLevel are asked on the
// audio thread and allocate nothing here.
#pragma once

#include "AudioEffect.h"

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
    ~AudioEffectX() override = default;

    // Handles the later opcodes, the rest goes to AudioEffect. The editor's wheel comes as
    // vendorSpecific(kWheelIndex, kWheelValue, opt = distance).
    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                             float opt) override;

    virtual std::int32_t processEvents(VstEvents* /*events*/) { return 0; } // audio thread
    virtual bool getProgramNameIndexed(std::int32_t /*category*/, std::int32_t /*index*/, char* /*text*/)
    {
        return false;
    }
    virtual bool getInputProperties(std::int32_t /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(std::int32_t /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual std::int32_t getPlugCategory() { return Vst2::kPlugCategUnknown; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/)
    {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
    {
        *input = nullptr;
        *output = nullptr;
        return false;
    }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual std::int32_t getVendorVersion() { return 0; }
    virtual std::intptr_t vendorSpecific(std::int32_t /*index*/, std::intptr_t /*value*/, void* /*ptr*/,
                                         float /*opt*/)
    {
        return 0;
    }
    // 1 yes, -1 no, 0 don't know.
    virtual std::int32_t canDo(char* /*text*/) { return 0; }
    virtual std::int32_t getTailSize() { return 0; }
    virtual std::int32_t startProcess() { return 0; }
    virtual std::int32_t stopProcess() { return 0; }

    // --- the record's fields -------------------------------------------------------------------
    void isSynth(bool on) { setFlag(Vst2::effFlagsIsSynth, on); }
    void noTail(bool on) { setFlag(Vst2::effFlagsNoSoundInStop, on); }

    // --- speaker arrangements (owned by the plug-in; null is allowed everywhere) ----------------
    // A fresh arrangement of channels speakers (clamped to the record's capacity); false when
    // channels is negative.
    static bool allocateArrangement(VstSpeakerArrangement** arrangement, std::int32_t channels);
    static void deallocateArrangement(VstSpeakerArrangement** arrangement);
    // Makes *to a copy of from (a null from frees *to); false when nothing could be copied.
    static bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);

    // --- host calls ----------------------------------------------------------------------------
    // The host's transport for the flags asked (kVst...Valid); null when it gives none. The
    // record belongs to the host. Audio thread.
    VstTimeInfo* getTimeInfo(std::int32_t filter);
    std::int32_t getCurrentProcessLevel();
    // Copies the host's product text (at most kVstMaxProductStrLen bytes with the terminator)
    // into text; false when the host gives none.
    bool getHostProductString(char* text);
    // 1 yes, -1 no, 0 don't know; asked through audioMasterCanDo.
    std::int32_t canHostDo(const char* text);
    bool sizeWindow(std::int32_t width, std::int32_t height);
    bool beginEdit(std::int32_t index);
    bool endEdit(std::int32_t index);
    bool updateDisplay();
    bool ioChanged();
    // The vendor-specific host call, answered as the host answers.
    std::intptr_t hostVendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt);
};
