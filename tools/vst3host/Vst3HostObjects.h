// The objects a VST 3 host hands to a plug-in: its application context, a byte stream for
// states, the block's event list and parameter changes, and a component handler that
// records what the plug-in asks of the host. Owned by the host on its stack or in its
// plug-in record; their reference counts never delete them (the host outlives every use).
// Lists have fixed capacities reserved up front, so filling them per block allocates nothing.
#pragma once

#include "IEditController.h"
#include "IPlugView.h"
#include "IPluginFactory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace vst3host
{

using namespace Steinberg;
using namespace Steinberg::Vst;

// FUnknown for host objects: answers its own interface and FUnknown; counts but never deletes.
template <class Interface>
class HostObject : public Interface
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (FUnknown::iid.matches(iid) || Interface::iid.matches(iid))
        {
            addRef();
            *obj = static_cast<Interface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }

private:
    std::atomic<uint32> refs{1};
};

// The host's context. Hosts that run plug-ins without editors may offer their run loop here
// (offerRunLoop, before the plug-in is initialised); by default it offers none.
class HostApplication : public HostObject<IHostApplication>
{
public:
    explicit HostApplication(std::string name = "zq_vst3host") : name(std::move(name)) {}
    tresult queryInterface(const TUID iid, void** obj) override;
    tresult getName(String128 out) override;
    tresult createInstance(TUID, TUID, void** obj) override;

    // The loop is not owned; null offers none.
    void offerRunLoop(Linux::IRunLoop* loop) { runLoop = loop; }

private:
    std::string name;
    Linux::IRunLoop* runLoop = nullptr;
};

class MemoryStream : public HostObject<IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<char> bytes) : data(std::move(bytes)) {}

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;

    const std::vector<char>& bytes() const { return data; }
    void rewind() { position = 0; }
    // Reads deliver at most this many bytes per call (tests of readers that must loop).
    void setReadChunk(int32 bytes) { readChunk = bytes; }

private:
    std::vector<char> data;
    std::size_t position = 0;
    int32 readChunk = 0;
};

class EventList : public HostObject<IEventList>
{
public:
    explicit EventList(int capacity = 512) { events.reserve(static_cast<std::size_t>(capacity)); }
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Event& e) override;
    tresult addEvent(Event& e) override;

    void clear() { events.clear(); }
    void noteOn(int32 offset, int16 pitch, float velocity, int16 channel = 0, float tuning = 0.0f);
    void noteOff(int32 offset, int16 pitch, int16 channel = 0, float tuning = 0.0f);
    void polyPressure(int32 offset, int16 pitch, float pressure, int16 channel = 0);
    // A MIDI message as JUCE's hosts hand over what no mapping takes: controlNumber 130 is a
    // program change, 128 channel pressure, 129 pitch bend.
    void legacyMidi(int32 offset, uint8 controlNumber, int8 value, int8 channel = 0, int8 value2 = 0);

private:
    std::vector<Event> events;
};

class ParamValueQueue : public HostObject<IParamValueQueue>
{
public:
    static constexpr int kMaxPoints = 64;
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return count; }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

    void reset(ParamID newId)
    {
        id = newId;
        count = 0;
    }

private:
    ParamID id = 0;
    int32 count = 0;
    int32 offsets[kMaxPoints] = {};
    ParamValue values[kMaxPoints] = {};
};

class ParameterChanges : public HostObject<IParameterChanges>
{
public:
    // Room for `capacity` queues is taken at once, but a queue is made only when first used:
    // making the host's objects touches no memory that no block needs.
    explicit ParameterChanges(int capacity = 2048)
        : room(new QueueRoom[static_cast<std::size_t>(capacity)]), capacity(capacity)
    {
    }
    ~ParameterChanges();
    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;
    int32 getParameterCount() override { return used; }
    IParamValueQueue* getParameterData(int32 index) override;
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

    void clear() { used = 0; }
    // Adds one point for the parameter (a queue of its own when it has none yet).
    void add(ParamID id, int32 offset, ParamValue value);
    // The last point's value of the parameter's queue; false without one.
    bool lastValue(ParamID id, ParamValue& value, int32* offset = nullptr) const;

private:
    struct QueueRoom
    {
        alignas(ParamValueQueue) unsigned char bytes[sizeof(ParamValueQueue)];
    };
    ParamValueQueue& queue(int32 index) const
    {
        return *std::launder(reinterpret_cast<ParamValueQueue*>(room[static_cast<std::size_t>(index)].bytes));
    }

    std::unique_ptr<QueueRoom[]> room;
    int32 capacity = 0;
    int32 made = 0; // queues constructed so far; clear keeps them for reuse
    int32 used = 0;
};

class ComponentHandler : public HostObject<IComponentHandler>
{
public:
    // Room reserved: the plug-in may call from its audio thread.
    ComponentHandler()
    {
        restarts.reserve(1024);
        edits.reserve(1024);
    }
    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue value) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(int32 flags) override;

    std::vector<int32> restarts;
    std::vector<std::pair<ParamID, ParamValue>> edits;
    // "begin <id>" and "end <id>" in order (GUI thread only).
    std::vector<std::string> gestures;

    // Every call with the thread it came from, in order; recorded lock-free from any thread
    // (read it once the plug-in's threads are done). Calls past the capacity are counted only.
    struct Call
    {
        char kind; // 'r' restartComponent, 'p' performEdit, 'b' beginEdit, 'e' endEdit
        int32 value; // the flags or the parameter id
        std::thread::id thread;
    };
    static constexpr int kMaxCalls = 4096;
    int callCount() const { return std::min(calls.load(), kMaxCalls); }
    const Call& call(int index) const { return log[static_cast<std::size_t>(index)]; }
    // How many calls came from another thread than the given one.
    int callsOffThread(std::thread::id thread) const;

private:
    void record(char kind, int32 value);
    std::array<Call, kMaxCalls> log{};
    std::atomic<int> calls{0};
};

// The frame a Linux host puts around an editor view, with its run loop: registered timers
// and file-descriptor handlers run when the host's loop runs (runFor). Records every resize
// request the view makes.
class PlugFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }

    tresult resizeView(IPlugView* view, ViewRect* newSize) override;

    tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult unregisterTimer(Linux::ITimerHandler* handler) override;

    // Runs the loop for that long: handlers of readable descriptors, then due timers.
    void runFor(unsigned milliseconds);
    // Fires every registered timer once, now, as the loop does when they fall due: for a host
    // whose ticks are counted rather than waited for. Returns how many fired.
    int fireTimers();
    // Whether the frame answers IRunLoop (hosts without one exist).
    void offerRunLoop(bool offer) { runLoopOffered = offer; }

    std::vector<ViewRect> resizes;
    int timerCount() const { return int(timers.size()); }
    int handlerCount() const { return int(handlers.size()); }
    int timerFires = 0;
    int eventCalls = 0;

private:
    struct Timer
    {
        Linux::ITimerHandler* handler;
        uint64 interval;
        uint64 due;
    };
    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    std::atomic<uint32> refs{1};
    bool runLoopOffered = true;
    std::vector<Timer> timers;
    std::vector<Handler> handlers;
};

} // namespace vst3host
