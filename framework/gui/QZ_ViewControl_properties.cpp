// Properties, skin output and cloning of controls: the skin lines a control writes (CONTROL,
// colour and graphic slots, PARAMETER, prototype, LISTENER, PROPERTY), how PROPERTY lines are
// read back through the property descriptors, and cloning with its prototype link.
#include "QZ_ViewControl.h"

#include "QZ_Assert.h"
#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"

#include <cstdio>
#include <cstring>

namespace
{
// Module and parameter short names fill their 8 bytes without a terminator.
struct ShortName
{
    // The ninth byte stays zero and ends the text even when all eight copied bytes are in use.
    char text[9] = {};
    explicit ShortName(const char (&source)[8]) { std::memcpy(text, source, 8); }
};

// The table must end with an empty name, as nothing else stops the loop.
int nameCount(const char (*names)[32])
{
    int n = 0;
    while (names[n][0])
        ++n;
    return n;
}

// Texts are cut to the field they go into; a field of unknown size takes nothing.
void copyText(const QZ_PropertyDescriptor& target, const char* value)
{
    if (target.capacity <= 0)
    {
        QZ_STD::trace("WARNING: text property %s has no size, value ignored", target.name);
        return;
    }
    QZ_STD::Strncpy(static_cast<char*>(target.value), value, target.capacity);
}
} // namespace

// --- skin output --------------------------------------------------------------------------------

void QZ_ViewControl::writeControl(std::FILE* file)
{
    // Only reported: the control is still written.
    if (state & kStateDisposed)
        QZ_STD::trace("%s OUTPUTTING DESPITE DISPOSEFLAG!!!!", name);
    const ControlTypeInfo* type = getControlTypeInfo();
    if (!type)
    {
        QZ_STD::trace("# unspecified control %s", name);
        return;
    }
    if (!file)
        return;
    std::fprintf(file, "\n\nCONTROL type='%s' name='%s'", type->typeName, name);
    std::fprintf(file, " bounds='%.2f %.2f %.2f %.2f'", static_cast<double>(getRelativeX()),
                 static_cast<double>(getRelativeY()), static_cast<double>(bounds.w), static_cast<double>(bounds.h));
    if (const auto* parentControl = dynamic_cast<const QZ_GuiObject*>(getParent()))
        std::fprintf(file, " parent='%s'", parentControl->getName());
    std::fprintf(file, " layerMask='%x'", layerMask);

    // Empty slots are written too, as 'none', which setProperty reads back as an empty slot.
    // Without these lines an emptied slot could not be told from one never mentioned.
    for (int i = 0; i < numColours; ++i)
    {
        if (colours[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='%s'", name, i,
                         colours[i]->getName());
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='none'", name, i);
    }
    for (int i = 0; i < numGraphics; ++i)
    {
        if (graphics[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", name, i,
                         graphics[i]->getName());
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='none'", name, i);
    }
    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    for (int i = 0; i < numPorts && viewInterface; ++i)
    {
        const QZ_ControlPort& port = ports[i];
        if (!port.ParamInfo)
            continue;
        // The parameter bound before any module reassignment.
        const QZ_ParameterInfo* written =
            viewInterface->getParameterInfo(port.ParamInfo->ParamID - port.moduleBase, false);
        if (!written)
            continue;
        const QZ_ModuleRecord* module = viewInterface->getModuleInfo(written->moduleIndex);
        // Seven written zeros and the literal's own terminator make the eight bytes ShortName
        // needs, so a missing module gives an empty name.
        const ShortName moduleName(module ? module->shortName : "\0\0\0\0\0\0\0");
        const ShortName parameterName(written->shortName);
        std::fprintf(file, "\nPARAMETER control='%s' port='%s' module='%s' parameter='%s'", name,
                     port.definition->name, moduleName.text, parameterName.text);
        if (port.ValueToString)
            std::fprintf(file, " valuestring='%s'", port.ValueToString->getName());
    }
}

// Values equal to the descriptor's default are left out, except texts, which are always written.
void QZ_ViewControl::writeProperty(std::FILE* file, const QZ_PropertyDescriptor& d)
{
    switch (d.type)
    {
    case QZ_PropertyDescriptor::kFloat:
    {
        const float v = *static_cast<const float*>(d.value);
        if (v == d.defaultValue)
            return;
        // Properties with fine steps need more decimals: with two, a value of 0.004 would be
        // written as 0.00.
        if (d.step < 0.01f)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%.5f'", name, d.name,
                         static_cast<double>(v));
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%.2f'", name, d.name,
                         static_cast<double>(v));
        return;
    }
    case QZ_PropertyDescriptor::kInt:
    {
        const std::int32_t v = *static_cast<const std::int32_t*>(d.value);
        if (v == static_cast<std::int32_t>(d.defaultValue))
            return;
        // A value inside the name table is written as its name; one outside is written as a
        // number, so the table is never read past its end.
        if (d.names && v >= 0 && v < nameCount(d.names))
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%s'", name, d.name, d.names[v]);
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%d'", name, d.name, v);
        return;
    }
    case QZ_PropertyDescriptor::kText:
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%s'", name, d.name,
                     static_cast<const char*>(d.value));
        return;
    case QZ_PropertyDescriptor::kBool:
    {
        const bool v = *static_cast<const bool*>(d.value);
        // A default of exactly 1 means true, any other number false.
        if (v == (d.defaultValue == 1.0f))
            return;
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%s'", name, d.name, v ? "YES" : "NO");
        return;
    }
    default: return;
    }
}

