// libFuzzer harness for the view interface's preset loader. The first input byte picks the
// file kind ("zqp", "fxp", "vstpreset", "nksf", "tun"), the rest is the file. It is loaded
// from a preset folder of its own through the preset lists, as a click in the browser does;
// every byte handed to the core is read, so a state outside the file shows up under ASan.
// A crash or a sanitizer report is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_presetfile
//   build-fuzz/tools/zq_fuzz_presetfile -timeout=5 -max_len=65536 corpus/
#include "ControllerAssignmetChunk.h"
#include "PresetListItem.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_View_PresetLists.h"
#include "TestFolder.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
const char* const kKinds[] = {"zqp", "fxp", "vstpreset", "nksf", "tun"};

class Host : public QZ_View_PresetHost
{
public:
    Host()
    {
        std::strcpy(pfile.shortName, "PFile");
        pfile.type = k_complexText;
        pfile.maxValue = 64.0f;
        pfile.ParamID = 0;
        std::strcpy(tuning.shortName, "Tune");
        tuning.ParamID = 1;
        tuning.moduleIndex = 0;
    }
    void getPluginInfo(QZ_ProcessDescription* destination) override
    {
        *destination = QZ_ProcessDescription{};
        std::strcpy(destination->componentName, "Zelquorin");
        std::strcpy(destination->productName, "Zelquorin");
    }
    QZ_ParameterInfo* findParameter(const char*, const char* name) override
    {
        return std::strcmp(name, "PFile") == 0 ? &pfile : nullptr;
    }
    QZ_ModuleRecord* getModuleInfo(int) override { return &module; }
    QZ_ModuleRecord* getModuleInfoL(const char*) override { return &module; }
    void* getParameterValuePointer(int index) override { return index == 0 ? fileName : nullptr; }
    void view_setParameter(int index, const void* value) override
    {
        if (index == 0)
            std::memcpy(fileName, value, sizeof fileName);
        else
            std::memcpy(table, value, sizeof table);
    }
    void refreshParameters(int) override {}
    void nativePresetChanged(const char*) override {}
    char* createFxpChunk(QZ_FileObject*, std::int32_t* size) override
    {
        *size = 0;
        return nullptr;
    }
    char* getStateInfo(const char*, std::int32_t* size) override
    {
        *size = 0;
        return nullptr;
    }
    void setStateInfo(const char* data, std::int32_t size, const char*, PresetListItem*) override
    {
        if (size < 0)
            std::abort();
        // Touch every byte handed over.
        unsigned sum = 0;
        for (std::int32_t i = 0; i < size; ++i)
            sum += static_cast<unsigned char>(data[i]);
        checksum += sum;
    }
    void fillControllerAssignments(ControllerAssignmetChunk*) override {}
    int getViewState() override { return 1; }
    const char* getNativeSuffix() override { return "fxp"; }
    std::int32_t getNumParameters() override { return 2; }
    const char* getSelectedModuleName() override { return nullptr; }
    void sendRootMessage(int, const char*) override {}
    bool areJunkPresetsShown() override { return false; }
    void addPresetUndo() override {}
    void askPresetExists(const char*, std::function<void(int)> answered) override { answered(0); }

    QZ_ParameterInfo pfile{};
    QZ_ParameterInfo tuning{};
    QZ_ModuleRecord module{"Osc1", "Osc 1", 0, 0, 0};
    char fileName[64] = {};
    float table[128] = {};
    unsigned checksum = 0;
};

struct Rig
{
    Rig()
    {
        setenv("ZELQUORIN_BASE", folder.path().c_str(), 1);
        lists.addPresetLocation(nullptr, 0);
        tuningList = lists.addTuningLocation(&host.tuning);
        QZ_Directory directory;
        QZ_String path;
        getFolder(directory, kFolderPresets, kFolderOptionShared, "zavo", "Zelquorin");
        directory.getPath(path);
        char text[1024];
        path.copyToBuffer(text, 1023);
        presets = text;
        getFolder(directory, kFolderTuningFiles, kFolderOptionShared, "zavo", "Zelquorin");
        directory.getPath(path);
        path.copyToBuffer(text, 1023);
        tunings = text;
    }
    // The base folder, first in and last out.
    TestFolder folder{"zq-fuzz-presetfile"};
    Host host;
    QZ_View_PresetLists lists{host};
    const char* tuningList = nullptr;
    std::string presets;
    std::string tunings;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size == 0)
        return 0;
    const int kind = data[0] % 5;
    const bool tuning = kind == 4;
    const std::string folder = tuning ? rig.tunings : rig.presets;
    const std::string file = folder + "F." + kKinds[kind];
    if (std::FILE* out = std::fopen(file.c_str(), "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    }
    const char* module = tuning ? rig.tuningList : nullptr;
    rig.lists.readPresetFolder(module);
    if (PresetListItem* item = rig.lists.getFirstPresetItem(module))
        rig.lists.loadPreset(item, module, false);
    std::remove(file.c_str());
    return 0;
}
