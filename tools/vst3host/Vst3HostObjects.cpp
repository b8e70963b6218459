#include "Vst3HostObjects.h"

#include <algorithm>
#include <cstring>

namespace vst3host
{

tresult HostApplication::getName(String128 out)
{
    if (!out)
        return kInvalidArgument;
    copyToString16(out, 128, name.c_str());
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj)
{
    if (obj)
        *obj = nullptr;
    return kNotImplemented;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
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
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(data.size());
    const int64 target = base + pos;
    if (target < 0)
        return kInvalidArgument;
    position = static_cast<std::size_t>(target);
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
    e.noteOn.noteId = -1;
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

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    if (count >= kMaxPoints)
        return kResultFalse;
    offsets[count] = sampleOffset;
    values[count] = value;
    index = count++;
    return kResultOk;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= used)
        return nullptr;
    return &queues[static_cast<std::size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < used; ++i)
        if (queues[static_cast<std::size_t>(i)].getParameterId() == id)
        {
            index = i;
            return &queues[static_cast<std::size_t>(i)];
        }
    if (used >= static_cast<int32>(queues.size()))
        return nullptr;
    index = used;
    queues[static_cast<std::size_t>(used)].reset(id);
    return &queues[static_cast<std::size_t>(used++)];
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
        auto& queue = const_cast<ParamValueQueue&>(queues[static_cast<std::size_t>(i)]);
        if (queue.getParameterId() != id || queue.getPointCount() == 0)
            continue;
        int32 at = 0;
        queue.getPoint(queue.getPointCount() - 1, at, value);
        if (offset)
            *offset = at;
        return true;
    }
    return false;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value)
{
    edits.emplace_back(id, value);
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags)
{
    restarts.push_back(flags);
    return kResultOk;
}

} // namespace vst3host
