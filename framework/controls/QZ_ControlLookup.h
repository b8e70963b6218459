// What a control looks up through its view manager: the core's live value of a port (meter,
// slider, fader box, EQ views poll it on the timer), the core's names of an integer
// parameter's values (value display, rotary switch, button, slider name them when they
// connect), the info line headed for a parameter, and a control of the editor by name. GUI
// thread only; nothing returned is owned by the caller.
#pragma once

#include "QZ_Types.h"

#include <cstdint>

struct QZ_ControlPort;
struct QZ_ViewInfoLine;
class QZ_ViewControl;
class QZ_ViewMan;
class QZ_View_Interface;

namespace QZ_Lookup
{
// The core of the view manager, or null (no view manager, or none attached).
QZ_View_Interface* core(QZ_ViewMan* viewMan);

// The core's live value of the parameter connected to `port`: null while the port is not
// connected, without a core, or when the core keeps no value for it.
float* liveValue(QZ_ViewMan* viewMan, const QZ_ControlPort& port);

// Fills `names` (count entries of 32 characters, each cut to 31) with the core's texts of the
// whole values first, first + 1, ... of `parameter`, counted in Number so that integer and
// float ranges step as their controls do. Without a core the entries stay as they are.
template <class Number>
void nameValues(QZ_ViewMan* viewMan, const QZ_ParameterInfo& parameter, Number first, char (*names)[32],
                std::int32_t count);

// Info line 0 of the view manager headed for `parameter`: its module as the source and its
// name, shortened in the middle, as the title; the text stays as it was. Null without a view
// manager or info line.
QZ_ViewInfoLine* headInfoLine(QZ_ViewMan* viewMan, const QZ_ParameterInfo& parameter);

// The control of that name in the editor's tree, or null (no name, no view manager or root).
QZ_ViewControl* controlNamed(QZ_ViewMan* viewMan, const char* name);

// The client pane the skin names for `control` (setting "clientpane"): null, with the skin
// warning printed, when the editor has no other control of that name.
QZ_ViewControl* clientPaneNamed(QZ_ViewMan* viewMan, const QZ_ViewControl& control, const char* name);
} // namespace QZ_Lookup
