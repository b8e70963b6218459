// The parameter-definition record shared by the engine, the parameter manager, the GUI, the
// script keywords and the host adapters. Modules keep static tables of these records, built
// by the builder chain at library load (constructor, withFlags, withPublishOrder, storeTo);
// a faulty table entry fails an assertion and so stops the load. The layout is fixed: the
// GUI side keeps byte-wise copies of the records.
#pragma once

#include <cstdint>

enum QZ_ParameterType : std::int32_t
{
    k_integer = 0,
    k_float = 1,
    k_meta = 2,
    k_meter = 3,
    k_complex = 4,
    k_reference = 5,
    // Complex subtypes live in bits 8-15; text is compared with the whole type word.
    k_complexLevels = 0x104,
    k_complexText = 0x604,
};

enum QZ_ParameterFlags : std::uint32_t
{
    kPF_fineSteps = 0x1,
    kPF_smoothed = 0x2,
    kPF_automatable = 0x4,
    kPF_assignTarget = 0x8,
    kPF_modSource = 0x10,
    kPF_notifyCircuit = 0x20,
    kPF_modSourceLike = 0x40,
    kPF_alwaysNotify = 0x80,
    kPF_hidden = 0x100,
    kPF_wrapAround = 0x200,
    kPF_notSaved = 0x400,
    kPF_locked = 0x800,
    kPF_modGroupMask = 0xF0000,
    kPF_secondListDefault = 0x100000,
    kPF_secondList = 0x400000,
    kPF_firstMarkedDefault = 0x800000,
};

struct QZ_ParameterInfo
{
    std::int32_t ParamID;
    char shortName[8];
    char name[60];
    char unitText[16];
    std::int32_t type;
    float minValue;
    float maxValue;
    float defaultValue;
    float curve;
    std::int32_t flags;
    std::int32_t moduleIndex;
    std::int32_t moduleParamIndex;
    std::int32_t publishedIndex;
    std::int32_t publishOrder;

    QZ_ParameterInfo() = default;
    // Asserts (throws) on names or unit texts that do not fit, before anything is copied.
    QZ_ParameterInfo(const char* inShortName, const char* inName, int inType, float inMin, float inMax,
                     float inDefault, const char* inUnitText);

    void setNames(const char* inShortName, const char* inName);
    void setUnitText(const char* inUnitText);
    QZ_ParameterInfo withFlags(int bits);
    QZ_ParameterInfo withPublishOrder(int order);
    // Asserts that a modulation-source selector is an integer, then copies the record.
    void storeTo(QZ_ParameterInfo& slot) const;

    float getNormalizedParameterValue(float value) const;

    int baseType() const { return type & 0xFF; }
    bool hasFlag(std::uint32_t bits) const { return (static_cast<std::uint32_t>(flags) & bits) != 0; }
};

static_assert(sizeof(QZ_ParameterInfo) == 128, "QZ_ParameterInfo is exchanged byte-wise");
