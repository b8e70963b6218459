// The built tree's factory presets, as the tests that play each of them at a sample rate read
// them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Every factory preset file, sorted by path.
inline std::vector<std::filesystem::path> factoryPresets()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> presets;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZQ_FACTORY_PRESETS) / "Zelquorin"))
        if (entry.path().extension() == ".zqp")
            presets.push_back(entry.path());
    std::sort(presets.begin(), presets.end());
    // A folder without presets fails rather than leaving the table empty.
    if (presets.empty())
        presets.push_back(fs::path(ZQ_FACTORY_PRESETS) / "no factory preset found.zqp");
    return presets;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A test case: one factory preset at one sample rate, or the default sound where the path is
// empty.
struct PresetAtRate
{
    std::filesystem::path preset;
    int rate;
};
inline std::ostream& operator<<(std::ostream& os, const PresetAtRate& c)
{
    return os << (c.preset.empty() ? std::string("the default sound") : c.preset.stem().string()) << " at "
              << c.rate << " Hz";
}
