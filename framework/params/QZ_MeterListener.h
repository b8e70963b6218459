// Receives changed meter values from the parameter manager's meter polling (called on the
// audio thread after a block). The VST 3 processor installs itself after initialising the
// audio manager; the listener must outlive its registration.
#pragma once

class QZ_MeterListener
{
public:
    virtual ~QZ_MeterListener() = default;
    // audio thread
    virtual void parameterChanged(int paramID, float value) = 0;
};
