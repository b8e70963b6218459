// The bundle as hosts built on JUCE drive it (pluginval, Carla's VST 3 path, the
// AudioPluginHost). What sets them apart from the other hosts:
// - a parameter's new value goes to the controller at once and into a cache of the host's own
//   that reaches the processor with the next block; a value of the cache stays marked for that
//   block until it is sent, whatever the host writes into it meanwhile;
// - a state is set on the component, then from the start of the same stream on the
//   controller, and the host rereads every value into its cache; so does kParamValuesChanged;
// - restart requests reach it on its UI thread at the next tick of a run loop (here one its
//   context offers, as the loop of an open editor's frame would);
// - a MIDI program change reaches the plug-in as a legacy MIDI event (controller 130), a bank
//   select before it as the bank select controller of the MIDI mapping.
#include "PrivateBundle.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr ParamID kProgramId = 400001;

// A user folder whose "MIDI Programs" holds two programs of bank 0 and, in "Pads", two of bank
// 1; another whose folder is empty. Each is the user folder of a bundle copy of its own.
const std::string& bundleWithPrograms()
{
    static const std::string bundle =
        layOutBundleWithPrograms(ZQ_VST3_BUNDLE, "juce-programs", ZQ_DATA_FOLDER,
                                 {{"Plucks/Nylon Pluck.zqp", "02 Nylon Pluck.zqp"},
                                  {"Keys/Comb Piano.zqp", "01 Comb Piano.zqp"},
                                  {"Pads/Breath Choir.zqp", "Pads/2 Breath Choir.zqp"},
                                  {"Pads/Bowed Strings.zqp", "Pads/1 Bowed Strings.zqp"}});
    return bundle;
}
const std::string& bundleWithoutPrograms()
{
    static const std::string bundle =
        layOutBundleWithPrograms(ZQ_VST3_BUNDLE, "juce-no-programs", ZQ_DATA_FOLDER, {});
    return bundle;
}
const std::string& bundleWithoutProgramFolder()
{
    static const std::string bundle = []
    {
        const std::string laidOut =
            layOutBundleWithPrograms(ZQ_VST3_BUNDLE, "juce-no-folder", ZQ_DATA_FOLDER, {});
        std::filesystem::remove_all(std::filesystem::path(userFolderOf(laidOut)) / "zavo" / "Presets" /
                                    "Zelquorin" / "MIDI Programs");
        return laidOut;
    }();
    return bundle;
}

class JuceHost;

// JUCE's answer to a restart: every value reread into the host's cache.
class JuceHandler : public vst3host::ComponentHandler
{
  public:
    explicit JuceHandler(JuceHost& host) : host(host) {}
    tresult restartComponent(int32 flags) override;

  private:
    JuceHost& host;
};

