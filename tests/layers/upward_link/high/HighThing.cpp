// The upper layer.
#include "HighThing.h"

int highThing()
{
    return 1;
}
