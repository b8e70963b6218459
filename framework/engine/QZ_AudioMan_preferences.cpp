// The audio manager's preference, InterCom and MIDI-learn operations: thin hand-overs to the
// parameter layer's link, which owns the stores and tables.
#include "QZ_AudioMan.h"

#include "QZ_AudioManPreferenceLink.h"
#include "QZ_EngineMessage.h"
#include "QZ_HostNotice.h"
#include "QZ_ProcessState.h"
#include "QZ_Assert.h"
#include "QZ_STD.h"

#include <cstring>

// Incoming messages are sorted by type: some update a counter or the swing state, others run a
// hook or tell the host, and InterCom text goes to the preference link. Apart from the parameter
// lookup, the other methods pass this manager to the same link. While preferenceLink is null they
// change nothing, and the two preference calls return null.
void QZ_AudioMan::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    // The text ends here with or without a link, so the base class does not see it.
    case QZ_EngineMessage::kInterComText:
        if (preferenceLink)
            preferenceLink->receiveInterCom(*this, sender);
        return;
    case QZ_EngineMessage::kModuleRecordReply: numModuleRecords += 1; break;
    case QZ_EngineMessage::kDumpDiagnostics: optionalHook(data); break;
    case QZ_EngineMessage::kSecondHook: optionalHook2(value, data); break;
    // Shares its hook with kDumpDiagnostics but drops the message's data, so optionalHook must
    // cope with null.
    case QZ_EngineMessage::kFirstHookEmpty: optionalHook(nullptr); break;
    case QZ_EngineMessage::kVoicesStarted:
        if (processState && processState->swingResync)
        {
            processState->swingOrigin = processState->songPosition;
            processState->swungPosition = 0.0;
        }
        break;
    case QZ_EngineMessage::kMidiAssignChanged:
        // Also before the initialisation has finished.
        if (hostCallback)
            hostCallback(kHostMidiAssignmentsChanged, 0, hostCallbackData);
        break;
    default: break;
    }
    // Every type except InterCom text arrives here, handled or not, with its arguments unchanged.
    QZ_Object::receiveMessage(sender, type, value, data);
}

// The framework's own name returns before the assertion, so such a manager needs no filesystem
// here.
void QZ_AudioMan::loadPreferences()
{
    // The bare framework name marks a manager that is no product (the GUI's own).
    if (std::strcmp(description.productName, "QZ_Plugin") == 0)
        return;
    QZ_STD::trace("loadPreferences() - %s", description.productName);
    QZ_ASSERT_MSG(filesystem, "Plugin must call createFilesystem() in it's constructor!");
    if (preferenceLink)
        preferenceLink->loadPreferences(*this);
}

AudioPrefEnum* QZ_AudioMan::setPreference(const char* key, const char* value)
{
    // process() relies on the null result: with a block of 100 samples (100 % 16 = 4) it tries to
    // store the latency preference, and on null sets setting 1 directly.
    return preferenceLink ? preferenceLink->setPreference(*this, key, value) : nullptr;
}

AudioPrefEnum* QZ_AudioMan::getPreference(const char* key)
{
    return preferenceLink ? preferenceLink->getPreference(*this, key) : nullptr;
}

void QZ_AudioMan::sendInterComMessage(const char* addressees, const char* subject, const char* body)
{
    // process() also sends from the audio thread, while it holds processLock.
    if (preferenceLink)
        preferenceLink->sendInterComMessage(*this, addressees, subject, body);
}

void QZ_AudioMan::saveMidiSettings()
{
    if (preferenceLink)
        preferenceLink->saveMidiSettings(*this);
}

void QZ_AudioMan::removeMidiAssignment(int index)
{
    // The index goes on unchecked, so its range is the link's concern.
    if (preferenceLink)
        preferenceLink->removeMidiAssignments(*this, index);
}

void QZ_AudioMan::clearMidiAssignments()
{
    if (preferenceLink)
        preferenceLink->clearMidiAssignments(*this);
}

void QZ_AudioMan::idlePreferences()
{
    if (preferenceLink)
        preferenceLink->idle(*this);
}

QZ_ParameterInfo* QZ_AudioMan::findParameter(const char* moduleShortName, const char* parameterShortName)
{
    return findParameterByShortNames(this, moduleShortName, parameterShortName);
}
