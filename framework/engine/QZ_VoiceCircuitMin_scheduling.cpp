// Mapping the scheduler's due notes onto the voice records, hanging-note repair and the
// choice of the reference voice. All on the audio thread.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "note_scheduler.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
// Samples to whole 16-sample chunks, truncated towards zero; releases due now carry -1.
int chunksOf(int time)
{
    // Integer division drops the remainder, which sampleInUnit keeps: time 37 gives chunk 2 and
    // start sample 5. Times from -15 to -1 all give chunk 0.
    return time / 16;
}

// The sample of the unit chunksOf gives; releases due now start on the unit.
int sampleInUnit(int time)
{
    return time > 0 ? time % 16 : 0;
}

// Brings a slot into 0 .. slots - 1, negative ones too: the first remainder of -1 in 16 slots is
// -1, and adding 16 before the second makes it 15. slots must not be 0.
int wrap(int slot, int slots)
{
    return ((slot % slots) + slots) % slots;
}

void dispatch(QZ_ProcessState* state, int voice, int code, float velocity, float pitch)
{
    if (state && state->firstVoiceEventReceiver)
        state->firstVoiceEventReceiver->dispatchVoiceEvent(voice, code, velocity, pitch, state);
}
} // namespace

// Drains the scheduler's events for the call's count * 16 samples and writes each into the
// pending-event fields of one group of stack neighbouring records. Nothing sounds here: the
// records only say what is due, in which chunk and from which sample.
void QZ_VoiceCircuitMin::schedulePolyNotes(QZ_ScheduleFlags* flags, int count)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceRecord* voices = voiceRecords();
    if (!voices)
        return;
    scheduler->timeOffset = 8;
    const int groups = scheduler->voiceCount;
    const int stack = std::clamp(flags->stack, 1, 8);
    for (;;)
    {
        // An event with key -1 marks the end of what is due, so the loop ends there and not on a
        // null pointer.
        const note_node* event = scheduler->nextEvent(count * 16);
        if (event->key == -1)
            break;
        const int key = event->key;
        // The scheduler's voices map to the groups in reverse: with 4 groups, voice 0 takes group
        // 3 and voice 3 takes group 0. kPoly2 keeps this mapping only when its search finds no
        // group.
        int d = groups - 1 - event->voice;

        if (flags->mode == kPoly2)
        {
            // Prefer a group that played this key or one near it, so its release tail continues.
            int best = -1;
            int bestDistance = 0;
            bool released = false;
            for (int g = 0; g < groups; ++g)
            {
                const int first = g * stack;
                if (first >= voiceSlots)
                    break;
                // The first record speaks for its whole group, since the loop further down gives
                // the group's records the same key and time.
                const QZ_VoiceRecord& voice = voices[first];
                // A group with an event already due in this call is passed over, including one
                // filled by an earlier turn of this loop; a second event would overwrite the
                // first.
                if (voice.chunksTillNextEvent < count)
                    continue;
                const int distance = std::abs(voice.nextKey - key);
                // An exact match on a voice in use ends the search at once, so a release, too,
                // finds the group that holds its key.
                if (voice.state != QZ_VoiceState::kFree && voice.nextKey == key)
                {
                    QZ_STD::trace("found same note!");
                    best = g;
                    break;
                }
                if (voice.state != QZ_VoiceState::kFree && voice.chunksSinceGateOff != 0)
                {
                    // The first released group displaces any free one, however near; after that
                    // only a nearer released group wins. For key 60, a released group last at 72
                    // beats a free one last at 62. Groups still held on another key match neither
                    // branch and are never taken.
                    if (!released || distance < bestDistance)
                    {
                        best = g;
                        bestDistance = distance;
                        released = true;
                    }
                }
                else if (voice.state == QZ_VoiceState::kFree && !released && distance < 128 && (best < 0 || distance < bestDistance))
                {
                    best = g;
                    bestDistance = distance;
                }
            }
            if (best >= 0)
                d = best;
            else
            {
                for (int g = 0; g < groups && g * stack < voiceSlots; ++g)
                {
                    const QZ_VoiceRecord& voice = voices[g * stack];
                    QZ_STD::trace(" %d: note note %d, playing %d chunksTillNextEvent %d, nextNoteKey1 %d, chunksSinceGateOff %d",
                                  g, key, static_cast<int>(voice.state), voice.chunksTillNextEvent, voice.nextKey, voice.chunksSinceGateOff);
                }
                QZ_STD::trace("couldn't map voice...?!?");
            }
        }

        for (int i = 0; i < stack; ++i)
        {
            int slot = d * stack + i;
            // A slot outside the records falls back to record 0, which keeps the write inside the
            // array.
            if (slot < 0 || slot >= voiceSlots)
                slot = 0;
            QZ_VoiceRecord& voice = voices[slot];
            voice.stackIndex = i;
            voice.nextKey = voice.nextKey2 = key;
            voice.nextVelocity = event->velocity;
            voice.chunksTillNextEvent = chunksOf(event->time);
            voice.startOffset = sampleInUnit(event->time);
        }
    }
}

