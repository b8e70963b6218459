// The numbers of the messages GUI objects exchange: QZ_Object::sendMessage(kind mask, type,
// value, data) to every registered object of the kinds (QZ_GuiKind), sendMessageTo or a
// direct receiveMessage to one. Beside each name: who sends it and what value and data
// carry. The values are the design's and are kept: skin scripts send kScriptText with a
// number of their own, and the numbers the object model, the audio side and the graphics
// layer own are theirs (QZ_ObjectMessage, QZ_EngineMessage, QZ_GraphicsMessage).
#pragma once

#include "QZ_EngineMessage.h"
#include "QZ_GraphicsMessage.h"
#include "QZ_Object.h"

namespace QZ_GuiMessage
{
enum Type : int
{
    kHostGoing = QZ_ObjectMessage::kHostGoing,           // the object host's destructor
    kInterComText = QZ_EngineMessage::kInterComText,     // InterCom texts for the view manager
    kEcho = QZ_ObjectMessage::kEcho,                     // value: the message to answer with
    kEchoSelected = 27,          // to controls; value: the message the selected ones answer with
    kModuleSwitched = 28,        // value: 1 on, 0 off; data: the module's name
    kBeforeSkinWrite = 30,       // from writeSkin: controls marked deleted send kControlDeleted
    kControlDeleted = 31,        // a control going: drop references to the sender
    kWriteSkinLines = QZ_GraphicsMessage::kWriteSkinLines, // data: the open skin file
    kWriteControlLines = 33,     // from writeSkin, to controls; data: the open skin file
    kPrototypeGrew = 35,         // from a prototype; data: the growth record
    kPrototypeGraphic = 36,      // from a prototype; value: slot, data: the graphic
    kPrototypeColour = 37,       // from a prototype; value: slot, data: the colour
    kPaneLayerSwitched = 38,     // from a pane; value: the new layer
    kMasterValue = 39,           // from a master button; value: its value
    kListLayeredControls = 40,   // menu builders; value: submenu
    kListControlsOfType = 42,    // menu builders; value: submenu, data: the type request
    kListVisibleControls = 43,   // menu builders; value: submenu
    kListedObject = 44,          // a colour or graphic answering kEcho; value: submenu
    kListPortControls = 45,      // menu builders; value: submenu
    kPortValueChanged = 46,      // value: port index, data: the value
    kGraphicChanged = QZ_GraphicsMessage::kGraphicChanged, // data: the graphic or colour
    kColourChanged = QZ_GraphicsMessage::kColourChanged, // from the colour view; data: the colour
    kColourListed = 50,          // a colour answering the shape and colour views' kEcho
    kGraphicListed = 51,         // a graphic answering the shape view's kEcho
    kPaneEmbedToLayerReply = 52, // to one control; value: the layer bit
    kInfoLineChanged = 53,       // value: the info line
    kPresetNameChanged = 54,     // data: the preset name
    kToggleGrid = 55,            // from the editor, to the edit root
    kTextEntered = 58,           // from text input; data: the entered text
    kModuleReassigned = 59,      // from module menus; value: the module
    kPresetChanged = 61,         // a preset was loaded or its name changed
    kPresetListChanged = 62,     // the preset folder or list changed
    kViewInitialized = QZ_GraphicsMessage::kViewInitialized, // data: the editor-open count
    kScaleChanged = 64,          // from setScale
    kTypedKey = 65,              // to the view manager; data: the key text
    kHighlightName = 66,         // value: 1 highlight, 0 remove; data: the name
    kSelectedAnswer = 75,        // the answer kEchoSelected asks of the XY pad's selection
    kWireCount = 79,             // wire sockets; data: int32 counter (value 99: every input)
    kFindWireBoss = 80,          // data: the boss slot
    kWireTable = 81,             // to the boss; value: count, data: the wire table
    kWireTarget = 82,            // from an output; data: the target socket's name, or null
    kWireUnplugged = 83,         // from an input; data: the input, or null
    kLayerChangeRequest = 86,    // to a parent; data: the name
    kRevealChild = 87,           // from a hidden control, to its parent
    kWireLookChanged = 88,       // value: the menu item
    kSumObjectSizes = 90,        // from initialize; data: int32 sum
    kHotspotExport = 91,         // from a hotspot, to its parent; value: what to export
    kColourViewSelectColour = 94, // to the colour view; value: slot, data: the colour
    kColourChosen = 95,          // to one control; value: slot, data: the colour
    kValueEdited = 96,           // from the edit menus, to the edited control
    kJunkQuery = 98,             // data: a bool that a control showing junk presets sets
    kLoadImages = QZ_GraphicsMessage::kLoadImages, // data: the int32 "more remain" flag
    kScriptText = 161,           // from broadcastText: a skin-script line begun with '.'; value: its number
    kOfferLinkTarget = 162,      // from a control link; value: submenu, data: the linked control
    kMidiAssignChanged = QZ_EngineMessage::kMidiAssignChanged, // the MIDI-learn views redraw
};
} // namespace QZ_GuiMessage
