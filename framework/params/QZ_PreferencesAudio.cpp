// The audio side's preference store and its InterCom messages.
#include "QZ_PreferencesAudio.h"

#include "MidiAssignMap.h"
#include "QZ_EngineMessage.h"
#include "QZ_FilePath.h"
#include "QZ_InterComObject.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "SmartEnum.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Keeps one audio preference store per product in a fixed table, made on first request and removed
// by destroy(). A store holds two things: atomic slots with the current option values, which are
// replaced by a sibling value found by text, and a MIDI assignment map made when first asked for.
// Text messages change the map through receiveCom, which parses and checks the message, changes
// the map, writes it to its file and announces the change, in that order.
QZ_PreferencesAudio* stores[QZ_PreferencesAudio::kMaxInstances] = {};
int storeCount = 0;

constexpr int kBodyCapacity = 500; // an assignment line of at most 499 characters

// Splits at the first colon, so the value may contain more of them. Without a colon the error text
// is traced, and key and value are left untouched.
bool decodeAtColon(const char* text, char* key, char* value, int capacity, const char* error)
{
    const char* colon = std::strchr(text, ':');
    if (!colon)
    {
        QZ_STD::trace("%s", error);
        return false;
    }
    const int keyLength = static_cast<int>(colon - text);
    // The size counts the terminator: "SmoothMidiCtrls:LIGHT" has a key of 15 characters and
    // copies with size 16. A key too long for the buffer is cut to the capacity.
    QZ_STD::Strncpy(key, text, keyLength + 1 < capacity ? keyLength + 1 : capacity);
    QZ_STD::Strncpy(value, colon + 1, capacity);
    return true;
}
} // namespace

int QZ_PreferencesAudio::getInstanceCount()
{
    return storeCount;
}

QZ_PreferencesAudio* QZ_PreferencesAudio::getInstance(const QZ_ProcessDescription& description)
{
    // The stored name may have been cut to fit its array, so the comparison stops at that length.
    // Two products whose names agree that far share one store.
    for (QZ_PreferencesAudio* store : stores)
        if (store && std::strncmp(store->product, description.productName, sizeof store->product - 1) == 0)
            return store;
    for (QZ_PreferencesAudio*& slot : stores)
        if (!slot)
            return slot = new QZ_PreferencesAudio(description);
    // With the table full the caller gets null and must be ready for it.
    QZ_STD::trace("ERROR more than %d %s QZ_PreferencesAudio instances!", kMaxInstances, description.productName);
    return nullptr;
}

QZ_PreferencesAudio::QZ_PreferencesAudio(const QZ_ProcessDescription& description)
{
    ++storeCount;
    QZ_STD::Strncpy(product, description.productName, sizeof product);
    QZ_STD::Strncpy(vendor, description.vendor, sizeof vendor);
    QZ_STD::trace("new instance of  QZ_PreferencesAudio created for %s # %d", product, storeCount);
    // The order matters: a product without latency compensation gets two slots, which leaves out
    // the last default, so RT_LatencyCompensation has to stay at the end.
    AudioPrefEnum* const defaults[] = {&MidiControlSmoothing::LIGHT, &BaseLatency::YES, &RT_LatencyCompensation::NO};
    // Atomics can be neither copied nor moved, so the vector cannot be grown element by element;
    // it is built at its final size and moved in whole.
    options = AudioPrefSlots(description.noLatencyCompensation ? 2 : 3);
    // Relaxed is enough here, because getInstance puts the store into the table after the
    // constructor has finished.
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i].store(defaults[i], std::memory_order_relaxed);
}

QZ_PreferencesAudio::~QZ_PreferencesAudio()
{
    --storeCount;
    QZ_STD::trace("QZ_PreferencesAudio::~QZ_PreferencesAudio(), instanceCount after destruction: %d", storeCount);
    delete midiAssignMap;
}

void QZ_PreferencesAudio::destroy()
{
    for (QZ_PreferencesAudio*& slot : stores)
        if (slot == this)
        {
            QZ_STD::trace("QZ_PreferencesAudio::destroy instance destroyed");
            // The slot is emptied and the host told to remove the object while it still exists;
            // after the delete no member may be touched, hence the immediate return. An object
            // that is not in the table is left alone.
            slot = nullptr;
            if (QZ_ObjectHost* objectHost = getHost())
                objectHost->remove(this);
            delete this;
            return;
        }
}

