// File paths: extensions, non-ASCII names, joining, roots, prefixes and iterators.
#include "QZ_FilePath.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <ostream>
#include <string>

BOOST_AUTO_TEST_SUITE(FilePath)

struct ExtensionRow
{
    const char* text;
    const char* extension;
};
std::ostream& operator<<(std::ostream& out, const ExtensionRow& row)
{
    return out << row.text;
}
const ExtensionRow kExtensionRows[] = {
    {"Test.zqp", "zqp"}, {"/a/b.tar.gz", "gz"}, {"noext", ""}, {"ends.", ""}, {"a.b/c", "b\\c"}, {"", ""},
};
BOOST_DATA_TEST_CASE(extension_isTextAfterLastDot, boost::unit_test::data::make(kExtensionRows), row)
{
    BOOST_TEST(std::string(path(row.text).extension().c_str()) == row.extension);
}

// Every narrow copy is sized from its converted text, so no name is cut.
BOOST_AUTO_TEST_CASE(c_str_keepsWholeTextOfNonAsciiNames)
{
    path p(u"/Pr\u00e9sets/\u20ac \u4e2d.zqp");
    BOOST_TEST(std::string(p.c_str('/')) == "/Pr\xe9sets/\x80 ?.zqp");
    BOOST_TEST(std::string(p.c_str()) == "\\Pr\xe9sets\\\x80 ?.zqp");
}

BOOST_AUTO_TEST_CASE(joiningAPathWithItself_doublesIt)
{
    path p("a/b");
    p /= p;
    BOOST_TEST(std::string(p.c_str('/')) == "a/b/a/b");
}

BOOST_AUTO_TEST_CASE(leadingDoubleSeparator_givesOneRoot)
{
    const path p("//server/share");
    BOOST_TEST(p.getNumSegments() == 3);
    BOOST_TEST(std::string(p.parent_path().c_str('/')) == "/server");
    BOOST_TEST(p.hasPrefix(path("/server")));
}

BOOST_AUTO_TEST_CASE(relativePath_hasOnlyEmptyAndItselfAsPrefix)
{
    const path p("a/b");
    BOOST_TEST(p.hasPrefix(path("")));
    BOOST_TEST(p.hasPrefix(path("a/b/")));
    BOOST_TEST(!p.hasPrefix(path("a")));
    BOOST_TEST(!path("/path/x").hasPrefix(path("/pa")));
}

// A prefix is the path itself or one of the parents parent_path gives, segment by segment:
// never a cut inside a name, and doubled separators count once.
struct PrefixRow
{
    const char* text;
    const char* prefix;
    bool expected;
};
std::ostream& operator<<(std::ostream& out, const PrefixRow& row)
{
    return out << row.text << " / " << row.prefix;
}
const PrefixRow kPrefixRows[] = {
    {"/patches/default.zqp", "/patches", true},   {"/patches/default.zqp", "/", true},
    {"/patches/default.zqp", "/patch", false},    {"/patches/sub/x.zqp", "/patches/sub", true},
    {"/patches/sub/x.zqp", "/patches/sub/x.zqp/", true}, {"/a//b/c", "/a/b", true},
    {"/a//b/c", "/a//b", false},                  {"//server/share", "/", true},
    {"/x", "/x/y", false},                        {"/MIDI Programs/a.zqp", "/MIDI Programs", true},
    {"/MIDI Programs/a.zqp", "/midi programs", false}, {"/", "/", true},
};
BOOST_DATA_TEST_CASE(hasPrefix_isThePathOrOneOfItsParents, boost::unit_test::data::make(kPrefixRows), row)
{
    const path p(row.text);
    const path prefix(row.prefix);
    BOOST_TEST(p.hasPrefix(prefix) == row.expected);
    bool inChain = prefix.getNumSegments() == 0 || prefix == p;
    for (path up = p; up.has_parent_path(); up = up.parent_path())
        inChain = inChain || up.parent_path() == prefix;
    BOOST_TEST(inChain == row.expected);
}

// Parents, names and tails cut on whole segments, a root counted as one, doubled separators
// joined once; the mounts map every path through these.
struct SegmentRow
{
    const char* text;
    int segments;
    const char* parent;
    const char* name;
    const char* afterFirst; // every segment but the first
};
std::ostream& operator<<(std::ostream& out, const SegmentRow& row)
{
    return out << row.text;
}
const SegmentRow kSegmentRows[] = {
    {"", 0, "", "", ""},
    {"/", 1, "", "/", ""},
    {"//", 1, "", "/", ""},
    {"a", 1, "", "a", ""},
    {"/a", 2, "/", "a", "a"},
    {"a/b", 2, "a", "b", "b"},
    {"/a/b/c.zqp", 4, "/a/b", "c.zqp", "a/b/c.zqp"},
    {"//server/share", 3, "/server", "share", "server/share"},
    {"/a//b///c", 4, "/a/b", "c", "a/b/c"},
    {"a//b", 2, "a", "b", "b"},
    {"/MIDI Programs/x y.zqp", 3, "/MIDI Programs", "x y.zqp", "MIDI Programs/x y.zqp"},
};
BOOST_DATA_TEST_CASE(segments_cutOnWholeNames, boost::unit_test::data::make(kSegmentRows), row)
{
    const path p(row.text);
    BOOST_TEST(p.getNumSegments() == row.segments);
    BOOST_TEST(std::string(p.parent_path().c_str('/')) == row.parent);
    BOOST_TEST(std::string(p.filename().c_str('/')) == row.name);
    BOOST_TEST(std::string(p.getSubSegments(1, 100).c_str('/')) == row.afterFirst);
    BOOST_TEST(std::string(p.getSubSegments(0, 0).c_str('/')) == "");
    // The whole path taken apart and joined again is the path, doubled separators once.
    path joined = p.parent_path();
    if (row.segments > 1)
        joined /= p.filename();
    else
        joined = p.getSubSegments(0, 1);
    BOOST_TEST(std::string(joined.c_str('/')) == std::string(p.getSubSegments(0, 100).c_str('/')));
}

BOOST_AUTO_TEST_CASE(iteratorsOfEqualPaths_neverCompareEqual)
{
    const path a("/x");
    const path b("/x");
    BOOST_CHECK(a == b);
    BOOST_TEST((a.begin() != b.begin()));
}

BOOST_AUTO_TEST_SUITE_END()
