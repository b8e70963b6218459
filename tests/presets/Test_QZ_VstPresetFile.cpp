// The bounds-checked reader of VST 3 preset files.
#include "QZ_VstPresetFile.h"
#include "VstPresetBytes.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <functional>
#include <string>

namespace bdata = boost::unit_test::data;
using VstPresetBytes::Chunk;

namespace
{
// Four characters without a terminating null, so these serve as chunk ids and not as C strings.
const char kComp[4] = {'C', 'o', 'm', 'p'};
const char kCont[4] = {'C', 'o', 'n', 't'};

// The damage cases count on this layout: a 48-byte header, 14 bytes of Comp data at 48, 2 bytes of
// Cont data at 62 and the chunk list at 64. With the list's 8-byte head and two 20-byte entries
// the file is 112 bytes long.
std::string sample()
{
    return VstPresetBytes::make({{"Comp", "abcd#cm=PCore\n"}, {"Cont", "xy"}});
}

struct Damage
{
    const char* what;
    // Edits the sample in place and may change its length too.
    std::function<void(std::string&)> apply;
};

// Boost prints the sample of a data test case, and a std::function has no printed form, so the
// description stands for the whole case.
std::ostream& operator<<(std::ostream& out, const Damage& d)
{
    return out << d.what;
}

// Each makes the whole file unreadable.
const Damage kBrokenFiles[] = {
    {"empty", [](std::string& f) { f.clear(); }},
    {"shorter than the header", [](std::string& f) { f.resize(47); }},
    {"other magic", [](std::string& f) { f[0] = 'X'; }},
    {"list offset past the end", [](std::string& f) { VstPresetBytes::putAt(f, 40, f.size(), 8); }},
    {"list offset negative", [](std::string& f) { VstPresetBytes::putAt(f, 40, ~0ull, 8); }},
    {"list offset huge", [](std::string& f) { VstPresetBytes::putAt(f, 40, 0x7FFFFFFFFFFFFFF0ull, 8); }},
    {"no list id", [](std::string& f) { f[VstPresetBytes::entryAt(f, 0) - 8] = 'l'; }},
    {"more entries than fit", [](std::string& f) { VstPresetBytes::putAt(f, VstPresetBytes::entryAt(f, 0) - 4, 3, 4); }},
    {"negative entry count", [](std::string& f) { VstPresetBytes::putAt(f, VstPresetBytes::entryAt(f, 0) - 4, 0x80000000u, 4); }},
    {"list cut inside an entry", [](std::string& f) { f.resize(f.size() - 1); }},
};
} // namespace

BOOST_AUTO_TEST_SUITE(VstPresetFile)

BOOST_AUTO_TEST_CASE(readChunkList_findsTheEntriesAndTheirData)
{
    const std::string file = sample();
    QZ_VstPresetFile preset;
    BOOST_REQUIRE(preset.readChunkList(file.data(), static_cast<std::int64_t>(file.size())));
    BOOST_TEST(preset.getEntryCount() == 2);
    const QZ_VstPresetFile::Entry* comp = preset.getEntry(kComp);
    BOOST_REQUIRE(comp);
    // The chunk's bytes run straight on into the next chunk, so the entry's size has to bound the
    // string.
    BOOST_TEST(std::string(preset.dataOf(*comp), static_cast<std::size_t>(comp->size)) == "abcd#cm=PCore\n");
    BOOST_REQUIRE(preset.getEntry(kCont));
    BOOST_TEST(preset.getEntry(kCont)->size == 2);
    const char kProg[4] = {'P', 'r', 'o', 'g'};
    BOOST_TEST(preset.getEntry(kProg) == nullptr);
}

