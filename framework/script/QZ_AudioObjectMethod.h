// An accessor that calls a method of one or more modules ("f callObj()", "i callObj()"
// instructions). A module's createMethodAccessor makes it; the machine copies the call's
// arguments into it and then asks for the result, which performs the method. The base
// performs nothing and answers 0. Preset-loading thread only.
#pragma once

#include "QZM_ObjectAccessor.h"

#include <bit>
#include <cstdint>

class QZ_AudioObject;
class QZ_PScript;

class QZ_AudioObjectMethod : public QZM_ObjectAccessor
{
public:
    static constexpr int kMaxArguments = 15;
    static constexpr int kMaxModules = 8;

    virtual int getInt(QZ_PScript*) { return 0; }
    virtual float getFloat(QZ_PScript*) { return 0.0f; }

    // Float bits for 'F'; the value for 'I'; the slot number for 'f' and 'i' (whole arrays).
    float argumentFloat(int k) const { return std::bit_cast<float>(argumentValues[k]); }
    int argumentInt(int k) const { return static_cast<int>(argumentValues[k]); }

    int signatureLength = 0;  // result letter plus argument letters
    char resultType = 0;      // 'F' or 'I'
    char argumentTypes[kMaxArguments] = {};  // 'F', 'I', 'f' (float array), 'i' (int array)
    std::uint32_t argumentValues[kMaxArguments] = {};
    int numModules = 0;
    QZ_AudioObject* modules[kMaxModules] = {};
};
