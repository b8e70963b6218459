// The controls layer's control types (knobs, buttons, displays, labels, meters, MIDI and
// preference menus and the like), registered with the view manager's registrar by type text.
#pragma once

// Adds this layer's control classes (and its latency-reset message box) to the registrar. Call once before the first editor is
// built (a repeat changes nothing); GUI thread.
void QZ_registerControlTypes();
