// The core of a VST 3 host, as the renderer and the tests use it: loads a module (a bundle
// folder "X.vst3" in the standard Linux layout, or a shared library file) with dlopen,
// calls ModuleEntry and GetPluginFactory, reads the factory's classes, creates an audio
// module class, asks it for its component, processor and controller, and drives it: bus
// arrangements, processing setup, activation, blocks with events, parameter changes and a
// process context, states, and teardown in the order hosts use. One thread drives it all
// (it is both the host's GUI and audio thread). Errors are reported as text, never thrown
// across the plug-in's calls.
#pragma once

#include "IComponent.h"
#include "IEditController.h"
#include "IPluginFactory.h"
#include "Vst3HostObjects.h"

#include <memory>
#include <string>
#include <vector>

namespace vst3host
{

struct ClassEntry
{
    FUID cid;
    std::string category;
    std::string name;
    std::string vendor;
    std::string subCategories;
    std::string version;
    std::string sdkVersion;
    uint32 classFlags = 0;
    int32 cardinality = 0;
};

class Module
{
public:
    // path: a bundle folder or the library itself. On failure error() tells why.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool ok() const { return factory != nullptr; }
    const std::string& error() const { return message; }
    const std::string& libraryPath() const { return library; }
    IPluginFactory* getFactory() const { return factory; }
    const PFactoryInfo& getFactoryInfo() const { return factoryInfo; }
    const std::vector<ClassEntry>& getClasses() const { return classes; }
    // The first class of category "Audio Module Class"; null when none.
    const ClassEntry* firstAudioModule() const;
    // Looks a further symbol of the library up (null when absent).
    void* symbol(const char* name) const;

    // The library inside a bundle folder; the path itself when it is a file.
    static std::string resolveLibrary(const std::string& path);

private:
    std::string library;
    std::string message;
    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    PFactoryInfo factoryInfo{};
    std::vector<ClassEntry> classes;
};

struct PluginSetup
{
    double sampleRate = 44100.0;
    int32 maxBlock = 512;
    int32 processMode = kOffline;
    int32 symbolicSampleSize = kSample32;
    int32 outputChannels = 2;
};

class Plugin
{
public:
    // Creates and initialises the class in a host that names itself hostName; error() tells
    // what failed.
    Plugin(Module& module, const ClassEntry& entry, std::string hostName = "zq_vst3host");
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return component && processor; }
    const std::string& error() const { return message; }

    // Arrangements (no inputs, one output bus of the setup's channels), setupProcessing,
    // activation and setProcessing(true). The result of setupProcessing comes back.
    tresult prepare(const PluginSetup& setup);
    // One block into the plug-in's output buffers; the events, input changes and context of
    // this object are handed in and cleared afterwards. Allocation-free once prepared.
    tresult process(int32 frames);
    // The output buffer of a channel after the last block.
    const float* output(int channel) const { return outputs[static_cast<std::size_t>(channel)].data(); }
    // Deactivation and termination, in host order (also run by the destructor).
    void shutdown();

    tresult getState(std::vector<char>& out);
    tresult setState(const std::vector<char>& bytes);

    IComponent* getComponent() const { return component; }
    IAudioProcessor* getProcessor() const { return processor; }
    IEditController* getController() const { return controller; }
    HostApplication& host() { return application; }
    ComponentHandler& handler() { return componentHandler; }

    // What the next block carries.
    EventList events;
    ParameterChanges inputChanges;
    ParameterChanges outputChanges;
    ProcessContext context{};
    bool sendContext = true;
    // Set to drop the output bus from the next block (hosts' flush calls).
    bool noOutputBus = false;
    // What every output channel holds before a block (a marker shows channels left unwritten).
    float outputFill = 0.0f;
    // Hands the next blocks this many output channels (the buffers are made anew; not during
    // a block).
    void setOutputChannels(int32 channels);
    int32 outputChannelCount() const { return setup.outputChannels; }

private:
    // Output buffers of the setup's channel count and a silent one behind every input bus.
    void makeBuffers();

    HostApplication application;
    ComponentHandler componentHandler;
    std::string message;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool separateController = false;
    bool active = false;
    bool processing = false;
    PluginSetup setup;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;
    std::vector<AudioBusBuffers> outputBuses;
    std::vector<AudioBusBuffers> inputBuses;
};

// Why a bundle gave no working plug-in, naming the path: the module's error (dlerror, a
// missing entry point, no factory), no audio module class, the factory's or the component's
// refusal. Empty when the plug-in is there (plugin may be null before it is made).
std::string whyNotLoaded(const std::string& path, const Module& module, const Plugin* plugin);

} // namespace vst3host
