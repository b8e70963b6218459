// What the VST 3 adapter must know of particular hosts, told apart by the name their context
// gives (IHostApplication::getName). Every host is taken to hold its own locks across its calls
// into the plug-in (Ardour does, and deadlocks on a call back from inside one): the handler is
// called only from the host's run loop. A host listed here is known to be otherwise.
#pragma once

#include "IPluginFactory.h"

struct QZ_VST3_HostTraits
{
    // The name the host gives; empty for a host not listed.
    const char* name = "";
    // The plug-in answers from inside the host's calls on its UI thread: what waits for the
    // host is handed over as such a call ends.
    bool answersInsideItsCalls = false;
    // Why the entry is there: traced when an instance starts in that host.
    const char* reason = "";

    // The entry for the host's context; the default traits for any host not listed.
    static QZ_VST3_HostTraits of(Steinberg::FUnknown* hostContext);
    // The entry for a host name (UTF-16, as getName gives it).
    static QZ_VST3_HostTraits named(const Steinberg::Vst::String128 name);
};
