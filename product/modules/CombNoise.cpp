// The per-thread white-noise state of the sound modules.
#include "CombNoise.h"

#include "QZ_ThreadRandom.h"

#include <new>

namespace
{
// Initial-exec keeps the state in the static TLS block, so a thread's first draw inside the
// loaded plug-in library does not allocate.
thread_local CombNoise tNoise __attribute__((tls_model("initial-exec")));
} // namespace

CombNoise& CombNoise::forThisThread()
{
    // A voice MultiCore renders draws from its slot's words, whichever thread runs it.
    if (QZ_ThreadRandom::VoiceState* voice = QZ_ThreadRandom::voice())
    {
        if (!voice->noiseBuilt)
        {
            ::new (voice->noise) CombNoise();
            voice->noiseBuilt = true;
        }
        return *std::launder(reinterpret_cast<CombNoise*>(voice->noise));
    }
    return tNoise;
}

static_assert(sizeof(CombNoise) <= sizeof(QZ_ThreadRandom::VoiceState::noise) &&
              alignof(CombNoise) <= alignof(QZ_ThreadRandom::VoiceState));
