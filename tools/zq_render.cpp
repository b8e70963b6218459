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
// plug-in as a host hands them over (PluginRenderer.h). Each take streams to its file as it is
// rendered; files appear under their names only once every take and the state are written
// (OutputFile.h). Bad arguments, unreadable inputs and unwritable outputs end with a message
// and a non-zero exit, and leave nothing written.
#include "MidiFile.h"
#include "NoteList.h"
#include "OutputFile.h"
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
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace
{
// -h prints this whole text to standard output, and a bad argument prints it to standard error
// after the message. The ranges quoted here are enforced in parseArguments, so a changed limit has
// to be changed in both places.
constexpr const char* kUsage =
    "usage: zq_render [options]\n"
    "  -o FILE            WAV file to write (default zq_render.wav; - writes it to standard output,\n"
    "                     and the summary to standard error); past 4 GiB of samples it is RF64\n"
    "  -n FILE            note list (- reads standard input): one note a line, \"start note velocity\n"
    "                     length\" (seconds, 0..127, 1..127, seconds); '#' starts a comment, a UTF-8\n"
    "                     byte-order mark at the start is skipped. Default: a short built-in phrase\n"
    "  --midi FILE        a Standard MIDI File (- reads standard input): its notes, timed by the\n"
    "                     file's own tempo map, and its program changes, controllers, channel\n"
    "                     pressure and pitch bend, handed to the plug-in as a VST 3 host does: a\n"
    "                     program change through the Program parameter (Zelquorin's id 400001, value\n"
    "                     program/127), the others through the plug-in's MIDI mapping, each at its\n"
    "                     sample offset; polyphonic aftertouch as poly pressure events; All Sound\n"
    "                     Off and All Notes Off (CC 120, 123) end the channel's notes and lift its\n"
    "                     sustain pedal\n"
    "  --notes TEXT       notes on the command line, as in a note list with ';' between notes\n"
    "  -p FILE            preset file (.zqp) applied through the plug-in's setState\n"
    "  --state FILE       a state written by --save-state, applied through setState\n"
    "  --save-state FILE  writes the plug-in's state (getState) after rendering (- to standard output)\n"
    "  --plugin BUNDLE    VST 3 bundle to render (default: $ZQ_RENDER_BUNDLE, else the built\n"
    "                     Zelquorin.vst3); repeat it to compare instruments: with -o OUT.wav the\n"
    "                     first writes OUT.wav, the second OUT-1-<name>.wav, the third\n"
    "                     OUT-2-<name>.wav, and so on (not with -o -)\n"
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

// What the command line asks for, filled by parseArguments. An empty string means that the option
// was not given. The settings member is what the render without a VST 3 host takes; run copies the
// parts both ways share into PluginRenderSettings.
struct Options
{
    std::string output = "zq_render.wav";
    std::string notes;
    std::string midi;
    std::string inlineNotes;
    std::string preset;
    std::string state;
    std::string saveState;
    // Stays empty under --direct, -v and -a. Otherwise run adds the default bundle when --plugin
    // was not given, so a VST 3 render has at least one entry.
    std::vector<std::string> plugins;
    // Set by -v and -a as well as by --direct: all three render through renderNotes, not through
    // the VST 3 host.
    bool direct = false;
    // 0 means that no length was given. A user cannot ask for it, since parseArguments refuses
    // anything below 0.001.
    double length = 0.0;
    double tempo = 120.0;
    std::vector<ParameterChange> parameters;
    RenderSettings settings;
};

// Accepts the text only if the whole of it is a number: "44100Hz" stops at the H and is refused,
// as are an empty text, a leading space and a plus sign. A refused text may still have changed out
// (here to 44100), so callers must not use it after false. For floating-point types "nan" parses,
// which is why callers write their range checks as !(x >= low && x <= high): NaN fails every
// comparison and is refused.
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
    // The search starts at the equals sign, so an '@' before it stays in the id's text and makes
    // number refuse it.
    const std::size_t at = text.find('@', equals);
    change.seconds = 0.0;
    if (!number(text.substr(0, equals), change.id))
        return false;
    // The value lies between the two signs: in "7=0.5@2" they are at 1 and 5, so it is 5 - 1 - 1 =
    // 3 characters long. Without an '@' it runs to the end.
    const std::string_view value = text.substr(equals + 1, at == std::string_view::npos ? std::string_view::npos : at - equals - 1);
    if (!number(value, change.value) || !(change.value >= 0.0 && change.value <= 1.0))
        return false;
    // An '@' with nothing after it is refused, because number does not take an empty text.
    if (at != std::string_view::npos &&
        (!number(text.substr(at + 1), change.seconds) || !(change.seconds >= 0.0 && change.seconds <= 3600.0)))
        return false;
    return true;
}

