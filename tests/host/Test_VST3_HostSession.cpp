// The built plug-in as a DAW session uses it: a host probes bus arrangements between blocks,
// restores a saved state and pushes back every value it cached, and runs the audio thread
// beside its UI thread. Everything goes through the bundle's factory, as in a host.
#include "PrivateBundle.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace vst3host;

namespace
{
constexpr float kMarker = 12345.0f;

struct Session
{
    // The run loop a host's context offers without an editor (Qtractor's does): the plug-in
    // joins it when its handler is set again. It outlives the plug-in.
    PlugFrame loop;
    Module module;
    std::unique_ptr<Plugin> plugin;

    explicit Session(const std::string& bundle = privateBundleWithData(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER))
        : module(bundle)
    {
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        plugin = std::make_unique<Plugin>(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        BOOST_REQUIRE(plugin->getController());
    }
    Plugin& operator*() { return *plugin; }
    Plugin* operator->() { return plugin.get(); }

    void offerRunLoop()
    {
        plugin->host().offerRunLoop(&loop);
        BOOST_REQUIRE(plugin->getController()->setComponentHandler(&plugin->handler()) == kResultOk);
    }
    // One tick of the host's loop on its UI thread.
    void tick() { loop.fireTimers(); }
};

PluginSetup setupOf(int channels = 2)
{
    PluginSetup setup;
    setup.sampleRate = 44100.0;
    setup.maxBlock = 256;
    setup.outputChannels = channels;
    return setup;
}

// A few notes over about a second, the same in every run. Played on a thread of its own, as
// each host process has its own audio thread: the comb excitation noise runs one sequence
// per thread.
std::vector<float> renderPhrase(Plugin& plugin);
std::vector<float> renderPhraseOnItsOwnThread(Plugin& plugin)
{
    std::vector<float> out;
    std::thread audio([&] { out = renderPhrase(plugin); });
    audio.join();
    return out;
}

std::vector<float> renderPhrase(Plugin& plugin)
{
    std::vector<float> out;
    const int blocks = 160;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            plugin.events.noteOn(3, 60, 0.8f);
        if (b == 10)
            plugin.events.noteOn(100, 64, 0.6f);
        if (b == 40)
            plugin.events.noteOff(17, 60);
        if (b == 60)
            plugin.events.noteOff(0, 64);
        if (plugin.process(256) != kResultOk)
            return {};
        for (int c = 0; c < plugin.outputChannelCount(); ++c)
            out.insert(out.end(), plugin.output(c), plugin.output(c) + 256);
    }
    return out;
}

std::vector<ParamValue> allValues(IEditController& controller)
{
    std::vector<ParamValue> values;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        BOOST_REQUIRE(controller.getParameterInfo(i, info) == kResultOk);
        values.push_back(controller.getParamNormalized(info.id));
    }
    return values;
}

// A preset file's text as the host state that carries it.
std::vector<char> stateOfText(const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    std::string state;
    for (int shift = 0; shift < 32; shift += 8)
        state.push_back(static_cast<char>((length >> shift) & 0xFF));
    state += text;
    return std::vector<char>(state.begin(), state.end());
}

std::vector<std::string> factoryPresets()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZQ_DATA_FOLDER) + "/Presets"))
        if (entry.is_regular_file() && entry.path().extension() == ".zqp")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isProgramChange(IEditController& controller, int32 index)
{
    ParameterInfo info{};
    controller.getParameterInfo(index, info);
    return (info.flags & ParameterInfo::kIsProgramChange) != 0;
}

