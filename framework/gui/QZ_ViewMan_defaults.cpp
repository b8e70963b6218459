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
#include "QZ_View_Button.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_EditMenus.h"
#include "QZ_View_DataGraph.h"
#include "QZ_View_EQ6_View.h"
#include "QZ_View_MultiDataGraph.h"
#include "QZ_View_GenericEQ_View.h"
#include "QZ_View_GenericStep.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Knob.h"
#include "QZ_View_KnobInt.h"
#include "QZ_View_Label.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_MultiStage.h"
#include "QZ_View_Pane.h"
#include "QZ_View_Radio.h"
#include "QZ_View_Rack.h"
#include "QZ_View_Surface.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewPrimitive.h"
#include "QZ_View_Wires.h"
// Waveset editor and its order strip; XY pads and meta ranges.
#include "QZ_View_MetaRange.h"
#include "QZ_View_MetaXY.h"
#include "QZ_View_MultiOrder.h"
#include "QZ_View_Multipoint.h"
#include "QZ_View_XY.h"
// skin editor tools: tree graph, colour and shape views, module grid
#include "QZ_View_ColourView.h"
#include "QZ_View_Grid.h"
#include "QZ_View_ShapeView.h"
#include "QZ_View_TreeGraph.h"
// value display, graphic control, graphics switch, hotspot
#include "QZ_View_Display.h"
#include "QZ_View_GSwitch.h"
#include "QZ_View_Hotspot.h"
#include "QZ_ViewGraphicControl.h"
// MIDI learn, MIDI assignments and preferences
#include "QZ_View_MidiAssignMenu.h"
#include "QZ_View_MidiLearnPane.h"
#include "QZ_View_PreferencesMenu.h"
#include "QZ_View_Keyboard.h"
#include "QZ_View_KeyboardV2.h"
#include "QZ_View_ControlLink.h"
#include "QZ_View_FaderBox.h"
#include "QZ_View_Meter.h"
#include "QZ_View_Slider.h"
// status line, preset saver and tagger, draggable
#include "QZ_View_Draggable.h"
#include "QZ_View_InfoDisplay.h"
#include "QZ_View_PresetSaver.h"
#include "QZ_View_PresetTagger.h"
// preset browser
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"
// recording knob, radius and snapshot dials, scale curve
#include "QZ_View_RadiusDial.h"
#include "QZ_View_Rec_Knob.h"
#include "QZ_View_Scale4.h"
#include "QZ_View_SnapshotDial.h"

#include <cstring>

