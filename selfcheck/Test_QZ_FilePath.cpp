// Self-check unit Test_QZ_FilePath: the `path` cases in their fixed order.
#include "QZ_FilePath.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

namespace
{
void construction()
{
    // The argument of c_str() is the separator used for the returned text; passing '/' keeps these
    // expectations independent of the default.
    BOOST_CHECK_EQUAL(path("/test/fest.ext").c_str('/'), "/test/fest.ext");
    BOOST_CHECK_EQUAL(path("test/fest.ext").c_str('/'), "test/fest.ext");
    BOOST_CHECK_EQUAL(path("/").c_str('/'), "/");
    BOOST_CHECK_EQUAL(path("").c_str(), "");
}

// The prefix is matched by whole segments from the start. A trailing slash on the prefix makes no
// difference, the empty path is a prefix of the tested path, and a prefix with more segments than
// the path fails.
void hasPrefix()
{
    struct Row
    {
        const char* prefix;
        bool expected;
    };
    static constexpr Row rows[] = {
        {"/path/with/prefix", true},
        {"/path/with", true},
        {"/path/", true},
        {"/path", true},
        {"/", true},
        {"", true},
        {"/not_path/", false},
        {"/path/not_with/", false},
        {"/path/not_with/prefix", false},
        {"/path/with/prefix/too_long", false},
    };
    const path p("/path/with/prefix");
    for (const Row& row : rows)
        BOOST_CHECK_MESSAGE(p.hasPrefix(path(row.prefix)) == row.expected, "prefix " << row.prefix);
}

// A parent needs at least two segments. The leading slash counts as one, so "/foo" has the parent
// "/", while "foo" and "/" have none.
void hasParent()
{
    BOOST_CHECK_EQUAL(path("").has_parent_path(), false);
    BOOST_CHECK_EQUAL(path("foo").has_parent_path(), false);
    BOOST_CHECK_EQUAL(path("/").has_parent_path(), false);
    BOOST_CHECK_EQUAL(path("/foo").has_parent_path(), true);
}

void getNumSegments()
{
    // The root slash is a segment of its own: "/one" is "/" plus "one", hence 2.
    BOOST_CHECK_EQUAL(path("/one").getNumSegments(), 2);
    BOOST_CHECK_EQUAL(path("/one/two").getNumSegments(), 3);
    BOOST_CHECK_EQUAL(path("/").getNumSegments(), 1);
    BOOST_CHECK_EQUAL(path("").getNumSegments(), 0);
}

void getSubSegments()
{
    struct Row
    {
        int first;
        int count;
        const char* expected;
    };
    // The segments of p are "/", "one", "two" and "three", numbered from 0. Starting at 0 keeps
    // the root, so {0, 3} gives "/one/two"; starting at 1 gives a relative path, so {1, 2} gives
    // "one/two". A count of 0 gives the empty path.
    static constexpr Row rows[] = {
        {0, 0, ""}, {0, 1, "/"}, {0, 2, "/one"}, {0, 3, "/one/two"}, {1, 0, ""}, {1, 1, "one"}, {1, 2, "one/two"},
    };
    const path p("/one/two/three");
    for (const Row& row : rows)
        BOOST_CHECK_MESSAGE(p.getSubSegments(row.first, row.count) == path(row.expected),
                            "getSubSegments(" << row.first << ", " << row.count << ")");
}

// Iteration yields the root slash first, then each name, and reaches end() after exactly three
// increments.
void iterator()
{
    const path p("/test/fest.ext");
    path::iterator it = p.begin();
    BOOST_CHECK_EQUAL((*it).c_str('/'), "/");
    BOOST_CHECK(it != p.end());
    ++it;
    BOOST_CHECK_EQUAL((*it).c_str('/'), "test");
    BOOST_CHECK(it != p.end());
    ++it;
    BOOST_CHECK_EQUAL((*it).c_str('/'), "fest.ext");
    BOOST_CHECK(it != p.end());
    ++it;
    BOOST_CHECK(it == p.end());
}

void iteratorNoSlash()
{
    const path p("test/fest.ext");
    path::iterator it = p.begin();
    BOOST_CHECK_EQUAL((*it).c_str(), "test");
    BOOST_CHECK(it != p.end());
    ++it;
    BOOST_CHECK_EQUAL((*it).c_str(), "fest.ext");
    BOOST_CHECK(it != p.end());
    ++it;
    BOOST_CHECK(it == p.end());
}

// The parent chain of a two-level absolute path, whatever separators it holds.
void checkParents(const char* text)
{
    path p(text);
    path pFile = p.filename();
    // The text keeps its separators as given, so "/test//fest.ext" must come back with both
    // slashes, although the parent taken from it below is plain "/test".
    BOOST_CHECK_EQUAL(p.c_str('/'), text);
    BOOST_CHECK_EQUAL(p.has_parent_path(), true);
    BOOST_CHECK_EQUAL(pFile.c_str(), "fest.ext");

    path parent = p.parent_path();
    path parentFile = parent.filename();
    BOOST_CHECK_EQUAL(parent.c_str('/'), "/test");
    BOOST_CHECK_EQUAL(parent.has_parent_path(), true);
    BOOST_CHECK_EQUAL(parentFile.c_str(), "test");

    path grandparent = parent.parent_path();
    path grandparentFile = grandparent.filename();
    BOOST_CHECK_EQUAL(grandparent.c_str('/'), "/");
    BOOST_CHECK_EQUAL(grandparent.has_parent_path(), false);
    // The root is its own filename: it yields "/" and not an empty path, even though it has no
    // parent.
    BOOST_CHECK_EQUAL(grandparentFile.c_str('/'), "/");
}

void parents()
{
    checkParents("/test/fest.ext");
}

void backslashes()
{
    BOOST_CHECK_EQUAL(path("\\test\\fest.ext").c_str('\\'), "\\test\\fest.ext");
    BOOST_CHECK_EQUAL(path("\\").c_str('\\'), "\\");
}

void parentsDoubleSlashes()
{
    checkParents("/test//fest.ext");
}

void concat()
{
    path p("/test");
    p /= path("foo.ext");
    BOOST_CHECK_EQUAL(p.c_str('/'), "/test/foo.ext");
    // Appending an empty path changes nothing, not even by adding a separator.
    p /= path();
    BOOST_CHECK_EQUAL(p.c_str('/'), "/test/foo.ext");
    // An appended "/" does not replace the left side as an absolute path would in std::filesystem;
    // it adds one slash, and a second append adds another.
    p /= path("/");
    BOOST_CHECK_EQUAL(p.c_str('/'), "/test/foo.ext/");
    p /= path("/");
    BOOST_CHECK_EQUAL(p.c_str('/'), "/test/foo.ext//");

    // operator/ builds a new path and leaves p as it was. As p already ends in a slash, no further
    // separator goes before "bar".
    path p2 = p / path("bar");
    BOOST_CHECK_EQUAL(p.c_str('/'), "/test/foo.ext//");
    BOOST_CHECK_EQUAL(p2.c_str('/'), "/test/foo.ext//bar");
    // Without an argument c_str() uses backslashes, and the doubled separator stays doubled.
    BOOST_CHECK_EQUAL(p2.c_str(), "\\test\\foo.ext\\\\bar");

    path p3("test");
    path p4("test2");
    p3 /= p4;
    BOOST_CHECK_EQUAL(p3.c_str('/'), "test/test2");
    BOOST_CHECK_EQUAL(p4.c_str(), "test2");

    // After the assignment both paths hold the same text; appending to p3 must leave p4 untouched.
    p3 = p4;
    p3 /= p4;
    BOOST_CHECK_EQUAL(p3.c_str('/'), "test2/test2");
    BOOST_CHECK_EQUAL(p3.c_str('/'), "test2/test2");
    BOOST_CHECK_EQUAL(p4.c_str(), "test2");

    {
        // The copy is destroyed at the end of this block, and p3 must still read the same
        // afterwards.
        path copy(p3);
        (void)copy.c_str();
    }
    BOOST_CHECK_EQUAL(p3.c_str('/'), "test2/test2");
}

void concatToEmpty()
{
    path p("");
    // Joining onto an empty path must not produce a leading separator, which would turn a relative
    // name into an absolute one.
    p /= path("Test.zqp");
    BOOST_CHECK_EQUAL(p.c_str(), "Test.zqp");
}
} // namespace

void QZ_SelfCheck::registerTest_QZ_FilePath()
{
    addCase("QZ_FilePath_construction", &construction);
    addCase("QZ_FilePath_hasPrefix", &hasPrefix);
    addCase("QZ_FilePath_hasparent", &hasParent);
    addCase("QZ_FilePath_getNumSegments", &getNumSegments);
    addCase("QZ_FilePath_getSubSegments", &getSubSegments);
    addCase("QZ_FilePath_iterator", &iterator);
    addCase("QZ_FilePath_iterator_noslash", &iteratorNoSlash);
    addCase("QZ_FilePath_parents", &parents);
    addCase("QZ_FilePath_backslashes", &backslashes);
    addCase("QZ_FilePath_parents_doubleslashes", &parentsDoubleSlashes);
    addCase("QZ_FilePath_concat", &concat);
    addCase("QZ_FilePath_concat_toempty", &concatToEmpty);
}