// A user folder whose "MIDI Programs" holds two presets, three files that give no preset (an
// empty one, one of junk, one nobody may read), then one preset under a name that is not UTF-8
// and the same preset under a plain name.
const std::string& bundleWithProgramsThatGiveNoSound()
{
    static const std::string bundle = [] {
        const std::string laidOut = layOutBundleWithPrograms(
            ZQ_VST3_BUNDLE, "no-sound-programs", ZQ_DATA_FOLDER,
            {{"Pads/Bowed Strings.zqp", "0 Pad.zqp"},
             {"Plucks/Nylon Pluck.zqp", "1 Pluck.zqp"},
             {"", "2 empty.zqp"},
             {"", "3 junk.zqp", std::string("\x7f" "ELF\x02\x01\x01\0\0 Cut=1\n#cm=VCF\n", 24)},
             {"Pads/Breath Choir.zqp", "4 locked.zqp"},
             {"Keys/Comb Piano.zqp", "5 \xFF\xFE Keys.zqp"},
             {"Keys/Comb Piano.zqp", "6 Keys.zqp"}});
        std::filesystem::permissions(std::filesystem::path(userFolderOf(laidOut)) /
                                         "zavo/Presets/Zelquorin/MIDI Programs/4 locked.zqp",
                                     std::filesystem::perms::none);
        return laidOut;
    }();
    return bundle;
}

// Whether this process can read the file the folder denies: root reads everything.
bool readsTheLockedProgram(const std::string& bundle)
{
    std::ifstream in(std::filesystem::path(userFolderOf(bundle)) / "zavo/Presets/Zelquorin/MIDI Programs/4 locked.zqp");
    return in.good();
}

// The phrase after a program change in the block before it (none for a negative number).
std::vector<float> renderAfterProgram(const std::string& bundle, int program)
{
    Session s(bundle);
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    std::vector<float> out;
    std::thread audio([&] {
        if (program >= 0)
            s->inputChanges.add(400001, 0, program / 127.0);
        s->process(256);
        out = renderPhrase(*s);
    });
    audio.join();
    return out;
}

// A user folder whose "MIDI Programs" holds four factory presets with, between them, files of
// preset text that set no value: a header alone, one with junk after it, one with a line of
// 10 MB, one with a module the product does not have.
constexpr int kFactoryPrograms[] = {0, 2, 5, 7};
constexpr int kSilentPrograms[] = {1, 3, 4, 6};
const std::string& bundleWithProgramsThatSetNothing()
{
    static const std::string bundle = [] {
        const std::vector<std::string> presets = factoryPresets();
        BOOST_REQUIRE(presets.size() >= 4u);
        const std::string folder = std::string(ZQ_DATA_FOLDER) + "/Presets/Zelquorin/";
        auto factory = [&](std::size_t n, const char* as) {
            return ProgramFile{presets[n].substr(folder.size()), as};
        };
        return layOutBundleWithPrograms(
            ZQ_VST3_BUNDLE, "programs-that-set-nothing", ZQ_DATA_FOLDER,
            {factory(0, "0 first.zqp"),
             {"", "1 header.zqp", "#QZ=Zelquorin"},
             factory(1, "2 second.zqp"),
             {"", "3 junk.zqp", "#QZ=Zelquorin\nq%z!&=\n~~\n"},
             {"", "4 long line.zqp", "#QZ=Zelquorin\n" + std::string(10 << 20, 'x') + "\n"},
             factory(2, "5 third.zqp"),
             {"", "6 unknown module.zqp", "#QZ=Zelquorin\n#cm=Nowhere\nVol=40.00\n"},
             factory(3, "7 fourth.zqp")});
    }();
    return bundle;
}

// The phrase after the state of a preset's text, in the block after it.
std::vector<float> renderAfterState(const std::string& bundle, const std::string& text)
{
    Session s(bundle);
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    BOOST_REQUIRE(s->setState(stateOfText(text)) == kResultOk);
    std::vector<float> out;
    std::thread audio([&] {
        s->process(256);
        out = renderPhrase(*s);
    });
    audio.join();
    return out;
}

