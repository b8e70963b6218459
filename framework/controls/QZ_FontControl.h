// Base of every control that draws text (value display, info display, label, MIDI-assignment
// table, preferences menu, preset tagger, data graphs). It adds to the view control a font,
// a size, two alignments and a vertical offset, with their skin settings and edit-menu
// entries, and the process-wide font list built from the ".ttf" files of the Fonts folder.
// Never made by a skin on its own. GUI thread only: the font list and the instance count are
// shared by every editor of the process without a lock; the first font control builds the
// list, the last one frees it, so a font pointer stays valid while any font control lives.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>

class QZ_Directory;
class QZ_Font;
namespace QZ_Platform
{
class FolderWalk;
}

class QZ_FontControl : public QZ_ViewControl
{
public:
    // The font-size command of the edit menu: code 19, 1 in the high 16 bits.
    static constexpr int kFontCommand = 19;
    static constexpr int kFontSizeCommand = (1 << 16) | kFontCommand;
    // Folders below the Fonts folder that the scan enters.
    static constexpr int kMaxFontFolderDepth = 8;
    static constexpr int kNumMenuSizes = 15;

    // Reads the font defaults from the preferences (section "Font"); the derived constructor
    // calls init itself.
    QZ_FontControl(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // The last font control of the process frees the font list.
    ~QZ_FontControl() override;

    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    // Alignments, size, offset and font; no redraw.
    void copyStyleTo(QZ_ViewControl* other) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // None of these redraws; a null font leaves the choice to the drawing context.
    virtual void setFont(QZ_Font* newFont) { font = newFont; }
    virtual void setFontSize(float newSize) { size = newSize; }
    virtual void setFontAlignment(int newAlignment) { alignment = newAlignment; }

    QZ_Font* getFont() const { return font; }
    float getFontSize() const { return size; }
    std::int32_t getFontAlignment() const { return alignment; }
    std::int32_t getFontVAlignment() const { return verticalAlignment; }
    float getFontVOffset() const { return verticalOffset; }
    void setFontVAlignment(int newAlignment) { verticalAlignment = newAlignment; }
    void setFontVOffset(float offset) { verticalOffset = offset; }

    // The font list (siblings from the head) and the number of font controls alive.
    static QZ_Font* getFontList();
    static std::int32_t getInstanceCount();
    // The font of that exact name (case-sensitive), or null.
    static QZ_Font* findFont(const char* fontName);
    // The sizes the "Font Size" menu offers, in menu order.
    static const float kMenuSizes[kNumMenuSizes];

protected:
    // The start of a subclass's edit menu: standalone, a new menu titled with the control's
    // name; then the font entries. The subclass adds its own and ends with runEditMenu.
    void beginFontEditMenu(const QZ_Point& point, bool standalone);

    // Hands font and size to the context (a null font keeps the context's fallback).
    void applyFont(QZ_Context* context);

    QZ_Font* font = nullptr;
    std::int32_t alignment = 1;
    std::int32_t verticalAlignment = 1;
    float size = 9.0f;
    float verticalOffset = -2.0f;

private:
    static void buildFontList(const char* folder);
    static void scanFolder(QZ_Directory* folder, int depth, QZ_Platform::FolderWalk& walk);
};
