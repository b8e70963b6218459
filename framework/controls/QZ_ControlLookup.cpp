// What controls look up through their view manager: live values, value names, info lines.
#include "QZ_ControlLookup.h"

#include "QZ_ControlPort.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cstdio>

namespace QZ_Lookup
{
// Folds a missing view manager and a missing core into one null, so liveValue and nameValues need
// to test a single pointer.
QZ_View_Interface* core(QZ_ViewMan* viewMan)
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

float* liveValue(QZ_ViewMan* viewMan, const QZ_ControlPort& port)
{
    QZ_View_Interface* vi = core(viewMan);
    return vi && port.ParamInfo ? vi->getParameterValuePointer(port.ParamInfo->ParamID) : nullptr;
}

template <class Number>
void nameValues(QZ_ViewMan* viewMan, const QZ_ParameterInfo& parameter, Number first, char (*names)[32],
                std::int32_t count)
{
    QZ_View_Interface* vi = core(viewMan);
    for (std::int32_t i = 0; i < count && vi; ++i)
    {
        // The sum is made in Number and only then converted: an integer first of -2 gives -2, -1,
        // 0, and the core is handed a float for either type.
        const float v = static_cast<float>(first + static_cast<Number>(i));
        vi->getParameterValueString(parameter.ParamID, &v, names[i]);
        // Ends the entry at its last byte whatever the core wrote; a shorter text keeps its own
        // end.
        names[i][31] = 0;
    }
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A further number type needs its own line.
template void nameValues<float>(QZ_ViewMan*, const QZ_ParameterInfo&, float, char (*)[32], std::int32_t);
template void nameValues<std::int32_t>(QZ_ViewMan*, const QZ_ParameterInfo&, std::int32_t, char (*)[32],
                                       std::int32_t);

QZ_ViewInfoLine* headInfoLine(QZ_ViewMan* viewMan, const QZ_ParameterInfo& parameter)
{
    QZ_ViewInfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!line)
        return nullptr;
    QZ_View_Interface* vi = viewMan->getViewInterface();
    // Without a core the source is set to null, so the module of an earlier parameter does not
    // stay beside the new title.
    line->source = vi ? vi->getModuleInfo(parameter.moduleIndex) : nullptr;
    QZ_STD::shortenMiddle(line->title, parameter.name, static_cast<int>(sizeof line->title) - 1);
    return line;
}

QZ_ViewControl* controlNamed(QZ_ViewMan* viewMan, const char* name)
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    // The cast turns a found object that is not a view control into null.
    return root && name ? dynamic_cast<QZ_ViewControl*>(root->findObject(name)) : nullptr;
}

QZ_ViewControl* clientPaneNamed(QZ_ViewMan* viewMan, const QZ_ViewControl& control, const char* name)
{
    QZ_ViewControl* pane = controlNamed(viewMan, name);
    // A control that names itself as its pane is refused like a missing one.
    if (pane && pane != &control)
        return pane;
    QZ_STD::trace("WOOOPS... %s wants clientpane %s, but it doesn't exist...", control.getName(), name);
    return nullptr;
}
} // namespace QZ_Lookup
