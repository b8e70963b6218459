// The value of one NKS property: the definition it belongs to and one typed value, the field
// of the definition's type. Copied by value; used by one thread at a time.
#pragma once

#include "MsgPackKeyValuePairDefinition.h"

#include <cstdint>
#include <sstream>
#include <string>

class MsgPackKeyValuePair
{
public:
    // def is never null.
    explicit MsgPackKeyValuePair(MsgPackKeyValuePairDefinition* def) : definition(def) {}

    // Each throws ValueTypeException when the definition has another type; the value is then unchanged.
    void setIntValue(std::int32_t value);
    void setFloatValue(float value);
    void setBoolValue(bool value);
    void setStringValue(std::string value);
    std::int32_t getIntValue() const;
    std::string getStringValue() const;

    // Appends the key and the value.
    void write(std::stringstream& out) const;
    void append(std::string& out) const;
    std::string toString() const;

    MsgPackKeyValuePairDefinition* definition;
    float floatValue = 0.0f;
    std::int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;

private:
    void checkType(int wanted, const char* operation, const char* typeName) const;
};
