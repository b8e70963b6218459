/*
 * Finds a host's traits by the name it reports. The context is asked for IHostApplication, the
 * name it gives is compared with a fixed table, and a copy of the matching entry is returned. A
 * null context, a missing interface, a failed name call or an unlisted name all end in the default
 * traits.
 */
#include "QZ_VST3_HostTraits.h"

#include <cstddef>

namespace
{
const QZ_VST3_HostTraits kKnownHosts[] = {
    {"qtractorVst3PluginHost", true,
     "Qtractor: it holds no lock across its calls and its handler guards re-entry, but it offers "
     "a run loop only through the editor's frame and rereads values only in restartComponent, so "
     "with the editor closed a request left for a tick would never reach it"},
};

bool sameName(const Steinberg::Vst::String128 wide, const char* ascii)
{
    std::size_t i = 0;
    for (; ascii[i] && i < 127; ++i)
        if (wide[i] != static_cast<Steinberg::char16>(static_cast<unsigned char>(ascii[i])))
            return false;
    // Both must end at the same place, so a longer name that merely begins with a listed one does
    // not match.
    return ascii[i] == 0 && wide[i] == 0;
}
} // namespace

QZ_VST3_HostTraits QZ_VST3_HostTraits::named(const Steinberg::Vst::String128 name)
{
    for (const QZ_VST3_HostTraits& host : kKnownHosts)
        if (sameName(name, host.name))
            return host;
    return {};
}

QZ_VST3_HostTraits QZ_VST3_HostTraits::of(Steinberg::FUnknown* hostContext)
{
    void* found = nullptr;
    if (!hostContext ||
        hostContext->queryInterface(Steinberg::Vst::IHostApplication::iid.data, &found) != Steinberg::kResultOk ||
        !found)
        return {};
    auto* application = static_cast<Steinberg::Vst::IHostApplication*>(found);
    Steinberg::Vst::String128 name = {};
    const bool named = application->getName(name) == Steinberg::kResultOk;
    // Gives back the reference queryInterface added; name is already a local copy.
    application->release();
    name[127] = 0;
    return named ? QZ_VST3_HostTraits::named(name) : QZ_VST3_HostTraits{};
}
