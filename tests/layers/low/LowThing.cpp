// The lower layer of the layer check's own test tree, with one include that runs up.
#include "LowThing.h"

#include "HighThing.h"

int lowThing()
{
    return 1;
}
