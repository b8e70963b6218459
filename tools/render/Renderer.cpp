// The renderer's direct host part: notes, presets and blocks through the audio manager.
#include "Renderer.h"

#include "AAX_HostStub.h"
#include "QZ_AAX_EffectDescription.h"
#include "QZ_AAX_Parameters.h"
#include "QZ_DenormalGuard.h"
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VST_Edit.h"
#include "QZ_Vst2HostStub.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
// A plain function, because the VST 2 adapter takes a factory pointer and calls it to make the
// product itself. The constructor's static_cast to Zelquorin_AudioMan relies on this returning
// that type.
QZ_AudioMan* makeProduct(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}
} // namespace

// Both roads end with audioMan pointing at a running engine, so the latency query and the
// MultiCore switch work the same for either. A non-null effect is what later calls test to tell
// the VST 2 road from the direct one.
ZqHost::ZqHost(int sampleRate, int blockSize, bool multiCore, bool throughVst2) : rate(sampleRate), block(blockSize)
{
    if (throughVst2)
    {
        vst2Host = std::make_unique<QZ_Vst2HostStub>();
        vst2Host->productString = "zq_render";
        vst2Host->givesTime = false;
        // The adapter is kept only through its effect and its audio manager; the destructor closes
        // the effect.
        auto* adapter = new QZ_VST_Edit(QZ_Vst2HostStub::callback(), Zelquorin_AudioMan::kPluginID, &makeProduct);
        effect = adapter->getAeffect();
        audioMan = static_cast<Zelquorin_AudioMan*>(adapter->getAudioMan());
        pendingMidi.reserve(1024);
        // Rate and block size are set while the plug-in is still off, then effMainsChanged turns
        // it on, the order VST 2 hosts follow.
        QZ_Vst2HostStub::dispatch(effect, Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        QZ_Vst2HostStub::dispatch(effect, Vst2::effSetBlockSize, 0, block);
        QZ_Vst2HostStub::dispatch(effect, Vst2::effMainsChanged, 0, 1);
    }
    else
    {
        // On this road the host owns the engine; on the VST 2 road ownedAudioMan stays empty and
        // audioMan points into the adapter.
        ownedAudioMan = std::make_unique<Zelquorin_AudioMan>(Zelquorin_AudioMan::kPluginID);
        audioMan = ownedAudioMan.get();
        audioMan->setHostName("zq_render");
        audioMan->setHostAPI("command line");
        audioMan->initialize();
        QZ_ProcessState* state = audioMan->getProcessState();
        // The rate is held in five forms, as float, double and int and as two reciprocals, and
        // they have to agree. All are set before reset() so that it runs with the chosen rate.
        state->sampleRate = static_cast<float>(rate);
        state->sampleTime = 1.0f / static_cast<float>(rate);
        state->sampleRateD = rate;
        state->secondsPerSample = 1.0 / rate;
        state->sampleRateInt = rate;
        audioMan->reset();
    }
    // Hosts run process calls before playback starts; the first one applies the voice
    // settings made during initialisation, which would drop notes queued ahead of it.
    renderAhead();
    if (multiCore)
    {
        // A negative index means the parameter was not found; the switch is then skipped without
        // an error.
        const int index = audioMan->findParameterIndex("VCC", "MuCore");
        if (index >= 0)
            audioMan->setParameterValue(index, 1.0f, false);
        // The voice workers start on the idle timer's first tick after MultiCore is switched on.
        audioMan->onIdleTimer();
    }
}

// Only the VST 2 road needs an explicit close; on the direct road effect is null and ownedAudioMan
// frees the engine.
ZqHost::~ZqHost()
{
    if (effect)
        QZ_Vst2HostStub::close(effect);
}

// Call this before giving notes for playback: the blocks rendered ahead at the end take any queued
// notes with them, and their output is thrown away.
void ZqHost::loadPreset(const std::string& text)
{
    if (effect)
    {
        // A program chunk, as a VST 2 host restores a single program.
        std::vector<char> chunk(text.begin(), text.end());
        QZ_Vst2HostStub::dispatch(effect, Vst2::effSetChunk, 1, static_cast<std::intptr_t>(chunk.size()),
                                  chunk.data());
    }
    else
        audioMan->setStateInfo(text.data(), static_cast<int>(text.size()), 0);
    // As after initialisation: the first block applies the new voice settings.
    renderAhead();
}

void ZqHost::renderAhead()
{
    // 256 samples, whole chunks of the engine, in blocks of at most the host's size: playback
    // then starts at the same place of the engine's clock whatever the block size.
    constexpr int total = 256;
    // One buffer serves both channels: the left uses the first block samples, the right the
    // second. Nothing reads it afterwards.
    std::vector<float> scratch(static_cast<std::size_t>(2 * block));
    for (int done = 0; done < total; done += block)
    {
        // The last block is cut so the total is exactly 256: a block size of 100 gives 100, 100
        // and 56, and one of 512 gives a single block of 256. The block size must be positive or
        // the loop would not advance.
        const int n = std::min(block, total - done);
        render(scratch.data(), scratch.data() + block, n);
    }
}

int ZqHost::latency() const
{
    // Clamped at zero because renderNotes converts the result to an unsigned count, where a
    // negative value would turn into a huge one.
    return std::max(0, audioMan->getProcessDescription()->latency);
}

// Only queues the message; it reaches the plug-in at the next render call, so the offset counts
// from the start of that block.
void ZqHost::addMidi(unsigned char status, int key, int velocity, int offset)
{
    VstMidiEvent event;
    event.type = Vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = offset;
    event.midiData[0] = status;
    // MIDI data bytes have seven bits. The mask wraps rather than clamps: a key of 128 becomes 0.
    event.midiData[1] = static_cast<unsigned char>(key & 0x7F);
    event.midiData[2] = static_cast<unsigned char>(velocity & 0x7F);
    pendingMidi.push_back(event);
}

// The offset is in frames from the start of the next rendered block. The VST 2 road holds the note
// until that render; the direct road passes it to the engine at once.
void ZqHost::noteOn(int key, int velocity, int offset)
{
    if (effect)
        return addMidi(0x90, key, velocity, offset);
    // Note events carry the raw velocity 0..127, as the MIDI input delivers it.
    audioMan->handleMidiEvent(QZ_MidiEventType::kNote, 0, static_cast<float>(key), static_cast<float>(velocity), static_cast<unsigned>(offset));
}

void ZqHost::noteOff(int key, int offset)
{
    if (effect)
        return addMidi(0x80, key, 0, offset);
    // A release on the direct road is the same note event with velocity 0, where the VST 2 road
    // sends a note-off status.
    audioMan->handleMidiEvent(QZ_MidiEventType::kNote, 0, static_cast<float>(key), 0.0f, static_cast<unsigned>(offset));
}

// Both buffers must have room for the given number of frames.
void ZqHost::render(float* left, float* right, int frames)
{
    if (effect)
    {
        if (!pendingMidi.empty())
        {
            // The list holds pointers into pendingMidi, so that vector must not grow or be cleared
            // until the dispatch has returned.
            std::vector<VstEvent*> list;
            list.reserve(pendingMidi.size());
            for (VstMidiEvent& event : pendingMidi)
                list.push_back(&event);
            VstEvents events;
            events.numEvents = static_cast<std::int32_t>(list.size());
            events.events = list.data();
            QZ_Vst2HostStub::dispatch(effect, Vst2::effProcessEvents, 0, 0, &events);
            pendingMidi.clear();
        }
        float* outputs[2] = {left, right};
        effect->processReplacing(effect, nullptr, outputs, frames);
        vst2Host->clearCalls();
        return;
    }
    // Hosts render with flush-to-zero and denormals-are-zero, so decaying tails end in exact zeros.
    const QZ_Platform::DenormalGuard guard;
    // Driving the engine's block directly, this thread is the audio thread.
    const QZ_ThreadCheck::AudioScope audioThread;
    QZ_ProcessState* state = audioMan->getProcessState();
    // Length and output pointers are set on each call, since the caller may pass other buffers or
    // a shorter block. The engine is handed the caller's memory directly, with no copy in between.
    state->blockLength = frames;
    state->outputs[0] = left;
    state->outputs[1] = right;
    audioMan->process();
}

namespace
{
// One end of a note. Each note becomes two of these, so that starts and releases can be sorted
// into a single timeline.
struct Timed
{
    // Counted from the start of the take, not of a block.
    long long frame;
    int key;
    int velocity; // 0: release
};

QZ_AudioMan* makeAudioMan(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}

// The AAX road: the host stub describes the library, instantiates the stereo component and
// renders it block by block with the notes as MIDI packets on its input node.
void renderThroughAAX(const std::vector<Timed>& events, const RenderSettings& settings, std::size_t frames,
                      RenderResult& result)
{
    // Registered before the stub creates an instance, which needs it to make its audio manager.
    QZ_AAX_Parameters::setAudioManFactory(&makeAudioMan);
    AAX_HostStub host;
    if (host.describe(&GetEffectDescriptions) != kAAX_Success)
        throw std::runtime_error("the AAX description failed");
    AAX_HostStub::InstanceSettings instanceSettings;
    instanceSettings.sampleRate = static_cast<float>(settings.sampleRate);
    instanceSettings.maxBlock = settings.blockSize;
    std::unique_ptr<AAX_HostStub::Instance> instance = host.instantiate(0, 1, instanceSettings);
    if (!instance)
        throw std::runtime_error("the AAX instance failed: " + host.lastError());
    // A cast to a reference, so an effect of another type throws std::bad_cast instead of giving a
    // null pointer.
    auto& adapter = dynamic_cast<QZ_AAX_Parameters&>(instance->effect());
    AAX_HostStub::Instance* batch[] = {instance.get()};
    // 256 samples ahead of playback whatever the block size, as the direct road plays.
    auto renderAhead = [&] {
        for (int done = 0; done < 256; done += settings.blockSize)
            AAX_HostStub::render(batch, 1, std::min(settings.blockSize, 256 - done));
    };
    renderAhead();
    if (!settings.presetText.empty())
    {
        // The chunk is a 32-bit text length at the start, then the text from aaxChunkBytes(0), the
        // size of a chunk with no text. The zero fill covers whatever neither copy writes.
        std::vector<std::uint8_t> chunk(aaxChunkBytes(static_cast<std::uint32_t>(settings.presetText.size())), 0);
        const auto size = static_cast<std::int32_t>(settings.presetText.size());
        std::memcpy(chunk.data(), &size, sizeof size);
        std::memcpy(chunk.data() + aaxChunkBytes(0), settings.presetText.data(), settings.presetText.size());
        instance->writeChunk(QZ_AAX_Parameters::kChunkID, chunk);
        renderAhead();
    }
    if (settings.multiCore)
    {
        QZ_AudioMan& man = *adapter.getAudioMan();
        const int index = man.findParameterIndex("VCC", "MuCore");
        if (index >= 0)
            man.setParameterValue(index, 1.0f, false);
    }
    const auto began = std::chrono::steady_clock::now();
    QZ_AudioMan& man = *adapter.getAudioMan();
    std::size_t next = 0;
    std::size_t latency = 0;
    for (std::size_t at = 0; at < frames + latency; at += static_cast<std::size_t>(settings.blockSize))
    {
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(settings.blockSize), frames + latency - at));
        // next only moves forward, which relies on the events being sorted by frame. With at = 256
        // and n = 256, an event at frame 300 falls in this block and gets offset 44.
        while (next < events.size() && events[next].frame < static_cast<long long>(at) + n)
        {
            const Timed& e = events[next++];
            const auto offset = static_cast<std::uint32_t>(e.frame - static_cast<long long>(at));
            instance->queueMidi(offset, e.velocity > 0 ? 0x90 : 0x80, static_cast<std::uint8_t>(e.key),
                                static_cast<std::uint8_t>(e.velocity));
        }
        AAX_HostStub::render(batch, 1, n);
        // Read after the block, so the loop's bound and the trimming below use the latency the
        // plug-in reports by then.
        latency = static_cast<std::size_t>(std::max(0, man.getProcessDescription()->latency));
        result.error = keepCompensated(settings.sink, result.left, result.right, frames, at, n, latency,
                                       instance->output(0), instance->output(1));
        if (!result.error.empty())
            break;
        instance->clearPostedMidi();
    }
    result.renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}
} // namespace

