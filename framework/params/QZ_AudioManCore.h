// The parameter layer's side of the audio manager's initialisation: builds the parameter
// manager "PCore: Core" and the InterCom object "iCom", and attaches the product's audio
// preference store to the instance record. Stateless: one object serves every manager.
// install() sets it and the preference link (QZ_AudioManPreferences) on one manager;
// installAsDefault() makes every manager constructed afterwards take both. Called on the
// initialising thread.
#pragma once

#include "QZ_AudioManCoreLink.h"

class QZ_AudioManCore : public QZ_AudioManCoreLink
{
public:
    static QZ_AudioManCore& link();
    static void install(QZ_AudioMan& manager);
    static void installAsDefault();
    // Frees what every product's instance record holds (programs, folder list, custom
    // parameter table, preference store) and clears the records. Called when the library
    // unloads, after the last instance is gone.
    static void releaseInstanceRecords();

    QZ_ParameterInterface* createParameterManager(QZ_AudioMan& manager, int numXYPads, int numXYSlots,
                                                  int numMatrixSlots) override;
    QZ_AudioObject* createInterCom(QZ_AudioMan& manager, int numMessages, int messageLength) override;
    void attachPreferenceStore(QZ_AudioMan& manager) override;
};
