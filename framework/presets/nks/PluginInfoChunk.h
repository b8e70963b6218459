// The NKS plug-in information (the PLID payload): the plug-in's four-character code under
// "VST.magic", set by the constructor. One thread at a time.
#pragma once

#include "MsgPackChunk.h"

class PluginInfoChunk : public MsgPackChunk
{
public:
    // The code whose four bytes, most significant first, are "diZo".
    static constexpr std::int32_t kVstMagic = ('d' << 24) | ('i' << 16) | ('Z' << 8) | 'o';

    PluginInfoChunk();
    PluginInfoChunk(const PluginInfoChunk&) = default;
    PluginInfoChunk& operator=(const PluginInfoChunk&) = default;
    ~PluginInfoChunk() override = default;

    // A map of the set properties; does not validate.
    int write(std::stringstream& out) override;
    bool validate() override { return hasValue(&PluginInfoChunkProperty::VST_MAGIC); }
    MsgPackChunk* getSubChunk(std::string) override { return nullptr; }
    // Arrays are ignored.
    bool readArray(std::string, const msgpack::object&) override { return false; }

    std::string toString() const { return MsgPackChunk::toString(); }
};
