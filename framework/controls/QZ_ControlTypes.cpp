// The table of the controls layer's classes by type text, and its registration.
#include "QZ_ControlTypes.h"

#include "QZ_ViewGraphicControl.h"
#include "QZ_View_Button.h"
#include "QZ_View_ControlLink.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Display.h"
#include "QZ_View_Draggable.h"
#include "QZ_View_FaderBox.h"
#include "QZ_View_GSwitch.h"
#include "QZ_View_Hotspot.h"
#include "QZ_View_InfoDisplay.h"
#include "QZ_View_Knob.h"
#include "QZ_View_KnobInt.h"
#include "QZ_View_Label.h"
#include "QZ_View_MetaRange.h"
#include "QZ_View_MetaXY.h"
#include "QZ_View_Meter.h"
#include "QZ_View_MidiAssignMenu.h"
#include "QZ_View_MidiLearnPane.h"
#include "QZ_View_ModalMessageBox.h"
#include "QZ_View_PreferencesMenu.h"
#include "QZ_View_Radio.h"
#include "QZ_View_RadiusDial.h"
#include "QZ_View_Rec_Knob.h"
#include "QZ_View_Scale4.h"
#include "QZ_View_Slider.h"
#include "QZ_View_SnapshotDial.h"
#include "QZ_View_XY.h"

#include <iterator>

// Pairs each control class with a type text in one table and passes that table to the registrar,
// followed by two factories for message boxes. The factories make nothing here: each one builds
// its box when it is called, for the view manager it is given. A new control type needs its
// include and one row in the table.
void QZ_registerControlTypes()
{
    // Static, so the table is built on the first call and stays in place after the function
    // returns. The text is the key and need not match the class name: QZ_View_KnobInt stands under
    // "Rotary Switch" and QZ_View_Draggable under "Dragable", so a changed text no longer matches
    // what asks for the old one.
    static const QZ_ControlClass kClasses[] = {
        QZ_controlClass<QZ_View_Label>("Label"),
        // value controls
        QZ_controlClass<QZ_View_Knob>("Knob"),
        QZ_controlClass<QZ_View_KnobInt>("Rotary Switch"),
        QZ_controlClass<QZ_View_Button>("Button On-Off"),
        QZ_controlClass<QZ_View_Radio>("Radio/Buttongroup"),
        // XY pads and meta ranges.
        QZ_controlClass<QZ_View_XY>("XY"),
        QZ_controlClass<QZ_View_MetaRange>("MetaRange"),
        QZ_controlClass<QZ_View_MetaXY>("MetaXY"),
        // value display, graphic control, graphics switch, hotspot
        QZ_controlClass<QZ_View_Display>("Display"),
        QZ_controlClass<QZ_ViewGraphicControl>("GraphicControl"),
        QZ_controlClass<QZ_View_GSwitch>("GSwitch"),
        QZ_controlClass<QZ_View_Hotspot>("Hotspot"),
        // MIDI learn, MIDI assignments and preferences
        QZ_controlClass<QZ_View_MidiAssignMenu>("MidiAssignMenu"),
        QZ_controlClass<QZ_View_PreferencesMenu>("PreferencesMenu"),
        QZ_controlClass<QZ_View_MidiLearnPane>("MidiLearnPane"),
        // Meters, sliders, fader boxes and control links.
        QZ_controlClass<QZ_View_Meter>("Meter"),
        QZ_controlClass<QZ_View_Slider>("Slider"),
        QZ_controlClass<QZ_View_FaderBox>("FaderBox16"),
        QZ_controlClass<QZ_View_ControlLink>("ControlLink"),
        // status line, draggable
        QZ_controlClass<QZ_View_InfoDisplay>("InfoDisplay"),
        QZ_controlClass<QZ_View_Draggable>("Dragable"),
        // recording knob, radius and snapshot dials, scale curve
        QZ_controlClass<QZ_View_Rec_Knob>("Rec_Knob"),
        QZ_controlClass<QZ_View_RadiusDial>("RadiusDial"),
        QZ_controlClass<QZ_View_Scale4>("Scale4"),
        QZ_controlClass<QZ_View_SnapshotDial>("SnapshotDial"),
    };
    // The count is taken from the array itself, so a row added or removed needs no second change.
    QZ_View_ControlsRegistrar::addControlClasses(kClasses, std::size(kClasses));
    // The lambda captures nothing; the owner arrives with each call, so one factory serves every
    // view manager.
    QZ_View_ControlsRegistrar::setLatencyResetBox(
        [](QZ_ViewMan* owner) -> QZ_View_IModalMessageBox* { return new QZ_View_BaseLatencyEmergencyMessageBox(owner); });
    // Works like the factory above but also passes the caller's title and text on to the new box,
    // which is returned as a plain pointer.
    QZ_View_ControlsRegistrar::setNoticeBox(
        [](QZ_ViewMan* owner, const char* title, const char* text) -> QZ_View_IModalMessageBox* {
            return new QZ_View_SimpleMessageBox(owner, title, text);
        });
}
