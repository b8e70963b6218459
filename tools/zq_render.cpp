// zq_render: renders notes to a stereo 32-bit float WAV. By default it loads the built VST 3
// bundle and plays it exactly as a host does (tools/vst3host): initialise, stereo output,
// offline setup, a state through setState, then blocks with note events at their sample
// offsets, parameter changes and an advancing process context, with the plug-in's idle work
// pumped on rendered time. --plugin renders any VST 3 instrument the same way (repeat it to
// compare instruments in one run); --direct drives the product's audio manager without a
// host, as the benchmark does; -v drives the product through its VST 2 adapter and the VST 2
// host stub; -a plays it through its AAX processing side and the AAX host stub.
//
//   zq_render [-o out.wav] [-n notes.txt | --midi song.mid] [-p preset.zqp | --state file]
//             [--save-state file] [--plugin bundle.vst3]... [--direct] [-r rate] [-b block]
//             [-t tail] [--length sec] [--tempo bpm] [--param id=value[@sec]]... [-m] [-v] [-a]
//
// Without notes it plays a short built-in phrase. A MIDI file's channel messages reach the
// plug-in as a host hands them over (PluginRenderer.h). Bad arguments and unreadable files
// end with a message and a non-zero exit, before anything is written.
#include "MidiFile.h"
#include "NoteList.h"
#include "PluginRenderer.h"
#include "Renderer.h"
#include "WavFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace
{
constexpr const char* kUsage =
    "usage: zq_render [options]\n"
    "  -o FILE            WAV file to write (default zq_render.wav)\n"
    "  -n FILE            note list: one note a line, \"start note velocity length\" (seconds, 0..127, 1..127,\n"
    "                     seconds); '#' starts a comment, a UTF-8 byte-order mark at the start is\n"
    "                     skipped. Default: a short built-in phrase\n"
    "  --midi FILE        a Standard MIDI File: its notes, timed by the file's own tempo map, and\n"
    "                     its program changes, controllers, channel pressure and pitch bend, handed\n"
    "                     to the plug-in as a VST 3 host does: a program change through the Program\n"
    "                     parameter (Zelquorin's id 400001, value program/127), the others through\n"
    "                     the plug-in's MIDI mapping, each at its sample offset\n"
    "  --notes TEXT       notes on the command line, as in a note list with ';' between notes\n"
    "  -p FILE            preset file (.zqp) applied through the plug-in's setState\n"
    "  --state FILE       a state written by --save-state, applied through setState\n"
    "  --save-state FILE  writes the plug-in's state (getState) after rendering\n"
    "  --plugin BUNDLE    VST 3 bundle to render (default: $ZQ_RENDER_BUNDLE, else the built\n"
    "                     Zelquorin.vst3); repeat it to compare instruments: with -o OUT.wav the\n"
    "                     first writes OUT.wav, the second OUT-1-<name>.wav, the third\n"
    "                     OUT-2-<name>.wav, and so on\n"
    "  --direct           render through the audio manager without a plug-in host\n"
    "  -r RATE            sample rate in hertz, 8000..192000 (default 44100)\n"
    "  -b N               host block size in samples, 1..8192 (default 256)\n"
    "  -t SEC             seconds rendered after the last note ends, 0..60 (default 2)\n"
    "  --length SEC       total length in seconds, 0.001..3600 (default: the notes and the tail)\n"
    "  --tempo BPM        host tempo, 20..999 quarters a minute (default 120): what the plug-in's\n"
    "                     tempo-synced parts follow; never the timing of --midi, whose file keeps\n"
    "                     its own tempo\n"
    "  --param ID=V[@S]   a parameter change: host id, normalised value 0..1, at second S (default 0);\n"
    "                     an id the plug-in does not list is refused\n"
    "  -m                 render voices on worker threads (MultiCore)\n"
    "  -v                 drive the plug-in through its VST 2 adapter, as a VST 2 host does\n"
    "  -a                 play the plug-in through its AAX processing side, as an AAX host does\n";

struct Options
{
    std::string output = "zq_render.wav";
    std::string notes;
    std::string midi;
    std::string inlineNotes;
    std::string preset;
    std::string state;
    std::string saveState;
    std::vector<std::string> plugins;
    bool direct = false;
    double length = 0.0;
    double tempo = 120.0;
    std::vector<ParameterChange> parameters;
    RenderSettings settings;
};

template <typename T>
bool number(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool parseParameter(std::string_view text, ParameterChange& change)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::size_t at = text.find('@', equals);
    change.seconds = 0.0;
    if (!number(text.substr(0, equals), change.id))
        return false;
    const std::string_view value = text.substr(equals + 1, at == std::string_view::npos ? std::string_view::npos : at - equals - 1);
    if (!number(value, change.value) || !(change.value >= 0.0 && change.value <= 1.0))
        return false;
    if (at != std::string_view::npos &&
        (!number(text.substr(at + 1), change.seconds) || !(change.seconds >= 0.0 && change.seconds <= 3600.0)))
        return false;
    return true;
}

// Empty on success, else the message to print.
std::string parseArguments(int argc, char** argv, Options& o, bool& help)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help")
        {
            help = true;
            return "";
        }
        if (a == "-m")
        {
            o.settings.multiCore = true;
            continue;
        }
        if (a == "--direct")
        {
            o.direct = true;
            continue;
        }
        if (a == "-v")
        {
            o.settings.throughVst2 = true;
            o.direct = true;
            continue;
        }
        if (a == "-a")
        {
            o.settings.aax = true;
            o.direct = true;
            continue;
        }
        static const char* const withValue[] = {"-o", "-n", "-p", "-r", "-b", "-t", "--midi", "--notes", "--state",
                                                "--save-state", "--plugin", "--length", "--tempo", "--param"};
        bool known = false;
        for (const char* option : withValue)
            known = known || a == option;
        if (!known)
            return "unknown option \"" + std::string(a) + "\"";
        if (i + 1 >= argc)
            return "option " + std::string(a) + " needs a value";
        const std::string_view v = argv[++i];
        if (a == "-o")
            o.output = v;
        else if (a == "-n")
            o.notes = v;
        else if (a == "--midi")
            o.midi = v;
        else if (a == "--notes")
            o.inlineNotes = v;
        else if (a == "-p")
            o.preset = v;
        else if (a == "--state")
            o.state = v;
        else if (a == "--save-state")
            o.saveState = v;
        else if (a == "--plugin")
            o.plugins.emplace_back(v);
        else if (a == "-r")
        {
            if (!number(v, o.settings.sampleRate) || o.settings.sampleRate < 8000 || o.settings.sampleRate > 192000)
                return "sample rate must be a whole number 8000..192000, not \"" + std::string(v) + "\"";
        }
        else if (a == "-b")
        {
            if (!number(v, o.settings.blockSize) || o.settings.blockSize < 1 || o.settings.blockSize > 8192)
                return "block size must be a whole number 1..8192, not \"" + std::string(v) + "\"";
        }
        else if (a == "--length")
        {
            if (!number(v, o.length) || !(o.length >= 0.001 && o.length <= 3600.0))
                return "length must be 0.001..3600 seconds, not \"" + std::string(v) + "\"";
        }
        else if (a == "--tempo")
        {
            if (!number(v, o.tempo) || !(o.tempo >= 20.0 && o.tempo <= 999.0))
                return "tempo must be 20..999, not \"" + std::string(v) + "\"";
        }
        else if (a == "--param")
        {
            ParameterChange change{};
            if (!parseParameter(v, change))
                return "a parameter change is ID=VALUE[@SECONDS] with VALUE 0..1, not \"" + std::string(v) + "\"";
            o.parameters.push_back(change);
        }
        else if (!number(v, o.settings.tailSeconds) || !(o.settings.tailSeconds >= 0.0) ||
                 o.settings.tailSeconds > 60.0)
            return "tail must be 0..60 seconds, not \"" + std::string(v) + "\"";
    }
    if (o.output.empty())
        return "the output file name is empty";
    if (int(!o.notes.empty()) + int(!o.midi.empty()) + int(!o.inlineNotes.empty()) > 1)
        return "give notes as a note list (-n), a MIDI file (--midi) or --notes, not two of them";
    if (!o.preset.empty() && !o.state.empty())
        return "give either a preset (-p) or a state (--state), not both";
    if (o.direct && (!o.plugins.empty() || !o.state.empty() || !o.saveState.empty() || !o.parameters.empty()))
        return "--direct and -v render without the VST 3 host: no --plugin, --state, --save-state or --param";
    return "";
}

