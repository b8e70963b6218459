// libFuzzer harness for reading NKS preset files. An input that starts with "RIFF" is taken
// as a whole .nksf file: opened through libgig's RIFF layer, read into an NKS_Data and, when
// that succeeds, written back to a file. Any other input's first byte picks what the rest is: a msgpack
// payload of one chunk (sound info, controller pages, plug-in info), parsed and, when that
// validates, written again and re-read, which must give the same bytes; or a preset text whose
// meta block the NKS converter reads. Every exception the loaders catch is fine; a crash, a
// sanitizer report or a changed rewrite is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_nks_file
//   build-fuzz/tools/zq_fuzz_nks_file -timeout=5 -max_len=8192 corpus/
#include "NKS_DefaultMapping.h"
#include "NKS_File.h"
#include "NKS_PresetConverter.h"
#include "QZ_Exception.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace
{

// An in-memory file with a path that libgig can open.
struct MemoryFile
{
    int fd;
    std::string path;
    explicit MemoryFile(const char* name) : fd(memfd_create(name, 0)), path("/proc/self/fd/" + std::to_string(fd))
    {
        if (fd < 0)
            std::abort();
    }
    void replace(const std::uint8_t* data, std::size_t size) const
    {
        if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
            std::abort();
    }
};

// Where the rewrite goes: a real file, as the writer saves through a temporary file beside it
// and renames it over the old one.
std::string outputPath()
{
    char16_t folder[1024];
    if (QZ_Platform::getPrivateTempFolder(folder, 1024) != 0)
        std::abort();
    return QZ_Platform::utf16ToUtf8(folder) + "/fuzz-nks-out.nksf";
}

void readFile(const std::uint8_t* data, std::size_t size)
{
    static const MemoryFile input("nksf-in");
    static const std::string output = outputPath();
    input.replace(data, size);
    RIFF::File riff(input.path);
    NKS_Data nks;
    NKS_File file(&riff, &nks);
    file.read();
    nks.toString();
    file.write(output);
}

std::string rewrite(MsgPackChunk& chunk, const std::string& payload)
{
    std::stringstream in(payload);
    if (!chunk.parse(in, 0, static_cast<int>(payload.size())))
        return std::string();
    std::stringstream out;
    chunk.write(out);
    return out.str();
}

// Bytes the writer made must read back without complaint, to the same bytes.
template <typename Chunk>
void checkRewrite(const std::string& payload)
{
    Chunk first;
    const std::string written = rewrite(first, payload);
    if (written.empty())
        return;
    try
    {
        Chunk second;
        if (rewrite(second, written) != written)
            std::abort();
    }
    catch (...)
    {
        std::abort();
    }
}

void convertText(const std::string& text)
{
    static const char kCategories[] = "Basses/Bass:Analogue, Sub|Leads:Brass, Synth|Other:Initialize";
    NKS_DefaultMapping mapping("fuzz", kCategories, "Mono|Poly|Host Synced", nullptr);
    NKS_Data data;
    NKS_PresetInfo info{"name", "zavo", "INST", {"fuzz"}};
    // The text's own NULs end it for the meta search, as they would in a preset.
    NKS_PresetConverter::convert(&data, info, &mapping, text.c_str(), static_cast<int>(text.size()));
    std::stringstream out;
    data.soundInfo.write(out);
}

void readPayload(const std::uint8_t* data, std::size_t size)
{
    const std::string payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4)
    {
    case 0: checkRewrite<SoundInfoChunk>(payload); break;
    case 1: checkRewrite<ControllerAssignmetChunk>(payload); break;
    case 2: checkRewrite<PluginInfoChunk>(payload); break;
    default: convertText(payload); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    try
    {
        if (size >= 4 && std::string(reinterpret_cast<const char*>(data), 4) == "RIFF")
            readFile(data, size);
        else
            readPayload(data, size);
    }
    catch (const QZ_Exception&)
    {
    }
    catch (const RIFF::Exception&)
    {
    }
    catch (const std::bad_alloc&)
    {
        std::abort(); // every size is checked before it is allocated
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