std::string programName(IEditController& controller, int32 program)
{
    IUnitInfo* units = nullptr;
    BOOST_REQUIRE(controller.queryInterface(IUnitInfo::iid.data, reinterpret_cast<void**>(&units)) == kResultOk);
    String128 name{};
    BOOST_REQUIRE(units->getProgramName(0, program, name) == kResultOk);
    units->release();
    std::string text;
    for (int c = 0; c < 128 && name[c]; ++c)
        text += name[c] < 0x80 ? static_cast<char>(name[c]) : '#';
    return text;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_host_session)

// --- buses --------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(busInfo_namesCarryNothingAfterTheirTerminator)
{
    Session s;
    for (MediaType type : {kAudio, kEvent})
        for (int32 i = 0; i < s->getComponent()->getBusCount(type, kInput); ++i)
        {
            BusInfo info;
            std::memset(&info, 0xA5, sizeof info);
            BOOST_REQUIRE(s->getComponent()->getBusInfo(type, kInput, i, info) == kResultOk);
            std::size_t end = 0;
            while (end < 128 && info.name[end])
                ++end;
            BOOST_TEST_REQUIRE(end < 128u);
            for (std::size_t k = end; k < 128; ++k)
                BOOST_TEST(int(info.name[k]) == 0);
        }
}

// --- names --------------------------------------------------------------------------------------

// Preset files named with letters of Windows-1252 beyond ASCII, those it puts at 0x80..0x9F
// among them (each file name is UTF-8 on the disk): the program names a host reads are the
// same letters in UTF-16, as the editor draws them.
BOOST_AUTO_TEST_CASE(programNames_readByTheHost_keepTheLettersOfTheFileNames)
{
    static const std::string bundle =
        layOutBundleWithPrograms(ZQ_VST3_BUNDLE, "program-names", ZQ_DATA_FOLDER,
                                 {{"Keys/Comb Piano.zqp", "1 \u00C9t\u00E9 Ch\u0153ur \u20AC \u0160 \u0152.zqp"},
                                  {"Plucks/Nylon Pluck.zqp", "2 \u0153 \u017E \u0178 \u00C9 \u00E9.zqp"}});
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    Session s(bundle);
    IUnitInfo* units = nullptr;
    BOOST_REQUIRE(s->getController()->queryInterface(IUnitInfo::iid.data, reinterpret_cast<void**>(&units)) ==
                  kResultOk);
    const std::u16string expected[] = {u"0:0 1 \u00C9t\u00E9 Ch\u0153ur \u20AC \u0160 \u0152",
                                       u"0:1 2 \u0153 \u017E \u0178 \u00C9 \u00E9"};
    for (int32 program = 0; program < 2; ++program)
    {
        String128 name{};
        BOOST_TEST(units->getProgramName(0, program, name) == kResultOk);
        BOOST_TEST((std::u16string(name) == expected[program]), "program " << program);
    }
    units->release();
}

struct ProbeStep
{
    const char* what;
    std::vector<SpeakerArrangement> ins;
    SpeakerArrangement out;
    tresult expected;
    SpeakerArrangement outAfter; // getBusArrangement's answer afterwards
    int hostChannels; // what the host hands over in the blocks that follow
};
std::ostream& operator<<(std::ostream& out, const ProbeStep& s)
{
    return out << s.what;
}

constexpr SpeakerArrangement k51 = 0x3F;

