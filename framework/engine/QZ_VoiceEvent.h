// The codes the voice circuit passes to every voice-event receiver (handleVoiceEvent), with
// the voice slot, a velocity (0..1) and a pitch (semitones).
#pragma once

enum QZ_VoiceEvent : int
{
    kVoiceRelease = 0,
    kVoiceStart = 1,
    kVoiceStop = 2,    // stolen or killed: fade out fast
    kVoiceRestart = 3, // new note, the running envelope continues
};
