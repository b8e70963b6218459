// The parameter layer's side of the audio manager's preference operations: loading the
// preferences, the custom parameter table and the MIDI assignment table at instance setup,
// setting audio preferences, answering InterCom messages to "AudioMan", MIDI learn and the
// deferred saving of the assignment file. Stateless: one object serves every manager; the
// manager's setup installs it with QZ_AudioMan::setPreferenceLink(&QZ_AudioManPreferences::link()).
#pragma once

#include "QZ_AudioManPreferenceLink.h"

class MidiAssignMap;
class QZ_InterComObject;
class QZ_PreferencesAudio;
class path;

class QZ_AudioManPreferences : public QZ_AudioManPreferenceLink
{
public:
    static QZ_AudioManPreferences& link();

    void loadPreferences(QZ_AudioMan& manager) override;
    AudioPrefEnum* setPreference(QZ_AudioMan& manager, const char* key, const char* value) override;
    AudioPrefEnum* getPreference(QZ_AudioMan& manager, const char* key) override;
    void receiveInterCom(QZ_AudioMan& manager, QZ_Object* sender) override;
    void sendInterComMessage(QZ_AudioMan& manager, const char* addressees, const char* subject,
                             const char* body) override; // audio thread (and any)
    // Try-locks the table: false when another thread holds it.
    bool learnMidiController(QZ_AudioMan& manager, int channel, int controller, int parameter) override; // audio thread
    // Try-locks the table: a controller value that arrives while the GUI edits it steers nothing.
    void applyMidiAssignments(QZ_AudioMan& manager, int channel, int controller, int value) override; // audio thread
    QZ_MidiAssignPage* getMidiAssignPage(QZ_AudioMan& manager, int page) override; // audio thread
    void saveMidiSettings(QZ_AudioMan& manager) override;
    void removeMidiAssignments(QZ_AudioMan& manager, int parameter) override;
    void clearMidiAssignments(QZ_AudioMan& manager) override;
    void idle(QZ_AudioMan& manager) override;

    static QZ_PreferencesAudio* getStore(QZ_AudioMan& manager);
    static QZ_InterComObject* getInterCom(QZ_AudioMan& manager);
    static void getMidiAssignPath(QZ_AudioMan& manager, path& out);
};
