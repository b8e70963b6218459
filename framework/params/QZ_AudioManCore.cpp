// Building the parameter manager and InterCom object of an audio manager.
#include "QZ_AudioManCore.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioManPreferences.h"
#include "CustomParamTable.h"
#include "QZ_MidiProgram.h"
#include "QZ_STD.h"
#include "QZ_InstanceRecs.h"
#include "QZ_InterComObject.h"
#include "QZ_ParaMan.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PreferencesAudio.h"

// Hands out the same object on each call; it holds no state, so any number of managers can point
// to it.
QZ_AudioManCore& QZ_AudioManCore::link()
{
    static QZ_Platform::Lasting<QZ_AudioManCore> instance;
    return *instance;
}

void QZ_AudioManCore::install(QZ_AudioMan& manager)
{
    manager.setCoreLink(&link());
    manager.setPreferenceLink(&QZ_AudioManPreferences::link());
}

void QZ_AudioManCore::installAsDefault()
{
    QZ_AudioMan::setDefaultLinks(&link(), &QZ_AudioManPreferences::link());
}

QZ_ParameterInterface* QZ_AudioManCore::createParameterManager(QZ_AudioMan& manager, int numXYPads, int numXYSlots,
                                                              int numMatrixSlots)
{
    return new QZ_ParaMan(&manager, numXYPads, numXYSlots, numMatrixSlots);
}

// The name "iCom" is what QZ_AudioManPreferences::getInterCom searches for; renaming it here alone
// would cut off the messages there.
QZ_AudioObject* QZ_AudioManCore::createInterCom(QZ_AudioMan& manager, int numMessages, int messageLength)
{
    return new QZ_InterComObject(&manager, "iCom", numMessages, messageLength);
}

// Fills only an empty slot, so later instances sharing the record keep the store that the first
// one attached.
void QZ_AudioManCore::attachPreferenceStore(QZ_AudioMan& manager)
{
    QZ_InstanceRec* record = manager.getInstanceRecord();
    if (record && !record->preferences)
        record->preferences = QZ_PreferencesAudio::getInstance(*manager.getProcessDescription());
}

// Walks all the slots, used or not, and frees them even when instances are still counted; the
// count is only traced. Pointers are set to null and counters to 0, so a second call finds nothing
// left to free.
void QZ_AudioManCore::releaseInstanceRecords()
{
    QZ_InstanceRec* records = QZ_InstanceRecs::table();
    for (int i = 0; i < QZ_InstanceRecs::kCount; ++i)
    {
        QZ_InstanceRec& record = records[i];
        if (record.instanceCount > 0)
            QZ_STD::trace("releasing the instance record of plug-in %u with %d instances left", record.pluginID,
                          record.instanceCount);
        QZ_MidiPrograms::destroy(record.midiPrograms.exchange(nullptr));
        record.midiBankFolders.clear();
        // clear() alone keeps the vector's memory; shrink_to_fit asks for that to be given back
        // too.
        record.midiBankFolders.shrink_to_fit();
        delete record.customParams;
        record.customParams = nullptr;
        if (record.preferences)
            record.preferences->destroy();
        record.preferences = nullptr;
        record.pluginID = 0;
        record.instanceCount = 0;
    }
}
