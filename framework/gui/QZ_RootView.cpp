// The root view: edit overlay, lock indicator, grid snapping and its messages.
#include "QZ_RootView.h"

#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_View_EditMenus.h"
#include "QZ_ViewMan.h"

#include <cmath>
#include <cstdio>

namespace
{
// Holds the skin's page-wide editor settings as plain fields and applies them when drawing,
// snapping and answering messages. Once the view is initialized, the editor's tool controls are
// given the addresses of these fields, so a tool and this class work on the same values. The grid
// drawing and snapToGrid both depend on gridOn and gridSpacing and do nothing while the grid is
// off or the spacing is below 1. Messages handled here still go on to the base class.
constexpr std::int32_t kFloatKinds[] = {k_float};
constexpr std::int32_t kIntegerKinds[] = {k_integer};
const QZ_ListenerDefinition kRootListeners[QZ_RootView::kNumListeners] = {
    {0, "Gamma", 1, kFloatKinds},        {1, "FontGamma", 1, kFloatKinds}, {2, "FontWeight", 1, kFloatKinds},
    {3, "FontRenderer", 1, kFloatKinds}, {4, "FontFace", 1, kFloatKinds},  {5, "GridSize", 1, kIntegerKinds},
};

// The two colours differ only in the last byte; the strong one marks each fourth grid line.
constexpr unsigned kGridLineStrong = 0xA080FF80u;
constexpr unsigned kGridLineWeak = 0xA080FF30u;
} // namespace

// The row number is the mode stored in cloneMode: row 0 is "empty instance", row 16 "Param +16"
// and row 17 "next Module". Reordering rows changes what a stored mode means.
const char QZ_RootView::kCloneModeNames[kNumCloneModes][32] = {
    "empty instance", "Param +1",  "Param +2",  "Param +3",  "Param +4",  "Param +5",
    "Param +6",       "Param +7",  "Param +8",  "Param +9",  "Param +10", "Param +11",
    "Param +12",      "Param +13", "Param +14", "Param +15", "Param +16", "next Module"};

// The menu loops stop at the value -1 and not at a count, so that row must stay last.
const QZ_RootView::GridSpacing QZ_RootView::kGridSpacings[kNumGridSpacings + 1] = {
    {8, "8px"},   {9, "9px"},   {10, "10px"}, {11, "11px"}, {12, "12px"}, {13, "13px"}, {14, "14px"},
    {15, "15px"}, {16, "16px"}, {17, "17px"}, {18, "18px"}, {19, "19px"}, {20, "20px"}, {21, "21px"},
    {22, "22px"}, {23, "23px"}, {24, "24px"}, {25, "25px"}, {26, "26px"}, {27, "27px"}, {28, "28px"},
    {29, "29px"}, {30, "30px"}, {31, "31px"}, {32, "32px"}, {-1, ""}};

QZ_RootView::QZ_RootView(QZ_ViewMan* viewMan, const QZ_Rect& bounds) : QZ_ViewControl(viewMan, bounds)
{
    setName("root");
    container = true;
    state |= QZ_ControlState::kLocked | QZ_ControlState::kNotResizable;
    init(0, 0, nullptr, kNumListeners, kRootListeners, 0, nullptr, 0, nullptr, false);
}

void QZ_RootView::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kWriteControlLines:
        // The base writes them in edit mode; the listener connections are kept either way.
        if (!isInEditMode())
        {
            // For this message the data pointer has to be an open std::FILE.
            writeProperties(static_cast<std::FILE*>(data));
            QZ_STD::trace("RootControl outputs properties anyway :-p");
        }
        break;
    case QZ_GuiMessage::kToggleGrid:
        toggleGridFromKey();
        break;
    case QZ_GuiMessage::kViewInitialized:
        bindEditorControls();
        break;
    default:
        break;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_RootView::toggleGridFromKey()
{
    gridOn = gridOn ? 0 : 1;
    // Without a view manager or an info line the switch still takes effect and is redrawn; only
    // the report is left out.
    QZ_ViewInfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!line)
    {
        invalidate();
        return;
    }
    line->source = this;
    QZ_STD::snprintf(line->title, sizeof line->title, "%s", gridOn ? "Grid ON" : "Grid OFF");
    invalidate();
    // With the default spacing this reads "pix: 20".
    QZ_STD::snprintf(line->text, sizeof line->text, "pix: %.0f", static_cast<double>(gridSpacing));
    viewMan->setInfoLineVisible(0, false);
}

