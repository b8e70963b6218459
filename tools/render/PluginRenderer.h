// The renderer's host path: loads a VST 3 bundle through the host core (tools/vst3host) and
// renders notes through the plug-in's VST 3 interface as a host does: initialise, a stereo
// output arrangement, setupProcessing (offline, 32-bit), an optional state through setState,
// then blocks with the notes as events at their sample offsets, parameter changes and a
// process context whose musical time advances, with the plug-in's idle work pumped on
// rendered time between blocks (when it offers it). Single-threaded: the caller's thread is
// the host's GUI and audio thread.
#pragma once

#include "BlockSink.h"
#include "NoteList.h"

#include <string>
#include <vector>

struct ParameterChange
{
    unsigned id;
    double value;   // normalised
    double seconds; // when
};

struct PluginRenderSettings
{
    std::string bundle;
    int sampleRate = 44100;
    int blockSize = 256;
    double tailSeconds = 2.0;
    // Total length in seconds; 0: the notes' end plus the tail.
    double lengthSeconds = 0.0;
    double tempo = 120.0;
    // A state stream applied with setState before rendering; none while empty.
    std::vector<char> state;
    // Changes of parameters the plug-in lists: an id it does not list is refused.
    std::vector<ParameterChange> parameters;
    // Changes of ids the plug-in takes without listing them (Zelquorin's MultiCore switch).
    std::vector<ParameterChange> unlistedParameters;
    // A MIDI file's channel messages, handed over as a VST 3 host does: a program change
    // through the plug-in's Program parameter (the one flagged kIsProgramChange), controllers,
    // channel pressure and pitch bend through its IMidiMapping, each as a parameter change at
    // its sample offset; polyphonic aftertouch as poly pressure events beside the notes.
    // Messages the plug-in has no parameter for are dropped, as hosts do.
    std::vector<ChannelMessage> messages;
    // Asks for the plug-in's state after rendering.
    bool saveState = false;
    // When set, each block goes there as it is rendered and the result keeps no samples.
    BlockSink sink;
};

struct PluginRenderResult
{
    std::string error; // empty when it rendered
    std::string name;
    std::string vendor;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<char> savedState;
    double renderSeconds = 0.0; // wall-clock time inside the process calls
    std::size_t messagesPassed = 0;  // channel messages handed over as parameter changes
    std::size_t messagesDropped = 0; // those the plug-in has no parameter for
    std::size_t polyPressureEvents = 0; // polyphonic aftertouch handed over as events
};

PluginRenderResult renderThroughPlugin(const std::vector<NoteEvent>& notes, const PluginRenderSettings& settings);
// The frames a render of these notes makes: the length asked for, else the notes' end plus
// the tail.
std::size_t renderFrames(const std::vector<NoteEvent>& notes, const PluginRenderSettings& settings);

// The name of the instrument a bundle holds (its first audio module class), as a render names
// it; empty with a message in error when the bundle does not load or holds none.
std::string instrumentName(const std::string& bundle, std::string& error);

// A preset text as a state stream of our plug-in: the 32-bit little-endian length, then the text.
std::vector<char> presetTextAsState(const std::string& text);

// The host id of Zelquorin's MultiCore switch (an unpublished parameter: 100000 plus its
// internal index), found in a scratch instance of the product's audio manager; 0 when absent.
unsigned zelquorinMultiCoreParameterId();
