// Reading Standard MIDI Files into the renderer's notes.
#include "MidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Our own reader: Debian's libsmf aborts the process on some damaged files, and a renderer
// must refuse those with a message instead.
namespace
{
// Controllers the reader acts on itself.
constexpr int kSustainPedal = 64;
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;

// A bounds-checked cursor over borrowed bytes. Each read goes through has(), which keeps at from
// passing size. readTrack takes one by value, so moving it there leaves the file's own cursor
// where it was.
struct Reader
{
    const unsigned char* p;
    std::size_t size;
    std::size_t at = 0;

    // Compares against what is left rather than adding n to at, so a huge length from the file
    // cannot wrap around and pass.
    bool has(std::size_t n) const { return n <= size - at; }
    bool u8(unsigned& v)
    {
        if (!has(1))
            return false;
        v = p[at++];
        return true;
    }
    bool be(int bytes, std::uint32_t& v)
    {
        // The whole number is checked before its first byte is taken, so a failed read moves
        // nothing. Bytes come highest first: 00 00 01 E0 gives 480.
        if (!has(static_cast<std::size_t>(bytes)))
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[at++];
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool vlq(std::uint32_t& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i)
        {
            unsigned b = 0;
            if (!u8(b))
                return false;
            // Seven bits a byte, the highest first: 81 48 gives 1 * 128 + 72 = 200. Four bytes
            // make 28 bits, which always fit.
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        // The fourth byte still announced another one.
        return false;
    }
};

struct RawEvent
{
    std::uint64_t tick;
    int kind; // 0 note on, 1 note off, 2 tempo, 3 end of a track, 4 another channel message
    int channel;
    int key;      // a channel message's status (0xA0, 0xB0, 0xC0, 0xD0 or 0xE0)
    int velocity; // a channel message's value
    std::uint32_t tempo; // microseconds a quarter
    std::size_t order;
};

// Reads one track's events; false with a reason when the track is damaged.
bool readTrack(Reader r, std::vector<RawEvent>& out, std::string& why)
{
    // Absolute ticks from the start of the track. They are 64 bits wide because the deltas, each
    // up to 28 bits, add up.
    std::uint64_t tick = 0;
    // The last channel status, for events that leave theirs out; 0 until there has been one. Meta
    // and system-exclusive events leave it as it is.
    unsigned running = 0;
    while (r.at < r.size)
    {
        std::uint32_t delta = 0;
        if (!r.vlq(delta))
        {
            why = "a damaged delta time";
            return false;
        }
        tick += delta;
        unsigned status = 0;
        if (!r.u8(status))
        {
            why = "a track ends inside an event";
            return false;
        }
        if (status == 0xFF)
        {
            unsigned type = 0;
            std::uint32_t length = 0;
            // The length is checked here once for the whole branch: the tempo bytes read below and
            // the skip at its end both rely on it.
            if (!r.u8(type) || !r.vlq(length) || !r.has(length))
            {
                why = "a damaged meta event";
                return false;
            }
            // The end of the track leaves at once, and bytes after it in the chunk are ignored.
            // parse() steps over the chunk by its stated length.
            if (type == 0x2F)
            {
                out.push_back({tick, 3, 0, 0, 0, 0, out.size()});
                return true;
            }
            if (type == 0x51 && length == 3)
            {
                // Three bytes, the highest first: 07 A1 20 is 500000 microseconds a quarter, or
                // 120 quarters a minute. A tempo of 0 is passed over, since it would make time
                // stand still for the ticks after it.
                const std::uint32_t tempo = (std::uint32_t(r.p[r.at]) << 16) | (std::uint32_t(r.p[r.at + 1]) << 8) |
                                            r.p[r.at + 2];
                if (tempo > 0)
                    out.push_back({tick, 2, 0, 0, 0, tempo, out.size()});
            }
            r.at += length;
            continue;
        }
        if (status == 0xF0 || status == 0xF7)
        {
            std::uint32_t length = 0;
            if (!r.vlq(length) || !r.has(length))
            {
                why = "a damaged system-exclusive event";
                return false;
            }
            r.at += length;
            continue;
        }
        unsigned first = 0;
        // Running status: the byte just read is already the first data byte. After 90 3C 64, a
        // delta and then 40 64 start key 64 on the same channel.
        if (status < 0x80)
        {
            if (running == 0)
            {
                why = "a data byte without a status";
                return false;
            }
            first = status;
            status = running;
        }
        else
        {
            if (status >= 0xF0)
            {
                why = "a system message inside a track";
                return false;
            }
            running = status;
            if (!r.u8(first))
            {
                why = "a track ends inside an event";
                return false;
            }
        }
        const unsigned type = status & 0xF0;
        unsigned second = 0;
        // Program changes and channel pressure carry a single data byte, so second stays 0 for
        // them.
        if (type != 0xC0 && type != 0xD0 && !r.u8(second))
        {
            why = "a track ends inside an event";
            return false;
        }
        // parse() uses the key as an index into tables of 128, so nothing above 127 may get past
        // here.
        if (first > 0x7F || second > 0x7F)
        {
            why = "a data byte above 127";
            return false;
        }
        const int channel = static_cast<int>(status & 0x0F);
        // A note-on of velocity 0 is a note-off. The other messages pack their data into velocity:
        // a controller as number * 256 + value, which parse() takes apart again, and a pitch bend
        // with its low seven bits first, so 00 40 gives 8192.
        if (type == 0x90 || type == 0x80)
            out.push_back({tick, (type == 0x90 && second > 0) ? 0 : 1, channel, static_cast<int>(first),
                           static_cast<int>(second), 0, out.size()});
        else if (type == 0xB0 || type == 0xA0)
            out.push_back({tick, 4, channel, static_cast<int>(type), static_cast<int>((first << 8) | second), 0,
                           out.size()});
        else if (type == 0xC0 || type == 0xD0)
            out.push_back({tick, 4, channel, static_cast<int>(type), static_cast<int>(first), 0, out.size()});
        else if (type == 0xE0)
            out.push_back({tick, 4, channel, static_cast<int>(type), static_cast<int>(first | (second << 7)), 0,
                           out.size()});
    }
    // Running out of bytes without an end-of-track event counts as damage, even when each event
    // was whole.
    why = "a track without its end";
    return false;
}
} // namespace

namespace MidiFile
{

NoteListResult parse(const void* bytes, std::size_t size, const std::string& name)
{
    NoteListResult result;
    if (size > kMaxFileBytes)
    {
        result.error = name + ": larger than 16 MiB";
        return result;
    }
    // A null pointer becomes an empty input, which then fails the header check.
    Reader file{static_cast<const unsigned char*>(bytes), bytes ? size : 0};
    std::uint32_t magic = 0, headerLength = 0, format = 0, tracks = 0, division = 0;
    // The order matters: each field is read before it is tested, and headerLength is known to be
    // at least 6 before 6 is taken from it. A division of 0 is refused because the tick length is
    // divided by it.
    if (!file.be(4, magic) || magic != 0x4D546864 || !file.be(4, headerLength) || headerLength < 6 ||
        !file.be(2, format) || !file.be(2, tracks) || !file.be(2, division) || !file.has(headerLength - 6) ||
        division == 0 || format > 2)
    {
        result.error = name + ": not a Standard MIDI File";
        return result;
    }
    // A header longer than the six bytes known here is skipped to its stated end.
    file.at += headerLength - 6;
    std::vector<RawEvent> events;
    std::uint32_t found = 0;
    // Chunks other than tracks are stepped over without counting. A file holding fewer tracks than
    // its header says is accepted as long as it has one.
    while (found < tracks && file.at < file.size)
    {
        std::uint32_t id = 0, length = 0;
        if (!file.be(4, id) || !file.be(4, length) || !file.has(length))
        {
            result.error = name + ": a chunk runs past the end of the file";
            return result;
        }
        if (id == 0x4D54726B)
        {
            std::string why;
            // The track gets a reader that ends with its chunk, so a damaged track cannot run on
            // into the next.
            if (!readTrack(Reader{file.p + file.at, length}, events, why))
            {
                result.error = name + ": track " + std::to_string(found + 1) + ": " + why;
                return result;
            }
            ++found;
        }
        file.at += length;
    }
    if (found == 0)
    {
        result.error = name + ": no track";
        return result;
    }
    // One timeline for all tracks; tempo changes come first at equal ticks.
    std::stable_sort(events.begin(), events.end(), [](const RawEvent& a, const RawEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : (a.kind == 2 && b.kind != 2);
    });
    // With the top bit set, the high byte is the negated frame rate and the low byte the ticks a
    // frame. E7 28 is 256 - 231 = 25 frames of 40 ticks, so a tick lasts 1 ms. Tempo events do not
    // change this.
    const bool smpte = (division & 0x8000) != 0;
    const double smpteSecondsPerTick =
        smpte ? 1.0 / (double(256 - (division >> 8)) * double(division & 0xFF ? division & 0xFF : 1)) : 0.0;
    double secondsPerTick = smpte ? smpteSecondsPerTick : 0.5 / division; // 120 quarters a minute
    // Each event's time from the last tempo change, so it does not depend on how many events
    // lie between.
    double seconds = 0.0;
    double tempoSeconds = 0.0;
    std::uint64_t tempoTick = 0;
    // The start of the note sounding on each channel and key, or -1 for none. Starts are never
    // negative, so the sign alone tells them apart.
    double held[16][128];
    int heldVelocity[16][128] = {};
    bool pedalDown[16] = {};
    for (auto& channel : held)
        std::fill(std::begin(channel), std::end(channel), -1.0);
    // Each refusal in the walk goes through here, so a result with an error holds no half-read
    // notes or messages.
    const auto refuse = [&](const std::string& why) {
        result.error = name + ": " + why;
        result.notes.clear();
        result.messages.clear();
        result.allNotesOff = 0;
        return result;
    };
    // Ends the note held on that key, if any; false when that note is one too many.
    const auto endNote = [&](int channel, int key) {
        double& start = held[channel][key];
        if (start < 0.0)
            return true;
        if (result.notes.size() >= NoteList::kMaxNotes)
            return false;
        // A note that ends on the tick it began still gets a length of 1 ms, so every length is
        // above 0.
        result.notes.push_back({start, key, heldVelocity[channel][key], std::max(seconds - start, 0.001), channel});
        start = -1.0;
        return true;
    };
    constexpr const char* kTooManyNotes = "more than 100000 notes";
    for (const RawEvent& e : events)
    {
        // With 480 ticks a quarter at 120, tick 960 is at 1.0 s. If the tempo changes there to
        // 1000000 microseconds, tick 1440 is at 1.0 + 480 / 480 = 2.0 s.
        seconds = tempoSeconds + static_cast<double>(e.tick - tempoTick) * secondsPerTick;
        if (seconds > NoteList::kMaxSeconds)
            return refuse("an event lies beyond one hour");
        if (e.kind == 2)
        {
            // The change's own time was worked out above at the old tempo; only then does the new
            // one take over from this tick.
            tempoSeconds = seconds;
            tempoTick = e.tick;
            if (!smpte)
                secondsPerTick = e.tempo / 1e6 / division;
            continue;
        }
        // The end of a track makes no note, but it has already moved seconds on, so a note still
        // held after the last event lasts until there.
        if (e.kind == 3)
            continue;
        if (e.kind == 4)
        {
            ChannelMessage m{seconds, e.channel, ChannelMessage::kController, 0, e.velocity};
            if (e.key == 0xB0 || e.key == 0xA0)
            {
                m.kind = e.key == 0xB0 ? ChannelMessage::kController : ChannelMessage::kPolyPressure;
                m.number = e.velocity >> 8;
                m.value = e.velocity & 0x7F;
            }
            else
                m.kind = e.key == 0xC0   ? ChannelMessage::kProgram
                         : e.key == 0xD0 ? ChannelMessage::kChannelPressure
                                         : ChannelMessage::kPitchBend;
            // The kind is tested too, because polyphonic pressure on key 120 or 123 carries the
            // same number.
            if (m.kind == ChannelMessage::kController && (m.number == kAllSoundOff || m.number == kAllNotesOff))
            {
                // As a host's MIDI input takes them: the channel's notes end here, and a
                // sustain pedal held down is lifted so they do not ring on.
                for (int k = 0; k < 128; ++k)
                    if (!endNote(e.channel, k))
                        return refuse(kTooManyNotes);
                ++result.allNotesOff;
                if (!pedalDown[e.channel])
                    continue;
                // The message itself becomes the pedal's release, then runs through the pedal
                // check and the limit below like any other.
                m.number = kSustainPedal;
                m.value = 0;
            }
            if (m.kind == ChannelMessage::kController && m.number == kSustainPedal)
                pedalDown[e.channel] = m.value >= 64;
            if (result.messages.size() >= kMaxMessages)
                return refuse("more than 1000000 controller, program, pressure and pitch bend messages");
            result.messages.push_back(m);
            continue;
        }
        // A repeated note-on ends the sounding note first.
        if (!endNote(e.channel, e.key))
            return refuse(kTooManyNotes);
        if (e.kind == 0)
        {
            held[e.channel][e.key] = seconds;
            heldVelocity[e.channel][e.key] = e.velocity;
        }
    }
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 128; ++k)
            if (!endNote(c, k))
                return refuse(kTooManyNotes);
    // Notes were added as they ended, so they are put in order of their starts here. The messages
    // were added in time order already.
    std::stable_sort(result.notes.begin(), result.notes.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
    return result;
}

NoteListResult readFile(const std::string& path)
{
    std::string bytes;
    // A longer input comes back with more than kMaxFileBytes bytes, and parse() refuses it by its
    // size.
    if (std::string error = NoteList::readInput(path, "MIDI file", bytes, kMaxFileBytes); !error.empty())
    {
        NoteListResult result;
        result.error = error;
        return result;
    }
    return parse(bytes.data(), bytes.size(), NoteList::inputName(path));
}

} // namespace MidiFile
