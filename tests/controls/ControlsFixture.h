// A view manager over the fake view interface with the built-in objects, a root container of
// 712 x 350 and a private Fonts folder, for the tests of the text and value controls. Fonts
// are written as files into the folder before the first font control is made.
#pragma once

#include "FakeViewInterface.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "TestFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

namespace ControlsTest
{
// The fake core with text parameters: each text has a data block of its maximum value's
// size in bytes, as the core keeps them; sets from the GUI copy the block.
class Core : public FakeViewInterface
{
public:
    // Ports keep pointers to the records: the table never moves in a test.
    Core() { parameters.reserve(256); }
    int addText(const char* module, const char* shortName, int capacity, const char* value = "")
    {
        const int index = addParameter(module, shortName, 0.0f, k_complexText, 0.0f, static_cast<float>(capacity));
        std::vector<float>& block = blocks[index];
        block.assign(static_cast<std::size_t>(capacity + 3) / 4 + 1, 0.0f);
        setText(index, value);
        return index;
    }
    // Fills the block; longer texts are cut to the block (no terminator when it is full).
    void setText(int index, const char* value)
    {
        std::vector<float>& block = blocks[index];
        char* bytes = reinterpret_cast<char*>(block.data());
        const std::size_t capacity = static_cast<std::size_t>(parameters[static_cast<std::size_t>(index)].maxValue);
        std::memset(bytes, 0, block.size() * sizeof(float));
        std::memcpy(bytes, value, std::min(capacity, std::strlen(value)));
    }
    std::string text(int index) { return reinterpret_cast<const char*>(blocks[index].data()); }
    float* getParameterValuePointer(int index) override
    {
        auto found = blocks.find(index);
        if (found != blocks.end())
            return found->second.data();
        return FakeViewInterface::getParameterValuePointer(index);
    }
    void view_setParameter(int index, const void* value) override
    {
        if (blocks.count(index))
        {
            textSets.push_back(static_cast<const char*>(value));
            return;
        }
        FakeViewInterface::view_setParameter(index, value);
    }

    // Named values of a selector (index 0 names its minimum); others give the number.
    void getParameterValueString(int index, const float* v, char* out) override
    {
        auto found = valueNames.find(index);
        const QZ_ParameterInfo& p = parameters[static_cast<std::size_t>(index)];
        if (found != valueNames.end() && v)
        {
            const int k = static_cast<int>(*v - p.minValue);
            if (k >= 0 && k < static_cast<int>(found->second.size()))
            {
                std::snprintf(out, 32, "%s", found->second[static_cast<std::size_t>(k)].c_str());
                return;
            }
        }
        FakeViewInterface::getParameterValueString(index, v, out);
    }

    std::map<int, std::vector<float>> blocks;
    std::map<int, std::vector<std::string>> valueNames;
    std::vector<std::string> textSets;
};

// Remembers whether the last text input was multi-line.
class ViewMan : public QZ_ViewMan
{
public:
    using QZ_ViewMan::QZ_ViewMan;
    void beginTextInput(QZ_ViewControl* control, std::int32_t maxLength, char* text, void* value,
                        bool multiLine) override
    {
        lastMultiLine = multiLine;
        QZ_ViewMan::beginTextInput(control, maxLength, text, value, multiLine);
    }
    bool lastMultiLine = false;
};

class Root : public QZ_ViewControl
{
public:
    Root(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r)
    {
        container = true;
        setName("root");
    }
};

struct Editor
{
    Core fake;
    ViewMan viewMan{&fake};
    Root* root = nullptr;
    TestFolder folder{"controls"};

    Editor()
    {
        std::filesystem::create_directories(folder / "Fonts");
        viewMan.setPath(QZ_ViewMan::kPathFonts, fonts().c_str());
        viewMan.createDefaultObjects();
        root = new Root(&viewMan, QZ_Rect{0, 0, 712, 350});
        viewMan.registerControl(root, false);
        root->setVisible(true, 0xFFFFFFFFu, false);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    std::string fonts() const { return (folder / "Fonts").string() + "/"; }
    // An empty file below the Fonts folder ("a/b/Name.ttf").
    void addFontFile(const std::string& relative)
    {
        const std::filesystem::path file = folder / "Fonts" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "font";
    }
    void run(const std::string& text, bool editable = true)
    {
        viewMan.interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), editable);
    }
    template <typename T = QZ_ViewControl>
    T* find(const char* name)
    {
        return dynamic_cast<T*>(root->findObject(name));
    }
    // Adds a control made by the caller to the root and shows it.
    template <typename T>
    T* add(T* control)
    {
        root->addControl(control, 0xFFFFFFFFu, false);
        control->setVisible(true, 0xFFFFFFFFu, false);
        return control;
    }
};

// What a writer puts into a stream, as text.
template <typename F>
std::string written(F&& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}
} // namespace ControlsTest
