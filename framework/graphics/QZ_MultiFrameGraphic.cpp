// The film-strip graphic: its frames by index and name, drawing one frame.
#include "QZ_MultiFrameGraphic.h"

#include "QZ_GraphicsMessage.h"
#include "QZ_STD_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps a sorted chain of child graphics and draws one frame, or two blended neighbours, for a
// value. Frames enter through addChild, which counts them and leaves the sorting to insertFrame;
// setName decides from the name which of the three ways drawState uses. For an LED strip, setFrame
// stores the position that drawState later turns into a frame number. The drawing relies on
// frameCount matching the child chain.
QZ_MultiFrameGraphic::QZ_MultiFrameGraphic(QZ_GuiObjectOwner* owner, int theme) : QZ_Graphic(owner, theme)
{
}

void QZ_MultiFrameGraphic::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GraphicsMessage::kWriteSkinLines && loadCount == 0)
        return;
    QZ_Graphic::receiveMessage(sender, type, value, data);
}

void QZ_MultiFrameGraphic::addChild(QZ_Tree* node)
{
    if (!getFirstChild())
    {
        // The count rises only when the append succeeds, so a refused node does not stretch the
        // range of frame numbers.
        if (appendGraphicChild(node))
            ++frameCount;
        return;
    }
    auto* graphic = dynamic_cast<QZ_Graphic*>(node);
    if (!graphic)
    {
        appendGraphicChild(node); // refuses it with the trace
        return;
    }
    insertFrame(graphic);
    // Counting happens here and not in insertFrame, which only links the frame into the chain.
    ++frameCount;
}

void QZ_MultiFrameGraphic::insertFrame(QZ_Graphic* graphic)
{
    if (!graphic)
        return;
    if (!getFirstChild())
    {
        QZ_GuiObject::addChild(graphic);
        return;
    }
    auto* current = static_cast<QZ_Graphic*>(getFirstChild());
    // Stops at the first frame whose name is not smaller, or at the last frame. With "a" and "c"
    // present, "b" stops at "c" and goes before it; "d" also stops at "c", as the last, and goes
    // after it.
    while (current->getNext() && std::strcmp(current->getName(), graphic->getName()) < 0)
        current = static_cast<QZ_Graphic*>(current->getNext());
    if (std::strcmp(current->getName(), graphic->getName()) > 0)
        graphic->insertBefore(current);
    else
        graphic->insertAfter(current);
    // A frame that arrives after the strip got its host has to be given that host here.
    if (host)
        graphic->setHost(host);
}

int QZ_MultiFrameGraphic::getFrameIndex(const char* text) const
{
    if (!text)
        return -1;
    int index = 0;
    for (QZ_Tree* node = getFirstChild(); node; node = node->getNext(), ++index)
        if (auto* frame = dynamic_cast<QZ_GuiObject*>(node); frame && std::strcmp(frame->getName(), text) == 0)
            return index;
    return -1;
}

void QZ_MultiFrameGraphic::getFrameName(int index, char* out) const
{
    if (!out)
        return;
    out[0] = '\0';
    QZ_Tree* node = getFirstChild();
    // Stopping at the last node clamps a large index; a negative index gives the first frame.
    for (int i = 0; node && node->getNext() && i < index; ++i)
        node = node->getNext();
    if (auto* frame = dynamic_cast<QZ_GuiObject*>(node))
    {
        QZ_STD::Strncpy(out, frame->getName(), kNameSize);
    }
}

void QZ_MultiFrameGraphic::setName(const char* text)
{
    QZ_Graphic::setName(text);
    // The markers are read from the stored name, so the base call must come first.
    const char* from = std::strstr(name, "_rot");
    if (from)
    {
        int degrees = 0;
        if (std::sscanf(from, "_rot%d", &degrees) == 1 && degrees != 0)
            rotationSpan = float(degrees);
    }
    // With "_rot" present the search starts there, so "_LED" counts only when it follows, as in
    // "knob_rot270_LED".
    if (std::strstr(from ? from : name, "_LED"))
        ledFlag = true;
}

void QZ_MultiFrameGraphic::load(float value)
{
    QZ_Graphic::load(value);
    if (auto* first = dynamic_cast<QZ_Graphic*>(getFirstChild()))
    {
        setWidth(first->getWidth());
        setHeight(first->getHeight());
    }
}

void QZ_MultiFrameGraphic::setFrame(float position)
{
    if (ledFlag)
    {
        sendMessage(QZ_GuiKind::kViewControl, QZ_GraphicsMessage::kGraphicChanged, 0, this);
        ledPosition = position;
    }
    QZ_Graphic::setFrame(position);
}

QZ_Graphic* QZ_MultiFrameGraphic::frameAt(int index) const
{
    QZ_Tree* node = getFirstChild();
    for (int i = 0; node && i < index; ++i)
        node = node->getNext();
    return dynamic_cast<QZ_Graphic*>(node);
}

void QZ_MultiFrameGraphic::drawState(QZ_Context* context, const QZ_Rect& rect, float value, float, float,
                                     QZ_Colour*, QZ_Colour*)
{
    // At least 1, so that an empty strip gives frame number 0 and not a negative range; frameAt
    // then returns null and nothing is drawn.
    const int n = frameCount < 1 ? 1 : frameCount;
    if (ledFlag)
    {
        // With 5 frames and position 0.6, x is 2.4: frame 2 is drawn at alpha value and frame 3
        // over it at 0.4 * value. At position 1 the last frame has no successor and is drawn
        // alone.
        const float x = float(n - 1) * ledPosition;
        const float k = std::floor(x);
        const float f = x - k;
        QZ_Graphic* frame = frameAt(int(k));
        if (!frame)
            return;
        frame->drawState(context, rect, 1.0f, 0.0f, value, nullptr, nullptr);
        if (auto* next = dynamic_cast<QZ_Graphic*>(frame->getNext()))
            next->drawState(context, rect, 1.0f, 0.0f, f * value, nullptr, nullptr);
        return;
    }
    // The end values 0 and 1 skip the blending and show the first or last frame unturned.
    if (n > 1 && rotationSpan != 0.0f && value != 0.0f && value != 1.0f)
    {
        const float x = float(n - 1) * value;
        const float k = std::floor(x);
        const float f = x - k;
        // The angle between neighbouring frames, negated. With 5 frames, a span of 270 and value
        // 0.6, s is -67.5 and f is 0.4: frame 2 is drawn at angle -27 and full alpha, frame 3 at
        // 40.5 and alpha 0.4. The two angles differ by one frame step, so the pictures line up.
        const float s = -rotationSpan / float(n - 1);
        QZ_Graphic* frame = frameAt(int(k));
        if (!frame)
            return;
        frame->drawState(context, rect, value, s * f, 1.0f, nullptr, nullptr);
        if (auto* next = dynamic_cast<QZ_Graphic*>(frame->getNext()))
            next->drawState(context, rect, value, s * f - s, f, nullptr, nullptr);
        return;
    }
    // Adding 0.5 rounds to the nearest frame: with 5 frames, 0.6 gives 2, 0.7 gives 3 and 1 gives
    // 4, the last.
    if (QZ_Graphic* frame = frameAt(int(float(n - 1) * value + 0.5f)))
        frame->draw(context, rect, value);
}
