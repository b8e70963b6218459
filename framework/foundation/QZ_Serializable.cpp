// The byte-stream interface's shared part: the serialised size.
#include "QZ_Serializable.h"

#include <sstream>

int QZ_Serializable::getSerializedSize()
{
    std::ostringstream scratch;
    serialize(scratch);
    return static_cast<int>(scratch.str().size());
}
