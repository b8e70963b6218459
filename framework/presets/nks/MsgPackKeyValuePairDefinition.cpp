// The typed property definitions of the NKS metadata maps.
#include "MsgPackKeyValuePairDefinition.h"

#include <utility>

// Builds the static property definitions that give each metadata key its value type and say
// whether it is required. The key goes to the SmartEnum base, while type and required are fixed at
// construction. The macro generates one constructor per family, and each object built by it stores
// the addresses of the whole family in siblings, so the family can be listed starting from one
// member.
MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition(int inType, std::string key, bool inRequired)
    : SmartEnum(std::move(key)), type(inType), required(inRequired)
{
}

// Each family constructor lists the whole family in writing order; only addresses are taken,
// so the order in which the statics are built does not matter.
#define QZ_NKS_PROPERTY_FAMILY(Class, ...)                                                                         \
    Class::Class(int inType, std::string key, bool inRequired)                                                     \
        : MsgPackKeyValuePairDefinition(inType, std::move(key), inRequired)                                        \
    {                                                                                                              \
        siblings = {__VA_ARGS__};                                                                                  \
    }

// A new property must be added to this list as well as defined below, or the siblings will not
// include it.
QZ_NKS_PROPERTY_FAMILY(SoundInfoChunkProperty, &AUTHOR, &NAME, &COMMENT, &VENDOR, &DEVICE_TYPE, &UUID, &UUID_LOWER,
                       &BANKCHAIN, &TYPES, &MODES)
SoundInfoChunkProperty SoundInfoChunkProperty::AUTHOR(kString, "author", false);
SoundInfoChunkProperty SoundInfoChunkProperty::NAME(kString, "name", true);
SoundInfoChunkProperty SoundInfoChunkProperty::COMMENT(kString, "comment", false);
SoundInfoChunkProperty SoundInfoChunkProperty::VENDOR(kString, "vendor", true);
SoundInfoChunkProperty SoundInfoChunkProperty::DEVICE_TYPE(kString, "deviceType", true);
// The key text is kept as given, so "UUID" and "uuid" are two separate definitions with their own
// addresses.
SoundInfoChunkProperty SoundInfoChunkProperty::UUID(kString, "UUID", false);
SoundInfoChunkProperty SoundInfoChunkProperty::UUID_LOWER(kString, "uuid", false);
SoundInfoChunkProperty SoundInfoChunkProperty::BANKCHAIN(kArray, "bankchain", true);
SoundInfoChunkProperty SoundInfoChunkProperty::TYPES(kArray, "types", false);
SoundInfoChunkProperty SoundInfoChunkProperty::MODES(kArray, "modes", false);

// NAME here is a different object from SoundInfoChunkProperty::NAME although both have the key
// "name". Records refer to definitions by address, so the one from the matching family must be
// used.
QZ_NKS_PROPERTY_FAMILY(ParameterAssignmetChunkProperty, &ID, &NAME, &SECTION, &AUTONAME, &VFLAG)
ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::ID(kInt, "id", false);
ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::NAME(kString, "name", true);
ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::SECTION(kString, "section", false);
ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::AUTONAME(kBool, "autoname", false);
ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::VFLAG(kBool, "vflag", false);

// A family of one still goes through the macro, so its siblings hold that single member like those
// of a larger family.
QZ_NKS_PROPERTY_FAMILY(ControllerAssignmetChunkProperty, &NI8)
ControllerAssignmetChunkProperty ControllerAssignmetChunkProperty::NI8(kArray, "ni8", true);

// An int record holds a signed 32-bit value, so a number with the top bit set, such as 0x80000000,
// is kept as -2147483648.
QZ_NKS_PROPERTY_FAMILY(PluginInfoChunkProperty, &VST_MAGIC)
PluginInfoChunkProperty PluginInfoChunkProperty::VST_MAGIC(kInt, "VST.magic", false);
