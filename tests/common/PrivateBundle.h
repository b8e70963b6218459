// A copy of the built VST 3 bundle under the test's ZELQUORIN_BASE, with an empty data folder
// of its own beside the library, so tests that load the bundle read and write nothing of the
// build tree's data folder. Made once per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string privateBundle(const std::string& built)
{
    static const std::string bundle = [&] {
        namespace fs = std::filesystem;
        const char* base = std::getenv("ZELQUORIN_BASE");
        const fs::path root = fs::path(base && *base ? base : fs::temp_directory_path().string()) / "bundle";
        const fs::path binary = root / "Zelquorin.vst3" / "Contents" / "x86_64-linux";
        fs::create_directories(binary / "Zelquorin.data");
        fs::copy_file(fs::path(built) / "Contents" / "x86_64-linux" / "Zelquorin.so", binary / "Zelquorin.so",
                      fs::copy_options::overwrite_existing);
        return (root / "Zelquorin.vst3").string();
    }();
    return bundle;
}
