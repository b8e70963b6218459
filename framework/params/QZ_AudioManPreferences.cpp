// The audio manager's preference operations: loading, MIDI learn, assignments, idle.
#include "QZ_AudioManPreferences.h"

#include "CustomParamTable.h"
#include "MidiAssignMap.h"
#include "QZ_AudioMan.h"
#include "QZ_Assert.h"
#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_InstanceRecs.h"
#include "QZ_InterComObject.h"
#include "QZ_ParaMan.h"
#include "QZ_PlatformLasting.h"
#include "QZ_Preferences.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"
#include "SmartEnum.h"

#include <cstring>

namespace
{
// The idle tick saves the table: asked for, it runs even where it otherwise sleeps.
void requestSave(QZ_AudioMan& manager, MidiAssignMap& map)
{
    // The request must be in place before the wake-up: an idle tick running between the two would
    // find nothing to save.
    map.requestSave();
    manager.requestIdleWork();
}
} // namespace

QZ_AudioManPreferences& QZ_AudioManPreferences::link()
{
    static QZ_Platform::Lasting<QZ_AudioManPreferences> instance;
    return *instance;
}

// Null when the manager has no instance record or no store is attached to it, so callers test the
// result before use.
QZ_PreferencesAudio* QZ_AudioManPreferences::getStore(QZ_AudioMan& manager)
{
    QZ_InstanceRec* record = manager.getInstanceRecord();
    return record ? record->preferences : nullptr;
}

// Searched anew on each call. The cast also gives null when the module found under that name is of
// another type.
QZ_InterComObject* QZ_AudioManPreferences::getInterCom(QZ_AudioMan& manager)
{
    return dynamic_cast<QZ_InterComObject*>(manager.findModule("iCom"));
}

// The path depends only on product name and vendor, so loading and saving meet at the same file,
// and so do all instances of one product.
void QZ_AudioManPreferences::getMidiAssignPath(QZ_AudioMan& manager, path& out)
{
    const QZ_ProcessDescription& description = *manager.getProcessDescription();
    MidiAssignMap::getFilePath(out, description.productName, description.vendor);
}

// The order matters: the shared tables come first, then the preferences, then the custom parameter
// table is applied to this instance, and only then the default state and the user's default
// preset, which load on top of all that.
void QZ_AudioManPreferences::loadPreferences(QZ_AudioMan& manager)
{
    QZ_InstanceRec* record = manager.getInstanceRecord();
    QZ_PreferencesAudio* store = getStore(manager);
    // The tables are the product's: only its first instance in the process builds them.
    if (manager.getNumInstances() == 1)
    {
        manager.createMidiPrograms();
        // A table that is already in the record is kept, not built a second time.
        if (record && !record->customParams)
        {
            record->customParams = new CustomParamTable();
            record->customParams->init(manager.getParameterProvider());
            record->customParams->load(&manager);
        }
        if (store)
        {
            path file;
            getMidiAssignPath(manager, file);
            QZ_STD::trace("getMidiAssignPath(): %s", file.c_str('/'));
            boost::shared_ptr<QZ_Filesystem> filesystem = manager.getFilesystem();
            store->loadMidiAssignMap(filesystem.get(), file, manager.getParameterProvider());
        }
    }
    if (store)
    {
        AudioPreferenceExtractor extractor(&store->getOptionSlots());
        QZ_Preferences::loadDefaults(*manager.getProcessDescription(), &extractor);
        // Works on a copy of the list, so the loop does not depend on the store's own container
        // while setPreference runs. Each option goes through the manager, so that its setting is
        // applied and not just stored.
        const std::vector<AudioPrefEnum*> options = store->getOptions();
        for (AudioPrefEnum* option : options)
            manager.setPreference(option->getKey().c_str(), option->getName().c_str());
    }
    auto* paraMan = dynamic_cast<QZ_ParaMan*>(manager.getParaMan());
    if (record && record->customParams)
    {
        if (paraMan)
            paraMan->applyCustomParamTable(record->customParams);
    }
    else
        QZ_STD::trace("NO CParamTable in INSTANCE REC");

    manager.loadDefaultState();
    boost::shared_ptr<QZ_Filesystem> filesystem = manager.getFilesystem();
    if (filesystem && filesystem->exists("/patches/default.zqp"))
    {
        // The user's default preset may carry "!" switch lines.
        if (paraMan)
            paraMan->setLoadOption(1);
        // The load option is meant for this one preset; it goes back to 0 right after, so that
        // later loads don't inherit it.
        manager.loadPreset(path("/patches/default.zqp"));
        if (paraMan)
            paraMan->setLoadOption(0);
    }
}

