// Standard MIDI Files as the renderer's notes: timing through the tempo map, held notes,
// and files that are damaged.
#include "MidiFile.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace
{
std::vector<unsigned char> smf(const std::vector<unsigned char>& track, unsigned division = 96)
{
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                       static_cast<unsigned char>(division >> 8), static_cast<unsigned char>(division)};
    const auto size = static_cast<unsigned>(track.size());
    const unsigned char header[] = {'M', 'T', 'r', 'k', static_cast<unsigned char>(size >> 24),
                                    static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 8),
                                    static_cast<unsigned char>(size)};
    for (unsigned char b : header)
        file.push_back(b);
    for (unsigned char b : track)
        file.push_back(b);
    return file;
}

const std::vector<unsigned char> kEnd = {0x00, 0xFF, 0x2F, 0x00};

std::vector<unsigned char> with(std::vector<unsigned char> events)
{
    for (unsigned char b : kEnd)
        events.push_back(b);
    return events;
}
} // namespace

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
}

BOOST_AUTO_TEST_CASE(readFile_namesAFileItCannotRead)
{
    const NoteListResult r = MidiFile::readFile("/no/such/song.mid");
    BOOST_TEST(r.error == "cannot read MIDI file \"/no/such/song.mid\"");
}

BOOST_AUTO_TEST_SUITE_END()
