// An accessor that reads and writes one value of an object path ("Load Obj", "Store Obj"
// instructions). The keyword resolvers derive the parameter, module and global properties
// from it; the base reads 0 and ignores writes. Preset-loading thread only.
#pragma once

#include "QZM_ObjectAccessor.h"

class QZM_ObjectProperty : public QZM_ObjectAccessor
{
public:
    virtual int getInt() { return 0; }
    virtual float getFloat() { return 0.0f; }
    virtual void setInt(int) {}
    virtual void setFloat(float) {}
};
