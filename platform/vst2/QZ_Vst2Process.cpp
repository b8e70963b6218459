// The host process as a VST 2 adapter sees it.
#include "QZ_Vst2Process.h"

#include <unistd.h>

namespace Vst2
{
int hostExecutablePath(char* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
    {
        out[0] = '\0';
        return 0;
    }
    int length = static_cast<int>(n);
    if (length > capacity - 1)
        length = capacity - 1;
    for (int i = 0; i < length; ++i)
        out[i] = path[i];
    out[length] = '\0';
    return length;
}
} // namespace Vst2
