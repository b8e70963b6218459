// The lower layer, including the upper one it links.
#include "LowThing.h"

#include "HighThing.h"

int lowThing()
{
    return highThing() + 1;
}
