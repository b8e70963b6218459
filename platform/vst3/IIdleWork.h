// An extension interface of our own plug-ins, not part of VST 3: a headless host (the
// renderer) hands the plug-in's idle work to it between blocks, on the thread that
// initialised the plug-in, with the time it has rendered so far. Hosts that do not know it
// never ask for it; the editor's timer does the same work in hosts with a window.
#pragma once

#include "FUnknown.h"

namespace Zorvanex
{

class IIdleWork : public Steinberg::FUnknown
{
public:
    // renderedMilliseconds: the host's clock, counting from 0 at its first call.
    virtual Steinberg::tresult idle(Steinberg::uint64 renderedMilliseconds) = 0;

    static inline const Steinberg::FUID iid{0x5A6F7276, 0x1D2E4B90, 0x8A41C3E7, 0x49646C65};
};

} // namespace Zorvanex
