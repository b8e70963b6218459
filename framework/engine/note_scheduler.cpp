// The note scheduler: queuing notes in time order and giving them voices.
#include "note_scheduler.h"

#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <cstring>

// Chains both pools in array order before calling reset, which follows these links from the first
// node.
void note_scheduler::init()
{
    voiceCount = kMaxVoices;
    monoFlag = false;
    ageCounter = 0;
    lastTimeStamp = 0;
    for (int i = 0; i < kNoteNodes; ++i)
    {
        notes[i].prev = i > 0 ? &notes[i - 1] : nullptr;
        notes[i].next = i + 1 < kNoteNodes ? &notes[i + 1] : nullptr;
    }
    noteFirst = &notes[0];
    noteLast = &notes[kNoteNodes - 1];
    for (int i = 0; i < kEventNodes; ++i)
    {
        events[i].prev = i > 0 ? &events[i - 1] : nullptr;
        events[i].next = i + 1 < kEventNodes ? &events[i + 1] : nullptr;
    }
    eventFirst = &events[0];
    eventLast = &events[kEventNodes - 1];
    std::memset(heldCount, 0, sizeof heldCount);
    empty(&result);
    result.next = result.prev = nullptr;
    reset();
}

// Empties the nodes but keeps their links, so the note list stays in the order playing left it.
// The last-node pointers are found again by walking from the first node; a loop in the links is
// cut after 64 (events) or 128 (notes) steps.
void note_scheduler::reset()
{
    ageCounter = 0;
    timeOffset = 0;
    for (int v = 0; v < kMaxVoices; ++v)
    {
        releaseAge[v] = 0;
        busy[v] = 0;
        pendingRelease[v] = -1;
    }
    for (note_node& node : notes)
        empty(&node);
    for (note_node& node : events)
        empty(&node);

    eventFirst->prev = nullptr;
    int steps = 0;
    for (eventLast = eventFirst; eventLast->next; eventLast = eventLast->next)
        if (++steps > kEventNodes)
        {
            QZ_STD::trace("circular queue - tweak for thread safety");
            break;
        }
    eventLast->next = nullptr;

    noteFirst->prev = nullptr;
    steps = 0;
    for (noteLast = noteFirst; noteLast->next; noteLast = noteLast->next)
        if (++steps > kNoteNodes)
        {
            QZ_STD::trace("circular, again! -");
            break;
        }
    noteLast->next = nullptr;
    sustainState = 0;
    std::memset(heldCount, 0, sizeof heldCount);
}

void note_scheduler::setVoiceCount(int count, bool mono)
{
    voiceCount = (count < 1 || count > kMaxVoices) ? kMaxVoices : count;
    monoFlag = mono;
    // Voice numbers in the nodes and the per-voice arrays belong to the old count, and nextEvent
    // scans waiting releases only below voiceCount.
    reset();
}

void note_scheduler::setSustain(int value, int time)
{
    // Lifting gives state 2 even when no release waits; nextEvent then finds none and falls back
    // to 0. A pedal pressed again before that returns to 1, and the waiting releases go on
    // waiting.
    sustainState = value != 0 ? 1 : 2;
    sustainTime = time;
}

void note_scheduler::unlinkNote(note_node* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        noteFirst = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        noteLast = node->prev;
    node->next = node->prev = nullptr;
}

// Needs an unlinked node and a non-null `before`. Passing noteFirst puts the node at the free end,
// where takeNoteOn picks its next one.
void note_scheduler::insertNoteBefore(note_node* node, note_node* before)
{
    node->next = before;
    node->prev = before->prev;
    if (before->prev)
        before->prev->next = node;
    else
        noteFirst = node;
    before->prev = node;
}

void note_scheduler::appendNote(note_node* node)
{
    node->prev = noteLast;
    node->next = nullptr;
    if (noteLast)
        noteLast->next = node;
    else
        noteFirst = node;
    noteLast = node;
}