double decibels(float x)
{
    return x > 0.0f ? 20.0 * std::log10(x) : -INFINITY;
}

bool readBytes(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad())
        return false;
    out = text.str();
    return true;
}

// Reads an input file whole; empty when read, else why not. A folder opens like a file and
// reads as nothing, so it is named as what it is.
std::string readInput(const std::string& path, const std::string& what, std::string& out)
{
    if (std::string refused = NoteList::folderRefusal(path, what); !refused.empty())
        return refused;
    if (!readBytes(path, out))
        return "cannot read " + what + " \"" + path + "\"";
    return "";
}

// Whether two names reach one file: the same file through links, or, where one is still to be
// made, the same path.
bool sameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    const fs::path first = fs::weakly_canonical(a, error);
    if (error)
        return false;
    const fs::path second = fs::weakly_canonical(b, error);
    return !error && first == second;
}

// Empty when no file written is a file read, else the message to print.
std::string outputsClash(const Options& o)
{
    const std::pair<const std::string*, const char*> inputs[] = {{&o.notes, "the note list (-n)"},
                                                                 {&o.midi, "the MIDI file (--midi)"},
                                                                 {&o.preset, "the preset (-p)"},
                                                                 {&o.state, "the state (--state)"}};
    const std::pair<const std::string*, const char*> outputs[] = {{&o.output, "-o"}, {&o.saveState, "--save-state"}};
    for (const auto& [output, option] : outputs)
        for (const auto& [input, what] : inputs)
            if (!output->empty() && !input->empty() && sameFile(*output, *input))
                return std::string(option) + " \"" + *output + "\" names " + what +
                       ": writing it would overwrite it; choose another file";
    if (!o.saveState.empty() && sameFile(o.output, o.saveState))
        return "-o and --save-state name the same file \"" + o.output + "\"";
    return "";
}

