// The mounting filesystem: choosing the deepest mount, forwarding below mounts, listings and filters.
#include "QZ_Filesystem.h"

#include "TestSupport.h"

#include <boost/make_shared.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using TestSupport::thrownText;

namespace
{
// Answers yes to everything and remembers every path its hooks were asked about.
class RecordingFilesystem : public QZ_Filesystem
{
public:
    // Holds paths as the hooks received them, which for a mounted instance means relative to its
    // mount point. Tests read it to see which filesystem was chosen and what was left of the path.
    std::vector<std::string> asked;

protected:
    bool doExists(path p) override { return note(p); }
    bool doIsDirectory(path p) override { return note(p); }
    void doOpen(path p, boost::shared_ptr<QZ_VirtualFile>& result, int) override
    {
        note(p);
        result = boost::make_shared<QZ_VirtualMemoryFile>("content");
    }
    void doList(path folder, std::vector<path>& result) override
    {
        note(folder);
        // The middle entry is the one hideSecret matches, so a filtered listing must close the gap
        // and keep the order of the other two.
        for (const char* name : {"entry", "secret", "entry2"})
            result.push_back(folder / path(name));
    }

private:
    bool note(path p)
    {
        // The separator is given because c_str() without one writes backslashes, which would not
        // match the expected texts.
        asked.push_back(p.c_str('/'));
        return true;
    }
};

using Recording = boost::shared_ptr<RecordingFilesystem>;

std::vector<std::string> texts(std::vector<path> paths)
{
    std::vector<std::string> result;
    for (path& p : paths)
        result.push_back(p.c_str('/'));
    return result;
}

bool hideSecret(const path& p)
{
    // Returning true hides the path. Only the final segment is compared, so something below a
    // folder named "secret" is not matched.
    return p.filename() == path("secret");
}

// Shared by the whole file because a plain function has no state of its own; a test has to reset
// it before counting.
int filterCalls = 0;
bool countingFilter(const path&)
{
    ++filterCalls;
    return false;
}
} // namespace

// Most cases mount recorders that say yes to everything, so a "no" can only come from the mounting
// filesystem itself, and an empty record shows that the path was never forwarded.
BOOST_AUTO_TEST_SUITE(mounting_filesystem)

BOOST_AUTO_TEST_CASE(deepestMount_wins_whateverTheMountOrder)
{
    QZ_Filesystem root;
    Recording deep = boost::make_shared<RecordingFilesystem>();
    Recording shallow = boost::make_shared<RecordingFilesystem>();
    root.mount("/a/b", deep); // mounted first, so "/a" does not swallow it
    root.mount("/a", shallow);
    BOOST_TEST(root.exists("/a/b/x"));
    BOOST_TEST(root.exists("/a/c"));
    // "/a/bb" begins with the text "/a/b" but not with its segments, so it belongs to the shallow
    // mount and arrives there as "bb".
    BOOST_TEST(root.exists("/a/bb"));
    BOOST_TEST(deep->asked == std::vector<std::string>({"x"}));
    BOOST_TEST(shallow->asked == std::vector<std::string>({"c", "bb"}));
}

BOOST_AUTO_TEST_CASE(mountPointWithoutSegments_isNeverChosen)
{
    QZ_Filesystem root;
    Recording empty = boost::make_shared<RecordingFilesystem>();
    // A default path has no segments. Even as the sole mount it must not act as a catch-all for
    // "/x".
    root.mount(path(), empty);
    BOOST_TEST(!root.exists("/x"));
    BOOST_TEST(empty->asked.empty());
}

BOOST_AUTO_TEST_CASE(mountBelowAMount_isForwardedAndReachedOnlyAtItsOwnPath)
{
    QZ_Filesystem root;
    Recording outer = boost::make_shared<RecordingFilesystem>();
    Recording inner = boost::make_shared<RecordingFilesystem>();
    root.mount("/p", outer);
    // Since "/p" already covers this point, the mount is handed on to outer, which keeps it as
    // "q". That is why the root lists just "/p", and why inner is asked for the empty path when
    // "/p/q" itself is looked up.
    root.mount("/p/q", inner);
    BOOST_TEST(texts(root.list("/")) == std::vector<std::string>({"/p"}));
    BOOST_TEST(root.exists("/p/q"));
    BOOST_TEST(inner->asked == std::vector<std::string>({""}));
    // The forwarded point is relative: deeper paths are answered by the outer filesystem.
    BOOST_TEST(root.exists("/p/q/x"));
    BOOST_TEST(outer->asked == std::vector<std::string>({"q/x"}));
}

