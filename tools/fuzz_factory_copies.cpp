// libFuzzer harness for the list of factory files a user folder received (read by getFolder
// on the first use of the folder in a process): any bytes in place of the list must give a
// start that copies only files the user folder lacks, never writes over or removes the user's
// files, and leaves a list that reads back whole.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_vst3state.cpp for the configure line):
//   build-fuzz/tools/zq_fuzz_factory_copies -timeout=10 -max_len=4096 corpus/
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_FoldersTesting.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "TestFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
const char* const kFactoryFiles[] = {"Keys/Comb Piano.zqp", "Pads/Breath Choir.zqp", "Top.zqp"};

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A base folder with a stand-in library and its factory presets, made once.
const fs::path& root()
{
    static const fs::path folder = [] {
        static const TestFolder own("zq-fuzz-factory");
        const fs::path made = own.path();
        setenv("ZELQUORIN_BASE", (made / "base").c_str(), 1);
        writeAll(made / "lib/libZelquorin.so", "");
        for (const char* file : kFactoryFiles)
            writeAll(made / "lib/Zelquorin.data/Presets/Zelquorin" / file, std::string("factory ") + file);
        char16_t library[1024];
        if (!QZ_Platform::utf8ToUtf16((made / "lib/libZelquorin.so").c_str(), library, 1024))
            std::abort();
        QZ_Platform::setModuleFilePathOverride(library);
        return made;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path user = root() / "base/zavo/Presets/Zelquorin";
    fs::remove_all(user);
    writeAll(user / "Keys/Comb Piano.zqp", "mine");
    writeAll(user / "Mine.zqp", "mine too");
    writeAll(user / ".zq-factory-copies.txt", std::string(reinterpret_cast<const char*>(data), size));

    QZ_FoldersTesting::forgetAlternateFolder();
    QZ_Directory folder;
    if (getFolder(folder, kFolderPresets, kFolderOptionShared, "zavo", "Zelquorin") != 0)
        __builtin_trap();
    if (readAll(user / "Keys/Comb Piano.zqp") != "mine" || readAll(user / "Mine.zqp") != "mine too")
        __builtin_trap();
    // What the list written back names stays as it is at the next start.
    const std::string list = readAll(user / ".zq-factory-copies.txt");
    QZ_FoldersTesting::forgetAlternateFolder();
    if (getFolder(folder, kFolderPresets, kFolderOptionShared, "zavo", "Zelquorin") != 0 ||
        readAll(user / ".zq-factory-copies.txt") != list)
        __builtin_trap();
    return 0;
}