// OUT.wav for the first plug-in, OUT-<name>.wav for the others.
std::string outputFor(const std::string& output, std::size_t index, const std::string& name)
{
    if (index == 0)
        return output;
    std::string clean;
    for (char c : name)
        clean.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    const std::size_t dot = output.rfind('.');
    const std::size_t slash = output.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? output.substr(0, dot) : output) + "-" + std::to_string(index) + "-" + clean +
           (hasExtension ? output.substr(dot) : std::string(".wav"));
}

void printSummary(const std::string& file, const std::string& source, const Options& o, std::size_t noteCount,
                  const std::vector<float>& left, const std::vector<float>& right, double renderSeconds)
{
    const double seconds = static_cast<double>(left.size()) / o.settings.sampleRate;
    const Levels levels = measureLevels(left, right);
    std::printf("zq_render: wrote %s\n", file.c_str());
    std::printf("  %s\n", source.c_str());
    if (!o.preset.empty())
        std::printf("  preset %s\n", o.preset.c_str());
    if (!o.state.empty())
        std::printf("  state %s\n", o.state.c_str());
    std::printf("  %zu notes, %.3f s at %d Hz, stereo 32-bit float, blocks of %d%s%s\n", noteCount, seconds,
                o.settings.sampleRate, o.settings.blockSize, o.settings.multiCore ? ", MultiCore" : "",
                o.settings.throughVst2 ? ", through the VST 2 adapter" : o.settings.aax ? ", through AAX" : "");
    std::printf("  peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", levels.peak, decibels(levels.peak), levels.rms,
                decibels(levels.rms));
    std::printf("  rendered in %.3f s, %.1fx faster than real time\n", renderSeconds,
                renderSeconds > 0.0 ? seconds / renderSeconds : 0.0);
}

