// The renderer's host path through a loaded VST 3 bundle.
#include "PluginRenderer.h"

#include "IIdleWork.h"
#include "Renderer.h"
#include "Vst3Host.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

using namespace vst3host;

namespace
{
// One note event of the render, placed by its sample frame counted from the start of the notes'
// time.
struct Timed
{
    // The order of these values is the order of events at the same frame, because timeEvents()
    // sorts by them.
    enum Kind
    {
        kRelease,
        kStart,
        kPolyPressure
    };
    long long frame;
    Kind kind;
    int key;
    int value; // a start's velocity, a pressure's value
    int channel;
};

// The notes and the polyphonic aftertouch among the messages, as events in time.
std::vector<Timed> timeEvents(const std::vector<NoteEvent>& notes, const std::vector<ChannelMessage>& messages,
                              int rate)
{
    std::vector<Timed> events;
    for (const NoteEvent& e : notes)
    {
        // Both ends are rounded from their time in seconds, so the error of one does not add to
        // the other. At 48000, a start of 0.25 and a length of 0.30 give frames 12000 and 26400.
        const auto on = static_cast<long long>(std::llround(e.start * rate));
        const auto off = static_cast<long long>(std::llround((e.start + e.length) * rate));
        events.push_back({on, Timed::kStart, e.note, e.velocity, e.channel});
        // The release comes at least one frame after the start. At the same frame it would sort
        // before its own start, and the note would be left sounding.
        events.push_back({std::max(off, on + 1), Timed::kRelease, e.note, 0, e.channel});
    }
    for (const ChannelMessage& m : messages)
        if (m.kind == ChannelMessage::kPolyPressure)
            events.push_back({std::llround(m.seconds * rate), Timed::kPolyPressure, m.number, m.value, m.channel});
    // Releases before starts at the same frame, so a repeated key starts again, and the
    // pressure of a key after its start.
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.kind < b.kind;
    });
    return events;
}

// The instrument a render plays: the bundle's first audio module class; null with the reason
// in error when there is none.
const ClassEntry* instrumentIn(const Module& module, const std::string& bundle, std::string& error)
{
    if (!module.ok())
    {
        error = "cannot load plug-in \"" + bundle + "\": " + module.error();
        return nullptr;
    }
    const ClassEntry* entry = module.firstAudioModule();
    if (!entry)
        error = "\"" + bundle + "\" holds no audio module class";
    return entry;
}

// What the controller lists: every parameter id, and the Program parameter's (flagged
// kIsProgramChange) with its step count.
struct ListedParameters
{
    // Used to refuse a caller's change of a parameter the plug-in does not list.
    std::unordered_set<ParamID> ids;
    bool hasProgram = false;
    ParamID program = 0;
    // The step count is one less than the number of programs; 0 means the parameter is continuous.
    int32 programSteps = 0;
};

ListedParameters listParameters(IEditController& controller)
{
    ListedParameters listed;
    const int32 count = controller.getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info{};
        // A parameter the controller does not describe is left out of the list. If several are
        // flagged for program changes, the first one is used.
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        listed.ids.insert(info.id);
        if ((info.flags & ParameterInfo::kIsProgramChange) != 0 && !listed.hasProgram)
        {
            listed.hasProgram = true;
            listed.program = info.id;
            listed.programSteps = info.stepCount;
        }
    }
    return listed;
}

