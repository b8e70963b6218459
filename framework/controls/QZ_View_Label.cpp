// The label: drawing and fitting its text, in-place editing, metadata texts, properties.
#include "QZ_View_Label.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_SkinText.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const ControlTypeInfo QZ_View_Label::typeInfo = {"Label", 64.0f, 12.0f, 0, &QZ_View_Label::create, nullptr,
                                                 static_cast<std::int32_t>(sizeof(QZ_View_Label))};

namespace
{
constexpr std::int32_t kTextTypes[] = {k_complexText};
const QZ_PortDefinition kLabelPorts[] = {{0, "Text", 1, kTextTypes}};
constexpr QZ_SlotName kLabelColours[] = {"LabelBackground", "Text"};
constexpr QZ_SlotName kLabelGraphics[] = {"LabelBackground"};
enum
{
    kBackgroundColour = 0,
    kTextColour = 1
};
constexpr std::uint32_t kCheckable = 0x20000;
constexpr char kNoInformation[] = "- no information available -";

bool isYes(const char* value)
{
    return value && std::strcmp(value, "yes") == 0;
}

// At most `limit` characters of a core text of `capacity` bytes, unescaped in place.
void takeMetaText(char* out, int outCapacity, const char* source, int capacity, int limit)
{
    out[0] = 0;
    if (!source)
        return;
    const int n = std::min(limit, std::max(0, capacity));
    int length = 0;
    while (length < n && length < outCapacity - 1 && source[length])
        ++length;
    std::memcpy(out, source, static_cast<std::size_t>(length));
    out[length] = 0;
    if (out[0])
        QZ_STD::unescape(out);
}
} // namespace

QZ_ViewControl* QZ_View_Label::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Label(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

bool QZ_View_Label::isLabel(const QZ_ViewControl* control)
{
    return control && control->getControlTypeInfo() == &typeInfo;
}

QZ_View_Label::QZ_View_Label(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_FontControl(owner, r)
{
    factory = &QZ_View_Label::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Label %d", static_cast<int>(objectId));
    setName(label);
    QZ_STD::Strncpy(text, name, kTextCapacity);
    init(0, 1, kLabelPorts, 0, nullptr, 2, kLabelColours, 1, kLabelGraphics, false);
    if (colours && !colours[kTextColour] && owner)
        colours[kTextColour] = owner->getColour("black");
}

QZ_View_Label::~QZ_View_Label()
{
    delete[] longText;
}

void QZ_View_Label::reserveLongText(int bytes)
{
    if (longText && longTextCapacity >= bytes)
        return;
    delete[] longText;
    longText = new char[static_cast<std::size_t>(bytes)]();
    longTextCapacity = bytes;
}

bool QZ_View_Label::isTextPortConnected()
{
    QZ_ControlPort* port = numPorts > 0 ? getPort(0) : nullptr;
    return port && port->ParamInfo;
}

void QZ_View_Label::setText(const char* newText)
{
    QZ_STD::Strncpy(text, newText ? newText : "", kTextCapacity);
    invalidate();
}

void QZ_View_Label::setLongText(const char* newText)
{
    const char* source = newText ? newText : "";
    setText(source);
    const int bytes = static_cast<int>(std::strlen(source)) + 1;
    reserveLongText(bytes);
    std::memcpy(longText, source, static_cast<std::size_t>(bytes));
    longTextSize = bytes;
}

float QZ_View_Label::getLineHeight() const
{
    return std::floor(1.5f * size);
}

float QZ_View_Label::wrappedTextHeight(QZ_Context* context, float width)
{
    if (!context)
        return 0.0f;
    applyFont(context);
    const char* shown = longTextSize > kShortTextLimit && longText ? longText : text;
    return static_cast<float>(context->countWrappedLines(shown, width)) * getLineHeight();
}

// --- the text parameter ----------------------------------------------------------------------------

void QZ_View_Label::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (parameter && port == 0)
    {
        const int n = static_cast<int>(parameter->maxValue);
        if (n > kShortTextLimit)
            reserveLongText(n);
        longTextSize = std::max(0, n);
    }
    QZ_FontControl::connectParameterPort(port, parameter);
}

void QZ_View_Label::setParameterValue(int port, float* value)
{
    QZ_FontControl::setParameterValue(port, value);
    if (port != 0 || !value)
        return;
    const char* data = reinterpret_cast<const char*>(value);
    if (data == text || data == longText)
        return;
    if (longTextSize > kShortTextLimit)
    {
        if (!longText)
            return;
        // The block may fill all its bytes: the copy keeps room for the terminator.
        std::memset(longText, 0, static_cast<std::size_t>(longTextCapacity));
        const int n = std::min(longTextSize, longTextCapacity) - 1;
        std::memcpy(longText, data, static_cast<std::size_t>(std::max(0, n)));
        longText[std::max(0, n)] = 0;
    }
    else if (longTextSize > 0)
    {
        std::memcpy(text, data, static_cast<std::size_t>(longTextSize));
        text[longTextSize] = 0;
    }
    invalidate();
}

// --- messages -----------------------------------------------------------------------------------------

void QZ_View_Label::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kTextEntered && data && (data == text || data == longText))
    {
        text[kTextCapacity - 1] = 0;
        if (isInEditMode())
        {
            invalidate();
            return;
        }
        if (isTextPortConnected())
        {
            char* sent = longTextSize > kShortTextLimit && longText ? longText : text;
            setValue(0, reinterpret_cast<float*>(sent));
        }
        return;
    }
    if (type == QZ_GuiMessage::kPresetChanged && metaDisplay)
        updateMetaText();
    QZ_FontControl::receiveMessage(sender, type, value, data);
}

