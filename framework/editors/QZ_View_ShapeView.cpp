// The shape editor view: choosing a shape, its menu, and the colour views it drives.
#include "QZ_View_ShapeView.h"

#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_RadialShapes.h"
#include "QZ_RectShapes.h"
#include "QZ_STD.h"
#include "QZ_Shape.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ColourView.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int32_t kValueKinds[] = {k_float, k_meta};
// The numbers 0, 1 and 2 are the cases handled in listenerChanged.
const QZ_ListenerDefinition kShapeListeners[] = {
    {0, "Value", 2, kValueKinds}, {1, "Preview Width", 2, kValueKinds}, {2, "Preview Height", 2, kValueKinds}};
const QZ_SlotName kColourSlots[] = {"Background"};
const QZ_SlotName kGraphicSlots[] = {"Background"};

constexpr int kPlayMenu = 0;
// A menu entry's value holds its group in the low 16 bits and a number in the high 16: a shape
// kind, a colour slot or kNativeDrawing. handleMenuCommand takes the two apart again.
constexpr int kGroupOwn = 5;
constexpr int kGroupShape = 17;
constexpr int kGroupColour = 18;
constexpr int kNativeDrawing = 100;
constexpr std::uint32_t kCheckOn = 0x60000;
constexpr std::uint32_t kCheckOff = 0x20000;
constexpr unsigned kFrameColour = 0xFFFFFF40u;
constexpr unsigned kLabelColour = 0xFFFFFFC0u;

// The titles of the colour-slot submenus.
constexpr int kNumColourTitles = 12;
const char kColourTitles[kNumColourTitles][32] = {"colour 1", "colour 2", "colour 3",  "colour 4",
                                                  "colour 5", "colour 6", "colour 7",  "colour 8",
                                                  "colour 9", "colour 10", "colour 11", "colour 12"};

// The "create new" entries in menu order, with their kind numbers.
struct ShapeKindItem
{
    const char* text;
    int kind;
};
// The kinds must match the cases of makeShape; the order here only sets the order in the menu.
constexpr ShapeKindItem kCreateItems[] = {{"Circ Shape", 1},   {"Ticks", 7},      {"Rot Triangle", 2},
                                          {"Star Shape", 6},   {"Rounded Rect", 3}, {"Lolli Rect", 4},
                                          {"Captioned Rect", 5}};

// Returns a newly allocated shape, or null for a kind outside 1 to 7. The caller checks the range
// first and uses the result without a null test.
QZ_Shape* makeShape(int kind, QZ_ViewMan* viewMan, int theme)
{
    switch (kind)
    {
    case 1: return new QZ_ShapeCirc(viewMan, theme);
    case 2: return new QZ_ShapeRotateTri(viewMan, theme);
    case 3: return new QZ_RoundRect(viewMan, theme);
    case 4: return new QZ_LolliRect(viewMan, theme);
    case 5: return new QZ_CaptionRect(viewMan, theme);
    case 6: return new QZ_ShapeStar(viewMan, theme);
    case 7: return new QZ_ShapeTickRing(viewMan, theme);
    default: return nullptr;
    }
}
} // namespace

const ControlTypeInfo QZ_View_ShapeView::typeInfo{"ShapeEditView", 300.0f, 100.0f, 0x1700, &QZ_View_ShapeView::create,
                                                  nullptr, static_cast<std::int32_t>(sizeof(QZ_View_ShapeView))};

// Without bounds the view gets 300 by 100, the size also given in typeInfo. A parent that is not a
// QZ_ViewMan casts to null, so entry points such as mouseDown test viewMan.
QZ_ViewControl* QZ_View_ShapeView::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_ShapeView(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 300, 100});
}

QZ_View_ShapeView::QZ_View_ShapeView(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_ShapeView::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "ShapeView %d", static_cast<int>(objectId));
    setName(text);
    init(0, 0, nullptr, 3, kShapeListeners, 1, kColourSlots, 1, kGraphicSlots, false);
    updateLayout();
}

QZ_View_ShapeView::~QZ_View_ShapeView() = default;

