// Following a shortcut: a symbolic link here.
#include "QZ_resolveLink.h"
#include "QZ_PlatformFiles.h"
#include "QZ_String.h"

#include <cstring>
#include <memory>

bool QZ_resolveLink(char* path, int capacity)
{
    if (!path || capacity <= 1)
        return false;
    constexpr int kTargetUnits = 4096;
    auto target = std::make_unique<char16_t[]>(kTargetUnits);
    const QZ_String link(path);
    if (!QZ_Platform::resolveSymbolicLink(link.chars(), target.get(), kTargetUnits))
        return false;
    const QZ_String resolved(target.get());
    auto narrow = std::make_unique<char[]>(capacity);
    if (resolved.copyToBuffer(narrow.get(), capacity - 1, 0) == 0)
        return false;
    // A target with characters outside the code page would name another entry.
    if (!(QZ_String(narrow.get()) == resolved))
        return false;
    std::memcpy(path, narrow.get(), std::strlen(narrow.get()) + 1);
    return true;
}
