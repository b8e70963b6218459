// The NKS plug-in information chunk.
#include "PluginInfoChunk.h"

#include "MsgPackForms.h"

// Sets the magic value at construction, so validate finds it without further calls, and writes the
// set properties as one map.
PluginInfoChunk::PluginInfoChunk() : MsgPackChunk(&PluginInfoChunkProperty::VST_MAGIC)
{
    setIntValue(&PluginInfoChunkProperty::VST_MAGIC, kVstMagic);
}

int PluginInfoChunk::write(std::stringstream& out)
{
    std::string bytes;
    MsgPackForms::Writer(bytes).mapHeader(values.size());
    appendProperties(bytes);
    return appendToStream(out, bytes);
}