// One plug-in in a JUCE host; the test's thread is the host's UI and audio thread.
class JuceHost
{
  public:
    explicit JuceHost(const std::string& bundle, bool activate = true)
        : base("ZELQUORIN_BASE", userFolderOf(bundle).c_str()), module(bundle)
    {
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const vst3host::ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        plugin = std::make_unique<vst3host::Plugin>(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        controller = plugin->getController();
        if (activate)
        {
            vst3host::PluginSetup setup;
            setup.processMode = kRealtime;
            setup.maxBlock = 512;
            BOOST_REQUIRE(plugin->prepare(setup) == kResultOk);
        }
        plugin->host().offerRunLoop(&loop);
        BOOST_REQUIRE(controller->setComponentHandler(&handler) == kResultOk);
        rereadValues(false);
    }
    // One tick of the host's loop.
    void tick() { loop.fireTimers(); }
    ~JuceHost() { plugin->shutdown(); }

    // A parameter's value as the host's parameter sets it.
    void setValue(ParamID id, ParamValue value)
    {
        controller->setParamNormalized(id, value);
        cache[id] = value;
        marked.insert(id);
    }
    // The host's own program parameter: only its cache, for the next block.
    void setCurrentProgram(int program)
    {
        cache[kProgramId] = program / 127.0;
        marked.insert(kProgramId);
    }
    void setStateInformation(const std::vector<char>& bytes)
    {
        vst3host::MemoryStream stream(bytes);
        plugin->getComponent()->setState(&stream);
        stream.rewind();
        controller->setComponentState(&stream);
        rereadValues(false);
    }
    std::vector<char> getStateInformation()
    {
        std::vector<char> bytes;
        BOOST_REQUIRE(plugin->getState(bytes) == kResultOk);
        return bytes;
    }
    // After a restart every value goes back with the next block.
    void rereadValues(bool mark = true)
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != kResultOk) continue;
            cache[info.id] = controller->getParamNormalized(info.id);
            if (mark) marked.insert(info.id);
        }
    }
    // A block with what the cache holds marked, in the order of the ids.
    void block(int32 frames = 256)
    {
        for (ParamID id : marked)
            plugin->inputChanges.add(id, 0, cache[id]);
        marked.clear();
        BOOST_REQUIRE(plugin->process(frames) == kResultOk);
    }
    // What pluginval and the host's generic editor list: automatable values, the program apart.
    std::vector<ParameterInfo> automatable()
    {
        std::vector<ParameterInfo> found;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == kResultOk &&
                (info.flags & ParameterInfo::kCanAutomate) && !(info.flags & ParameterInfo::kIsProgramChange))
                found.push_back(info);
        }
        return found;
    }
    // The name of the "#pgm=" line of the state the plug-in saves now.
    std::string presetName()
    {
        const std::vector<char> bytes = getStateInformation();
        const std::string text(bytes.begin() + std::min<std::size_t>(4, bytes.size()), bytes.end());
        return text.rfind("#pgm=", 0) == 0 ? text.substr(5, text.find('\n') - 5) : "";
    }
    int valueRestartsFrom(std::size_t first) const
    {
        int count = 0;
        for (std::size_t i = first; i < handler.restarts.size(); ++i)
            count += (handler.restarts[i] & kParamValuesChanged) != 0 ? 1 : 0;
        return count;
    }

    ScopedEnv base;
    vst3host::Module module;
    std::unique_ptr<vst3host::Plugin> plugin;
    IEditController* controller = nullptr;
    vst3host::PlugFrame loop;
    JuceHandler handler{*this};
    std::map<ParamID, ParamValue> cache;
    std::set<ParamID> marked;
};

tresult JuceHandler::restartComponent(int32 flags)
{
    vst3host::ComponentHandler::restartComponent(flags);
    if (flags & kParamValuesChanged) host.rereadValues();
    return kResultOk;
}

// The module values of a state: its text up to the binary section, which keeps other records.
std::string soundOf(const std::vector<char>& state)
{
    const std::string text(state.begin(), state.end());
    return text.substr(0, text.find("// Section for ugly compressed binary Data"));
}

// The module values of a state from its "#QZ=" line on, past the header lines before it.
std::string bodyOf(const std::vector<char>& state)
{
    const std::string sound = soundOf(state);
    return sound.substr(sound.find("\n#QZ="));
}

// A state as the plug-in frames it: the text's length in 4 bytes, lowest first, then the text.
std::vector<char> stateOf(const std::string& text)
{
    std::string framed(4, '\0');
    const auto length = std::uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        framed[std::size_t(i)] = char((length >> (8 * i)) & 0xFF);
    framed += text;
    return {framed.begin(), framed.end()};
}

// A continuous value a knob of the saved project was turned to: far from where it was.
struct TurnedKnob
{
    ParamID id = 0;
    ParamValue value = 0.0;
};
TurnedKnob turnAKnob(JuceHost& host)
{
    for (const ParameterInfo& info : host.automatable())
        if (info.stepCount == 0)
        {
            const ParamValue now = host.controller->getParamNormalized(info.id);
            TurnedKnob knob{info.id, now < 0.5 ? now + 0.37 : now - 0.37};
            host.setValue(knob.id, knob.value);
            return knob;
        }
    BOOST_FAIL("no continuous parameter");
    return {};
}

