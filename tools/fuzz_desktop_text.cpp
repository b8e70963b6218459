// libFuzzer harness for the texts other programs hand over on the desktop (clipboard and drag
// and drop): UTF-8 and Latin-1 to Windows-1252, and text/uri-list file lists. Any bytes must
// convert without a sanitizer report; what a list yields must write back into a list that reads
// the same files. Any crash, report or mismatch is a fault.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_hdrop.cpp):
//   cmake --build build-fuzz --target zq_fuzz_desktop_text
//   build-fuzz/tools/zq_fuzz_desktop_text -timeout=5 -max_len=4096 corpus/
#include "QZ_PlatformDesktopText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string ansi = QZ_Platform::ansiFromUtf8(bytes);
    // Every character becomes exactly one byte or none of them grow: never more than came.
    if (ansi.size() > size)
        std::abort();
    bool exact = false;
    QZ_Platform::latin1FromAnsi(QZ_Platform::ansiFromLatin1(bytes), exact);
    QZ_Platform::ansiFromUtf8(QZ_Platform::utf8FromAnsi(ansi));

    const auto files = QZ_Platform::filesOfUriList(bytes, "fuzzhost");
    const auto again = QZ_Platform::filesOfUriList(QZ_Platform::uriListOfFiles(files), "fuzzhost");
    if (again != files)
        std::abort();
    return 0;
}
