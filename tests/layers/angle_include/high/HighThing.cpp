// The upper layer: it may include the lower one, in either form.
#include "HighThing.h"

#include <AngleThing.h>

int highThing()
{
    return angleThing() + 1;
}
