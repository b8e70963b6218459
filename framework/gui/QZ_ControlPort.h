// The records through which a control is bound to parameters of the core and to ports of
// other controls. Definitions are static data of each control class; ports are owned by the
// control (one per definition). GUI thread only.
#pragma once

#include <cstdint>

class QZ_ValueToStringObject;
class QZ_ViewControl;
struct QZ_ParameterInfo;

// One port of a control class: its number, name and the parameter type codes it accepts.
struct QZ_PortDefinition
{
    std::int32_t index;
    char name[32];
    std::int32_t numAllowedTypes;
    const std::int32_t* allowedTypes;
};

// A listener slot has the same shape: its number, name and the port types it listens to.
using QZ_ListenerDefinition = QZ_PortDefinition;

struct QZ_ControlPort
{
    const QZ_PortDefinition* definition = nullptr;
    QZ_ViewControl* owner = nullptr;
    // Null while the port is not connected.
    QZ_ParameterInfo* ParamInfo = nullptr;
    // Parameter-index offset of a module reassignment.
    std::int32_t moduleBase = 0;
    // Listener slots of other controls bound to this port.
    std::int32_t listenerCount = 0;
    QZ_ValueToStringObject* ValueToString = nullptr;
    float value = 0.0f;
};
