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

#include <cmath>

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
    if (!audioMan)
    {
        read();
        return;
    }
    boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
    read();
}

QZ_VST3_Processor::EngineEdit::EngineEdit(QZ_VST3_Processor& o)
    : owner(o)
{
    owner.audioMan->getProcessLock().lock();
    audioThread.emplace(); // the engine is locked: this thread renders for it
    try
    {
        owner.applyQueuedChanges();
    }
    catch (...)
    {
        // No destructor runs for a constructor that throws: the lock must not stay held.
        audioThread.reset();
        owner.audioMan->getProcessLock().unlock();
        throw;
    }
}

QZ_VST3_Processor::EngineEdit::~EngineEdit()
{
    // A preset sets many values: the GUI thread reads them at once, and the blocks and
    // meters as the edit left them (the editor's own work, so its thread takes the copy now).
    owner.mirrorEngineValues();
    audioThread.reset();
    owner.audioMan->getProcessLock().unlock();
    owner.readings.take();
    QZ_STD::guarded("QZ_VST3_Processor::EngineEdit", [&] { owner.audioMan->startWantedWorkers(); });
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
                boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
                const QZ_ThreadCheck::AudioScope audioThread; // the engine is locked: this thread renders for it
                applyQueuedChanges();
                audioMan->reset();
                mirrorEngineValues();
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
