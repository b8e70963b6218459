// A small button of the skin that stands for one preset list (skin type "PresetSaver"): the
// whole patch, one module's presets or a module's tuning tables. Depending on its ports and
// the click it opens the save dialog, quick-saves and steps, chooses the preset format, shows
// a menu of the list's presets with copy and paste of a module's settings, or points the
// preset browser ("_PresetFolders", "_ModulePresets", "_PresetType") at its list and shows or
// hides the browser's pane. It shows the name of the list's current preset.
//
// Copy and paste go through one preset clipboard shared by every saver of the process (all
// editors run on the host's GUI thread); it lives until the last saver goes. GUI thread only.
#pragma once

#include "QZ_View_ControlsRegistrar.h"
#include "QZ_ViewControl.h"

#include <cstdint>

class QZ_View_PresetSaver : public QZ_ViewControl
{
public:
    static constexpr int kShownTextSize = 64;
    static constexpr int kClipboardNameSize = 64;
    // Menu commands: (n << 16) | 5.
    static constexpr int kSaveDialog = 1;
    static constexpr int kLoadPreset = 2;
    static constexpr int kCopy = 3;
    static constexpr int kPaste = 4;
    static constexpr int kShowTags = 5;
    static constexpr int kHideTags = 6;
    static constexpr int kFirstFormat = 20;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_PresetSaver(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // The last saver of the process frees the preset clipboard.
    ~QZ_View_PresetSaver() override;

    // A control that goes away (message 31) stops being the client pane.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override { mouseDown(point, modifiers); }
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeControl(std::FILE* file) override { QZ_ViewControl::writeControl(file); }
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // 0 the whole patch, 1 a module's presets, 2 a module's tuning tables.
    virtual int getPresetKind();
    // The list's module state into the preset clipboard.
    virtual void copy();
    // Only between lists of the same preset folder.
    virtual bool canPaste();
    virtual void paste();

    const char* getListName() const { return listName; }
    const char* getShownText() const { return shownText; }
    QZ_ViewControl* getClientPane() const { return clientPane; }
    std::int32_t getFormatIndex() const { return formatIndex; }

    // The preset clipboard (for tests): text, capacity, copied names, live savers.
    static const char* getClipboardText();
    static std::int32_t getClipboardCapacity();
    static const char* getCopiedName();
    static const char* getCopiedFolderName();
    static std::int32_t getLiveSaverCount();

private:
    void showFormatMenu(const QZ_Point& point);
    void showListMenu(const QZ_Point& point);
    // Points the folder tree and the preset list at the list; false when there is no tree.
    bool retargetBrowser();
    const char* longNameOfList();

    QZ_ViewControl* clientPane = nullptr;
    const char* listName = nullptr;
    char shownText[kShownTextSize] = ".!.";
    std::int32_t textAlignment = 1;
    std::int32_t textVAlignment = 1;
    float textSize = 9.0f;
    float textVOffset = -2.0f;
    std::int32_t formatIndex = 0;
};