namespace
{
// The classes that exist so far, by type text. Types without a class here are not registered.
struct ControlClass
{
    const char* typeName;
    QZ_ControlFactory factory;
    std::int32_t objectSize;
};
const ControlClass kControlClasses[] = {
    {"Label", &QZ_View_Label::create, static_cast<std::int32_t>(sizeof(QZ_View_Label))},
    {"ViewPrimitive", &QZ_ViewPrimitive::create, static_cast<std::int32_t>(sizeof(QZ_ViewPrimitive))},
    {"ViewLight", &QZ_ViewLight::create, static_cast<std::int32_t>(sizeof(QZ_ViewLight))},
    {"StandardFilter", &QZ_View_StandardFilter::create, static_cast<std::int32_t>(sizeof(QZ_View_StandardFilter))},
    {"Shadow", &QZ_View_Shadow::create, static_cast<std::int32_t>(sizeof(QZ_View_Shadow))},
    {"PNoise", &QZ_View_PNoise::create, static_cast<std::int32_t>(sizeof(QZ_View_PNoise))},
    {"BumpFilter", &QZ_View_BumpFilter::create, static_cast<std::int32_t>(sizeof(QZ_View_BumpFilter))},
    {"Wire Out", &QZ_View_WireOut::create, static_cast<std::int32_t>(sizeof(QZ_View_WireOut))},
    {"Wire In", &QZ_View_WireIn::create, static_cast<std::int32_t>(sizeof(QZ_View_WireIn))},
    {"Pane", &QZ_View_Pane::create, static_cast<std::int32_t>(sizeof(QZ_View_Pane))},
    {"RoundedPane", &QZ_View_Pane::createRounded, static_cast<std::int32_t>(sizeof(QZ_View_Pane))},
    {"CollPane", &QZ_View_Pane::createCollapsible, static_cast<std::int32_t>(sizeof(QZ_View_Pane))},
    {"Surface", &QZ_View_Surface::create, static_cast<std::int32_t>(sizeof(QZ_View_Surface))},
    {"EditMenus", &QZ_View_EditMenus::create, static_cast<std::int32_t>(sizeof(QZ_View_EditMenus))},
    // Equaliser and data graphs.
    {"GenericEQ_View", &QZ_View_GenericEQ_View::create, static_cast<std::int32_t>(sizeof(QZ_View_GenericEQ_View))},
    {"DataGraph", &QZ_View_DataGraph::create, static_cast<std::int32_t>(sizeof(QZ_View_DataGraph))},
    // value controls
    {"Knob", &QZ_View_Knob::create, static_cast<std::int32_t>(sizeof(QZ_View_Knob))},
    {"Rotary Switch", &QZ_View_KnobInt::create, static_cast<std::int32_t>(sizeof(QZ_View_KnobInt))},
    {"Button On-Off", &QZ_View_Button::create, static_cast<std::int32_t>(sizeof(QZ_View_Button))},
    {"Radio/Buttongroup", &QZ_View_Radio::create, static_cast<std::int32_t>(sizeof(QZ_View_Radio))},
    // Step and envelope editors.
    {"GenericStep", &QZ_View_GenericStep::create, static_cast<std::int32_t>(sizeof(QZ_View_GenericStep))},
    {"MultiStage", &QZ_View_MultiStage::create, static_cast<std::int32_t>(sizeof(QZ_View_MultiStage))},
    // Waveset editor and its order strip.
    {"MultiPoint", &QZ_View_Multipoint::create, static_cast<std::int32_t>(sizeof(QZ_View_Multipoint))},
    {"MultiOrder", &QZ_View_MultiOrder::create, static_cast<std::int32_t>(sizeof(QZ_View_MultiOrder))},
    // XY pads and meta ranges.
    {"XY", &QZ_View_XY::create, static_cast<std::int32_t>(sizeof(QZ_View_XY))},
    {"MetaRange", &QZ_View_MetaRange::create, static_cast<std::int32_t>(sizeof(QZ_View_MetaRange))},
    {"MetaXY", &QZ_View_MetaXY::create, static_cast<std::int32_t>(sizeof(QZ_View_MetaXY))},
    // Racks, layer selectors and composite views.
    {"Rack", &QZ_View_Rack::create, static_cast<std::int32_t>(sizeof(QZ_View_Rack))},
    {"LayerSelector", &QZ_View_LayerSelector::create, static_cast<std::int32_t>(sizeof(QZ_View_LayerSelector))},
    {"CompositeView", &QZ_CompositeView::create, static_cast<std::int32_t>(sizeof(QZ_CompositeView))},
    // skin editor tools: tree graph, colour and shape views, module grid
    {"TreeGraph", &QZ_View_TreeGraph::create, static_cast<std::int32_t>(sizeof(QZ_View_TreeGraph))},
    {"ColourView", &QZ_View_ColourView::create, static_cast<std::int32_t>(sizeof(QZ_View_ColourView))},
    {"ShapeEditView", &QZ_View_ShapeView::create, static_cast<std::int32_t>(sizeof(QZ_View_ShapeView))},
    {"Grid", &QZ_View_Grid::create, static_cast<std::int32_t>(sizeof(QZ_View_Grid))},
    // value display, graphic control, graphics switch, hotspot
    {"Display", &QZ_View_Display::create, static_cast<std::int32_t>(sizeof(QZ_View_Display))},
    {"GraphicControl", &QZ_ViewGraphicControl::create, static_cast<std::int32_t>(sizeof(QZ_ViewGraphicControl))},
    {"GSwitch", &QZ_View_GSwitch::create, static_cast<std::int32_t>(sizeof(QZ_View_GSwitch))},
    {"Hotspot", &QZ_View_Hotspot::create, static_cast<std::int32_t>(sizeof(QZ_View_Hotspot))},
    // MIDI learn, MIDI assignments and preferences
    {"MidiAssignMenu", &QZ_View_MidiAssignMenu::create, static_cast<std::int32_t>(sizeof(QZ_View_MidiAssignMenu))},
    {"PreferencesMenu", &QZ_View_PreferencesMenu::create,
     static_cast<std::int32_t>(sizeof(QZ_View_PreferencesMenu))},
    {"MidiLearnPane", &QZ_View_MidiLearnPane::create, static_cast<std::int32_t>(sizeof(QZ_View_MidiLearnPane))},
    // Meters, sliders, fader boxes and control links.
    {"Meter", &QZ_View_Meter::create, static_cast<std::int32_t>(sizeof(QZ_View_Meter))},
    {"Slider", &QZ_View_Slider::create, static_cast<std::int32_t>(sizeof(QZ_View_Slider))},
    {"FaderBox16", &QZ_View_FaderBox::create, static_cast<std::int32_t>(sizeof(QZ_View_FaderBox))},
    {"ControlLink", &QZ_View_ControlLink::create, static_cast<std::int32_t>(sizeof(QZ_View_ControlLink))},
    // On-screen keyboards.
    {"Keyboard", &QZ_View_Keyboard::create, static_cast<std::int32_t>(sizeof(QZ_View_Keyboard))},
    {"KeyboardV2", &QZ_View_KeyboardV2::create, static_cast<std::int32_t>(sizeof(QZ_View_KeyboardV2))},
    // status line, preset saver and tagger, draggable
    {"InfoDisplay", &QZ_View_InfoDisplay::create, static_cast<std::int32_t>(sizeof(QZ_View_InfoDisplay))},
    {"PresetTagger", &QZ_View_PresetTagger::create, static_cast<std::int32_t>(sizeof(QZ_View_PresetTagger))},
    {"Dragable", &QZ_View_Draggable::create, static_cast<std::int32_t>(sizeof(QZ_View_Draggable))},
    {"PresetSaver", &QZ_View_PresetSaver::create, static_cast<std::int32_t>(sizeof(QZ_View_PresetSaver))},
    // preset browser: folder tree and preset list
    {"PresetManager", &QZ_View_PresetManager::create, static_cast<std::int32_t>(sizeof(QZ_View_PresetManager))},
    {"PresetSelector", &QZ_View_PresetSelector::create, static_cast<std::int32_t>(sizeof(QZ_View_PresetSelector))},
    // recording knob, radius and snapshot dials, scale curve
    {"Rec_Knob", &QZ_View_Rec_Knob::create, static_cast<std::int32_t>(sizeof(QZ_View_Rec_Knob))},
    {"RadiusDial", &QZ_View_RadiusDial::create, static_cast<std::int32_t>(sizeof(QZ_View_RadiusDial))},
    {"Scale4", &QZ_View_Scale4::create, static_cast<std::int32_t>(sizeof(QZ_View_Scale4))},
    {"SnapshotDial", &QZ_View_SnapshotDial::create, static_cast<std::int32_t>(sizeof(QZ_View_SnapshotDial))},
    // Fixed six- and four-band EQ views.
    {"EQ6_View", &QZ_View_EQ6_View::create, static_cast<std::int32_t>(sizeof(QZ_View_EQ6_View))},
    {"EQView", &QZ_View_EQView::create, static_cast<std::int32_t>(sizeof(QZ_View_EQView))},
    // Several curves on linear or logarithmic axes.
    {"MultiDataGraph", &QZ_View_MultiDataGraph::create, static_cast<std::int32_t>(sizeof(QZ_View_MultiDataGraph))},
};

const ControlClass* findClass(const char* typeName)
{
    for (const ControlClass& entry : kControlClasses)
        if (std::strcmp(entry.typeName, typeName) == 0)
            return &entry;
    return nullptr;
}

// A formatter refused as a repeat (second editor) is not needed: it is freed here.
void registerFormatter(QZ_View_ControlsRegistrar* registrar, QZ_ValueToStringObject* object)
{
    if (!registrar || !registrar->registerValueToStringObject(object))
        delete object;
}
} // namespace

