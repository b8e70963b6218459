// What the audio manager's initialisation needs from the parameter layer, which sits above
// the engine: the parameter manager "PCore: Core", the InterCom object "iCom" and the
// product's audio preference store. The parameter layer implements this (QZ_AudioManCore)
// and installs it, together with the preference link, either on one manager
// (QZ_AudioMan::setCoreLink) or as the default every later manager takes at construction
// (QZ_AudioMan::setDefaultLinks). Called on the initialising thread.
#pragma once

class QZ_AudioMan;
class QZ_AudioObject;
class QZ_ParameterInterface;

class QZ_AudioManCoreLink
{
public:
    virtual ~QZ_AudioManCoreLink() = default;

    // A new parameter manager; the caller adds it to the module tree, which then owns it.
    virtual QZ_ParameterInterface* createParameterManager(QZ_AudioMan& manager, int numXYPads, int numXYSlots,
                                                          int numMatrixSlots) = 0;
    // A new InterCom object; the caller adds it as a child of the parameter manager.
    virtual QZ_AudioObject* createInterCom(QZ_AudioMan& manager, int numMessages, int messageLength) = 0;
    // Puts the product's audio preference store into the manager's instance record (first
    // use creates it); nothing without an instance record.
    virtual void attachPreferenceStore(QZ_AudioMan& manager) = 0;
};
