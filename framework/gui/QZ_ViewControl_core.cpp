// The parts of the control core that ports, properties and cloning stand on: slot set-up,
// destruction of the owned arrays, the state word, visibility, relative geometry, adding
// children and the colour and graphic slots.
#include "QZ_ViewControl.h"

#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cstring>

// Fills, serves and frees the slot arrays of a control. init sizes the colour, graphic, port and
// listener arrays from the caller's tables, the colour and graphic accessors check their index
// against the stored counts, and the destructor detaches the ports before the arrays go. Bounds
// are absolute, so moveBy carries the children along, and addControl and alignTo build on it.
// growBy, setColour and setGraphic also send a message while the view manager reports that
// construction history is on.
QZ_ViewControl::~QZ_ViewControl()
{
    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    for (int i = 0; i < numPorts; ++i)
    {
        // connect gets the address of a port inside the array, so this has to happen before the
        // array is deleted below.
        if (viewInterface)
            viewInterface->connect(&ports[i], -1, false);
        ports[i].ParamInfo = nullptr;
    }
    // Listened ports may belong to controls of the same tree that are already gone: the slots
    // are only dropped (message 31 clears them where a disposed control goes).
    state &= kStateDisposed;
    if (state & kStateDisposed)
        sendMessage(0, 31, 0, nullptr);
    // Frees the pointer arrays only; the colours and graphics they refer to are not deleted here.
    delete[] graphics;
    delete[] colours;
    delete[] ports;
    delete[] listenerSlots;
}

// The tables are kept by pointer, not copied, so they must outlive the control. A group whose
// count is not positive or whose table is null is skipped.
void QZ_ViewControl::init(std::uint32_t flags, int portCount, const QZ_PortDefinition* portDefinitions,
                          int listenerCount, const QZ_ListenerDefinition* definitions, int colourCount,
                          const char (*colourTable)[32], int graphicCount, const char (*graphicTable)[32],
                          bool hasTimer)
{
    messageMask |= static_cast<std::int32_t>(flags);
    if (hasTimer)
        messageMask |= QZ_GuiKind::kTimer;

    char text[64];
    if (colourCount > 0 && colourTable)
    {
        // Clamped before the cast: 300 becomes 255, whereas a bare cast to 8 bits would give 44.
        numColours = static_cast<std::uint8_t>(colourCount > 255 ? 255 : colourCount);
        colours = new QZ_Colour*[numColours]();
        for (int i = 0; i < numColours; ++i)
        {
            // The prefix takes 7 characters, so a full 31-character table entry gives 38 plus the
            // terminator and fits the buffer.
            QZ_STD::snprintf(text, sizeof text, "default%s", colourTable[i]);
            colours[i] = viewMan ? viewMan->getColour(text) : nullptr;
        }
        colourNames = colourTable;
    }
    if (graphicCount > 0 && graphicTable)
    {
        numGraphics = static_cast<std::uint8_t>(graphicCount > 255 ? 255 : graphicCount);
        graphics = new QZ_Graphic*[numGraphics]();
        // If this test fails, the slots stay null from the value-initialised array until
        // setGraphic fills them, so getGraphic can return null for a valid index.
        if (!container && viewMan && viewMan->getEditorOption())
            for (int i = 0; i < numGraphics; ++i)
            {
                QZ_STD::snprintf(text, sizeof text, "default%s", graphicTable[i]);
                graphics[i] = viewMan->getGraphic(text);
                if (graphics[i])
                    graphics[i]->load(0.0f);
            }
        graphicNames = graphicTable;
    }
    if (portCount > 0 && portDefinitions)
    {
        numPorts = static_cast<std::uint8_t>(portCount > 255 ? 255 : portCount);
        ports = new QZ_ControlPort[numPorts]();
        for (int i = 0; i < numPorts; ++i)
        {
            ports[i].definition = &portDefinitions[i];
            ports[i].owner = this;
        }
    }
    if (listenerCount > 0 && definitions)
    {
        numListeners = static_cast<std::uint8_t>(listenerCount > 255 ? 255 : listenerCount);
        listenerDefinitions = definitions;
        listenerSlots = new QZ_ControlPort*[numListeners]();
    }
}

// Messages 32 and 33 write this control to the open file in data, provided it is in edit mode and
// not disposed. Other types go to receivePortMessage, and the base class then sees every message,
// handled or not.
void QZ_ViewControl::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case 32:
        if (!(state & kStateDisposed) && (state & kStateEditMode))
            writeControl(static_cast<std::FILE*>(data));
        break;
    case 33:
        if (!(state & kStateDisposed) && (state & kStateEditMode))
            writeProperties(static_cast<std::FILE*>(data));
        break;
    default:
        receivePortMessage(sender, type, value, data);
        break;
    }
    QZ_GuiObject::receiveMessage(sender, type, value, data);
}

