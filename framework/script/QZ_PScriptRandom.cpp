// The process-wide random generator of the scripts.
#include "QZ_PScriptRandom.h"

std::atomic<std::uint32_t> QZ_PScriptRandom::state{0};
std::atomic<std::uint32_t> QZ_PScriptRandom::step{0};
