// Doubles for the input tests: a core that records what reaches "MidiC" and can take host
// clicks, a control that logs every input call it gets, and a view manager whose input state,
// edit root, scale and editor flag tests can set.
#pragma once

#include "ControlDoubles.h"
#include "QZ_RootView.h"
#include "QZ_Types.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace InputDoubles
{
// Input reaches a probe through its virtual handlers, which write a line to a log the test
// supplies and then answer with whatever the public flags say. Callbacks let a test act in the
// middle of a mouse press or drag. On the core side, writes to one parameter are diverted into a
// list while the rest go on to the base fake. The view manager double sets inherited state
// directly and counts undo traffic, so a test can prepare a situation without playing through the
// input that would lead to it.
class InputCore : public FakeViewInterface
{
public:
    InputCore()
    {
        midiC = addParameter("PCore", "MidiC", 0.0f, k_complex);
        knob = addParameter("Osc", "Pitch", 5.0f, k_float, 0.0f, 10.0f, kPF_automatable);
    }
    void view_setParameter(int index, const void* v) override
    {
        // The value is read as two 32-bit integers and copied at once. Returning here means the
        // base fake never sees this write.
        if (index == midiC)
        {
            const auto* pair = static_cast<const std::int32_t*>(v);
            midiPairs.push_back({pair[0], pair[1]});
            return;
        }
        FakeViewInterface::view_setParameter(index, v);
    }
    bool hostParameterClick(int id, int modifiers) override
    {
        // The base fake still gets the click, but its result is dropped in favour of the flag the
        // test set.
        FakeViewInterface::hostParameterClick(id, modifiers);
        return hostTakesClicks;
    }

    int midiC = -1;
    int knob = -1;
    bool hostTakesClicks = false;
    std::vector<std::array<std::int32_t, 2>> midiPairs;
};

inline constexpr std::int32_t kNumberKinds[] = {k_float, k_integer};
inline const QZ_PortDefinition kValuePort[] = {{0, "value", 2, kNumberKinds}};

// Logs its input calls as text lines into the shared log.
class InputProbe : public ControlDoubles::ProbeControl
{
public:
    // The log is borrowed and must outlive the probe. Drawing and timer lines do not go here: the
    // inherited handlers still write to the shared drawLog.
    InputProbe(QZ_ViewMan* v, const QZ_Rect& r, const char* text, std::vector<std::string>* log)
        : ProbeControl(v, r, text), log(log)
    {
    }
    // Optional step for tests that need a number port; the constructor does not add it.
    void withPort() { init(0, 1, kValuePort, 0, nullptr, 0, nullptr, 0, nullptr, false); }
    bool mouseDown(const QZ_Point& p, int modifiers) override
    {
        // Logged first, so this line precedes anything the callback causes. The answer is read
        // after the callback, which may therefore change takesMouse but must leave the probe
        // alive.
        note("down", p, modifiers);
        if (onMouseDown)
            onMouseDown();
        return takesMouse;
    }
    void mouseDrag(const QZ_Point& p) override
    {
        note("drag", p, 0);
        if (onMouseDrag)
            onMouseDrag();
    }
    void mouseUp(const QZ_Point& p) override { note("up", p, 0); }
    void mouseDoubleClick(const QZ_Point& p, int modifiers) override { note("double", p, modifiers); }
    void mouseWheel(float amount, int modifiers) override
    {
        char text[96];
        // An amount of 1.5 with modifiers 4 on a control named K gives "K wheel 1.5 4".
        std::snprintf(text, sizeof text, "%s wheel %g %d", getName(), static_cast<double>(amount), modifiers);
        log->push_back(text);
    }
    void beginWheelEdit() override { log->push_back(std::string(getName()) + " beginWheel"); }
    void endWheelEdit() override { log->push_back(std::string(getName()) + " endWheel"); }
    bool keyDown(int key, int modifiers) override
    {
        log->push_back(std::string(getName()) + " key " + std::to_string(key) + " " + std::to_string(modifiers));
        return takesKeys;
    }
    bool acceptsKeyInput() override { return keyTarget; }
    int dragOver(const QZ_Point& p, int keyState, int type) override
    {
        // Key state and type share one number: state 8 and type 3 give 803, readable as long as
        // the type stays from 0 to 99. Widening before the multiplication keeps a large key state
        // from overflowing an int.
        note("dragOver", p, static_cast<long long>(keyState) * 100 + type);
        return dropAnswer;
    }
    int dragLeave() override
    {
        log->push_back(std::string(getName()) + " dragLeave");
        return leaveAnswer;
    }
    void drop(const QZ_Point& p, int keyState, int type, int size, const void* data) override
    {
        note("drop", p, static_cast<long long>(keyState) * 100 + type);
        // Size and pointer are kept outside the text line; the dropped bytes are not copied, so
        // the pointer is good just while the sender keeps them.
        dropSize = size;
        dropData = data;
    }
    void showCurrentValue() override { log->push_back(std::string(getName()) + " showValue"); }
    void showInspector() override { log->push_back(std::string(getName()) + " inspector"); }
    void createUndo(const char* text, int kind, bool, bool) override
    {
        log->push_back(std::string(getName()) + " undo " + text + " " + std::to_string(kind));
    }
    // Nothing is removed: the request is logged and the probe lives on, so the test can still
    // inspect it.
    void deleteControl() override { log->push_back(std::string(getName()) + " delete"); }

    void note(const char* what, const QZ_Point& p, long long extra)
    {
        char text[128];
        // A press at 10, 20.5 with modifiers 2 on K reads "K down 10 20.5 2". Text beyond the
        // buffer is cut off.
        std::snprintf(text, sizeof text, "%s %s %g %g %lld", getName(), what, static_cast<double>(p.x),
                      static_cast<double>(p.y), extra);
        log->push_back(text);
    }

    std::vector<std::string>* log;
    // By default a probe takes mouse presses, refuses keys and answers 0 to drags.
    bool takesMouse = true;
    bool takesKeys = false;
    bool keyTarget = false;
    int dropAnswer = 0;
    int leaveAnswer = 0;
    int dropSize = 0;
    const void* dropData = nullptr;
    std::function<void()> onMouseDown;
    std::function<void()> onMouseDrag;
};

class InputViewMan : public ControlDoubles::DrawViewMan
{
public:
    using DrawViewMan::DrawViewMan;

    void setScaleDirectly(float s)
    {
        // Both factors must change together: a scale of 2 needs an inverse of 0.5. Zero is not a
        // valid argument.
        scale = s;
        inverseScale = 1.0f / s;
    }
    void setEditRoot(QZ_ViewControl* root) { editRoot = root; }
    // The skin editor as the process description offers it.
    void setEditor(bool on)
    {
        // The flag in the process description and the manager's own flag are kept equal.
        processDescription.editorFlag = on ? 1 : 0;
        editorAvailable = on;
    }
    void setPendingScript(int index) { pendingScript = index; }
    void closeUndoGroup() override
    {
        // Closing a group is counted and still carried out, whereas undo and redo are counted and
        // go no further.
        ++undoGroupCloses;
        QZ_ViewMan::closeUndoGroup();
    }
    void undo() override { ++undoCalls; }
    void redo() override { ++redoCalls; }
    void forgetTree(QZ_ViewControl* tree) { forgetEditTree(tree); }
    bool isFirstClick() const { return firstClick; }
    void setEditModeFlag(bool on) { editMode = on; }

    int undoGroupCloses = 0;
    int undoCalls = 0;
    int redoCalls = 0;
};
} // namespace InputDoubles
