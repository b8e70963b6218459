// A copy of the built VST 3 bundle under the test's ZELQUORIN_BASE, with an empty data folder
// of its own beside the library, so tests that load the bundle read and write nothing of the
// build tree's data folder. Made once per process. privateBundleWithData makes a second copy
// whose data folder is a copy of the given one (the product's skin, presets and tunings);
// layOutBundleWithPrograms one with a user folder of its own whose "MIDI Programs" it fills.
#pragma once

#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

inline std::string layOutPrivateBundle(const std::string& built, const char* folder, const std::string& data)
{
    namespace fs = std::filesystem;
    const fs::path root = runFolder() / folder;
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

// A file of the user's "MIDI Programs" folder: a factory preset (relative to the data folder's
// "Presets/Zelquorin") under the name it takes there, sub-folders included ("Pads/x.zqp"); with
// no preset named, a file of the content given.
struct ProgramFile
{
    std::string preset;
    std::string as;
    std::string content = {};
};

// A bundle copy in `folder` with the product's data, and the user folder beside it
// (userFolderOf) whose "MIDI Programs" holds the files in the order given: the order in which
// they are written to the disk.
inline std::string layOutBundleWithPrograms(const std::string& built, const char* folder, const std::string& data,
                                            const std::vector<ProgramFile>& programs)
{
    namespace fs = std::filesystem;
    const std::string laidOut = layOutPrivateBundle(built, folder, data);
    const fs::path user = fs::path(laidOut).parent_path() / "user";
    fs::remove_all(user);
    const fs::path folderOfPrograms = user / "zavo" / "Presets" / "Zelquorin" / "MIDI Programs";
    fs::create_directories(folderOfPrograms);
    for (const ProgramFile& file : programs)
    {
        const fs::path target = folderOfPrograms / file.as;
        fs::create_directories(target.parent_path());
        if (file.preset.empty())
            std::ofstream(target, std::ios::binary) << file.content;
        else
            fs::copy_file(fs::path(data) / "Presets" / "Zelquorin" / file.preset, target);
    }
    return laidOut;
}

// What ZELQUORIN_BASE names for a bundle laid out by layOutBundleWithPrograms.
inline std::string userFolderOf(const std::string& bundle)
{
    return (std::filesystem::path(bundle).parent_path() / "user").string();
}

// A bundle copy with the product's data whose user folder's "MIDI Programs" holds four factory
// presets, programs 0 to 3 of bank 0: for tests whose program changes must name a program.
// Load it with ZELQUORIN_BASE set to userFolderOf(it).
inline std::string bundleWithFourPrograms(const std::string& built, const std::string& data)
{
    static const std::string bundle =
        layOutBundleWithPrograms(built, "four-programs", data,
                                 {{"Keys/Comb Piano.zqp", "1 Comb Piano.zqp"},
                                  {"Plucks/Nylon Pluck.zqp", "2 Nylon Pluck.zqp"},
                                  {"Plucks/Square Harp.zqp", "3 Square Harp.zqp"},
                                  {"Pads/Bowed Strings.zqp", "4 Bowed Strings.zqp"}});
    return bundle;
}
