// libFuzzer harness for the comparison of two state texts by their sound
// (QZ_ParaMan::sameSound), which decides whether a host's setState loads anything. The input's
// first byte says how the two states are made from the rest, so that they often share the text
// up to the data section, as two states of one sound taken blocks apart do:
//   0  the second is the first with one byte of one data record changed (record index: 2nd
//      byte, place in it: 3rd, new value: 4th), its records encoded again
//   1  the same with a byte anywhere in the records (place: 2nd and 3rd bytes, value: 4th)
//   2  the second is the first with one character from its "$$$$" on replaced (place: 2nd
//      and 3rd bytes, character: 4th)
//   3  two states given whole, the second from the offset the next three bytes give
// A state must equal itself and the answer must not depend on the order; any crash or
// sanitizer report is a fault too. Seeds: corpus/state_compare (zq_state_compare_seeds
// writes them from the real plug-in).
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_vst3state.cpp):
//   build-fuzz/tools/zq_fuzz_state_compare -timeout=20 -max_len=16384 <work folder> corpus/state_compare
//   build-fuzz/tools/zq_state_compare_seeds build/Zelquorin.vst3 corpus/state_compare   (new seeds)
#include "QZ_BinaryText.h"
#include "QZ_ParaMan.h"
#include "QZ_Platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void silent(const char*) {}

// Exact-size copies: a read past either state shows under AddressSanitizer.
bool same(const std::string& a, const std::string& b)
{
    const std::unique_ptr<char[]> x(new char[a.size() + 1]);
    const std::unique_ptr<char[]> y(new char[b.size() + 1]);
    a.copy(x.get(), a.size());
    b.copy(y.get(), b.size());
    return QZ_ParaMan::sameSound(x.get(), static_cast<int>(a.size()), y.get(), static_cast<int>(b.size()));
}

// Where a state's encoded records start (after "$$$$" and the size's digits and line end),
// and the size those digits declare; npos when it has no data section.
std::size_t recordsStart(const std::string& state, int& declared)
{
    const std::size_t mark = state.find("$$$$");
    if (mark == std::string::npos)
        return mark;
    std::size_t i = mark + 4;
    declared = 0;
    for (; i < state.size() && state[i] >= '0' && state[i] <= '9' && declared < (1 << 22); ++i)
        declared = declared * 10 + (state[i] - '0');
    if (i < state.size() && state[i] == '\n')
        ++i;
    return i;
}

// The state with its records decoded, changed by change and encoded again; empty when the
// records cannot be read.
template <typename Change>
std::string withRecords(const std::string& state, Change&& change)
{
    int declared = 0;
    const std::size_t start = recordsStart(state, declared);
    if (start == std::string::npos || declared <= 0 || declared >= (1 << 22))
        return {};
    std::vector<char> records(static_cast<std::size_t>(declared) + 16);
    int produced = 0;
    const std::string encoded = state.substr(start);
    if (!decodeBinaryText(reinterpret_cast<unsigned char*>(records.data()), encoded.c_str(), declared, &produced) ||
        produced <= 0)
        return {};
    records.resize(static_cast<std::size_t>(produced));
    if (!change(records))
        return {};
    std::vector<char> text(static_cast<std::size_t>(std::max(encodedTextBound(produced), produced)) + 1);
    const int length = encodeBinaryText(text.data(), reinterpret_cast<unsigned char*>(records.data()), produced);
    return state.substr(0, start) + std::string(text.data(), static_cast<std::size_t>(length)) + std::string("\n\0", 2);
}

void check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "sameSound: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (QZ_Platform::setDebugSink(&silent), true);
    (void)quiet;
    if (size < 4)
        return 0;
    const unsigned char how = data[0] % 4;
    const std::size_t p1 = data[1], p2 = data[2], p3 = data[3];
    std::string a(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string b;
    switch (how)
    {
    case 0:
        b = withRecords(a, [&](std::vector<char>& records) {
            int length = 0;
            char* record =
                QZ_ParaMan::findBinaryChunk(records.data(), static_cast<int>(records.size()), static_cast<int>(p1), &length, false);
            if (!record || length <= 0)
                return false;
            record[p2 % static_cast<std::size_t>(length)] = static_cast<char>(p3);
            return true;
        });
        break;
    case 1:
        b = withRecords(a, [&](std::vector<char>& records) {
            records[(p1 | p2 << 8) % records.size()] = static_cast<char>(p3);
            return true;
        });
        break;
    case 2:
    {
        const std::size_t mark = a.find("$$$$");
        if (mark == std::string::npos)
            return 0;
        b = a;
        b[mark + (p1 | p2 << 8) % (a.size() - mark)] = static_cast<char>(p3);
        break;
    }
    default:
    {
        const std::size_t cut = std::min(a.size(), p1 | p2 << 8 | p3 << 16);
        b = a.substr(cut);
        a.resize(cut);
        break;
    }
    }
    check(same(a, a), "a state differs from itself");
    check(same(b, b), "a state differs from itself");
    check(same(a, b) == same(b, a), "the answer depends on the order");
    return 0;
}
