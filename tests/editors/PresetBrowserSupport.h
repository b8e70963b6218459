// The preset browser views in a headless editor over real preset lists: a fresh data folder
// per test (ZELQUORIN_BASE), a view interface whose preset operations are the real ones (the
// preset lists of the view interface, reading and writing files there), with a product name,
// a state text to save and load, and logs of loads, saves and reveals. The file manager is
// never opened: reveals are only logged.
#pragma once

#include "../gui/PresetHostDouble.h"
#include "EditorHarness.h"
#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_File.h"
#include "QZ_ProcessDescription.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace PresetBrowserTest
{
class PresetViewInterface : public FakeViewInterface
{
public:
    void getPluginInfo(void* destination) override
    {
        auto* description = static_cast<QZ_ProcessDescription*>(destination);
        *description = QZ_ProcessDescription{};
        std::strcpy(description->componentName, "Zelquorin");
        std::strcpy(description->productName, "Zelquorin");
    }
    // The real preset side for everything the fake answers itself.
    void addPresetLocation(const char* module, int kind) override { QZ_View_Interface::addPresetLocation(module, kind); }
    PresetFolder* getCurrentPresetFolder(const char* module) override
    {
        return QZ_View_Interface::getCurrentPresetFolder(module);
    }
    void setCurrentPresetFolder(PresetFolder* folder, const char* module) override
    {
        QZ_View_Interface::setCurrentPresetFolder(folder, module);
    }
    const char* getCurrentPresetName(const char* module) override
    {
        return QZ_View_Interface::getCurrentPresetName(module);
    }
    const char* getCurrentSuffix(const char* module) override { return QZ_View_Interface::getCurrentSuffix(module); }
    void setCurrentPresetName(const char* name, const char* suffix, const char* module) override
    {
        QZ_View_Interface::setCurrentPresetName(name, suffix, module);
    }
    void goNextPreset(const char* module) override
    {
        ++nextPresetCalls;
        QZ_View_Interface::goNextPreset(module);
    }
    void goPrevPreset(const char* module) override
    {
        ++prevPresetCalls;
        QZ_View_Interface::goPrevPreset(module);
    }
    void loadPreset(PresetListItem* item, const char* module, bool quiet) override
    {
        loads.push_back(std::string(item ? item->getName() : "<null>") + (quiet ? " quiet" : ""));
        QZ_View_Interface::loadPreset(item, module, quiet);
    }
    bool savePreset(char* name, const char* module, bool noQuestion, bool noRefresh) override
    {
        saves.push_back(name ? name : "<null>");
        if (failSaves)
            return false;
        return QZ_View_Interface::savePreset(name, module, noQuestion, noRefresh);
    }
    void createPresetFolder(const char* folderName, const char* module, const char* inFolder = nullptr) override
    {
        createdFolders.push_back(folderName ? folderName : "<null>");
        QZ_View_Interface::createPresetFolder(folderName, module, inFolder);
    }
    void revealFile(QZ_FileObject* file) override
    {
        QZ_String path;
        if (file)
            file->getPath(path);
        char text[1024] = {};
        path.copyToBuffer(text, 1023);
        reveals.push_back(text);
    }

    std::vector<std::string> loads, saves, createdFolders, reveals;
    // Every save fails (a full disk, a folder without permission).
    bool failSaves = false;
};

// The data folder outlives the editor and its view interface (which writes the tag files when
// it goes).
struct PresetFolderHolder
{
    PresetFolderHolder() : top(PresetRig::makeBase()), env("ZELQUORIN_BASE", top.c_str()) {}
    ~PresetFolderHolder()
    {
        viewInterface.reset();
        std::error_code ignored;
        std::filesystem::remove_all(top, ignored);
    }
    // The presets folder on disk, ending with "/".
    static std::string presets() { return PresetRig::folderOf(kFolderPresets); }
    static void file(const std::string& relative, const std::string& content = "#cm=PCore\n")
    {
        const std::filesystem::path at = presets() + relative;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    }
    static void makeFolder(const std::string& relative) { std::filesystem::create_directories(presets() + relative); }
    static bool exists(const std::string& relative) { return std::filesystem::exists(presets() + relative); }

    static std::string read(const std::string& relative) { return PresetRig::read(presets() + relative); }

    std::string top;
    ScopedEnv env;
    std::unique_ptr<PresetViewInterface> viewInterface = std::make_unique<PresetViewInterface>();
    PresetViewInterface& core = *viewInterface;
};

struct BrowserEditor : PresetFolderHolder, EditorTest::EditorHarness
{
    // Opens the editor on the skin once the library on disk is made; the patch list is read
    // as a host's editor would read it.
    void start(const std::string& skin)
    {
        useProvider(&core);
        // The product keeps its MIDI programs in the presets folder; an opened editor makes the
        // folder, so it is there from the first scan on.
        makeFolder("MIDI Programs");
        core.addPresetLocation(nullptr, 0);
        open(skin);
    }
    // Closes the editor as a host does: the window goes, then the view interface, whose preset
    // lists write the tag files. Nothing of the editor is used after this.
    void closeEditor()
    {
        close();
        viewInterface.reset();
    }
    PresetFolder* root() { return core.getPresetRootFolder(nullptr); }
    PresetFolder* current() { return core.getCurrentPresetFolder(nullptr); }
    PresetFolder* named(const char* name) { return root() ? root()->findByName(name) : nullptr; }
};
} // namespace PresetBrowserTest
