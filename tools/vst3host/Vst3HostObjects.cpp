// The objects a VST 3 host hands to a plug-in: context, streams, events, changes.
#include "Vst3HostObjects.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>

namespace vst3host
{

// Hands out the run loop given to offerRunLoop as a second interface, though this object does not
// implement it. All other requests, a null obj included, go to the base class, which rejects null
// and answers for its own interface.
tresult HostApplication::queryInterface(const TUID iid, void** obj)
{
    if (obj && runLoop && Linux::IRunLoop::iid.matches(iid))
    {
        // The caller receives a counted reference, as with any successful queryInterface, and is
        // expected to release it.
        runLoop->addRef();
        *obj = runLoop;
        return kResultOk;
    }
    return HostObject<IHostApplication>::queryInterface(iid, obj);
}

tresult HostApplication::getName(String128 out)
{
    if (!out)
        return kInvalidArgument;
    copyToString16(out, 128, name.c_str());
    return kResultOk;
}

// Makes no objects for the plug-in. Clearing obj first keeps a caller that ignores the result from
// using a stale pointer.
tresult HostApplication::createInstance(TUID, TUID, void** obj)
{
    if (obj)
        *obj = nullptr;
    return kNotImplemented;
}

// Copies from the current position and advances it. Reaching the end is no error: with 10 bytes
// held and position 8, a request for 4 yields 2, and the next one yields 0, both with kResultOk.
// Callers must therefore look at numBytesRead.
tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    // The subtraction is unsigned, so it relies on position never exceeding data.size(); write and
    // seek grow the data to keep that true.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(numBytes), data.size() - position);
    if (readChunk > 0)
        n = std::min<std::size_t>(n, static_cast<std::size_t>(readChunk));
    if (n > 0)
        std::memcpy(buffer, data.data() + position, n);
    position += n;
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

// Overwrites in place and grows the data only for what reaches past the end: 4 bytes written at
// position 8 of 10 replace two and make the size 12.
tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    const auto* bytes = static_cast<const char*>(buffer);
    if (position + static_cast<std::size_t>(numBytes) > data.size())
        data.resize(position + static_cast<std::size_t>(numBytes));
    std::memcpy(data.data() + position, bytes, static_cast<std::size_t>(numBytes));
    position += static_cast<std::size_t>(numBytes);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    // A mode other than current or end counts from the start.
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(data.size());
    const int64 target = base + pos;
    // A refused seek leaves the position where it was.
    if (target < 0)
        return kInvalidArgument;
    position = static_cast<std::size_t>(target);
    // Seeking past the end fills the gap with zero bytes, which keeps position within the data for
    // the next read.
    if (position > data.size())
        data.resize(position);
    if (result)
        *result = target;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = static_cast<int64>(position);
    return kResultOk;
}

tresult EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= static_cast<int32>(events.size()))
        return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e)
{
    // A full list refuses the event instead of growing, because push_back would then allocate
    // during a block. clear() keeps the capacity, so the room is there again for the next block.
    if (events.size() >= events.capacity())
        return kResultFalse;
    events.push_back(e);
    return kResultOk;
}

void EventList::noteOn(int32 offset, int16 pitch, float velocity, int16 channel, float tuning)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.tuning = tuning;
    // In VST 3 a noteId of -1 means that the host assigns no id, so the plug-in matches note-offs
    // by channel and pitch.
    e.noteOn.noteId = -1;
    // The result is dropped: when the list is full, the event is left out without notice. The
    // other helpers below do the same.
    addEvent(e);
}

void EventList::legacyMidi(int32 offset, uint8 controlNumber, int8 value, int8 channel, int8 value2)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.controlNumber = controlNumber;
    e.midiCCOut.channel = channel;
    e.midiCCOut.value = value;
    e.midiCCOut.value2 = value2;
    addEvent(e);
}

void EventList::noteOff(int32 offset, int16 pitch, int16 channel, float tuning)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.tuning = tuning;
    e.noteOff.noteId = -1;
    addEvent(e);
}

void EventList::polyPressure(int32 offset, int16 pitch, float pressure, int16 channel)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kPolyPressureEvent;
    e.polyPressure.channel = channel;
    e.polyPressure.pitch = pitch;
    e.polyPressure.pressure = pressure;
    e.polyPressure.noteId = -1;
    addEvent(e);
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    sampleOffset = offsets[index];
    value = values[index];
    return kResultOk;
}

// Appends in call order without sorting by offset. After kMaxPoints points it returns kResultFalse
// and leaves index untouched.
tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    if (count >= kMaxPoints)
        return kResultFalse;
    offsets[count] = sampleOffset;
    values[count] = value;
    index = count++;
    return kResultOk;
}

ParameterChanges::~ParameterChanges()
{
    // The queues live in raw bytes that the unique_ptr frees without running destructors. The
    // bound is made, not used, since clear() leaves constructed queues behind.
    for (int32 i = 0; i < made; ++i)
        queue(i).~ParamValueQueue();
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    // Slots from used up to made hold constructed queues with points of earlier blocks, so the
    // bound must be used.
    if (index < 0 || index >= used)
        return nullptr;
    return &queue(index);
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // An id already present gets its existing queue back, so there is at most one queue per
    // parameter in a block.
    for (int32 i = 0; i < used; ++i)
        if (queue(i).getParameterId() == id)
        {
            index = i;
            return &queue(i);
        }
    if (used >= capacity)
        return nullptr;
    // Constructs a queue only when used reaches a slot never filled before. If one block used 3
    // queues and the next needs 4, the first three are reset and only the fourth is constructed.
    // The room never moves, so returned pointers stay valid until destruction.
    if (used == made)
        new (room[static_cast<std::size_t>(made++)].bytes) ParamValueQueue();
    index = used;
    queue(used).reset(id);
    return &queue(used++);
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value)
{
    int32 index = 0;
    if (IParamValueQueue* queue = addParameterData(id, index))
    {
        int32 point = 0;
        queue->addPoint(offset, value, point);
    }
}

