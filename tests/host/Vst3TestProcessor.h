// A VST 3 processor over the product's audio manager that records what the adapter hands to
// the engine, with the host objects around it: the fixture of the adapter's tests.
#pragma once

#include "QZ_AudioMan.h"
#include "QZ_ProcessState.h"
#include "QZ_Types.h"
#include "QZ_VST3_Processor.h"
#include "Vst3HostObjects.h"
#include "Zelquorin_AudioMan.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A 16-bit text of ASCII characters as a printable string.
inline std::string narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// The first published float parameter with a real range, -1 when there is none.
inline int firstRangedPublished(QZ_AudioMan& man)
{
    for (int i = 0; i < man.getNumParameters(true); ++i)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(i, true);
        if (r && r->maxValue > r->minValue && r->baseType() == k_float)
            return i;
    }
    return -1;
}

struct RecordedMidi
{
    int type;
    int channel;
    float value1;
    float value2;
    unsigned timestamp;
};

class RecordingAudioMan : public Zelquorin_AudioMan
{
public:
    using Zelquorin_AudioMan::Zelquorin_AudioMan;

    void handleMidiEvent(int type, int id, float f1, float f2, unsigned ts) override
    {
        events.push_back({type, id, f1, f2, ts});
        Zelquorin_AudioMan::handleMidiEvent(type, id, f1, f2, ts);
    }
    void handleMidiController(int channel, int controller, int value, int ts) override
    {
        controllers.push_back({1, channel, float(controller), float(value), unsigned(ts)});
        Zelquorin_AudioMan::handleMidiController(channel, controller, value, ts);
    }
    int getNumValueStrings(int index, const char (**out)[32], bool published) override
    {
        if (names && index == namesFor)
        {
            *out = names;
            return nameCount;
        }
        return Zelquorin_AudioMan::getNumValueStrings(index, out, published);
    }
    // Notes the value of selModIndex at the moment a state is imported.
    int setStateInfo(const void* data, int size, std::uint8_t mode) override
    {
        if (selModIndex >= 0)
            selModAtImport = getParameterValue(selModIndex, false);
        return Zelquorin_AudioMan::setStateInfo(data, size, mode);
    }
    // The adapter's tests choose programs without a program folder: every number below
    // offeredPrograms names one (nothing is loaded); a negative count asks the product's list.
    bool setMidiProgram(int program, char* outText) override
    {
        if (offeredPrograms < 0)
            return Zelquorin_AudioMan::setMidiProgram(program, outText);
        return program >= 0 && program < offeredPrograms;
    }
    void process() override
    {
        if (throwInProcess)
            throw "engine failure";
        if (duringProcess)
            duringProcess();
        Zelquorin_AudioMan::process();
    }

    std::vector<RecordedMidi> events;
    std::vector<RecordedMidi> controllers;
    const char (*names)[32] = nullptr;
    int nameCount = 0;
    int namesFor = -1;
    bool throwInProcess = false;
    // Runs inside the engine's block, between the values it takes and those it publishes.
    std::function<void()> duringProcess;
    int selModIndex = -1;
    float selModAtImport = -1.0f;
    int offeredPrograms = 128;
};

class TestProcessor : public QZ_VST3_Processor
{
public:
    TestProcessor() : QZ_VST3_Processor(Zelquorin_AudioMan::kPluginID) {}
    RecordingAudioMan* man = nullptr;
    bool failCreate = false;

protected:
    QZ_AudioMan* createAudioMan(std::uint32_t id) override
    {
        if (failCreate)
            throw "cannot create";
        man = new RecordingAudioMan(id);
        return man;
    }
};

struct Vst3Fixture
{
    TestProcessor* processor = new TestProcessor;
    vst3host::HostApplication application;
    vst3host::ComponentHandler handler;
    vst3host::EventList events;
    vst3host::ParameterChanges input;
    vst3host::ParameterChanges output;
    std::vector<float> left = std::vector<float>(1024, 0.0f);
    std::vector<float> right = std::vector<float>(1024, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    Steinberg::Vst::AudioBusBuffers outputBus{};
    Steinberg::Vst::ProcessContext context{};

    explicit Vst3Fixture(bool initialise = true)
    {
        if (!initialise)
            return;
        processor->initialize(&application);
        processor->setComponentHandler(&handler);
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024, 44100.0};
        processor->setupProcessing(setup);
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = channels;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.sampleRate = 44100.0;
    }
    ~Vst3Fixture()
    {
        processor->terminate();
        processor->release();
    }

    Steinberg::Vst::ProcessData blockData(int frames, bool withContext = true)
    {
        Steinberg::Vst::ProcessData data{};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &outputBus;
        data.inputParameterChanges = &input;
        data.outputParameterChanges = &output;
        data.inputEvents = &events;
        data.processContext = withContext ? &context : nullptr;
        return data;
    }

    Steinberg::tresult block(int frames = 64, bool withContext = true)
    {
        output.clear();
        Steinberg::Vst::ProcessData data = blockData(frames, withContext);
        const Steinberg::tresult result = processor->process(data);
        input.clear();
        events.clear();
        return result;
    }

    // The run loop a host's context offers without an editor: the plug-in joins it when its
    // handler is set again; tick runs one tick of it on the host's UI thread.
    vst3host::PlugFrame loop;
    void offerRunLoop()
    {
        application.offerRunLoop(&loop);
        processor->setComponentHandler(&handler);
    }
    void tick() { loop.fireTimers(); }

    QZ_ProcessState& state() { return *processor->getAudioMan()->getProcessState(); }
    int published() { return processor->getAudioMan()->getNumParameters(true); }
};

// The adapter's fixture with its first ranged published parameter p (record r) set to its
// minimum.
struct RangedParameterFixture : Vst3Fixture
{
    QZ_AudioMan& man = *processor->getAudioMan();
    const int p = firstRangedPublished(man);
    const QZ_ParameterInfo& r = *man.getParameterInfo(p >= 0 ? p : 0, true);

    RangedParameterFixture()
    {
        if (p < 0)
            throw std::runtime_error("no ranged parameter");
        processor->setParamNormalized(Steinberg::Vst::ParamID(p), 0.0);
    }
};