// --- input --------------------------------------------------------------------------------------------

void QZ_View_Label::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    if (!viewMan)
        return;
    if (isInEditMode())
    {
        viewMan->beginTextInput(this, kTextCapacity - 1, text, text, false);
        return;
    }
    if (!isTextPortConnected())
        return;
    if (longTextSize > kShortTextLimit && longText)
        viewMan->beginTextInput(this, std::min(longTextSize, longTextCapacity) - 1, longText, longText, true);
    else
        viewMan->beginTextInput(this, std::max(0, longTextSize - 1), text, text, false);
}

bool QZ_View_Label::mouseDown(const QZ_Point& point, int modifiers)
{
    if (QZ_ViewControl* parent = parentControl())
        passToParent = parent->mouseDown(point, modifiers);
    return passToParent;
}

void QZ_View_Label::mouseDrag(const QZ_Point& point)
{
    if (QZ_ViewControl* parent = parentControl(); parent && passToParent)
        parent->mouseDrag(point);
}

void QZ_View_Label::mouseUp(const QZ_Point& point)
{
    if (QZ_ViewControl* parent = parentControl(); parent && passToParent)
    {
        parent->mouseUp(point);
        passToParent = false;
    }
}

bool QZ_View_Label::keyDown(int key, int /*modifiers*/)
{
    if (!isInEditMode())
        return false;
    if (key == '+')
        size += 1.0f;
    else if (key == '-')
    {
        if (size > 3.0f)
            size -= 1.0f;
    }
    else
        return false;
    invalidate();
    return true;
}

QZ_ViewControl* QZ_View_Label::getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate)
{
    QZ_ViewControl* found = QZ_FontControl::getControlInPoint(point, trace, candidate);
    if (found == this && clickThrough && !isInEditMode())
        return nullptr;
    return found;
}

// --- metadata -------------------------------------------------------------------------------------------