// Empty on success, else the message to print.
std::string parseArguments(int argc, char** argv, Options& o, bool& help)
{
    // A repeated option replaces its earlier value, except --plugin and --param, which add to
    // their lists in the order given. That order decides which plug-in is the first.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help")
        {
            // Help ends the parsing at once, before the checks of options against each other. A
            // mistake earlier on the line is still reported instead of the help.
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
            // Setting direct as well sends the run to renderNotes and makes the check at the end
            // refuse the options that need the VST 3 host.
            o.direct = true;
            continue;
        }
        if (a == "-a")
        {
            o.settings.aax = true;
            o.direct = true;
            continue;
        }
        // The options followed by a value, so that an unknown name and a missing value are each
        // caught in one place. Only -t has no branch of its own below: it falls to the last else.
        // An option added here without a branch would therefore be read as the tail.
        static const char* const withValue[] = {"-o", "-n", "-p", "-r", "-b", "-t", "--midi", "--notes", "--state",
                                                "--save-state", "--plugin", "--length", "--tempo", "--param"};
        bool known = false;
        for (const char* option : withValue)
            known = known || a == option;
        if (!known)
            return "unknown option \"" + std::string(a) + "\"";
        if (i + 1 >= argc)
            return "option " + std::string(a) + " needs a value";
        // The value is taken as it stands, even when it starts with a dash. This lets "-o -" name
        // standard output, but also makes "-o -m" write to a file called "-m".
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
            // Written as a negated range so that "nan", which number accepts, is refused too.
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
    // Counts the note sources that were given: -n together with --midi makes 2 and is refused.
    // After this check at most one is set, so run may test them in whatever order.
    if (int(!o.notes.empty()) + int(!o.midi.empty()) + int(!o.inlineNotes.empty()) > 1)
        return "give notes as a note list (-n), a MIDI file (--midi) or --notes, not two of them";
    // Both end up in the one state handed to the plug-in, where the preset would replace the
    // state.
    if (!o.preset.empty() && !o.state.empty())
        return "give either a preset (-p) or a state (--state), not both";
    // Looks at what the user gave: run adds the default bundle only later, and only when direct is
    // off, so the default never triggers this.
    if (o.direct && (!o.plugins.empty() || !o.state.empty() || !o.saveState.empty() || !o.parameters.empty()))
        return "--direct and -v render without the VST 3 host: no --plugin, --state, --save-state or --param";
    return "";
}

// Level relative to full scale: 1.0 gives 0 dB and 0.5 about -6.0 dB. Silence gives minus
// infinity, which the summary prints as -inf.
double decibels(float x)
{
    return x > 0.0f ? 20.0 * std::log10(x) : -INFINITY;
}

// Whether two names reach one file: the same file through links, or, where one is still to be
// made, the same path.
bool sameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Two files that exist are compared by identity and not by name, so a symbolic or hard link to
    // an input counts as that input.
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    // At least one of the two is still to be made, so there is no identity to compare. The
    // existing part of each path has its links resolved and the rest is normalised. A path that
    // cannot be resolved counts as a different file.
    const fs::path first = fs::weakly_canonical(a, error);
    if (error)
        return false;
    const fs::path second = fs::weakly_canonical(b, error);
    return !error && first == second;
}

// Whether path is the plug-in bundle or lies inside it; a bundle named by its library covers
// the bundle folder around it.
bool insideBundle(const std::string& path, const std::string& bundle)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path root = fs::weakly_canonical(bundle, error);
    if (error)
        return false;
    // A bundle may be named by something other than its folder. The climb stops at the nearest
    // enclosing folder that ends in .vst3: from X.vst3/Contents/x/X.so it reaches X.vst3. With no
    // such folder above it, root stays the named path itself, and the loop ends at the top folder,
    // which is its own parent.
    if (!fs::is_directory(root, error))
        for (fs::path folder = root.parent_path(); !folder.empty() && folder != folder.parent_path();
             folder = folder.parent_path())
            if (folder.extension() == ".vst3")
            {
                root = folder;
                break;
            }
    const fs::path target = fs::weakly_canonical(path, error);
    if (error)
        return false;
    // Compares folder by folder, and the target is inside when the whole of root has been matched.
    // With root /a/X.vst3, the target /a/X.vst3/Contents/y is inside, while /a/X.vst3-old/y is
    // not, though a plain text prefix would match it.
    const auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return r == root.end();
}