// The order a host plans a track in: what the plug-in reports, then trials it may refuse.
const ProbeStep kProbe[] = {
    {"reported buses", {SpeakerArr::kStereo}, SpeakerArr::kStereo, kResultTrue, SpeakerArr::kStereo, 2},
    {"mono out, mono in", {SpeakerArr::kMono}, SpeakerArr::kMono, kResultTrue, SpeakerArr::kMono, 1},
    {"5.1 out refused", {SpeakerArr::kStereo}, k51, kResultFalse, SpeakerArr::kMono, 1},
    {"stereo out, no input", {}, SpeakerArr::kStereo, kResultTrue, SpeakerArr::kStereo, 2},
    {"5.1 in refused", {k51}, SpeakerArr::kStereo, kResultFalse, SpeakerArr::kStereo, 2},
    {"mono out, no input", {}, SpeakerArr::kMono, kResultTrue, SpeakerArr::kMono, 1},
    {"mono out, host still hands two", {}, SpeakerArr::kMono, kResultTrue, SpeakerArr::kMono, 2},
    {"5.1 out, host hands six", {}, k51, kResultFalse, SpeakerArr::kMono, 6},
    {"one-speaker out (left only)", {1}, 1, kResultTrue, 1, 1},
    {"stereo again", {SpeakerArr::kStereo}, SpeakerArr::kStereo, kResultTrue, SpeakerArr::kStereo, 2},
    {"two inputs refused", {SpeakerArr::kStereo, SpeakerArr::kStereo}, SpeakerArr::kStereo, kResultFalse,
     SpeakerArr::kStereo, 2},
};

BOOST_AUTO_TEST_CASE(busArrangements_probedBetweenBlocksLeaveNoChannelUnwritten)
{
    Session s;
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    s->outputFill = kMarker;
    s->events.noteOn(0, 57, 0.9f);
    for (const ProbeStep& step : kProbe)
    {
        BOOST_TEST_CONTEXT(step.what)
        {
            std::vector<SpeakerArrangement> ins = step.ins;
            SpeakerArrangement out = step.out;
            BOOST_TEST(s->getProcessor()->setBusArrangements(ins.empty() ? nullptr : ins.data(),
                                                             static_cast<int32>(ins.size()), &out, 1) == step.expected);
            SpeakerArrangement now = 0;
            BOOST_TEST(s->getProcessor()->getBusArrangement(kOutput, 0, now) == kResultOk);
            BOOST_TEST(now == step.outAfter);
            BusInfo info{};
            s->getComponent()->getBusInfo(kAudio, kOutput, 0, info);
            BOOST_TEST(info.channelCount == std::popcount(step.outAfter));
            s->setOutputChannels(step.hostChannels);
            // Whole blocks and the odd lengths a host cuts at region and transport edges.
            for (int frames : {256, 256, 100, 1, 17, 255, 256})
            {
                BOOST_REQUIRE(s->process(frames) == kResultOk);
                for (int c = 0; c < step.hostChannels; ++c)
                {
                    int survivors = 0;
                    for (int i = 0; i < frames; ++i)
                        survivors += s->output(c)[i] == kMarker || !std::isfinite(s->output(c)[i]) ? 1 : 0;
                    BOOST_TEST(survivors == 0, "channel " << c << " block of " << frames);
                    int overrun = 0;
                    for (int i = frames; i < 256; ++i)
                        overrun += s->output(c)[i] != kMarker ? 1 : 0;
                    BOOST_TEST(overrun == 0, "channel " << c << " written past a block of " << frames);
                }
            }
        }
    }
}

// --- defaults, states and what a host pushes back -------------------------------------------------

BOOST_AUTO_TEST_CASE(defaults_areTheValuesAFreshInstanceReports)
{
    Session s;
    IEditController& controller = *s->getController();
    int pitchBends = 0;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        BOOST_REQUIRE(controller.getParameterInfo(i, info) == kResultOk);
        BOOST_TEST(info.defaultNormalizedValue == controller.getParamNormalized(info.id),
                   narrow(info.title) << " (" << info.id << ")");
        if (narrow(info.shortTitle) == "PB")
        {
            ++pitchBends;
            BOOST_TEST(info.defaultNormalizedValue == 0.5);
        }
    }
    BOOST_TEST(pitchBends == 16);
    // Still so once the host has prepared it and played silence.
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    s->process(256);
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        BOOST_TEST(info.defaultNormalizedValue == controller.getParamNormalized(info.id), narrow(info.title));
    }
}