// The whole values a published parameter takes between its bounds, as the product's table
// (the same in the bundle) declares them; 0 for a continuous one. The host sees every value
// as continuous: the engine rounds.
int engineSteps(QZ_AudioMan& table, ParamID id)
{
    const QZ_ParameterInfo* r = table.getParameterInfo(static_cast<int>(id), true);
    if (!r || (r->baseType() != k_integer && r->baseType() != k_reference) || r->maxValue <= r->minValue)
        return 0;
    return static_cast<int>(std::lround(r->maxValue - r->minValue));
}

// A value pluginval sets: inside the step the stepped value holds (no other value for the
// engine), or outside it; anything for a continuous value.
ParamValue valueToSet(int steps, ParamValue held, bool outsideTheStep, std::mt19937& random)
{
    if (steps <= 0) return std::uniform_real_distribution<double>(0.0, 1.0)(random);
    const double n = steps;
    const double step = std::round(held * n);
    if (outsideTheStep) return (step + (step < n ? 1.0 : -1.0)) / n;
    const double within = std::uniform_real_distribution<double>(0.05, 0.45)(random);
    const double up = (step + within) / n;
    return up <= 1.0 ? up : (step - within) / n;
}

struct Activation
{
    bool active;
    const char* what;
};
std::ostream& operator<<(std::ostream& out, const Activation& a)
{
    return out << a.what;
}
const Activation kActivations[] = {{true, "processing"}, {false, "never activated"}};

struct ProgramFolder
{
    const std::string& (*bundle)();
    const char* what;
};
std::ostream& operator<<(std::ostream& out, const ProgramFolder& f)
{
    return out << f.what;
}
const ProgramFolder kProgramFolders[] = {{&bundleWithPrograms, "MIDI Programs holding programs"},
                                         {&bundleWithoutPrograms, "MIDI Programs empty"},
                                         {&bundleWithoutProgramFolder, "no MIDI Programs folder"}};
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_juce_hosts)

// pluginval's "Plugin state restoration": each parameter in turn set to a value and the state
// taken at the start set back; every value reads back as the state holds it. A stepped value
// set within the step the engine holds changes nothing in the state, which is then not loaded
// again: the host still reads the state's value, and is asked once to reread it.
BOOST_DATA_TEST_CASE(stateSetBack_afterEachValueMoved_readsBackEveryValueOfTheState,
                     boost::unit_test::data::make(kActivations), activation)
{
    Vst3Fixture product;
    JuceHost host(bundleWithoutPrograms(), activation.active);
    const std::vector<char> saved = host.getStateInformation();
    std::mt19937 random(0x1234);
    int stepped = 0;
    int insideTheStep = 0;
    int failures = 0;
    int checked = 0;
    for (const ParameterInfo& info : host.automatable())
    {
        const int steps = engineSteps(*product.processor->getAudioMan(), info.id);
        stepped += steps > 0 ? 1 : 0;
        // Every stepped value within its step; every third also outside it.
        for (const bool outside : {false, true})
        {
            if (outside && (steps <= 0 || stepped % 3 != 0)) continue;
            const ParamValue original = host.controller->getParamNormalized(info.id);
            const ParamValue value = valueToSet(steps, original, outside, random);
            host.setValue(info.id, value);
            const ParamValue shown = host.controller->getParamNormalized(info.id);
            const std::size_t before = host.handler.restarts.size();
            host.setStateInformation(saved);
            host.tick();
            const ParamValue after = host.controller->getParamNormalized(info.id);
            ++checked;
            if (std::abs(after - original) > 0.1) ++failures;
            BOOST_TEST(std::abs(after - original) <= 0.1,
                       narrow(info.title) << " (" << steps << " steps) set to " << value << ": expected "
                                          << original << ", read " << after);
            BOOST_TEST(host.valueRestartsFrom(before) <= 1);
            if (steps > 0 && !outside && std::abs(value - original) > 1e-9)
            {
                // Asked to reread what it read since, and only then.
                ++insideTheStep;
                BOOST_TEST(host.valueRestartsFrom(before) == (std::abs(shown - original) > 1e-5 ? 1 : 0),
                           narrow(info.title) << " read " << shown << " before the state");
            }
        }
    }
    BOOST_TEST_MESSAGE(activation.what << ": " << failures << " of " << checked << " values not restored, "
                                       << insideTheStep << " set within their step");
    BOOST_TEST(stepped > 5);
    BOOST_TEST(insideTheStep > 5);
    // The state the plug-in holds set again changes nothing and asks nothing.
    const std::size_t before = host.handler.restarts.size();
    host.setStateInformation(saved);
    host.tick();
    BOOST_TEST(host.handler.restarts.size() == before);
    BOOST_TEST((host.getStateInformation() == saved));
}