// OUT.wav for the first plug-in, OUT-<index>-<name>.wav for the others.
std::string outputFor(const std::string& output, std::size_t index, const std::string& name)
{
    if (index == 0)
        return output;
    // Everything but letters and digits becomes an underscore, so "My Synth 2" gives "My_Synth_2".
    // A slash in an instrument's name thus cannot turn into a folder.
    std::string clean;
    for (char c : name)
        clean.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    const std::size_t dot = output.rfind('.');
    const std::size_t slash = output.rfind('/');
    // A dot counts only after the last slash. "out.wav" becomes "out-1-Name.wav", but "out.d/take"
    // has no extension and becomes "out.d/take-1-Name.wav".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? output.substr(0, dot) : output) + "-" + std::to_string(index) + "-" + clean +
           (hasExtension ? output.substr(dot) : std::string(".wav"));
}

// One file that the run will write, with "-" for standard output.
struct Output
{
    std::string path;
    std::string option; // how the message names it
};

// The files a run writes: a WAV for each plug-in (the ones after the first named after their
// instrument, so their bundles load here), then the state. Empty error when all are known.
std::vector<Output> outputsOf(const Options& o, std::string& error)
{
    // The order matters: run opens outputs[i] for take i, so the WAVs come first in the order of
    // the plug-ins and the state comes last. A direct render has no plug-ins and keeps just this
    // one WAV.
    std::vector<Output> outputs = {{o.output, "-o"}};
    // Starts at 1 because the first plug-in writes to the -o name unchanged, so its instrument
    // name is not needed here.
    for (std::size_t i = 1; i < o.plugins.size(); ++i)
    {
        const std::string name = instrumentName(o.plugins[i], error);
        if (!error.empty())
            return {};
        // The message counts plug-ins from 1 and the file name from 0: the second plug-in, i = 1,
        // is "plug-in 2" and writes OUT-1-<name>.wav.
        outputs.push_back({outputFor(o.output, i, name), "the WAV of plug-in " + std::to_string(i + 1) + " (-o)"});
    }
    if (!o.saveState.empty())
        outputs.push_back({o.saveState, "--save-state"});
    return outputs;
}

// Empty when no file written is a file read, another file written or a file of a plug-in
// bundle, else the message to print.
std::string outputsClash(const Options& o, const std::vector<Output>& outputs)
{
    // Each input with the words the messages use for it. Both the check of standard input and the
    // comparison with the outputs go through this table, so a new input file option needs a row
    // here.
    const std::pair<const std::string*, const char*> inputs[] = {{&o.notes, "the note list (-n)"},
                                                                 {&o.midi, "the MIDI file (--midi)"},
                                                                 {&o.preset, "the preset (-p)"},
                                                                 {&o.state, "the state (--state)"}};
    // The first input found to read standard input. A second one, as in "-n - -p -", would get
    // nothing, since the first reads it to its end.
    const char* reading = nullptr;
    for (const auto& [input, what] : inputs)
        if (*input == "-")
        {
            if (reading)
                return std::string(reading) + " and " + what + " both read standard input (-): only one can";
            reading = what;
        }
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        const Output& out = outputs[i];
        // Standard output is never an input file, nor a bundle's.
        if (out.path == "-")
        {
            // Checking the first output is enough, because the names of the other WAVs are derived
            // from -o. It is also the first output looked at, so this message comes before one
            // about such a derived name.
            if (o.plugins.size() > 1 && i == 0)
                return "-o - writes one WAV to standard output, and " + std::to_string(o.plugins.size()) +
                       " plug-ins make one each: give -o FILE";
            // This happens with "-o -" and "--save-state -" together: the WAV and the state would
            // be mixed in one stream.
            for (std::size_t j = 0; j < i; ++j)
                if (outputs[j].path == "-")
                    return outputs[j].option + " and " + out.option + " both write standard output (-)";
            continue;
        }
        for (const auto& [input, what] : inputs)
            if (!input->empty() && *input != "-" && sameFile(out.path, *input))
                return out.option + " \"" + out.path + "\" names " + what +
                       ": writing it would overwrite it; choose another file";
        // Covers the default bundle too, since run has already added it to the list.
        for (const std::string& bundle : o.plugins)
            if (insideBundle(out.path, bundle))
                return out.option + " \"" + out.path + "\" lies in the plug-in \"" + bundle +
                       "\": writing it would damage the plug-in; choose another file";
        // Looking only at earlier outputs compares each pair once. It catches, for example, a
        // --save-state file with the name of a WAV.
        for (std::size_t j = 0; j < i; ++j)
            if (outputs[j].path != "-" && sameFile(outputs[j].path, out.path))
                return outputs[j].option + " and " + out.option + " name the same file \"" + out.path + "\"";
    }
    return "";
}

