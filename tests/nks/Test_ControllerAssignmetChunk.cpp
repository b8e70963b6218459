// The NKS controller assignment chunk: pages and slots, their limits, and writing eight slots a page.
#include "ControllerAssignmetChunk.h"
#include "NksTestSupport.h"
#include "QZ_Exception.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <msgpack.hpp>

#include <stdexcept>

using NksTest::messageOf;
using NksTest::Payload;
using NksTest::parseAll;
using NksTest::written;
using TestSupport::TraceCapture;

namespace
{
// The library's type error, as its what() reads.
const std::string kBadCast = msgpack::type_error().what();
} // namespace

// Drives a controller assignment chunk with msgpack payloads built byte by byte and compares what
// it writes with the expected bytes. Pages come in through addPage, which gives eight unassigned
// slots, or through parse, which also takes shorter and longer pages. Writing evens them out to
// eight slots and refuses a chunk without pages or with forbidden section neighbours. The
// remaining cases cover index limits, mistyped values and the debug text.
BOOST_AUTO_TEST_SUITE(controller_assignmet_chunk)

namespace
{
// A slot as written when nothing was assigned to it: a map of one pair, with no id.
const std::string kUnassigned = Payload().byte(0x81).str("name").str("unassigned").bytes;

// A payload of one page holding `count` slots named "p<i>" with id i.
std::string onePage(int count)
{
    // The header is 0x81, the four bytes of "ni8", 0x91 for one page, then 0x90 plus the slot
    // count. That count byte is at offset 6, and the one-byte form limits count to 15. Slots put
    // id before name, the order the chunk writes, so results can be compared with this payload
    // directly.
    Payload p;
    p.byte(0x81).str("ni8").byte(0x91).byte(0x90 + count);
    for (int i = 0; i < count; ++i)
        p.byte(0x82).str("id").byte(i).str("name").str("p" + std::to_string(i));
    return p.bytes;
}
} // namespace

BOOST_AUTO_TEST_CASE(getParameter_refusesPagesAndSlotsOutOfRange)
{
    TraceCapture trace;
    ControllerAssignmetChunk chunk;
    BOOST_TEST(messageOf<IndexOutOfBoundsException>([&] { chunk.getParameter(0, 0); }) ==
               "Error: index 0 out of bounds, only 0 pages exist");
    chunk.addPage();
    // An added page has slots 0 to 7, so 8 is the first index past its end.
    BOOST_TEST(messageOf<IndexOutOfBoundsException>([&] { chunk.getParameter(0, 8); }) ==
               "Error: index 8 out of bounds, only 8 params exist");
    BOOST_TEST(trace.contains("Too many param on page 0, param 8"));
    // A negative slot is refused as std::out_of_range; the message about eight params is checked
    // only for the index above the limit.
    BOOST_CHECK_THROW(chunk.getParameter(0, -1), std::out_of_range);
    BOOST_TEST(chunk.getParameter(0, 7)->getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "unassigned");
}

BOOST_AUTO_TEST_CASE(shortPageSlot_beyondItsEntries_isOutOfRange)
{
    ControllerAssignmetChunk chunk;
    BOOST_TEST(parseAll(chunk, onePage(5)) == true);
    // Slot 5 is within the limit of eight, but this page was read with entries 0 to 4 only.
    // Reading a short page doesn't pad it; that happens on writing.
    BOOST_CHECK_THROW(chunk.getParameter(0, 5), std::out_of_range);
}

BOOST_AUTO_TEST_CASE(writeWithoutPages_throwsAndAppendsNothing)
{
    ControllerAssignmetChunk chunk;
    std::stringstream out;
    BOOST_TEST(messageOf<ValueNotSetException>([&] { chunk.write(out); }) == "no pages!");
    BOOST_TEST(out.str().empty());
    // An empty map has no "ni8" key, so parsing ends without a page and throws just as writing
    // does.
    BOOST_TEST(messageOf<ValueNotSetException>([&] { parseAll(chunk, Payload().byte(0x80).bytes); }) == "no pages!");
}

BOOST_AUTO_TEST_CASE(addedPage_writesEightUnassignedSlots)
{
    ControllerAssignmetChunk chunk;
    chunk.addPage();
    std::string expected = Payload().byte(0x81).str("ni8").byte(0x91).byte(0x98).bytes;
    for (int i = 0; i < 8; ++i)
        expected += kUnassigned;
    BOOST_TEST(written(chunk) == expected);
}

BOOST_AUTO_TEST_CASE(longPage_keepsItsFirstEight)
{
    ControllerAssignmetChunk chunk;
    BOOST_TEST(parseAll(chunk, onePage(10)) == true);
    BOOST_TEST(chunk.getParameter(0, 7)->getIntProperty(&ParameterAssignmetChunkProperty::ID) == 7);
    // Slots 8 and 9 are accepted on reading and dropped on writing.
    BOOST_TEST(written(chunk) == onePage(8));
}

BOOST_AUTO_TEST_CASE(shortPage_isWrittenWithEightSlots)
{
    ControllerAssignmetChunk chunk;
    BOOST_TEST(parseAll(chunk, onePage(5)) == true);
    const std::string bytes = written(chunk);
    std::string expected = onePage(5);
    // Turns the slot count of the expected header from 0x95 into 0x98, to match the three
    // unassigned slots appended below.
    expected[6] = static_cast<char>(0x98);
    for (int i = 5; i < 8; ++i)
        expected += kUnassigned;
    BOOST_TEST(bytes == expected);

    // What was written is sound msgpack: it reads back as one full page.
    ControllerAssignmetChunk again;
    BOOST_TEST(parseAll(again, bytes) == true);
    BOOST_TEST(again.getParameter(0, 7)->getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "unassigned");
    // Writing the padded page again adds nothing more.
    BOOST_TEST(written(again) == bytes);
}

