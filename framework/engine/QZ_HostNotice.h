// The type argument of QZ_AudioMan::notifyHost and of the host callback behind it: what the
// engine tells the host adapter, and what the value then carries. The adapters answer each in
// their host's terms (a parameter update, a restart, a latency change).
#pragma once

enum QZ_HostNotice : int
{
    kHostNewPage = 0,                // value: the page now shown
    kHostParameterChanged = 1,       // value: the parameter the engine changed itself
    kHostProgramChanged = 2,         // value 0: every parameter may have changed
    kHostLatencyChanged = 3,         // value: the latency in samples
    kHostKeyColourLevel = 4,         // value: a percentage for every key's colour (NKS hosts)
    kHostControllerMapChanged = 5,   // value 0: the NKS controller assignments changed
    kHostKeyStatesChanged = 7,       // value 0: keys went down or up (NKS hosts)
    kHostMidiAssignmentsChanged = 8, // value 0; sent also before initialisation
    // Sent by a render callback that reaches its adapter only through the manager (AAX),
    // holding the engine on the audio thread: before the block, and after it.
    kHostBlockStarts = 9, // value 0: values handed over from other threads go in now
    kHostBlockEnded = 10, // value 0: the engine's values may be published now
};