RenderResult renderNotes(const std::vector<NoteEvent>& notes, const RenderSettings& settings)
{
    std::vector<Timed> events;
    for (const NoteEvent& e : notes)
    {
        // Start and end are each rounded from absolute time, so rounding errors do not add up
        // along the take. At 44100 Hz a start of 0.5 s is frame 22050.
        const auto on = static_cast<long long>(std::llround(e.start * settings.sampleRate));
        const auto off = static_cast<long long>(std::llround((e.start + e.length) * settings.sampleRate));
        events.push_back({on, e.note, e.velocity});
        // A release comes at least one frame after its start. Otherwise a very short note would
        // have both on one frame, and the sort below would put its release first, leaving the key
        // held.
        events.push_back({std::max(off, on + 1), e.note, 0});
    }
    // Releases before starts at the same frame, so a repeated key starts again.
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
        return a.frame != b.frame ? a.frame < b.frame : (a.velocity == 0 && b.velocity != 0);
    });

    const std::size_t frames = renderFrames(notes, settings);
    RenderResult result;
    if (settings.aax)
    {
        // With a sink the result's channels stay empty. Without one they must be sized up front,
        // because keepCompensated writes into them by index and does not grow them.
        if (!settings.sink)
        {
            result.left.assign(frames, 0.0f);
            result.right.assign(frames, 0.0f);
        }
        renderThroughAAX(events, settings, frames, result);
        return result;
    }
    // With a sink the blocks go there as they come; else into the whole take.
    if (!settings.sink)
    {
        result.left.assign(frames, 0.0f);
        result.right.assign(frames, 0.0f);
    }

    ZqHost host(settings.sampleRate, settings.blockSize, settings.multiCore, settings.throughVst2);
    if (!settings.presetText.empty())
        host.loadPreset(settings.presetText);
    // Timing starts once the host is built and the preset loaded. It covers the whole loop,
    // including the time spent in the sink.
    const auto began = std::chrono::steady_clock::now();
    std::size_t next = 0;
    // As a host that compensates the plug-in's latency: the render runs that much longer and
    // its first samples, which come before the notes' time, are left out.
    std::vector<float> left(static_cast<std::size_t>(settings.blockSize));
    std::vector<float> right(left.size());
    std::size_t latency = 0;
    for (std::size_t at = 0; at < frames + latency; at += static_cast<std::size_t>(settings.blockSize))
    {
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(settings.blockSize), frames + latency - at));
        while (next < events.size() && events[next].frame < static_cast<long long>(at) + n)
        {
            const Timed& e = events[next++];
            const int offset = static_cast<int>(e.frame - static_cast<long long>(at));
            if (e.velocity > 0)
                host.noteOn(e.key, e.velocity, offset);
            else
                host.noteOff(e.key, offset);
        }
        host.render(left.data(), right.data(), n);
        // Asked again after every block; the loop condition then extends the run by the latency,
        // so the end of the take is still rendered.
        latency = static_cast<std::size_t>(host.latency());
        result.error = keepCompensated(settings.sink, result.left, result.right, frames, at, n, latency, left.data(),
                                       right.data());
        if (!result.error.empty())
            break;
    }
    result.renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

