// Plays the host's part for the command-line renderer, its benchmark and its tests: one
// Zelquorin_AudioMan set up the way the host adapters do it (initialise, then the sample rate
// and a reset), fed with timed note events and rendered in host-sized blocks; or, through the
// VST 2 adapter, one plug-in instance driven by the VST 2 host stub (events, blocks and
// program chunks as a VST 2 host hands them over). Single-threaded: everything runs on the
// caller's thread, which is also the "audio thread".
#pragma once

#include "BlockSink.h"
#include "NoteList.h"

#include <memory>
#include <string>
#include <vector>

class QZ_Vst2HostStub;
class Zelquorin_AudioMan;
struct AEffect;
struct VstMidiEvent;

struct RenderSettings
{
    int sampleRate = 44100;
    int blockSize = 256;
    double tailSeconds = 2.0;
    bool multiCore = false;
    // Render through the plug-in's AAX processing side, driven by the AAX host stub.
    bool aax = false;
    // Through the VST 2 adapter and its host stub instead of the audio manager directly.
    bool throughVst2 = false;
    // A preset text applied after the default preset; none while empty.
    std::string presetText;
    // When set, each block goes there as it is rendered and the result keeps no samples.
    BlockSink sink;
};

class ZqHost
{
public:
    ZqHost(int sampleRate, int blockSize, bool multiCore = false, bool throughVst2 = false);
    ~ZqHost();

    // Note events for the next block; offset in samples from its start.
    void noteOn(int key, int velocity, int offset);
    void noteOff(int key, int offset);
    // Applies a preset text as a host applies a stored state.
    void loadPreset(const std::string& text);
    // One host block of at most blockSize frames.
    void render(float* left, float* right, int frames);
    // The latency the engine reports to hosts, in samples.
    int latency() const;

    Zelquorin_AudioMan& manager() { return *audioMan; }
    bool isThroughVst2() const { return effect != nullptr; }
    int sampleRate() const { return rate; }
    int blockSize() const { return block; }

private:
    void addMidi(unsigned char status, int key, int velocity, int offset);
    // The process calls a host runs before playback: 256 samples, whatever the block size.
    void renderAhead();

    std::unique_ptr<Zelquorin_AudioMan> ownedAudioMan;
    Zelquorin_AudioMan* audioMan = nullptr;
    std::unique_ptr<QZ_Vst2HostStub> vst2Host;
    AEffect* effect = nullptr;
    std::vector<VstMidiEvent> pendingMidi;
    int rate;
    int block;
};

struct RenderResult
{
    std::vector<float> left;
    std::vector<float> right;
    double renderSeconds = 0.0; // wall-clock time spent rendering
    std::string error;          // the sink's message that stopped the render; empty when it ran
};

struct Levels
{
    float peak = 0.0f;
    float rms = 0.0f;
};

// Renders the notes and the tail after the last note end.
RenderResult renderNotes(const std::vector<NoteEvent>& notes, const RenderSettings& settings);
// The frames renderNotes makes of them.
std::size_t renderFrames(const std::vector<NoteEvent>& notes, const RenderSettings& settings);
// A block of n samples the host received at `at`, as a host that compensates the plug-in's
// latency keeps it: `latency` samples earlier, those before the take or past its `frames` left
// out; into the sink when there is one, else into left and right, which hold the take. The
// sink's message when it failed, else empty.
std::string keepCompensated(const BlockSink& sink, std::vector<float>& left, std::vector<float>& right,
                            std::size_t frames, std::size_t at, int n, std::size_t latency, const float* fromLeft,
                            const float* fromRight);
Levels measureLevels(const std::vector<float>& left, const std::vector<float>& right);

// The same levels measured block by block, as a take streams past.
class LevelMeter
{
public:
    void add(const float* left, const float* right, std::size_t frames);
    Levels levels() const;

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    std::size_t measured = 0;
};
