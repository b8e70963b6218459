// The built-in objects of every editor: the 29 colours, the 60 control types in registration
// order, and the three parameter-control kinds. Constant data, compared line by line with
// the design. A control type's factory is null until its class exists; such rows are not
// registered, so skins cannot make them yet.
#pragma once

#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

struct QZ_BuiltInColour
{
    const char* name;
    std::uint32_t rgba;
};

inline constexpr QZ_BuiltInColour kQZ_BuiltInColours[] = {
    {"black", 0x000000ffu},       {"white", 0xffffffffu},       {"grey", 0x7f7f7fffu},
    {"red", 0xff0000ffu},         {"green", 0x00ff00ffu},       {"blue", 0x0000ffffu},
    {"yellow", 0xffff00ffu},      {"orange", 0xff8800ffu},      {"trans white", 0xffffff80u},
    {"trans black", 0x00000080u}, {"trans red", 0xff000080u},   {"trans green", 0x00ff0080u},
    {"trans blue", 0x0000ff80u},  {"trans grey", 0x7f7f7f80u},  {"invisible", 0x00000000u},
    {"grey20", 0x202020ffu},      {"grey40", 0x404040ffu},      {"grey60", 0x606060ffu},
    {"greyA0", 0xa0a0a0ffu},      {"greyC0", 0xc0c0c0ffu},      {"WireC1", 0xff8800ffu},
    {"WireC2", 0x8080ffffu},      {"WireC3", 0xff0000ffu},      {"WireC4", 0xffff00ffu},
    {"WireC5", 0x60ff60ffu},      {"WireC6", 0xafafafffu},      {"CC unset", 0x00ff003fu},
    {"CC set", 0x00ff005fu},      {"CC select", 0x00ff00ffu},
};
static_assert(sizeof kQZ_BuiltInColours / sizeof kQZ_BuiltInColours[0] == 29);

struct QZ_BuiltInControlType
{
    const char* typeName;
    // The class that the type makes (for reading the table).
    const char* className;
    float defaultWidth;
    float defaultHeight;
    std::uint32_t flags;
};

inline constexpr std::uint32_t kQZ_LabelCentredBelow = 0x1700;
inline constexpr std::uint32_t kQZ_LabelLeftBelow = 0x1100;

