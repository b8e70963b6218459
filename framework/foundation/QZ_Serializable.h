// Interface of objects written to and read from binary byte streams. The caller owns the
// stream; a stream and an object belong to the caller's thread.
#pragma once

#include <iosfwd>

class QZ_Serializable
{
public:
    virtual ~QZ_Serializable() = default;

    // Bytes that serialize writes, measured by serializing into a scratch string stream.
    virtual int getSerializedSize();
    virtual std::ostream& serialize(std::ostream& s) = 0;
    virtual void deserialize(std::istream& s) = 0;
};
