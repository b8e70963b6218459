// The renderer's host path through a loaded VST 3 bundle.
#include "PluginRenderer.h"

#include "IIdleWork.h"
#include "Vst3Host.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace vst3host;

namespace
{
struct Timed
{
    long long frame;
    int key;
    int velocity; // 0: release
};

std::vector<Timed> timeNotes(const std::vector<NoteEvent>& notes, int rate)
{
    std::vector<Timed> events;
    for (const NoteEvent& e : notes)
    {
        const auto on = static_cast<long long>(std::llround(e.start * rate));
        const auto off = static_cast<long long>(std::llround((e.start + e.length) * rate));
        events.push_back({on, e.note, e.velocity});
        events.push_back({std::max(off, on + 1), e.note, 0});
    }
    // Releases before starts at the same frame, so a repeated key starts again.
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
        return a.frame != b.frame ? a.frame < b.frame : (a.velocity == 0 && b.velocity != 0);
    });
    return events;
}
} // namespace

std::vector<char> presetTextAsState(const std::string& text)
{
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
    Module module(settings.bundle);
    if (!module.ok())
    {
        result.error = "cannot load plug-in \"" + settings.bundle + "\": " + module.error();
        return result;
    }
    const ClassEntry* entry = module.firstAudioModule();
    if (!entry)
    {
        result.error = "\"" + settings.bundle + "\" holds no audio module class";
        return result;
    }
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
    Zorvanex::IIdleWork* idle = nullptr;
    if (plugin.getComponent()->queryInterface(Zorvanex::IIdleWork::iid.data, reinterpret_cast<void**>(&idle)) !=
        Steinberg::kResultOk)
        idle = nullptr;

    const std::vector<Timed> events = timeNotes(notes, settings.sampleRate);
    std::vector<ParameterChange> changes = settings.parameters;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ParameterChange& a, const ParameterChange& b) { return a.seconds < b.seconds; });
    const double seconds =
        settings.lengthSeconds > 0.0 ? settings.lengthSeconds : NoteList::endOf(notes) + settings.tailSeconds;
    const auto frames = static_cast<std::size_t>(std::ceil(seconds * settings.sampleRate));
    result.left.assign(frames, 0.0f);
    result.right.assign(frames, 0.0f);

    Steinberg::Vst::ProcessContext& context = plugin.context;
    context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid |
                    Steinberg::Vst::ProcessContext::kTimeSigValid |
                    Steinberg::Vst::ProcessContext::kProjectTimeMusicValid |
                    Steinberg::Vst::ProcessContext::kBarPositionValid | Steinberg::Vst::ProcessContext::kContTimeValid;
    context.tempo = settings.tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.sampleRate = settings.sampleRate;

    std::size_t nextEvent = 0;
    std::size_t nextChange = 0;
    std::chrono::steady_clock::duration busy{};
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(settings.blockSize))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(settings.blockSize), frames - at));
        const auto blockEnd = static_cast<long long>(at) + n;
        while (nextEvent < events.size() && events[nextEvent].frame < blockEnd)
        {
            const Timed& e = events[nextEvent++];
            const auto offset = static_cast<Steinberg::int32>(std::max(0LL, e.frame - static_cast<long long>(at)));
            if (e.velocity > 0)
                plugin.events.noteOn(offset, static_cast<Steinberg::int16>(e.key), e.velocity / 127.0f);
            else
                plugin.events.noteOff(offset, static_cast<Steinberg::int16>(e.key));
        }
        while (nextChange < changes.size() &&
               std::llround(changes[nextChange].seconds * settings.sampleRate) < blockEnd)
        {
            const ParameterChange& c = changes[nextChange++];
            const long long frame = std::llround(c.seconds * settings.sampleRate);
            plugin.inputChanges.add(c.id, static_cast<Steinberg::int32>(std::max(0LL, frame - static_cast<long long>(at))),
                                    c.value);
        }
        const double quarters = static_cast<double>(at) / settings.sampleRate * settings.tempo / 60.0;
        context.projectTimeSamples = static_cast<Steinberg::int64>(at);
        context.continousTimeSamples = static_cast<Steinberg::int64>(at);
        context.projectTimeMusic = quarters;
        context.barPositionMusic = std::floor(quarters / 4.0) * 4.0;

        const auto began = std::chrono::steady_clock::now();
        const Steinberg::tresult processed = plugin.process(n);
        busy += std::chrono::steady_clock::now() - began;
        if (processed != Steinberg::kResultOk)
        {
            result.error = "\"" + entry->name + "\" failed to process a block";
            break;
        }
        std::copy_n(plugin.output(0), n, result.left.data() + at);
        std::copy_n(plugin.output(1), n, result.right.data() + at);
        // The idle timer runs on rendered time: one tick every 50 ms of audio.
        if (idle)
            idle->idle(static_cast<Steinberg::uint64>((at + static_cast<std::size_t>(n)) * 1000 /
                                                      static_cast<std::size_t>(settings.sampleRate)));
    }
    if (idle)
        idle->release();
    result.renderSeconds = std::chrono::duration<double>(busy).count();
    if (result.error.empty() && settings.saveState && plugin.getState(result.savedState) != Steinberg::kResultOk)
        result.error = "\"" + entry->name + "\" gives no state";
    return result;
}

unsigned zelquorinMultiCoreParameterId()
{
    static const unsigned id = [] {
        Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
        man.initialize();
        const int index = man.findParameterIndex("VCC", "MuCore");
        return index >= 0 ? 100000u + static_cast<unsigned>(index) : 0u;
    }();
    return id;
}
