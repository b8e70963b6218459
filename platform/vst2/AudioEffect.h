// The plug-in side of the VST 2 protocol: one object per plug-in instance behind the AEffect
// record a host holds. The record's function pointers land in the static entries here, which
// find the object and call its virtual operations; no exception leaves an entry (it is
// reported on the debugger output and answered with 0). The base answers every call as a
// plug-in that does nothing; AudioEffectX adds the later protocol calls.
//
// Threads: process and event calls come on the host's audio thread, everything else on host
// threads; the base keeps no state that needs a lock. The host calls go out through the
// audioMaster callback given at construction (none: every host answer is 0).
#pragma once

#include "QZ_Vst2.h"

#include <cstdint>

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
    // Deletes the editor it still holds.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // Maps an opcode to the operations below; unknown opcodes answer 0.
    virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                     float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(std::int32_t size) { blockSize = size; }
    virtual void processReplacing(float** inputs, float** outputs, std::int32_t frames) = 0; // audio thread
    // The accumulating call of older hosts; nothing in the base.
    virtual void process(float** /*inputs*/, float** /*outputs*/, std::int32_t /*frames*/) {} // audio thread
    virtual void setParameter(std::int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(std::int32_t /*index*/) { return 0.0f; }
    virtual void setProgram(std::int32_t program) { curProgram = program; }
    virtual std::int32_t getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { name[0] = '\0'; }
    virtual void getParameterLabel(std::int32_t /*index*/, char* text) { text[0] = '\0'; }
    virtual void getParameterDisplay(std::int32_t /*index*/, char* text) { text[0] = '\0'; }
    virtual void getParameterName(std::int32_t /*index*/, char* text) { text[0] = '\0'; }
    // data receives a buffer the plug-in keeps owning; the answer is its size.
    virtual std::int32_t getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual std::int32_t setChunk(void* /*data*/, std::int32_t /*byteSize*/, bool /*isPreset*/) { return 0; }

    // --- the record's fields -------------------------------------------------------------------
    void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(std::int32_t count) { cEffect.numInputs = count; }
    void setNumOutputs(std::int32_t count) { cEffect.numOutputs = count; }
    void setInitialDelay(std::int32_t samples) { cEffect.initialDelay = samples; }
    void canProcessReplacing(bool on) { setFlag(Vst2::effFlagsCanReplacing, on); }
    void programsAreChunks(bool on) { setFlag(Vst2::effFlagsProgramChunks, on); }
    // Takes the editor over (the previous one is not deleted) and marks the record.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }
    float getSampleRate() const { return sampleRate; }
    std::int32_t getBlockSize() const { return blockSize; }

    // --- host calls ----------------------------------------------------------------------------
    // The host's protocol version; 0 without a host.
    std::int32_t getMasterVersion();
    // Tells the host that the parameter changed to value (0..1); the value itself is set by
    // the caller.
    void setParameterAutomated(std::int32_t index, float value);

protected:
    std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f);
    void setFlag(std::int32_t flag, bool on)
    {
        if (on)
            cEffect.flags |= flag;
        else
            cEffect.flags &= ~flag;
    }

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 1024;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t curProgram = 0;
    AEffect cEffect;

private:
    static std::intptr_t dispatchEntry(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt);
    static void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
    static void processEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
    static void setParameterEntry(AEffect* effect, std::int32_t index, float value);
    static float getParameterEntry(AEffect* effect, std::int32_t index);
};
