// The voice circuit's process functions and the rendering of one voice. These entry points
// drain the scheduler into the voice records; rendering the voices through the children
// builds on them.
#include "QZ_VoiceCircuitMin.h"

#include <algorithm>

namespace
{
QZ_ScheduleFlags startFlags(QZ_VoiceCircuitMin& circuit, QZ_ProcessState* state)
{
    QZ_ScheduleFlags flags;
    QZ_VoiceCircuitGlobals* g = circuit.globals();
    flags.mode = g->effectiveMode;
    flags.stack = std::clamp(g->voiceStack, 1, 8);
    flags.referenceVoice = state->currentVoice;
    return flags;
}

void beginCall(QZ_VoiceCircuitMin& circuit, QZ_ProcessSlot* slot, int start, int count)
{
    circuit.applyPendingVoiceMode();
    auto* header = static_cast<QZ_CircuitVoiceHeader*>(slot->voiceData);
    header->chunkStart = start;
    header->chunkCount = count;
}
} // namespace

void QZ_VoiceCircuitMin::processPoly(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(slot->object);
    beginCall(*circuit, slot, *start, *count);
    QZ_ScheduleFlags flags = startFlags(*circuit, state);
    if (circuit->isMonoMode())
        circuit->scheduleMonoNotes(&flags, *count);
    else
        circuit->schedulePolyNotes(&flags, *count);
}

void QZ_VoiceCircuitMin::processMono(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* /*state*/)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(slot->object);
    beginCall(*circuit, slot, *start, *count);
}

void QZ_VoiceCircuitMin::processArp(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* /*state*/)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(slot->object);
    beginCall(*circuit, slot, *start, *count);
}

void QZ_VoiceCircuitMin::renderVoices(int* /*start*/, int* /*count*/, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_VoiceRecord* voices = voiceRecords();
    if (!voices || slot->voice >= voiceSlots)
        return;
    const QZ_VoiceRecord& voice = voices[slot->voice];
    state->currentKey = voice.key;
    state->currentVelocity = static_cast<int>(voice.velocity * 127.0f);
}
