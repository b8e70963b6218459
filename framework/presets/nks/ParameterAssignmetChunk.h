// One controller slot of an NKS controller page: the parameter's id, the text shown for it,
// an optional section label and the "autoname" and "vflag" flags. Held by value in pages.
#pragma once

#include "MsgPackChunk.h"

class ParameterAssignmetChunk : public MsgPackChunk
{
public:
    ParameterAssignmetChunk() : MsgPackChunk(&ParameterAssignmetChunkProperty::ID) {}
    ParameterAssignmetChunk(const ParameterAssignmetChunk&) = default;
    ParameterAssignmetChunk& operator=(const ParameterAssignmetChunk&) = default;
    ~ParameterAssignmetChunk() override = default;

    // The entry as one map of its set properties, in family order; does not validate.
    int write(std::stringstream& out) override;
    bool validate() override { return true; }
    MsgPackChunk* getSubChunk(std::string) override { return nullptr; }
    // Arrays are ignored.
    bool readArray(std::string, const msgpack::object&) override { return true; }

    void append(std::string& out) const;
};
