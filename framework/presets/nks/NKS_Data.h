// Everything one NKS preset file carries: the sound information, the controller pages, the
// plug-in information and the plug-in's own state bytes (the PCHK payload, owned here).
// Lives for one save or one load, on the caller's stack; one thread at a time. The preset
// converter reaches it only through the virtual operations, so a subclass can observe them;
// it is destroyed through its own type.
#pragma once

#include "ControllerAssignmetChunk.h"
#include "PluginInfoChunk.h"
#include "SoundInfoChunk.h"

#include <string>

class NKS_Data
{
public:
    NKS_Data() = default;
    NKS_Data(const NKS_Data&) = delete;
    NKS_Data& operator=(const NKS_Data&) = delete;
    ~NKS_Data();

    virtual void setSoundInfoString(MsgPackKeyValuePairDefinition* def, std::string value);
    virtual void addBankChainEntry(std::string name);
    virtual void setBankChainEntry(std::string name, int index);
    virtual void addMode(std::string mode);
    virtual void addType(std::string type);
    virtual void addTypeWithSubtype(std::string type, std::string subtype);
    // Replaces the state bytes with a copy of size bytes. The copy is followed by a NUL that
    // the size does not count, so text readers of the state never run past it.
    virtual void setPluginChunkData(const char* bytes, int size);

    // The three chunks' debug texts, joined.
    std::string toString() const;

    SoundInfoChunk soundInfo;
    ControllerAssignmetChunk controllerAssignments;
    PluginInfoChunk pluginInfo;
    char* pluginChunkData = nullptr;
    int pluginChunkSize = 0;
};
