// An editor for the MIDI-assignment table, the preferences menu and the MIDI-learn pane: a
// fake core that finds modules by long name, the recording menu view manager, a root pane,
// and the product's shared preference store with an emptied assignment map.
#pragma once

#include "ControlTestEditor.h"
#include "MidiAssignMap.h"
#include "QZ_PreferencesView.h"

#include <cstring>
#include <string>

namespace MidiAssignTest
{
class Core : public ControlTest::BlockCore
{
public:
    // The MIDI-learn parameter's writes as "parameter:mode".
    int midiLearn = -1;
    std::vector<std::string> learnLog;
    void addMidiLearnParameter() { midiLearn = addParameter("PCore", "MidiC", 0.0f, k_integer, 0.0f, 1.0f); }
    void view_setParameter(int index, const void* v) override
    {
        if (index >= 0 && index == midiLearn)
        {
            const auto* pair = static_cast<const std::int32_t*>(v);
            learnLog.push_back(std::to_string(pair[0]) + ":" + std::to_string(pair[1]));
            return;
        }
        ControlTest::BlockCore::view_setParameter(index, v);
    }
    QZ_ModuleRecord* getModuleInfoL(const char* longName) override
    {
        for (QZ_ModuleRecord& m : modules)
            if (longName && std::strcmp(m.longName, longName) == 0)
                return &m;
        return nullptr;
    }
    // Outbox entries of that subject, as "addressee|body".
    std::vector<std::string> sent(const std::string& subject) const
    {
        std::vector<std::string> result;
        for (const InterComText& m : outbox)
            if (m.subject == subject)
                result.push_back(m.addressee + "|" + m.text);
        return result;
    }
};

struct Editor
{
    Core core;
    ControlTest::MenuViewMan viewMan{&core};
    ControlTest::RootPane* root = nullptr;

    // Parameters must exist before the controls are made: add them in the caller, then call
    // open().
    Editor() = default;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void open(bool generator = true)
    {
        QZ_ProcessDescription description;
        description.noLatencyCompensation = generator ? 1 : 0;
        viewMan.setProcessDescription(description);
        viewMan.createDefaultObjects();
        root = new ControlTest::RootPane(&viewMan, QZ_Rect{0, 0, 712, 350});
        root->setName("root");
        viewMan.registerControl(root, false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, false);
        map()->setNumberOfMIDIassigns(0);
    }
    ~Editor()
    {
        if (MidiAssignMap* m = map())
            m->setNumberOfMIDIassigns(0);
    }
    MidiAssignMap* map()
    {
        QZ_PreferencesView* store = viewMan.getPreferencesView();
        return store ? store->getMidiAssignMap() : nullptr;
    }
    void addAssign(int channel, int controller, int parameter, int type = 1, int mode = 2)
    {
        QZ_MidiAssign a{};
        a.channel = static_cast<std::uint8_t>(channel);
        a.controller = static_cast<std::uint8_t>(controller);
        a.paramIndex = parameter;
        a.type = static_cast<std::uint8_t>(type);
        a.mode = static_cast<std::uint8_t>(mode);
        map()->addAssign(a);
    }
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
    void choose(const std::string& text) { viewMan.choice = text; }
};
} // namespace MidiAssignTest
