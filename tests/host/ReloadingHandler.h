// Component handlers of hosts that answer every restart request, whatever its flags, by
// loading the plug-in's state again, guarded only against doing so inside themselves; they
// record every call as the test host's handler does.
// - ReloadingHandler: on the host's UI thread it takes the state, sets it on the component and,
//   from the start again, on the controller, and rereads every value; inside the restart call,
//   or (later) at the host's next tick, as hosts that queue the work for their loop do.
// - QtractorHandler: what Qtractor 1.6.2 does. The controller gets the component's stream
//   where the component left it (at its end); the host keeps a cache of the automatable
//   values, a stepped one truncated to a whole number, and every value that differs from the
//   cache after a reload is written back twice: into the processor's next block and through
//   setParamNormalized. So the current program (stepped, k/127) is written back after every
//   reload. A program it chooses for a track comes from its MIDI thread the same two ways.
// - ArdourHandler: what Ardour 7 does. It holds its own lock (not recursive) across a preset's
//   load (setState, setComponentState, then every value reread) and a program it chooses
//   (setParamNormalized of the program, also queued for the next block), and takes it again in
//   restartComponent to reread every value. A call of the plug-in into the handler while the
//   lock is held would hang Ardour for good: the handler counts it instead.
#pragma once

#include "Vst3HostObjects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class ReloadingHandler : public vst3host::ComponentHandler
{
public:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    // Reloads done (the host's UI thread only).
    int reloads = 0;
    // Reloads at the host's next tick rather than inside the restart call.
    bool later = false;

    // Tests own either kind through this class.
    virtual ~ReloadingHandler() = default;

    Steinberg::tresult restartComponent(Steinberg::int32 flags) override
    {
        vst3host::ComponentHandler::restartComponent(flags);
        if (later)
            reloadDue = true;
        else
            reload();
        return Steinberg::kResultOk;
    }
    // The host's loop ticked (its UI thread).
    void tick()
    {
        if (!reloadDue)
            return;
        reloadDue = false;
        reload();
    }

    // The host's writes for the next block, handed over by the thread that processes.
    virtual void beforeBlock(vst3host::ParameterChanges&) {}

    // Restart requests from the first on (by their order) that carry one of the flags.
    int restartsFrom(std::size_t first, Steinberg::int32 flags = ~0) const
    {
        const auto begin = restarts.begin() + std::ptrdiff_t(std::min(first, restarts.size()));
        return int(std::count_if(begin, restarts.end(), [&](Steinberg::int32 f) { return (f & flags) != 0; }));
    }

protected:
    void reload()
    {
        if (reloading || !component || !controller)
            return;
        reloading = true;
        vst3host::MemoryStream stream;
        if (component->getState(&stream) == Steinberg::kResultOk)
        {
            stream.rewind();
            component->setState(&stream);
            setControllerState(stream);
            rereadValues();
            ++reloads;
        }
        reloading = false;
    }
    virtual void setControllerState(vst3host::MemoryStream& stream)
    {
        stream.rewind();
        controller->setComponentState(&stream);
    }
    virtual void rereadValues()
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == Steinberg::kResultOk)
                controller->getParamNormalized(info.id);
        }
    }

private:
    bool reloading = false;
    bool reloadDue = false;
};

class QtractorHandler : public ReloadingHandler
{
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    // The host's parameter form by id (automatable, not read-only parameters).
    std::map<ParamID, ParamValue> cache;
    std::map<ParamID, Steinberg::int32> steps;