// A note-on is just stored; a note-off is first matched against the note list and the queue, so
// that a release without a note to end is not queued. Voices are given and freed later, when
// nextEvent finds the event due.
void note_scheduler::putEvent(int key, int velocity, int timestamp)
{
    QZ_ThreadCheck::assertAudioThread();
    if (static_cast<unsigned>(lastTimeStamp) > static_cast<unsigned>(timestamp))
        QZ_STD::trace("note_scheduler::putEvent lastTimeSlice %d > inTimeStamp %d", lastTimeStamp, timestamp);
    lastTimeStamp = timestamp;
    int time = timestamp + timeOffset;
    timedEvents = true;

    // Taken events are emptied; new events go into the last empty node of the pool.
    note_node* freeNode = nullptr;
    for (note_node* node = eventFirst; node; node = node->next)
    {
        if (node->voice == 0)
            empty(node);
        if (node->key == -1)
            freeNode = node;
    }

    if (velocity != 0)
    {
        // The links are copied back because the assignment replaces the whole node. An empty pool
        // fills from index 63 down and nextEvent settles equal times for the higher index, so the
        // first queued comes out first. With no free node the note-on is dropped.
        if (freeNode)
            *freeNode = {key, velocity, time, 1, freeNode->next, freeNode->prev};
        return;
    }

    int inList = 0;
    note_node* voiceless = nullptr;
    for (note_node* node = noteFirst; node; node = node->next)
        if (node->key == key)
        {
            ++inList;
            if (!voiceless && node->voice < 0)
                voiceless = node;
        }

    // Starts at 1 for the release being queued.
    int offs = 1;
    int ons = 0;
    note_node* latestOn = nullptr;
    for (note_node* node = eventFirst; node; node = node->next)
    {
        if (node->key != key || node->voice == 0 || node->time > time)
            continue;
        if (node->velocity == 0)
            ++offs;
        else
        {
            ++ons;
            if (!latestOn || node->time > latestOn->time)
                latestOn = node;
        }
    }
    // Example: a note-on pending at 100 and its release at 150 are 50 samples apart, so the
    // release moves to 228.
    if (latestOn && time - latestOn->time < kMinNoteLength)
        time = latestOn->time + kMinNoteLength;

    if (voiceless)
    {
        // A remembered note without voice: the release just forgets it.
        unlinkNote(voiceless);
        empty(voiceless);
        insertNoteBefore(voiceless, noteFirst);
        if (heldCount[key] > 0)
            heldCount[key] -= 1;
        return;
    }
    // One sounding note with a release already queued gives offs 2 against 0 + 1, so a further
    // release is dropped.
    if (offs > ons + inList || (inList == 0 && ons == 0))
        return;
    if (freeNode)
    {
        *freeNode = {key, 0, time, 1, freeNode->next, freeNode->prev};
        return;
    }
    // The pool is full: the pending note-on and this release cancel each other out.
    if (latestOn)
    {
        empty(latestOn);
        return;
    }
    // With no earlier note-on of this key to give up, the first pending note-on in the pool is
    // turned into this release: that note is lost, but the sounding one still ends.
    for (note_node* node = eventFirst; node; node = node->next)
        if (node->key >= 0 && node->voice != 0 && node->velocity != 0)
        {
            node->key = key;
            node->velocity = 0;
            node->time = time;
            return;
        }
    QZ_STD::trace("You have to play slower for me!");
}

// Frees the note's node and, unless a remembered note inherits it, the voice. On false result may
// be partly filled; nextEvent empties it before it goes on.
bool note_scheduler::takeNoteOff(const note_node& event)
{
    const int key = event.key;
    // Without the check the 8-bit count would wrap from 0 to 255, and leftHanging would take the
    // key as held.
    if (heldCount[key] > 0)
        heldCount[key] -= 1;
    note_node* node = noteFirst;
    while (node && node->key != key)
        node = node->next;
    if (!node)
        return false;
    // The note has no voice by now, so there is no sound to end. Its emptied node moves ahead of
    // the other voiceless ones.
    if (node->voice < 0)
    {
        note_node* firstVoiceless = noteFirst;
        while (firstVoiceless && firstVoiceless->voice >= 0)
            firstVoiceless = firstVoiceless->next;
        if (firstVoiceless && firstVoiceless != node)
        {
            unlinkNote(node);
            empty(node);
            insertNoteBefore(node, firstVoiceless);
        }
        else
            empty(node);
        return false;
    }

    const int v = node->voice;
    result.key = key;
    result.velocity = 0;
    result.voice = v;
    if (node == noteFirst)
    {
        QZ_STD::trace("self referencing insert_before...\n");
        empty(node);
    }
    else
    {
        unlinkNote(node);
        empty(node);
        insertNoteBefore(node, noteFirst);
    }

    if (monoFlag)
    {
        // The newest node without voice may be an empty one, hence the key check below. With 60
        // and 64 held on one mono voice, releasing 64 turns the result into a note-on of 60, with
        // its own velocity, and the voice stays busy.
        note_node* held = noteLast;
        while (held && held->voice >= 0)
            held = held->prev;
        if (held && held->key >= 0)
        {
            held->voice = v;
            result.key = held->key;
            result.velocity = held->velocity;
        }
    }
    if (result.velocity == 0)
    {
        ageCounter += 1;
        releaseAge[v] = ageCounter;
        busy[v] = 0;
        if (sustainState == 1)
        {
            // The pedal keeps the note: its release comes when the pedal is lifted.
            pendingRelease[v] = result.key;
            return false;
        }
    }
    result.time = event.time;
    return true;
}

