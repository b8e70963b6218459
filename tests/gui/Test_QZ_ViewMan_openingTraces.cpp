// What support reads in the trace when an editor opens over a damaged default-skin file: one
// that cannot be opened and one whose size cannot be had, each through the editor's opening.
#include "SkinSetupFixture.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using SkinSetup::Editor;
using TestSupport::TraceCapture;

namespace
{
// Makes the size query of one file fail once, the way a failing disk or network share does.
// The size query is the second status query on one open of the file (opening makes the first),
// so an open is marked through its owner field, which belongs to that open alone.
struct FailingSizeQuery
{
    static inline std::string path;
    static inline bool armed = false;

    explicit FailingSizeQuery(const std::filesystem::path& file)
    {
        path = std::filesystem::weakly_canonical(file).string();
        armed = true;
    }
    ~FailingSizeQuery() { armed = false; }

    static bool isThePath(int fd)
    {
        char link[64];
        char target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        return n > 0 && std::string(target, static_cast<std::size_t>(n)) == path;
    }
    // True for the call to fail.
    static bool take(int fd)
    {
        if (!armed || !isThePath(fd)) return false;
        if (::fcntl(fd, F_GETOWN) != ::getpid())
        {
            ::fcntl(fd, F_SETOWN, ::getpid());
            return false;
        }
        armed = false;
        return true;
    }
};
} // namespace

extern "C" int fstat(int fd, struct stat* buffer) noexcept
{
    using Real = int (*)(int, struct stat*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fstat"));
    if (FailingSizeQuery::take(fd))
    {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer);
}

namespace
{
const std::string kSkin = "CONTROL type='Pane' name='MainPane' bounds='0 0 400 200' parent='root'\n"
                          "CONTROL type='Knob' name='Cutoff' bounds='10 10 28 28' parent='MainPane'\n"
                          "ALTERNATIVE filename='A.txt' name='Skin A'\n"
                          "ALTERNATIVE filename='B.txt' name='Skin B'\n";

// An editor with two skins to choose from, so that opening it works out the default skin.
struct TwoSkinEditor : Editor
{
    TwoSkinEditor() { write("Zq.txt", kSkin); }
    std::filesystem::path defaultFile() const { return folder / "Zqdefault.txt"; }
    std::string defaultSkin() const
    {
        QZ_PreferenceEntry* entry = viewMan->getPreference("AllViews", "DefaultSkin", 0);
        return entry ? entry->value : "(none)";
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(OpeningTracesSuite)

// A default-skin file that cannot be opened (a folder of that name) is traced; the editor still
// opens and takes its own skin as the default.
BOOST_AUTO_TEST_CASE(opening_withAnUnopenableDefaultSkinFile_tracesItAndFallsBack)
{
    TwoSkinEditor editor;
    std::filesystem::create_directories(editor.defaultFile());
    TraceCapture capture;
    editor.open();
    BOOST_TEST(capture.contains("readDefaultSetupNameFromDefaultSetupFilen e: "), capture.all());
    BOOST_TEST(!capture.contains("DEFAULT SKIN FILE"));
    BOOST_TEST(editor.find("Cutoff") != nullptr);
    BOOST_TEST(editor.defaultSkin() == "Zq.txt");
}

// The size of the default-skin file cannot be had: traced, and no name is read from it. The
// same file read whole names its skin.
BOOST_DATA_TEST_CASE(opening_whenTheDefaultSkinFileHasNoSize_tracesItAndFallsBack,
                     boost::unit_test::data::make({false, true}), sizeFails)
{
    TwoSkinEditor editor;
    SkinSetup::writeFile(editor.defaultFile(), "INCLUDE filename='B.txt'\n");
    TraceCapture capture;
    {
        std::optional<FailingSizeQuery> failing;
        if (sizeFails) failing.emplace(editor.defaultFile());
        editor.open();
        BOOST_TEST(!FailingSizeQuery::armed); // the query did fail
    }
    BOOST_TEST(capture.contains("Can't get size of defaultSkinFile: ") == sizeFails, capture.all());
    BOOST_TEST(!capture.contains("Can't read bytes of defaultSkinFile"));
    BOOST_TEST(editor.defaultSkin() == (sizeFails ? "Zq.txt" : "Skin B"));
}

BOOST_AUTO_TEST_SUITE_END()