// Lays out three equal square previews above the parameter bar: left, centre and right. The side
// is the smaller of the width and the height above the bar, and never negative. With a width of
// 300 and a side of 80 the gap is 110, so they start at offsets 0, 110 and 220. In a view narrower
// than three sides they overlap.
void QZ_View_ShapeView::updateLayout()
{
    const float s = std::max(0.0f, std::min(bounds.w, bounds.h - kBarHeight));
    const float gap = std::floor((bounds.w - s) / 2.0f);
    minimumPreview = {bounds.x, bounds.y, s, s};
    currentPreview = {bounds.x + gap, bounds.y, s, s};
    maximumPreview = {bounds.x + 2.0f * gap, bounds.y, s, s};
    parameterBar = {bounds.x, bounds.y + bounds.h - kBarHeight, bounds.w, kBarHeight};
    // An existing offscreen context is resized and a missing one is created. Without a view
    // manager there is none, and draw paints straight into the context it is given.
    if (offscreen)
        offscreen->setSize(static_cast<int>(bounds.w), static_cast<int>(bounds.h));
    else if (viewMan)
        offscreen.reset(viewMan->createOffScreenContext(bounds));
}

// The data is read as one float, and null is ignored. Listener 0 sets the value drawn in the
// centre preview, the other two set that preview's size.
void QZ_View_ShapeView::listenerChanged(int i, void* data)
{
    if (!data)
        return;
    const float v = *static_cast<const float*>(data);
    switch (i)
    {
    case 0:
        value = v;
        break;
    case 1:
        previewWidth = v;
        if (shape)
            shape->setWidth(std::floor(currentPreview.w * (0.8f * previewWidth + 0.2f) + 0.5f));
        break;
    case 2:
        previewHeight = v;
        if (shape)
            shape->setHeight(std::floor(currentPreview.h * (0.8f * previewHeight + 0.2f) + 0.5f));
        break;
    default:
        break;
    }
    invalidate();
}

// Hands each colour view the shape's colour for its slot. View names count from 1, slots from 0. A
// view beyond the shape's colours, or with no shape selected, gets null, so it does not keep a
// colour of the previous shape. A view that is not found is traced and skipped.
void QZ_View_ShapeView::updateColourViews()
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    char text[32];
    for (int i = 0; i < kNumColourViews; ++i)
    {
        QZ_STD::snprintf(text, sizeof text, "*i*Col_Co%d", i + 1);
        auto* view = root ? dynamic_cast<QZ_ViewControl*>(root->findObject(text)) : nullptr;
        if (!view)
        {
            QZ_STD::trace("no colour view %s", text);
            continue;
        }
        QZ_Colour* colour = nullptr;
        if (shape && i < shape->getNumColours())
        {
            QZ_STD::trace("setting colour for shape c #%d", i);
            colour = shape->getColour(i);
        }
        view->receiveMessage(this, QZ_GuiMessage::kColourViewSelectColour, i, colour);
    }
}

// Besides redrawing for its own shape and taking chosen colours, this collects the answers to the
// two queries sent by buildMenu: each listed colour or shape adds its own menu entry. Every
// message goes on to the base class as well.
void QZ_View_ShapeView::receiveMessage(QZ_Object* sender, int type, int messageValue, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kGraphicChanged:
        if (data && data == shape)
            invalidate();
        break;
    case QZ_GuiMessage::kColourListed:
        // Each colour is offered once for every slot. Adding i to firstColourMenu finds the slot's
        // submenu only if the submenus buildMenu creates have consecutive numbers.
        if (auto* colour = dynamic_cast<QZ_Colour*>(sender); colour && shape && viewMan)
            for (int i = 0; i < shape->getNumColours() && i < kNumColourTitles; ++i)
                viewMan->addMenuItem(firstColourMenu + i, (i << 16) | kGroupColour, colour->getName(), 0, 0, colour);
        break;
    case QZ_GuiMessage::kGraphicListed:
        // Only graphics of the shape kind are listed. The data points at the number of the submenu
        // that receives them.
        if (auto* graphic = dynamic_cast<QZ_Shape*>(sender);
            graphic && graphic->getKind() == QZ_Shape::kShapeKind && data && viewMan)
            viewMan->addMenuItem(*static_cast<const int*>(data), kGroupShape, graphic->getName(), 0, 0, graphic);
        break;
    case QZ_GuiMessage::kColourChosen:
        // The message value is the colour slot and is checked against the current shape. Null data
        // is passed on as no colour.
        if (shape && messageValue >= 0 && messageValue < shape->getNumColours())
            shape->setColour(messageValue, static_cast<QZ_Colour*>(data));
        break;
    default:
        break;
    }
    QZ_ViewControl::receiveMessage(sender, type, messageValue, data);
}

