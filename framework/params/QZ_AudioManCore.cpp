#include "QZ_AudioManCore.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioManPreferences.h"
#include "QZ_InstanceRecs.h"
#include "QZ_InterComObject.h"
#include "QZ_ParaMan.h"
#include "QZ_PreferencesAudio.h"

QZ_AudioManCore& QZ_AudioManCore::link()
{
    static QZ_AudioManCore instance;
    return instance;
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

QZ_AudioObject* QZ_AudioManCore::createInterCom(QZ_AudioMan& manager, int numMessages, int messageLength)
{
    return new QZ_InterComObject(&manager, "iCom", numMessages, messageLength);
}

void QZ_AudioManCore::attachPreferenceStore(QZ_AudioMan& manager)
{
    QZ_InstanceRec* record = manager.getInstanceRecord();
    if (record && !record->preferences)
        record->preferences = QZ_PreferencesAudio::getInstance(*manager.getProcessDescription());
}
