// The NKS sound information chunk: reading, checking and writing.
#include "SoundInfoChunk.h"

#include "MsgPackForms.h"
#include "NKS_formatString.h"
#include "QZ_Exception.h"
#include "QZ_STD.h"

#include <utility>

namespace
{
// Holds the sound information as scalar properties in the base class plus three lists of its own,
// and converts the lists to and from MessagePack arrays. Entries arrive through the add and set
// methods or, from a payload, through readArray. write validates first, builds the whole map in a
// local string and only then hands it to the stream. The limit on bank names applies to
// addBankChainEntry and to the index of setBankChainEntry, not to readArray.
constexpr std::size_t kMaxBankChainEntries = 3;

void appendStrings(MsgPackForms::Writer& writer, const std::vector<std::string>& list)
{
    writer.arrayHeader(list.size());
    for (const std::string& text : list)
        writer.string(text);
}

// The whole array is converted before the caller sees any of it. An item that is not convertible
// to a string throws, and the bank chain or mode list then stays as it was.
std::vector<std::string> readStrings(const msgpack::object& array)
{
    std::vector<std::string> list;
    for (const msgpack::object& item : array.as<std::vector<msgpack::object>>())
        list.push_back(item.as<std::string>());
    return list;
}
} // namespace

SoundInfoChunk::SoundInfoChunk() : MsgPackChunk(&SoundInfoChunkProperty::MODES) {}

int SoundInfoChunk::write(std::stringstream& out)
{
    doValidateState();
    std::string bytes;
    MsgPackForms::Writer writer(bytes);
    // The header must announce exactly the number of pairs that follow. Empty lists are left out:
    // three properties, a bank chain and types but no modes give 3 + 1 + 1 + 0 = 5.
    writer.mapHeader(values.size() + (bankChain.empty() ? 0 : 1) + (types.empty() ? 0 : 1) + (modes.empty() ? 0 : 1));
    appendProperties(bytes);
    if (!bankChain.empty())
    {
        writer.string(SoundInfoChunkProperty::BANKCHAIN.getKey());
        appendStrings(writer, bankChain);
    }
    if (!types.empty())
    {
        writer.string(SoundInfoChunkProperty::TYPES.getKey());
        writer.arrayHeader(types.size());
        // Types are an array of arrays, each inner one holding a type or a type and its subtype.
        for (const std::vector<std::string>& entry : types)
            appendStrings(writer, entry);
    }
    if (!modes.empty())
    {
        writer.string(SoundInfoChunkProperty::MODES.getKey());
        appendStrings(writer, modes);
    }
    return appendToStream(out, bytes);
}

bool SoundInfoChunk::validate()
{
    if (bankChain.empty())
        throw ValueNotSetException("bankChain has to have at least one entry\n");
    return true;
}

MsgPackChunk* SoundInfoChunk::getSubChunk(std::string)
{
    return nullptr;
}

bool SoundInfoChunk::readArray(std::string key, const msgpack::object& array)
{
    if (key == SoundInfoChunkProperty::BANKCHAIN.getKey())
    {
        // A payload's chain is kept whole, beyond the 3 that the operations allow.
        for (std::string& name : readStrings(array))
            bankChain.push_back(std::move(name));
        return true;
    }
    if (key == SoundInfoChunkProperty::MODES.getKey())
    {
        for (std::string& mode : readStrings(array))
            modes.push_back(std::move(mode));
        return true;
    }
    if (key == SoundInfoChunkProperty::TYPES.getKey())
    {
        for (const msgpack::object& item : array.as<std::vector<msgpack::object>>())
        {
            // The loop below reads the union member via.array directly, which is valid only for an
            // array object, so the kind is checked first.
            if (item.type != msgpack::type::ARRAY)
                throw msgpack::type_error();
            std::vector<std::string> entry;
            // Only the first two strings are taken: three strings give a type and subtype, and the
            // third is ignored. Entries before a failing one have already been added when the
            // exception leaves.
            for (std::uint32_t i = 0; i < item.via.array.size && i < 2; ++i)
                entry.push_back(item.via.array.ptr[i].as<std::string>());
            types.push_back(std::move(entry));
        }
        return true;
    }
    QZ_STD::traceString("Error: unexpected array, key %s", key.c_str());
    return false;
}

void SoundInfoChunk::addBankChainEntry(std::string name)
{
    if (bankChain.size() < kMaxBankChainEntries)
        bankChain.push_back(std::move(name));
}

void SoundInfoChunk::setBankChainEntry(std::string name, int index)
{
    // With one name in the chain, index 0 replaces it, while index 2 appends and the name lands at
    // position 1. A negative index appends too.
    if (index >= static_cast<int>(kMaxBankChainEntries))
        throw IndexOutOfBoundsException("max index is 2");
    if (index >= 0 && index < static_cast<int>(bankChain.size()))
        bankChain[static_cast<std::size_t>(index)] = std::move(name);
    else
        bankChain.push_back(std::move(name));
}

void SoundInfoChunk::addMode(std::string mode)
{
    modes.push_back(std::move(mode));
}

void SoundInfoChunk::addType(std::string type)
{
    types.push_back({std::move(type)});
}

void SoundInfoChunk::addTypeWithSubtype(std::string type, std::string subtype)
{
    types.push_back({std::move(type), std::move(subtype)});
}

std::string SoundInfoChunk::toString() const
{
    // The text goes through "%s" so that a percent sign in a preset's name or comment is not read
    // as a format.
    QZ_STD::traceString("%s", MsgPackChunk::toString().c_str());
    std::string text;
    // A chain read from a payload may be longer; only its first three names are listed.
    for (std::size_t i = 0; i < bankChain.size() && i < kMaxBankChainEntries; ++i)
        text += formatString("bankChain: %d %s\n", static_cast<int>(i), bankChain[i].c_str());
    for (const std::vector<std::string>& entry : types)
        for (const std::string& name : entry)
            text += formatString("types: %s\n", name.c_str());
    for (const std::string& mode : modes)
        text += formatString("modes: %s\n", mode.c_str());
    return text;
}
