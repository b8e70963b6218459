// One NKS property value: its type checks, reading and writing.
#include "MsgPackKeyValuePair.h"

#include "MsgPackForms.h"
#include "NKS_formatString.h"
#include "QZ_Exception.h"

#include <utility>

// Holds one typed value for a property definition and turns it into msgpack bytes or debug text.
// The setters and the two getters go through checkType first, which compares the definition's type
// with the one the caller expects and throws before a field is touched. Each type has a field of
// its own, so append and toString switch on the definition's type to pick the one that counts.
// write gets its bytes from append, so both give the same encoding.
void MsgPackKeyValuePair::checkType(int wanted, const char* operation, const char* typeName) const
{
    if (definition->type != wanted)
        throw ValueTypeException(formatString("Error: %s \"%s\" is not a %s property ", operation,
                                              definition->getKey().c_str(), typeName));
}

void MsgPackKeyValuePair::setIntValue(std::int32_t value)
{
    checkType(MsgPackKeyValuePairDefinition::kInt, "setIntValue", "int");
    intValue = value;
}

void MsgPackKeyValuePair::setFloatValue(float value)
{
    checkType(MsgPackKeyValuePairDefinition::kFloat, "setFloatValue", "float");
    floatValue = value;
}

void MsgPackKeyValuePair::setBoolValue(bool value)
{
    checkType(MsgPackKeyValuePairDefinition::kBool, "setBoolValue", "bool");
    boolValue = value;
}

void MsgPackKeyValuePair::setStringValue(std::string value)
{
    checkType(MsgPackKeyValuePairDefinition::kString, "setStringValue", "string");
    stringValue = std::move(value);
}

std::int32_t MsgPackKeyValuePair::getIntValue() const
{
    checkType(MsgPackKeyValuePairDefinition::kInt, "getIntValue", "int");
    return intValue;
}

std::string MsgPackKeyValuePair::getStringValue() const
{
    checkType(MsgPackKeyValuePairDefinition::kString, "getStringValue", "string");
    return stringValue;
}

// Key first, value second, as a msgpack map entry needs. No map header is written here, so the
// caller must announce the entry count itself and count this pair as one.
void MsgPackKeyValuePair::append(std::string& out) const
{
    MsgPackForms::Writer writer(out);
    writer.string(definition->getKey());
    switch (definition->type)
    {
    // The packer picks the shortest form: 5 takes one byte, 300 takes three.
    case MsgPackKeyValuePairDefinition::kInt: writer.int32(intValue); break;
    case MsgPackKeyValuePairDefinition::kBool: writer.boolean(boolValue); break;
    case MsgPackKeyValuePairDefinition::kFloat: writer.float32(floatValue); break;
    case MsgPackKeyValuePairDefinition::kString: writer.string(stringValue); break;
    default: break; // arrays are never stored as records
    }
}

void MsgPackKeyValuePair::write(std::stringstream& out) const
{
    std::string bytes;
    append(bytes);
    // Written with an explicit length because msgpack bytes may contain zeros, which would end a C
    // string early.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An int property "id" holding 3 gives: property: name="id" value=3 type: int. No line break is
// added, and quotes inside a string value are not escaped.
std::string MsgPackKeyValuePair::toString() const
{
    std::ostringstream text;
    text << "property: name=\"" << definition->getKey() << "\" value=";
    switch (definition->type)
    {
    case MsgPackKeyValuePairDefinition::kInt: text << intValue << " type: int"; break;
    case MsgPackKeyValuePairDefinition::kBool: text << (boolValue ? "true" : "false") << " type: bool"; break;
    case MsgPackKeyValuePairDefinition::kFloat: text << floatValue << " type: float"; break;
    case MsgPackKeyValuePairDefinition::kString: text << '"' << stringValue << "\" type: string"; break;
    default: text << "unknown type: unknown"; break;
    }
    return text.str();
}
