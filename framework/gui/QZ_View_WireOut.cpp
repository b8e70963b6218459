// The source socket of patch cables: pulls loose cables out (a new one per drag), moves all
// of its cables to another socket with a ctrl-drag, and draws the loose cable as an overlay.
#include "QZ_View_Wires.h"

#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_ViewMan.h"
#include "QZ_WireDrawing.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char kSocketColours[][32] = {"Ring", "Inner", "Wire"};
constexpr char kSocketGraphics[][32] = {"WirePlug"};
constexpr int kWireSlot = 2;

QZ_Rect grownSegmentBounds(const QZ_Point& a, const QZ_Point& b)
{
    const float x = std::min(a.x, b.x);
    const float y = std::min(a.y, b.y);
    return QZ_Rect{x - 8.0f, y - 8.0f, std::max(a.x, b.x) - x + 16.0f, std::max(a.y, b.y) - y + 16.0f};
}
} // namespace

const ControlTypeInfo QZ_View_WireOut::typeInfo = {"Wire Out", 24, 24, 0x1700, &QZ_View_WireOut::create, nullptr,
                                                   static_cast<std::int32_t>(sizeof(QZ_View_WireOut))};

QZ_ViewControl* QZ_View_WireOut::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_WireOut(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 24, 24});
}

QZ_View_WireOut::QZ_View_WireOut(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    init(0, 0, nullptr, 0, nullptr, 3, kSocketColours, 1, kSocketGraphics, false);
    factory = &create;
    QZ_STD::snprintf(name, sizeof name, "WireOut %d", objectId);
}

QZ_View_WireOut::~QZ_View_WireOut()
{
    if (viewMan)
        viewMan->registerOverlay(this, false, 0);
    QZ_Wires::forgetSocket(this);
}

void QZ_View_WireOut::setWireColour(QZ_Colour* colour)
{
    colours[kWireSlot] = colour;
}

QZ_Colour* QZ_View_WireOut::getWireColour() const
{
    return colours[kWireSlot];
}

QZ_Rect QZ_View_WireOut::getPaintBounds()
{
    if (pathCount <= 0)
        return bounds;
    QZ_Rect r;
    QZ_Wires::getPathBounds(&r, path, pathCount);
    return r;
}

void QZ_View_WireOut::updateDragPath(bool rebuild)
{
    if (rebuild)
        pathCount = QZ_Wires::buildCablePath(path, dragStart, dragEnd);
    if (!viewMan || pathCount <= 0)
        return;
    QZ_Rect r;
    QZ_Wires::getPathBounds(&r, path, pathCount);
    r = QZ_Rect{r.x - 8.0f, r.y - 8.0f, r.w + 16.0f, r.h + 16.0f};
    viewMan->invalidateRect(&r);
}

void QZ_View_WireOut::invalidateSegment()
{
    if (!viewMan)
        return;
    const QZ_Rect r = grownSegmentBounds(dragStart, dragEnd);
    viewMan->invalidateRect(&r);
}

bool QZ_View_WireOut::mouseDown(const QZ_Point& point, int modifiers)
{
    QZ_View_WireIn::wireDragActive = true;
    dragStart = QZ_Point{bounds.x + bounds.w * 0.5f, bounds.y + bounds.h * 0.5f};
    dragEnd = point;
    if (modifiers & QZ_Platform::kModifierContext)
    {
        std::int32_t counter = 0;
        sendMessage(0, QZ_GuiMessage::kWireCount, 0, &counter);
        QZ_STD::trace("numWires: %d", counter);
        straightDrag = true;
    }
    else
    {
        ++QZ_View_WireIn::wireColourCounter;
        colourIndex = QZ_View_WireIn::wireColourCounter % QZ_View_WireIn::kNumWireColours;
        if (QZ_Colour* colour = QZ_Wires::getWireColourByIndex(viewMan, colourIndex))
            setWireColour(colour);
        updateDragPath(true);
        invalidate();
        straightDrag = false;
    }
    if (viewMan)
        viewMan->registerOverlay(this, true, 0);
    return true;
}

