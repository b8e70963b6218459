// libFuzzer harness for the Enter Text dialog's text path: any text, at any target length,
// goes into the shared dialog buffer and back into a target of that length. The buffer must
// stay terminated within its 1024 bytes and the target must get at most length - 1 characters
// and a terminator. Any crash, sanitizer report or overrun is a fault.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_hdrop.cpp):
//   build-fuzz/tools/zq_fuzz_textinput -timeout=5 -max_len=8192 corpus/
#include "FuzzBytes.h"
#include "QZ_TextInputBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes bytes{data, size};
    // Lengths far past the buffer and below 1 matter most.
    const int length = bytes.nextInt() % 6000;
    const std::size_t offset = bytes.at < size ? bytes.at : size;
    const std::string text(reinterpret_cast<const char*>(data) + offset, size - offset);

    QZ_TextInputBuffer::fill(text.c_str(), length);
    const char* buffer = QZ_TextInputBuffer::get();
    const std::size_t shown = strnlen(buffer, QZ_TextInputBuffer::kSize);
    if (shown >= std::size_t(QZ_TextInputBuffer::kSize))
        std::abort();
    if (std::strcmp(buffer, "...") != 0 && length >= 1 && shown > std::size_t(length - 1))
        std::abort();

    // The dialog may hand back anything the user typed, too.
    QZ_TextInputBuffer::set(text.c_str());
    const int capacity = length < 1 ? 1 : length;
    std::vector<char> target(std::size_t(capacity) + 16, '#');
    QZ_TextInputBuffer::copyTo(target.data(), length);
    if (length >= 1)
    {
        const std::size_t written = strnlen(target.data(), target.size());
        if (written > std::size_t(length - 1) || target[std::size_t(capacity)] != '#')
            std::abort();
    }
    else if (target[0] != '#')
        std::abort();
    return 0;
}
