// Standard MIDI Files as the renderer's notes: timing through the tempo map, held notes, the
// note limit, All Notes Off, and files that are damaged.
#include "MidiFile.h"
#include "SmfBytes.h"
#include "TestFolder.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <iterator>
#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(midi_file)

BOOST_AUTO_TEST_CASE(notes_areTimedByTheDefaultTempo)
{
    // 96 ticks a quarter at 120 quarters a minute: 96 ticks are half a second.
    const auto file = smf(with({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0x91, 64, 90, 0x60, 0x91, 64, 0}));
    const NoteListResult r = MidiFile::parse(file.data(), file.size());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.notes.size() == 2u);
    BOOST_TEST(r.notes[0].start == 0.0);
    BOOST_TEST(r.notes[0].note == 60);
    BOOST_TEST(r.notes[0].velocity == 100);
    BOOST_TEST(r.notes[0].length == 0.5, boost::test_tools::tolerance(1e-9));
    BOOST_TEST(r.notes[1].start == 0.5, boost::test_tools::tolerance(1e-9));
    BOOST_TEST(r.notes[1].note == 64);
    BOOST_TEST(r.notes[1].length == 0.5, boost::test_tools::tolerance(1e-9));
}

BOOST_AUTO_TEST_CASE(notes_followATempoChange)
{
    // Tempo meta event: 1,000,000 microseconds a quarter (60 a minute).
    const auto file = smf(with({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}));
    const NoteListResult r = MidiFile::parse(file.data(), file.size());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.notes.size() == 1u);
    BOOST_TEST(r.notes[0].length == 1.0, boost::test_tools::tolerance(1e-9));
}

BOOST_AUTO_TEST_CASE(notes_stillHeldAtTheEndEndThere)
{
    const auto file = smf(with({0x00, 0x90, 60, 100, 0x60, 0x90, 62, 100, 0x60, 0xB0, 7, 100}));
    const NoteListResult r = MidiFile::parse(file.data(), file.size());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.notes.size() == 2u);
    BOOST_TEST(r.notes[0].length == 1.0, boost::test_tools::tolerance(1e-9));
    BOOST_TEST(r.notes[1].length == 0.5, boost::test_tools::tolerance(1e-9));
}

// The channel messages beside the notes, each with its time, channel, kind and value, in the
// file's order; running status too; polyphonic aftertouch with its key.
BOOST_AUTO_TEST_CASE(channelMessages_areTimedInTheFilesOrder)
{
    // At 96 ticks a quarter and 120 quarters a minute, 48 ticks are a quarter of a second.
    const std::vector<unsigned char> bytes = smf(with({
        0x00, 0xC2, 0x05,             // program 5 on channel 3
        0x00, 0xB2, 0x40, 0x7F,       // sustain on
        0x00, 0x92, 0x3C, 0x64,       // the note
        0x30, 0xB2, 0x01, 0x20,       // mod wheel 32 at 0.25 s
        0x00, 0x07, 0x50,             // volume 80, by running status
        0x30, 0xE2, 0x00, 0x60,       // pitch bend 0x3000 at 0.5 s
        0x00, 0xD2, 0x33,             // channel pressure 51
        0x30, 0x82, 0x3C, 0x00,       // note off at 0.75 s
        0x00, 0xA2, 0x3C, 0x10,       // poly pressure 16 on the note's key
    }));
    const NoteListResult r = MidiFile::parse(bytes.data(), bytes.size());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.notes.size() == 1u);
    BOOST_TEST(r.notes[0].length == 0.75, boost::test_tools::tolerance(1e-9));
    struct Expected
    {
        double seconds;
        ChannelMessage::Kind kind;
        int number;
        int value;
    };
    const Expected expected[] = {{0.0, ChannelMessage::kProgram, 0, 5},
                                 {0.0, ChannelMessage::kController, 64, 127},
                                 {0.25, ChannelMessage::kController, 1, 32},
                                 {0.25, ChannelMessage::kController, 7, 80},
                                 {0.5, ChannelMessage::kPitchBend, 0, 0x3000},
                                 {0.5, ChannelMessage::kChannelPressure, 0, 51},
                                 {0.75, ChannelMessage::kPolyPressure, 0x3C, 0x10}};
    BOOST_REQUIRE(r.messages.size() == std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        BOOST_TEST_CONTEXT("message " << i)
        {
            BOOST_TEST(r.messages[i].seconds == expected[i].seconds, boost::test_tools::tolerance(1e-9));
            BOOST_TEST(r.messages[i].channel == 2);
            BOOST_TEST(r.messages[i].kind == expected[i].kind);
            BOOST_TEST(r.messages[i].number == expected[i].number);
            BOOST_TEST(r.messages[i].value == expected[i].value);
        }
    }
}