// Returns the matching option, or null when there is no store or no match. The manager's setting
// changes only on a match.
AudioPrefEnum* QZ_AudioManPreferences::setPreference(QZ_AudioMan& manager, const char* key, const char* value)
{
    QZ_PreferencesAudio* store = getStore(manager);
    AudioPrefEnum* found = store ? store->setPreference(key, value) : nullptr;
    if (!found)
    {
        QZ_STD::trace("QZ_AudioMan::setPreference called but didn't find matching preference value for \"%s\"", value);
        QZ_STD::trace("QZ_AudioMan setPreference called but didn't find matching preference for \"%s\"", key);
        return nullptr;
    }
    // A negative setting ID marks an option without a manager setting; it is stored and returned,
    // but nothing more is set.
    if (found->getSettingId() >= 0)
        manager.setSetting(found->getSettingId(), found->value);
    return found;
}

AudioPrefEnum* QZ_AudioManPreferences::getPreference(QZ_AudioMan& manager, const char* key)
{
    QZ_PreferencesAudio* store = getStore(manager);
    return store ? store->findPreference(key) : nullptr;
}

// Handles two subjects and ignores the rest: one sets a preference, the other asks for the state
// of one and is answered with a message to "ViewMan".
void QZ_AudioManPreferences::receiveInterCom(QZ_AudioMan& manager, QZ_Object* sender)
{
    auto* intercom = dynamic_cast<QZ_InterComObject*>(sender);
    if (!intercom || !intercom->getCurrentSubject() || !intercom->getCurrentBody())
        return;
    const char* subject = intercom->getCurrentSubject();
    const char* body = intercom->getCurrentBody();
    if (std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0)
    {
        // One size is passed for both buffers, so key and value must stay equally long.
        char key[128], value[128];
        if (QZ_PreferencesAudio::decodeIntercomMessage(body, key, value, sizeof key))
            manager.setPreference(key, value);
    }
    else if (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0)
    {
        char state[128];
        QZ_PreferencesAudio* store = getStore(manager);
        if (store && store->getPreferenceState(state, sizeof state, body))
            manager.sendInterComMessage("ViewMan", "COM_AUDIO_PREF_STATE_REPORT", state);
        else
            QZ_STD::trace("QZ_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find matching preference");
    }
}

// Without an InterCom object the message is dropped silently.
void QZ_AudioManPreferences::sendInterComMessage(QZ_AudioMan& manager, const char* addressees, const char* subject,
                                                 const char* body)
{
    if (QZ_InterComObject* intercom = getInterCom(manager))
        intercom->postMessage(addressees, subject, body);
}

// True means that the request is finished, whether or not anything was learned. False comes only
// when the map is locked elsewhere; nothing has changed then, and the same request can be made
// again.
bool QZ_AudioManPreferences::learnMidiController(QZ_AudioMan& manager, int channel, int controller, int parameter)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_PreferencesAudio* store = getStore(manager);
    if (!store)
        return true;
    // The parameter comes from the "MidiC" record, which presets and host states carry: only
    // a parameter a controller can set is learned, never the learn command itself.
    const QZ_ParameterInfo* target = parameter >= 0 && parameter < manager.getNumParameters(false)
                                         ? manager.getParameterInfo(parameter, false)
                                         : nullptr;
    if (!target || target->baseType() == k_complex || target->baseType() == k_meter)
    {
        QZ_STD::trace("WARNING! MIDI learn refuses parameter %d", parameter);
        return true;
    }
    MidiAssignMap* map = store->getMidiAssignMap();
    // Only tries the lock, because the audio thread must not wait for a thread that is working on
    // the table. The lock is held until return, so the duplicate search and the insertion see the
    // same table.
    boost::mutex::scoped_try_lock lock(map->getMutex());
    if (!lock.owns_lock())
        return false;
    QZ_STD::trace("Midi Learning %d", parameter);
    const QZ_ParameterInfo* learnType = manager.findParameter("PCore", "MidiL");
    const QZ_ParameterInfo* learnMode = manager.findParameter("PCore", "MidiT");
    // "MidiL" gives the type and "MidiT" the mode of the new assignment; type 0 means that nothing
    // is to be learned.
    const int type = learnType ? QZ_truncatedValue(manager.getParameterValue(learnType->ParamID)) : 0;
    const int mode = learnMode ? QZ_truncatedValue(manager.getParameterValue(learnMode->ParamID)) : 0;
    QZ_STD::trace("mode %d", type);
    if (!learnType || type == 0 || !learnMode)
    {
        // Nothing learned, but the slot is used up and the table saved as after any learn.
        requestSave(manager, *map);
        return true;
    }
    int page = manager.getCurrentPage();
    // Without a valid current page, or with a map that has no pages, the assignment goes to page
    // 0.
    if (page < 0 || map->getNumberOfPages() == 0)
        page = 0;
    QZ_STD::trace("ch %d, cc %d, page %d, mode %d, type %d, parameter %d", channel, controller, page, type, mode,
                  parameter);
    // The channel is stored one higher than it arrives, and the page goes into value, with option
    // telling whether it is above 0. Channel 0, controller 7 on page 2 becomes channel 1,
    // controller 7, value 2, option 1; on page 0 both value and option are 0.
    QZ_MidiAssign entry = {};
    entry.channel = static_cast<std::uint8_t>(channel + 1);
    entry.controller = static_cast<std::uint8_t>(controller);
    entry.paramIndex = parameter;
    entry.type = static_cast<std::uint8_t>(type);
    entry.value = static_cast<std::uint8_t>(page);
    entry.mode = static_cast<std::uint8_t>(mode);
    entry.fromText = 0;
    entry.option = page > 0 ? 1 : 0;
    const QZ_MidiAssign* entries = map->getEntries();
    for (int i = 0; i < map->getNumberOfMIDIassigns(); ++i)
    {
        const QZ_MidiAssign& e = entries[i];
        // Only an entry equal in every field counts as a duplicate. The same controller and
        // parameter with another mode or page is added as a further assignment.
        if (e.paramIndex == entry.paramIndex && e.value == entry.value && e.channel == entry.channel &&
            e.type == entry.type && e.controller == entry.controller && e.option == entry.option && e.fromText == 0 &&
            e.mode == entry.mode)
        {
            requestSave(manager, *map);
            return true;
        }
    }
    map->addAssign(entry);
    map->setNumberOfMIDIassigns(map->getNumberOfMIDIassigns());
    requestSave(manager, *map);
    return true;
}

