// The host process as a VST 2 adapter sees it: the path of its executable (the process
// module's file name), for hosts that do not tell their product name. Any thread.
#pragma once

namespace Vst2
{
// The executable's path into out (capacity bytes with the terminator, cut when longer);
// returns its length, 0 when it cannot be found.
int hostExecutablePath(char* out, int capacity);
} // namespace Vst2
