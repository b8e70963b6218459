// Ports and listener slots of controls. A control class declares its ports and listener slots
// as static tables of definitions; each control owns one QZ_ControlPort per port, which binds
// the port to one parameter record of the core (through the view interface) and carries the
// control-side value. Listener slots of other controls point at these records. GUI thread only.
#pragma once

#include <cstdint>

class QZ_ValueToStringObject;
class QZ_ViewControl;
struct QZ_ParameterInfo;

// One port of a control class: its number (its position in the control), its name and the
// parameter type codes it accepts (whole 32-bit codes, e.g. 0x604 for text).
struct QZ_PortDefinition
{
    std::int32_t index;
    char name[32];
    std::int32_t numAllowedTypes;
    const std::int32_t* allowedTypes;
};

// One listener slot of a control class: its number, its name and the port types it listens to.
struct QZ_ListenerDefinition
{
    std::int32_t index;
    char name[32];
    std::int32_t numAllowedTypes;
    const std::int32_t* allowedTypes;
};

struct QZ_ControlPort
{
    const QZ_PortDefinition* definition = nullptr;
    QZ_ViewControl* owner = nullptr;
    // Null while not connected.
    QZ_ParameterInfo* ParamInfo = nullptr;
    // Parameter-index offset of a module reassignment; the skin writer subtracts it.
    std::int32_t moduleBase = 0;
    // Listener slots of other controls bound to this port.
    std::int32_t listenerCount = 0;
    QZ_ValueToStringObject* ValueToString = nullptr;
    // The control-side value last stored by setParameterValue.
    float value = 0.0f;
};
