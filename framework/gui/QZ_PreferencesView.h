// The GUI side's preference store of one product, shared by all editors of that product in
// the process (at most 32 products). Holds the preference entries with their listeners, the
// DEFAULT entries of skins and the product's MIDI-assignment map; writes the product's
// preference file. Made by the first instance record of a product, destroyed when the last
// editor of the process closes. GUI thread only.
#pragma once

#include "QZ_Object.h"
#include "QZ_Preferences.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class MidiAssignMap;
class QZ_Filesystem;
class QZ_IParameterProvider;
class QZ_View_IPreferenceListener;
struct QZ_PreferenceItem;
struct QZ_ProcessDescription;

// One preference; the base part is what the preference file writer walks.
struct QZ_ViewPreferenceEntry : QZ_PreferenceEntry
{
    std::int32_t type = 0;
    // -1 until described, 2 once options are attached.
    std::int32_t uiKind = -1;
    const char (*options)[32] = nullptr;
    std::int32_t numOptions = 0;
    std::vector<QZ_View_IPreferenceListener*> listeners;
    // What the preferences menu shows in place of the key; empty for the key itself.
    char displayName[32] = {};

    QZ_ViewPreferenceEntry* nextEntry() const { return static_cast<QZ_ViewPreferenceEntry*>(next); }
};

class QZ_PreferencesView : public QZ_Object
{
public:
    static constexpr int kMaxProducts = 32;

    // The shared store of a product; null when 32 products already have one.
    static QZ_PreferencesView* get(const char* productName);
    // Process-wide author text of the preference file (127 characters at most).
    static const char* getAuthorText();
    static void setAuthorText(const char* text);
    static int getLiveCount();

    const char* typeName() const override { return "Preferences"; }

    // Takes this store out of the registry and deletes it.
    void destroy();

    // Replaces or adds the entry; stores the file when asked (not while the file is being
    // read) and tells the entry's listeners when asked and the entry existed.
    void setPreference(const char* section, const char* key, const char* value, int id, int type,
                       const QZ_ProcessDescription* description, bool store, bool notify);
    QZ_ViewPreferenceEntry* getSetupPreferences(const char* section, const char* key, int id);
    const char* getPreferenceValue(const char* section, const char* key, int id);
    std::int32_t getNumPreferences() const;
    QZ_ViewPreferenceEntry* getPreference(int index) const;
    void setPreferenceUIInf(QZ_ViewPreferenceEntry* entry, const QZ_PreferenceItem* item);
    void registerListenerToPreference(QZ_ViewPreferenceEntry* entry, QZ_View_IPreferenceListener* listener);
    void unregisterListenerToPreference(QZ_ViewPreferenceEntry* entry, QZ_View_IPreferenceListener* listener);
    void storePreferences(const QZ_ProcessDescription& description, const char* author);
    void writeDefaults(std::FILE* file);
    MidiAssignMap* getMidiAssignMap();
    // Reads the MIDI-assignment file into the map (made when missing).
    bool loadMidiAssignMap(QZ_Filesystem* filesystem, const char* filePath, QZ_IParameterProvider* provider);

    const char* getName() const { return name; }

private:
    explicit QZ_PreferencesView(const char* productName);
    ~QZ_PreferencesView() override;

    char name[32] = {};
    MidiAssignMap* midiAssignMap = nullptr;
    QZ_ViewPreferenceEntry* preferences = nullptr;
    QZ_ViewPreferenceEntry* defaults = nullptr;
};
