// The NKS metadata chunk base: typed properties, parsing and writing.
#include "MsgPackChunk.h"

#include "MsgPackForms.h"
#include "NKS_formatString.h"
#include "QZ_Exception.h"
#include "QZ_STD.h"

#include <algorithm>
#include <map>
#include <utility>

// Stores typed scalar properties as records and converts them to and from msgpack. The setters go
// through set, which accepts only definitions from the chunk's family, and parseMap uses the same
// setters for values read from a payload. Arrays and nested maps are handed to the concrete class
// through readArray and getSubChunk. parse ends in doValidateState, which checks required scalars
// and then calls the concrete validate. Records are matched by the address of their definition,
// not by key text.
MsgPackKeyValuePair* MsgPackChunk::find(const MsgPackKeyValuePairDefinition* def)
{
    for (MsgPackKeyValuePair& record : values)
        if (record.definition == def)
            return &record;
    return nullptr;
}

const MsgPackKeyValuePair* MsgPackChunk::find(const MsgPackKeyValuePairDefinition* def) const
{
    for (const MsgPackKeyValuePair& record : values)
        if (record.definition == def)
            return &record;
    return nullptr;
}

template <typename Setter>
void MsgPackChunk::set(MsgPackKeyValuePairDefinition* def, Setter&& setter)
{
    if (def == nullptr)
        throw ValueTypeException("def = NULL");
    // A stored record passed the family check when it was added, so it is updated in place and
    // keeps its position.
    if (MsgPackKeyValuePair* record = find(def))
    {
        setter(*record);
        return;
    }
    const std::vector<SmartEnum*>& family = definition->getSiblings();
    if (std::find(family.begin(), family.end(), def) == family.end())
        throw ValueTypeException(formatString("def key \"%s\" not known", def->getKey().c_str()));
    // Stored only once the typed setter accepted the value.
    MsgPackKeyValuePair record(def);
    setter(record);
    values.push_back(std::move(record));
}

void MsgPackChunk::setIntValue(MsgPackKeyValuePairDefinition* def, std::int32_t value)
{
    set(def, [value](MsgPackKeyValuePair& record) { record.setIntValue(value); });
}

void MsgPackChunk::setFloatValue(MsgPackKeyValuePairDefinition* def, float value)
{
    set(def, [value](MsgPackKeyValuePair& record) { record.setFloatValue(value); });
}

void MsgPackChunk::setBoolValue(MsgPackKeyValuePairDefinition* def, bool value)
{
    set(def, [value](MsgPackKeyValuePair& record) { record.setBoolValue(value); });
}

// The lambda moves the text out of value, which works because set calls the setter once, on either
// the stored record or the new one.
void MsgPackChunk::setStringValue(MsgPackKeyValuePairDefinition* def, std::string value)
{
    set(def, [&value](MsgPackKeyValuePair& record) { record.setStringValue(std::move(value)); });
}

std::int32_t MsgPackChunk::getIntProperty(MsgPackKeyValuePairDefinition* def) const
{
    const MsgPackKeyValuePair* record = find(def);
    // An unset property throws instead of reading as 0; hasValue tells the two apart beforehand. A
    // null def matches no record and ends here too.
    if (record == nullptr)
        throw ValueNotSetException(formatString("Error! getIntProperty key \"%s\" not set\n",
                                                def != nullptr ? def->getKey().c_str() : "NULL"));
    return record->getIntValue();
}

std::string MsgPackChunk::getStringProperty(MsgPackKeyValuePairDefinition* def) const
{
    const MsgPackKeyValuePair* record = find(def);
    if (record == nullptr)
        throw ValueNotSetException(formatString("Error! getStringProperty key \"%s\" not set\n",
                                                def != nullptr ? def->getKey().c_str() : "NULL"));
    return record->getStringValue();
}

bool MsgPackChunk::doValidateState()
{
    for (SmartEnum* sibling : definition->getSiblings())
    {
        auto* def = static_cast<MsgPackKeyValuePairDefinition*>(sibling);
        // Array properties have no record in values, so a required array has to be checked by the
        // concrete validate.
        if (def->required && def->type != MsgPackKeyValuePairDefinition::kArray && find(def) == nullptr)
            throw ValueNotSetException(
                formatString("Error! doValidateState missing required property \"%s\"\n\n", def->getKey().c_str()));
    }
    return validate();
}

