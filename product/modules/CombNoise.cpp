#include "CombNoise.h"

namespace
{
// Initial-exec keeps the state in the static TLS block, so a thread's first draw inside the
// loaded plug-in library does not allocate.
thread_local CombNoise tNoise __attribute__((tls_model("initial-exec")));
} // namespace

CombNoise& CombNoise::forThisThread()
{
    return tNoise;
}