void QZ_View_WireOut::mouseDrag(const QZ_Point& point)
{
    if (straightDrag)
    {
        invalidateSegment();
        dragEnd = point;
        updateDragPath(true);
        invalidateSegment();
        return;
    }
    updateDragPath(false);
    dragEnd = point;
    updateDragPath(true);
}

void QZ_View_WireOut::mouseUp(const QZ_Point& point)
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    QZ_ViewControl* target = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
    if (straightDrag)
    {
        invalidateSegment();
        const bool toSocket = target && target->getControlTypeInfo() == &QZ_View_WireOut::typeInfo;
        // The name is copied: receivers may rename or delete while the message travels.
        char targetName[QZ_GuiObject::kNameSize] = {};
        if (toSocket)
            QZ_STD::Strncpy(targetName, target->getName(), sizeof targetName);
        sendMessage(0, QZ_GuiMessage::kWireTarget, 0, toSocket ? targetName : nullptr);
    }
    else
    {
        updateDragPath(true);
        if (target && target->getControlTypeInfo() == &QZ_View_WireIn::typeInfo)
        {
            char ownName[QZ_GuiObject::kNameSize];
            QZ_STD::Strncpy(ownName, name, sizeof ownName);
            char index[16];
            QZ_STD::snprintf(index, sizeof index, "%d", colourIndex);
            target->setProperty("WireUp!", 0, ownName);
            target->setProperty("WireColor", 0, index);
        }
    }
    QZ_View_WireIn::wireDragActive = false;
    if (viewMan)
        viewMan->registerOverlay(this, false, 0);
    straightDrag = false;
}

void QZ_View_WireOut::draw(QZ_Context* context)
{
    QZ_Wires::drawSocket(context, bounds, getGraphic(0), getColour(0), getColour(1));
}

void QZ_View_WireOut::drawOverlay(QZ_Context* context, QZ_Rect* clip)
{
    if (!context)
        return;
    QZ_Colour* colour = getWireColour();
    if (colour)
        context->setPaint(colour);
    if (!straightDrag && pathCount > 0)
    {
        QZ_Wires::drawCable(clip, context, path, pathCount, colour);
        return;
    }
    context->drawLine(&dragStart, &dragEnd, 5.0f);
}

std::vector<std::string> QZ_View_WireOut::getMissingSourceNames() const
{
    std::vector<std::string> names;
    QZ_View_WireIn* input = QZ_View_WireIn::lastMenuInput;
    if (!input || !input->getParamInfo(0) || !viewMan)
        return names;
    QZ_ViewControl* editRoot = viewMan->getEditRootControl() ? viewMan->getEditRootControl() : viewMan->getRootControl();
    for (int i = 0; i <= input->getMaxValue() - input->getMinValue(); ++i)
    {
        const char* sourceName = input->getSourceName(i);
        if (!sourceName)
            break;
        char socketName[64];
        QZ_STD::snprintf(socketName, sizeof socketName, "Wire@%s", sourceName);
        if (editRoot && editRoot->findObject(socketName))
        {
            QZ_STD::trace("%s already exists", socketName);
            continue;
        }
        names.emplace_back(sourceName);
    }
    return names;
}

int QZ_View_WireOut::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    for (const std::string& sourceName : getMissingSourceNames())
        viewMan->addMenuItem(0, (1 << 16) + QZ_View_WireIn::kKindCommand, sourceName.c_str(), 0,
                             QZ_MenuFlags::kOwnedText, nullptr);
    return runEditMenu(standalone);
}

bool QZ_View_WireOut::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index != 0 && entry && entry->text && menuValue == kEditMenuKind &&
        entry->value == (1 << 16) + QZ_View_WireIn::kKindCommand)
    {
        renameToSource(entry->text);
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_WireOut::renameToSource(const char* sourceName)
{
    if (!sourceName)
        return;
    char socketName[64];
    QZ_STD::snprintf(socketName, sizeof socketName, "Wire@%s", sourceName);
    QZ_STD::trace("rename %s to %s", name, socketName);
    setName(socketName);
}
