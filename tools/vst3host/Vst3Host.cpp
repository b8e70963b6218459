// The VST 3 host core: loading a module, setting up, processing, states.
#include "Vst3Host.h"

#include <utility>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace vst3host
{

namespace
{
std::string fieldText(const char* field, std::size_t size)
{
    // Factory text sits in fixed-size arrays, and a name that fills its array may have no
    // terminator, so the length is bounded.
    return std::string(field, strnlen(field, size));
}

bool isDirectory(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

std::string Module::resolveLibrary(const std::string& path)
{
    // Anything that is not a directory, a missing path included, goes to dlopen as it stands, and
    // the load error then reports it.
    if (!isDirectory(path))
        return path;
    std::string folder = path;
    // Trailing slashes would leave the bundle name empty. "/p/Foo.vst3/" becomes "/p/Foo.vst3" and
    // ends as "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole string is the
    // name.
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    const std::string suffix = ".vst3";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

// A failure does not throw: it leaves a message and returns, and the destructor undoes just the
// steps that were reached.
Module::Module(const std::string& path) : library(resolveLibrary(path))
{
    // RTLD_NOW makes unresolved functions fail here, not in the middle of processing; RTLD_LOCAL
    // keeps the module's symbols from satisfying those of libraries loaded later.
    handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* why = ::dlerror();
        message = "cannot load " + library + ": " + (why ? why : "unknown error");
        return;
    }
    using EntryProc = bool (*)(void*);
    using FactoryProc = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryProc>(::dlsym(handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryProc>(::dlsym(handle, "GetPluginFactory"));
    if (!entry || !getFactory)
    {
        message = library + " is not a VST 3 module (no " +
                  std::string(!entry && !getFactory ? "ModuleEntry or GetPluginFactory"
                              : !entry              ? "ModuleEntry"
                                                    : "GetPluginFactory") +
                  ")";
        return;
    }
    // The module's own set-up receives the dlopen handle and has to succeed before the factory is
    // requested.
    if (!entry(handle))
    {
        message = library + ": ModuleEntry failed";
        return;
    }
    // Remembered separately from the handle, so ModuleExit is called only after a ModuleEntry that
    // succeeded.
    entered = true;
    factory = getFactory();
    if (!factory)
    {
        message = library + ": GetPluginFactory returned no factory";
        return;
    }
    factory->getFactoryInfo(&factoryInfo);
    // Stays null when the factory lacks the second interface; every class is then described
    // through the first one.
    IPluginFactory2* factory2 = nullptr;
    factory->queryInterface(IPluginFactory2::iid.data, reinterpret_cast<void**>(&factory2));
    const int32 count = factory->countClasses();
    for (int32 i = 0; i < count; ++i)
    {
        ClassEntry entryInfo;
        PClassInfo2 info2{};
        PClassInfo info{};
        // The newer record also carries vendor, version and subcategories. Entries filled from the
        // older one below keep the defaults for those fields, and a class that answers neither
        // call is skipped.
        if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk)
        {
            std::memcpy(entryInfo.cid.data, info2.cid, sizeof(TUID));
            entryInfo.category = fieldText(info2.category, sizeof(info2.category));
            entryInfo.name = fieldText(info2.name, sizeof(info2.name));
            entryInfo.vendor = fieldText(info2.vendor, sizeof(info2.vendor));
            entryInfo.subCategories = fieldText(info2.subCategories, sizeof(info2.subCategories));
            entryInfo.version = fieldText(info2.version, sizeof(info2.version));
            entryInfo.sdkVersion = fieldText(info2.sdkVersion, sizeof(info2.sdkVersion));
            entryInfo.classFlags = info2.classFlags;
            entryInfo.cardinality = info2.cardinality;
        }
        else if (factory->getClassInfo(i, &info) == kResultOk)
        {
            std::memcpy(entryInfo.cid.data, info.cid, sizeof(TUID));
            entryInfo.category = fieldText(info.category, sizeof(info.category));
            entryInfo.name = fieldText(info.name, sizeof(info.name));
            entryInfo.cardinality = info.cardinality;
        }
        else
            continue;
        classes.push_back(entryInfo);
    }
    // queryInterface added a reference of its own, apart from the one held in factory.
    if (factory2)
        factory2->release();
}

Module::~Module()
{
    // The order matters: the factory's code lives in the library, so it is released before
    // ModuleExit, and the library is unloaded last. Plugins made from this module must be gone by
    // then.
    if (factory)
        factory->release();
    if (entered)
        if (auto exitProc = reinterpret_cast<bool (*)()>(::dlsym(handle, "ModuleExit")))
            exitProc();
    if (handle)
        ::dlclose(handle);
}

// The pointer leads into this module's class list, so it must not outlive the module. Factory
// order decides when several classes qualify.
const ClassEntry* Module::firstAudioModule() const
{
    for (const ClassEntry& entry : classes)
        if (entry.category == "Audio Module Class")
            return &entry;
    return nullptr;
}

void* Module::symbol(const char* name) const
{
    return handle ? ::dlsym(handle, name) : nullptr;
}

// Builds the component first, then finds its processor and controller. The module must outlive the
// plugin, whose code it holds.
Plugin::Plugin(Module& module, const ClassEntry& entry, std::string hostName) : application(std::move(hostName))
{
    IPluginFactory* factory = module.getFactory();
    if (!factory)
    {
        message = "no factory";
        return;
    }
    const tresult created =
        factory->createInstance(entry.cid.data, IComponent::iid.data, reinterpret_cast<void**>(&component));
    // A success code with a null pointer is treated as a refusal too.
    if (created != kResultOk || !component)
    {
        component = nullptr;
        message = "the factory refuses to make the class " + entry.name + " (createInstance gives " +
                  std::to_string(created) + ")";
        return;
    }
    if (component->initialize(&application) != kResultOk)
    {
        message = "the component of " + entry.name + " does not initialise";
        // Initialisation did not succeed, so the component is released without terminate; clearing
        // the pointer keeps shutdown from touching it again.
        component->release();
        component = nullptr;
        return;
    }
    if (component->queryInterface(IAudioProcessor::iid.data, reinterpret_cast<void**>(&processor)) != kResultOk)
    {
        // The component stays initialised here, and shutdown later terminates and releases it.
        processor = nullptr;
        message = entry.name + " has no audio processor";
        return;
    }
    // A plug-in may implement its controller in the component itself. Only when it does not is the
    // controller class created on its own.
    if (component->queryInterface(IEditController::iid.data, reinterpret_cast<void**>(&controller)) != kResultOk)
    {
        controller = nullptr;
        TUID controllerId{};
        if (component->getControllerClassId(controllerId) == kResultOk &&
            factory->createInstance(controllerId, IEditController::iid.data, reinterpret_cast<void**>(&controller)) ==
                kResultOk &&
            controller)
        {
            // Records that the controller has its own life cycle. One that is the component was
            // already initialised above and must not be initialised or terminated a second time.
            separateController = true;
            if (controller->initialize(&application) != kResultOk)
            {
                // A controller that cannot start is dropped without a message: the plugin carries
                // on without one.
                controller->release();
                controller = nullptr;
                separateController = false;
            }
        }
        else
            controller = nullptr;
    }
    if (controller)
        controller->setComponentHandler(&componentHandler);
}

Plugin::~Plugin()
{
    shutdown();
}

// The order follows the VST 3 life cycle: arrangements, buses and processing setup are settled
// while the component is inactive, then it is activated and processing starts.
tresult Plugin::prepare(const PluginSetup& wanted)
{
    if (!ok())
        return kNotInitialized;
    setup = wanted;
    const int32 numInputs = component->getBusCount(kAudio, kInput);
    std::vector<SpeakerArrangement> inputArrangements;
    for (int32 i = 0; i < numInputs; ++i)
    {
        SpeakerArrangement arrangement = SpeakerArr::kStereo;
        // Each input is offered back the arrangement it already has, with stereo as the starting
        // value, so only the output is really being negotiated.
        processor->getBusArrangement(kInput, i, arrangement);
        inputArrangements.push_back(arrangement);
    }
    SpeakerArrangement output = setup.outputChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    // A plug-in that refuses the arrangements with inputs is asked again with the output alone.
    // The second answer is not checked.
    if (processor->setBusArrangements(inputArrangements.data(), numInputs, &output, 1) != kResultOk)
        processor->setBusArrangements(nullptr, 0, &output, 1);
    if (component->getBusCount(kAudio, kOutput) > 0)
        component->activateBus(kAudio, kOutput, 0, 1);
    if (component->getBusCount(kEvent, kInput) > 0)
        component->activateBus(kEvent, kInput, 0, 1);

    ProcessSetup processSetup{setup.processMode, setup.symbolicSampleSize, setup.maxBlock, setup.sampleRate};
    const tresult result = processor->setupProcessing(processSetup);
    // Leaving here keeps active and processing false, so shutdown will not stop what never
    // started.
    if (result != kResultOk)
        return result;

    // Has to follow the arrangement calls, because it sizes the input buses from the channel
    // counts the component now reports.
    makeBuffers();

    context = ProcessContext{};
    context.sampleRate = setup.sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    // The playing flag is not set, so the plug-in sees a stopped transport at position zero with a
    // valid tempo and time signature.
    context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                    ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid;

    component->setActive(1);
    active = true;
    processor->setProcessing(1);
    processing = true;
    return kResultOk;
}

// Counts the input channels first and sets pointers afterwards: the buses point into
// outputPointers and that array points into the sample buffers, so neither may be resized once its
// addresses are taken.
void Plugin::makeBuffers()
{
    const int32 numInputs = component->getBusCount(kAudio, kInput);
    outputs.assign(static_cast<std::size_t>(setup.outputChannels),
                   std::vector<float>(static_cast<std::size_t>(setup.maxBlock), 0.0f));
    // Input buses get silence; their pointers follow the output ones in one array.
    inputBuses.clear();
    std::size_t inputChannels = 0;
    for (int32 i = 0; i < numInputs; ++i)
    {
        BusInfo info{};
        component->getBusInfo(kAudio, kInput, i, info);
        inputChannels += static_cast<std::size_t>(std::max(0, info.channelCount));
    }
    // A single extra buffer of zeros serves every input channel. With stereo output and one stereo
    // input there are three buffers and four pointers: left, right, silence, silence.
    outputs.resize(outputs.size() + (inputChannels ? 1 : 0), std::vector<float>(static_cast<std::size_t>(setup.maxBlock), 0.0f));
    outputPointers.assign(static_cast<std::size_t>(setup.outputChannels) + inputChannels, nullptr);
    for (int c = 0; c < setup.outputChannels; ++c)
        outputPointers[static_cast<std::size_t>(c)] = outputs[static_cast<std::size_t>(c)].data();
    for (std::size_t c = 0; c < inputChannels; ++c)
        outputPointers[static_cast<std::size_t>(setup.outputChannels) + c] = outputs.back().data();
    std::size_t next = static_cast<std::size_t>(setup.outputChannels);
    for (int32 i = 0; i < numInputs; ++i)
    {
        BusInfo info{};
        component->getBusInfo(kAudio, kInput, i, info);
        AudioBusBuffers bus{};
        bus.numChannels = std::max(0, info.channelCount);
        // Each bus takes the next run of pointers; in that stereo case the first input bus starts
        // at index 2.
        bus.channelBuffers32 = outputPointers.data() + next;
        next += static_cast<std::size_t>(bus.numChannels);
        inputBuses.push_back(bus);
    }
    outputBuses.assign(1, AudioBusBuffers{});
    outputBuses[0].numChannels = setup.outputChannels;
    outputBuses[0].channelBuffers32 = outputPointers.data();
}

// Changes only the host's buffers and the count it passes; the plug-in is not told and no
// arrangement is negotiated. Negative counts become 0. Pointers into the old buffers are invalid
// afterwards.
void Plugin::setOutputChannels(int32 channels)
{
    setup.outputChannels = std::max(0, channels);
    if (ok())
        makeBuffers();
}

tresult Plugin::process(int32 frames)
{
    // There are no output buses until makeBuffers has run, so a call before prepare is turned
    // away.
    if (!ok() || outputBuses.empty())
        return kNotInitialized;
    // The buffers hold maxBlock samples, so a longer request is shortened; the caller gets fewer
    // frames than it asked for.
    frames = std::min(frames, setup.maxBlock);
    // The whole buffer: what lies past the block must still hold the fill afterwards.
    for (int c = 0; c < setup.outputChannels; ++c)
        std::fill(outputs[static_cast<std::size_t>(c)].begin(), outputs[static_cast<std::size_t>(c)].end(), outputFill);
    outputChanges.clear();
    ProcessData data{};
    data.processMode = setup.processMode;
    data.symbolicSampleSize = setup.symbolicSampleSize;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(inputBuses.size());
    data.inputs = inputBuses.empty() ? nullptr : inputBuses.data();
    // The bus count and pointer change together, so a block without outputs is passed as zero
    // buses and a null pointer.
    data.numOutputs = noOutputBus ? 0 : 1;
    data.outputs = noOutputBus ? nullptr : outputBuses.data();
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.inputEvents = &events;
    data.processContext = sendContext ? &context : nullptr;
    const tresult result = processor->process(data);
    // Cleared whatever the result, so queued notes and parameter changes reach one block only and
    // must be added again for another.
    events.clear();
    inputChanges.clear();
    return result;
}

// Undoes prepare and the constructor in reverse: processing stops before the component is
// deactivated, and both are terminated before their references go. The pointers end up null, so a
// second call does nothing.
void Plugin::shutdown()
{
    if (processor && processing)
        processor->setProcessing(0);
    processing = false;
    if (component && active)
        component->setActive(0);
    active = false;
    if (controller)
    {
        // The handler is a member of this object, so the controller must let go of it before the
        // object disappears.
        controller->setComponentHandler(nullptr);
        // When the controller is the component, the terminate call below covers both.
        if (separateController)
            controller->terminate();
    }
    if (component)
        component->terminate();
    // Each interface pointer holds its own reference, even when all three lead to one object, so
    // each is released once.
    if (processor)
        processor->release();
    if (controller)
        controller->release();
    if (component)
        component->release();
    processor = nullptr;
    controller = nullptr;
    component = nullptr;
}

tresult Plugin::getState(std::vector<char>& out)
{
    if (!component)
        return kNotInitialized;
    MemoryStream stream;
    const tresult result = component->getState(&stream);
    // The bytes are handed over even when the call fails, so the result has to be checked before
    // they are used.
    out = stream.bytes();
    return result;
}

tresult Plugin::setState(const std::vector<char>& bytes)
{
    if (!component)
        return kNotInitialized;
    MemoryStream stream(bytes);
    const tresult result = component->setState(&stream);
    // A separate controller does not see what the component was given, so it receives the same
    // state once the component has accepted it.
    if (result == kResultOk && separateController && controller)
    {
        // The component's reading moved the stream's position, so the controller would otherwise
        // start where the component stopped.
        stream.rewind();
        controller->setComponentState(&stream);
    }
    return result;
}

// Checks follow the order of loading, so the earliest cause is the one reported. plugin may be
// null when none was made; an empty result means no problem was found.
std::string whyNotLoaded(const std::string& path, const Module& module, const Plugin* plugin)
{
    if (!module.ok())
        return "\"" + path + "\" did not load: " + module.error();
    if (!module.firstAudioModule())
        return "\"" + path + "\" holds no audio module class";
    if (plugin && !plugin->ok())
        return "\"" + path + "\": " + plugin->error();
    return "";
}

} // namespace vst3host
