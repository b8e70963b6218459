// Preference files: one text file per product in the maker's support folder, written as
// skin-script "V_PROPERTY" lines and shared by every instance of the product in the process.
// The view-side store writes it (storePreferences) and reads it; the audio side reads it
// through an AudioPreferenceExtractor over its store's option vector. A process-wide mutex
// serialises every read and write; the loading flag is set while loadDefaults runs, so the
// view side can skip writing meanwhile. Called on the threads that create instances and on
// the GUI thread, never on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class AudioPrefEnum;
struct QZ_ProcessDescription;

// The current value of each registered audio preference of a store: fixed in number once
// made, each slot replaced whole by one atomic store (values are static objects).
using AudioPrefSlots = std::vector<std::atomic<AudioPrefEnum*>>;

// One stored preference of the view-side store, as storePreferences walks them.
struct QZ_PreferenceEntry
{
    static constexpr int kValueSize = 64;

    char section[32];
    char key[32];
    // At most 63 characters; skin names and paths run longer than a section or key.
    char value[kValueSize];
    std::int32_t id;
    QZ_PreferenceEntry* next;
};

// What the file reader feeds.
class QZ_IPreferencesStorage
{
public:
    virtual ~QZ_IPreferencesStorage() = default;
    // kind 3 for section "AudioPrefs", 0 otherwise; flag 0 from the file reader.
    virtual void setPreference(const char* section, const char* key, const char* value, int id, int kind, int flag) = 0;
    virtual QZ_PreferenceEntry* getPreference(const char* section, const char* key, int id) = 0;
    virtual void setAuthor(const char* text) = 0;
};

// Applies the "AudioPrefs" lines of a file to an audio preference store's option slots (not
// owned): a registered value of the same key is replaced by the sibling named in the file.
class AudioPreferenceExtractor : public QZ_IPreferencesStorage
{
public:
    explicit AudioPreferenceExtractor(AudioPrefSlots* options) : options(options) {}

    void setPreference(const char* section, const char* key, const char* value, int id, int kind, int flag) override;
    QZ_PreferenceEntry* getPreference(const char*, const char*, int) override { return nullptr; }
    void setAuthor(const char*) override {}

private:
    AudioPrefSlots* options;
};

namespace QZ_Preferences
{
// Lines are formatted into buffers of this size; longer ones are cut so that the value's
// closing quote stays (the reader keeps at most kLineCapacity - 1 characters a line).
inline constexpr int kLineCapacity = 256;

// Splits "section:key:value" at the ":" not preceded by a backslash (from the second
// character on) and hands the three parts to the storage; any other count is traced and
// refused.
bool setPreferenceFromValue(int id, const char* value, QZ_IPreferencesStorage* storage);
// Feeds every V_PROPERTY line of the text to the storage.
void setPreferencesFromText(const char* text, int length, QZ_IPreferencesStorage* storage);
// Reads one file of the support folder; false when it is missing, unreadable or empty.
bool loadPreferencesFile(const char* fileName, const QZ_ProcessDescription& description,
                         QZ_IPreferencesStorage* storage);
// Reads "com.<vendor>.<product>.Preferences.txt", or when that fails the fallback
// "com.<vendor>.<product>.UIprefs.txt", under the file mutex with the loading flag set.
void loadDefaults(const QZ_ProcessDescription& description, QZ_IPreferencesStorage* storage);
// Writes the author line and one line per entry, replacing the file.
void storePreferences(const char* fileName, const QZ_PreferenceEntry* firstEntry,
                      const QZ_ProcessDescription& description, const char* author);
// Whether loadDefaults is running.
bool isLoading();

void getPreferencesFileName(char* out, int capacity, const QZ_ProcessDescription& description);
void getFallbackFileName(char* out, int capacity, const QZ_ProcessDescription& description);
} // namespace QZ_Preferences
