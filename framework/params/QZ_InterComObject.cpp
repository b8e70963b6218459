// The "iCom" module: posting, handing over and dispatching InterCom messages.
#include "QZ_InterComObject.h"

#include "QZ_AudioMan.h"
#include "QZ_Assert.h"
#include "QZ_EngineMessage.h"
#include "QZ_InstanceRecs.h"
#include "QZ_InterComGroups.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstring>

namespace
{
// Shared by every InterCom object; getParameterInfo writes the maximum values on each call.
QZ_ParameterInfo records[3] = {
    QZ_ParameterInfo("iMSG", "intercom MSG", k_complexText, 0, 1, 1, "").withFlags(0x8001180),
    QZ_ParameterInfo("iMSGt", "MSG transmit", k_complexText, 0, 1, 1, "").withFlags(0x8000180),
    QZ_ParameterInfo("MSGqd", "messages queued", k_meter, 0, 1, 0, ""),
};

constexpr int kMinimumMessageLength =
    InterCom_MAX_ADDRESSES * InterCom_ADDRESSEE_LENGTH + InterCom_SUBJECT_LENGTH + 128;
} // namespace

// One lock serves every InterCom object in the process, so work on one object's ring can send a
// post to another object down the hand-over path.
boost::mutex& QZ_InterComObject::getMutex()
{
    static QZ_Platform::Lasting<boost::mutex> mutex;
    return *mutex;
}

QZ_InterComObject::QZ_InterComObject(QZ_AudioMan* inManager, const char* inName, int inMaxNumMessages,
                                     int inMaxMessageLength)
    : QZ_AudioObject(inManager, inName), maxNumMessages(inMaxNumMessages), maxMessageLength(inMaxMessageLength)
{
    // The 3 matches the records table and the ports getParameterInfo answers, so a new port has to
    // change them together.
    update(kMetaProcess, 3, 0, 0, 0);
    // Checked before the ring is allocated, so a refused object leaks nothing.
    QZ_ASSERT_AT(inMaxMessageLength > kMinimumMessageLength,
                 "inMaxMessageLength > ( InterCom_MAX_ADDRESSES * InterCom_ADDRESSEE_LENGTH + InterCom_SUBJECT_LENGTH + 128 )",
                 "QZ_InterCom", 36);
    QZ_ASSERT(inMaxNumMessages > 0);
    // Widened before multiplying, so a large ring cannot overflow int.
    const std::size_t ringBytes = static_cast<std::size_t>(maxNumMessages) * static_cast<std::size_t>(maxMessageLength);
    buffer = static_cast<char*>(QZ_ALLOC(ringBytes));
    std::memset(buffer, 0, ringBytes);
    const std::size_t handOverBytes = static_cast<std::size_t>(kHandOverSlots) * static_cast<std::size_t>(maxMessageLength);
    handOverTexts = static_cast<char*>(QZ_ALLOC(handOverBytes));
    std::memset(handOverTexts, 0, handOverBytes);
    // Slot k starts out waiting for ticket k, so the first sixteen tickets find their slots free.
    for (int k = 0; k < kHandOverSlots; ++k)
        handOverSequence[k].store(static_cast<unsigned>(k), std::memory_order_relaxed);
}

QZ_InterComObject::~QZ_InterComObject()
{
    QZ_FREE(buffer);
    QZ_FREE(handOverTexts);
}

// The text ports report one less than the slot length, leaving room for the terminator. The
// records are shared, so the maximum holds only until another object answers for the same port.
QZ_ParameterInfo* QZ_InterComObject::getParameterInfo(int port)
{
    switch (port)
    {
    case 0:
    case 1: records[port].maxValue = static_cast<float>(maxMessageLength - 1); return &records[port];
    case 2: records[2].maxValue = static_cast<float>(maxNumMessages); return &records[2];
    default: return nullptr;
    }
}

void* QZ_InterComObject::getParameterValuePointer(int port)
{
    return port == 2 ? &numMessagesQueued : nullptr;
}

void* QZ_InterComObject::getParameterData(int port)
{
    if (port != 1)
        return nullptr;
    // Draining comes before the count is tested, so a text that was posted while the mutex was
    // held can be taken in this same call.
    drainHandOver();
    const float queued = queuedCount().load(std::memory_order_relaxed);
    if (queued <= 0.5f)
        return nullptr;
    // readIndex names the slot taken last, not the next one. Both indices start at 0, so the first
    // post fills slot 1 and the first take reads slot 1.
    readIndex = (readIndex + 1) % maxNumMessages;
    queuedCount().store(queued - 1.0f < 0.0f ? 0.0f : queued - 1.0f, std::memory_order_relaxed);
    return buffer + static_cast<std::size_t>(readIndex) * static_cast<std::size_t>(maxMessageLength);
}

void QZ_InterComObject::setComplexParameter(const int* port, const void* data, int length)
{
    // A length that is zero, negative or not below the slot size falls back to the slot size.
    if (port && *port == 0 && data)
        dispatch(static_cast<const char*>(data), length > 0 && length < maxMessageLength ? length : maxMessageLength);
}