std::size_t renderFrames(const std::vector<NoteEvent>& notes, const RenderSettings& settings)
{
    // Rounded up so that a fraction of a frame is kept: notes ending at 1 s with a 2 s tail make
    // 132300 frames at 44100 Hz.
    return static_cast<std::size_t>(std::ceil((NoteList::endOf(notes) + settings.tailSeconds) * settings.sampleRate));
}

// Returns an empty string when the block was kept or had nothing to keep, else the sink's error.
// Without a sink, left and right must already hold the given number of frames.
std::string keepCompensated(const BlockSink& sink, std::vector<float>& left, std::vector<float>& right,
                            std::size_t frames, std::size_t at, int n, std::size_t latency, const float* fromLeft,
                            const float* fromRight)
{
    // The block's frames at .. at + n - 1 are the take's from at - latency.
    const std::size_t first = at < latency ? latency - at : 0;
    const std::size_t block = static_cast<std::size_t>(n);
    // The first test catches a block wholly inside the latency, the second one wholly past the
    // end. Passing both also keeps the unsigned subtractions below from wrapping.
    if (first >= block || at + first - latency >= frames)
        return {};
    const std::size_t to = at + first - latency;
    const std::size_t count = std::min(block - first, frames - to);
    if (sink)
        return sink(fromLeft + first, fromRight + first, static_cast<int>(count));
    std::copy_n(fromLeft + first, count, left.data() + to);
    std::copy_n(fromRight + first, count, right.data() + to);
    return {};
}

Levels measureLevels(const std::vector<float>& left, const std::vector<float>& right)
{
    LevelMeter meter;
    // Channels of unequal length are measured over the shorter one.
    meter.add(left.data(), right.data(), std::min(left.size(), right.size()));
    return meter.levels();
}

// Can be called block by block: peak, sum and count carry over, so the pieces give the levels of
// the whole.
void LevelMeter::add(const float* left, const float* right, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i)
    {
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        // Squares are summed in double, since a float total would lose small samples in a long
        // take.
        sumOfSquares += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    }
    measured += frames;
}

Levels LevelMeter::levels() const
{
    Levels levels;
    levels.peak = peak;
    // Each frame adds two squares, hence the division by twice the frames: both channels steady at
    // 0.5 add 0.5 a frame, a mean of 0.25 and an RMS of 0.5. With nothing measured the result is 0
    // rather than a division by zero.
    levels.rms = measured ? static_cast<float>(std::sqrt(sumOfSquares / (2.0 * static_cast<double>(measured)))) : 0.0f;
    return levels;
}