bool ParameterChanges::lastValue(ParamID id, ParamValue& value, int32* offset) const
{
    for (int32 i = 0; i < used; ++i)
    {
        ParamValueQueue& found = queue(i);
        if (found.getParameterId() != id || found.getPointCount() == 0)
            continue;
        int32 at = 0;
        // Last means last added, which is the latest offset only if points were added in time
        // order.
        found.getPoint(found.getPointCount() - 1, at, value);
        if (offset)
            *offset = at;
        return true;
    }
    return false;
}

// fetch_add gives each call its own slot, so threads calling at once never write the same entry.
// The counter runs on past kMaxCalls while the log stops there, and callCount() clamps it.
void ComponentHandler::record(char kind, int32 value)
{
    const int index = calls.fetch_add(1);
    if (index < kMaxCalls)
        log[static_cast<std::size_t>(index)] = Call{kind, value, std::this_thread::get_id()};
}

int ComponentHandler::callsOffThread(std::thread::id thread) const
{
    int off = 0;
    for (int i = 0; i < callCount(); ++i)
        off += call(i).thread != thread ? 1 : 0;
    return off;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value)
{
    record('p', static_cast<int32>(id));
    edits.emplace_back(id, value);
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags)
{
    record('r', flags);
    restarts.push_back(flags);
    return kResultOk;
}

tresult ComponentHandler::beginEdit(ParamID id)
{
    record('b', static_cast<int32>(id));
    gestures.push_back("begin " + std::to_string(id));
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id)
{
    record('e', static_cast<int32>(id));
    gestures.push_back("end " + std::to_string(id));
    return kResultOk;
}

namespace
{
// The steady clock ignores changes to the system time. Its starting point is arbitrary, so only
// differences between two readings mean anything.
uint64 nowMilliseconds()
{
    return uint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}
} // namespace

// The casts matter: the two bases lie at different addresses, and the caller needs the one whose
// interface it asked for. FUnknown is answered through IPlugFrame, so it gives the same pointer
// each time.
tresult PlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (FUnknown::iid.matches(iid) || IPlugFrame::iid.matches(iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (runLoopOffered && Linux::IRunLoop::iid.matches(iid))
        *obj = static_cast<Linux::IRunLoop*>(this);
    if (!*obj)
        return kNoInterface;
    addRef();
    return kResultOk;
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (!view || !newSize)
        return kInvalidArgument;
    // Recorded before the view is called, so the request is kept even if onSize refuses it.
    resizes.push_back(*newSize);
    // A host that grants the size tells the view.
    return view->onSize(newSize);
}

tresult PlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    handlers.push_back({handler, fd});
    return kResultOk;
}

tresult PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto before = handlers.size();
    // Drops every entry of this handler, whatever its descriptor; the change in size tells whether
    // there was one.
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [&](const Handler& h) { return h.handler == handler; }),
                   handlers.end());
    return handlers.size() != before ? kResultOk : kInvalidArgument;
}

tresult PlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // An interval of zero would be due on every pass of the loop.
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    timers.push_back({handler, milliseconds, nowMilliseconds() + milliseconds});
    return kResultOk;
}

tresult PlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; }),
                 timers.end());
    return timers.size() != before ? kResultOk : kInvalidArgument;
}

// Each pass waits for descriptors, calls their handlers, then fires due timers. It makes at least
// one pass, so runFor(0) polls once without waiting.
void PlugFrame::runFor(unsigned milliseconds)
{
    const uint64 end = nowMilliseconds() + milliseconds;
    for (;;)
    {
        // Copies: a handler may unregister itself.
        std::vector<Handler> watched = handlers;
        std::vector<pollfd> fds;
        for (const Handler& h : watched)
            fds.push_back({h.fd, POLLIN, 0});
        const uint64 now = nowMilliseconds();
        const uint64 left = now < end ? end - now : 0;
        // Waits 5 ms at most, so that timers are checked regularly even when no descriptor becomes
        // readable. With no descriptors the call is a plain sleep.
        poll(fds.data(), nfds_t(fds.size()), int(left < 5 ? left : 5));
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN)
            {
                ++eventCalls;
                watched[i].handler->onFDIsSet(watched[i].fd);
            }
        const uint64 after = nowMilliseconds();
        std::vector<Linux::ITimerHandler*> due;
        for (Timer& t : timers)
            if (t.due <= after)
            {
                // Counted from now, not from the old due time, so missed ticks are not made up: a
                // 10 ms timer due at 100 but seen at 135 fires once and is next due at 145.
                t.due = after + t.interval;
                due.push_back(t.handler);
            }
        // Handlers are called from a separate list because they may register or unregister timers,
        // which would invalidate a loop over timers itself. The search skips those unregistered by
        // an earlier handler in this pass.
        for (Linux::ITimerHandler* handler : due)
            if (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; }))
            {
                ++timerFires;
                handler->onTimer();
            }
        // Uses the time taken before the timers ran, so timer handlers that overrun the end are
        // followed by one more pass.
        if (after >= end)
            break;
    }
}

int PlugFrame::fireTimers()
{
    const uint64 now = nowMilliseconds();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : timers)
    {
        // Rearming every timer makes a later runFor wait a full interval before firing it again.
        t.due = now + t.interval;
        due.push_back(t.handler);
    }
    int fired = 0;
    // A handler may unregister itself or another one.
    for (Linux::ITimerHandler* handler : due)
        if (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; }))
        {
            ++timerFires;
            ++fired;
            handler->onTimer();
        }
    return fired;
}

} // namespace vst3host
