// The lower layer, reaching up with an include in angle brackets.
#include "AngleThing.h"

#include <HighThing.h>

int angleThing()
{
    return 1;
}
