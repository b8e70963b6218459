// The voice circuit's note queue and voice allocator. Note events are queued with their time
// stamps (putEvent, from the MIDI dispatch) and handed out in time order with the scheduler
// voice that plays them (nextEvent, from the process functions); both run on the audio
// thread, one after the other, so there is no lock. The voiced notes are always the
// voiceCount newest ones: a new note steals the voice of the oldest. In mono mode a note that
// loses its voice stays remembered and sounds again when the newer note is released. Both
// node pools are fixed arrays; nothing is allocated after construction.
#pragma once

#include <cstdint>

struct note_node
{
    int key;      // -1: empty
    int velocity; // 0: note-off
    int time;     // samples
    // Note list: the scheduler voice or -1. Event queue: non-zero while pending, 0 once taken.
    int voice;
    note_node* next;
    note_node* prev;
};

class note_scheduler
{
public:
    static constexpr int kMaxVoices = 24;
    static constexpr int kNoteNodes = 128;
    static constexpr int kEventNodes = 64;
    // A note-off is kept at least this many samples after its note-on.
    static constexpr int kMinNoteLength = 128;

    note_scheduler() { init(); }
    note_scheduler(const note_scheduler&) = delete;
    note_scheduler& operator=(const note_scheduler&) = delete;

    void init();
    // Forgets queued events, held notes, pending releases and the sustain state.
    void reset();
    // A count outside 1..24 becomes 24; resets.
    void setVoiceCount(int count, bool mono);
    // time: the pedal's sample offset in the call, where its releases fall; -1 at once.
    void setSustain(int value, int time = -1);
    void putEvent(int key, int velocity, int timestamp); // audio thread
    // The next event due before limit samples, with its voice; key -1 when none. The record
    // belongs to the scheduler and is overwritten by the next call. audio thread
    note_node* nextEvent(int limit);
    // Whether nextEvent would hand out nothing and move nothing but the time offset: no event
    // counts down and no sustain release waits.
    bool nothingDue() const { return !timedEvents && sustainState != 2; }
    // Whether a voice with its gate open on key hangs: the key is no longer held and the
    // sustain pedal does not hold it. audio thread
    bool leftHanging(int key) const
    {
        return sustainState != 1 && key >= 0 && key <= 127 && heldCount[key] == 0;
    }
    // nextEvent(limit) while nothingDue holds, inline for the quiet calls: an empty record,
    // and the time offset runs down. audio thread
    void passQuietly(int limit)
    {
        empty(&result);
        lastTimeStamp = 0;
        timeOffset = timeOffset > limit ? timeOffset - limit : 0;
    }

    int voiceCount = kMaxVoices;
    bool monoFlag = false;
    note_node notes[kNoteNodes];
    note_node* noteFirst = nullptr; // free and oldest
    note_node* noteLast = nullptr;  // newest
    note_node events[kEventNodes];
    note_node* eventFirst = nullptr;
    note_node* eventLast = nullptr;
    note_node result;
    int ageCounter = 0;
    int releaseAge[kMaxVoices] = {};
    int busy[kMaxVoices] = {};
    int pendingRelease[kMaxVoices] = {};
    int sustainState = 0; // 0 off, 1 held, 2 lifted with releases pending
    int sustainTime = -1;
    std::uint8_t heldCount[128] = {};
    int timeOffset = 0;
    int lastTimeStamp = 0;

private:
    // False only when no event node counts down (time 0 or more): the last walk found none
    // and no event has come since.
    bool timedEvents = true;

    static void empty(note_node* node)
    {
        node->key = -1;
        node->velocity = 0;
        node->time = -1;
        node->voice = -1;
    }
    void unlinkNote(note_node* node);
    void insertNoteBefore(note_node* node, note_node* before);
    void appendNote(note_node* node);
    // Returns true when the event was handed out in result.
    bool takeNoteOff(const note_node& event);
    void takeNoteOn(const note_node& event);
};
