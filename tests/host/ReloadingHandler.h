// A host's component handler that answers every restart request, whatever its flags, by
// loading the plug-in's state again, as Qtractor does: on the host's UI thread it takes the
// state, sets it on the component and then on the controller, and rereads every value. Its
// guard only keeps a reload from running inside itself. It records every call as the test
// host's handler does.
#pragma once

#include "Vst3HostObjects.h"

#include <algorithm>
#include <cstddef>

class ReloadingHandler : public vst3host::ComponentHandler
{
public:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    // Reloads done (the host's UI thread only).
    int reloads = 0;

    Steinberg::tresult restartComponent(Steinberg::int32 flags) override
    {
        vst3host::ComponentHandler::restartComponent(flags);
        if (reloading || !component || !controller)
            return Steinberg::kResultOk;
        reloading = true;
        vst3host::MemoryStream stream;
        if (component->getState(&stream) == Steinberg::kResultOk)
        {
            stream.rewind();
            component->setState(&stream);
            stream.rewind();
            controller->setComponentState(&stream);
            for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Steinberg::Vst::ParameterInfo info{};
                if (controller->getParameterInfo(i, info) == Steinberg::kResultOk)
                    controller->getParamNormalized(info.id);
            }
            ++reloads;
        }
        reloading = false;
        return Steinberg::kResultOk;
    }

    // Restart requests from the first on (by their order) that carry one of the flags.
    int restartsFrom(std::size_t first, Steinberg::int32 flags = ~0) const
    {
        const auto begin = restarts.begin() + std::ptrdiff_t(std::min(first, restarts.size()));
        return int(std::count_if(begin, restarts.end(), [&](Steinberg::int32 f) { return (f & flags) != 0; }));
    }

private:
    bool reloading = false;
};
