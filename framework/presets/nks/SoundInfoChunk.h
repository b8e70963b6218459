// The NKS sound information of one preset (the NISI payload): name, vendor and device type,
// optional author, comment and UUID texts as properties, plus the bank chain, the type list
// ([type] or [type, subtype]) and the mode list. Filled by the preset converter through
// NKS_Data, or by parse. Texts are byte strings written as they are. One thread at a time.
#pragma once

#include "MsgPackChunk.h"

#include <string>
#include <vector>

class SoundInfoChunk : public MsgPackChunk
{
public:
    SoundInfoChunk();
    SoundInfoChunk(const SoundInfoChunk&) = default;
    SoundInfoChunk& operator=(const SoundInfoChunk&) = default;
    ~SoundInfoChunk() override = default;

    // Validates first; on failure nothing is appended.
    int write(std::stringstream& out) override;
    // Throws ValueNotSetException when the bank chain is empty.
    bool validate() override;
    MsgPackChunk* getSubChunk(std::string key) override;
    bool readArray(std::string key, const msgpack::object& array) override;

    // Keeps at most 3 names; later ones are ignored.
    void addBankChainEntry(std::string name);
    // index 3 or more throws IndexOutOfBoundsException "max index is 2"; an index past the
    // chain appends.
    void setBankChainEntry(std::string name, int index);
    void addMode(std::string mode);
    void addType(std::string type);
    void addTypeWithSubtype(std::string type, std::string subtype);

    const std::vector<std::string>* getBankChain() const { return &bankChain; }
    const std::vector<std::vector<std::string>>* getTypes() const { return &types; }
    const std::vector<std::string>* getModes() const { return &modes; }

    // Traces the scalar values; returns the lists' lines.
    std::string toString() const;

private:
    std::vector<std::string> bankChain;
    std::vector<std::vector<std::string>> types;
    std::vector<std::string> modes;
};
