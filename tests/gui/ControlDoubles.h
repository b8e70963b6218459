// Test doubles of the GUI suites: a control that logs what it is asked to draw and hears, a
// view manager that draws into a recording context, and a stand-in "Pane" type.
#pragma once

#include "FakeViewInterface.h"
#include "RecordingContext.h"
#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <string>
#include <vector>

namespace ControlDoubles
{
inline std::vector<std::string>& drawLog()
{
    static std::vector<std::string> log;
    return log;
}

class ProbeControl : public QZ_ViewControl
{
public:
    ProbeControl(QZ_ViewMan* v, const QZ_Rect& r, const char* text = nullptr) : QZ_ViewControl(v, r)
    {
        if (text)
            setName(text);
    }
    // Null until a test assigns the field, and makeTestPane does not assign it either.
    const ControlTypeInfo* getControlTypeInfo() const override { return type; }
    bool isRound() const override { return round; }
    bool isKeyHandler() const override { return keyHandlerFlag; }
    void draw(QZ_Context*) override { drawLog().push_back(std::string("draw ") + getName()); }
    void drawOverlay(QZ_Context*, QZ_Rect* r) override
    {
        drawLog().push_back(std::string("overlay ") + getName() + " " + RecordingContext::rectText(r));
    }
    void timer() override
    {
        // Counting and logging come before the chain is run again, so nested timer lines follow
        // the outer one. The reenter flag stays set, so each further timer call starts the chain
        // too.
        ++timerCalls;
        drawLog().push_back(std::string("timer ") + getName());
        if (reenter)
            runTimerChain();
    }
    void boundsChanged() override { ++boundsChanges; }
    void overlayListChanged(QZ_ViewControl**, QZ_ViewControl**, bool add, int argument) override
    {
        // An add with argument 3 gives "add 3", a removal "remove 3"; the two list pointers are
        // not recorded.
        overlayChanges.push_back((add ? "add " : "remove ") + std::to_string(argument));
    }
    void receiveMessage(QZ_Object* sender, int t, int value, void* data) override
    {
        // The three vectors grow together, so one index describes one message. The data pointer is
        // kept raw: compare it, but do not read through it after the call.
        heard.push_back(t);
        heardValues.push_back(value);
        heardData.push_back(data);
        if (t == 35 && data)
        {
            // The growth record lives only for the call.
            const auto* record = static_cast<const float*>(data);
            // Copies floats 1 to 4 and skips element 0, so the sender must supply at least five
            // floats. A later record replaces the earlier one.
            growth.assign(record + 1, record + 5);
        }
        QZ_ViewControl::receiveMessage(sender, t, value, data);
    }
    void setProperty(const char* n, int id, const char* value) override
    {
        // Name "speed", id 2 and value "0.5" give "speed=0.5#2". Neither string may be null,
        // because both go straight into a std::string.
        properties.push_back(std::string(n) + "=" + value + "#" + std::to_string(id));
        QZ_ViewControl::setProperty(n, id, value);
    }
    using QZ_ViewControl::init;
    void setWheelEditable(bool on) { wheelEditable = on; }
    void setContainer(bool on) { container = on; }
    void setFactory(QZ_ControlFactory f) { factory = f; }
    QZ_ControlPort* port(int i) { return getPort(i); }
    // An index at or past numListeners gives null; a negative one is not checked, so callers must
    // pass zero or more.
    QZ_ControlPort* listenerSlot(int i) const { return i < numListeners ? listenerSlots[i] : nullptr; }

    const ControlTypeInfo* type = nullptr;
    bool round = false;
    bool keyHandlerFlag = false;
    bool reenter = false;
    int timerCalls = 0;
    int boundsChanges = 0;
    std::vector<std::string> overlayChanges;
    std::vector<std::string> properties;
    std::vector<int> heard;
    std::vector<int> heardValues;
    std::vector<void*> heardData;
    std::vector<float> growth;
};

// Draws into its own recording context; protected state is reachable for tests.
class DrawViewMan : public QZ_ViewMan
{
public:
    explicit DrawViewMan(QZ_View_Interface* core = nullptr, bool withContext = true)
        : QZ_ViewMan(core), hasContext(withContext)
    {
    }
    QZ_Context* getContext() override { return hasContext ? &context : nullptr; }

    // A root control of the given size at 0, 0, visible and out of edit mode.
    ProbeControl* makeRoot(float w = 200.0f, float h = 100.0f)
    {
        auto* root = new ProbeControl(this, QZ_Rect{0, 0, w, h}, "root");
        registerControl(root, false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, false);
        root->setEditMode(false);
        return root;
    }
    void setEditorAvailable(bool on) { editorAvailable = on; }
    void setFocus(QZ_ViewControl* c) { focusControl = c; }
    // Control and tick count are set as a pair, so no ticks are left over from another control.
    void setWheel(QZ_ViewControl* c, int ticks)
    {
        wheelControl = c;
        wheelTicks = ticks;
    }
    void setNavigation(QZ_ViewControl* anchor, QZ_ViewControl* textInput)
    {
        navigationAnchor = anchor;
        textInputControl = textInput;
    }
    void setDisplayChainHead(QZ_ViewControl* c) { displayChainHead = c; }
    int filledSlots() const
    {
        int n = 0;
        // A slot counts as filled from an area of 1: 2 x 0.5 counts, 0.5 x 1 does not.
        for (int i = 0; i < kNumDirtySlots; ++i)
            if (getDirtySlot(i).w * getDirtySlot(i).h >= 1.0f)
                ++n;
        return n;
    }

    RecordingContext context;
    bool hasContext;
};

class TestGraphic : public QZ_Graphic
{
public:
    TestGraphic(QZ_ViewMan* v, const char* text, float w, float h) : QZ_Graphic(v, 0)
    {
        setName(text);
        setWidth(w);
        setHeight(h);
    }
    void drawState(QZ_Context*, const QZ_Rect& r, float value, float, float, QZ_Colour*, QZ_Colour*) override
    {
        // Of the three numbers passed, just the first is logged, with the six decimals of
        // std::to_string: 0.5 appears as "0.500000".
        drawLog().push_back(std::string("graphic ") + getName() + " " + RecordingContext::rectText(&r) + " " +
                            std::to_string(value));
    }
};

// The stand-in for the pane type until the real pane exists: one colour slot.
inline QZ_ViewControl* makeTestPane(QZ_Object* parent, const QZ_Rect* bounds)
{
    static const QZ_SlotName kColours[] = {"Back"};
    // A parent that is not a view manager becomes null through the cast, and null bounds become a
    // default rectangle.
    auto* pane = new ProbeControl(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{}, "Pane");
    pane->setContainer(true);
    pane->setFactory(&makeTestPane);
    // The 1 is the length of kColours and must change with it.
    pane->init(0, 0, nullptr, 0, nullptr, 1, kColours, 0, nullptr, false);
    return pane;
}
inline const ControlTypeInfo kTestPaneType{"Pane", 100, 100, 0, &makeTestPane, nullptr, 0};
} // namespace ControlDoubles