// What a summary tells of one take.
struct Take
{
    std::string file;
    std::string source;
    // Counted by the sink as blocks arrive, so the summary tells what was rendered and not what
    // was planned.
    std::size_t frames = 0;
    Levels levels;
    double renderSeconds = 0.0;
    std::vector<std::string> more; // lines after the levels
};

void printSummary(std::FILE* out, const Take& take, const Options& o, std::size_t noteCount)
{
    // The length follows from the frames: 88200 frames at 44100 Hz are 2.000 s.
    const double seconds = static_cast<double>(take.frames) / o.settings.sampleRate;
    std::fprintf(out, "zq_render: wrote %s\n", take.file == "-" ? "standard output" : take.file.c_str());
    std::fprintf(out, "  %s\n", take.source.c_str());
    if (!o.preset.empty())
        std::fprintf(out, "  preset %s\n", NoteList::inputName(o.preset).c_str());
    if (!o.state.empty())
        std::fprintf(out, "  state %s\n", NoteList::inputName(o.state).c_str());
    std::fprintf(out, "  %zu notes, %.3f s at %d Hz, stereo 32-bit float, blocks of %d%s%s\n", noteCount, seconds,
                 o.settings.sampleRate, o.settings.blockSize, o.settings.multiCore ? ", MultiCore" : "",
                 o.settings.throughVst2 ? ", through the VST 2 adapter" : o.settings.aax ? ", through AAX" : "");
    std::fprintf(out, "  peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", take.levels.peak,
                 decibels(take.levels.peak), take.levels.rms, decibels(take.levels.rms));
    // Ten seconds of sound rendered in 0.5 s print as 20.0x. A time too short to measure prints
    // 0.0x and avoids a division by zero.
    std::fprintf(out, "  rendered in %.3f s, %.1fx faster than real time\n", take.renderSeconds,
                 take.renderSeconds > 0.0 ? seconds / take.renderSeconds : 0.0);
    for (const std::string& line : take.more)
        std::fprintf(out, "  %s\n", line.c_str());
}

std::string count(std::size_t n, const char* what)
{
    return std::to_string(n) + " " + what;
}

// Gives exit status 1, for inputs, outputs and renders that fail. Mistakes in the command line
// itself, clashing names included, end with 2 in run.
int fail(const std::string& message)
{
    std::fprintf(stderr, "zq_render: %s\n", message.c_str());
    return 1;
}