// Gives each due event to one stack of voices around the reference voice. State carried from event
// to event in flags (tie, glide, noteOffSeen) decides whether a legato note starts a new stack or
// continues the old one, so events must be handled in the order they arrive.
void QZ_VoiceCircuitMin::scheduleMonoNotes(QZ_ScheduleFlags* flags, int count)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceRecord* voices = voiceRecords();
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    if (!voices || !g || !block)
        return;
    scheduler->timeOffset = 8;
    int noteOns = 0;
    // A reference of -1, which pickReferenceVoice returns when no voice sounds, becomes voice 0.
    const int r = std::clamp(flags->referenceVoice, 0, voiceSlots - 1);
    const int stack = std::clamp(flags->stack, 1, 8);
    const bool continuous = g->continuousEnv != 0;
    for (;;)
    {
        const note_node* event = scheduler->nextEvent(count * 16);
        if (event->key == -1)
            break;
        const int key = event->key;
        int time = event->time;
        if (time < 0)
        {
            QZ_STD::trace("TimeStamp < 0 - %d", time);
            time = 0;
        }
        const bool noteOn = event->velocity != 0;
        if (!noteOn)
            for (int v = 0; v < voiceSlots; ++v)
            {
                QZ_VoiceRecord& voice = voices[v];
                // A note-on that has not started yet is dropped with its release.
                if (voice.chunksTillNextEvent < 5 && voice.nextVelocity > 0 && voice.nextKey == key)
                {
                    voice.nextVelocity = 0;
                    // INT_MAX lies beyond every call's count, so the record has no event due until
                    // a new one is written.
                    voice.chunksTillNextEvent = INT_MAX;
                    if (voice.state != QZ_VoiceState::kFree)
                        voice.state = QZ_VoiceState::kFree;
                }
            }
        else
            noteOns += 1;

        for (int j = 0; j < stack; ++j)
        {
            if (noteOn)
            {
                // Counted once per stacked voice, not per note: with a stack of 3 a note-on adds
                // 3, and its release takes 3 off again, even when a tie skips the rest of the
                // release.
                block->heldNoteCount += 1;
                // Without continuous envelopes a new note takes the stack after the reference
                // voice's: with r 14, stack 4 and 16 slots, it starts at slot 18, wrapped to 2.
                // With them the same first slots serve every note.
                int target = continuous ? j : wrap(r + stack + j, voiceSlots);
                if (flags->mode == kLegato)
                {
                    const int base = continuous ? j : r;
                    // A base voice whose pending velocity is 0, or a release seen earlier, means
                    // there is no held note to continue, so the new one starts without a glide.
                    if (voices[wrap(base, voiceSlots)].nextVelocity == 0 || flags->noteOffSeen)
                        flags->glide = false;
                    else if (noteOns == 1 || !continuous)
                    {
                        // The note continues the held one: the target goes back to the reference
                        // stack, and releases later in this loop no longer reach the voices.
                        flags->tie = true;
                        if (!continuous)
                            target = wrap(r + j, voiceSlots);
                    }
                }
                QZ_VoiceRecord& voice = voices[wrap(target, voiceSlots)];
                voice.nextKey = voice.nextKey2 = key;
                voice.stackIndex = j;
                // A tied note keeps the loudness of the voice it continues, scaled back to the
                // integer range: 0.5 becomes 63, as the cast truncates 63.5.
                voice.nextVelocity = flags->tie ? static_cast<int>(voice.velocity * 127.0f) : event->velocity;
                voice.chunksTillNextEvent = chunksOf(time);
                voice.startOffset = sampleInUnit(time);
            }
            else
            {
                block->heldNoteCount -= 1;
                if (flags->tie)
                    continue;
                QZ_VoiceRecord& voice = voices[continuous ? wrap(j, voiceSlots) : wrap(r + j, voiceSlots)];
                voice.nextKey = voice.nextKey2 = key;
                voice.nextVelocity = 0;
                voice.chunksTillNextEvent = chunksOf(time);
                // Keeps a later legato note-on from tying to the voice just released.
                flags->noteOffSeen = true;
            }
        }
    }
}