BOOST_AUTO_TEST_CASE(listingMountPoints_cutsAfterTwoLevels_withoutDuplicates)
{
    QZ_Filesystem root;
    root.mount("/a/b/c/d", boost::make_shared<QZ_Filesystem>());
    root.mount("/a/b/e", boost::make_shared<QZ_Filesystem>());
    root.mount("/z", boost::make_shared<QZ_Filesystem>());
    // Each mount point is cut two names below the listed folder: "/a/b/c/d" and "/a/b/e" both
    // become "/a/b", which is listed once, while "/z" is short enough to stay whole. Listing "/a"
    // keeps two names after it, giving "/a/b/c".
    BOOST_TEST(texts(root.list("/")) == std::vector<std::string>({"/a/b", "/z"}));
    BOOST_TEST(texts(root.list("")) == std::vector<std::string>({"/a/b", "/z"}));
    BOOST_TEST(texts(root.list("/a")) == std::vector<std::string>({"/a/b/c", "/a/b/e"}));
}

BOOST_AUTO_TEST_CASE(listOfAMount_prefixesItsEntriesWithTheMountPoint)
{
    QZ_Filesystem root;
    root.mount("/data", boost::make_shared<RecordingFilesystem>());
    // The recorder is asked for "sub" and answers "sub/entry"; the mount point is then put in
    // front. A mounted filesystem must therefore return paths relative to itself, or the prefix
    // would appear twice.
    BOOST_TEST(texts(root.list("/data/sub")) == std::vector<std::string>({"/data/sub/entry", "/data/sub/secret", "/data/sub/entry2"}));
}

BOOST_AUTO_TEST_CASE(filters_allRun_hideFromListAndExists_andOpeningIsRefused)
{
    QZ_Filesystem root;
    Recording inner = boost::make_shared<RecordingFilesystem>();
    root.mount("/m", inner);
    root.addFilter(&hideSecret);
    root.addFilter(&countingFilter);
    // The exists and isDirectory calls below add one each, giving 2. The count is checked before
    // list(), whose entries go through the filters as well.
    filterCalls = 0;
    BOOST_TEST(!root.exists("/m/secret"));
    BOOST_TEST(!root.isDirectory("/m/secret"));
    BOOST_TEST(filterCalls == 2); // the later filter runs although the first one hid the path
    BOOST_TEST(texts(root.list("/m")) == std::vector<std::string>({"/m/entry", "/m/entry2"}));
    BOOST_TEST(root.exists("/m/secret/below")); // only the last segment is tested
    // Opening a hidden path fails an assertion, whereas exists() and isDirectory() just answer
    // false. The expected text includes the assertion's source line, so it changes when that code
    // moves.
    const std::string text = thrownText([&] { root.open("/m/secret", QZ_Filesystem::kRead); });
    BOOST_TEST(text.find("QZ_Filesystem.cpp line 73: \"!isExcluded(p)\"") != std::string::npos, text);
}

BOOST_AUTO_TEST_CASE(openOfWhatNobodyOpens_givesTheErrorFile)
{
    QZ_Filesystem root;
    boost::shared_ptr<QZ_VirtualFile> f = root.open("/nothing/here", QZ_Filesystem::kRead);
    // Stops the case here if the pointer is null, before the next line dereferences it.
    BOOST_REQUIRE(f);
    BOOST_TEST(f->hasError());
}

// A "." or ".." segment is refused wherever it stands, even in "/m/sub/..", which would still end
// inside the mount. A drive such as "C:" is refused as the first name, with or without a leading
// separator.
const char* const kRefusedPaths[] = {
    "/m/../x", "/m/../../etc/passwd", "/m/./x", "/m/sub/..", "..", "../x", "/..", ".", "/m/.", "C:/x", "/C:/x", "c:",
};

BOOST_DATA_TEST_CASE(pathsThatCouldLeaveARoot_areRefusedBeforeAnyLookup, boost::unit_test::data::make(kRefusedPaths), text)
{
    QZ_Filesystem root;
    Recording inner = boost::make_shared<RecordingFilesystem>();
    root.mount("/m", inner);
    BOOST_TEST(!root.exists(text));
    BOOST_TEST(!root.isDirectory(text));
    // The refusal comes back as the error file, not as a thrown assertion as it does for a
    // filtered path.
    BOOST_TEST(root.open(text, QZ_Filesystem::kWrite)->hasError());
    BOOST_TEST(root.list(text).empty());
    root.mount(text, boost::make_shared<RecordingFilesystem>());
    BOOST_TEST(inner->asked.empty());
}

// Dots count only when they make up a whole "." or ".." segment, so "..." is a plain name, and
// "C:" is accepted below the first name.
const char* const kOrdinaryDottedPaths[] = {"/m/a..b", "/m/.hidden", "/m/x.", "/m/...", "/m/sub/C:"};

BOOST_DATA_TEST_CASE(dotsInsideNames_areOrdinary, boost::unit_test::data::make(kOrdinaryDottedPaths), text)
{
    QZ_Filesystem root;
    Recording inner = boost::make_shared<RecordingFilesystem>();
    root.mount("/m", inner);
    BOOST_TEST(root.exists(text));
    // One recorded path shows that the lookup reached the mount exactly once.
    BOOST_TEST(inner->asked.size() == 1u);
}

BOOST_AUTO_TEST_SUITE_END()
