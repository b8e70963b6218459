// The numbers of the messages audio objects exchange through the audio manager's object host
// (QZ_Object::sendMessage / receiveMessage), with what value and data carry. Sent by the
// audio manager while it initialises, by the parameter manager and the InterCom object, by
// circuits and modules; received by audio objects and the audio manager. The values are the
// design's; 26 and 0 are the object model's (QZ_ObjectMessage).
#pragma once

namespace QZ_EngineMessage
{
enum Type : int
{
    kInterComText = 3,       // from the InterCom object: read subject and body from the sender
    kFillModuleRecords = 5,  // data: the module records; each object fills its own
    kNumberModOutputs = 6,   // data: int counter; objects with modulation outputs take their first
    kNumberModBuffers = 7,   // data: int counter; objects with modulation buffers take their first
    kFillModSources = 8,     // value 1, data: the modulation-source table; objects fill their outputs'
    kNumberModules = 9,      // data: int counter; each object takes its module index
    kFillModuleTable = 10,   // data: the object table, by module index
    kGlobalDataChanged = 11, // value: module index, data: its global data; circuits pick process functions again
    kStoreTextA = 12,        // data: a text the object keeps
    kModuleRecordReply = 19, // the echo the audio manager counts while it initialises
    kNumberCircuits = 20,    // data: int counter; containers take their circuit index
    kFillCircuitModules = 21, // data: circuit index to module index
    kRegisterModulator = 22, // from a modulator, to its circuit
    kDumpDiagnostics = 25,   // data: passed to the object's diagnostics
    kStoreTextB = 41,        // data: a second text the object keeps
    kSecondHook = 48,        // value, data: the audio manager's second optional hook
    kFirstHookEmpty = 56,    // the audio manager's first optional hook, without data
    kChunkImported = 67,     // from the host adapters, through the audio manager; value: seconds
    kVoicesStarted = 70,     // from a circuit: its voices (or arpeggiator) restarted
    kVoicesStopped = 71,     // from a circuit: its last voice ended
    kStateLoad = 77,         // from the parameter manager: a state load begins (value 0) or ended (value: revision)
    kRenderModeChanged = 97, // from the audio manager; value: the render mode
    kMidiAssignChanged = 163, // the MIDI controller assignments changed (also to the GUI)
};
} // namespace QZ_EngineMessage