BOOST_AUTO_TEST_CASE(pitchBend_readsBackTheLastBendOfItsChannel)
{
    Session s;
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    IEditController& controller = *s->getController();
    const ParamID bend3 = 200000 + 3 * 130 + 129;
    const ParamID bend4 = 200000 + 4 * 130 + 129;
    s->inputChanges.add(bend3, 0, 0.75);
    s->process(64);
    BOOST_TEST(controller.getParamNormalized(bend3) == 0.75);
    BOOST_TEST(controller.getParamNormalized(bend4) == 0.5);
    controller.setParamNormalized(bend4, 0.25);
    BOOST_TEST(controller.getParamNormalized(bend4) == 0.25);
    BOOST_TEST(controller.getParamNormalized(bend3) == 0.75);
}

struct Preset
{
    std::string path; // empty: the default the instance starts with
};
std::ostream& operator<<(std::ostream& out, const Preset& p)
{
    return out << (p.path.empty() ? std::string("default") : std::filesystem::path(p.path).filename().string());
}
std::vector<Preset> presetCases()
{
    std::vector<Preset> cases{Preset{}};
    for (const std::string& file : factoryPresets())
        cases.push_back(Preset{file});
    return cases;
}

// A host saves the state and its cache of every value; on load a new instance gets the state,
// then every cached value back. It must sound as the first one did after the save.
BOOST_DATA_TEST_CASE(reload_stateThenEveryCachedValueSoundsTheSame, boost::unit_test::data::make(presetCases()), preset)
{
    BOOST_TEST_REQUIRE(factoryPresets().size() > 0u);
    Session first;
    BOOST_REQUIRE(first->prepare(setupOf()) == kResultOk);
    if (!preset.path.empty())
        BOOST_REQUIRE(first->setState(stateOfText(readFile(preset.path))) == kResultOk);
    const std::vector<ParamValue> cached = allValues(*first->getController());
    std::vector<char> saved;
    BOOST_REQUIRE(first->getState(saved) == kResultOk);
    const std::vector<float> expected = renderPhraseOnItsOwnThread(*first);

    Session second;
    BOOST_REQUIRE(second->prepare(setupOf()) == kResultOk);
    IEditController& controller = *second->getController();
    BOOST_REQUIRE(second->setState(saved) == kResultOk);
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        // Hosts keep programs apart from the values they cache.
        if (isProgramChange(controller, i))
            continue;
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        controller.setParamNormalized(info.id, cached[static_cast<std::size_t>(i)]);
    }
    const std::vector<float> rendered = renderPhraseOnItsOwnThread(*second);
    BOOST_REQUIRE(rendered.size() == expected.size());
    double peak = 0.0;
    std::size_t worst = 0;
    for (std::size_t i = 0; i < rendered.size(); ++i)
        if (std::fabs(double(rendered[i]) - expected[i]) > peak)
        {
            peak = std::fabs(double(rendered[i]) - expected[i]);
            worst = i;
        }
    BOOST_TEST(peak <= 1e-6, "largest difference " << peak << " at sample " << worst);
    double level = 0.0;
    for (float v : expected)
        level = std::max(level, std::fabs(double(v)));
    BOOST_TEST(level > 1e-3);
}

// As a validator checks state restoration: every automatable value comes back with the state.
BOOST_AUTO_TEST_CASE(reload_everyAutomatableParameterReadsBackItsSavedValue)
{
    Session s;
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    IEditController& controller = *s->getController();
    std::vector<char> saved;
    BOOST_REQUIRE(s->getState(saved) == kResultOk);
    const std::vector<ParamValue> before = allValues(controller);
    std::mt19937 random(0x1234);
    std::uniform_real_distribution<double> any(0.0, 1.0);
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        if ((info.flags & ParameterInfo::kCanAutomate) && !(info.flags & ParameterInfo::kIsProgramChange))
            controller.setParamNormalized(info.id, any(random));
    }
    BOOST_REQUIRE(s->setState(saved) == kResultOk);
    int automatable = 0;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        if (!(info.flags & ParameterInfo::kCanAutomate) || (info.flags & ParameterInfo::kIsProgramChange))
            continue;
        ++automatable;
        BOOST_TEST(controller.getParamNormalized(info.id) == before[static_cast<std::size_t>(i)],
                   boost::test_tools::tolerance(1e-6));
    }
    BOOST_TEST(automatable > 0);
}

