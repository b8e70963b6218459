// The per-voice random state MultiCore points a job's process state at.
#include "QZ_VoiceRandom.h"

namespace QZ_VoiceRandom
{
VoiceState makeVoiceState(int slot)
{
    VoiceState state{};
    state.seedA = 5687865 ^ (0x5EED0000 + slot);
    state.seedB = 65107134 + slot;
    return state;
}
} // namespace QZ_VoiceRandom
