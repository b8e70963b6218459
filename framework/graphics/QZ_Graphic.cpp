// The graphic base: child graphics, frames, loading and the skin text of a graphic.
#include "QZ_Graphic.h"

#include "QZ_GraphicsMessage.h"
#include "QZ_Pixel.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
int graphicsCounter = 0;

int nameCount(const char (*names)[32])
{
    int n = 0;
    while (names[n][0] != '\0')
        ++n;
    return n;
}

// Skin output goes through the C library's formatted output, as skins were always written.
void writeDescriptor(std::FILE* stream, const char* graphicName, const QZ_PropertyDescriptor& d)
{
    switch (d.type)
    {
    case QZ_PropertyDescriptor::kFloat:
    {
        const float value = *static_cast<const float*>(d.value);
        if (value == d.defaultValue)
            return;
        if (d.step >= 0.01f)
            std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.2f'", graphicName, d.name,
                         double(value));
        else
            std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.5f'", graphicName, d.name,
                         double(value));
        return;
    }
    case QZ_PropertyDescriptor::kInt:
    {
        const std::int32_t value = *static_cast<const std::int32_t*>(d.value);
        if (value == QZ_truncInt(d.defaultValue))
            return;
        if (d.names && value >= 0 && value < nameCount(d.names))
            std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.32s'", graphicName, d.name,
                         d.names[value]);
        else
            std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%d'", graphicName, d.name,
                         int(value));
        return;
    }
    case QZ_PropertyDescriptor::kText:
        std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%s'", graphicName, d.name,
                     static_cast<const char*>(d.value));
        return;
    case QZ_PropertyDescriptor::kBool:
    {
        const bool value = *static_cast<const bool*>(d.value);
        if (value == (d.defaultValue == 1.0f))
            return;
        std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%s'", graphicName, d.name,
                     value ? "YES" : "NO");
        return;
    }
    default:
        return;
    }
}
} // namespace

int QZ_Graphic::getGraphicsCounter()
{
    return graphicsCounter;
}

QZ_Graphic::QZ_Graphic(QZ_GuiObjectOwner* owner, int theme) : QZ_GuiObject(owner), themeIndex(theme)
{
    messageMask |= QZ_GuiKind::kGraphic;
    ++graphicsCounter;
    QZ_STD::snprintf(name, sizeof name, "Shape %d", graphicsCounter);
}

void QZ_Graphic::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GraphicsMessage::kWriteSkinLines && isMutable())
        writeGraphic(static_cast<std::FILE*>(data));
    QZ_GuiObject::receiveMessage(sender, type, value, data);
}

bool QZ_Graphic::appendGraphicChild(QZ_Tree* node)
{
    if (!node)
        return false;
    if (!dynamic_cast<QZ_Graphic*>(node))
    {
        QZ_STD::trace("TROUBLE in QZ_Graphic::add! you can only add QZ_Graphics as children of QZ_Graphic.. "
                      "right? call will be ignored");
        return false;
    }
    QZ_GuiObject::addChild(node);
    return true;
}

void QZ_Graphic::addChild(QZ_Tree* node)
{
    appendGraphicChild(node);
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

void QZ_Graphic::writeGraphic(std::FILE* stream)
{
    if (!stream)
        return;
    std::fprintf(stream, "\n\nGRAPHIC name='%s' path='%d' type='%s'", name, pathIndex, getType());
    std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='width' id='0' value='%.2f'", name, double(getWidth()));
    std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='height' id='0' value='%.2f'", name, double(getHeight()));
    std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='%s'", name,
                 isScalable() ? "yes" : "no");
    QZ_PropertyDescriptor descriptors[kQZ_MaxProperties];
    const int count = getProperties(descriptors);
    for (int i = 0; i < count && i < kQZ_MaxProperties; ++i)
    {
        QZ_STD::trace("%d %s Property %s", i, name, descriptors[i].name);
        writeDescriptor(stream, name, descriptors[i]);
    }
}

void QZ_Graphic::setProperty(const char* propertyName, int, const char* value)
{
    if (!propertyName || !value)
        return;
    if (std::strcmp(propertyName, "width") == 0 || std::strcmp(propertyName, "height") == 0)
    {
        float size = 0.0f;
        if (std::sscanf(value, "%f", &size) != 1)
            size = 0.0f;
        if (size > 0.0f)
        {
            if (propertyName[0] == 'w')
                setWidth(size);
            else
                setHeight(size);
        }
    }
    else if (std::strcmp(propertyName, "scalable") == 0)
        setScalable(std::strcmp(value, "yes") == 0);

    QZ_PropertyDescriptor descriptors[kQZ_MaxProperties];
    const int count = getProperties(descriptors);
    for (int i = 0; i < count && i < kQZ_MaxProperties; ++i)
    {
        QZ_PropertyDescriptor& d = descriptors[i];
        if (std::strcmp(d.name, propertyName) != 0)
            continue;
        switch (d.type)
        {
        case QZ_PropertyDescriptor::kFloat:
        {
            float parsed = 0.0f;
            if (std::sscanf(value, "%f", &parsed) == 1)
                *static_cast<float*>(d.value) = parsed;
            break;
        }
        case QZ_PropertyDescriptor::kText:
            if (d.capacity > 0)
                QZ_STD::snprintf(static_cast<char*>(d.value), int(d.capacity), "%s", value);
            break;
        case QZ_PropertyDescriptor::kInt:
        {
            std::int32_t parsed = -1;
            if (d.names)
            {
                for (int k = 0; d.names[k][0] != '\0'; ++k)
                    if (std::strncmp(d.names[k], value, 32) == 0)
                    {
                        parsed = k;
                        break;
                    }
                if (float(parsed) < d.min || float(parsed) > d.max)
                    parsed = QZ_truncInt(d.defaultValue);
            }
            else if (std::sscanf(value, "%d", &parsed) != 1)
                return;
            *static_cast<std::int32_t*>(d.value) = parsed;
            return;
        }
        case QZ_PropertyDescriptor::kBool:
            *static_cast<bool*>(d.value) = std::strcmp(value, "YES") == 0;
            return;
        default:
            return;
        }
    }
}

int QZ_Graphic::getProperties(QZ_PropertyDescriptor*)
{
    return 0;
}