    // The form as the host builds it when it adds the plug-in: every value read, none written.
    void takeValues()
    {
        forEachFormParameter([&](const Steinberg::Vst::ParameterInfo& info) {
            steps[info.id] = info.stepCount;
            cache[info.id] = kept(info.id, controller->getParamNormalized(info.id));
        });
    }
    // The program chosen for the track (Qtractor's MIDI thread; any thread).
    void selectProgram(int program)
    {
        const ParamValue value = program / 127.0;
        queueForBlock(kProgramId, value);
        controller->setParamNormalized(kProgramId, value);
    }
    // A session opened: its state set on the component, then on the controller from the same
    // stream, and no value read afterwards (the host's UI thread, outside any restart).
    void openSession(const std::vector<char>& bytes)
    {
        vst3host::MemoryStream stream(bytes);
        component->setState(&stream);
        controller->setComponentState(&stream);
    }
    // Its parameter form shown (the host's UI thread): every value's text, of the value cached.
    void showForm()
    {
        forEachFormParameter([&](const Steinberg::Vst::ParameterInfo& info) {
            Steinberg::Vst::String128 text{};
            controller->getParamStringByValue(info.id, cache[info.id], text);
        });
    }
    void beforeBlock(vst3host::ParameterChanges& changes) override
    {
        const std::lock_guard<std::mutex> lock(writesLock);
        for (const auto& [id, value] : writes)
            changes.add(id, 0, value);
        writes.clear();
    }
    static constexpr ParamID kProgramId = 400001;

protected:
    void setControllerState(vst3host::MemoryStream& stream) override { controller->setComponentState(&stream); }
    void rereadValues() override
    {
        forEachFormParameter([&](const Steinberg::Vst::ParameterInfo& info) {
            const ParamValue value = controller->getParamNormalized(info.id);
            steps[info.id] = info.stepCount;
            if (const auto cached = cache.find(info.id); cached != cache.end() && cached->second == value)
                return;
            cache[info.id] = kept(info.id, value);
            queueForBlock(info.id, value);
            controller->setParamNormalized(info.id, value);
        });
    }

private:
    template <typename Visit>
    void forEachFormParameter(Visit&& visit)
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != Steinberg::kResultOk)
                continue;
            if ((info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) == 0 ||
                (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
                continue;
            visit(info);
        }
    }
    ParamValue kept(ParamID id, ParamValue value) const
    {
        const auto step = steps.find(id);
        return step != steps.end() && step->second > 1 ? std::trunc(value) : value;
    }
    void queueForBlock(ParamID id, ParamValue value)
    {
        const std::lock_guard<std::mutex> lock(writesLock);
        writes.emplace_back(id, value);
    }

    std::mutex writesLock;
    std::vector<std::pair<ParamID, ParamValue>> writes;
};

class ArdourHandler : public ReloadingHandler
{
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    static constexpr ParamID kProgramId = 400001;

    // Calls the plug-in made into the handler while the host held its lock.
    int callsInsideTheLock = 0;

    Steinberg::tresult restartComponent(Steinberg::int32 flags) override
    {
        vst3host::ComponentHandler::restartComponent(flags);
        if (!take())
            return Steinberg::kResultOk;
        if (flags & Steinberg::Vst::kParamValuesChanged)
            rereadValues();
        locked = false;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult beginEdit(ParamID id) override
    {
        check();
        return vst3host::ComponentHandler::beginEdit(id);
    }
    Steinberg::tresult performEdit(ParamID id, ParamValue value) override
    {
        check();
        return vst3host::ComponentHandler::performEdit(id, value);
    }
    Steinberg::tresult endEdit(ParamID id) override
    {
        check();
        return vst3host::ComponentHandler::endEdit(id);
    }

    // A preset chosen in the plug-in window's preset box or the strip's Presets menu.
    void loadPreset(const std::vector<char>& bytes)
    {
        holding([&] {
            vst3host::MemoryStream stream(bytes);
            component->setState(&stream);
            stream.rewind();
            controller->setComponentState(&stream);
            rereadValues();
        });
    }
    // A program chosen from Ardour's menu: for the next block, and on the controller.
    void setProgram(int program)
    {
        holding([&] {
            const ParamValue value = program / 127.0;
            {
                const std::lock_guard<std::mutex> lock(writesLock);
                writes.emplace_back(kProgramId, value);
            }
            controller->setParamNormalized(kProgramId, value);
        });
    }
    // Any other host work on the plug-in done under the lock.
    template <typename Work>
    void holding(Work&& work)
    {
        locked = true;
        work();
        locked = false;
    }
    void beforeBlock(vst3host::ParameterChanges& changes) override
    {
        const std::lock_guard<std::mutex> lock(writesLock);
        for (const auto& [id, value] : writes)
            changes.add(id, 0, value);
        writes.clear();
    }
    // The values the host shows, as its shadow data holds them.
    std::map<ParamID, ParamValue> shadow;

protected:
    void rereadValues() override
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == Steinberg::kResultOk)
                shadow[info.id] = controller->getParamNormalized(info.id);
        }
    }

private:
    bool take()
    {
        if (locked)
        {
            ++callsInsideTheLock;
            return false;
        }
        locked = true;
        return true;
    }
    void check()
    {
        if (locked)
            ++callsInsideTheLock;
    }
    bool locked = false;
    std::mutex writesLock;
    std::vector<std::pair<ParamID, ParamValue>> writes;
};
