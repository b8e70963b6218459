// zq_render: renders notes through Zelquorin's audio manager without a plug-in host and writes
// a stereo 32-bit float WAV. It plays the host's role as the adapters do: it creates the
// product's manager, sets the sample rate and block size, initialises it, feeds timed note
// events and renders in host-sized blocks.
//
//   zq_render [-o out.wav] [-n notes.txt] [-p preset.zqp] [-r rate] [-b block] [-t tail] [-m] [-a]
//
// Every instance starts from the built-in default preset; -p applies a preset file on top.
// Without -n it plays a short built-in phrase. The note list format is in render/NoteList.h.
// Bad arguments and unreadable files end with a message and a non-zero exit.
#include "NoteList.h"
#include "Renderer.h"
#include "WavFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace
{
constexpr const char* kUsage =
    "usage: zq_render [-o out.wav] [-n notes.txt] [-p preset.zqp] [-r rate] [-b block] [-t tail] [-m] [-v] [-a]\n"
    "  -o FILE  WAV file to write (default zq_render.wav)\n"
    "  -p FILE  preset file (.zqp) applied before rendering (default: the built-in default preset)\n"
    "  -n FILE  note list: one note a line, \"start note velocity length\" (seconds, 0..127, 1..127,\n"
    "           seconds); '#' starts a comment. Default: a short built-in phrase\n"
    "  -r RATE  sample rate in hertz, 8000..192000 (default 44100)\n"
    "  -b N     host block size in samples, 1..8192 (default 256)\n"
    "  -t SEC   seconds rendered after the last note ends, 0..60 (default 2)\n"
    "  -m       render voices on worker threads (MultiCore)\n"
    "  -v       drive the plug-in through its VST 2 adapter, as a VST 2 host does\n"
    "  -a       play the plug-in through its AAX processing side, as an AAX host does\n";

struct Options
{
    std::string output = "zq_render.wav";
    std::string notes;
    std::string preset;
    RenderSettings settings;
};

template <typename T>
bool number(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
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
        if (a == "-a")
        {
            o.settings.aax = true;
            continue;
        }
        if (a == "-v")
        {
            o.settings.throughVst2 = true;
            continue;
        }
        if (a != "-o" && a != "-n" && a != "-p" && a != "-r" && a != "-b" && a != "-t")
            return "unknown option \"" + std::string(a) + "\"";
        if (i + 1 >= argc)
            return "option " + std::string(a) + " needs a value";
        const std::string_view v = argv[++i];
        if (a == "-o")
            o.output = v;
        else if (a == "-n")
            o.notes = v;
        else if (a == "-p")
            o.preset = v;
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
        else if (!number(v, o.settings.tailSeconds) || !(o.settings.tailSeconds >= 0.0) ||
                 o.settings.tailSeconds > 60.0)
            return "tail must be 0..60 seconds, not \"" + std::string(v) + "\"";
    }
    if (o.output.empty())
        return "the output file name is empty";
    return "";
}

double decibels(float x)
{
    return x > 0.0f ? 20.0 * std::log10(x) : -INFINITY;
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
    std::vector<NoteEvent> notes = NoteList::defaultPhrase();
    if (!o.notes.empty())
    {
        NoteListResult list = NoteList::readFile(o.notes);
        if (!list.error.empty())
        {
            std::fprintf(stderr, "zq_render: %s\n", list.error.c_str());
            return 1;
        }
        notes = std::move(list.notes);
    }
    if (!o.preset.empty())
    {
        std::ifstream in(o.preset, std::ios::binary);
        std::ostringstream text;
        if (in)
            text << in.rdbuf();
        if (!in || in.bad())
        {
            std::fprintf(stderr, "zq_render: cannot read preset file \"%s\"\n", o.preset.c_str());
            return 1;
        }
        o.settings.presetText = text.str();
        if (o.settings.presetText.find("#QZ=") == std::string::npos ||
            o.settings.presetText.find('\0') != std::string::npos)
        {
            std::fprintf(stderr, "zq_render: %s: not a preset text (no \"#QZ=\" header line)\n", o.preset.c_str());
            return 1;
        }
    }
    const RenderResult result = renderNotes(notes, o.settings);
    if (const std::string error =
            WavFile::writeStereoFloat(o.output, result.left, result.right, o.settings.sampleRate);
        !error.empty())
    {
        std::fprintf(stderr, "zq_render: %s\n", error.c_str());
        return 1;
    }
    const double seconds = static_cast<double>(result.left.size()) / o.settings.sampleRate;
    const Levels levels = measureLevels(result.left, result.right);
    std::printf("zq_render: wrote %s\n", o.output.c_str());
    if (!o.preset.empty())
        std::printf("  preset %s\n", o.preset.c_str());
    std::printf("  %zu notes, %.3f s at %d Hz, stereo 32-bit float, blocks of %d%s%s\n", notes.size(), seconds,
                o.settings.sampleRate, o.settings.blockSize, o.settings.multiCore ? ", MultiCore" : "",
                o.settings.throughVst2 ? ", through the VST 2 adapter" : o.settings.aax ? ", through AAX" : "");
    std::printf("  peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", levels.peak, decibels(levels.peak), levels.rms,
                decibels(levels.rms));
    std::printf("  rendered in %.3f s, %.1fx faster than real time\n", result.renderSeconds,
                result.renderSeconds > 0.0 ? seconds / result.renderSeconds : 0.0);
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