BOOST_DATA_TEST_CASE(readChunkList_refusesBrokenFiles, bdata::make(kBrokenFiles), damage)
{
    std::string file = sample();
    damage.apply(file);
    QZ_VstPresetFile preset;
    BOOST_TEST(!preset.readChunkList(file.data(), static_cast<std::int64_t>(file.size())));
    // A refused file leaves no entries behind, even when the damage is only in the last one and
    // the first could still be read.
    BOOST_TEST(preset.getEntryCount() == 0);
}

struct EntryDamage
{
    const char* what;
    std::uint64_t offset;
    std::uint64_t size;
};

std::ostream& operator<<(std::ostream& out, const EntryDamage& d)
{
    return out << d.what;
}

// As signed 64-bit numbers the ~0ull values are -1. In the last case offset and size are each
// positive, but their sum exceeds the signed range, so a plain "offset + size <= file size" check
// could wrap and let the entry through.
const EntryDamage kBrokenEntries[] = {
    {"data past the end", 48, 1000},
    {"offset past the end", 100000, 1},
    {"negative offset", ~0ull, 4},
    {"negative size", 48, ~0ull},
    {"offset plus size overflows", 0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull},
};

// Unlike a damaged header or list, a bad entry does not fail the read: Comp is dropped and its
// intact neighbour Cont stays.
BOOST_DATA_TEST_CASE(readChunkList_dropsEntriesOutsideTheFile, bdata::make(kBrokenEntries), damage)
{
    std::string file = sample();
    const std::size_t entry = VstPresetBytes::entryAt(file, 0);
    // Within an entry the 4-byte id comes first, then the offset at +4 and the size at +12.
    VstPresetBytes::putAt(file, entry + 4, damage.offset, 8);
    VstPresetBytes::putAt(file, entry + 12, damage.size, 8);
    QZ_VstPresetFile preset;
    BOOST_REQUIRE(preset.readChunkList(file.data(), static_cast<std::int64_t>(file.size())));
    BOOST_TEST(preset.getEntry(kComp) == nullptr);
    BOOST_TEST(preset.getEntry(kCont) != nullptr);
}

struct StateCase
{
    const char* what;
    std::string data;
    bool found;
    std::string state;
};

std::ostream& operator<<(std::ostream& out, const StateCase& c)
{
    return out << c.what;
}

// The header to skip is 4 bytes, or 176 when the data begins with "VstW" (4 + 172). State is found
// only if at least one byte follows it, so an entry of exactly 4 or 176 bytes has none.
const StateCase kStates[] = {
    {"plain header of 4", "abcdSTATE", true, "STATE"},
    {"wrapper header of 176", "VstW" + std::string(172, 'w') + "STATE", true, "STATE"},
    {"plain entry of exactly its header", "abcd", false, ""},
    {"wrapper entry shorter than its header", "VstW" + std::string(100, 'w'), false, ""},
    {"wrapper entry of exactly its header", "VstW" + std::string(172, 'w'), false, ""},
    {"entry shorter than the magic", "Vs", false, ""},
    {"empty entry", "", false, ""},
};

BOOST_DATA_TEST_CASE(componentState_skipsTheWrapperHeaderOnlyWhenThereIsState, bdata::make(kStates), c)
{
    const std::string file = VstPresetBytes::make({{"Comp", c.data}});
    QZ_VstPresetFile preset;
    BOOST_REQUIRE(preset.readChunkList(file.data(), static_cast<std::int64_t>(file.size())));
    const QZ_VstPresetFile::Entry* entry = preset.getEntry(kComp);
    BOOST_REQUIRE(entry);
    // Starting from -1 makes the check for a zero length below prove that a failed call still sets
    // it.
    std::int64_t offset = -1;
    std::int64_t length = -1;
    BOOST_TEST(preset.componentState(*entry, &offset, &length) == c.found);
    // The offset counts from the start of the file, not of the chunk: the plain case gives 48 + 4
    // = 52 with length 5.
    if (c.found)
        BOOST_TEST(file.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)) == c.state);
    else
        BOOST_TEST(length == 0);
}

BOOST_AUTO_TEST_SUITE_END()
