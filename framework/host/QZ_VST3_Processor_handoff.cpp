// Values that reach the engine from outside the block: the host's setParamNormalized on its
// GUI thread and the values of blocks the engine could not render. They wait in one slot
// per parameter (the latest value wins) until the audio thread, holding the engine's lock,
// applies them at the start of its next block. The other way round, the audio thread
// publishes the values that changed after each block for getParamNormalized.
#include "QZ_VST3_Processor.h"

#include "QZ_AudioMan.h"
#include "QZ_Guarded.h"
#include "QZ_ParaMan.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VST3_utils.h"

#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kMidiSlots = 16 * kMidiControllersPerChannel;
} // namespace

int QZ_VST3_Processor::handOffSlot(ParamID id) const
{
    if (!audioMan)
        return -1;
    int channel = 0;
    int controller = 0;
    if (splitMidiId(id, channel, controller))
        return numEngineParameters + static_cast<int>(id - kMidiParameterBase);
    if (id == kProgramParameterId)
        return numEngineParameters + kMidiSlots;
    if (id == kBypassParameterId)
        return numEngineParameters + kMidiSlots + 1;
    const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id);
    return (record && record->ParamID >= 0 && record->ParamID < numEngineParameters) ? record->ParamID : -1;
}

ParamID QZ_VST3_Processor::handOffId(int slot) const
{
    if (slot < numEngineParameters)
    {
        const QZ_ParameterInfo* record = audioMan->getParameterInfo(slot, false);
        return ZavoParameter(*record).getInfo().id;
    }
    slot -= numEngineParameters;
    if (slot < kMidiSlots)
        return kMidiParameterBase + static_cast<ParamID>(slot);
    return slot == kMidiSlots ? kProgramParameterId : kBypassParameterId;
}

void QZ_VST3_Processor::queueForBlock(ParamID id, ParamValue value)
{
    const int slot = handOffSlot(id);
    if (slot < 0 || slot >= queuedSlots.size())
        return;
    queuedValues[slot].store(value, std::memory_order_relaxed);
    queuedSlots.markParameter(slot);
}

void QZ_VST3_Processor::applyQueuedChanges()
{
    queuedSlots.drainParameters(
        [&](int slot) { applyNormalized(handOffId(slot), queuedValues[slot].load(std::memory_order_relaxed)); });
    editedValues.take([&](int index, float plain) {
        audioMan->setParameterValue(index, plain, false);
        shownValues.taken(index);
    });
    // The editor's blocks, in the order it wrote them.
    for (unsigned taken = blockEditsTaken.load(std::memory_order_relaxed);
         taken != blockEditsWritten.load(std::memory_order_acquire); ++taken)
    {
        const BlockEdit& edit = blockEdits[taken % kBlockEdits];
        audioMan->setComplexParameter(edit.index, edit.data, edit.length);
        blockEditsTaken.store(taken + 1, std::memory_order_release);
    }
}

void QZ_VST3_Processor::editBlockInBlocks(int index, const void* data, int length)
{
    if (!audioMan)
        return;
    if (data && length >= 0 && length <= kBlockEditBytes && blocksRender())
    {
        const std::lock_guard<std::mutex> writer(blockEditWriter);
        const unsigned written = blockEditsWritten.load(std::memory_order_relaxed);
        if (written - blockEditsTaken.load(std::memory_order_acquire) < kBlockEdits)
        {
            BlockEdit& edit = blockEdits[written % kBlockEdits];
            edit.index = index;
            edit.length = length;
            std::memcpy(edit.data, data, static_cast<std::size_t>(length));
            blockEditsWritten.store(written + 1, std::memory_order_release);
            return;
        }
    }
    // Nothing renders (or the blocks have not taken the edits before): the engine at once.
    editEngine([&](QZ_AudioMan& man) { man.setComplexParameter(index, data, length); });
}

float QZ_VST3_Processor::editorPlain(int index, float plain) const
{
    // Integers and references read back as the engine will hold them: whole.
    const QZ_ParameterInfo* info = audioMan->getParameterInfo(index, false);
    const bool whole = info && (info->baseType() == k_integer || info->baseType() == k_reference);
    return whole ? std::floor(plain + 0.5f) : plain;
}

float QZ_VST3_Processor::hostPlain(const QZ_ParameterInfo& record, ParamValue value)
{
    return static_cast<float>(ZavoParameter(record).toPlain(value));
}

void QZ_VST3_Processor::editParameter(int index, float plain)
{
    if (!audioMan || index < 0 || index >= numEngineParameters)
        return;
    if (!active.load(std::memory_order_acquire))
    {
        // Nothing renders: the value reaches the engine at once.
        {
            boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
            applyQueuedChanges();
            audioMan->setParameterValue(index, plain, false);
        }
        audioMan->startWantedWorkers();
        return;
    }
    // Flagged before shown: a block's publication that sees the value sees its flag too.
    editedValues.set(index, plain);
    shownValues.set(index, editorPlain(index, plain));
}