void QZ_PreferencesAudio::receiveMessage(QZ_Object* /*sender*/, int type, int /*value*/, void* /*data*/)
{
    if (type == QZ_EngineMessage::kMidiAssignChanged)
        QZ_STD::trace("got the message! Host= %s", getHost() ? getHost()->getName() : "");
}

// The slots are read one after the other, so a change made meanwhile by another thread may show in
// one value and not in another.
std::vector<AudioPrefEnum*> QZ_PreferencesAudio::getOptions() const
{
    std::vector<AudioPrefEnum*> values;
    for (const std::atomic<AudioPrefEnum*>& slot : options)
        values.push_back(slot.load(std::memory_order_acquire));
    return values;
}

AudioPrefEnum* QZ_PreferencesAudio::findPreference(const char* key)
{
    for (std::atomic<AudioPrefEnum*>& slot : options)
        if (AudioPrefEnum* option = slot.load(std::memory_order_acquire); option->getKey() == key)
            return option;
    return nullptr;
}

// Null means either an unknown key or an unknown value text, and just the second is traced. In
// both cases the slots keep their values.
AudioPrefEnum* QZ_PreferencesAudio::setPreference(const char* key, const char* text)
{
    for (std::atomic<AudioPrefEnum*>& slot : options)
    {
        AudioPrefEnum* option = slot.load(std::memory_order_acquire);
        if (option->getKey() != key)
            continue;
        // A sibling of the value read: the same preference whatever another thread put there.
        AudioPrefEnum* found = option->fromString(text);
        if (!found)
        {
            QZ_STD::trace("QZ_AudioMan::setPreference called but didn't find matching preference value for \"%s\"", text);
            return nullptr;
        }
        slot.store(found, std::memory_order_release);
        return found;
    }
    return nullptr;
}

bool QZ_PreferencesAudio::getPreferenceState(char* out, int capacity, const char* key)
{
    AudioPrefEnum* option = findPreference(key);
    if (!option)
        return false;
    // Writes the "key:value" form that decodeIntercomMessage takes apart again.
    QZ_STD::snprintf(out, capacity, "%s:%s", key, option->getName().c_str());
    return true;
}

bool QZ_PreferencesAudio::decodeIntercomMessage(const char* text, char* key, char* value, int capacity)
{
    return decodeAtColon(text, key, value, capacity,
                         "error: QZ_PreferencesAudio::decodeIntercomMessage no delimiter ':' found");
}

bool QZ_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage(const char* text, char* key, char* value,
                                                                     int capacity)
{
    return decodeAtColon(text, key, value, capacity,
                         "error: QZ_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage no delimiter ':' found");
}

void QZ_PreferencesAudio::sendUpdateMessage(QZ_InterComObject* intercom, const char* subject, const char* body)
{
    if (!intercom)
    {
        QZ_STD::trace("QZ_PreferencesAudio::sendUpdateMessage: can't send message because intercom pointer is NULL!");
        return;
    }
    intercom->postMessage("Preferences", subject, body);
    intercom->postMessage("MidiLearnPane", subject, body);
    intercom->postMessage("MidiAssignMenu", subject, body);
    // The type that receiveMessage of this class reacts to, sent after the three text messages.
    intercom->sendMessage(1, QZ_EngineMessage::kMidiAssignChanged, 0, nullptr);
}

void QZ_PreferencesAudio::sendMidiAssignMapChanged(QZ_InterComObject* intercom)
{
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "%d", MidiAssignMap::getFileWriteCount());
    sendUpdateMessage(intercom, "MIDI_ASSIGN_MAP_CHANGED", text);
}

MidiAssignMap* QZ_PreferencesAudio::getMidiAssignMap()
{
    // Until this first call the pointer is null, which is why receiveCom checks it before use.
    if (!midiAssignMap)
        midiAssignMap = new MidiAssignMap();
    return midiAssignMap;
}

bool QZ_PreferencesAudio::loadMidiAssignMap(QZ_Filesystem* filesystem, const path& file,
                                            QZ_IParameterProvider* provider)
{
    return MidiAssignMap::readFile(filesystem, file, getMidiAssignMap(), provider);
}

void QZ_PreferencesAudio::getMidiAssignFilePath(path& out) const
{
    MidiAssignMap::getFilePath(out, product, vendor);
}

