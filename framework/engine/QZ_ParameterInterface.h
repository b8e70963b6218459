// The engine's view of the parameter manager: the core module that owns the parameter table
// and the preset state. The audio manager reaches the table and the values through this
// class, so the engine does not depend on the parameter layer that implements it. The table
// belongs to the implementer; it is built once, before processing, and never changes shape.
#pragma once

#include "QZ_AudioObject.h"

class QZ_ParameterInterface : public QZ_AudioObject
{
public:
    using QZ_AudioObject::QZ_AudioObject;
    using QZ_AudioObject::getParameterValue;

    virtual void setParameterValue(int index, float value, float sampleRate, bool immediate) = 0;
    // length 0 means the record's full size.
    virtual void setParameterValueComplex(int index, const void* data, int length) = 0;
    // The state text: an optional prefix line, the preset text and its data section. The
    // buffer belongs to the implementer and stays valid until the next call.
    virtual const char* getStateInfo(int* sizeOut, bool flag = false, const char* prefixLine = nullptr) = 0;
    // The number of values the state's parameter lines set, changed or not; 0 for a text that
    // names nothing it may set.
    virtual int setStateInfo(const char* data, int size, int flag) = 0;
    // The chunk stays valid until the state buffer is written again; size gets the byte
    // count of its records (the 4-byte end record after them not counted).
    virtual void* getParameterChunk(int* size) = 0;
    // Reads records up to the end record or the size, whichever comes first.
    virtual void setParameterChunk(const void* chunk, int size) = 0; // audio thread
    // audio thread (also any other thread)
    virtual float getParameterValue(int index, bool published) = 0;
    // Builds the table once the module tree has its memory (initialising thread).
    virtual void buildParameterTable(QZ_ProcessState* state) = 0;
    virtual void resetPresetName() = 0;
    virtual void pollMeters(int samples) = 0;       // audio thread
    virtual void setCpuLoad(float percent) = 0;     // audio thread
    // The end-of-block step: tells the change listener, when one is set, of the watched
    // parameters whose values changed since their last report.
    virtual void reportParameterChanges() {} // audio thread
    // The first modulation-source list (32-byte records, "none" first); null before the
    // table is built.
    virtual const QZ_ModSourceInfo* getModSources() const = 0;
    // Published index to ParamID, one entry per parameter.
    virtual int* getPublishedIndexMap() = 0;
    // The value pointer of a parameter inside its module, or null.
    virtual void* getModuleValuePointer(int index) = 0;

    QZ_ParameterInfo* getParameterTable() const { return params_Info; }
    int getParameterCount() const { return numParams; }
    int getPublishedCount() const { return numPublished; }
    // The ParamID of a published index, -1 outside the published range.
    int mapPublishedIndex(int index) const
    {
        return (publishedMap && index >= 0 && index < numParams) ? publishedMap[index] : -1;
    }

protected:
    QZ_ParameterInfo* params_Info = nullptr;
    int numParams = 0;    // N
    int numPublished = 0; // P
    int* publishedMap = nullptr;
};