void QZ_VST3_Processor::readEngine(const std::function<void()>& read)
{
    // The records change only where a host thread holds the engine and them: the blocks go on.
    const std::lock_guard<std::recursive_mutex> records(engineRecords);
    read();
}

QZ_VST3_Processor::EngineHold::EngineHold(QZ_VST3_Processor& o)
    : owner(o)
{
    owner.audioMan->getProcessLock().lock();
    try
    {
        owner.engineRecords.lock();
    }
    catch (...)
    {
        owner.audioMan->getProcessLock().unlock();
        throw;
    }
    audioThread.emplace(); // the engine is locked: this thread renders for it
}

QZ_VST3_Processor::EngineHold::~EngineHold()
{
    audioThread.reset();
    owner.engineRecords.unlock();
    owner.audioMan->getProcessLock().unlock();
}

std::int64_t QZ_VST3_Processor::steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool QZ_VST3_Processor::blocksRender() const
{
    // A host that stops calling process while active (or calls it on this very thread) gets
    // its work done at once; blocks count as coming for a while after the last one started.
    constexpr std::int64_t kBlocksGoneNanos = 100'000'000;
    if (!active.load(std::memory_order_acquire) ||
        lastBlockThread.load(std::memory_order_acquire) == std::this_thread::get_id())
        return false;
    const std::int64_t last = lastBlockNanos.load(std::memory_order_acquire);
    return last != 0 && steadyNanos() - last < kBlocksGoneNanos;
}

bool QZ_VST3_Processor::withEngine(const std::function<bool()>& work)
{
    if (!audioMan)
        return false;
    if (blocksRender())
    {
        // A block comes within milliseconds; a host that stops meanwhile leaves the work to
        // this thread.
        constexpr std::int64_t kWaitNanos = 250'000'000;
        const std::lock_guard<std::mutex> one(askingThread);
        askedWork = &work;
        askedPhase.store(kAsked, std::memory_order_release);
        const std::int64_t deadline = steadyNanos() + kWaitNanos;
        for (;;)
        {
            int phase = askedPhase.load(std::memory_order_acquire);
            if (phase == kRan)
            {
                askedPhase.store(kNoneAsked, std::memory_order_relaxed);
                askedWork = nullptr;
                if (askedResult)
                    return true;
                break;
            }
            if (phase == kAsked && (steadyNanos() > deadline || !blocksRender()) &&
                askedPhase.compare_exchange_strong(phase, kNoneAsked, std::memory_order_acq_rel))
            {
                askedWork = nullptr;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    const EngineHold hold(*this);
    applyQueuedChanges();
    // No block comes to end a program's fade: it loads first, as the blocks would have it.
    if (programFading.load(std::memory_order_relaxed))
        takeFadedProgram();
    work();
    return false;
}

void QZ_VST3_Processor::runAskedWork()
{
    QZ_ThreadCheck::assertAudioThread();
    int phase = kAsked;
    // While a program change fades the old sound out, the work waits for the program's load.
    if (programFading.load(std::memory_order_relaxed) || askedPhase.load(std::memory_order_acquire) != kAsked ||
        !askedPhase.compare_exchange_strong(phase, kRunning, std::memory_order_acq_rel))
        return;
    applyQueuedChanges();
    bool done = false;
    QZ_STD::guarded("QZ_VST3_Processor::runAskedWork", [&] { done = (*askedWork)(); });
    askedResult = done;
    askedPhase.store(kRan, std::memory_order_release);
}

QZ_VST3_Processor::EngineEdit::EngineEdit(QZ_VST3_Processor& o)
    : owner(o)
{
    // A throw below destroys the hold with the other members: the lock does not stay held.
    hold.emplace(owner);
    owner.applyQueuedChanges();
}

QZ_VST3_Processor::EngineEdit::~EngineEdit()
{
    // A preset sets many values: the GUI thread reads them at once, and the blocks and
    // meters as the edit left them (the editor's own work, so its thread takes the copy now).
    owner.mirrorEngineValues();
    hold.reset();
    owner.endEngineEdit();
}

void QZ_VST3_Processor::endEngineEdit()
{
    readings.take();
    QZ_STD::guarded("QZ_VST3_Processor::EngineEdit", [&] { audioMan->startWantedWorkers(); });
}

void QZ_VST3_Processor::mirrorEngineValues(bool changedOnly)
{
    auto read = [&](int index) { return audioMan->getParameterValue(index, false); };
    auto pending = [&](int index) { return queuedSlots.isParameterMarked(index) || editedValues.pending(index); };
    if (changedOnly && paraMan)
    {
        // After a block: only what may have changed since the last one.
        paraMan->visitChanged(QZ_ParaMan::kPublishReader,
                              [&](int index) { shownValues.publishOne(index, read(index), pending); });
    }
    else
    {
        if (paraMan)
            paraMan->visitChanged(QZ_ParaMan::kPublishReader, [](int) {});
        shownValues.publish(read, pending);
    }
    // Meters and blocks for the editor, then what the work marked for it.
    readings.publish(*audioMan, !changedOnly, guiChanges);
}

void QZ_VST3_Processor::showValue(ParamID id, ParamValue value)
{
    int channel = 0;
    int controller = 0;
    if (id == kProgramParameterId)
        currentProgram.store(toMidiValue(value), std::memory_order_relaxed);
    else if (splitMidiId(id, channel, controller))
        midiValues[midiSlot(controller)][channel].store(value, std::memory_order_relaxed);
    else if (const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id))
        shownValues.set(record->ParamID, hostPlain(*record, value));
}

float QZ_VST3_Processor::engineValue(int index) const
{
    // Without a running block the engine is the GUI thread's to read.
    if (!active.load(std::memory_order_acquire) || index < 0 || index >= numEngineParameters)
        return audioMan->getParameterValue(index, false);
    return shownValues.shown(index);
}

void QZ_VST3_Processor::skipBlock(ProcessData& data)
{
    QZ_ThreadCheck::assertAudioThread();
    audioMan->countSkippedBlock();
    if (!data.outputs)
        return;
    // Nothing was rendered: every channel the host handed over gets silence.
    for (int32 b = 0; b < data.numOutputs; ++b)
        fillUnrenderedOutputs(data.outputs[b], 0, data.numSamples);
}

tresult QZ_VST3_Processor::setActive(TBool state)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::setActive", kInternalError, [&]() -> tresult {
        if (audioMan)
        {
            {
                const EngineHold engine(*this);
                applyQueuedChanges();
                // A program that waited for its fade loads now: no block renders.
                if (programFading.load(std::memory_order_relaxed))
                    takeFadedProgram();
                fadeGain = 1.0f;
                audioMan->reset();
                mirrorEngineValues();
                // The blocks export states for other threads: the buffers are sized for this
                // sound before the first.
                std::vector<char> warm;
                exportState(warm, false);
            }
            // The editor reads the copy from now on (or the engine again, once nothing renders).
            readings.take();
            readings.setRendering(state != 0);
            audioMan->startWantedWorkers();
        }
        active.store(state != 0, std::memory_order_release);
        if (state)
            startIdleThread();
        else
            stopIdleThread();
        return AudioEffect::setActive(state);
    });
}

