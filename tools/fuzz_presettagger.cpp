// libFuzzer harness for the preset tag databases. The input is a whole "Junk.db.txt" in a
// library folder of its own. The tagger reads it and answers a lookup for every line of the
// input; released unchanged, it must leave the file byte for byte (or remove it when it held
// only zero bytes). A second tagger then takes one new entry and writes the file back; it must
// keep every line of the old text that is no folder key, and a third tagger must read exactly
// the entries the second one held. A crash, a sanitizer report, a changed or removed file, a
// lost line or a changed set of entries is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_presettagger
//   build-fuzz/tools/zq_fuzz_presettagger -timeout=5 -max_len=4096 corpus/
#include "PresetFolder.h"
#include "PresetTagger.h"
#include "QZ_Directory.h"
#include "TestFolder.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

const std::string& libraryFolder()
{
    static const std::string folder = [] {
        static const TestFolder own("zq-fuzz-tagger");
        return own.path().string() + "/";
    }();
    return folder;
}

// Keys that hold entries, in order, with their entries: what a write keeps.
Entries entriesOf(const PresetTagger& tagger)
{
    Entries entries;
    for (const PresetTagger::Node* key = tagger.getTree(); key; key = key->next)
        for (const PresetTagger::Node* entry = key->firstChild; entry; entry = entry->next)
            entries.emplace_back(key->text, entry->text);
    return entries;
}

PresetTagger* open(PresetFolder& root)
{
    return PresetTagger::getTagger("Fuzz", "Junk", &root);
}

std::string readFile(const std::string& path, bool& exists)
{
    std::string text;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    exists = in != nullptr;
    if (!in)
        return text;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
        text.append(block, n);
    std::fclose(in);
    return text;
}

// The lines of a text that are no folder key, cut at every line end and zero byte, without
// a leading byte-order mark: what a write-back must not lose.
std::set<std::string> nonKeyLines(std::string text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::set<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find_first_of(std::string("\r\n\0", 3), start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start && text[start] != '/' && text[start] != '\\')
            lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = libraryFolder() + "Junk.db.txt";
    if (std::FILE* out = std::fopen(file.c_str(), "wb"))
    {
        if (size > 0 && std::fwrite(data, 1, size, out) != size)
            std::abort();
        std::fclose(out);
    }
    else
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);

    PresetFolder root(new QZ_Directory(QZ_String(libraryFolder().c_str())), 0, "Fuzz");
    PresetTagger* tagger = open(root);
    // Every line of the input, as key and as entry.
    std::size_t start = 0;
    for (int n = 0; n < 64 && start < text.size(); ++n)
    {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        tagger->hasEntry(line.c_str(), line.c_str());
        tagger->hasEntry("/", line.c_str());
        start = end + 1;
    }
    PresetTagger::release();
    bool exists = false;
    const std::string unchanged = readFile(file, exists);
    const bool onlyZeros = text.find_first_not_of('\0') == std::string::npos;
    if (exists == onlyZeros || (exists && unchanged != text))
        std::abort();
    if (!exists)
        return 0;

    tagger = open(root);
    tagger->addEntry("/fuzz/", "added.zqp", true);
    Entries expected = entriesOf(*tagger);
    PresetTagger::release();
    const std::set<std::string> kept = nonKeyLines(readFile(file, exists));
    for (const std::string& line : nonKeyLines(text))
        if (kept.count(line) == 0)
            std::abort();

    PresetTagger* again = open(root);
    if (entriesOf(*again) != expected)
        std::abort();
    PresetTagger::release();
    std::remove(file.c_str());
    return 0;
}
