// Undo records of the editor. Controls (and the preset and wire code) make a record when a
// gesture starts and hand it to the view manager's addUndo, which owns it from then on: the
// records of one gesture form a group (the first record, the later ones its children), and
// closed groups that changed something form the undo history (a sibling chain, oldest
// first). A record captures the before-state when it is made, the after-state in `end`, and
// puts either back in `undo` and `redo`. GUI thread only.
#pragma once

#include "QZ_GuiObject.h"
#include "QZ_Rect.h"

#include <cstdint>

class QZ_ViewControl;
struct QZ_ParameterInfo;

class QZ_UndoObject : public QZ_GuiObject
{
public:
    // The name holds the undo text (at most 31 characters).
    QZ_UndoObject(QZ_ViewMan* viewMan, const char* text);

    // Called by addUndo on the new record and its children.
    virtual void addedToGroup() {}
    // Captures the after-state; false: nothing changed.
    virtual bool end() { return false; }
    virtual void undo() {}
    virtual void redo() {}

    // True while the record's effect is in force (from construction until undone).
    bool isDone() const { return done; }
    void setDone(bool on) { done = on; }

    QZ_UndoObject* nextRecord() const;
    QZ_UndoObject* firstChildRecord() const;
    // Ends the sibling chain at this record and returns what followed it as a chain of its
    // own (null when nothing followed), so that deleting either leaves the other alone.
    QZ_UndoObject* cutChainAfter();
    // Records in this one's subtree, itself included (later siblings not counted).
    int countRecords() const;

protected:
    bool done = true;
};

// A parameter's value around a gesture ("Change Parameter", "Wheel Parameter"). Number types
// (integer, float, meta, parameter reference) keep floats; complex parameters keep copies of
// their maxValue bytes.
class QZ_ViewControl_ParameterUndo : public QZ_UndoObject
{
public:
    // Takes the old value now.
    QZ_ViewControl_ParameterUndo(QZ_ViewMan* viewMan, const char* text, QZ_ParameterInfo* parameter,
                                 QZ_ViewControl* control);
    ~QZ_ViewControl_ParameterUndo() override;
    QZ_ViewControl_ParameterUndo(const QZ_ViewControl_ParameterUndo&) = delete;
    QZ_ViewControl_ParameterUndo& operator=(const QZ_ViewControl_ParameterUndo&) = delete;

    bool end() override;
    void undo() override;
    void redo() override;

    float getOldValue() const { return oldValue; }
    float getNewValue() const { return newValue; }

private:
    enum class Kind
    {
        number,
        complex,
        other
    };
    const void* currentValue() const;
    void apply(bool useNew);

    QZ_ParameterInfo* parameter = nullptr;
    QZ_ViewControl* control = nullptr;
    Kind kind = Kind::other;
    float oldValue = 0.0f;
    float newValue = 0.0f;
    // Complex parameters: the byte count and the owned copies (the new one only after a change).
    std::int32_t byteCount = 0;
    unsigned char* oldBytes = nullptr;
    unsigned char* newBytes = nullptr;
};

// The whole plug-in state around a preset change ("preset").
class QZ_ViewControl_StateUndo : public QZ_UndoObject
{
public:
    struct StateRecord
    {
        char* blob = nullptr;
        std::int32_t size = 0;
        char* presetName = nullptr;
        char* suffix = nullptr;
    };

    // Captures the before-state now; without a view manager it holds no state.
    QZ_ViewControl_StateUndo(QZ_ViewMan* viewMan, const char* text, QZ_ViewControl* control);
    ~QZ_ViewControl_StateUndo() override;
    QZ_ViewControl_StateUndo(const QZ_ViewControl_StateUndo&) = delete;
    QZ_ViewControl_StateUndo& operator=(const QZ_ViewControl_StateUndo&) = delete;

    bool end() override;
    void undo() override;
    void redo() override;
    // The current state, preset name and suffix of the view interface, copied into the record.
    virtual void captureState(StateRecord* record);

    const StateRecord& getBefore() const { return before; }
    const StateRecord& getAfter() const { return after; }

private:
    void restore(const StateRecord& record);
    static void clear(StateRecord* record);

    QZ_ViewControl* control = nullptr;
    StateRecord before;
    StateRecord after;
};

// A control's bounds around a move ("move") or a resize ("resize", "size to fit").
class QZ_ViewControl_BoundsUndo : public QZ_UndoObject
{
public:
    // Takes the bounds now.
    QZ_ViewControl_BoundsUndo(QZ_ViewControl* control, const char* text, bool resize);

    bool end() override;
    void undo() override;
    void redo() override;

    const QZ_Rect& getBefore() const { return before; }
    const QZ_Rect& getAfter() const { return after; }
    bool isResize() const { return resize; }

private:
    void restore(const QZ_Rect& target);

    QZ_ViewControl* control = nullptr;
    QZ_Rect before;
    QZ_Rect after;
    bool resize = false;
};

// A control taken out of the tree ("delete control"). While the deletion is in force the
// record owns the control, and deleting the record deletes it.
class QZ_ViewControl_DeleteUndo : public QZ_UndoObject
{
public:
    explicit QZ_ViewControl_DeleteUndo(const char* text);
    ~QZ_ViewControl_DeleteUndo() override;
    QZ_ViewControl_DeleteUndo(const QZ_ViewControl_DeleteUndo&) = delete;
    QZ_ViewControl_DeleteUndo& operator=(const QZ_ViewControl_DeleteUndo&) = delete;

    // Filled in by the control that deletes itself.
    void setControl(QZ_ViewControl* control, QZ_ViewControl* parent, QZ_ViewControl* previous);

    bool end() override;
    void undo() override;
    void redo() override;

    QZ_ViewControl* getControl() const { return control; }
    // True while the control is out of the tree because of this record.
    bool isInForce() const { return inForce; }

private:
    void remove();

    QZ_ViewControl* control = nullptr;
    QZ_ViewControl* parent = nullptr;
    QZ_ViewControl* previous = nullptr;
    bool inForce = false;
};