// Carla (JUCE 7) reopens a project: its saved program waits in the host's cache, the state is
// set, the host rereads every value (the program the state was taken with among them) and
// sends what its cache marks in the first block. The echo of the program the plug-in reports
// keeps the state's sound; another program chosen afterwards still loads.
BOOST_DATA_TEST_CASE(projectReopened_theHostsEchoOfTheReportedProgramKeepsTheStatesSound,
                     boost::unit_test::data::make(kProgramFolders), folder)
{
    std::vector<char> saved;
    std::string savedName;
    TurnedKnob knob;
    {
        JuceHost saving(folder.bundle());
        saving.setCurrentProgram(1);
        saving.block();
        saving.tick();
        knob = turnAKnob(saving);
        saving.block();
        saved = saving.getStateInformation();
        savedName = saving.presetName();
    }
    if (folder.bundle == &bundleWithPrograms) BOOST_TEST_REQUIRE(savedName == "0:1 02 Nylon Pluck");

    JuceHost host(folder.bundle());
    host.setCurrentProgram(1);
    const std::size_t before = host.handler.restarts.size();
    host.setStateInformation(saved);
    BOOST_TEST(host.valueRestartsFrom(before) == 0, "asked from inside the host's call");
    host.tick();
    BOOST_TEST(host.valueRestartsFrom(before) == 1);
    BOOST_TEST(host.cache[kProgramId] == 1.0 / 127.0, "the host reread the program the state was taken with");
    for (int b = 0; b < 8; ++b)
        host.block();
    host.tick();
    BOOST_TEST(host.presetName() == savedName);
    BOOST_TEST(host.controller->getParamNormalized(knob.id) == knob.value,
               boost::test_tools::tolerance(1e-6));
    BOOST_TEST(soundOf(host.getStateInformation()) == soundOf(saved), "the state's sound is kept");

    if (folder.bundle == &bundleWithPrograms)
    {
        // Programs chosen afterwards load, the one the plug-in reports included once another was.
        for (const auto& [program, name] :
             {std::pair{1, "0:1 02 Nylon Pluck"}, std::pair{0, "0:0 01 Comb Piano"}})
        {
            host.setCurrentProgram(program);
            host.block();
            host.tick();
            BOOST_TEST(host.presetName() == name);
        }
        BOOST_TEST(host.controller->getParamNormalized(knob.id) != knob.value);
    }
}