void QZ_RootView::bindEditorControls()
{
    static const char kOffOn[2][32] = {"off", "on"};
    struct Binding
    {
        const char* control;
        const char* label;
        std::int32_t QZ_RootView::*field;
        const char (*names)[32];
        std::int32_t minimum;
        std::int32_t maximum;
    };
    // The last two numbers are the limits given to the tool, so cloneMode runs from 0 to 17 and
    // indexes kCloneModeNames within its bounds.
    const Binding bindings[] = {
        {"*i*GridMenu", "Grid px", &QZ_RootView::gridSpacing, nullptr, 8, 32},
        {"*i*GridSwitch", "show Grid", &QZ_RootView::gridOn, kOffOn, 0, 1},
        {"*i*TF_x", nullptr, &QZ_RootView::transformX, nullptr, -100, 100},
        {"*i*TF_y", nullptr, &QZ_RootView::transformY, nullptr, -100, 100},
        {"*i*TF_w", nullptr, &QZ_RootView::transformWidth, nullptr, 25, 400},
        {"*i*TF_h", nullptr, &QZ_RootView::transformHeight, nullptr, 25, 400},
        {"*i*CloneMode", nullptr, &QZ_RootView::cloneMode, kCloneModeNames, 0, kNumCloneModes - 1},
        {"*i*CloneArray", nullptr, &QZ_RootView::cloneArrayCount, nullptr, 2, 16},
    };
    // A tool that is not found, or is of another class, is skipped. The others get the address of
    // the field itself, so this view must outlive their use of it.
    for (const Binding& b : bindings)
        if (auto* tool = dynamic_cast<QZ_View_EditMenus*>(findObject(b.control)))
            tool->bindValue(this, b.label, &(this->*b.field), b.names, b.minimum, b.maximum);
}

void QZ_RootView::listenerChanged(int /*i*/, void* /*data*/)
{
    invalidate();
}

void QZ_RootView::drawEditOverlay(QZ_Context* context)
{
    if (!context || !isInEditMode())
        return;
    // Moved in by half a pixel so that the one-pixel stroke stays inside the bounds: a width of
    // 100 from x = 0 gives a rectangle from 0.5 to 99.5.
    QZ_Rect r{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
    context->setColourHex(0xE0E0E0FFu);
    context->fillRect(&r);
    context->setColourHex(0x0000FF60u);
    context->strokeRect(&r, 1.0f);
}

void QZ_RootView::drawLockIndicator(QZ_Context* context)
{
    // The spacing check also keeps the divisions below from dividing by zero.
    if (!context || !isInEditMode() || !gridOn || gridSpacing < 1)
        return;
    const float s = static_cast<float>(gridSpacing);
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    // Vertical lines need two whole spacings of width. At spacing 20 a width of 39 gets none and a
    // width of 40 gets one, at 20; the horizontal lines below have no such condition.
    if (std::trunc(w / s) > 1.0f)
        for (int i = 1; static_cast<float>(i) < w / s; ++i)
        {
            QZ_Point from{x + 0.5f + static_cast<float>(i) * s, y + 0.5f};
            QZ_Point to{from.x, y + h + 0.5f};
            // At spacing 20 the strong lines fall on 80, 160 and so on, measured from the view's
            // own edge.
            context->setColourHex(i % 4 == 0 ? kGridLineStrong : kGridLineWeak);
            context->drawLine(&from, &to, 1.0f);
        }
    for (int j = 1; static_cast<float>(j) < h / s; ++j)
    {
        QZ_Point from{x + 0.5f, y + 0.5f + static_cast<float>(j) * s};
        QZ_Point to{x + w + 0.5f, from.y};
        context->setColourHex(j % 4 == 0 ? kGridLineStrong : kGridLineWeak);
        context->drawLine(&from, &to, 1.0f);
    }
}

bool QZ_RootView::snapToGrid(const QZ_Point& point, QZ_Point* offset) const
{
    if (!gridOn || gridSpacing < 1 || !offset)
        return false;
    const float s = static_cast<float>(gridSpacing);
    bool snapped = false;
    // The remainder keeps the sign of the coordinate. At spacing 20, x = 45 leaves 5 and gives the
    // offset -5, back to 40; x = -45 leaves -5 and gives +5, to -40; x = 55 leaves 15 and does not
    // snap.
    const float rx = point.x - std::trunc(point.x / s) * s;
    // At spacing 8 the remainder is always below 8, so each point snaps.
    if (std::fabs(rx) < 8.0f)
    {
        offset->x = -rx;
        snapped = true;
    }
    const float ry = point.y - std::trunc(point.y / s) * s;
    if (std::fabs(ry) < 8.0f)
    {
        offset->y = -ry;
        snapped = true;
    }
    // An axis that did not snap leaves its part of the offset untouched, so the caller should set
    // both parts beforehand.
    return snapped;
}