void QZ_ViewControl::writeProperties(std::FILE* file)
{
    if (!file)
        return;
    if (prototype)
        std::fprintf(file, "\nPROPERTY control='%s' name='prototype' id='0' value='%s'", name, prototype->name);
    for (int i = 0; i < numListeners; ++i)
    {
        const QZ_ControlPort* port = listenerSlots[i];
        // The line names the owner of the port, so a slot without a port or owner cannot be
        // written.
        if (!port || !port->owner)
            continue;
        std::fprintf(file, "\nLISTENER control='%s' port='%s' listento='%s' extport='%s'", name,
                     listenerDefinitions[i].name, port->owner->name, port->definition->name);
    }
    // The descriptors hold pointers to this control's fields, so the table is valid only as long
    // as the control. getProperties must not fill more than kQZ_MaxProperties entries.
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int count = getProperties(table);
    for (int i = 0; i < count; ++i)
        writeProperty(file, table[i]);
}

// Each control is written before its children, so the parent named in a CONTROL line has its own
// line earlier. A control that is not mutable is skipped with its whole subtree.
void QZ_ViewControl::writeControls(std::FILE* file)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        auto* control = dynamic_cast<QZ_ViewControl*>(node);
        if (!control || !control->isMutable())
            continue;
        control->writeControl(file);
        if (auto* child = dynamic_cast<QZ_ViewControl*>(control->getFirstChild()))
            child->writeControls(file);
    }
}

// Prototype and LISTENER lines name other controls, which may stand anywhere in the tree. As this
// walk is separate from writeControls, all CONTROL lines can be written first.
void QZ_ViewControl::writeAllProperties(std::FILE* file)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        auto* control = dynamic_cast<QZ_ViewControl*>(node);
        if (!control || !control->isMutable())
            continue;
        control->writeProperties(file);
        if (auto* child = dynamic_cast<QZ_ViewControl*>(control->getFirstChild()))
            child->writeAllProperties(file);
    }
}

// --- reading ----------------------------------------------------------------------------------

void QZ_ViewControl::setProperty(const char* propertyName, int id, const char* value)
{
    if (!propertyName)
        return;
    if (!value)
        value = "";
    // The prototype is looked up by name from the root, so it must already exist. If it is not
    // found, the name goes on to the descriptor search below.
    if (std::strcmp(propertyName, "prototype") == 0)
    {
        QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        if (auto* found = root ? dynamic_cast<QZ_ViewControl*>(root->findObject(value)) : nullptr)
        {
            setPrototype(found);
            return;
        }
    }
    else if (std::strcmp(propertyName, "colours") == 0)
    {
        // A slot number this control does not have is ignored, and the line still counts as dealt
        // with.
        if (id >= 0 && id < numColours)
            colours[id] = std::strcmp(value, "none") == 0 || !viewMan ? nullptr : viewMan->getColour(value);
        return;
    }
    else if (std::strcmp(propertyName, "graphics") == 0)
    {
        if (id >= 0 && id < numGraphics)
        {
            graphics[id] = std::strcmp(value, "none") == 0 || !viewMan ? nullptr : viewMan->getGraphic(value);
            // Loaded at once, so the graphic does not wait for its first use.
            if (graphics[id])
                graphics[id]->load(0.0f);
        }
        return;
    }

    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int count = getProperties(table);
    for (int i = 0; i < count; ++i)
    {
        const QZ_PropertyDescriptor& d = table[i];
        // Unknown names match no descriptor and leave the control unchanged.
        if (std::strncmp(d.name, propertyName, sizeof d.name) != 0)
            continue;
        switch (d.type)
        {
        case QZ_PropertyDescriptor::kFloat: QZ_STD::SScanf(value, "%f", static_cast<float*>(d.value)); break;
        case QZ_PropertyDescriptor::kText: copyText(d, value); break;
        case QZ_PropertyDescriptor::kInt:
        {
            auto* field = static_cast<std::int32_t*>(d.value);
            if (d.names)
            {
                *field = QZ_STD::findNameIndex(d.names, value);
                // A name that gives an index outside min to max falls back to the default, so the
                // field never keeps an invalid choice.
                if (static_cast<float>(*field) < d.min || static_cast<float>(*field) > d.max)
                    *field = static_cast<std::int32_t>(d.defaultValue);
            }
            else
                QZ_STD::SScanf(value, "%d", field);
            return;
        }
        // Only the exact text YES is true, matching what writeProperty writes; anything else, even
        // "yes", is false.
        case QZ_PropertyDescriptor::kBool: *static_cast<bool*>(d.value) = std::strcmp(value, "YES") == 0; return;
        default: break;
        }
    }
}