namespace
{
// Out of line: the check above runs for every sounding voice each call, the release almost
// never.
[[gnu::noinline]] void releaseNow(QZ_ProcessState* state, QZ_VoiceRecord& voice, int v, int key)
{
    QZ_STD::trace("releasing hanging note");
    voice.fadeStep = 1.0f / 448.0f;
    voice.fadeCountdown = 111;
    dispatch(state, v, kVoiceRelease, 0.0f, static_cast<float>(key));
    // With the gate at 0 releaseHangingNote does not release the voice again, and the nonzero
    // count below makes schedulePolyNotes see its group as released.
    voice.gate = 0;
    voice.chunksSinceGateOff = 1;
}
} // namespace

void QZ_VoiceCircuitMin::releaseHangingNote(int v)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceRecord* voices = voiceRecords();
    if (!voices || v < 0 || v >= voiceSlots)
        return;
    QZ_VoiceRecord& voice = voices[v];
    if (voice.gate && scheduler->leftHanging(voice.nextKey))
        releaseNow(state, voice, v, voice.nextKey);
}

void QZ_VoiceCircuitMin::releaseHangingNotes(QZ_ProcessSlot* /*slot*/)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceRecord* voices = voiceRecords();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    // While sustain is on, no voice is marked, whatever its key.
    if (!voices || !block || block->sustain != 0)
        return;
    for (int v = 0; v < voiceSlots; ++v)
        if (noteHangsAtCallEnd(voices[v], *block))
            markHangingNote(voices[v]);
}

void QZ_VoiceCircuitMin::markHangingNote(QZ_VoiceRecord& voice)
{
    // Released at the start of the next call.
    voice.nextVelocity = 0;
    // The key stays as it was, so the pending release is for the note the voice holds.
    voice.chunksTillNextEvent = 0;
    QZ_STD::trace("Found a hanging note. Releasing it!");
}

// Returns the sounding voice with the highest value, or -1 when none sounds. Equal values keep the
// lowest slot, and a priority other than 0, 1 or 2 gives all the same value, so the first sounding
// voice wins.
int QZ_VoiceCircuitMin::pickReferenceVoice(const QZ_VoiceRecord* voices, int count, int notePriority)
{
    int best = -1;
    int bestValue = -1000000;
    for (int v = 0; v < count; ++v)
    {
        if (voices[v].state != QZ_VoiceState::kSounding)
            continue;
        int value = -1000000;
        // Priority 0 takes the highest stack index, 1 the lowest key by negating it, 2 the highest
        // key. Of keys 48, 60 and 55, priority 1 compares -48, -60 and -55 and picks 48; priority
        // 2 picks 60.
        if (notePriority == 0)
            value = voices[v].stackIndex;
        else if (notePriority == 1)
            value = -voices[v].nextKey;
        else if (notePriority == 2)
            value = voices[v].nextKey;
        if (best < 0 || value > bestValue)
        {
            best = v;
            bestValue = value;
        }
    }
    return best;
}

// Counts open gates, not states, so a voice that releaseNow has just let go is no longer counted,
// even while it fades.
int QZ_VoiceCircuitMin::countPlayingVoices(const QZ_VoiceRecord* voices, int slots)
{
    int playing = 0;
    for (int v = 0; v < slots; ++v)
        if (voices[v].gate != 0)
            ++playing;
    return playing;
}
