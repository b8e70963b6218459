// Receives the values the engine changed itself (MIDI assignments, program changes, preset
// loads, modules), so a host adapter can tell its host. The parameter manager holds one
// listener and calls it on the audio thread at the end of every block, once per watched
// parameter whose value changed since it was last reported; the listener must not block.
#pragma once

class QZ_ParameterChangeListener
{
public:
    virtual ~QZ_ParameterChangeListener() = default;
    // index: the internal ParamID; value: the plain value.
    virtual void parameterChanged(int index, float value) = 0; // audio thread
};
