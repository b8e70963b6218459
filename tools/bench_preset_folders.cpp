// Cost of scanning a preset library as the browser does when the editor opens: the folder
// chain (every subfolder, depth first), and then the presets of every folder. The library has
// 20 folders of 500 presets; the second argument adds that many links "LoopN -> ." to its root
// folder, which a scan must not follow back into the library, and a third argument of 1 a link
// "Root -> /", which it must not follow into the disk. A flat library of many empty folders
// shows what appending to the chain costs. Run by hand (not a ctest entry):
// build/tools/zq_bench_preset_folders
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_Directory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A library below the temporary folder, removed at the end.
struct Library
{
    Library(int folders, int presets, int links, bool rootLink = false)
    {
        std::string pattern = (fs::temp_directory_path() / "zq-bench-presets-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        top = pattern;
        root = top / "Presets";
        for (int f = 0; f < folders; ++f)
        {
            const fs::path folder = root / ("Folder " + std::to_string(f));
            fs::create_directories(folder);
            for (int p = 0; p < presets; ++p)
                std::ofstream(folder / ("Preset " + std::to_string(p) + ".zqp")) << "#QZ=QZ_Plugin\n";
        }
        fs::create_directories(root);
        for (int k = 1; k <= links; ++k)
            fs::create_directory_symlink(".", root / ("Loop" + std::to_string(k)));
        if (rootLink)
            fs::create_directory_symlink("/", root / "Root");
    }
    ~Library()
    {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
    // The root folder with its chain.
    std::unique_ptr<PresetFolder> scan() const
    {
        auto* directory = new QZ_Directory(QZ_String((root.string() + "/").c_str()));
        auto folder = std::make_unique<PresetFolder>(directory, 0, nullptr);
        folder->scanSubfolders(directory, folder.get(), 1);
        return folder;
    }
    fs::path top;
    fs::path root;
};

int countFolders(PresetFolder* root)
{
    int n = 0;
    for (PresetFolder* f = root; f; f = f->getNext())
        ++n;
    return n;
}

void BM_ScanFolders(benchmark::State& state)
{
    const Library library(int(state.range(0)), 500, int(state.range(1)), state.range(2) != 0);
    int folders = 0;
    for (auto _ : state)
    {
        std::unique_ptr<PresetFolder> root = library.scan();
        folders = countFolders(root.get());
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["folders"] = folders;
}
BENCHMARK(BM_ScanFolders)
    ->ArgNames({"folders", "loops", "root"})
    ->Args({20, 0, 0})
    ->Args({20, 2, 0})
    ->Args({20, 5, 0})
    ->Args({20, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ScanFoldersAndPresets(benchmark::State& state)
{
    const Library library(int(state.range(0)), 500, int(state.range(1)), state.range(2) != 0);
    int presets = 0;
    for (auto _ : state)
    {
        std::unique_ptr<PresetFolder> root = library.scan();
        presets = 0;
        for (PresetFolder* f = root.get(); f; f = f->getNext())
        {
            f->scanPresets(0);
            if (PresetListItem* items = f->getItems())
                presets += items->count(true);
        }
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["presets"] = presets;
}
BENCHMARK(BM_ScanFoldersAndPresets)
    ->ArgNames({"folders", "loops", "root"})
    ->Args({20, 0, 0})
    ->Args({20, 2, 0})
    ->Args({20, 5, 0})
    ->Args({20, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ScanManyEmptyFolders(benchmark::State& state)
{
    const Library library(int(state.range(0)), 0, 0);
    for (auto _ : state)
    {
        std::unique_ptr<PresetFolder> root = library.scan();
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BM_ScanManyEmptyFolders)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