bool QZ_ViewMan::hasBuiltInControlClass(const char* typeName)
{
    return typeName && findClass(typeName);
}

void QZ_ViewMan::createDefaultObjects()
{
    for (const QZ_BuiltInColour& entry : kQZ_BuiltInColours)
        addColour(new QZ_Colour(this, entry.name, entry.rgba));

    for (const QZ_BuiltInControlType& row : kQZ_BuiltInControlTypes)
    {
        const ControlClass* known = findClass(row.typeName);
        if (!known)
            continue;
        ControlTypeInfo info{};
        QZ_STD::Strncpy(info.typeName, row.typeName, sizeof info.typeName);
        info.defaultWidth = row.defaultWidth;
        info.defaultHeight = row.defaultHeight;
        info.flags = row.flags;
        info.factory = known->factory;
        registrar->registerControlType(info, known->objectSize);
    }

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
        QZ_ParameterInfo* parameter = viewInterface->getParameterInfo(i, false);
        if (!parameter || (parameter->flags & 0x100) || parameter->moduleIndex != module)
            continue;
        QZ_STD::trace("Parameter %s", parameter->shortName);
        Kind kind;
        switch (parameter->type & 0xFF)
        {
        case k_float:
        case k_meta: kind = kKnob; break;
        case k_integer:
            kind = parameter->minValue == 0.0f && parameter->maxValue == 1.0f ? kButton : kDisplay;
            break;
        default: continue;
        }
        const ControlTypeInfo* info = registrar->getControlTypeInfo(kKindTypes[kind]);
        if (!info || !info->factory)
            continue;
        if (x + info->defaultWidth > right)
        {
            y = y + rowHeight + 24.0f;
            x = 12.0f;
        }
        if (info->defaultHeight > rowHeight)
            rowHeight = info->defaultHeight;
        const QZ_Rect rect{x, y, info->defaultWidth, info->defaultHeight};
        x += info->defaultWidth + 12.0f;

        QZ_ViewControl* control = nullptr;
        if (prototypes[kind])
        {
            control = prototypes[kind]->clone(false, pane, 0.0f, 0.0f);
            if (!control)
                continue;
            control->moveBy(rect.x - control->getRelativeX(), rect.y - control->getRelativeY(), false, false);
        }
        else
        {
            control = info->factory(this, &rect);
            if (!control)
                continue;
            pane->addControl(control, 0xFFFFFFFFu, true);
            if (info->flags & 0x3F00)
                control->createLabel(info->flags & 0x3F00);
        }
        prototypes[kind] = control;
        control->connectParameterPort(0, parameter);
        control->setEditMode(true);
        control->setVisible(true, 0xFFFFFFFFu, true);
    }
}