// Keeps the voiced notes at the new end of the list: a voice is stolen from the voiceCount-th
// newest node, and the node to fill is moved from the front to the end.
void note_scheduler::takeNoteOn(const note_node& event)
{
    heldCount[event.key] += 1;
    note_node* node = noteLast;
    // Steps back voiceCount - 1 nodes. With 4 voices this reaches the fourth newest; if that one
    // has a voice, all 4 are in use.
    for (int i = 1; i < voiceCount && node; ++i)
    {
        if (!node->prev)
        {
            QZ_STD::trace("myNoteEvent->prev was NULL!\n");
            break;
        }
        node = node->prev;
    }

    int v = 0;
    if (node && node->voice >= 0)
    {
        v = node->voice;
        // In mono the key stays in the node, so that takeNoteOff can bring the note back.
        if (monoFlag)
            node->voice = -1;
        else
            empty(node);
        ageCounter = 0;
    }
    else
    {
        int best = -1;
        // Picks the free voice released longest ago; equal ages go to the higher index. With 4
        // voices after a reset the first note gets voice 3; once released it has age 1, so the
        // next note gets voice 2 (age 0).
        for (int i = 0; i < voiceCount; ++i)
            if (busy[i] == 0 && releaseAge[i] <= ageCounter && (best < 0 || releaseAge[i] <= releaseAge[best]))
                best = i;
        v = best < 0 ? 0 : best;
    }
    releaseAge[v] = 0;
    busy[v] = 1;

    note_node* front = noteFirst;
    if (front == noteLast)
        QZ_STD::trace("self referencing insert_after...\n");
    else if (!front->next)
        QZ_STD::trace("Queue Fault, firstMemory == NULL\n");
    else
    {
        unlinkNote(front);
        appendNote(front);
    }
    front->key = event.key;
    front->velocity = event.velocity;
    front->voice = v;
    front->time = event.time;
    // A release the pedal still holds back for this voice's former note must not come later and
    // end the new one.
    pendingRelease[v] = -1;

    result.key = event.key;
    result.velocity = event.velocity;
    result.time = event.time;
    result.voice = v;
}

// Hands out one event per call, waiting pedal releases first, until key is -1. The call that finds
// nothing due also moves the queue on by limit, so repeating it within the same block would age
// the events twice.
note_node* note_scheduler::nextEvent(int limit)
{
    for (;;)
    {
        empty(&result);
        lastTimeStamp = 0;

        if (sustainState == 2)
        {
            for (int v = 0; v < voiceCount; ++v)
                if (pendingRelease[v] >= 0)
                {
                    result.key = pendingRelease[v];
                    result.velocity = 0;
                    // On the pedal's sample, as a key let go there would be.
                    result.time = sustainTime;
                    result.voice = v;
                    pendingRelease[v] = -1;
                    return &result;
                }
            sustainState = 0;
            sustainTime = -1;
        }

        // No node counts down (the last walk found none and no event came since): the walks
        // below would find nothing due and move nothing.
        if (!timedEvents)
        {
            timeOffset = timeOffset > limit ? timeOffset - limit : 0;
            return &result;
        }

        // The queue's nodes are linked in the order of the pool and never relinked, so the
        // walks run over the pool itself (from the last node back, as the queue is read):
        // no chain of dependent loads on every call.
        note_node* due = nullptr;
        for (int i = kEventNodes - 1; i >= 0; --i)
        {
            note_node* node = &events[i];
            // As unsigned numbers negative times become huge, so they are not due.
            if (node->key >= 0 && static_cast<unsigned>(node->time) < static_cast<unsigned>(limit) && node->voice != 0 &&
                (!due || node->time < due->time))
                due = node;
        }
        if (!due)
        {
            // Nothing falls into this call: the queued events move one call closer.
            bool timed = false;
            for (note_node& node : events)
                if (node.time >= 0)
                {
                    // With limit 128 a time of 300 goes to 172, then 44, and is due in the third
                    // call. Taken nodes run down too and so stop keeping timedEvents set.
                    node.time -= limit;
                    timed |= node.time >= 0;
                }
            timedEvents = timed;
            timeOffset = timeOffset > limit ? timeOffset - limit : 0;
            return &result;
        }
        due->voice = 0;
        const note_node event = *due;
        if (event.velocity == 0)
        {
            if (takeNoteOff(event))
                return &result;
            // The release gave nothing to hand out (held by the pedal, or no voiced note), so the
            // next due event is looked for.
            continue;
        }
        takeNoteOn(event);
        return &result;
    }
}