// A channel message as the parameter change a VST 3 host makes of it; false when the plug-in
// has no parameter for it.
bool asParameterChange(const ChannelMessage& m, const ListedParameters& listed, IMidiMapping* mapping,
                       ParameterChange& change)
{
    change.seconds = m.seconds;
    if (m.kind == ChannelMessage::kProgram)
    {
        // A program past the last one is dropped, not clamped. With 15 steps, program 15 becomes
        // 15 / 15 = 1.0 and program 16 has no place; without steps the divisor is 127.
        if (!listed.hasProgram || (listed.programSteps > 0 && m.value > listed.programSteps))
            return false;
        change.id = listed.program;
        change.value = m.value / static_cast<double>(listed.programSteps > 0 ? listed.programSteps : 127);
        return true;
    }
    // Everything but a program change needs the plug-in's own mapping from controllers to
    // parameters.
    if (!mapping)
        return false;
    CtrlNumber number = static_cast<CtrlNumber>(m.number);
    double value = m.value / 127.0;
    if (m.kind == ChannelMessage::kChannelPressure)
        number = kAfterTouch;
    else if (m.kind == ChannelMessage::kPitchBend)
    {
        number = kPitchBend;
        // Pitch bend has 14 bits, so its middle, 8192, comes to just above 0.5.
        value = m.value / 16383.0;
    }
    ParamID id = 0;
    if (mapping->getMidiControllerAssignment(0, static_cast<int16>(m.channel), number, id) != kResultTrue)
        return false;
    change.id = id;
    change.value = value;
    return true;
}
} // namespace

