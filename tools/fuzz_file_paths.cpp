// libFuzzer harness for file paths from outside (names in presets, drops, MIDI assignment
// and preference texts): the input is UTF-16 text, split into a path and a second path to
// compare with. Every cut of a path (segments, parent, name, tails, prefixes, the safety test)
// must agree with the same cut taken segment by segment through the path's iterator, and the
// path must go through a virtual filesystem with a folder on disk mounted without harm. Any
// crash, sanitizer report, disagreement or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang (see tools/CMakeLists.txt):
//   cmake --build build-fuzz --target zq_fuzz_file_paths
//   build-fuzz/tools/zq_fuzz_file_paths -timeout=5 -max_len=512 corpus/
#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_PlatformFilesystem.h"
#include "QZ_PlatformUtf8.h"
#include "TestFolder.h"

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The segments as the iterator gives them.
std::vector<path> segmentsOf(const path& p)
{
    std::vector<path> segments;
    for (path::iterator it = p.begin(); it != p.end(); ++it)
        segments.push_back(*it);
    return segments;
}

path joined(const std::vector<path>& segments, std::size_t first, std::size_t count)
{
    path result("");
    for (std::size_t i = first; i < segments.size() && i - first < count; ++i)
        result /= segments[i];
    return result;
}

bool safeBySegments(const std::vector<path>& segments)
{
    bool first = true;
    for (const path& segment : segments)
    {
        if (segment == path(".") || segment == path(".."))
            return false;
        const char16_t* text = segment.w_str();
        if (first && text[0] != 0 && text[1] == u':')
            return false;
        if (!(segment == path("/")))
            first = false;
    }
    return true;
}

bool prefixBySegments(const path& p, const std::vector<path>& segments, const path& prefix)
{
    if (prefix.length() == 0 || prefix == p)
        return true;
    if (!p.has_parent_path())
        return false;
    for (std::size_t n = 1; n < segments.size(); ++n)
        if (joined(segments, 0, n) == prefix)
            return true;
    return false;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QZ_Filesystem& filesystem()
{
    static QZ_Filesystem* root = [] {
        static const TestFolder own("zq-fuzz-paths");
        const std::string pattern = own.path().string();
        fs::create_directories(fs::path(pattern) / "a" / "b");
        std::ofstream(fs::path(pattern) / "a" / "file.txt") << "x";
        char16_t disk[1024];
        if (!QZ_Platform::utf8ToUtf16(pattern.c_str(), disk, 1024))
            std::abort();
        auto* made = new QZ_Filesystem;
        made->mount("/m", boost::make_shared<QZ_PlatformFilesystem>(disk));
        made->mount("/m/a/deeper", boost::make_shared<QZ_Filesystem>());
        return made;
    }();
    return *root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string texts[2];
    const std::size_t split = size > 0 ? data[0] : 0;
    for (std::size_t at = 1; at + 1 < size; at += 2)
    {
        const char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit != 0)
            texts[(at - 1) / 2 < split ? 0 : 1].push_back(unit);
    }
    const path p(texts[0].c_str());
    const path other(texts[1].c_str());
    const std::vector<path> segments = segmentsOf(p);

    check(p.getNumSegments() == static_cast<int>(segments.size()));
    check(p.filename() == (segments.empty() ? path("") : segments.back()));
    check(p.parent_path() == (segments.size() <= 1 ? path("") : joined(segments, 0, segments.size() - 1)));
    for (std::size_t first = 0; first <= segments.size() + 1; ++first)
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, segments.size() + 1})
            check(p.getSubSegments(static_cast<int>(first), static_cast<int>(count)) == joined(segments, first, count));
    check(QZ_Filesystem::isSafePath(p) == safeBySegments(segments));
    check(p.hasPrefix(other) == prefixBySegments(p, segments, other));
    if (p.has_parent_path())
        check(p.hasPrefix(p.parent_path()));

    // Under the mount and at the top: lookups never leave the folder or fail loudly.
    QZ_Filesystem& root = filesystem();
    for (const path& where : {p, path("/m") / p})
    {
        root.exists(where);
        root.isDirectory(where);
        root.list(where);
        const std::string native = root.nativePath(where);
        check(native.empty() || QZ_Filesystem::isSafePath(where));
    }
    return 0;
}