BOOST_AUTO_TEST_CASE(midiControllers_keepOneValuePerChannelAndStayOutOfAutomation)
{
    Session s;
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    IEditController& controller = *s->getController();
    const int controllers[] = {2, 1, 128, 11, 64, 0, 129};
    for (int controllerNumber : controllers)
    {
        BOOST_TEST_CONTEXT("controller " << controllerNumber)
        {
            std::vector<ParamValue> before;
            for (int c = 0; c < 16; ++c)
                before.push_back(controller.getParamNormalized(ParamID(200000 + c * 130 + controllerNumber)));
            // Through a block, as the host sends them, and outside one.
            s->inputChanges.add(ParamID(200000 + 5 * 130 + controllerNumber), 0, 100.0 / 127.0);
            s->process(64);
            controller.setParamNormalized(ParamID(200000 + 9 * 130 + controllerNumber), 30.0 / 127.0);
            for (int c = 0; c < 16; ++c)
            {
                const ParamValue expected = c == 5 ? 100.0 / 127.0 : c == 9 ? 30.0 / 127.0 : before[std::size_t(c)];
                BOOST_TEST(controller.getParamNormalized(ParamID(200000 + c * 130 + controllerNumber)) == expected,
                           "channel " << c);
            }
        }
    }
    // Still mapped for MIDI, no longer offered for automation.
    IMidiMapping* mapping = nullptr;
    BOOST_REQUIRE(controller.queryInterface(IMidiMapping::iid.data, reinterpret_cast<void**>(&mapping)) == kResultOk);
    BOOST_REQUIRE(mapping);
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        if (info.id >= 200000 && info.id < 300000)
        {
            BOOST_TEST(!(info.flags & ParameterInfo::kCanAutomate));
            BOOST_TEST((info.flags & ParameterInfo::kIsHidden));
        }
    }
    ParamID id = 0;
    BOOST_TEST(mapping->getMidiControllerAssignment(0, 7, 64, id) == kResultTrue);
    BOOST_TEST(id == ParamID(200000 + 7 * 130 + 64));
    mapping->release();
}

// --- MIDI programs of the user's folder -----------------------------------------------------------

// A program whose file gives no preset keeps its number and the file's name, and selecting it
// changes nothing, as a number that names no program; the programs after it keep theirs.
BOOST_DATA_TEST_CASE(aProgramWhoseFileGivesNoPreset_leavesTheSound, boost::unit_test::data::make({2, 3, 4}), program)
{
    const std::string& bundle = bundleWithProgramsThatGiveNoSound();
    if (program == 4 && readsTheLockedProgram(bundle))
    {
        BOOST_TEST_MESSAGE("unreadable program skipped: this user reads every file");
        return;
    }
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    const std::vector<float> untouched = renderAfterProgram(bundle, -1);
    BOOST_REQUIRE(!untouched.empty());
    BOOST_TEST((renderAfterProgram(bundle, 1) != untouched), "the last program that loaded has a sound of its own");
    BOOST_TEST((renderAfterProgram(bundle, program) == untouched));
    Session s(bundle);
    IEditController& controller = *s->getController();
    const char* const names[] = {"0:2 2 empty", "0:3 3 junk", "0:4 4 locked"};
    BOOST_TEST(programName(controller, program) == names[program - 2]);
    BOOST_TEST(programName(controller, 6) == "0:6 6 Keys");
}