// clang-format off
inline constexpr QZ_BuiltInControlType kQZ_BuiltInControlTypes[] = {
    {"Knob", "QZ_View_Knob", 28, 28, 0x1700},
    {"Rotary Switch", "QZ_View_KnobInt", 28, 28, 0x1700},
    {"Pane", "QZ_View_Pane", 200, 200, 0},
    {"RoundedPane", "QZ_View_Pane", 200, 200, 0},
    {"Display", "QZ_View_Display", 64, 12, 0x1100},
    {"Label", "QZ_View_Label", 64, 12, 0},
    {"EditMenus", "QZ_View_EditMenus", 64, 12, 0x1100},
    {"LayerSelector", "QZ_View_LayerSelector", 200, 16, 0},
    {"Meter", "QZ_View_Meter", 103, 16, 0x1700},
    {"Button On-Off", "QZ_View_Button", 26, 12, 0x1700},
    {"Radio/Buttongroup", "QZ_View_Radio", 30, 100, 0x1700},
    {"Wire Out", "QZ_View_WireOut", 24, 24, 0x1700},
    {"Wire In", "QZ_View_WireIn", 24, 24, 0x1700},
    {"Dragable", "QZ_View_Draggable", 26, 12, 0x1700},
    {"DataGraph", "QZ_View_DataGraph", 128, 128, 0x1700},
    {"MultiDataGraph", "QZ_View_MultiDataGraph", 128, 128, 0x1700},
    {"Slider", "QZ_View_Slider", 24, 103, 0x1700},
    {"PresetManager", "QZ_View_PresetManager", 400, 400, 0},
    {"PresetSelector", "QZ_View_PresetSelector", 400, 400, 0},
    {"PresetSaver", "QZ_View_PresetSaver", 26, 12, 0x1700},
    {"PresetTagger", "QZ_View_PresetTagger", 64, 12, 0x1100},
    {"Keyboard", "QZ_View_Keyboard", 720, 108, 0x1700},
    {"KeyboardV2", "QZ_View_KeyboardV2", 720, 108, 0x1700},
    {"MetaXY", "QZ_View_MetaXY", 28, 28, 0x1700},
    {"CompositeView", "QZ_CompositeView", 128, 128, 0},
    {"Surface", "QZ_View_Surface", 32, 32, 0},
    {"ViewPrimitive", "QZ_ViewPrimitive", 128, 32, 0x1700},
    {"ViewLight", "QZ_ViewLight", 128, 32, 0},
    {"StandardFilter", "QZ_View_StandardFilter", 128, 32, 0},
    {"Shadow", "QZ_View_Shadow", 128, 32, 0},
    {"PNoise", "QZ_View_PNoise", 128, 32, 0},
    {"BumpFilter", "QZ_View_BumpFilter", 128, 32, 0},
    {"RadiusDial", "QZ_View_RadiusDial", 64, 64, 0x1700},
    {"EQView", "QZ_View_EQView", 221, 117, 0x1700},
    {"EQ6_View", "QZ_View_EQ6_View", 221, 117, 0x1700},
    {"GenericEQ_View", "QZ_View_GenericEQ_View", 221, 117, 0x1700},
    {"SnapshotDial", "QZ_View_SnapshotDial", 129, 129, 0x1700},
    {"MultiPoint", "QZ_View_Multipoint", 200, 100, 0x1700},
    {"MultiOrder", "QZ_View_MultiOrder", 200, 16, 0x1700},
    {"Grid", "QZ_View_Grid", 200, 100, 0x1700},
    {"Rack", "QZ_View_Rack", 200, 400, 0},
    {"Scale4", "QZ_View_Scale4", 132, 68, 0x1700},
    {"CollPane", "QZ_View_Pane", 200, 200, 0},
    {"MultiStage", "QZ_View_MultiStage", 200, 100, 0x1700},
    {"XY", "QZ_View_XY", 167, 167, 0x1700},
    {"MetaRange", "QZ_View_MetaRange", 167, 167, 0x1700},
    {"Rec_Knob", "QZ_View_Rec_Knob", 28, 28, 0x1700},
    {"GenericStep", "QZ_View_GenericStep", 132, 68, 0x1700},
    {"FaderBox16", "QZ_View_FaderBox", 161, 103, 0x1700},
    {"InfoDisplay", "QZ_View_InfoDisplay", 200, 24, 0},
    {"GSwitch", "QZ_View_GSwitch", 16, 16, 0x1100},
    {"ColourView", "QZ_View_ColourView", 100, 100, 0x1700},
    {"ShapeEditView", "QZ_View_ShapeView", 300, 100, 0x1700},
    {"Hotspot", "QZ_View_Hotspot", 24, 24, 0x1700},
    {"ControlLink", "QZ_View_ControlLink", 28, 28, 0x1700},
    {"MidiLearnPane", "QZ_View_MidiLearnPane", 200, 200, 0},
    {"MidiAssignMenu", "QZ_View_MidiAssignMenu", 430, 12, 0x1100},
    {"PreferencesMenu", "QZ_View_PreferencesMenu", 430, 12, 0x1100},
    {"GraphicControl", "QZ_ViewGraphicControl", 128, 128, 0x1700},
    {"TreeGraph", "QZ_View_TreeGraph", 24, 24, 0x1700},
};
// clang-format on
inline constexpr int kQZ_NumBuiltInControlTypes =
    static_cast<int>(sizeof kQZ_BuiltInControlTypes / sizeof kQZ_BuiltInControlTypes[0]);
static_assert(kQZ_NumBuiltInControlTypes == 60);
