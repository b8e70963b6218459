// The lower layer, reaching up into a folder of the upper one that has no source.
#include "LowThing.h"

#include "HighShared.h"

int lowThing()
{
    return kHighShared;
}
