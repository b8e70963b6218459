// The view manager's built-in objects (colours, control types, value-to-string objects),
// control creation by type text, and the automatic layout of one control per parameter.
#include "QZ_ViewMan.h"

#include "QZ_BuiltInObjects.h"
#include "QZ_Colour.h"
#include "QZ_CompositeView.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ValueToStringKinds.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewPrimitive.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_EditMenus.h"
#include "QZ_View_Interface.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_Pane.h"
#include "QZ_View_Rack.h"
#include "QZ_View_Surface.h"
#include "QZ_View_Wires.h"

#include <cstring>

namespace
{
// The GUI core's own control classes, by type text. The controls and editors layers add
// theirs to the registrar; types without a class anywhere are not registered.
const QZ_ControlClass kControlClasses[] = {
    QZ_controlClass<QZ_ViewPrimitive>("ViewPrimitive"),
    QZ_controlClass<QZ_ViewLight>("ViewLight"),
    QZ_controlClass<QZ_View_StandardFilter>("StandardFilter"),
    QZ_controlClass<QZ_View_Shadow>("Shadow"),
    QZ_controlClass<QZ_View_PNoise>("PNoise"),
    QZ_controlClass<QZ_View_BumpFilter>("BumpFilter"),
    QZ_controlClass<QZ_View_WireOut>("Wire Out"),
    QZ_controlClass<QZ_View_WireIn>("Wire In"),
    QZ_controlClass<QZ_View_Pane>("Pane"),
    {"RoundedPane", &QZ_View_Pane::createRounded, static_cast<std::int32_t>(sizeof(QZ_View_Pane))},
    {"CollPane", &QZ_View_Pane::createCollapsible, static_cast<std::int32_t>(sizeof(QZ_View_Pane))},
    QZ_controlClass<QZ_View_Surface>("Surface"),
    QZ_controlClass<QZ_View_EditMenus>("EditMenus"),
    // Racks, layer selectors and composite views.
    QZ_controlClass<QZ_View_Rack>("Rack"),
    QZ_controlClass<QZ_View_LayerSelector>("LayerSelector"),
    QZ_controlClass<QZ_CompositeView>("CompositeView"),
};

// The table comes first, so a core class wins over a class of the same name in the registrar. The
// search compares whole names and case, so "pane" does not find "Pane".
const QZ_ControlClass* findClass(const char* typeName)
{
    for (const QZ_ControlClass& entry : kControlClasses)
        if (std::strcmp(entry.typeName, typeName) == 0)
            return &entry;
    return QZ_View_ControlsRegistrar::findControlClass(typeName);
}

// A formatter refused as a repeat (second editor) is not needed: it is freed here.
void registerFormatter(QZ_View_ControlsRegistrar* registrar, QZ_ValueToStringObject* object)
{
    // A null registrar and a refused object end the same way, with the delete. After a successful
    // registration the object is left to the registrar and must not be freed here.
    if (!registrar || !registrar->registerValueToStringObject(object))
        delete object;
}
} // namespace

// Answers for both sources that findClass searches, so a class added by another layer counts as
// well. Null gives false before strcmp could read it.
bool QZ_ViewMan::hasBuiltInControlClass(const char* typeName)
{
    return typeName && findClass(typeName);
}

void QZ_ViewMan::createDefaultObjects()
{
    // Each colour gets this manager and its row's name and value.
    for (const QZ_BuiltInColour& entry : kQZ_BuiltInColours)
        addColour(new QZ_Colour(this, entry.name, entry.rgba));

    for (const QZ_BuiltInControlType& row : kQZ_BuiltInControlTypes)
    {
        // A row without a class is skipped, so createControl later finds no info for that type
        // from here and returns null.
        const QZ_ControlClass* known = findClass(row.typeName);
        if (!known)
            continue;
        // The braces zero the whole record, so a field not filled below is zero and not stack
        // garbage.
        ControlTypeInfo info{};
        QZ_STD::Strncpy(info.typeName, row.typeName, sizeof info.typeName);
        info.defaultWidth = row.defaultWidth;
        info.defaultHeight = row.defaultHeight;
        info.flags = row.flags;
        info.factory = known->factory;
        // Size and factory come from the class entry, default width, height and flags from the
        // row. One class can therefore serve several type names with different defaults.
        registrar->registerControlType(info, known->objectSize);
    }

    // Static storage keeps these texts alive after the function returns, whether or not a
    // formatter holds on to the pointers.
    static const char kOff[] = "Off", kOn[] = "On", kOne[] = "1", kTwo[] = "2", kBipolar[] = "Bipolar",
                      kUnipolar[] = "Unipolar";
    registerFormatter(registrar, new QZ_ValueToStringObject("generic"));
    registerFormatter(registrar, new QZ_RatioValueToStringObject());
    registerFormatter(registrar, new QZ_HertzValueToStringObject());
    registerFormatter(registrar, new QZ_MsecValueToStringObject());
    registerFormatter(registrar, new QZ_PercentValueToStringObject());
    registerFormatter(registrar, new QZ_MixValueToStringObject());
    registerFormatter(registrar, new QZ_BalanceValueToStringObject());
    registerFormatter(registrar, new QZ_DBValueToStringObject());
    registerFormatter(registrar, new QZ_IpsValueToStringObject());
    registerFormatter(registrar, new QZ_BtnValueToStringObject("onoff", kOff, kOn));
    registerFormatter(registrar, new QZ_EmptyValueToStringObject());
    registerFormatter(registrar, new QZ_BtnValueToStringObject("onetwo", kOne, kTwo));
    registerFormatter(registrar, new QZ_BtnValueToStringObject("bipolarUnipolar", kBipolar, kUnipolar));
}

