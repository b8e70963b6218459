// The folder pane of the preset browser (skin type "PresetManager"): a scrollable tree of the
// folders of one preset list. A click makes a folder the current one (the preset list then
// shows its presets), the expander boxes open and close branches, the menu refreshes, creates
// a folder, opens a folder in the file manager and sets how far the tree opens with the
// editor, and presets dragged out of the preset list are moved (copied with control) into the
// folder they are dropped on. The folders, their files and the copying belong to the preset
// model, reached through the view interface. GUI thread only.
#pragma once

#include "QZ_View_PresetBrowserView.h"
#include "QZ_View_ControlsRegistrar.h"

class PresetFolder;

class QZ_View_PresetManager : public QZ_View_PresetBrowserView
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    static constexpr int kNumLevels = 5;
    static constexpr int kAllLevels = 4;
    // Deeper folders get no "create new folder".
    static constexpr int kMaxCreateDepth = 5;
    // Trees of more folders than this are collapsed to the expansion level when revealing.
    static constexpr int kRevealThreshold = 20;
    static constexpr int kFolderNameSize = 64;
    static const char kLevelNames[kNumLevels][32];

    QZ_View_PresetManager(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_PresetManager() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // A new folder's name the Enter Text dialog refuses (QZ_PresetName::typedNameProblem, and
    // what a file name cannot hold); the folder is made under the name as typed.
    const char* textInputProblem(const char* text) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    int dragOver(const QZ_Point& point, int keyState, int type) override;
    int dragLeave() override;
    // Preset files (type 1) dropped on a folder wait for the next timer tick.
    void drop(const QZ_Point& point, int keyState, int type, int size, const void* data) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // The visible folder of the row under the point, or null.
    virtual PresetFolder* folderAt(const QZ_Point& point);
    virtual int showFolderMenu(const QZ_Point& point, PresetFolder* folder);

    // False when an ancestor of the current folder is collapsed (or there is none).
    bool isCurrentFolderShown();
    // Applies the expansion level (only to trees of more than 20 folders), opens the path to
    // the current folder and scrolls it into view.
    void revealCurrentFolder();

    std::int32_t getExpansionLevel() const { return expansionLevel; }
    std::int32_t getVisibleCount() const { return visibleCount; }
    PresetFolder* getHoverFolder() const { return hoverFolder; }
    PresetFolder* getDropFolder() const { return dropFolder; }
    const char* getDropPayload() const { return dropPayload; }
    bool isDropCopy() const { return dropCopy != 0; }
    // The shared buffer of the folder-name input.
    static char* getFolderNameBuffer();

private:
    // The visible folder after this one: a collapsed folder's subfolders are skipped.
    static PresetFolder* nextVisible(PresetFolder* folder);
    void toggleOrOpen(PresetFolder* folder, bool* toggled);
    void releaseDrop();

    std::int32_t visibleCount = 0;
    PresetFolder* hoverFolder = nullptr;
    PresetFolder* dropFolder = nullptr;
    char* dropPayload = nullptr;
    // The drop folder's path from the root: the folder is looked up again when the drop runs.
    char dropPath[256] = {};
    std::uint8_t dropCopy = 0;
    // The path of the folder whose menu asked for a new folder; empty: the current folder.
    char newFolderPath[256] = {};
    std::int32_t expansionLevel = 0;
};
