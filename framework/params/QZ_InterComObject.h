// The sound module "iCom" that carries InterCom messages in and out of one audio manager.
//
// Into the engine: a sender writes a message text into the complex text parameter "iMSG"
// through the parameter manager; the object dispatches it at once, in the writer's thread, to
// the addressed groups (message type 3, subject and body read back with getCurrentSubject and
// getCurrentBody), to modules of that name (receiveCom) and to "Preferences", the audio
// preference store of the manager's instance record.
//
// Out of the engine: postMessage keeps a text in a ring of maxNumMessages slots counted by
// the meter "MSGqd"; the GUI's pump, holding the process-wide InterCom mutex (getMutex),
// takes them one by one through "iMSGt". postMessage may run on the audio thread: it only
// try-locks the mutex, and when the pump holds it the text waits in a lock-free hand-over
// queue until the next post, the next take or flushPending (the idle timer, which the post asks
// for) moves it into the ring, in the order posted. Nothing on the post path allocates. The object owns its ring and
// hand-over slots.
#pragma once

#include "QZ_AudioObject.h"
#include "QZ_InterCom.h"
#include "QZ_InterComSource.h"

#include <atomic>

namespace boost
{
class mutex;
}

class QZ_InterComObject : public QZ_AudioObject, public QZ_InterComSource
{
public:
    static constexpr int kHandOverSlots = 16; // a power of two: tickets wrap around

    // Asserts that maxMessageLength exceeds 416 bytes (8 names, a subject and 128 more).
    QZ_InterComObject(QZ_AudioMan* manager, const char* name, int maxNumMessages, int maxMessageLength);
    ~QZ_InterComObject() override;

    // --- QZ_AudioObject -----------------------------------------------------------------
    int getVoiceDataSize() override { return 0; }
    int getGlobalDataSize() override { return 0; }
    QZ_ParameterInfo* getParameterInfo(int port) override;
    void* getParameterValuePointer(int port) override;
    // Port 1 takes the oldest posted text (null when none); the caller holds getMutex() for
    // as long as it reads the text.
    void* getParameterData(int port) override;
    // Port 0 dispatches the text; other ports do nothing.
    void setComplexParameter(const int* port, const void* data, int length) override;

    // --- own operations ----------------------------------------------------------------------
    const char* getCurrentSubject() override { return currentSubject; }
    const char* getCurrentBody() override { return currentBody; }
    // Queues a message for the GUI. Refuses (with a trace) parts beyond the InterCom limits.
    virtual void postMessage(const char* addressees, const char* subject, const char* body); // audio thread (and any)

    // Moves texts waiting in the hand-over slots into the ring; blocks on the mutex. Called by
    // the idle timer.
    void flushPending();

    // The one mutex of every InterCom ring in the process.
    static boost::mutex& getMutex();

    float getNumMessagesQueued() const { return std::atomic_ref<float>(const_cast<float&>(numMessagesQueued)).load(); }
    int getReadIndex() const { return readIndex; }
    int getWriteIndex() const { return writeIndex; }

private:
    // Under the mutex: advances the write index (dropping the oldest text when the ring is
    // full), counts the post and returns the slot to fill.
    char* nextWriteSlot();
    void drainHandOver();
    // The meter "MSGqd": changed under the mutex, read by the engine's value reads without it.
    std::atomic_ref<float> queuedCount() { return std::atomic_ref<float>(numMessagesQueued); }
    // Reads at most length characters of the text (it stops at its terminator).
    void dispatch(const char* text, int length);

    float numMessagesQueued = 0.0f;
    int readIndex = 0;
    int writeIndex = 0;
    int maxNumMessages;
    int maxMessageLength;
    char* buffer = nullptr;
    const char* currentSubject = nullptr;
    const char* currentBody = nullptr;

    // Hand-over queue of kHandOverSlots texts (in handOverTexts), filled by any thread, drained
    // under the mutex. Posts take tickets from handOverHead; slot k's sequence is the ticket it
    // waits for (free), that ticket + 1 once its text is written (ready). The drain takes
    // tickets from handOverTail in order and stops at one not yet written, so a text never
    // overtakes one posted before it.
    std::atomic<unsigned> handOverSequence[kHandOverSlots];
    std::atomic<unsigned> handOverHead{0};
    unsigned handOverTail = 0;
    char* handOverTexts = nullptr;
};
