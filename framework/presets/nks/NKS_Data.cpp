// The content of one NKS preset file and its text form.
#include "NKS_Data.h"

#include "QZ_STD.h"

#include <cstring>
#include <utility>

// Gathers the content of one preset: the text setters pass straight through to the sound
// information, while the plug-in state bytes are kept here in a heap buffer. setPluginChunkData
// replaces that buffer together with its size, and the destructor frees it, so a pointer to it is
// valid only until the next set or the end of the object.
NKS_Data::~NKS_Data()
{
    delete[] pluginChunkData;
}

void NKS_Data::setSoundInfoString(MsgPackKeyValuePairDefinition* def, std::string value)
{
    soundInfo.setStringValue(def, std::move(value));
}

void NKS_Data::addBankChainEntry(std::string name)
{
    soundInfo.addBankChainEntry(std::move(name));
}

void NKS_Data::setBankChainEntry(std::string name, int index)
{
    soundInfo.setBankChainEntry(std::move(name), index);
}

void NKS_Data::addMode(std::string mode)
{
    soundInfo.addMode(std::move(mode));
}

void NKS_Data::addType(std::string type)
{
    soundInfo.addType(std::move(type));
}

void NKS_Data::addTypeWithSubtype(std::string type, std::string subtype)
{
    soundInfo.addTypeWithSubtype(std::move(type), std::move(subtype));
}

void NKS_Data::setPluginChunkData(const char* bytes, int size)
{
    // The fields are reset before the allocation below, so if that throws the object is left empty
    // and holds no freed pointer. The old buffer is gone by the time of the copy, so bytes must
    // not point into it.
    delete[] pluginChunkData;
    pluginChunkData = nullptr;
    pluginChunkSize = 0;
    if (size < 0 || (bytes == nullptr && size > 0))
    {
        QZ_STD::trace("Error! setPluginChunkData refused %d bytes\n", size);
        size = 0;
    }
    // The extra byte is for the NUL. With size 0 this still gives a one-byte buffer, so the
    // pointer is not null after a refused or empty input.
    auto* copy = new char[static_cast<std::size_t>(size) + 1];
    if (size > 0)
        std::memcpy(copy, bytes, static_cast<std::size_t>(size));
    copy[size] = 0;
    pluginChunkData = copy;
    pluginChunkSize = size;
}

std::string NKS_Data::toString() const
{
    return soundInfo.toString() + controllerAssignments.toString() + pluginInfo.toString();
}