// Builds a control from its registered type but adds it to no parent; that is left to the caller,
// as in getModalBlockerPane. An unknown type, a type without a factory or a missing registrar
// gives null. Without bounds the control sits at 0, 0 in its default size.
QZ_ViewControl* QZ_ViewMan::createControl(const char* type, const QZ_Rect* bounds)
{
    const ControlTypeInfo* info = registrar ? registrar->getControlTypeInfo(type) : nullptr;
    if (!info || !info->factory)
        return nullptr;
    QZ_Rect rect{0.0f, 0.0f, info->defaultWidth, info->defaultHeight};
    if (bounds)
        rect = *bounds;
    return info->factory(this, &rect);
}

// Lays out the module's parameters from left to right in rows, 12 units from the pane's edges and
// from each other. The first control of a kind comes from the factory and later ones are cloned
// from the one before.
void QZ_ViewMan::createParameterControl(QZ_ViewControl* pane, int module)
{
    if (!pane || !viewInterface || !registrar)
        return;
    enum Kind
    {
        kKnob,
        kDisplay,
        kButton
    };
    // Indexed by Kind, so the order must match the enum.
    static const char* const kKindTypes[] = {"Knob", "Display", "Button On-Off"};
    QZ_ViewControl* prototypes[3] = {};

    float x = 12.0f;
    float y = 12.0f;
    float rowHeight = 0.0f;
    const float right = pane->getBounds().w - 12.0f;
    const int count = viewInterface->getNumParameters();
    for (int i = 0; i < count; ++i)
    {
        QZ_STD::trace("ParamID %d", i);
        // Flag 0x100 keeps a parameter out of the layout, as does belonging to another module.
        // Neither takes up room.
        QZ_ParameterInfo* parameter = viewInterface->getParameterInfo(i, false);
        if (!parameter || (parameter->flags & 0x100) || parameter->moduleIndex != module)
            continue;
        QZ_STD::trace("Parameter %s", parameter->shortName);
        Kind kind;
        // Only the low byte selects the kind; higher bits of the type are ignored here.
        switch (parameter->type & 0xFF)
        {
        case k_float:
        case k_meta: kind = kKnob; break;
        case k_integer:
            // An integer running from 0 to 1 has two states and becomes a button; one from 0 to 5
            // becomes a display.
            kind = parameter->minValue == 0.0f && parameter->maxValue == 1.0f ? kButton : kDisplay;
            break;
        // This continues the parameter loop, not just the switch, so other types get no control
        // and leave no gap.
        default: continue;
        }
        const ControlTypeInfo* info = registrar->getControlTypeInfo(kKindTypes[kind]);
        if (!info || !info->factory)
            continue;
        // With a pane 200 wide, right is 188. Controls 50 wide go to x 12, 74 and 136; the next
        // would start at 198 and end past 188, so it wraps to x 12. If the tallest so far is 60, y
        // goes from 12 to 96.
        if (x + info->defaultWidth > right)
        {
            y = y + rowHeight + 24.0f;
            x = 12.0f;
        }
        if (info->defaultHeight > rowHeight)
            rowHeight = info->defaultHeight;
        const QZ_Rect rect{x, y, info->defaultWidth, info->defaultHeight};
        // The place is used up before the control exists, so a failed clone or factory call leaves
        // a gap in the row.
        x += info->defaultWidth + 12.0f;

        QZ_ViewControl* control = nullptr;
        if (prototypes[kind])
        {
            control = prototypes[kind]->clone(false, pane, 0.0f, 0.0f);
            if (!control)
                continue;
            // Moving by the difference puts the clone at its place in the row wherever clone left
            // it.
            control->moveBy(rect.x - control->getRelativeX(), rect.y - control->getRelativeY(), false, false);
        }
        else
        {
            control = info->factory(this, &rect);
            if (!control)
                continue;
            pane->addControl(control, 0xFFFFFFFFu, true);
            // Bits 0x3F00 of the type's flags ask for a label and are passed on alone. Only the
            // factory path creates one.
            if (info->flags & 0x3F00)
                control->createLabel(info->flags & 0x3F00);
        }
        prototypes[kind] = control;
        // Done for clones too, since the control they were copied from is already connected to
        // another parameter.
        control->connectParameterPort(0, parameter);
        control->setEditMode(true);
        control->setVisible(true, 0xFFFFFFFFu, true);
    }
}
