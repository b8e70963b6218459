// libFuzzer harness for the renderer's note list reader: any text must give either notes
// within the documented ranges or an error naming a line, never a crash, a sanitizer report
// or a slow input: note lists come from files the user names.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_notelist
//   build-fuzz/tools/zq_fuzz_notelist -timeout=5 -max_len=4096 corpus/
#include "NoteList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const NoteListResult result = NoteList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result.error.empty() && !result.notes.empty())
        std::abort();
    for (const NoteEvent& e : result.notes)
        if (e.start < 0.0 || e.note < 0 || e.note > 127 || e.velocity < 1 || e.velocity > 127 || !(e.length > 0.0) ||
            e.start + e.length > NoteList::kMaxSeconds)
            std::abort();
    return 0;
}
