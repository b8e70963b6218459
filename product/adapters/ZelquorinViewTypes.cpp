// Registration of the control types of the layers above the GUI core, once per process.
#include "ZelquorinViewTypes.h"

#include "QZ_ControlTypes.h"
#include "QZ_EditorTypes.h"

#include <mutex>

void registerZelquorinViewTypes()
{
    // Hosts may create instances on several threads; the table is written once, before any
    // editor reads it.
    static std::once_flag once;
    std::call_once(once, [] {
        QZ_registerControlTypes();
        QZ_registerEditorTypes();
    });
}
