// One controller slot of an NKS controller page.
#include "ParameterAssignmetChunk.h"

#include "MsgPackForms.h"

void ParameterAssignmetChunk::append(std::string& out) const
{
    MsgPackForms::Writer(out).mapHeader(values.size());
    appendProperties(out);
}

int ParameterAssignmetChunk::write(std::stringstream& out)
{
    std::string bytes;
    append(bytes);
    return appendToStream(out, bytes);
}