std::vector<char> presetTextAsState(const std::string& text)
{
    // The length goes in front as four bytes, the lowest first: 300 characters give 2C 01 00 00
    // and then the text.
    const auto length = static_cast<std::uint32_t>(text.size());
    // Little-endian length, then the text.
    std::vector<char> state(4 + text.size());
    for (int i = 0; i < 4; ++i)
        state[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    std::copy(text.begin(), text.end(), state.begin() + 4);
    return state;
}

PluginRenderResult renderThroughPlugin(const std::vector<NoteEvent>& notes, const PluginRenderSettings& settings)
{
    PluginRenderResult result;
    // The module is declared before the plug-in made from it, so it is destroyed after it. entry
    // also comes from the module.
    Module module(settings.bundle);
    const ClassEntry* entry = instrumentIn(module, settings.bundle, result.error);
    if (!entry)
        return result;
    result.name = entry->name;
    result.vendor = entry->vendor.empty() ? module.getFactoryInfo().vendor : entry->vendor;
    Plugin plugin(module, *entry);
    if (!plugin.ok())
    {
        result.error = "cannot create \"" + entry->name + "\": " + plugin.error();
        return result;
    }
    PluginSetup setup;
    setup.sampleRate = settings.sampleRate;
    setup.maxBlock = settings.blockSize;
    setup.processMode = Steinberg::Vst::kOffline;
    // The order is load, create, set up, then state; each step returns with its own message when
    // it fails. The parameters are listed only after the state is in.
    if (plugin.prepare(setup) != Steinberg::kResultOk)
    {
        result.error = "\"" + entry->name + "\" refuses 32-bit offline processing at this rate";
        return result;
    }
    if (!settings.state.empty() && plugin.setState(settings.state) != Steinberg::kResultOk)
    {
        result.error = "\"" + entry->name + "\" refuses the state";
        return result;
    }
    // What the host hands over besides the notes: changes of the ids the plug-in lists (and
    // the unlisted ones the caller vouches for), and the MIDI file's channel messages.
    std::vector<ParameterChange> changes = settings.unlistedParameters;
    // Without a controller there is no list to check the caller's parameters against, and no
    // message can be turned into a change, so those other than polyphonic pressure count as
    // dropped.
    if (IEditController* controller = plugin.getController())
    {
        const ListedParameters listed = listParameters(*controller);
        for (const ParameterChange& c : settings.parameters)
            if (listed.ids.count(c.id) == 0)
            {
                result.error = "\"" + entry->name + "\" has no parameter " + std::to_string(c.id);
                return result;
            }
        IMidiMapping* mapping = nullptr;
        // A successful query hands over a reference, which is released after the messages are
        // done.
        if (controller->queryInterface(IMidiMapping::iid.data, reinterpret_cast<void**>(&mapping)) != kResultOk)
            mapping = nullptr;
        for (const ChannelMessage& m : settings.messages)
        {
            // Polyphonic pressure travels with the notes through timeEvents() and has its own
            // count.
            if (m.kind == ChannelMessage::kPolyPressure)
                continue;
            ParameterChange change{};
            if (asParameterChange(m, listed, mapping, change))
            {
                changes.push_back(change);
                ++result.messagesPassed;
            }
            else
                ++result.messagesDropped;
        }
        if (mapping)
            mapping->release();
    }
    else
        result.messagesDropped = static_cast<std::size_t>(
            std::count_if(settings.messages.begin(), settings.messages.end(),
                          [](const ChannelMessage& m) { return m.kind != ChannelMessage::kPolyPressure; }));
    // The caller's listed parameters go in last, and the stable sort below keeps them after the
    // other changes of the same time.
    changes.insert(changes.end(), settings.parameters.begin(), settings.parameters.end());

    // An optional interface: a plug-in without it renders the same way, just without idle ticks.
    Zorvanex::IIdleWork* idle = nullptr;
    if (plugin.getComponent()->queryInterface(Zorvanex::IIdleWork::iid.data, reinterpret_cast<void**>(&idle)) !=
        Steinberg::kResultOk)
        idle = nullptr;

    const std::vector<Timed> events = timeEvents(notes, settings.messages, settings.sampleRate);
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ParameterChange& a, const ParameterChange& b) { return a.seconds < b.seconds; });
    const std::size_t frames = renderFrames(notes, settings);
    // With a sink the blocks are handed on as they come, so the whole take is never held in
    // memory.
    if (!settings.sink)
    {
        result.left.assign(frames, 0.0f);
        result.right.assign(frames, 0.0f);
    }

    // A reference to the plug-in's own context, so the positions set for each block below are
    // written straight into it.
    Steinberg::Vst::ProcessContext& context = plugin.context;
    context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid |
                    Steinberg::Vst::ProcessContext::kTimeSigValid |
                    Steinberg::Vst::ProcessContext::kProjectTimeMusicValid |
                    Steinberg::Vst::ProcessContext::kBarPositionValid | Steinberg::Vst::ProcessContext::kContTimeValid;
    context.tempo = settings.tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.sampleRate = settings.sampleRate;

    // Both cursors only move forward, which is why the events and the changes have to be sorted by
    // time first.
    std::size_t nextEvent = 0;
    std::size_t nextChange = 0;
    std::unordered_map<ParamID, int> pointsKept;
    // Sized for all the changes, since a single block may hold every one of them.
    std::vector<bool> keep(changes.size());
    std::chrono::steady_clock::duration busy{};
    // As a host that compensates the plug-in's latency: the render runs that much longer and
    // its first samples, which come before the notes' time, are left out.
    std::size_t latency = 0;
    for (std::size_t at = 0; at < frames + latency; at += static_cast<std::size_t>(settings.blockSize))
    {
        // The last block is cut to what is left. With 1000 frames, blocks of 512 and a latency of
        // 100, the blocks are 512, 512 and 76.
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(settings.blockSize), frames + latency - at));
        const auto blockEnd = static_cast<long long>(at) + n;
        while (nextEvent < events.size() && events[nextEvent].frame < blockEnd)
        {
            const Timed& e = events[nextEvent++];
            // Offsets count from the start of the block: frame 12000 falls in the block at 11776
            // and gets the offset 224.
            const auto offset = static_cast<Steinberg::int32>(std::max(0LL, e.frame - static_cast<long long>(at)));
            const auto key = static_cast<Steinberg::int16>(e.key);
            const auto channel = static_cast<Steinberg::int16>(e.channel);
            if (e.kind == Timed::kStart)
                plugin.events.noteOn(offset, key, e.value / 127.0f, channel);
            else if (e.kind == Timed::kRelease)
                plugin.events.noteOff(offset, key, channel);
            else
            {
                plugin.events.polyPressure(offset, key, e.value / 127.0f, channel);
                ++result.polyPressureEvents;
            }
        }
        // A queue holds so many points a block: the last ones of a denser stretch are kept, so
        // the value each parameter ends the block with is the file's.
        const std::size_t firstChange = nextChange;
        // Rounded just as the frame is further down, so a change taken into this block also lands
        // inside it.
        while (nextChange < changes.size() &&
               std::llround(changes[nextChange].seconds * settings.sampleRate) < blockEnd)
            ++nextChange;
        pointsKept.clear();
        // Runs backwards from the last change of the block, counting for each parameter on its
        // own, so it is the earliest points of a crowded parameter that are dropped. keep is
        // indexed from firstChange.
        for (std::size_t c = nextChange; c-- > firstChange;)
            keep[c - firstChange] = pointsKept[changes[c].id]++ < ParamValueQueue::kMaxPoints;
        // Forwards again, so that the points are added in order of time.
        for (std::size_t c = firstChange; c < nextChange; ++c)
        {
            if (!keep[c - firstChange])
                continue;
            const long long frame = std::llround(changes[c].seconds * settings.sampleRate);
            plugin.inputChanges.add(changes[c].id,
                                    static_cast<Steinberg::int32>(std::max(0LL, frame - static_cast<long long>(at))),
                                    changes[c].value);
        }
        // Musical time at the block's start, from the one fixed tempo. At 48000 and 120 quarters a
        // minute, frame 120000 is 2.5 s or 5 quarters, and its bar of four began at quarter 4.
        const double quarters = static_cast<double>(at) / settings.sampleRate * settings.tempo / 60.0;
        context.projectTimeSamples = static_cast<Steinberg::int64>(at);
        context.continousTimeSamples = static_cast<Steinberg::int64>(at);
        context.projectTimeMusic = quarters;
        context.barPositionMusic = std::floor(quarters / 4.0) * 4.0;

        // Only the processing call is timed; preparing events and handing the audio on do not
        // count towards renderSeconds.
        const auto began = std::chrono::steady_clock::now();
        const Steinberg::tresult processed = plugin.process(n);
        busy += std::chrono::steady_clock::now() - began;
        if (processed != Steinberg::kResultOk)
        {
            result.error = "\"" + entry->name + "\" failed to process a block";
            break;
        }
        // Asked again after each block, as the loop's bound and the next block's size both depend
        // on it.
        latency = plugin.getProcessor()->getLatencySamples();
        result.error = keepCompensated(settings.sink, result.left, result.right, frames, at, n, latency,
                                       plugin.output(0), plugin.output(1));
        // A message from here ends the render, as a failed block does.
        if (!result.error.empty())
            break;
        // The idle timer runs on rendered time: one tick every 50 ms of audio.
        if (idle)
            idle->idle(static_cast<Steinberg::uint64>((at + static_cast<std::size_t>(n)) * 1000 /
                                                      static_cast<std::size_t>(settings.sampleRate)));
    }
    // A render that broke off comes through here too, so the reference is given back either way.
    if (idle)
        idle->release();
    result.renderSeconds = std::chrono::duration<double>(busy).count();
    // The state is asked for only after a render without an error, so the first message is never
    // overwritten.
    if (result.error.empty() && settings.saveState && plugin.getState(result.savedState) != Steinberg::kResultOk)
        result.error = "\"" + entry->name + "\" gives no state";
    return result;
}