// A save's two streams, the component's and the controller's, are taken blocks apart and
// differ in the engine's running count alone; at reopen JUCE's hosts set the first on the
// component and the controller, then the second on the controller. A host that takes the state
// and sets it back while notes sound (Qtractor at each restart) does the same with blocks in
// between. The second is the state the plug-in holds: it loads nothing, asks nothing and cuts no
// note, sample for sample against an instance that never had it set.
BOOST_AUTO_TEST_CASE(twoStreamsOfOneSound_takenBlocksApart_theSecondLoadsNothing)
{
    std::vector<char> componentStream;
    std::vector<char> controllerStream;
    TurnedKnob knob;
    {
        JuceHost saving(bundleWithoutPrograms());
        knob = turnAKnob(saving);
        saving.block();
        componentStream = saving.getStateInformation();
        for (int b = 0; b < 5; ++b)
            saving.block();
        controllerStream = saving.getStateInformation();
    }
    BOOST_TEST_REQUIRE((componentStream != controllerStream), "the running count moved between the two");

    JuceHost host(bundleWithoutPrograms());
    JuceHost reference(bundleWithoutPrograms());
    const std::size_t before = host.handler.restarts.size();
    for (JuceHost* h : {&host, &reference})
        h->setStateInformation(componentStream);
    {
        vst3host::MemoryStream stream(controllerStream);
        BOOST_TEST(host.controller->setState(&stream) == kResultOk);
    }
    host.tick();
    BOOST_TEST(host.handler.restarts.size() - before == 1u, "only the first stream asks");
    BOOST_TEST(host.valueRestartsFrom(before) == 1);
    BOOST_TEST(host.controller->getParamNormalized(knob.id) == knob.value, boost::test_tools::tolerance(1e-6));

    // A chord held in both, the state taken and set back a few blocks later in one of them.
    const auto lockstep = [&](int blocks, double& largestDifference, double& loudest) {
        for (int b = 0; b < blocks; ++b)
        {
            for (JuceHost* h : {&host, &reference})
                h->block();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    largestDifference = std::max(
                        largestDifference, double(std::fabs(host.plugin->output(c)[i] - reference.plugin->output(c)[i])));
                    loudest = std::max(loudest, double(std::fabs(reference.plugin->output(c)[i])));
                }
        }
    };
    for (JuceHost* h : {&host, &reference})
        for (int16 pitch : {48, 55, 60, 64})
            h->plugin->events.noteOn(0, pitch, 0.8f);
    double difference = 0.0;
    double loudest = 0.0;
    lockstep(8, difference, loudest);
    BOOST_TEST_REQUIRE(difference == 0.0);
    const std::vector<char> taken = host.getStateInformation();
    lockstep(4, difference, loudest);
    const std::size_t settled = host.handler.restarts.size();
    host.setStateInformation(taken);
    host.tick();
    BOOST_TEST((host.getStateInformation() != taken), "not loaded: the running count went on");
    lockstep(40, difference, loudest);
    BOOST_TEST(loudest > 1e-3);
    BOOST_TEST(difference == 0.0, "the held notes went on as they were");
    BOOST_TEST(host.handler.restarts.size() == settled, "nothing asked");
}

// A program change from a keyboard or a MIDI file, as JUCE's hosts hand it over, with the bank
// select before it through the MIDI mapping: the program of that bank loads and the host is
// asked once. Programs are numbered by their files' names, not by the order they were written.
BOOST_AUTO_TEST_CASE(midiProgramChange_asALegacyEvent_loadsTheProgramOfTheBankSelected)
{
    JuceHost host(bundleWithPrograms());
    IMidiMapping* mapping = nullptr;
    BOOST_REQUIRE(host.controller->queryInterface(IMidiMapping::iid.data,
                                                  reinterpret_cast<void**>(&mapping)) == kResultOk);
    const int16 channel = 3;
    ParamID bankSelect = 0;
    ParamID unmapped = 0;
    const tresult bankMapped =
        mapping->getMidiControllerAssignment(0, channel, kCtrlBankSelectMSB, bankSelect);
    const tresult programMapped =
        mapping->getMidiControllerAssignment(0, channel, kCtrlProgramChange, unmapped);
    mapping->release();
    BOOST_REQUIRE(bankMapped == kResultTrue);
    BOOST_TEST(programMapped == kResultFalse);

    struct Change
    {
        int bank; // -1: no bank select
        int program;
        const char* expected;
        int asks;
    };
    const Change changes[] = {
        {-1, 1, "0:1 02 Nylon Pluck", 1}, {-1, 0, "0:0 01 Comb Piano", 1},  {1, 0, "1:0 1 Bowed Strings", 1},
        {1, 1, "1:1 2 Breath Choir", 1},  {-1, 1, "1:1 2 Breath Choir", 0}, {0, 1, "0:1 02 Nylon Pluck", 1},
    };
    for (const Change& change : changes)
    {
        BOOST_TEST_CONTEXT("bank " << change.bank << ", program " << change.program)
        {
            const std::size_t before = host.handler.restarts.size();
            // The audio thread of the host, apart from its UI thread.
            std::thread audio(
                [&]
                {
                    if (change.bank >= 0) host.plugin->inputChanges.add(bankSelect, 40, change.bank / 127.0);
                    host.plugin->events.noteOn(10, 60, 0.8f, channel);
                    host.plugin->events.legacyMidi(40, kCtrlProgramChange, int8(change.program),
                                                   int8(channel));
                    host.plugin->process(256);
                    // Over the sounding note the old sound fades out first (5 ms): the program
                    // loads at the start of the next block.
                    host.plugin->process(256);
                });
            audio.join();
            BOOST_TEST(host.handler.restarts.size() == before, "nothing asked from the audio thread");
            host.tick();
            BOOST_TEST(host.presetName() == change.expected);
            BOOST_TEST(host.valueRestartsFrom(before) == change.asks);
            BOOST_TEST(host.handler.restarts.size() - before == std::size_t(change.asks));
            BOOST_TEST(host.controller->getParamNormalized(kProgramId) == change.program / 127.0);
        }
    }
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);

    // Other legacy events (a controller no mapping took, pressure, bend) change no program.
    const std::string name = host.presetName();
    const std::size_t before = host.handler.restarts.size();
    host.plugin->events.legacyMidi(0, 7, 100, int8(channel));
    host.plugin->events.legacyMidi(0, kAfterTouch, 64, int8(channel));
    host.plugin->events.legacyMidi(0, kPitchBend, 10, int8(channel), 90);
    host.plugin->process(256);
    host.tick();
    BOOST_TEST(host.presetName() == name);
    BOOST_TEST(host.handler.restarts.size() == before);
    host.plugin->events.noteOff(0, 60, channel);
    host.plugin->process(256);
}

