// An editor for the patch-cable tests: a view manager over a fake core that also has
// modulation-source selectors (each value with a source name) and text parameters, a
// visible root pane, and helpers to place sockets and inputs.
#pragma once

#include "GuiTestControls.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_View_Wires.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace WireTest
{
class WireFake : public FakeViewInterface
{
public:
    // The names stand for consecutive values from minValue on, so four names from 0 give the range
    // 0 to 3.
    int addSelector(const char* module, const char* name, const std::vector<std::string>& names, int minValue = 0)
    {
        const int index = addParameter(module, name, float(minValue), k_integer, float(minValue),
                                       float(minValue + int(names.size()) - 1), kPF_modSource);
        std::strncpy(parameters[std::size_t(index)].name, name, sizeof parameters[0].name - 1);
        // A linear curve: values pass unchanged.
        parameters[std::size_t(index)].curve = 0.5f;
        valueNames[index] = names;
        return index;
    }
    int addText(const char* module, const char* name, int capacity)
    {
        const int index = addParameter(module, name, 0.0f, k_complexText, 0.0f, float(capacity));
        std::strncpy(parameters[std::size_t(index)].name, name, sizeof parameters[0].name - 1);
        // Sized once and later overwritten in place, so a pointer handed out by
        // getParameterValuePointer() stays valid. The capacity includes the terminating zero.
        texts[index].assign(std::size_t(capacity), 0);
        return index;
    }
    // Only for an index returned by addText(): operator[] would add an empty entry for another
    // one, and the parameter would then count as text.
    std::string text(int index) { return std::string(texts[index].data()); }

    float* getParameterValuePointer(int index) override
    {
        auto found = texts.find(index);
        // Text parameters hand out their character buffer through the float pointer of the
        // interface; the caller must know the type and read it as characters.
        if (found != texts.end())
            return reinterpret_cast<float*>(found->second.data());
        return FakeViewInterface::getParameterValuePointer(index);
    }
    void getParameterValueString(int index, const float* v, char* out) override
    {
        auto found = valueNames.find(index);
        if (found == valueNames.end() || !v)
        {
            FakeViewInterface::getParameterValueString(index, v, out);
            return;
        }
        // Names are counted from the minimum: with minValue 1, value 1 gives the first name. A
        // value outside the list gives an empty string.
        const int i = int(*v) - int(parameters[std::size_t(index)].minValue);
        const std::string name = i >= 0 && i < int(found->second.size()) ? found->second[std::size_t(i)] : "";
        // Writes up to 32 bytes including the zero, so out must have room for them.
        std::snprintf(out, 32, "%s", name.c_str());
    }
    void view_setParameter(int index, const void* v) override
    {
        auto found = texts.find(index);
        if (found == texts.end())
        {
            FakeViewInterface::view_setParameter(index, v);
            return;
        }
        // The text is recorded whole, before the copy below cuts it to the capacity.
        textSets.emplace_back(index, static_cast<const char*>(v));
        std::vector<char>& storage = found->second;
        // Zeroing the buffer first removes the tail of a longer old text and leaves the last byte
        // as terminator, since at most size - 1 characters are copied.
        std::fill(storage.begin(), storage.end(), 0);
        std::strncpy(storage.data(), static_cast<const char*>(v), storage.size() - 1);
    }

    std::map<int, std::vector<std::string>> valueNames;
    std::map<int, std::vector<char>> texts;
    std::vector<std::pair<int, std::string>> textSets;
};

// An input whose undo records are counted: records made alone and records joining a group.
class CountingWireIn : public QZ_View_WireIn
{
public:
    using QZ_View_WireIn::QZ_View_WireIn;
    QZ_UndoObject* addParameterUndo(QZ_UndoObject* group) override
    {
        // A null group means a record made alone. The counters are static and shared by all
        // inputs; the Editor constructor resets them.
        ++(group ? groupedRecords : records);
        return QZ_View_WireIn::addParameterUndo(group);
    }
    static inline int records = 0;
    static inline int groupedRecords = 0;
};

struct Editor
{
    // Declared before viewMan, which takes its address: members are built in this order and
    // destroyed in reverse, so the fake outlives the view manager.
    WireFake fake;
    QZ_ViewMan viewMan{&fake};
    GuiTest::Pane* root = nullptr;
    int selector = -1;
    int sequence = -1;
    int colourMap = -1;
    int inputs = 0;

    // Without the text parameters no input can become the boss.
    explicit Editor(bool wireParameters = false, int textCapacity = 4096)
    {
        // These statics outlive an editor, so each new one starts from known values. A case that
        // needs another weight or transparency has to set it after building its Editor.
        QZ_View_WireIn::wireWeight = 1;
        QZ_View_WireIn::wireTransparency = 1;
        QZ_View_WireIn::wireColourCounter = 0;
        QZ_View_WireIn::wireDragActive = false;
        QZ_View_WireIn::newCableDrag = false;
        QZ_View_WireIn::cloneDrag = false;
        CountingWireIn::records = 0;
        CountingWireIn::groupedRecords = 0;
        viewMan.createDefaultObjects();
        // The preference store is shared by the editors of the process: start from the defaults.
        viewMan.setPreference("Wire In", "WireWeight", "slim", 0, 1, 0);
        viewMan.setPreference("Wire In", "WireTransparency", "see thru", 0, 1, 0);
        root = new GuiTest::Pane(&viewMan, QZ_Rect{0, 0, 712, 350});
        root->setName("root");
        viewMan.registerControl(root, false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, false);
        selector = fake.addSelector("Osc1", "ModSrc", {"off", "LFO", "Env", "Mod"});
        if (wireParameters)
        {
            sequence = fake.addText("PCore", "WireSequence", textCapacity);
            colourMap = fake.addText("PCore", "WireColorMap", textCapacity);
        }
    }

    QZ_View_WireOut* socket(const char* sourceName, float x, float y)
    {
        auto* s = new QZ_View_WireOut(&viewMan, QZ_Rect{x, y, 24, 24});
        root->addControl(s, QZ_ViewControl::kAllLayers, false);
        // The part after "Wire@" has to equal a value name of the selectors, such as "LFO", for a
        // plugged input to find its socket.
        s->setName((std::string("Wire@") + sourceName).c_str());
        s->createLabel(0x1700);
        return s;
    }
    CountingWireIn* input(float x, float y, int parameter = -2)
    {
        auto* w = new CountingWireIn(&viewMan, QZ_Rect{x, y, 24, 24});
        // Added to the root before the parameter is bound below.
        root->addControl(w, QZ_ViewControl::kAllLayers, false);
        // Each input gets a selector of its own, as each modulation slot of the core has one.
        const int p = parameter == -2 ? fake.addSelector("Osc1", ("ModSrc" + std::to_string(++inputs)).c_str(),
                                                         {"off", "LFO", "Env", "Mod"})
                                      : parameter;
        if (p >= 0)
            w->connectParameterPort(0, fake.getParameterInfo(p, false));
        return w;
    }
    // The boss binds its text ports, then the view is initialised.
    void makeBoss(QZ_View_WireIn* boss)
    {
        // Needs an Editor built with wireParameters = true; otherwise both indices are still -1.
        // The ports are bound first, so that they are in place when initialise() sends its
        // message.
        boss->connectParameterPort(1, fake.getParameterInfo(sequence, false));
        boss->connectParameterPort(2, fake.getParameterInfo(colourMap, false));
        initialise();
    }
    void initialise() { root->sendMessage(0, 63, 0, nullptr); }
    static void plug(QZ_View_WireIn* w, float value)
    {
        // The value is the index of a source name: 0 is "off" and 1 is "LFO". Port 0 is the one
        // input() binds to the selector.
        w->setValue(0, &value);
    }
    static QZ_Point centre(const QZ_ViewControl* c)
    {
        const QZ_Rect& r = c->getBounds();
        return QZ_Point{r.x + r.w / 2, r.y + r.h / 2};
    }
    int value(const QZ_View_WireIn* w) { return w->getCurrentValue(); }
};
} // namespace WireTest
