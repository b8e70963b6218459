#include "QZ_Graphic.h"

#include "QZ_STD.h"

#include <cstring>

namespace
{
int graphicsCounter = 0;
} // namespace

int QZ_Graphic::getGraphicsCounter()
{
    return graphicsCounter;
}

QZ_Graphic::QZ_Graphic(QZ_ViewMan* owner, int theme) : QZ_GuiObject(owner), themeIndex(theme)
{
    messageMask |= QZ_GuiKind::kGraphic;
    ++graphicsCounter;
    QZ_STD::snprintf(name, sizeof name, "Shape %d", graphicsCounter);
}

void QZ_Graphic::load(float value)
{
    if (loadCount++ == 0)
        for (QZ_Tree* child = getFirstChild(); child; child = child->getNext())
            if (auto* graphic = dynamic_cast<QZ_Graphic*>(child))
                graphic->load(value);
}

QZ_Graphic* QZ_Graphic::findGraphic(const char* text, int theme)
{
    if (!text)
        return nullptr;
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        auto* graphic = dynamic_cast<QZ_Graphic*>(node);
        if (!graphic)
            continue;
        if (graphic->themeIndex == theme && std::strcmp(graphic->name, text) == 0)
            return graphic;
        if (auto* child = dynamic_cast<QZ_Graphic*>(node->getFirstChild()))
            if (QZ_Graphic* found = child->findGraphic(text, theme))
                return found;
    }
    return nullptr;
}

bool QZ_Graphic::reload()
{
    bool any = false;
    if (auto* child = dynamic_cast<QZ_Graphic*>(getFirstChild()))
        any = child->reload();
    if (auto* sibling = dynamic_cast<QZ_Graphic*>(getNext()))
        any = sibling->reload() || any;
    return any;
}

void QZ_Graphic::setFrame(float position)
{
    if (auto* sibling = dynamic_cast<QZ_Graphic*>(getNext()))
        sibling->setFrame(position);
}