// Goes through stages whose order must be kept: parse, check the names, read the inputs, open the
// outputs, render every take, commit, print the summaries. A return before the commits leaves no
// file under its name.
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
    // Has to come before outputsOf and outputsClash, which work on the list of plug-ins. An empty
    // ZQ_RENDER_BUNDLE counts as not set.
    if (!o.direct && o.plugins.empty())
    {
        const char* chosen = std::getenv("ZQ_RENDER_BUNDLE");
        o.plugins.emplace_back(chosen && *chosen ? chosen : ZQ_VST3_BUNDLE);
    }
    // Every name is checked before anything is read, rendered or written.
    std::string error;
    // Loads the bundles after the first to learn their names, so a bundle that cannot be loaded
    // may already end the run here.
    const std::vector<Output> outputs = outputsOf(o, error);
    if (!error.empty())
        return fail(error);
    if (error = outputsClash(o, outputs); !error.empty())
    {
        std::fprintf(stderr, "zq_render: %s\n", error.c_str());
        return 2;
    }

    std::vector<ChannelMessage> messages;
    // Played only when no note option was given; otherwise the list read below replaces it.
    std::vector<NoteEvent> notes = NoteList::defaultPhrase();
    std::size_t allNotesOff = 0;
    if (!o.notes.empty() || !o.midi.empty() || !o.inlineNotes.empty())
    {
        std::string text = o.inlineNotes;
        // Turns the --notes text into the lines of a note list: "0 60 100 1;1 64 100 1" becomes
        // two lines. For the other sources the text is empty and this does nothing.
        std::replace(text.begin(), text.end(), ';', '\n');
        NoteListResult list = !o.midi.empty()        ? MidiFile::readFile(o.midi)
                              : !o.notes.empty()     ? NoteList::readFile(o.notes)
                                                     : NoteList::parse(text);
        if (!list.error.empty())
            return fail(list.error);
        notes = std::move(list.notes);
        messages = std::move(list.messages);
        allNotesOff = list.allNotesOff;
    }
    if (!o.preset.empty())
    {
        if (error = NoteList::readInput(o.preset, "preset file", o.settings.presetText); !error.empty())
            return fail(error);
        // The marker may stand anywhere in the text. A zero byte is refused even when the marker
        // is there, which keeps binary files out.
        if (o.settings.presetText.find("#QZ=") == std::string::npos ||
            o.settings.presetText.find('\0') != std::string::npos)
            return fail(NoteList::inputName(o.preset) + ": not a preset text (no \"#QZ=\" header line)");
    }
    std::vector<char> state;
    if (!o.state.empty())
    {
        std::string bytes;
        if (error = NoteList::readInput(o.state, "state file", bytes); !error.empty())
            return fail(error);
        // Nothing to hand to setState: the render would be the default sound's.
        if (bytes.empty())
            return fail("the state file \"" + NoteList::inputName(o.state) + "\" is empty");
        state.assign(bytes.begin(), bytes.end());
    }

    // The settings that the takes through the VST 3 host have in common. The loop below copies
    // them for each plug-in and adds what differs.
    PluginRenderSettings plugin;
    plugin.sampleRate = o.settings.sampleRate;
    plugin.blockSize = o.settings.blockSize;
    plugin.tailSeconds = o.settings.tailSeconds;
    plugin.lengthSeconds = o.length;
    plugin.tempo = o.tempo;
    plugin.parameters = o.parameters;
    plugin.messages = messages;
    plugin.saveState = !o.saveState.empty();
    plugin.state = std::move(state);
    // A preset reaches the plug-in by the same way as a saved state, wrapped as state bytes.
    // Nothing is lost by the assignment, since a preset and a state are never given together. A
    // direct render takes the text from the settings instead.
    if (!o.preset.empty())
        plugin.state = presetTextAsState(o.settings.presetText);

    // Every file is opened before the first block: a name that cannot be written is refused
    // with its reason before any rendering.
    const std::size_t frames = o.direct ? renderFrames(notes, o.settings) : renderFrames(notes, plugin);
    // Never more than the WAVs at the front of outputs. The state's entry behind them is not
    // opened as a take.
    const std::size_t takes = o.direct ? 1 : o.plugins.size();
    // The writers live outside the rendering loop because each stays open from here until its
    // commit, after the last take.
    std::vector<std::unique_ptr<WavFile::StereoWriter>> wavs;
    for (std::size_t i = 0; i < takes; ++i)
    {
        wavs.push_back(std::make_unique<WavFile::StereoWriter>());
        if (error = wavs.back()->open(outputs[i].path, o.settings.sampleRate, frames); !error.empty())
            return fail(error);
    }
    OutputFile stateFile;
    if (!o.saveState.empty())
        if (error = stateFile.open(o.saveState, false); !error.empty())
            return fail("cannot write state file \"" + o.saveState + "\": " + error);

    std::vector<Take> summaries;
    std::vector<char> savedState;
    for (std::size_t i = 0; i < takes; ++i)
    {
        Take take;
        take.file = outputs[i].path;
        LevelMeter meter;
        WavFile::StereoWriter& wav = *wavs[i];
        // Receives each rendered block: measures it, counts it and streams it to the file. It
        // refers to the take, meter and writer of this pass of the loop, so it must not be called
        // after the pass ends. The result of the write goes back to the renderer.
        const BlockSink sink = [&](const float* left, const float* right, int n) {
            meter.add(left, right, static_cast<std::size_t>(n));
            take.frames += static_cast<std::size_t>(n);
            return wav.write(left, right, static_cast<std::size_t>(n));
        };
        if (o.direct)
        {
            // A copy, so that the shared settings never keep a sink that refers to the variables
            // of this pass.
            RenderSettings direct = o.settings;
            direct.sink = sink;
            const RenderResult result = renderNotes(notes, direct);
            if (!result.error.empty())
                return fail(result.error);
            take.source = o.settings.aax           ? "AAX: the processing side and the AAX host stub"
                          : o.settings.throughVst2 ? "VST 2: the adapter and the VST 2 host stub"
                                                   : "direct: the audio manager without a host";
            take.renderSeconds = result.renderSeconds;
            // renderNotes gets the notes alone, so the summary tells how many of the MIDI file's
            // messages had no part in the sound.
            if (!messages.empty())
                take.more.push_back(count(messages.size(), "MIDI channel messages not passed on: only the VST 3 "
                                                           "host hands them over"));
        }
        else
        {
            PluginRenderSettings run = plugin;
            run.bundle = o.plugins[i];
            // There is one state file, and it belongs to the first plug-in. The others are not
            // asked for their state.
            run.saveState = plugin.saveState && i == 0;
            run.sink = sink;
            // Id 0 means that there is no such parameter to set. The change goes into a list apart
            // from the --param ones, whose ids are refused when the plug-in does not list them.
            if (o.settings.multiCore)
                if (const unsigned id = zelquorinMultiCoreParameterId())
                    run.unlistedParameters.push_back(ParameterChange{id, 1.0, 0.0});
            PluginRenderResult result = renderThroughPlugin(notes, run);
            if (!result.error.empty())
                return fail(result.error);
            take.source = "plug-in " + result.name + " by " + result.vendor + " (" + o.plugins[i] + ")";
            take.renderSeconds = result.renderSeconds;
            // Left out when there were no such messages, as with a plain note list.
            if (result.messagesPassed + result.messagesDropped > 0)
                take.more.push_back(count(result.messagesPassed, "MIDI channel messages as parameter changes, ") +
                                    count(result.messagesDropped, "without a parameter of the plug-in"));
            if (result.polyPressureEvents > 0)
                take.more.push_back(count(result.polyPressureEvents,
                                          "polyphonic aftertouch messages as poly pressure events"));
            if (run.saveState)
            {
                // Kept until every take is rendered, then written. The size in the summary line is
                // read from savedState because the result has been emptied by the move.
                savedState = std::move(result.savedState);
                take.more.push_back("state saved to " + std::string(o.saveState == "-" ? "standard output" : o.saveState) +
                                    " (" + std::to_string(savedState.size()) + " bytes)");
            }
        }
        // Read only now, when the renderer has delivered the last block to the meter.
        take.levels = meter.levels();
        // Put in front of the lines about the plug-in. Every take gets it, since all of them play
        // the same notes.
        if (allNotesOff > 0)
            take.more.insert(take.more.begin(),
                             count(allNotesOff, "All Sound Off and All Notes Off messages ended their channel's notes"));
        summaries.push_back(std::move(take));
    }
    // Only now does anything appear under its name: the state first, then the takes.
    if (!o.saveState.empty())
    {
        error = stateFile.write(savedState.data(), savedState.size());
        // A state that was not written whole is not committed, and the return below then comes
        // before the commit of any WAV.
        if (error.empty())
            error = stateFile.commit();
        if (!error.empty())
            return fail("cannot write state file \"" + o.saveState + "\": " + error);
    }
    for (const auto& wav : wavs)
        if (error = wav->commit(); !error.empty())
            return fail(error);
    // Standard output may carry the WAV or the state: the summary goes beside it.
    const bool toStandardOutput = o.output == "-" || o.saveState == "-";
    for (const Take& take : summaries)
        printSummary(toStandardOutput ? stderr : stdout, take, o, notes.size());
    return 0;
}
} // namespace

// Turns exceptions into a message and exit status 1. Catching them here also ensures that the
// stack is unwound, so the open writers in run are destroyed; an exception that nothing catches
// may end the process without that.
int main(int argc, char** argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const char* text)
    {
        // A thrown text is not a std::exception, so it needs a handler of its own.
        std::fprintf(stderr, "zq_render: failed: %s\n", text);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zq_render: failed: %s\n", e.what());
    }
    return 1;
}
