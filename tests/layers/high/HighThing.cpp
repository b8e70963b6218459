// The upper layer of the layer check's own test tree: it may include the lower one.
#include "HighThing.h"

#include "LowThing.h"

int highThing()
{
    return lowThing() + 1;
}
