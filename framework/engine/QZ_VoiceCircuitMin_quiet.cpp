// The poly call while nothing sounds: no voice plays, stops or waits for an event and the
// scheduler has nothing due. It moves the same counters the full call moves and renders no
// voice; anything else takes the full call.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_FloatRows.h"
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"
#include "note_scheduler.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr std::int32_t kFadeMask = 0xfff0000; // a slot's crossfade units left
} // namespace

namespace
{
// The gates' count as countChunksSinceGateOff moves it, for records known to be free.
void countClosedGates(QZ_VoiceRecord* voices, int slots, int count)
{
    for (int v = 0; v < slots; ++v)
    {
        QZ_VoiceRecord& voice = voices[v];
        const std::int32_t chunks = voice.chunksSinceGateOff;
        const std::int32_t counted = chunks < INT_MAX - count ? chunks + count : INT_MAX;
        const std::int32_t closed = voice.gate == 0 ? -1 : 0;
        voice.chunksSinceGateOff = counted & closed;
    }
}
} // namespace

bool QZ_VoiceCircuitMin::countQuietChunks(QZ_VoiceRecord* voices, int count)
{
    // The quiet call's largest part, a walk over every record, so it is kept short: first the
    // check that none sounds or waits for an event, which writes nothing and so leaves nothing
    // to undo; then the count since the gates closed as countChunksSinceGateOff moves it, with
    // fewer branches (an open gate's 0 stored again, as no worker shares the records in a quiet
    // call).
    const int slots = voiceSlots;
    std::int32_t busy = 0;
#pragma GCC unroll 4
    for (int v = 0; v < slots; ++v)
        busy |= static_cast<std::int32_t>(voices[v].state) | (voices[v].chunksTillNextEvent ^ INT_MAX);
    if (busy != 0)
        return false; // the full call counts them itself
    if (count > 0)
        countClosedGates(voices, slots, count); // a mask: a select would branch
    return true;
}

void QZ_VoiceCircuitMin::settleQuietGates()
{
    // Saturating additions of positive counts: the sum at once equals the chunks' one by one.
    const int units = gatesPendingUnits;
    gatesPendingUnits = 0;
    gatesPendingBlock = 0;
    if (QZ_VoiceRecord* voices = voiceRecords(); voices && units > 0)
        countClosedGates(voices, voiceSlots, units);
}

bool QZ_VoiceCircuitMin::anyChildFading() const
{
    const QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return false;
    for (int i = 0; i < header->numSlots; ++i)
        if (header->slots[i].flags & kFadeMask)
            return true;
    return false;
}

bool QZ_VoiceCircuitMin::processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    // Counts another block left (its last chunk not seen here) come first.
    if (gatesPendingUnits != 0 && gatesPendingBlock != state->eventlessBlock)
        settleQuietGates();
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceRecord* voices = voiceRecords();
    if (slot->process != &QZ_VoiceCircuitMin::processPoly || !g || !voiceBlock() || !voices || g->multiCore != 0 ||
        voicesBusy)
        return QZ_CircuitObject::processQuietly(start, count, slot, state);
    // As the full call begins: a pending voice mode or a remote note may queue work.
    if (voiceModePending.load(std::memory_order_relaxed))
        forgetQuietCheck();
    applyPendingVoiceMode();
    pollRemoteNote();
    // Within a block without events the records found free at one chunk stay free: only
    // the gates' count moves.
    const std::uint32_t block = state->eventlessBlock;
    if (!scheduler->nothingDue())
        return QZ_CircuitObject::processQuietly(start, count, slot, state);
    // Within such a block the free records are counted once, at its last chunk.
    const bool later = block != 0 && state->unitsLeft > 0;
    if (block != 0 && block == quietCheckedIn)
    {
        gatesPendingUnits += count;
        if (!later)
            settleQuietGates();
    }
    else if (!countQuietChunks(voices, later ? 0 : count))
        return QZ_CircuitObject::processQuietly(start, count, slot, state);
    else if (later)
        gatesPendingUnits += count;
    gatesPendingBlock = gatesPendingUnits != 0 ? block : 0;
    quietCheckedIn = block;

    auto* header = static_cast<QZ_CircuitVoiceHeader*>(slot->voiceData);
    storeChanged(header->chunkStart, start);
    storeChanged(header->chunkCount, count);
    // Rows the block path keeps clear need no clearing.
    for (int c = 0; !state->workRowsZero && c < state->numInternalChannels; ++c)
        QZ_FloatRows::zero(state->workArea + 64 * c + 16 * start, 16 * count);
    scheduler->timeOffset = 8;
    scheduler->passQuietly(count * 16);
    // Crossfades start only at a switch change: none running and no change since, none to move.
    const std::uint32_t changes = switchChanges.load(std::memory_order_relaxed);
    if (childFadesRunning || changes != fadesCheckedAt)
    {
        advanceChildFades(count);
        childFadesRunning = anyChildFading();
        fadesCheckedAt = changes;
    }
    // No voice sounds, so the reference voice stays.
    state->currentVoice = std::clamp(state->currentVoice, 0, voiceSlots - 1);
    return true;
}