// Needs a view manager, which mouseDown checks. The fixed entries are added directly; shapes and
// colours are added by receiveMessage while the queries below run.
void QZ_View_ShapeView::buildMenu(const QZ_Point& point)
{
    viewMan->beginMenu(this, point, kPlayMenu);
    const int create = viewMan->addSubMenu(0, "create new", 0);
    for (const ShapeKindItem& item : kCreateItems)
        viewMan->addMenuItem(create, (item.kind << 16) | kGroupOwn, item.text, 0, 0, nullptr);

    int select = viewMan->addSubMenu(0, "select shape", 0);
    // The address of a local variable goes out with the query, so the answers have to arrive
    // before this method returns.
    sendMessage(QZ_GuiKind::kGraphic, QZ_GuiMessage::kEcho, QZ_GuiMessage::kGraphicListed, &select);

    const int numColours = shape ? std::min(shape->getNumColours(), kNumColourTitles) : 0;
    if (numColours > 0)
    {
        const int shapeMenu = viewMan->addSubMenu(0, shape->getName(), 0);
        for (int i = 0; i < numColours; ++i)
        {
            const int slotMenu = viewMan->addSubMenu(shapeMenu, kColourTitles[i], 0);
            // Only the first slot's submenu is remembered; receiveMessage counts on from it.
            if (i == 0)
                firstColourMenu = slotMenu;
            // The null target makes handleMenuCommand clear the slot's colour.
            viewMan->addMenuItem(slotMenu, (i << 16) | kGroupColour, "no colour", 0, 0, nullptr);
        }
        sendMessage(QZ_GuiKind::kColour, QZ_GuiMessage::kEcho, QZ_GuiMessage::kColourListed, &firstColourMenu);
    }
    viewMan->addMenuItem(0, (kNativeDrawing << 16) | kGroupOwn, "prefer native drawing", 0,
                         preferNativeDrawing ? kCheckOn : kCheckOff, nullptr);
}

// A press on the parameter bar starts a drag of the parameter under the pointer. Anywhere else, or
// with no shape, it opens the menu and returns the menu's result.
bool QZ_View_ShapeView::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    if (shape && point.x >= parameterBar.x && point.x <= parameterBar.x + parameterBar.w &&
        point.y >= parameterBar.y && point.y <= parameterBar.y + parameterBar.h && parameterBar.w > 0.0f)
    {
        lastX = point.x;
        lastY = point.y;
        // With a bar 300 wide and 4 parameters, an offset of 160 gives 640 / 300, so cell 2. The
        // right edge counts as inside and would give 4, which the clamp below turns into 3. The
        // width test above rules out a division by zero.
        const int cell = static_cast<int>((point.x - parameterBar.x) * static_cast<float>(parameterCount) / parameterBar.w);
        draggedParameter = std::max(0, std::min(parameterCount - 1, cell));
        shape->nudgeParameter(draggedParameter, 0.0f);
        return true;
    }
    // Ends any earlier parameter drag, so that mouseDrag changes nothing after a menu click.
    draggedParameter = -1;
    if (!viewMan)
        return false;
    buildMenu(point);
    return viewMan->runMenu();
}

void QZ_View_ShapeView::mouseDrag(const QZ_Point& point)
{
    // Moving up is positive: from y = 50 to 47 nudges by 3. As lastY follows every event, each
    // nudge covers only the movement since the previous one.
    const float d = lastY - point.y;
    if (draggedParameter >= 0 && d != 0.0f && shape)
    {
        shape->nudgeParameter(draggedParameter, d);
        invalidate();
    }
    lastX = point.x;
    lastY = point.y;
}

// The parameter count is cached for draw and mouseDown, so it has to be renewed whenever the shape
// changes. With a null shape the old count stays, but both test the shape before using it.
void QZ_View_ShapeView::adoptShape(QZ_Shape* newShape)
{
    shape = newShape;
    if (shape)
    {
        parameterCount = shape->getNumParameters();
        setLabelText(shape->getName());
    }
    else
        setLabelText("shape lab");
}

void QZ_View_ShapeView::selectShape(QZ_Shape* newShape)
{
    adoptShape(newShape);
    updateColourViews();
    invalidate();
}

