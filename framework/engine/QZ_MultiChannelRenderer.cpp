#include "QZ_AudioMan.h"

#include <cstring>

void QZ_MultiChannelRenderer::setMode(int inMode)
{
    mode = inMode;
    std::memset(groupSizes, 0, sizeof groupSizes);
    switch (inMode)
    {
    case 0: groupSizes[0] = 2; break;
    case 1: groupSizes[0] = groupSizes[1] = 2; break;
    case 2: groupSizes[0] = 8; break;
    case 3:
        groupSizes[0] = 2;
        for (int g = 1; g < 16; ++g)
            groupSizes[g] = 1;
        break;
    case 4:
        for (int g = 0; g < 16; ++g)
            groupSizes[g] = 1;
        break;
    default: break;
    }
}

void QZ_MultiChannelRenderer::resetChannelMatrix()
{
    std::memset(inLatency, 0, sizeof inLatency);
    std::memset(outLatency, 0, sizeof outLatency);
    inLatencyCounter = 0;
    outLatencyCounter = 16;
    gain = -1.0f;
}
