// One level of the compiler's scope stack.
#include "ExpScope.h"

bool ExpScope::enter()
{
    ++depth;
    return true;
}

bool ExpScope::leave()
{
    --depth;
    return depth > 0;
}