BOOST_AUTO_TEST_CASE(emptyPage_isWrittenAsEightUnassignedSlots)
{
    ControllerAssignmetChunk chunk;
    BOOST_TEST(parseAll(chunk, onePage(0)) == true);
    std::string expected = Payload().byte(0x81).str("ni8").byte(0x91).byte(0x98).bytes;
    for (int i = 0; i < 8; ++i)
        expected += kUnassigned;
    BOOST_TEST(written(chunk) == expected);
}

// Sections of one page's slots, in order; nullptr for a slot without a section.
struct SectionRow
{
    // Label of the row, printed by the stream operator when the data test reports it.
    const char* what;
    std::vector<const char*> page0;
    std::vector<const char*> page1;
    bool throws;
};
std::ostream& operator<<(std::ostream& os, const SectionRow& r)
{
    return os << r.what;
}
// Two slots clash when they carry the same non-empty section with no other section between them. A
// slot without a section doesn't separate them, so "A, none, A" throws, while an empty string
// does. The comparison starts afresh on a new page: in the last row A sits in slot 7 of page 0 and
// slot 0 of page 1, and both are accepted.
const SectionRow kSectionRows[] = {
    {"A, none, A", {"A", nullptr, "A"}, {}, true},
    {"A, empty, A", {"A", "", "A"}, {}, false},
    {"A, A", {"A", "A"}, {}, true},
    {"A, B, A", {"A", "B", "A"}, {}, false},
    {"empty, empty", {"", ""}, {}, false},
    {"A last of page 0, A first of page 1", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "A"}, {"A"}, false},
};

BOOST_DATA_TEST_CASE(neighbouringSections_followTheNksRule, boost::unit_test::data::make(kSectionRows), row)
{
    ControllerAssignmetChunk chunk;
    chunk.addPage();
    chunk.addPage();
    const std::vector<const char*>* pages[2] = {&row.page0, &row.page1};
    for (unsigned p = 0; p < 2; ++p)
        for (std::size_t i = 0; i < pages[p]->size(); ++i)
            if ((*pages[p])[i] != nullptr)
                chunk.getParameter(p, static_cast<int>(i))
                    ->setStringValue(&ParameterAssignmetChunkProperty::SECTION, (*pages[p])[i]);
    // Sections are checked on writing, not on setting, so the calls above succeed even for the
    // rows that throw. An empty message means that nothing was thrown.
    const std::string message = messageOf<NotStandardConformException>([&] { written(chunk); });
    if (row.throws)
        BOOST_TEST(message == "Two controllers with same section name next to each other, on the same page. NI "
                              "really doesn't like that.. Death by snu snu!!");
    else
        BOOST_TEST(message.empty());
}

BOOST_AUTO_TEST_CASE(sectionGivenAsInteger_staysUnsetSilently)
{
    TraceCapture trace;
    ControllerAssignmetChunk chunk;
    const std::string payload =
        Payload().byte(0x81).str("ni8").byte(0x91).byte(0x91).byte(0x82).str("name").str("x").str("section").byte(3).bytes;
    // The section is optional, so a value of the wrong type costs only that property and the parse
    // still succeeds.
    BOOST_TEST(parseAll(chunk, payload) == true);
    BOOST_TEST(!chunk.getParameter(0, 0)->hasValue(&ParameterAssignmetChunkProperty::SECTION));
    BOOST_TEST(chunk.getParameter(0, 0)->getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "x");
    BOOST_TEST(trace.text().empty());
}

BOOST_AUTO_TEST_CASE(pagesRead_areAppendedToThoseHeld)
{
    ControllerAssignmetChunk chunk;
    chunk.addPage();
    BOOST_TEST(parseAll(chunk, onePage(2)) == true);
    BOOST_TEST(chunk.getPageCount() == 2u);
    // The page added first stays page 0 and the one read becomes page 1, whose slot 1 has id 1.
    BOOST_TEST(chunk.getParameter(1, 1)->getIntProperty(&ParameterAssignmetChunkProperty::ID) == 1);
}

BOOST_AUTO_TEST_CASE(pageOrSlotOfAnotherType_failsWithBadCast)
{
    ControllerAssignmetChunk chunk;
    // The page is the integer 1 where an array of slots is expected; in the second payload the
    // slot is a string instead of a map.
    BOOST_TEST(messageOf<msgpack::type_error>(
                   [&] { parseAll(chunk, Payload().byte(0x81).str("ni8").byte(0x91).byte(0x01).bytes); }) == kBadCast);
    BOOST_TEST(messageOf<msgpack::type_error>(
                   [&] { parseAll(chunk, Payload().byte(0x81).str("ni8").byte(0x91).byte(0x91).str("x").bytes); }) == kBadCast);
}

BOOST_AUTO_TEST_CASE(debugText_numbersPagesAndSlots)
{
    TraceCapture trace;
    ControllerAssignmetChunk chunk;
    BOOST_TEST(parseAll(chunk, onePage(1)) == true);
    // The slot's name was set first (as "unassigned"), so it leads.
    BOOST_TEST(chunk.toString() == "page 0:\nparam 0:\nproperty: name=\"name\" value=\"p0\" type: string\n"
                                   "property: name=\"id\" value=0 type: int\n\n");
    BOOST_TEST(trace.contains("number of pages 1:"));
}

BOOST_AUTO_TEST_SUITE_END()