bool QZ_VST3_Processor::fadeOut()
{
    if (!blocksRender())
        return false;
    fadedOut.store(false, std::memory_order_relaxed);
    fadeWanted.store(true, std::memory_order_release);
    // The fade takes milliseconds of blocks; a host that stops meanwhile plays nothing anyway.
    constexpr std::int64_t kWaitNanos = 250'000'000;
    const std::int64_t deadline = steadyNanos() + kWaitNanos;
    while (!fadedOut.load(std::memory_order_acquire) && blocksRender() && steadyNanos() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
}

void QZ_VST3_Processor::fadeIn()
{
    fadeWanted.store(false, std::memory_order_release);
}

void QZ_VST3_Processor::applyFade(ProcessData& data)
{
    QZ_ThreadCheck::assertAudioThread();
    const bool out = fadeWanted.load(std::memory_order_acquire) || programFading.load(std::memory_order_relaxed);
    if (!out && fadeGain >= 1.0f)
        return;
    const int32 samples = std::max<int32>(data.numSamples, 0);
    const float step = out ? -fadeStep : fadeStep;
    const float start = fadeGain;
    for (int32 b = 0; data.outputs && b < data.numOutputs; ++b)
    {
        const AudioBusBuffers& bus = data.outputs[b];
        for (int32 c = 0; bus.channelBuffers32 && c < bus.numChannels; ++c)
            if (float* channel = bus.channelBuffers32[c])
            {
                float gain = start;
                for (int32 i = 0; i < samples; ++i)
                {
                    gain = std::clamp(gain + step, 0.0f, 1.0f);
                    channel[i] *= gain;
                }
            }
    }
    fadeGain = std::clamp(start + step * static_cast<float>(samples), 0.0f, 1.0f);
    if (out && fadeGain <= 0.0f)
        fadedOut.store(true, std::memory_order_release);
}
