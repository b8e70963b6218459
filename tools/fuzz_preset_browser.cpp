// libFuzzer harness for the preset browser's outside input: drop payloads from other programs
// on the folder tree (text of file paths, possibly unterminated), and the list's skin settings
// and pointer input. The input chooses a payload, where it is dropped, then a few list
// settings, presses, wheel turns and keys, with a draw after each. The drop always copies,
// so a path the input happens to name is never moved away. Any crash, sanitizer report or
// hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_preset_browser
//   ZELQUORIN_BASE=$(mktemp -d) build-fuzz/tools/zq_fuzz_preset_browser -timeout=5 -max_len=2048 corpus/
#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_DragDropType.h"
#include "QZ_Folders.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Directory.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"
#include "TestFolder.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
class BrowserInterface : public QZ_View_Interface
{
public:
    void getPluginInfo(void* destination) override
    {
        auto* description = static_cast<QZ_ProcessDescription*>(destination);
        *description = QZ_ProcessDescription{};
        std::strcpy(description->componentName, "Zelquorin");
        std::strcpy(description->productName, "Zelquorin");
    }
    void revealFile(QZ_FileObject*) override {}
};

std::string presetsFolder()
{
    static std::string folder = [] {
        static const TestFolder base("zq_fuzz_browser");
        setenv("ZELQUORIN_BASE", base.path().c_str(), 1);
        QZ_Directory directory;
        if (getFolder(directory, kFolderPresets, kFolderOptionShared, "zavo", "Zelquorin") != 0)
            return std::string();
        QZ_String path;
        directory.getPath(path);
        char text[1024] = {};
        path.copyToBuffer(text, 1023);
        return std::string(text);
    }();
    return folder;
}

// A small library, made afresh for every input so copies do not pile up.
void makeLibrary(const std::string& root)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    for (const char* folder : {"Bass", "Pads/Soft", "Pads/Hard"})
        std::filesystem::create_directories(root + folder, ignored);
    for (const char* file : {"One.zqp", "Two.fxp", "Bass/Sub.zqp", "Pads/Soft/Felt.nksf"})
        std::ofstream(root + file) << "#cm=PCore\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string root = presetsFolder();
    if (root.empty())
        return 0;
    makeLibrary(root);
    FuzzBytes in{data, size};
    BrowserInterface core;
    {
        QZ_ViewMan viewMan(&core);
        viewMan.createDefaultObjects();
        core.addPresetLocation(nullptr, 0);
        const QZ_Rect treeBounds{0, 0, 120, 96};
        const QZ_Rect listBounds{130, 0, 200, 80};
        QZ_ViewControl* treeControl = viewMan.createControl("PresetManager", &treeBounds);
        QZ_ViewControl* listControl = viewMan.createControl("PresetSelector", &listBounds);
        auto* tree = dynamic_cast<QZ_View_PresetManager*>(treeControl);
        auto* list = dynamic_cast<QZ_View_PresetSelector*>(listControl);
        QZ_Context context;
        if (tree && list)
        {
            // The payload: a length, then that many bytes as they come, without a terminator.
            const std::size_t length = std::min<std::size_t>(std::size_t(in.nextByte()) * 8, size - std::min(size, in.at));
            const std::uint8_t* payload = data + in.at;
            in.at += length;
            const QZ_Point at{float(in.nextByte() % 130), float(in.nextByte() % 110)};
            tree->draw(&context);
            tree->drop(at, 4, in.nextByte() % Num_QZ_DragDropTypes, int(length), payload);
            tree->timer();
            tree->revealCurrentFolder();
            tree->draw(&context);

            const int steps = in.nextByte() & 15;
            for (int i = 0; i < steps; ++i)
            {
                const QZ_Point p{130.0f + float(std::int8_t(in.nextByte())) * 2.0f,
                                 float(std::int8_t(in.nextByte())) * 2.0f};
                switch (in.nextByte() % 8)
                {
                case 0:
                {
                    const std::string value = std::to_string(std::int8_t(in.nextByte()));
                    list->setProperty("Columns", 1, value.c_str());
                    break;
                }
                case 1:
                    list->mouseDown(p, in.nextByte() & 9);
                    list->mouseDrag(QZ_Point{p.x + float(std::int8_t(in.nextByte())), p.y + float(std::int8_t(in.nextByte()))});
                    break;
                case 2:
                    list->mouseWheel(float(std::int8_t(in.nextByte())), 0);
                    break;
                case 3:
                    list->keyDown(28 + (in.nextByte() & 3), 0);
                    break;
                case 4:
                    list->receiveMessage(nullptr, 61 + (in.nextByte() & 1), 0, nullptr);
                    break;
                case 5:
                {
                    int dragSize = 0;
                    list->getDragData(dragSize);
                    break;
                }
                case 6:
                    tree->mouseDown(QZ_Point{p.x - 130.0f, p.y}, in.nextByte() & 1);
                    tree->mouseWheel(float(std::int8_t(in.nextByte())), 0);
                    break;
                default:
                    QZ_View_PresetSelector::setJunkShown((in.nextByte() & 1) != 0);
                    break;
                }
                list->draw(&context);
                tree->draw(&context);
            }
        }
        delete treeControl;
        delete listControl;
    }
    QZ_View_PresetSelector::setJunkShown(false);
    return 0;
}