// Two tracks: their messages in one timeline, the earlier track first at equal ticks.
BOOST_AUTO_TEST_CASE(channelMessages_ofTwoTracks_shareOneTimeline)
{
    std::vector<unsigned char> bytes = smf(with({0x60, 0xB0, 0x0B, 0x10}));
    bytes[9] = 1;  // format 1
    bytes[11] = 2; // two tracks
    const std::vector<unsigned char> second = smf(with({0x00, 0xC1, 0x02, 0x60, 0xB1, 0x0B, 0x20}));
    bytes.insert(bytes.end(), second.begin() + 14, second.end());
    const NoteListResult r = MidiFile::parse(bytes.data(), bytes.size());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.messages.size() == 3u);
    BOOST_TEST(r.messages[0].kind == ChannelMessage::kProgram);
    BOOST_TEST(r.messages[0].channel == 1);
    BOOST_TEST(r.messages[1].value == 0x10);
    BOOST_TEST(r.messages[1].channel == 0);
    BOOST_TEST(r.messages[2].value == 0x20);
    BOOST_TEST(r.messages[2].seconds == 0.5, boost::test_tools::tolerance(1e-9));
}

struct DamagedCase
{
    const char* what;
    std::vector<unsigned char> bytes;
};
std::ostream& operator<<(std::ostream& out, const DamagedCase& c)
{
    return out << c.what;
}

const DamagedCase kDamaged[] = {
    {"empty", {}},
    {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'}},
    {"header only", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
    {"track longer than the file", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0x7F, 0, 0, 0, 0, 0x90, 60}},
    {"track without an end", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0x90, 60, 100}},
    {"header of length 0", {'M', 'T', 'h', 'd', 0, 0, 0, 0, 0, 0, 0, 1, 0, 96}},
};

BOOST_DATA_TEST_CASE(damagedFiles_giveAMessageAndNoNotes, boost::unit_test::data::make(kDamaged), c)
{
    const NoteListResult r = MidiFile::parse(c.bytes.data(), c.bytes.size(), "song.mid");
    BOOST_TEST(!r.error.empty());
    BOOST_TEST(r.error.rfind("song.mid: ", 0) == 0u);
    BOOST_TEST(r.notes.empty());
    BOOST_TEST(r.messages.empty());
}

// A file of that many notes one after another on one key, and one more held at its end.
std::vector<unsigned char> notesInARow(std::size_t count, bool heldAtTheEnd)
{
    std::vector<unsigned char> track;
    track.reserve(8 * count + 8);
    for (std::size_t i = 0; i < count; ++i)
        track.insert(track.end(), {0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0});
    if (heldAtTheEnd)
        track.insert(track.end(), {0x00, 0x90, 62, 100, 0x01, 0xB0, 7, 100});
    return smf(with(track));
}

struct LimitCase
{
    const char* what;
    std::size_t completed;
    bool heldAtTheEnd;
    bool refused;
};
std::ostream& operator<<(std::ostream& out, const LimitCase& c)
{
    return out << c.what;
}
const LimitCase kLimits[] = {
    {"exactly the limit", NoteList::kMaxNotes, false, false},
    {"one more", NoteList::kMaxNotes + 1, false, true},
    {"one fewer and one held at the end", NoteList::kMaxNotes - 1, true, false},
    {"the limit and one held at the end", NoteList::kMaxNotes, true, true},
};

