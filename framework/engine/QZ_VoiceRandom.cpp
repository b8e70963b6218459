// The per-voice random state MultiCore points a rendering thread at.
#include "QZ_ThreadRandom.h"

namespace QZ_ThreadRandom
{
namespace
{
// Initial-exec keeps the pointer in the static TLS block: no allocation at a thread's first
// use inside the loaded plug-in library.
thread_local VoiceState* tVoice __attribute__((tls_model("initial-exec"))) = nullptr;
} // namespace

VoiceState makeVoiceState(int slot)
{
    VoiceState state{};
    state.seedA = 5687865 ^ (0x5EED0000 + slot);
    state.seedB = 65107134 + slot;
    return state;
}

void setVoice(VoiceState* state)
{
    tVoice = state;
}

VoiceState* voice()
{
    return tVoice;
}
} // namespace QZ_ThreadRandom
