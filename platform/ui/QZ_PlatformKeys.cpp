// The keys a window reports and their view-manager codes.
#include "QZ_PlatformKeys.h"

#include "QZ_PlatformKeyTable.h"

namespace QZ_Platform
{
namespace
{
// Answers a key's codes and name by using its value as the row index, after checking the table's
// order at compile time.
constexpr bool tableInKeyOrder()
{
    for (std::size_t i = 0; i < std::size_t(Key::Count); ++i)
        if (std::size_t(kKeyTable[i].key) != i)
            return false;
    return true;
}
static_assert(tableInKeyOrder(), "rows are indexed by the key");

const KeyRow* rowOf(Key key)
{
    const int index = int(key);
    // A cast can put any int into a Key; out of range gives null, which the callers turn into 0 or
    // "?".
    if (index < 0 || index >= int(Key::Count))
        return nullptr;
    return &kKeyTable[index];
}
} // namespace

int frameworkKeyCode(Key key)
{
    const KeyRow* row = rowOf(key);
    return row ? row->frameworkCode : 0;
}

int virtualKeyCode(Key key)
{
    const KeyRow* row = rowOf(key);
    return row ? row->virtualKey : 0;
}

const char* keyName(Key key)
{
    const KeyRow* row = rowOf(key);
    return row ? row->name : "?";
}
} // namespace QZ_Platform