int run(int argc, char** argv)
{
    Options o;
    bool help = false;
    if (const std::string error = parseArguments(argc, argv, o, help); !error.empty())
    {
        std::fprintf(stderr, "zq_render: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (help)
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (const std::string error = outputsClash(o); !error.empty())
    {
        std::fprintf(stderr, "zq_render: %s\n", error.c_str());
        return 2;
    }
    std::vector<ChannelMessage> messages;
    std::vector<NoteEvent> notes = NoteList::defaultPhrase();
    if (!o.notes.empty() || !o.midi.empty() || !o.inlineNotes.empty())
    {
        std::string text = o.inlineNotes;
        std::replace(text.begin(), text.end(), ';', '\n');
        NoteListResult list = !o.midi.empty()        ? MidiFile::readFile(o.midi)
                              : !o.notes.empty()     ? NoteList::readFile(o.notes)
                                                     : NoteList::parse(text);
        if (!list.error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", list.error.c_str());
            return 1;
        }
        notes = std::move(list.notes);
        messages = std::move(list.messages);
    }
    if (!o.preset.empty())
    {
        if (const std::string error = readInput(o.preset, "preset file", o.settings.presetText); !error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", error.c_str());
            return 1;
        }
        if (o.settings.presetText.find("#QZ=") == std::string::npos ||
            o.settings.presetText.find('\0') != std::string::npos)
        {
            std::fprintf(stderr, "zq_render: %s: not a preset text (no \"#QZ=\" header line)\n", o.preset.c_str());
            return 1;
        }
    }
    if (o.direct)
    {
        const RenderResult result = renderNotes(notes, o.settings);
        if (const std::string error =
                WavFile::writeStereoFloat(o.output, result.left, result.right, o.settings.sampleRate);
            !error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", error.c_str());
            return 1;
        }
        printSummary(o.output,
                     o.settings.aax           ? "AAX: the processing side and the AAX host stub"
                     : o.settings.throughVst2 ? "VST 2: the adapter and the VST 2 host stub"
                                              : "direct: the audio manager without a host",
                     o, notes.size(), result.left, result.right,
                     result.renderSeconds);
        if (!messages.empty())
            std::printf("  %zu MIDI channel messages not passed on: only the VST 3 host hands them over\n",
                        messages.size());
        return 0;
    }

    PluginRenderSettings plugin;
    plugin.sampleRate = o.settings.sampleRate;
    plugin.blockSize = o.settings.blockSize;
    plugin.tailSeconds = o.settings.tailSeconds;
    plugin.lengthSeconds = o.length;
    plugin.tempo = o.tempo;
    plugin.parameters = o.parameters;
    plugin.messages = messages;
    plugin.saveState = !o.saveState.empty();
    if (!o.preset.empty())
        plugin.state = presetTextAsState(o.settings.presetText);
    if (!o.state.empty())
    {
        std::string bytes;
        if (const std::string error = readInput(o.state, "state file", bytes); !error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", error.c_str());
            return 1;
        }
        // Nothing to hand to setState: the render would be the default sound's.
        if (bytes.empty())
        {
            std::fprintf(stderr, "zq_render: the state file \"%s\" is empty\n", o.state.c_str());
            return 1;
        }
        plugin.state.assign(bytes.begin(), bytes.end());
    }
    if (o.plugins.empty())
    {
        const char* chosen = std::getenv("ZQ_RENDER_BUNDLE");
        o.plugins.emplace_back(chosen && *chosen ? chosen : ZQ_VST3_BUNDLE);
    }
    for (std::size_t i = 0; i < o.plugins.size(); ++i)
    {
        PluginRenderSettings run = plugin;
        run.bundle = o.plugins[i];
        if (o.settings.multiCore)
            if (const unsigned id = zelquorinMultiCoreParameterId())
                run.unlistedParameters.push_back(ParameterChange{id, 1.0, 0.0});
        const PluginRenderResult result = renderThroughPlugin(notes, run);
        if (!result.error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", result.error.c_str());
            return 1;
        }
        const std::string file = outputFor(o.output, i, result.name);
        if (const std::string error = WavFile::writeStereoFloat(file, result.left, result.right, o.settings.sampleRate);
            !error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", error.c_str());
            return 1;
        }
        if (i == 0 && plugin.saveState)
        {
            std::ofstream out(o.saveState, std::ios::binary);
            out.write(result.savedState.data(), static_cast<std::streamsize>(result.savedState.size()));
            if (!out)
            {
                std::fprintf(stderr, "zq_render: cannot write state file \"%s\"\n", o.saveState.c_str());
                return 1;
            }
        }
        printSummary(file, "plug-in " + result.name + " by " + result.vendor + " (" + o.plugins[i] + ")", o, notes.size(),
                     result.left, result.right, result.renderSeconds);
        if (!messages.empty())
            std::printf("  %zu MIDI channel messages as parameter changes, %zu without a parameter of the plug-in\n",
                        result.messagesPassed, result.messagesDropped);
        if (i == 0 && plugin.saveState)
            std::printf("  state saved to %s (%zu bytes)\n", o.saveState.c_str(), result.savedState.size());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const char* text)
    {
        std::fprintf(stderr, "zq_render: failed: %s\n", text);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zq_render: failed: %s\n", e.what());
    }
    return 1;
}
