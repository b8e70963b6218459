// The table of the editors layer's classes by type text, and its registration.
#include "QZ_EditorTypes.h"

#include "QZ_View_ColourView.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_DataGraph.h"
#include "QZ_View_EQ6_View.h"
#include "QZ_View_GenericEQ_View.h"
#include "QZ_View_GenericStep.h"
#include "QZ_View_Grid.h"
#include "QZ_View_Keyboard.h"
#include "QZ_View_KeyboardV2.h"
#include "QZ_View_MultiDataGraph.h"
#include "QZ_View_MultiOrder.h"
#include "QZ_View_MultiStage.h"
#include "QZ_View_Multipoint.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSaver.h"
#include "QZ_View_PresetSelector.h"
#include "QZ_View_PresetTagger.h"
#include "QZ_View_ShapeView.h"
#include "QZ_View_TreeGraph.h"

#include <iterator>

void QZ_registerEditorTypes()
{
    static const QZ_ControlClass kClasses[] = {
        // Equaliser and data graphs.
        QZ_controlClass<QZ_View_GenericEQ_View>("GenericEQ_View"),
        QZ_controlClass<QZ_View_DataGraph>("DataGraph"),
        // Step and envelope editors.
        QZ_controlClass<QZ_View_GenericStep>("GenericStep"),
        QZ_controlClass<QZ_View_MultiStage>("MultiStage"),
        // Waveset editor and its order strip.
        QZ_controlClass<QZ_View_Multipoint>("MultiPoint"),
        QZ_controlClass<QZ_View_MultiOrder>("MultiOrder"),
        // skin editor tools: tree graph, colour and shape views, module grid
        QZ_controlClass<QZ_View_TreeGraph>("TreeGraph"),
        QZ_controlClass<QZ_View_ColourView>("ColourView"),
        QZ_controlClass<QZ_View_ShapeView>("ShapeEditView"),
        QZ_controlClass<QZ_View_Grid>("Grid"),
        // On-screen keyboards.
        QZ_controlClass<QZ_View_Keyboard>("Keyboard"),
        QZ_controlClass<QZ_View_KeyboardV2>("KeyboardV2"),
        // preset saver and tagger
        QZ_controlClass<QZ_View_PresetTagger>("PresetTagger"),
        QZ_controlClass<QZ_View_PresetSaver>("PresetSaver"),
        // preset browser: folder tree and preset list
        QZ_controlClass<QZ_View_PresetManager>("PresetManager"),
        QZ_controlClass<QZ_View_PresetSelector>("PresetSelector"),
        // Fixed six- and four-band EQ views.
        QZ_controlClass<QZ_View_EQ6_View>("EQ6_View"),
        QZ_controlClass<QZ_View_EQView>("EQView"),
        // Several curves on linear or logarithmic axes.
        QZ_controlClass<QZ_View_MultiDataGraph>("MultiDataGraph"),
    };
    QZ_View_ControlsRegistrar::addControlClasses(kClasses, std::size(kClasses));
}
