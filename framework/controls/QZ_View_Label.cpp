#include "QZ_View_Label.h"

#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_SkinText.h"
#include "QZ_ViewMan.h"

#include <cstring>

const ControlTypeInfo QZ_View_Label::typeInfo = {"Label", 64.0f, 12.0f, 0, &QZ_View_Label::create, nullptr,
                                                 static_cast<std::int32_t>(sizeof(QZ_View_Label))};

QZ_ViewControl* QZ_View_Label::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Label(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

bool QZ_View_Label::isLabel(const QZ_ViewControl* control)
{
    return control && control->getControlTypeInfo() == &typeInfo;
}

QZ_View_Label::QZ_View_Label(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Label::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Label %d", static_cast<int>(objectId));
    setName(label);
}

void QZ_View_Label::setText(const char* newText)
{
    QZ_STD::Strncpy(text, newText ? newText : "", kTextCapacity);
    QZ_SkinText::makeWritable(text);
    invalidate();
}

int QZ_View_Label::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kText, "text", nullptr, text, 0.0f, 0.0f, 0.0f, 0.0f, kTextCapacity};
    table[n++] = {QZ_PropertyDescriptor::kBool, "parentLabel", nullptr, &parentLabel, 0.0f, 1.0f, 0.0f, 1.0f, 0};
    return n;
}

void QZ_View_Label::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    if (isInEditMode() && viewMan)
        viewMan->beginTextInput(this, kTextCapacity - 1, text, text, false);
}

void QZ_View_Label::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == 58 && data == text)
    {
        text[kTextCapacity - 1] = 0;
        QZ_SkinText::makeWritable(text);
        invalidate();
        return;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}