std::size_t renderFrames(const std::vector<NoteEvent>& notes, const PluginRenderSettings& settings)
{
    // A length above 0 is used as it is and may cut notes off. Otherwise notes ending at 3.5 s
    // with a tail of 2 s give 5.5 s, or 264000 frames at 48000. A part of a frame is rounded up.
    const double seconds =
        settings.lengthSeconds > 0.0 ? settings.lengthSeconds : NoteList::endOf(notes) + settings.tailSeconds;
    return static_cast<std::size_t>(std::ceil(seconds * settings.sampleRate));
}

std::string instrumentName(const std::string& bundle, std::string& error)
{
    const Module module(bundle);
    const ClassEntry* entry = instrumentIn(module, bundle, error);
    // The name is copied into the returned string before the module goes away. An empty string
    // means that error holds the reason.
    return entry ? entry->name : std::string();
}

unsigned zelquorinMultiCoreParameterId()
{
    // Looked up once, on the first call, and kept. The id is 100000 plus the parameter's index, so
    // index 7 gives 100007; 0 says that there is no such parameter.
    static const unsigned id = [] {
        Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
        man.initialize();
        const int index = man.findParameterIndex("VCC", "MuCore");
        return index >= 0 ? 100000u + static_cast<unsigned>(index) : 0u;
    }();
    return id;
}
