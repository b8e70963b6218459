// A copy of the built VST 3 bundle under the test's ZELQUORIN_BASE, with an empty data folder
// of its own beside the library, so tests that load the bundle read and write nothing of the
// build tree's data folder. Made once per process. privateBundleWithData makes a second copy
// whose data folder is a copy of the given one (the product's skin, presets and tunings).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string layOutPrivateBundle(const std::string& built, const char* folder, const std::string& data)
{
    namespace fs = std::filesystem;
    const char* base = std::getenv("ZELQUORIN_BASE");
    const fs::path root = fs::path(base && *base ? base : fs::temp_directory_path().string()) / folder;
    const fs::path binary = root / "Zelquorin.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(binary / "Zelquorin.data");
    fs::copy_file(fs::path(built) / "Contents" / "x86_64-linux" / "Zelquorin.so", binary / "Zelquorin.so",
                  fs::copy_options::overwrite_existing);
    if (!data.empty())
        fs::copy(data, binary / "Zelquorin.data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return (root / "Zelquorin.vst3").string();
}

inline std::string privateBundle(const std::string& built)
{
    static const std::string bundle = layOutPrivateBundle(built, "bundle", "");
    return bundle;
}

inline std::string privateBundleWithData(const std::string& built, const std::string& data)
{
    static const std::string bundle = layOutPrivateBundle(built, "bundle-data", data);
    return bundle;
}
