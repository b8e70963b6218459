// A small editor for tests of single controls and editors: a view manager over a fake core
// that also holds data blocks (complex parameters) and pushes every write back to the
// connected controls as the real interface does, a root pane, the built-in types, skin text
// run inline, and popup menus that are recorded and answered by item text.
#pragma once

#include "FakeViewInterface.h"
#include "QZ_ControlPort.h"
#include "QZ_MenuItem.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ControlTest
{
// A fake core whose complex parameters are byte blocks; writes reach every connected control.
class BlockCore : public FakeViewInterface
{
public:
    // A block parameter of `bytes` bytes whose maximum value (the size the core reports) is
    // `size` (default: bytes).
    int addBlock(const char* module, const char* shortName, int type, int bytes, float size = -1.0f)
    {
        const int index = addParameter(module, shortName, 0.0f, type, 0.0f, size < 0.0f ? float(bytes) : size);
        blocks[index].assign(std::size_t(bytes), 0);
        return index;
    }
    std::vector<unsigned char>& block(int index) { return blocks[index]; }
    template <typename T>
    T& blockAs(int index)
    {
        return *reinterpret_cast<T*>(blocks[index].data());
    }
    float* getParameterValuePointer(int index) override
    {
        auto found = blocks.find(index);
        if (found != blocks.end())
            return reinterpret_cast<float*>(found->second.data());
        return FakeViewInterface::getParameterValuePointer(index);
    }
    void view_setParameter(int index, const void* v) override
    {
        auto found = blocks.find(index);
        if (found == blocks.end())
        {
            FakeViewInterface::view_setParameter(index, v);
            pushToControls(index, getParameterValuePointer(index), v);
            return;
        }
        ++blockSends[index];
        const QZ_ParameterInfo& info = parameters[std::size_t(index)];
        // The core reads as many bytes as its parameter is long.
        const std::size_t length = std::min<std::size_t>(found->second.size(), std::size_t(std::lround(info.maxValue)));
        std::memmove(found->second.data(), v, length);
        pushToControls(index, v, v);
    }
    // The core's own change (a preset load): every connected control hears it.
    void changeFromCore(int index) { pushToControls(index, getParameterValuePointer(index), nullptr); }

    std::map<int, std::vector<unsigned char>> blocks;
    std::map<int, int> blockSends;

private:
    void pushToControls(int index, const void* pointer, const void* /*sent*/)
    {
        if (index < 0 || index >= static_cast<int>(slots.size()))
            return;
        const std::vector<QZ_ControlPort*> ports = slots[std::size_t(index)];
        for (QZ_ControlPort* port : ports)
            if (port && port->owner)
                port->owner->setParameterValue(port->definition->index,
                                               const_cast<float*>(static_cast<const float*>(pointer)));
    }
};

class RootPane : public QZ_ViewControl
{
public:
    RootPane(QZ_ViewMan* v, const QZ_Rect& r) : QZ_ViewControl(v, r) { container = true; }
};

// Records every menu it is asked to run and answers with the item whose text was chosen.
class MenuViewMan : public QZ_ViewMan
{
public:
    using QZ_ViewMan::QZ_ViewMan;
    bool runMenu() override
    {
        ++menusRun;
        lastMenu.clear();
        lastMenuValue = getMenuItem(0) ? getMenuItem(0)->value : 0;
        int chosen = 0;
        for (int i = 1; i <= getMenuItemCount(); ++i)
        {
            const QZ_MenuItem* item = getMenuItem(i);
            const std::string text = item && item->text ? item->text : "";
            lastMenu.push_back(text);
            if (!chosen && !choice.empty() && text == choice && !(item->flags & QZ_MenuFlags::kSubMenu))
                chosen = i;
        }
        choice.clear();
        if (chosen)
        {
            QZ_Point point = getMenuPoint();
            dispatchMenuCommand(getMenuTarget(), &point, lastMenuValue, chosen,
                                const_cast<QZ_MenuItem*>(getMenuItem(chosen)));
        }
        endMenu();
        return false;
    }
    bool hasItem(const std::string& text) const
    {
        for (const std::string& item : lastMenu)
            if (item == text)
                return true;
        return false;
    }

    std::string choice;
    std::vector<std::string> lastMenu;
    int lastMenuValue = -1;
    int menusRun = 0;
};

// A root pane on a view manager over a fake core; rigs with their own core or view manager
// types reuse it.
template <class Core, class ViewMan>
struct BasicEditor
{
    Core core;
    ViewMan viewMan{&core};
    RootPane* root = nullptr;

    BasicEditor()
    {
        viewMan.createDefaultObjects();
        root = new RootPane(&viewMan, QZ_Rect{0, 0, 712, 350});
        root->setName("root");
        viewMan.registerControl(root, false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, false);
    }

    // Runs skin text, then leaves edit mode and shows everything.
    void run(const std::string& text)
    {
        viewMan.interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        root->setEditMode(false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, true);
    }
    template <typename T = QZ_ViewControl>
    T* find(const char* name)
    {
        return dynamic_cast<T*>(root->findObject(name));
    }
    // Chooses that item in the next menu run.
    void choose(const std::string& text) { viewMan.choice = text; }
};

using Editor = BasicEditor<BlockCore, MenuViewMan>;
} // namespace ControlTest