void QZ_View_Label::updateMetaText()
{
    reserveLongText(kMetaTextCapacity);
    longTextSize = kMetaTextCapacity;
    std::memset(longText, 0, static_cast<std::size_t>(longTextCapacity));
    invalidate();

    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    QZ_ParameterInfo* author = core ? core->findParameter("PCore", "MetaA") : nullptr;
    QZ_ParameterInfo* category = core ? core->findParameter("PCore", "MetaCat") : nullptr;
    if (!author || !category)
        return;
    // In identifier order: MetaA, MetaD, MetaH, MetaCat, MetaF, MetaCha.
    const int ids[6] = {author->ParamID,       author->ParamID + 1,   author->ParamID + 2,
                        category->ParamID,     category->ParamID + 1, category->ParamID + 2};
    static char texts[6][512];
    for (int i = 0; i < 6; ++i)
    {
        QZ_ParameterInfo* record = core->getParameterInfo(ids[i], false);
        const int capacity = record ? static_cast<int>(record->maxValue) : 0;
        const auto* source = reinterpret_cast<const char*>(core->getParameterValuePointer(ids[i]));
        takeMetaText(texts[i], sizeof texts[i], source, capacity, i == 0 ? 126 : 510);
    }
    const int order[6] = {1, 2, 0, 3, 4, 5};
    int used = 0;
    for (int k : order)
    {
        if (!texts[k][0])
            continue;
        if (used > 0)
            used += QZ_STD::Strncpy(longText + used, "\n\n", kMetaTextCapacity - used);
        used += QZ_STD::Strncpy(longText + used, texts[k], kMetaTextCapacity - used);
    }
    if (used == 0)
        QZ_STD::Strncpy(longText, kNoInformation, kMetaTextCapacity);
}

void QZ_View_Label::timer()
{
    if (!metaDisplay)
        return;
    float d = fittedHeight - bounds.h;
    if (d == 0.0f)
        return;
    if (std::fabs(d) > kMaxHeightStep)
        d = d > 0.0f ? kMaxHeightStep : -kMaxHeightStep;
    else
        setTimer(false);
    QZ_ViewControl* parent = parentControl();
    if (parent)
        parent->invalidate();
    bounds.h += d;
    if (parent)
    {
        QZ_Rect r = parent->getBounds();
        r.h += d;
        parent->setBounds(r);
        parent->invalidate();
    }
}

// --- drawing ----------------------------------------------------------------------------------------------

void QZ_View_Label::fitWithDots(QZ_Context* context, char* copy, int capacity, float limit)
{
    if (!context || !copy || capacity < 4 || context->getTextWidth(copy) <= limit)
        return;
    int length = static_cast<int>(std::strlen(copy));
    length = std::min(length, capacity - 4);
    std::memcpy(copy + length, "...", 4);
    while (length > 0 && context->getTextWidth(copy) > limit)
    {
        --length;
        std::memmove(copy + length, copy + length + 1, 4);
    }
}