// Qtractor resends a track's bank select at every start of play and reloads the whole state on
// every restart: the bank it holds already asks nothing; another bank asks once for titles.
BOOST_AUTO_TEST_CASE(bankSelect_ofTheBankHeld_asksNothing)
{
    JuceHost host(bundleWithPrograms());
    const ParamID bankSelect = 200000 + 2 * 130 + kCtrlBankSelectMSB;
    struct Select
    {
        int bank;
        int titles;
    };
    for (const Select select : {Select{0, 0}, Select{1, 1}, Select{1, 0}, Select{1, 0}, Select{0, 1}})
    {
        BOOST_TEST_CONTEXT("bank " << select.bank)
        {
            const std::size_t before = host.handler.restarts.size();
            host.plugin->inputChanges.add(bankSelect, 0, select.bank / 127.0);
            host.plugin->process(256);
            host.tick();
            int titles = 0;
            for (std::size_t i = before; i < host.handler.restarts.size(); ++i)
                titles += (host.handler.restarts[i] & kParamTitlesChanged) != 0 ? 1 : 0;
            BOOST_TEST(titles == select.titles);
            BOOST_TEST(host.handler.restarts.size() - before == std::size_t(select.titles));
        }
    }
}

// pluginval's "Plugin state restoration" for the program: a random program set, the state
// taken, another random program set and the state set back: the host reads the program the
// state was taken with, and a new instance given the state reads it too. It counts as applied:
// the host's echo of it in the next block keeps the state's sound. A state written before the
// program went into it loads as it always did.
BOOST_DATA_TEST_CASE(programSetBack_withTheState_readsTheProgramTheStateWasTakenWith,
                     boost::unit_test::data::make(kProgramFolders) * boost::unit_test::data::make(kActivations),
                     folder, activation)
{
    for (const unsigned seed : {0x1234u, 0xa14f315au, 0x2au})
    {
        BOOST_TEST_CONTEXT("seed " << std::hex << seed)
        {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> programs(0, 127);
            JuceHost host(folder.bundle(), activation.active);
            const int taken = programs(random);
            int other = programs(random);
            if (other == taken)
                other = (taken + 1) % 128;
            host.setValue(kProgramId, taken / 127.0);
            if (activation.active)
                host.block();
            const std::vector<char> saved = host.getStateInformation();
            const std::string savedName = host.presetName();
            host.setValue(kProgramId, other / 127.0);
            if (activation.active)
                host.block();
            host.setStateInformation(saved);
            BOOST_TEST(host.controller->getParamNormalized(kProgramId) == taken / 127.0);
            BOOST_TEST(host.cache[kProgramId] == taken / 127.0);
            if (activation.active)
                for (int b = 0; b < 4; ++b)
                    host.block();
            BOOST_TEST(host.presetName() == savedName, "the echo of the program kept the state's sound");

            JuceHost fresh(folder.bundle(), activation.active);
            fresh.setStateInformation(saved);
            BOOST_TEST(fresh.controller->getParamNormalized(kProgramId) == taken / 127.0);

            // Without the program line: the program read before stays.
            const std::string text(saved.begin() + 4, saved.end());
            const std::size_t line = text.find("\n#prg=");
            BOOST_TEST_REQUIRE(line != std::string::npos);
            const std::size_t end = text.find('\n', line + 1);
            const std::vector<char> before = stateOf(text.substr(0, line + 1) + text.substr(end + 1));
            JuceHost old(folder.bundle(), activation.active);
            old.setStateInformation(before);
            BOOST_TEST(old.controller->getParamNormalized(kProgramId) == 0.0);
            BOOST_TEST(bodyOf(old.getStateInformation()) == bodyOf(saved));
        }
    }
}

