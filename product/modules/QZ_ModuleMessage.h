// The numbers of the messages the product's sound modules send through the audio manager's
// object host (the framework's are engine/QZ_EngineMessage.h). The values are the design's.
#pragma once

namespace QZ_ModuleMessage
{
enum Type : int
{
    kLfoCycleStarted = 68, // an LFO's cycle began (wrap, bar restart or sync); value: voice, -1 global
    kLfoHalfCycle = 69,    // an LFO passed half its cycle; value: voice
};
} // namespace QZ_ModuleMessage
