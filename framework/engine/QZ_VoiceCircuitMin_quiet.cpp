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

bool QZ_VoiceCircuitMin::countQuietChunks(QZ_VoiceRecord* voices, int count)
{
    // One walk over the records, the quiet call's largest part: the check that none sounds or
    // waits for an event, and the count since the gates closed as the full call moves it.
    std::int32_t before[kMaxVoiceSlots];
    for (int v = 0; v < voiceSlots; ++v)
    {
        QZ_VoiceRecord& voice = voices[v];
        if ((voice.state | (voice.chunksTillNextEvent ^ INT_MAX)) != 0)
        {
            // The full call counts them itself.
            for (int u = 0; u < v; ++u)
                voices[u].chunksSinceGateOff = before[u];
            return false;
        }
        before[v] = voice.chunksSinceGateOff;
        countChunksSinceGateOff(voice, count);
    }
    return true;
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
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceRecord* voices = voiceRecords();
    if (slot->process != &QZ_VoiceCircuitMin::processPoly || !g || !voiceBlock() || !voices || g->multiCore != 0)
        return QZ_CircuitObject::processQuietly(start, count, slot, state);
    // As the full call begins: a pending voice mode or a remote note may queue work.
    applyPendingVoiceMode();
    pollRemoteNote();
    if (!scheduler->nothingDue() || !countQuietChunks(voices, count))
        return QZ_CircuitObject::processQuietly(start, count, slot, state);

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