// Needs an existing map, which the three branches of receiveCom check first. The change is
// announced even when the file could not be written, because the map in memory has changed all the
// same.
bool QZ_PreferencesAudio::saveAndAnnounce(QZ_InterComObject* intercom, QZ_IParameterProvider* provider,
                                          QZ_Filesystem* filesystem)
{
    path file;
    getMidiAssignFilePath(file);
    std::string reason;
    const bool saved = MidiAssignMap::writeFile(filesystem, file, midiAssignMap, provider, &reason);
    if (!saved)
        midiAssignMap->reportNotSaved(filesystem, file, reason);
    sendMidiAssignMapChanged(intercom);
    return saved;
}

void QZ_PreferencesAudio::receiveCom(const char* subject, const char* body, QZ_InterComObject* intercom,
                                     QZ_IParameterProvider* provider, QZ_Filesystem* filesystem)
{
    QZ_STD::trace("QZ_PreferencesAudio::receiveCom %d, %s %s", static_cast<int>(reinterpret_cast<std::intptr_t>(this)),
                  subject, body);
    // Fills the caller's local entry and not the map, so a line that cannot be used leaves the map
    // as it was.
    auto parse = [&](const char* line, QZ_MidiAssign* entry) {
        if (MidiAssignMap::parseAssignLine(line, entry, provider))
            return true;
        QZ_STD::trace("error: QZ_PreferencesAudio::receiveCom -> can't use midi assign line '%s', nothing changed",
                      line);
        return false;
    };

    if (std::strcmp(subject, "SINGLE_MIDI_ASSIGN_CHANGED") == 0)
    {
        const char* arrow = QZ_STD::Find(body, "->");
        if (!arrow)
        {
            QZ_STD::trace("error: QZ_PreferencesAudio::receiveCom no delimiter '->' found");
            return;
        }
        char indexText[8];
        // For a body starting with "3->", indexLength is 1, indexText becomes "3" and the
        // assignment line begins two characters after the arrow's start. Index texts are cut to 7
        // characters.
        const int indexLength = static_cast<int>(arrow - body);
        QZ_STD::Strncpy(indexText, body, indexLength + 1 < 8 ? indexLength + 1 : 8);
        char line[kBodyCapacity];
        QZ_STD::Strncpy(line, arrow + 2, sizeof line);
        // Starts at -1 so that, if the parser stores no number, the range check below refuses the
        // message.
        int index = -1;
        QZ_STD::parseDecimal(indexText, &index);
        if (!provider)
        {
            QZ_STD::trace("error: QZ_PreferencesAudio::receiveCom -> no parameter provider set, can't update midi assign");
            return;
        }
        QZ_MidiAssign entry = {};
        if (!parse(line, &entry))
            return;
        if (!midiAssignMap || index < 0 || index >= midiAssignMap->getNumberOfMIDIassigns())
        {
            QZ_STD::trace("error: QZ_PreferencesAudio::receiveCom -> wtf are you sending me?");
            return;
        }
        {
            // The inner block releases the lock before saveAndAnnounce, so the map's mutex is not
            // held from here through the file write and the messages.
            boost::mutex::scoped_lock lock(midiAssignMap->getMutex());
            midiAssignMap->getEntries()[index] = entry;
        }
        saveAndAnnounce(intercom, provider, filesystem);
    }
    else if (std::strcmp(subject, "ADD_MIDI_ASSIGN") == 0)
    {
        if (!provider)
        {
            QZ_STD::trace("error: QZ_PreferencesAudio::receiveCom -> no parameter provider set, can't update midi assign");
            return;
        }
        // No map is created here: an assignment that arrives before one exists is dropped.
        if (!midiAssignMap)
            return;
        char line[kBodyCapacity];
        QZ_STD::Strncpy(line, body, sizeof line);
        QZ_MidiAssign entry = {};
        if (!parse(line, &entry))
            return;
        {
            boost::mutex::scoped_lock lock(midiAssignMap->getMutex());
            midiAssignMap->addAssign(entry);
        }
        saveAndAnnounce(intercom, provider, filesystem);
    }
    else if (std::strcmp(subject, "SINGLE_MIDI_ASSIGN_DELETED") == 0)
    {
        int index = -1;
        // The order of the tests counts: the pointers come first, then the parse that fills index,
        // then the range checks that use it.
        if (!provider || !midiAssignMap || QZ_STD::parseDecimal(body, &index) <= 0 || index < 0 ||
            index >= midiAssignMap->getNumberOfMIDIassigns())
            return;
        midiAssignMap->removeAssign(&midiAssignMap->getEntries()[index]);
        saveAndAnnounce(intercom, provider, filesystem);
    }
}
