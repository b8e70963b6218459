// Base of the NKS metadata chunks: the scalar properties set so far, typed set and get,
// validation, and the msgpack map writer and reader. Array properties live in the concrete
// classes. Used by one thread at a time (the editor's preset save and load, or the host's
// thread when the VST 2 adapter hands over the controller chunk); no locks.
// Errors are thrown as the NKS exceptions of QZ_Exception.h and, for malformed payloads, as
// msgpack's own errors; nothing here catches.
#pragma once

#include "MsgPackKeyValuePair.h"
#include "MsgPackKeyValuePairDefinition.h"

#include <msgpack/object_fwd_decl.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class MsgPackChunk
{
public:
    virtual ~MsgPackChunk() = default;

    // Appends the chunk as one msgpack map; returns the bytes appended.
    virtual int write(std::stringstream& out) = 0;
    // The chunk's own content rule, called last by doValidateState.
    virtual bool validate() = 0;
    // The chunk that takes a nested map found under key; null for every chunk of the system.
    virtual MsgPackChunk* getSubChunk(std::string key) = 0;
    // Takes an array found under key.
    virtual bool readArray(std::string key, const msgpack::object& array) = 0;

    void setIntValue(MsgPackKeyValuePairDefinition* def, std::int32_t value);
    void setFloatValue(MsgPackKeyValuePairDefinition* def, float value);
    void setBoolValue(MsgPackKeyValuePairDefinition* def, bool value);
    void setStringValue(MsgPackKeyValuePairDefinition* def, std::string value);
    std::int32_t getIntProperty(MsgPackKeyValuePairDefinition* def) const;
    std::string getStringProperty(MsgPackKeyValuePairDefinition* def) const;
    bool hasValue(const MsgPackKeyValuePairDefinition* def) const { return find(def) != nullptr; }

    // Required scalar properties first (the first missing one in family order throws), then validate().
    bool doValidateState();
    // Appends key and value of every set scalar property in family order; returns the bytes appended.
    int writeProperties(std::stringstream& out) const;
    // Applies a map to the chunk.
    bool parseMap(const msgpack::object& map);
    // Unpacks the first object of the stream's bytes [offset, offset + length), applies it and validates.
    bool parse(std::stringstream& in, int offset, int length);
    // One line per set scalar value, in the order they were first set.
    std::string toString() const;

protected:
    explicit MsgPackChunk(MsgPackKeyValuePairDefinition* familyDefinition) : definition(familyDefinition) {}
    MsgPackChunk(const MsgPackChunk&) = default;
    MsgPackChunk& operator=(const MsgPackChunk&) = default;

    void appendProperties(std::string& out) const;
    // Adds the bytes to the stream; returns their count.
    static int appendToStream(std::stringstream& out, const std::string& bytes);

    // Representative of the chunk's family: its siblings are the properties the chunk accepts.
    MsgPackKeyValuePairDefinition* definition;
    // The scalar properties set so far, one record per definition, in the order first set.
    std::vector<MsgPackKeyValuePair> values;

private:
    MsgPackKeyValuePair* find(const MsgPackKeyValuePairDefinition* def);
    const MsgPackKeyValuePair* find(const MsgPackKeyValuePairDefinition* def) const;
    // The record of def, made (not yet stored) when the chunk accepts def; throws otherwise.
    template <typename Setter>
    void set(MsgPackKeyValuePairDefinition* def, Setter&& setter);
};
