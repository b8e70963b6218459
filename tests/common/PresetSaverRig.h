// An editor for the preset saver without preset files: a block core that keeps module states,
// a preset list and logs of imports, loads and saves, a root pane, and menus answered by text.
// Used by the saver's tests and its fuzz harness.
#pragma once

#include "ControlTestEditor.h"
#include "PresetListItem.h"
#include "QZ_File.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_View_PresetSaver.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ControlTest
{
class SaverCore : public BlockCore
{
public:
    ~SaverCore() override { delete first; }
    char* getStateInfo(const char* module, int* size) override
    {
        const std::string text = states[module ? module : ""];
        char* copy = static_cast<char*>(QZ_ALLOC(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *size = static_cast<int>(text.size());
        return copy;
    }
    void setStateInfo(const void* data, int size, const char* module, PresetListItem*) override
    {
        imported.push_back({std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)),
                            module ? module : ""});
    }
    PresetListItem* getFirstPresetItem(const char*) override { return first; }
    void addPreset(const std::string& fileName, bool junk = false)
    {
        auto* item = new PresetListItem(new QZ_File(QZ_String(("/tmp/" + fileName).c_str())), nullptr);
        item->setJunk(junk);
        if (!first)
            first = item;
        else
            PresetListItem::getLast(first)->setNext(item);
    }
    void clearPresets()
    {
        delete first;
        first = nullptr;
    }
    void loadPreset(PresetListItem* item, const char* module, bool) override
    {
        loads.push_back(std::string(item->getName()) + "@" + (module ? module : ""));
    }
    bool savePreset(char* name, const char* module, bool noQuestion, bool) override
    {
        saves.push_back(std::string(name) + "@" + (module ? module : "") + (noQuestion ? " quiet" : ""));
        return true;
    }
    const char* addTuningLocation(QZ_ParameterInfo*) override { return "Osc1 Tunings"; }

    struct Import
    {
        std::string data;
        std::string module;
    };
    std::map<std::string, std::string> states;
    std::vector<Import> imported;
    std::vector<std::string> loads, saves;
    PresetListItem* first = nullptr;
};

// A module's preset parameter carries the module's long name.
inline int addModuleList(SaverCore& core, const char* module, const char* longName)
{
    const int index = core.addBlock(module, "MPre", k_complexText, 64);
    QZ_STD::Strncpy(core.parameters[std::size_t(index)].name, longName, sizeof core.parameters[0].name);
    return index;
}

// Also keeps the flags of the last menu's items.
class FlagMenuViewMan : public MenuViewMan
{
public:
    using MenuViewMan::MenuViewMan;
    bool runMenu() override
    {
        lastFlags.clear();
        for (int i = 1; i <= getMenuItemCount(); ++i)
            lastFlags.push_back(getMenuItem(i) ? getMenuItem(i)->flags : 0u);
        return MenuViewMan::runMenu();
    }
    std::vector<std::uint32_t> lastFlags;
};

struct SaverRig : BasicEditor<SaverCore, FlagMenuViewMan>
{
    // A saver at (x, 300), on module's preset list when a module is given.
    QZ_View_PresetSaver* saver(const char* name, float x, const char* module = nullptr)
    {
        std::string skin = "CONTROL type='PresetSaver' name='" + std::string(name) + "' bounds='" +
                           std::to_string(int(x)) + " 300 26 12'\n";
        if (module)
            skin += "PARAMETER control='" + std::string(name) + "' port='MPreset' module='" + module +
                    "' parameter='MPre'\n";
        run(skin);
        return find<QZ_View_PresetSaver>(name);
    }
    void click(QZ_ViewControl* c, int modifiers = 0)
    {
        c->mouseDown(QZ_Point{c->getBounds().x + 2, c->getBounds().y + 2}, modifiers);
    }
};
} // namespace ControlTest
