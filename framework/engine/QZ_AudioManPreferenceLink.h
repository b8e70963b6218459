// What the audio manager asks of the parameter layer's preference side: the audio
// preference store, the MIDI assignment table and its file, the InterCom object and the
// custom parameter table all live in that layer, above the engine. The parameter layer
// implements this (QZ_AudioManPreferences) and the manager's setup installs it with
// QZ_AudioMan::setPreferenceLink. Each operation runs on the thread noted at the audio
// manager's operation of the same name.
#pragma once

class AudioPrefEnum;
class QZ_AudioMan;
class QZ_Object;
struct QZ_MidiAssignPage;

class QZ_AudioManPreferenceLink
{
public:
    virtual ~QZ_AudioManPreferenceLink() = default;

    virtual void loadPreferences(QZ_AudioMan& manager) = 0;
    // Sets the store's value and applies its engine setting; null when nothing matched.
    virtual AudioPrefEnum* setPreference(QZ_AudioMan& manager, const char* key, const char* value) = 0;
    virtual AudioPrefEnum* getPreference(QZ_AudioMan& manager, const char* key) = 0;
    // An InterCom message for the group "AudioMan" (sender: the InterCom object).
    virtual void receiveInterCom(QZ_AudioMan& manager, QZ_Object* sender) = 0;
    virtual void sendInterComMessage(QZ_AudioMan& manager, const char* addressees, const char* subject,
                                     const char* body) = 0; // audio thread (and any)
    // Appends an assignment for a waiting learn parameter; false when the table was busy
    // and the learn has to wait for the next controller.
    virtual bool learnMidiController(QZ_AudioMan& manager, int channel, int controller, int parameter) = 0; // audio thread
    // Steers the assigned parameters from one controller value; skipped while another thread
    // edits the table.
    virtual void applyMidiAssignments(QZ_AudioMan& /*manager*/, int /*channel*/, int /*controller*/, int /*value*/) {} // audio thread
    virtual QZ_MidiAssignPage* getMidiAssignPage(QZ_AudioMan& /*manager*/, int /*page*/) { return nullptr; } // audio thread
    virtual void saveMidiSettings(QZ_AudioMan& manager) = 0;
    virtual void removeMidiAssignments(QZ_AudioMan& manager, int parameter) = 0;
    virtual void clearMidiAssignments(QZ_AudioMan& manager) = 0;
    // Deferred work of the idle timer: pending InterCom posts and assignment-file saves.
    virtual void idle(QZ_AudioMan& manager) = 0;
};