// --- cloning ------------------------------------------------------------------------------------

QZ_ViewControl* QZ_ViewControl::clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy)
{
    // Copies the control through its factory, then fills the copy in steps: slots, parent, state,
    // prototype, properties, ports, and last the children. The factory has to be set beforehand.
    QZ_ASSERT_MSG(factory != nullptr, "creator != NULL");
    const QZ_Rect r{getRelativeX() + dx, getRelativeY() + dy, bounds.w, bounds.h};
    QZ_ViewControl* n = factory(viewMan, &r);
    if (!n)
        return nullptr;
    n->setVisible(visible, 0xFFFFFFFFu, true);
    // Both slot counts limit the loop, since the factory may make a control with fewer slots.
    for (int i = 0; i < numColours && i < n->numColours; ++i)
        n->setColour(colours[i], i);
    for (int i = 0; i < numGraphics && i < n->numGraphics; ++i)
        n->setGraphic(graphics[i], i);

    // Without a new parent the copy joins the original's parent; with no parent at all it is
    // registered with the view manager instead.
    QZ_ViewControl* parentControl = newParent ? newParent : dynamic_cast<QZ_ViewControl*>(getParent());
    if (parentControl)
        parentControl->addControl(n, layerMask, true);
    else if (viewMan)
        viewMan->registerControl(n, false);
    // The copy takes over the state including the selection, and only then does the original lose
    // its selected flag. In the other order neither would be selected.
    n->setState(state);
    n->setPrototype(this);
    state &= ~kStateSelected;

    QZ_PropertyDescriptor mine[kQZ_MaxProperties];
    QZ_PropertyDescriptor theirs[kQZ_MaxProperties];
    const int count = getProperties(mine);
    const int otherCount = n->getProperties(theirs);
    // The descriptors are paired by position, and a pair of different types is skipped. Each value
    // pointer leads into its own control, so copying through them sets the fields of n.
    for (int i = 0; i < count && i < otherCount; ++i)
    {
        if (mine[i].type != theirs[i].type)
            continue;
        switch (mine[i].type)
        {
        case QZ_PropertyDescriptor::kFloat:
        case QZ_PropertyDescriptor::kInt: std::memcpy(theirs[i].value, mine[i].value, 4); break;
        case QZ_PropertyDescriptor::kText: copyText(theirs[i], static_cast<const char*>(mine[i].value)); break;
        case QZ_PropertyDescriptor::kBool: std::memcpy(theirs[i].value, mine[i].value, sizeof(bool)); break;
        default: break;
        }
    }

    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    const bool dragging = viewMan && viewMan->isCloneDragging();
    const int mode = viewMan ? viewMan->getCloningMode() : 0;
    // The cloning mode picks the new parameter. Dragging keeps the same one; modes 1 to 16 add the
    // mode to the ID, so ID 20 in mode 3 gives 23; from 17 on it is the parameter of the same
    // short name in the next module. Mode 0 leaves the ports unconnected.
    for (int i = 0; i < numPorts && i < n->numPorts && viewInterface; ++i)
    {
        QZ_ParameterInfo* p = ports[i].ParamInfo;
        if (!p)
            continue;
        QZ_ParameterInfo* target = nullptr;
        if (dragging)
            target = p;
        else if (mode >= 1 && mode <= 16)
            target = viewInterface->getParameterInfo(p->ParamID + mode, false);
        else if (mode >= 17)
        {
            if (QZ_ModuleRecord* module = viewInterface->getModuleInfo(p->moduleIndex + 1))
            {
                const ShortName moduleName(module->shortName);
                const ShortName parameterName(p->shortName);
                target = viewInterface->findParameter(moduleName.text, parameterName.text);
            }
        }
        // Going through connectParameterPort keeps its type check: a target the port does not
        // allow leaves the copy's port unconnected.
        if (target)
            n->connectParameterPort(i, target);
    }

    // One call copies the whole chain of children, because siblings is true. They get no offset,
    // as their positions are relative and the parent has already moved. A failure is only traced
    // and the copy is kept.
    if (auto* child = dynamic_cast<QZ_ViewControl*>(getFirstChild()))
        if (!child->clone(true, n, 0.0f, 0.0f))
            QZ_STD::trace("ERROR: couldn't clone child of %s", name);
    copyStyleTo(n);
    if (siblings)
        if (auto* sibling = dynamic_cast<QZ_ViewControl*>(getNext()))
            sibling->clone(true, newParent, 0.0f, 0.0f);
    // The selection is a chain in which each control clones the next, with the same offset and
    // under its own parent. The caller gets only the first copy back.
    if (nextSelected)
        nextSelected->clone(false, nullptr, dx, dy);
    return n;
}