// A MIDI file holds as many notes as a note list: the limit itself is read, one more is
// refused, a note that ends with the file counted with the others.
BOOST_DATA_TEST_CASE(theNoteLimit_isTheNoteLists, boost::unit_test::data::make(kLimits), c)
{
    const auto file = notesInARow(c.completed, c.heldAtTheEnd);
    const NoteListResult r = MidiFile::parse(file.data(), file.size(), "song.mid");
    const std::size_t notes = c.completed + (c.heldAtTheEnd ? 1 : 0);
    std::string list;
    for (std::size_t i = 0; i < notes; ++i)
        list += "0 60 100 0.01\n";
    const NoteListResult asList = NoteList::parse(list);
    BOOST_TEST(asList.error.empty() == !c.refused);
    if (c.refused)
    {
        BOOST_TEST(r.error == "song.mid: more than 100000 notes");
        BOOST_TEST(r.notes.empty());
        BOOST_TEST(r.messages.empty());
    }
    else
    {
        BOOST_TEST_REQUIRE(r.error.empty(), r.error);
        BOOST_TEST(r.notes.size() == notes);
    }
}

struct SoundOffCase
{
    const char* what;
    unsigned char controller;
    bool pedalDown;
    bool endsTheNotes;
};
std::ostream& operator<<(std::ostream& out, const SoundOffCase& c)
{
    return out << c.what;
}
const SoundOffCase kSoundOff[] = {
    {"All Notes Off", 123, false, true},
    {"All Sound Off", 120, false, true},
    {"All Notes Off with the pedal down", 123, true, true},
    {"All Sound Off with the pedal down", 120, true, true},
    {"a controller that is neither", 7, false, false},
};

// All Sound Off and All Notes Off end the notes held on their channel where they come, as a
// MIDI input takes them, and a pedal held down there is lifted with them; another channel's
// note sounds on.
BOOST_DATA_TEST_CASE(allNotesOff_endsItsChannelsNotesThere, boost::unit_test::data::make(kSoundOff), c)
{
    // Channel 3 and 4 each hold a note from 0; the controller on channel 3 at 0.25 s; the file
    // ends at 1 s.
    std::vector<unsigned char> track = {0x00, 0x92, 60, 100, 0x00, 0x93, 64, 90};
    if (c.pedalDown)
        track.insert(track.end(), {0x00, 0xB2, 64, 127});
    track.insert(track.end(), {0x30, 0xB2, c.controller, 0, 0x81, 0x10, 0xB3, 1, 10});
    const auto file = smf(with(track));
    const NoteListResult r = MidiFile::parse(file.data(), file.size());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.notes.size() == 2u);
    const NoteEvent& mine = r.notes[0].channel == 2 ? r.notes[0] : r.notes[1];
    const NoteEvent& other = r.notes[0].channel == 2 ? r.notes[1] : r.notes[0];
    BOOST_TEST(mine.note == 60);
    BOOST_TEST(mine.length == (c.endsTheNotes ? 0.25 : 1.0), boost::test_tools::tolerance(1e-9));
    BOOST_TEST(other.note == 64);
    BOOST_TEST(other.length == 1.0, boost::test_tools::tolerance(1e-9));
    BOOST_TEST(r.allNotesOff == (c.endsTheNotes ? 1u : 0u));
    // What reaches the plug-in: the pedal and its lift, or the other controller, then channel
    // 4's modulation.
    std::vector<int> controllers; // number, value, number, value...
    for (const ChannelMessage& m : r.messages)
    {
        controllers.push_back(m.number);
        controllers.push_back(m.value);
    }
    std::vector<int> expected;
    const auto add = [&](int number, int value) {
        expected.push_back(number);
        expected.push_back(value);
    };
    if (c.pedalDown)
    {
        add(64, 127);
        add(64, 0);
    }
    if (!c.endsTheNotes)
        add(c.controller, 0);
    add(1, 10);
    BOOST_TEST(controllers == expected, boost::test_tools::per_element());
    if (c.pedalDown)
        BOOST_TEST(r.messages[1].seconds == 0.25, boost::test_tools::tolerance(1e-9));
}

BOOST_AUTO_TEST_CASE(readFile_namesAFileItCannotRead)
{
    const NoteListResult r = MidiFile::readFile("/no/such/song.mid");
    BOOST_TEST(r.error == "cannot read MIDI file \"/no/such/song.mid\"");
    const TestFolder folder("midi-folder");
    const NoteListResult fromFolder = MidiFile::readFile(folder.path().string());
    BOOST_TEST(fromFolder.error == "cannot read MIDI file \"" + folder.path().string() + "\": it is a folder");
}

BOOST_AUTO_TEST_SUITE_END()
