// What the two panes of the preset browser share: the folder tree (QZ_View_PresetManager) and
// the preset list (QZ_View_PresetSelector). Both draw 16-pixel rows of text with one set of
// text settings, scroll with a thumb, and name the preset list they show (null: the first
// list of the view interface). GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>
#include <cstdio>

class QZ_View_Interface;

class QZ_View_PresetBrowserView : public QZ_ViewControl
{
public:
    static constexpr float kRowHeight = 16.0f;
    static constexpr int kTitleSize = 64;

    QZ_View_PresetBrowserView(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    // The copy gets the size, both alignments and the vertical offset of the text.
    QZ_ViewControl* clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy) override;

    // Each stores its value and invalidates the control.
    virtual void setTitleText(const char* text);
    virtual const char* getTitleText() { return titleText; }
    virtual void setTextSize(float size);
    virtual void setTextAlignment(int alignment);
    virtual void setTextVAlignment(int alignment);
    virtual void setTextVOffset(float offset);

    float getTextSize() const { return textSize; }
    int getTextAlignment() const { return textAlignment; }
    int getTextVAlignment() const { return textVAlignment; }
    float getTextVOffset() const { return textVOffset; }
    // The list shown; not owned (the preset saver hands over its own list name).
    void setListName(const char* name) { listName = name; }
    const char* getListName() const { return listName; }
    std::int32_t getFirstRow() const { return firstRow; }
    void setFirstRow(std::int32_t row) { firstRow = row; }
    std::int32_t getPageRows() const { return pageRows; }
    float getScrollStep() const { return scrollStep; }
    const QZ_Rect& getScrollTrack() const { return scrollTrack; }
    const QZ_Rect& getScrollThumb() const { return scrollThumb; }

protected:
    // Colour slots that both panes have at the same places.
    static constexpr int kColourScrollBorder = 4;
    static constexpr int kColourScrollBar = 5;

    QZ_View_Interface* viewInterface() const;
    // int(height / 16): the rows that fit.
    std::int32_t rowsThatFit() const;
    // The five text settings as skin lines (id 0).
    void writeTextProperties(std::FILE* file);
    // True when the name is one of the five text settings (then read).
    bool setTextProperty(const char* name, const char* value);
    // The copy of a clone gets the size, both alignments and the vertical offset.
    void copyTextStyle(QZ_ViewControl* copy) const;
    // The vertical scroll bar for `total` rows of which pageRows show: an 11-pixel track from
    // `left` + 2.5, 2.5 pixels in from the top and bottom, the thumb at firstRow; sets the
    // track, thumb and step and paints them.
    void drawVerticalScrollBar(QZ_Context* context, float left, int total);
    // The track framed in the scroll-border colour and the thumb filled in the bar colour (each
    // in the paint before when the skin sets none).
    void paintScrollBar(QZ_Context* context);
    // A press on the thumb starts its drag from the point.
    bool grabThumb(const QZ_Point& point);
    // A vertical thumb drag to `y` moves firstRow by whole steps, kept inside `total` rows;
    // false when it does not move.
    bool dragThumbRows(float y, int total);
    // The text paint: `colour`, or opaque black.
    static void setTextPaint(QZ_Context* context, QZ_Colour* colour);
    // Graphic 0 scaled into the bounds, colour 0 over them, then the text paint: colour `text`
    // or opaque black.
    void drawBackground(QZ_Context* context, int textColour);
    static bool isInside(const QZ_Rect& r, const QZ_Point& p);

    char titleText[kTitleSize] = {};
    std::int32_t textAlignment = 0;
    std::int32_t textVAlignment = 1;
    float textSize = 11.0f;
    float textVOffset = -2.0f;
    std::int32_t firstRow = 0;
    std::int32_t pageRows = 0;
    std::int32_t thumbDrag = 0;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    QZ_Rect scrollTrack{};
    QZ_Rect scrollThumb{};
    float scrollStep = 0.0f;
    const char* listName = nullptr;
};