// Does file work, so it is run from idle() and not from the methods that change the map; those
// only leave a request.
void QZ_AudioManPreferences::saveMidiSettings(QZ_AudioMan& manager)
{
    // Under this product name nothing is written and no change message goes out.
    if (std::strcmp(manager.getProcessDescription()->productName, "QZ_Plugin") == 0)
        return;
    boost::shared_ptr<QZ_Filesystem> filesystem = manager.getFilesystem();
    QZ_ASSERT_MSG(filesystem, "Plugin must call createFilesystem() in it's constructor!");
    QZ_PreferencesAudio* store = getStore(manager);
    if (!store)
        return;
    path file;
    getMidiAssignPath(manager, file);
    std::string reason;
    // A failed write is reported along with its reason; no new request is made here, so the next
    // try comes with the next change.
    if (!MidiAssignMap::writeFile(filesystem.get(), file, store->getMidiAssignMap(),
                                  manager.getParameterProvider(), &reason))
        store->getMidiAssignMap()->reportNotSaved(filesystem.get(), file, reason);
    // Sent after a failed write too, since the message is about the map in memory, which has
    // changed either way.
    QZ_PreferencesAudio::sendMidiAssignMapChanged(getInterCom(manager));
}

void QZ_AudioManPreferences::removeMidiAssignments(QZ_AudioMan& manager, int parameter)
{
    if (QZ_PreferencesAudio* store = getStore(manager))
    {
        store->getMidiAssignMap()->removeAssignsOfParameter(parameter);
        requestSave(manager, *store->getMidiAssignMap());
    }
}

// Empties the map by setting its count to 0; the file follows when idle() saves.
void QZ_AudioManPreferences::clearMidiAssignments(QZ_AudioMan& manager)
{
    if (QZ_PreferencesAudio* store = getStore(manager))
    {
        MidiAssignMap* map = store->getMidiAssignMap();
        {
            // Waits for the mutex, where learning only tries it. A learn that comes meanwhile
            // returns false. The inner block frees the mutex before the save is requested.
            boost::mutex::scoped_lock lock(map->getMutex());
            map->setNumberOfMIDIassigns(0);
        }
        requestSave(manager, *map);
    }
}

// Delivers the waiting messages first, then saves the map if a change has asked for it. This is
// what keeps file work off the audio thread, where learnMidiController runs.
void QZ_AudioManPreferences::idle(QZ_AudioMan& manager)
{
    if (QZ_InterComObject* intercom = getInterCom(manager))
        intercom->flushPending();
    QZ_PreferencesAudio* store = getStore(manager);
    if (store && store->getMidiAssignMap()->takeSaveRequest())
        saveMidiSettings(manager);
}