// Acts on entries of the menu opened by buildMenu and leaves other menus and unknown groups to the
// base class. Index 0 is consumed without any action.
bool QZ_View_ShapeView::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan || menuValue != kPlayMenu)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int group = entry->value & 0xFFFF;
    // The unsigned shift keeps the number from turning negative. The value 458757 is (7 << 16) |
    // 5: group 5, number 7.
    const int n = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    switch (group)
    {
    case kGroupOwn:
        if (n >= 1 && n <= 7)
        {
            QZ_Shape* made = makeShape(n, viewMan, viewMan->getCurrentTheme());
            made->setPathIndex(1);
            made->setFlags(true, false, false);
            viewMan->addGraphic(made);
            adoptShape(made);
            invalidate();
            return true;
        }
        if (n == kNativeDrawing)
        {
            preferNativeDrawing = !preferNativeDrawing;
            invalidate();
            return true;
        }
        break;
    case kGroupShape:
        // The cast relies on this group's entries being added by receiveMessage, which lets only
        // QZ_Shape objects through.
        selectShape(static_cast<QZ_Shape*>(entry->target));
        return true;
    case kGroupColour:
        if (shape && n < shape->getNumColours())
        {
            shape->setColour(n, static_cast<QZ_Colour*>(entry->target));
            updateColourViews();
        }
        return true;
    default:
        break;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// Paints the whole view, either directly or, unless native drawing is preferred, into the
// offscreen context that is copied over at the end.
void QZ_View_ShapeView::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Context* target = context;
    if (!preferNativeDrawing && offscreen)
    {
        target = offscreen.get();
        // Shifts the origin so that the view's own coordinates, which start at bounds.x and
        // bounds.y, land at the top left of the offscreen context.
        target->setOrigin(-bounds.x, -bounds.y);
        target->clear();
    }
    if (QZ_Graphic* background = getGraphic(0))
        background->drawState(target, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Filled after the background graphic and one unit inside the bounds, so an opaque colour
    // leaves only the rim of the graphic visible.
    if (QZ_Colour* background = getColour(0))
    {
        QZ_Rect inner{bounds.x + 1.0f, bounds.y + 1.0f, bounds.w - 2.0f, bounds.h - 2.0f};
        target->setPaint(background);
        target->fillRect(&inner);
    }

    if (!shape)
    {
        target->setFontSize(24.0f);
        target->setColourHex(kFrameColour);
        QZ_Rect all = bounds;
        target->drawText("no shape selected", &all, 1, 1);
    }
    else
    {
        target->setFontSize(8.0f);
        const auto frame = [target](QZ_Rect r) {
            target->setColourHex(kFrameColour);
            target->strokeRect(&r, 1.0f);
        };
        frame(minimumPreview);
        // The outer previews show the shape at the fixed values 0 and 1. The centre one follows
        // the Value listener and is drawn last, so it lies on top where the squares overlap.
        shape->draw(target, minimumPreview, 0.0f);
        frame(maximumPreview);
        shape->draw(target, maximumPreview, 1.0f);

        // Half of the unused space goes to each side. A side of 80 at width 0.5 gives dx = 16 and
        // a preview 80 - 32 = 48 wide, the width listenerChanged gives the shape.
        const float dx = std::floor(0.4f * currentPreview.w * (1.0f - previewWidth) + 0.5f);
        const float dy = std::floor(0.4f * currentPreview.h * (1.0f - previewHeight) + 0.5f);
        const QZ_Rect centre{currentPreview.x + dx, currentPreview.y + dy, currentPreview.w - 2.0f * dx,
                             currentPreview.h - 2.0f * dy};
        frame(centre);
        shape->draw(target, centre, value);

        // Also guards the division by the count below.
        if (parameterCount > 0)
        {
            const float cellWidth = parameterBar.w / static_cast<float>(parameterCount);
            for (int i = 0; i < parameterCount; ++i)
            {
                QZ_Rect cell{parameterBar.x + static_cast<float>(i) * cellWidth, parameterBar.y, cellWidth,
                             parameterBar.h};
                frame(cell);
                // Has to follow the frame call, which sets its own colour.
                target->setColourHex(kLabelColour);
                target->drawText(shape->getParameterName(i), &cell, 1, 1);
            }
        }
    }

    if (target != context)
    {
        // The shift made at the start is undone before the finished picture is copied to the
        // view's bounds.
        target->setOrigin(0.0f, 0.0f);
        QZ_Rect area = bounds;
        target->drawInto(context, &area, 0);
    }
}