// A state whose header lines came back with Windows line ends (a session moved through an editor
// or a tool that writes CR LF): the program line is read as the other header lines are, so the
// program reported is the one the state was taken with and its sound is the state's.
BOOST_DATA_TEST_CASE(aProgramLineEndingInCrLf_isReadAsTheProgramOfTheSound, boost::unit_test::data::make(kActivations),
                     activation)
{
    JuceHost host(bundleWithPrograms(), activation.active);
    host.setValue(kProgramId, 2.0 / 127.0);
    if (activation.active)
        host.block();
    const std::vector<char> saved = host.getStateInformation();
    const std::string savedName = host.presetName();
    std::string text(saved.begin() + 4, saved.end());
    const std::size_t programLine = text.find("\n#prg=2\n");
    BOOST_TEST_REQUIRE(programLine != std::string::npos);
    text.replace(programLine, 9, "\r\n#prg=2\r\n");
    const std::vector<char> windows = stateOf(text);

    JuceHost fresh(bundleWithPrograms(), activation.active);
    fresh.setStateInformation(windows);
    BOOST_TEST(fresh.controller->getParamNormalized(kProgramId) == 2.0 / 127.0);
    BOOST_TEST(fresh.cache[kProgramId] == 2.0 / 127.0);
    if (activation.active)
        for (int b = 0; b < 4; ++b)
            fresh.block();
    // The host's echo of the program keeps the state's sound.
    BOOST_TEST(fresh.presetName() == savedName);
    BOOST_TEST(bodyOf(fresh.getStateInformation()) == bodyOf(saved));
}

// A state whose sound does not load reports nothing of its own: the program it names would
// claim a sound that does not play. The program reported stays, through the component's state
// and the controller's copy of it, and the sound stays as it was.
BOOST_DATA_TEST_CASE(aStateThatLoadsNoSound_leavesTheReportedProgram, boost::unit_test::data::make(kActivations),
                     activation)
{
    JuceHost host(bundleWithPrograms(), activation.active);
    host.setValue(kProgramId, 1.0 / 127.0);
    if (activation.active)
        host.block();
    const std::vector<char> held = host.getStateInformation();
    const std::string text(held.begin() + 4, held.end());
    const std::size_t body = text.find("\n#QZ=");
    BOOST_TEST_REQUIRE(body != std::string::npos);
    struct Damage
    {
        const char* what;
        std::string state;
    };
    const Damage damages[] = {
        {"a NUL inside the program name", std::string("#pgm=Na\0me\n#prg=5\n", 18) + text.substr(body + 1)},
        {"a NUL inside the program line", std::string("#pgm=Name\n#p\0rg=5\n", 19) + text.substr(body + 1)},
        {"only the header after the program line", "#pgm=Name\n#prg=5\n#QZ=Zelquorin\n"},
    };
    for (const Damage& damage : damages)
    {
        BOOST_TEST_CONTEXT(damage.what)
        {
            host.setStateInformation(stateOf(damage.state));
            BOOST_TEST(host.controller->getParamNormalized(kProgramId) == 1.0 / 127.0);
            BOOST_TEST(host.cache[kProgramId] == 1.0 / 127.0);
            if (activation.active)
                host.block();
            BOOST_TEST(bodyOf(host.getStateInformation()) == bodyOf(held));
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
