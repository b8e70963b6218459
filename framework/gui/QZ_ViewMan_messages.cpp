// The view manager's messages: key messages, InterCom texts and the message-box queue.
#include "QZ_ViewMan.h"

#include "QZ_GuiMessage.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_IModalMessageBox.h"

#include <cstring>

// Typed keys are turned into key events here, but the base class still receives every message,
// those included.
void QZ_ViewMan::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kTypedKey && data)
    {
        // Leading '@' adds the alt bit, '^' the shift bit, in any order and number.
        const char* text = static_cast<const char*>(data);
        int modifiers = 0;
        // "@^s" gives alt and shift with the key 's'. A text of prefixes alone ends at its
        // terminator and sends key 0.
        for (;; ++text)
        {
            if (*text == '@')
                modifiers |= QZ_Platform::kModifierAlt;
            else if (*text == '^')
                modifiers |= QZ_Platform::kModifierShift;
            else
                break;
        }
        inInputEvent = false;
        // The cast keeps characters above 127 from becoming negative key codes.
        handleKeyEvent(static_cast<unsigned char>(*text), modifiers);
    }
    QZ_Object::receiveMessage(sender, type, value, data);
}

void QZ_ViewMan::receiveCom(const char* subject, const char* text)
{
    if (!subject)
        return;
    if (std::strcmp(subject, "COM_AUDIO_PREF_STATE_REPORT") == 0)
    {
        char key[256] = {};
        char value[256] = {};
        // One size is passed for both buffers, so key and value must stay equally large.
        if (!text || !QZ_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage(text, key, value, sizeof key))
        {
            QZ_STD::trace("QZ_ViewMan::receiveCom failed to parse %s %s", subject, text ? text : "");
            return;
        }
        static_cast<QZ_IPreferencesStorage*>(this)->setPreference("AudioPrefs", key, value, 0, 3, 1);
    }
    else if (std::strcmp(subject, "COM_LATENCY_EMERGENCY") == 0)
    {
        // The box is optional, but the preference below is set whether or not a factory is
        // registered.
        if (QZ_MessageBoxFactory makeBox = QZ_View_ControlsRegistrar::getLatencyResetBox())
            showMessageBox(makeBox(this));
        static_cast<QZ_IPreferencesStorage*>(this)->setPreference("AudioPrefs", "BaseLatencyBuffer16", "YES", 0, 3, 1);
    }
}

void QZ_ViewMan::broadcastText(const char* text, int number)
{
    // The cast only satisfies the parameter type; receivers must not write to the text.
    sendMessage(0, QZ_GuiMessage::kScriptText, number, const_cast<char*>(text));
}

void QZ_ViewMan::showMessageBox(QZ_View_IModalMessageBox* box)
{
    // The box is only queued here, not shown. A null box is dropped, so a factory may return none.
    if (box)
        messageBoxQueue.push_back(box);
}
