#include "QZ_ViewControl.h"

#include "QZ_View_ControlsRegistrar.h"

#include <cstring>

QZ_ViewControl::QZ_ViewControl(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_GuiObject(owner), bounds(r)
{
    messageMask |= QZ_GuiKind::kViewControl;
}

void QZ_ViewControl::registerPreferences(bool siblings, QZ_PreferenceItemList* list)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        if (auto* child = dynamic_cast<QZ_ViewControl*>(node->getFirstChild()))
            child->registerPreferences(true, list);
        if (!siblings)
            break;
    }
}

void QZ_ViewControl::unregisterPreferences(bool siblings)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        if (auto* child = dynamic_cast<QZ_ViewControl*>(node->getFirstChild()))
            child->unregisterPreferences(true);
        if (!siblings)
            break;
    }
}

QZ_ViewControl* QZ_ViewControl::getRack() const
{
    for (QZ_Tree* node = getParent(); node; node = node->getParent())
    {
        auto* control = dynamic_cast<QZ_ViewControl*>(node);
        const ControlTypeInfo* type = control ? control->getControlTypeInfo() : nullptr;
        if (!type)
            return nullptr;
        if (std::strncmp(type->typeName, "Rack", sizeof type->typeName) == 0)
            return control;
    }
    return nullptr;
}
