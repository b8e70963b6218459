// Typed property definitions of the NKS metadata maps: one family per chunk class, each a
// fixed list of static definitions built at library load and never changed. Chunks and value
// records refer to them by address; read from any thread.
#pragma once

#include "SmartEnum.h"

#include <string>

class MsgPackKeyValuePairDefinition : public SmartEnum
{
public:
    enum Type
    {
        kInt = 0,
        kBool = 1,
        kFloat = 2,
        kString = 3,
        kArray = 4
    };

    MsgPackKeyValuePairDefinition(int type, std::string key, bool required);

    // The msgpack map key of the property.
    std::string getKey() const { return name; }

    const int type;
    // Checked by doValidateState for scalar types only; array owners check their lists.
    const bool required;
};

// The properties of the NISI map, in the order they are written.
class SoundInfoChunkProperty : public MsgPackKeyValuePairDefinition
{
    SoundInfoChunkProperty(int type, std::string key, bool required);

public:
    static SoundInfoChunkProperty AUTHOR, NAME, COMMENT, VENDOR, DEVICE_TYPE, UUID, UUID_LOWER, BANKCHAIN, TYPES,
        MODES;
};

// The properties of one controller slot of the NICA map.
class ParameterAssignmetChunkProperty : public MsgPackKeyValuePairDefinition
{
    ParameterAssignmetChunkProperty(int type, std::string key, bool required);

public:
    static ParameterAssignmetChunkProperty ID, NAME, SECTION, AUTONAME, VFLAG;
};

// The one property of the NICA map: its pages.
class ControllerAssignmetChunkProperty : public MsgPackKeyValuePairDefinition
{
    ControllerAssignmetChunkProperty(int type, std::string key, bool required);

public:
    static ControllerAssignmetChunkProperty NI8;
};

// The one property of the PLID map.
class PluginInfoChunkProperty : public MsgPackKeyValuePairDefinition
{
    PluginInfoChunkProperty(int type, std::string key, bool required);

public:
    static PluginInfoChunkProperty VST_MAGIC;
};