// A preset whose file name is not UTF-8 loads as its program: the same sound as its copy under
// a plain name, its name shown with a mark for each byte that is no character.
BOOST_AUTO_TEST_CASE(aProgramNamedInBytesThatAreNotUtf8_soundsAsItsPreset)
{
    const std::string& bundle = bundleWithProgramsThatGiveNoSound();
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    const std::vector<float> plain = renderAfterProgram(bundle, 6);
    BOOST_REQUIRE(!plain.empty());
    BOOST_TEST((plain != renderAfterProgram(bundle, -1)));
    BOOST_TEST((renderAfterProgram(bundle, 5) == plain));
    Session s(bundle);
    BOOST_TEST(programName(*s->getController(), 5) == "0:5 5 ?? Keys");
}

// A program whose file sets no value keeps its number and name, and selecting it changes
// nothing: neither the sound of the program read before it nor one of defaults is its.
BOOST_DATA_TEST_CASE(aProgramWhoseFileSetsNoValue_leavesTheSound, boost::unit_test::data::make(kSilentPrograms), program)
{
    const std::string& bundle = bundleWithProgramsThatSetNothing();
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    const std::vector<float> untouched = renderAfterProgram(bundle, -1);
    BOOST_REQUIRE(!untouched.empty());
    BOOST_TEST((renderAfterProgram(bundle, program) == untouched));
    Session s(bundle);
    const char* const names[] = {"", "0:1 1 header", "", "0:3 3 junk", "0:4 4 long line", "", "0:6 6 unknown module"};
    BOOST_TEST(programName(*s->getController(), program) == names[program]);
}

// The factory presets sound as programs as they do when a host loads them, whatever was read
// before them.
BOOST_DATA_TEST_CASE(aFactoryPresetAsAProgram_soundsAsThePresetItself, boost::unit_test::data::make(kFactoryPrograms),
                     program)
{
    const std::string& bundle = bundleWithProgramsThatSetNothing();
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    const std::vector<float> asProgram = renderAfterProgram(bundle, program);
    BOOST_REQUIRE(!asProgram.empty());
    const auto preset = static_cast<std::size_t>(std::find(std::begin(kFactoryPrograms), std::end(kFactoryPrograms), program) -
                                                 std::begin(kFactoryPrograms));
    BOOST_TEST((asProgram == renderAfterState(bundle, readFile(factoryPresets()[preset]))));
    BOOST_TEST((asProgram != renderAfterProgram(bundle, -1)));
}

// --- host calls on the host's threads -------------------------------------------------------------

BOOST_AUTO_TEST_CASE(handlerCalls_comeOnlyFromTheUiThreadWhileTheAudioThreadRuns)
{
    const std::string bundle = bundleWithFourPrograms(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER);
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    Session s(bundle);
    s.offerRunLoop();
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    IEditController& controller = *s->getController();
    const std::thread::id ui = std::this_thread::get_id();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // The audio thread: program changes and bank selects, both of which ask the host to
    // restart, in every few blocks.
    std::thread audio([&] {
        for (int b = 0; !stop.load() || b < 64; ++b)
        {
            if (b % 8 == 0)
                s->inputChanges.add(400001, 0, double((b / 8) % 4) / 127.0);
            if (b % 8 == 4)
                s->inputChanges.add(200000 + 2 * 130 + 0, 0, double(b % 3) / 127.0);
            s->process(64);
            blocks.fetch_add(1);
        }
    });
    // The UI thread keeps calling in, as a host's GUI does, and its loop ticks.
    while (blocks.load() < 64)
    {
        for (int32 p = 0; p < 8; ++p)
        {
            ParameterInfo info{};
            controller.getParameterInfo(p, info);
        }
        s.tick();
    }
    stop = true;
    audio.join();
    s.tick();
    const ComponentHandler& handler = s->handler();
    BOOST_TEST(handler.callCount() > 0);
    BOOST_TEST(handler.callsOffThread(ui) == 0);
    int32 seen = 0;
    for (int i = 0; i < handler.callCount(); ++i)
        if (handler.call(i).kind == 'r')
            seen |= handler.call(i).value;
    BOOST_TEST((seen & kParamValuesChanged) != 0);
    BOOST_TEST((seen & kParamTitlesChanged) != 0);
}

