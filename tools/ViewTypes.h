// Tools that build editors register the control types of the controls and editors layers when
// they start, as the product does before its first editor.
#pragma once

#include "QZ_ControlTypes.h"
#include "QZ_EditorTypes.h"

inline const bool zqViewTypesRegistered = (QZ_registerControlTypes(), QZ_registerEditorTypes(), true);
