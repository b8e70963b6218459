// The snapshot dial of the skin (type "SnapshotDial") for a sound that keeps N snapshots of a
// set of parameters and morphs between them. Its own parameter is the morph position 0..N,
// turned by dragging inside; the snapshots sit on the ring like the hours of a clock
// (snapshot 0 at the top, clockwise). Clicking the ring selects the snapshot the editor
// shows: every control bound to an entry's snapshot-0 parameter is re-pointed to the
// selected snapshot's (GUI message 59). The ring's menu copies, pastes and interpolates
// snapshots. Entries (at most 64, from the skin or the GUI editor) name each parameter's
// snapshot-0 index and its snapshot-1 "alias". Computed indices outside the core's table or
// of parameters other than float or meta are traced and skipped. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_SnapshotDial : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static constexpr int kMaxEntries = 64;
    // Vertical pixels of one full turn, whatever the snapshot count.
    static constexpr float kPixelsPerTurn = 336.0f;

    QZ_View_SnapshotDial(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_SnapshotDial() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    float* getValuePointer(int port) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    bool isRound() const override { return true; }
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    bool isMidiLearnable() const override { return true; }

    // Entry i's parameter index for snapshot k: 0 without a parameter, else p0 + (p1 - p0) k.
    virtual std::int32_t getSnapshotParameter(int i, int k);

    // Makes k the snapshot the editor's controls show.
    void select(int k);
    // The snapshot under a ring point.
    int snapshotAt(const QZ_Point& point) const;
    bool isOnRing(const QZ_Point& point) const;
    void copySnapshot();
    void pasteSnapshot();
    // Command 20 runs from the selected snapshot to the menu target, 21 the other way.
    void interpolate(int command);

    int getSelected() const { return selected; }
    int getMenuTarget() const { return menuTarget; }
    bool isAutoSelect() const { return autoSelect != 0; }
    float getSnapshotCount() const { return snapshotCount; }
    float getPosition() const { return position; }
    float getMeterValue() const { return meterValue; }
    int getParameterCount() const { return parameterCount; }
    std::int32_t getEntryParameter(int i) const { return i >= 0 && i < kMaxEntries ? parameters[i] : -1; }
    std::int32_t getEntryAlias(int i) const { return i >= 0 && i < kMaxEntries ? aliases[i] : -1; }
    bool isScrapBookFilled() const { return scrapBookFilled; }

private:
    // The record of a computed index the dial may read and write, or null (with a trace).
    QZ_ParameterInfo* writableParameter(std::int32_t index, const char* what);
    float liveValue(std::int32_t index);
    void writeParameter(QZ_ParameterInfo* parameter, float value);
    int wholeCount() const;
    void turnTo(float pixels);
    void appendEntry(std::int32_t parameter);
    void removeEntry(std::int32_t parameter);

    std::int32_t selected = 0;
    std::int32_t menuTarget = 0;
    std::int32_t autoSelect = 1;
    float snapshotCount = 8.0f;
    float position = 0.0f;
    float meterValue = 0.0f;
    std::int32_t parameterCount = 0;
    std::int32_t parameters[kMaxEntries];
    std::int32_t aliases[kMaxEntries];
    std::int32_t clickedSnapshot = 0;
    float scrapBook[kMaxEntries] = {};
    bool scrapBookFilled = false;
    float lastY = 0.0f;
};
