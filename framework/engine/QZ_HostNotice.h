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
    kHostMidiAssignmentsChanged = 8, // value 0; sent also before initialisation
};