char* QZ_InterComObject::nextWriteSlot()
{
    writeIndex = (writeIndex + 1) % maxNumMessages;
    const float queued = queuedCount().load(std::memory_order_relaxed);
    // In a full ring the slot just chosen holds the oldest text, so the read index steps past it
    // and the count stays. With 4 slots and both indices at 0, posts fill 1, 2, 3, 0; a fifth
    // reuses 1 and the next take reads 2.
    if (queued >= static_cast<float>(maxNumMessages))
    {
        QZ_STD::trace("numMessagesQueued >= maxNumMessages");
        readIndex = (readIndex + 1) % maxNumMessages;
    }
    else
        queuedCount().store(queued + 1.0f, std::memory_order_relaxed);
    return buffer + static_cast<std::size_t>(writeIndex) * static_cast<std::size_t>(maxMessageLength);
}

void QZ_InterComObject::drainHandOver()
{
    for (;;)
    {
        const int k = static_cast<int>(handOverTail % kHandOverSlots);
        // The acquire pairs with the release in postMessage: once the sequence reads ticket + 1,
        // the whole text is visible here.
        if (handOverSequence[k].load(std::memory_order_acquire) != handOverTail + 1)
            return;
        QZ_STD::Strncpy(nextWriteSlot(), handOverTexts + static_cast<std::size_t>(k) * static_cast<std::size_t>(maxMessageLength),
                        maxMessageLength);
        // Frees the slot for the ticket one round later: slot 3 goes from 3 (free) to 4 (ready) to
        // 19 (free again). It must follow the copy, or a post could overwrite the text while it is
        // being read.
        handOverSequence[k].store(handOverTail + kHandOverSlots, std::memory_order_release);
        ++handOverTail;
    }
}

void QZ_InterComObject::postMessage(const char* addressees, const char* subject, const char* body)
{
    // Checked before a slot or ticket is taken, so a refused message leaves no gap in either
    // queue.
    if (!QZ_InterCom::checkMessage(addressees, subject))
        return;
    boost::mutex& mutex = getMutex();
    if (mutex.try_lock())
    {
        // Waiting texts enter the ring first, so this message does not overtake them.
        drainHandOver();
        QZ_InterCom::formatMessage(nextWriteSlot(), maxMessageLength, addressees, subject, body);
        mutex.unlock();
        return;
    }
    unsigned ticket = handOverHead.load(std::memory_order_relaxed);
    for (;;)
    {
        const int k = static_cast<int>(ticket % kHandOverSlots);
        // The signed difference survives the wrap of the tickets. Zero means free and positive
        // means another thread has used this ticket; ticket 16 meeting sequence 1 gives -15, a
        // text still waiting.
        const int lag = static_cast<int>(handOverSequence[k].load(std::memory_order_acquire) - ticket);
        if (lag == 0)
        {
            // A failed exchange loads the current head into ticket, so the loop retries with a
            // fresh number.
            if (!handOverHead.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed))
                continue;
            QZ_InterCom::formatMessage(handOverTexts + static_cast<std::size_t>(k) * static_cast<std::size_t>(maxMessageLength),
                                       maxMessageLength, addressees, subject, body);
            // Publishes the text. Until this store the drain stops at this ticket, even if later
            // slots are ready.
            handOverSequence[k].store(ticket + 1, std::memory_order_release);
            // The idle tick moves it on where no later post or take does.
            if (manager)
                manager->requestIdleWork();
            return;
        }
        if (lag < 0)
            break; // the slot still holds a text that was not drained: the queue is full
        ticket = handOverHead.load(std::memory_order_relaxed);
    }
    // Here the new message is lost, whereas a full ring gives up its oldest one.
    QZ_STD::trace("error: InterCom hand-over full, message '%s' dropped", subject);
}

void QZ_InterComObject::flushPending()
{
    boost::mutex::scoped_lock lock(getMutex());
    drainHandOver();
}

void QZ_InterComObject::dispatch(const char* text, int length)
{
    char addressees[InterCom_MAX_ADDRESSES][InterCom_ADDRESSEE_LENGTH];
    char subject[InterCom_SUBJECT_LENGTH];
    char body[InterCom_BODY_LENGTH];
    const int count = QZ_InterCom::splitMessage(addressees, subject, body, text, length);
    // These point into this call's stack arrays, so a receiver has to copy whatever it keeps
    // beyond the dispatch.
    currentSubject = subject;
    currentBody = body;

    bool handled[InterCom_MAX_ADDRESSES] = {};
    int mask = 0;
    for (int a = 0; a < count; ++a)
        for (int g = 0; g < kNumInterComGroups; ++g)
            if (std::strcmp(addressees[a], kInterComGroups[g]) == 0)
            {
                // "AudioMixer" has index 5 and sets 32. A group named twice sets the same bit, so
                // it is still messaged once.
                mask |= 1 << g;
                handled[a] = true;
                break;
            }
    if (mask != 0)
        sendMessage(mask, QZ_EngineMessage::kInterComText, 0, nullptr);

    for (int a = 0; a < count; ++a)
    {
        // A name that matched a group is not looked up as a module, and a module called
        // "Preferences" would come before the preference store.
        if (handled[a])
            continue;
        if (QZ_AudioObject* module = manager ? manager->findModule(addressees[a]) : nullptr)
        {
            module->receiveCom(subject, body);
            continue;
        }
        if (std::strcmp(addressees[a], "Preferences") != 0 || !manager)
            continue;
        QZ_InstanceRec* record = manager->getInstanceRecord();
        if (record && record->preferences)
        {
            // The local shared pointer keeps the filesystem alive while receiveCom works with the
            // raw one.
            boost::shared_ptr<QZ_Filesystem> filesystem = manager->getFilesystem();
            record->preferences->receiveCom(subject, body, this, manager->getParameterProvider(), filesystem.get());
        }
    }
    currentSubject = nullptr;
    currentBody = nullptr;
}
