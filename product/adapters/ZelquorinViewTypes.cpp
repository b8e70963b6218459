// Registration of the control types of the layers above the GUI core, once per process.
#include "ZelquorinViewTypes.h"

#include "QZ_ControlTypes.h"
#include "QZ_EditorTypes.h"
#include "QZ_View_ControlsRegistrar.h"

void registerZelquorinViewTypes()
{
    // Only named here: the registrar adds them at the first editor's first question, so
    // loading the library and making instances build no tables.
    QZ_View_ControlsRegistrar::setClassSource(
        []
        {
            QZ_registerControlTypes();
            QZ_registerEditorTypes();
        });
}