void QZ_View_Label::draw(QZ_Context* context)
{
    if (!context)
        return;
    applyFont(context);
    if (graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (colours && colours[kBackgroundColour])
    {
        context->setPaint(colours[kBackgroundColour]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (colours && colours[kTextColour])
        context->setPaint(colours[kTextColour]);
    else
        context->setColourHex(0x000000FFu);

    QZ_Rect textRect = bounds;
    QZ_Rect clip{bounds.x, bounds.y, bounds.w, bounds.h * 1.5f};
    char copy[kTextCapacity];
    QZ_STD::Strncpy(copy, text, kTextCapacity);
    if (isTextPortConnected())
        fitWithDots(context, copy, kTextCapacity, 0.9f * bounds.w * context->getScale());

    textRect.y += verticalOffset;
    context->pushClip();
    context->clipRect(&clip);
    const float lineHeight = getLineHeight();
    if (longTextSize <= kShortTextLimit || !longText)
    {
        if (!fitTextToRect)
            context->drawText(copy, &textRect, alignment, verticalAlignment);
        else
            fittedHeight = context->drawTextWrapped(copy, &textRect, alignment, lineHeight) + 10.0f;
    }
    else
    {
        fittedHeight = context->drawTextWrapped(longText, &textRect, alignment, lineHeight) + 10.0f;
        // Only a metadata display follows its text (timer).
        if (metaDisplay && fittedHeight != bounds.h)
            setTimer(true);
    }
    context->popClip();
}

// --- edit menu --------------------------------------------------------------------------------------------

int QZ_View_Label::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginFontEditMenu(point, standalone);
    auto item = [this](int k, const char* itemText, bool checked) {
        viewMan->addMenuItem(0, (k << 16) | 5, itemText, 0, kCheckable | (checked ? QZ_MenuFlags::kChecked : 0u),
                             nullptr);
    };
    item(1, "parentClickThrough", passToParent);
    item(2, "metaDisplay", metaDisplay);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    item(3, "align left", alignment == 0);
    item(4, "align center", alignment == 1);
    item(5, "align right", alignment == 2);
    item(6, "hasShadow", hasShadow);
    return runEditMenu(standalone);
}

bool QZ_View_Label::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (menuValue == kEditMenuKind && entry && (entry->value & 0xFFFF) == 5)
    {
        switch (static_cast<std::uint32_t>(entry->value) >> 16)
        {
        case 1: passToParent = !passToParent; break;
        case 2: metaDisplay = !metaDisplay; break;
        case 3: alignment = 0; break;
        case 4: alignment = 1; break;
        case 5: alignment = 2; break;
        case 6: hasShadow = !hasShadow; break;
        default: break;
        }
        invalidate();
        return true;
    }
    return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin lines, cloning -------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_Label::clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy)
{
    QZ_ViewControl* copy = QZ_FontControl::clone(siblings, newParent, dx, dy);
    if (auto* label = dynamic_cast<QZ_View_Label*>(copy))
    {
        if (parentLabel)
            label->setParentLabel(true);
        label->setText(text);
    }
    return copy;
}

void QZ_View_Label::writeControl(std::FILE* file)
{
    QZ_FontControl::writeControl(file);
    if (!file)
        return;
    if (!isTextPortConnected())
    {
        // The text is shown as it is; only the skin line needs it readable between quotes.
        char written[kTextCapacity];
        QZ_STD::Strncpy(written, text, kTextCapacity);
        QZ_SkinText::makeWritable(written);
        std::fprintf(file, "\nPROPERTY control='%s' name='labeltext' id='%d' value='%s'", name, 0, written);
    }
    const struct
    {
        bool on;
        const char* key;
    } flags[] = {{parentLabel, "parentLabel"},
                 {metaDisplay, "metaDisplay"},
                 {hasShadow, "hasShadow"},
                 {clickThrough, "clickThrough"},
                 {fitTextToRect, "fitTextToRect"}};
    for (const auto& flag : flags)
        if (flag.on)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='yes'", name, flag.key);
}

void QZ_View_Label::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_FontControl::setProperty(propertyName, id, value);
    if (!propertyName || !value)
        return;
    if (std::strcmp(propertyName, "labeltext") == 0)
    {
        if (!keepText)
            QZ_STD::Strncpy(text, value, kTextCapacity);
    }
    else if (std::strcmp(propertyName, "labelTextAlignment") == 0)
        QZ_STD::SScanf(value, "%d", &alignment);
    else if (std::strcmp(propertyName, "labelTextVAlignment") == 0)
        QZ_STD::SScanf(value, "%d", &verticalAlignment);
    else if (std::strcmp(propertyName, "displayTextSize") == 0)
        QZ_STD::SScanf(value, "%f", &size);
    else if (std::strcmp(propertyName, "displayTextVOffset") == 0)
        QZ_STD::SScanf(value, "%f", &verticalOffset);
    else if (std::strcmp(propertyName, "fitTextToRect") == 0)
        fitTextToRect = isYes(value) || fitTextToRect;
    else if (std::strcmp(propertyName, "parentLabel") == 0)
        parentLabel = isYes(value) || parentLabel;
    else if (std::strcmp(propertyName, "hasShadow") == 0)
        hasShadow = isYes(value) || hasShadow;
    else if (std::strcmp(propertyName, "clickThrough") == 0)
        clickThrough = isYes(value) || clickThrough;
    else if (std::strcmp(propertyName, "metaDisplay") == 0 && isYes(value))
    {
        metaDisplay = true;
        updateMetaText();
    }
}

int QZ_View_Label::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_FontControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kBool, "clickThrough", nullptr, &clickThrough, 0.0f, 1.0f, 0.0f, 1.0f, 0};
    return n;
}