// Some hosts reread the values only when asked (Qtractor after opening a session): a state the
// host sets asks once for new values, at the next tick of the host's loop on its UI thread,
// never from inside the host's calls. The state the plug-in holds already is not loaded again and asks
// nothing, so a host that reloads on every restart stops. Asks never leave the UI thread.
BOOST_AUTO_TEST_CASE(setState_asksOnceForNewValues_andNothingForTheStateItHolds)
{
    const std::string bundle = bundleWithFourPrograms(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER);
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    Session s(bundle);
    s.offerRunLoop();
    BOOST_REQUIRE(s->prepare(setupOf()) == kResultOk);
    IEditController& controller = *s->getController();
    ParameterInfo first{};
    BOOST_REQUIRE(controller.getParameterInfo(0, first) == kResultOk);
    std::vector<char> fresh;
    BOOST_REQUIRE(s->getState(fresh) == kResultOk);
    const ParamValue freshValue = controller.getParamNormalized(first.id);
    const ParamValue otherValue = freshValue < 0.5 ? 0.9 : 0.1;
    BOOST_REQUIRE(controller.setParamNormalized(first.id, otherValue) == kResultOk);
    s->process(256);
    std::vector<char> changed;
    BOOST_REQUIRE(s->getState(changed) == kResultOk);
    BOOST_REQUIRE(changed != fresh);

    const ComponentHandler& handler = s->handler();
    const auto asksFrom = [&](int from) {
        int asks = 0;
        for (int i = from; i < handler.callCount(); ++i)
            if (handler.call(i).kind == 'r' && (handler.call(i).value & kParamValuesChanged) != 0)
                ++asks;
        return asks;
    };
    s.tick();
    int before = handler.callCount();
    BOOST_REQUIRE(s->setState(changed) == kResultOk);
    s.tick();
    BOOST_TEST(handler.callCount() == before, "the state it holds asks nothing");

    BOOST_REQUIRE(s->setState(fresh) == kResultOk);
    BOOST_TEST(asksFrom(before) == 0, "asked from inside setState");
    BOOST_TEST(std::abs(controller.getParamNormalized(first.id) - freshValue) < 1e-6);
    BOOST_TEST(asksFrom(before) == 0, "asked from inside the host's next call");
    s.tick();
    BOOST_TEST(asksFrom(before) == 1);
    s.tick();
    BOOST_TEST(asksFrom(before) == 1);

    // From another thread the import happens at once; the ask waits for the UI thread.
    before = handler.callCount();
    std::thread other([&] {
        BOOST_CHECK(s->setState(changed) == kResultOk);
        s.tick();
    });
    other.join();
    BOOST_TEST(handler.callCount() == before);
    BOOST_TEST(std::abs(controller.getParamNormalized(first.id) - otherValue) < 1e-6);
    s.tick();
    BOOST_TEST(asksFrom(before) == 1);

    // A program change in a block, then a state: one restart carries both.
    before = handler.callCount();
    std::thread audio([&] {
        s->inputChanges.add(400001, 0, 2.0 / 127.0);
        s->process(256);
    });
    audio.join();
    BOOST_REQUIRE(s->setState(fresh) == kResultOk);
    s.tick();
    BOOST_REQUIRE(handler.callCount() == before + 1);
    BOOST_TEST(handler.call(before).kind == 'r');
    BOOST_TEST(handler.call(before).value == (kParamValuesChanged | kParamTitlesChanged));
    BOOST_TEST(handler.callsOffThread(std::this_thread::get_id()) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
