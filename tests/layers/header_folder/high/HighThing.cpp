// The upper layer: it may include the lower one and its own shared header.
#include "HighThing.h"

#include "HighShared.h"
#include "LowThing.h"

int highThing()
{
    return lowThing() + kHighShared;
}
