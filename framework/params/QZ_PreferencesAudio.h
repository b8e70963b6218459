// The audio side's preference store of one product: the current value of each registered
// audio preference (section "AudioPrefs") and the product's MIDI assignment table. One store
// per product in the process, found by product name in a table of 32 and shared by every
// instance of that product (the audio manager keeps it in its instance record). It applies
// the table edits the GUI sends to the InterCom addressee "Preferences" and announces every
// change of the assignment file.
//
// Threads: stores are created and destroyed on the threads that create and destroy plug-in
// instances. Every instance of the product reads and sets the values at once: a new one
// applies the preference file on the host's UI thread, another restores a state on a worker,
// a block switches the base latency back on from the audio thread. So the option slots are
// fixed after construction and each is read and replaced by one atomic pointer access: no
// lock, no waiting. Table edits take the table's mutex; files are written under the
// assignment-file mutex.
#pragma once

#include "QZ_Object.h"
#include "QZ_Preferences.h"

#include <vector>

class AudioPrefEnum;
class MidiAssignMap;
class QZ_Filesystem;
class QZ_IParameterProvider;
class QZ_InterComObject;
class path;
struct QZ_ProcessDescription;

class QZ_PreferencesAudio : public QZ_Object
{
public:
    static constexpr int kMaxInstances = 32;

    // The store of the description's product, created on first use; null when 32 products
    // have stores already.
    static QZ_PreferencesAudio* getInstance(const QZ_ProcessDescription& description);
    // Removes this store from the table and its object host and deletes it.
    void destroy();

    ~QZ_PreferencesAudio() override;
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const char* typeName() const override { return "Preferences"; }

    // The registered value whose key equals key exactly; null when none.
    AudioPrefEnum* findPreference(const char* key);
    // Replaces the current value of a registered preference; null when key or text match
    // nothing.
    AudioPrefEnum* setPreference(const char* key, const char* text);
    // Writes "key:value" into out (capacity bytes); false when the key is not registered.
    bool getPreferenceState(char* out, int capacity, const char* key);
    // Split "key:value" at the first ":" into key and value (capacity bytes each).
    static bool decodeIntercomMessage(const char* text, char* key, char* value, int capacity);
    static bool decodeAudioPreferenceStateIntercomMessage(const char* text, char* key, char* value, int capacity);

    // Posts subject and body to "Preferences", "MidiLearnPane" and "MidiAssignMenu" and
    // sends message 163 (assignments changed) to the audio manager.
    static void sendUpdateMessage(QZ_InterComObject* intercom, const char* subject, const char* body);
    // Announces the assignment file's write count as "MIDI_ASSIGN_MAP_CHANGED".
    static void sendMidiAssignMapChanged(QZ_InterComObject* intercom);

    MidiAssignMap* getMidiAssignMap();
    bool loadMidiAssignMap(QZ_Filesystem* filesystem, const path& file, QZ_IParameterProvider* provider);
    // The product's assignment file.
    void getMidiAssignFilePath(path& out) const;
    // Table edits addressed to "Preferences": "ADD_MIDI_ASSIGN", "SINGLE_MIDI_ASSIGN_CHANGED",
    // "SINGLE_MIDI_ASSIGN_DELETED". A line that does not parse changes nothing.
    void receiveCom(const char* subject, const char* body, QZ_InterComObject* intercom,
                    QZ_IParameterProvider* provider, QZ_Filesystem* filesystem);

    // The current values, in registration order.
    std::vector<AudioPrefEnum*> getOptions() const;
    // The slots themselves, for the preference file's extractor.
    AudioPrefSlots& getOptionSlots() { return options; }
    const char* getProduct() const { return product; }
    const char* getVendor() const { return vendor; }
    static int getInstanceCount();

private:
    explicit QZ_PreferencesAudio(const QZ_ProcessDescription& description);
    // Writes the table to the product's file and announces it; false when writing failed,
    // which the user is told (MidiAssignMap::reportNotSaved).
    bool saveAndAnnounce(QZ_InterComObject* intercom, QZ_IParameterProvider* provider, QZ_Filesystem* filesystem);

    char vendor[32] = {};
    char product[32] = {};
    MidiAssignMap* midiAssignMap = nullptr;
    AudioPrefSlots options;
};
