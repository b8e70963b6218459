// Named value formatters and their chain.
#include "QZ_ValueToStringObject.h"

#include "QZ_IParameterProvider.h"
#include "QZ_IValueFormatterOwner.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"
#include "QZ_Types.h"

#include <cstring>

// Finds a value formatter by name in a tree and turns a parameter's value into text according to
// the record's base type. The constructor stores the name that findByName later compares. The base
// valueToString prints no unit: integers appear without decimals, floats with two, and references
// as module and parameter name, looked up through the owner's provider. Some references write
// nothing, so the buffer has to hold valid text before the call.
QZ_ValueToStringObject::QZ_ValueToStringObject(const char* inName)
{
    if (inName) QZ_STD::snprintf(name, sizeof name, "%s", inName);
}

QZ_Tree* QZ_ValueToStringObject::findByName(const char* wanted)
{
    // The loop walks the siblings and recursion takes the children. A node that is not a formatter
    // cannot match, but its children are still searched. A null name matches nothing.
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        if (auto* formatter = dynamic_cast<QZ_ValueToStringObject*>(node))
            if (wanted && std::strncmp(formatter->name, wanted, sizeof formatter->name) == 0)
                return formatter;
        if (QZ_Tree* child = node->getFirstChild())
            if (QZ_Tree* found = child->findByName(wanted)) return found;
    }
    return nullptr;
}

bool QZ_ValueToStringObject::isFineAdjusting(QZ_IValueFormatterOwner* owner)
{
    QZ_IFocusControl* focus = owner ? owner->getFocusControl() : nullptr;
    return focus && (focus->getMouseModifiers() & QZ_IFocusControl::kFineAdjustment) != 0;
}

void QZ_ValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                           const float* value, char* text, int capacity)
{
    if (!record || !value || !text || capacity <= 0) return;
    const float v = *value;
    switch (record->baseType())
    {
    case k_integer:
        QZ_STD::snprintf(text, capacity, "%d", QZ_truncatedValue(v));
        break;
    case k_float:
    case k_meta:
        QZ_STD::snprintf(text, capacity, "%.2f", static_cast<double>(v));
        break;
    case k_reference:
    {
        const int target = QZ_truncatedValue(v);
        // -1 is the one negative reference that has a text, so it is caught before the range check
        // below.
        if (target == -1)
        {
            QZ_STD::snprintf(text, capacity, "%s", "none");
            break;
        }
        QZ_IParameterProvider* provider = owner ? owner->getParameterProvider() : nullptr;
        // With 10 parameters, 9 is looked up, while 10 or -2 leaves the text as the caller passed
        // it.
        if (!provider || target < 0 || target >= provider->getNumParameters(false)) break;
        const QZ_ParameterInfo* info = provider->getParameterInfo(target, false);
        const QZ_ModuleRecord* module = info ? provider->getModuleInfo(info->moduleIndex) : nullptr;
        if (!module) break;
        // The module's short name fills all 8 bytes when it has 8 characters.
        char shortName[sizeof module->shortName + 1] = {};
        // The local copy is one byte longer than the field and starts zeroed, so it ends in a null
        // for the %s below.
        std::memcpy(shortName, module->shortName, sizeof module->shortName);
        QZ_STD::snprintf(text, capacity, "%s: %s", shortName, info->name);
        break;
    }
    default:
        QZ_STD::snprintf(text, capacity, "%s", "unknown value");
        break;
    }
}
