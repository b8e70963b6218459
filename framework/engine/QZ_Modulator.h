// A module kind that changes parameters of a circuit's children around their processing.
// It registers with a circuit by sending it message 22; the circuit keeps the first of the
// doubly linked list and calls applyModulation before and restoreModulation after each
// active child it runs. Called on the audio thread.
#pragma once

class QZ_AudioObject;
struct QZ_ProcessState;

class QZ_Modulator
{
public:
    virtual ~QZ_Modulator() = default;

    // True when something was changed for the child; controlIndex is the chunk's last
    // control position. audio thread
    virtual bool applyModulation(QZ_AudioObject* child, int controlIndex, QZ_ProcessState* state) = 0;
    virtual void restoreModulation(QZ_AudioObject* child) = 0; // audio thread

    QZ_Modulator* nextModulator = nullptr;
    QZ_Modulator* previousModulator = nullptr;
};
