// The editors layer's control types (curve, step, envelope and waveset editors, graphs,
// keyboards, the preset browser, saver and tagger, the skin editor's tools), registered with
// the view manager's registrar by type text.
#pragma once

// Adds this layer's control classes to the registrar. Call once before the first editor is
// built (a repeat changes nothing); GUI thread. The controls layer registers its own.
void QZ_registerEditorTypes();
