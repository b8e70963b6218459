// The shape base: colours, parameters, info-line editing and the skin text of a shape.
#include "QZ_Shape.h"

#include "QZ_Colour.h"
#include "QZ_GraphicsMessage.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewInfoLine.h"

#include <cstring>

namespace
{
// The descriptors of the shape whose parameters were asked last. Value pointers point into
// that shape, so the shape's destructor forgets it.
struct DescriptorCache
{
    // The cache is keyed on the shape's address alone; null means it describes no shape.
    const QZ_Shape* shape = nullptr;
    int count = 0;
    QZ_PropertyDescriptor descriptors[kQZ_MaxProperties];
};

DescriptorCache& descriptorCache()
{
    static DescriptorCache cache;
    return cache;
}

// The cache filled for this shape.
DescriptorCache& descriptorsOf(QZ_Shape* shape)
{
    DescriptorCache& cache = descriptorCache();
    // While the same shape keeps asking, getProperties is not called again, so a change in its
    // descriptor list shows only after another shape has asked. Two shapes asked in turn refill
    // the cache each time.
    if (cache.shape != shape)
    {
        int count = shape->getProperties(cache.descriptors);
        // The limits on both sides make the later index checks against count reliable. They come
        // after the array is filled, so getProperties itself has to stay within kQZ_MaxProperties
        // entries.
        if (count < 0)
            count = 0;
        if (count > kQZ_MaxProperties)
            count = kQZ_MaxProperties;
        cache.count = count;
        cache.shape = shape;
    }
    return cache;
}

constexpr int kControlsMask = 0x800;
} // namespace

QZ_Shape::QZ_Shape(QZ_GuiObjectOwner* owner, int theme) : QZ_Graphic(owner, theme)
{
    kind = kShapeKind;
    // The bit is added to those the graphic's constructor set, not put in their place.
    messageMask |= kShapeFlag;
}

QZ_Shape::~QZ_Shape()
{
    // Without this, a new shape created at the same address would match the cache and get this
    // one's descriptors.
    DescriptorCache& cache = descriptorCache();
    if (cache.shape == this)
    {
        cache.shape = nullptr;
        cache.count = 0;
    }
}

void QZ_Shape::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GraphicsMessage::kColourChanged && data)
    {
        const int used = getNumColours();
        // Colours are matched by address. Slots past the kind's own count are not looked at, and
        // the second limit keeps the loop inside the array whatever a kind returns.
        for (int i = 0; i < used && i < kNumColourSlots; ++i)
            if (colours[i] == data)
            {
                announceChange();
                // A colour held in several slots still gives one message.
                break;
            }
    }
    QZ_Graphic::receiveMessage(sender, type, value, data);
}

void QZ_Shape::writeGraphic(std::FILE* stream)
{
    if (!stream)
        return;
    QZ_Graphic::writeGraphic(stream);
    const int used = getNumColours();
    // The id written is the slot index, so setProperty puts the colour back into the same slot.
    // With slots 0 and 2 set out of three, the lines carry ids 0 and 2.
    for (int i = 0; i < used && i < kNumColourSlots; ++i)
        if (colours[i])
            std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'", name, i,
                         colours[i]->getName());
}

void QZ_Shape::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_Graphic::setProperty(propertyName, id, value);
    if (!propertyName || std::strcmp(propertyName, "colour") != 0)
        return;
    if (id < 0 || id >= kNumColourSlots)
    {
        QZ_STD::trace("WARNING: %s: colour slot %d out of range, ignored", name, id);
        return;
    }
    // A null value, or no view manager, empties the slot.
    colours[id] = (guiOwner && value) ? guiOwner->getColour(value) : nullptr;
}

void QZ_Shape::setColour(int index, QZ_Colour* colour)
{
    if (index < 0 || index >= kNumColourSlots)
    {
        QZ_STD::trace("WARNING: %s: colour slot %d out of range, ignored", name, index);
        return;
    }
    colours[index] = colour;
    // The message goes out even when the slot already held this colour.
    announceChange();
}

QZ_Colour* QZ_Shape::getColour(int index)
{
    if (index < 0 || index >= kNumColourSlots)
        return nullptr;
    return colours[index];
}

int QZ_Shape::getNumParameters()
{
    return descriptorsOf(this).count;
}

const char* QZ_Shape::getParameterName(int index)
{
    DescriptorCache& cache = descriptorsOf(this);
    if (index < 0 || index >= cache.count)
        return "none";
    return cache.descriptors[index].name;
}

void QZ_Shape::nudgeParameter(int index, float delta)
{
    DescriptorCache& cache = descriptorsOf(this);
    if (index < 0 || index >= cache.count)
        return;
    const QZ_PropertyDescriptor& d = cache.descriptors[index];
    // Descriptors of other types are passed over silently, because the cast below holds only for a
    // float field.
    if (d.type != QZ_PropertyDescriptor::kFloat || !d.value)
        return;
    float* field = static_cast<float*>(d.value);
    // With a value of 0.9, a step of 0.05, a delta of 4 and a maximum of 1, the sum 1.1 is cut to
    // 1. A negative delta lowers the value.
    float v = *field + d.step * delta;
    if (v > d.max)
        v = d.max;
    if (v < d.min)
        v = d.min;
    *field = v;
}

int QZ_Shape::getValuePolygon(QZ_Point*, const QZ_Rect&, float, float, int)
{
    return 0;
}

QZ_ViewInfoLine* QZ_Shape::beginParameterInfo(const char* title)
{
    QZ_ViewInfoLine* line = guiOwner ? guiOwner->getInfoLine(1) : nullptr;
    if (line)
    {
        line->source = this;
        // The title goes through "%s" so that a percent sign in it stays text, and the size
        // argument cuts it to the field.
        QZ_STD::snprintf(line->title, int(sizeof line->title), "%s", title);
    }
    return line;
}

void QZ_Shape::endParameterInfo()
{
    if (guiOwner)
        guiOwner->setInfoLineVisible(1, false);
    // The controls are told even without a view manager, so a kind that got null from
    // beginParameterInfo still calls this after its change.
    announceChange();
}

void QZ_Shape::announceChange()
{
    sendMessage(kControlsMask, QZ_GraphicsMessage::kGraphicChanged, 0, this);
}

float QZ_Shape::readFloat(const char* text)
{
    float v = 0.0f;
    if (text)
        QZ_STD::SScanf(text, "%f", &v);
    return v;
}

void QZ_Shape::writeParameterLine(std::FILE* stream, const char* property, int id, float value)
{
    // Two decimals are kept: 0.3333 is written as 0.33 and reads back as that.
    std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='%s' id='%d' value='%.2f'", name, property, id,
                 double(value));
}