void QZ_ViewControl::setEditMode(bool on)
{
    state = on ? (state | kStateEditMode) : (state & ~kStateEditMode);
}

// Walks from this control over its later siblings and recurses into the first child with siblings
// on, which covers the levels below. With siblings off the loop stops after this control.
void QZ_ViewControl::setVisible(bool on, std::uint32_t /*mask*/, bool siblings)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        if (auto* control = dynamic_cast<QZ_ViewControl*>(node))
        {
            control->visible = on;
            if (auto* child = dynamic_cast<QZ_ViewControl*>(control->getFirstChild()))
                child->setVisible(on, 0xFFFFFFFFu, true);
        }
        if (!siblings)
            break;
    }
}

float QZ_ViewControl::getRelativeX() const
{
    const auto* parentControl = dynamic_cast<const QZ_ViewControl*>(getParent());
    return parentControl ? bounds.x - parentControl->bounds.x : bounds.x;
}

float QZ_ViewControl::getRelativeY() const
{
    const auto* parentControl = dynamic_cast<const QZ_ViewControl*>(getParent());
    return parentControl ? bounds.y - parentControl->bounds.y : bounds.y;
}

void QZ_ViewControl::moveBy(float dx, float dy)
{
    bounds.x += dx;
    bounds.y += dy;
    for (QZ_Tree* node = getFirstChild(); node; node = node->getNext())
        if (auto* child = dynamic_cast<QZ_ViewControl*>(node))
            child->moveBy(dx, dy);
    invalidate();
}

void QZ_ViewControl::growBy(float left, float top, float right, float bottom, bool /*selection*/)
{
    // Positive amounts push an edge outwards: x 10 and w 100 with left 5 and right 3 give x 5 and
    // w 108, so the right edge goes from 110 to 113. Children stay where they are.
    bounds.x -= left;
    bounds.y -= top;
    bounds.w += left + right;
    bounds.h += top + bottom;
    invalidate();
    if (viewMan && viewMan->isConstructionHistoryOn())
    {
        float record[4] = {left, top, right, bottom};
        sendMessage(QZ_GuiKind::kViewControl, 35, 0, record);
    }
}

void QZ_ViewControl::addControl(QZ_ViewControl* control, std::uint32_t mask, bool relative)
{
    if (!control)
        return;
    // Turns a position relative to this control into an absolute one: with this control at x 100,
    // a child at 10 moves to 110 and its own children move with it.
    if (relative)
        control->moveBy(bounds.x, bounds.y);
    control->layerMask = mask;
    control->visible = visible;
    addChild(control);
    if (viewMan)
        viewMan->registerControl(control, true);
}

void QZ_ViewControl::alignTo(const QZ_Rect& reference, int anchorCode, bool /*selection*/)
{
    QZ_Rect aligned = bounds;
    aligned.alignTo(reference, anchorCode);
    // Going through moveBy takes the children along; a size change in the copy would be ignored.
    moveBy(aligned.x - bounds.x, aligned.y - bounds.y);
}

const char* QZ_ViewControl::getColourName(int i) const
{
    return i >= 0 && i < numColours ? colourNames[i] : nullptr;
}

const char* QZ_ViewControl::getGraphicName(int i) const
{
    return i >= 0 && i < numGraphics ? graphicNames[i] : nullptr;
}

QZ_Colour* QZ_ViewControl::getColour(int i) const
{
    return i >= 0 && i < numColours ? colours[i] : nullptr;
}

QZ_Graphic* QZ_ViewControl::getGraphic(int i) const
{
    return i >= 0 && i < numGraphics ? graphics[i] : nullptr;
}

void QZ_ViewControl::setColour(QZ_Colour* colour, int i)
{
    // The count is promoted to int, so with no slots the limit is -1 and index 0 is refused too.
    if (i < 0 || i > numColours - 1)
    {
        QZ_STD::trace("Error! Index out of bounds in QZ_ViewControl::setColour(colour*, index). Call will be "
                      "ignored. Still, please fix this!");
        return;
    }
    colours[i] = colour;
    invalidate();
    if (viewMan && viewMan->isConstructionHistoryOn())
        sendMessage(QZ_GuiKind::kViewControl, 37, i, colour);
}

void QZ_ViewControl::setGraphic(QZ_Graphic* graphic, int i)
{
    if (i < 0 || i >= numGraphics)
        return;
    graphics[i] = graphic;
    if (graphic)
        graphic->load(0.0f);
    invalidate();
    if (viewMan && viewMan->isConstructionHistoryOn())
        sendMessage(QZ_GuiKind::kViewControl, 36, i, graphic);
}