// Walks the family, not values, so the output order does not depend on the order of the set calls.
// It writes pairs without a map header; the caller must write one with a matching count.
void MsgPackChunk::appendProperties(std::string& out) const
{
    for (SmartEnum* sibling : definition->getSiblings())
        if (const MsgPackKeyValuePair* record = find(static_cast<MsgPackKeyValuePairDefinition*>(sibling)))
            record->append(out);
}

int MsgPackChunk::appendToStream(std::stringstream& out, const std::string& bytes)
{
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<int>(bytes.size());
}

int MsgPackChunk::writeProperties(std::stringstream& out) const
{
    std::string bytes;
    appendProperties(bytes);
    return appendToStream(out, bytes);
}

bool MsgPackChunk::parseMap(const msgpack::object& map)
{
    if (map.type != msgpack::type::MAP)
        throw msgpack::type_error();
    // Keys visited in byte order; a key met twice keeps its later value.
    std::map<std::string, msgpack::object> entries;
    // All keys are converted before any value is applied, so a key that is not a string throws
    // with the chunk still unchanged.
    for (std::uint32_t i = 0; i < map.via.map.size; ++i)
        entries[map.via.map.ptr[i].key.as<std::string>()] = map.via.map.ptr[i].val;

    for (const auto& [key, value] : entries)
    {
        auto* def = static_cast<MsgPackKeyValuePairDefinition*>(definition->fromString(key));
        if (def == nullptr)
        {
            QZ_STD::traceString("Error! MsgPackChunk::parseMap couldn't find definition for key \"%s\"\n", key.c_str());
            continue;
        }
        switch (value.type)
        {
        // In the scalar cases a value whose type differs from the definition's is skipped silently
        // and the property keeps what it had. An integer 1 sent for a float property is therefore
        // not applied.
        case msgpack::type::BOOLEAN:
            if (def->type == MsgPackKeyValuePairDefinition::kBool)
                setBoolValue(def, value.as<bool>());
            break;
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER: {
            // Converted before the definition's type is looked at, so a number outside 32 bits,
            // such as 3000000000, throws msgpack's type error whatever the property is.
            const auto number = value.as<std::int32_t>();
            if (def->type == MsgPackKeyValuePairDefinition::kInt)
                setIntValue(def, number);
            break;
        }
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64: {
            const auto number = static_cast<float>(value.as<double>());
            if (def->type == MsgPackKeyValuePairDefinition::kFloat)
                setFloatValue(def, number);
            break;
        }
        case msgpack::type::STR:
            if (def->type == MsgPackKeyValuePairDefinition::kString)
                setStringValue(def, value.as<std::string>());
            break;
        case msgpack::type::ARRAY:
            // The concrete class gets the key as read and decides for itself; the definition's
            // type is not consulted.
            readArray(key, value);
            break;
        case msgpack::type::MAP:
            // A nested map nobody takes ends the loop. With keys "a", "m" and "z", where "m" is
            // such a map, "a" is already applied and "z" is never reached.
            if (MsgPackChunk* sub = getSubChunk(key))
                sub->parseMap(value);
            else
            {
                QZ_STD::traceString("Error! no subchunk defined for key %s", key.c_str());
                return false;
            }
            break;
        // Nil, among others, lands here: it is traced and does not clear the property.
        default:
            QZ_STD::traceString("can't find property with matching type for name %s\n", key.c_str());
            break;
        }
    }
    return true;
}

bool MsgPackChunk::parse(std::stringstream& in, int offset, int length)
{
    // Takes the whole buffer whatever the stream's read position is, and does not move that
    // position.
    const std::string content = in.str();
    // Only bytes the stream holds are read.
    const std::size_t start = std::min(content.size(), static_cast<std::size_t>(std::max(offset, 0)));
    // With 100 bytes held, offset 90 and length 50 give 10 bytes; offset 120 starts at 100 with
    // none.
    const std::size_t size = std::min(content.size() - start, static_cast<std::size_t>(std::max(length, 0)));
    // The handle owns the memory the objects point into, so it must live until parseMap returns.
    // Incomplete data gives an empty handle holding nil, which parseMap rejects with a type error.
    const msgpack::object_handle handle = MsgPackForms::unpackFirstObject(content.data() + start, size);
    // Applied over what the chunk already holds: properties missing from the map keep their
    // values.
    parseMap(handle.get());
    return doValidateState();
}

std::string MsgPackChunk::toString() const
{
    std::string text;
    for (const MsgPackKeyValuePair& record : values)
        text += formatString("%s\n", record.toString().c_str());
    return text;
}
