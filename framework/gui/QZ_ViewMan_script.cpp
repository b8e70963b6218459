// The skin-script interpreter: reads skin text line by line into colours, graphics, controls,
// their properties, parameter connections and listeners, preference defaults, and follows the
// lines that name further scripts. Skin text is outside input: every problem stays local to
// its line (traced), and nested script files are limited in depth and may not repeat.
#include "QZ_ViewMan.h"

#include "QZ_Colour.h"
#include "QZ_CompositeGraphic.h"
#include "QZ_Graphic.h"
#include "QZ_Preferences.h"
#include "QZ_RadialShapes.h"
#include "QZ_RectShapes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ScriptLine.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Interface.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Rows of the attribute table by statement.
enum Row : std::int32_t
{
    kControlType = 0,
    kControlName = 1,
    kControlBounds = 2,
    kControlParent = 4,
    kControlLayerMask = 5,
    kGraphicName = 7,
    kGraphicPath = 8,
    kGraphicType = 9,
    kPropertyControl = 11,
    kPropertyName = 12,
    kPropertyId = 13,
    kPropertyValue = 14,
    kGrPropertyGraphic = 15,
    kVPropertyName = 16,
    kVPropertyId = 17,
    kVPropertyValue = 18,
    kColourName = 22,
    kColourRgba = 23,
    kColourLocation = 24,
    kElementName = 25,
    kElementParent = 26,
    kElementRgba = 27,
    kElementLocation = 28,
    kListenerControl = 29,
    kListenerPort = 30,
    kListenerListenTo = 31,
    kListenerExtPort = 32,
    kParameterControl = 33,
    kParameterPort = 34,
    kParameterModule = 35,
    kParameterParameter = 36,
    kParameterValueString = 37,
    kIncludeFilename = 38,
    kAlternativeFilename = 39,
    kAlternativeName = 40,
    kThemeName = 41,
    kDefaultType = 42,
    kDefaultProperty = 43,
    kDefaultId = 44,
    kDefaultValue = 45,
};

// Process-wide while a script runs; every interpretScript and loadScriptFile resets both.
QZ_ViewControl* currentControl = nullptr;
QZ_ViewControl* currentParent = nullptr;

// The graphic types a GRAPHIC line can make. Shape classes register their maker here as
// they are built; a type without a maker makes nothing.
using GraphicMaker = QZ_Graphic* (*)(QZ_ViewMan* viewMan, int theme);
struct GraphicType
{
    const char* name;
    GraphicMaker maker;
};
template <typename Shape>
QZ_Graphic* makeShape(QZ_ViewMan* viewMan, int theme)
{
    return new Shape(viewMan, theme);
}
GraphicType graphicTypes[] = {
    {"png", nullptr},
    {"circ", &makeShape<QZ_ShapeCirc>},
    {"rotate tri", &makeShape<QZ_ShapeRotateTri>},
    {"rounded rect", &makeShape<QZ_RoundRect>},
    {"lolli rect", &makeShape<QZ_LolliRect>},
    {"captioned rect", &makeShape<QZ_CaptionRect>},
    {"star shape", &makeShape<QZ_ShapeStar>},
    {"tick ring", &makeShape<QZ_ShapeTickRing>},
    {"comp", &makeShape<QZ_CompositeGraphic>},
};

QZ_ViewControl* findControl(QZ_ViewControl* start, const char* name)
{
    if (!start || !name)
        return nullptr;
    return dynamic_cast<QZ_ViewControl*>(start->findObject(name));
}

bool same(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// An rgba attribute declares a colour when its number is not 0; the text "0" is what the
// colour writer puts down for a fully transparent black, so it declares one too.
bool declaresColour(const char* text, std::uint32_t rgba)
{
    return text && (rgba != 0 || same(text, "0"));
}

} // namespace

bool QZ_ViewMan::setGraphicMaker(const char* type, QZ_Graphic* (*maker)(QZ_ViewMan*, int))
{
    for (GraphicType& entry : graphicTypes)
        if (type && same(entry.name, type))
        {
            entry.maker = maker;
            return true;
        }
    return false;
}

// One run of a skin text: the line being read and a member per keyword. The current control
// and parent are this file's, shared with the runs of nested INCLUDE and THEME scripts.
// GUI thread, inside QZ_ViewMan::interpretScript.
class QZ_SkinScriptRun
{
public:
    QZ_SkinScriptRun(QZ_ViewMan& owner, bool editableLines) : viewMan(owner), editable(editableLines) {}

    void run(const char* text, std::int32_t length)
    {
        currentControl = viewMan.rootControl;
        currentParent = viewMan.rootControl;
        auto line = std::make_unique<QZ_ScriptLine>();
        l = line.get();
        std::int32_t position = 0;
        while (position < length)
        {
            QZ_ScriptLine::clear(l);
            QZ_ScriptLine::tokenize(&position, text, length, l);
            const unsigned char first = static_cast<unsigned char>(l->text[0]);
            if (first == '.')
                viewMan.broadcastText(l->text, l->fieldCount + 1);
            if (first <= 0x40 || first >= 0x80)
                continue;
            interpretLine(l->fields[0]);
        }
    }

private:
    struct Keyword
    {
        const char* text;
        void (QZ_SkinScriptRun::*interpret)();
    };
    void interpretLine(const char* keyword)
    {
        static constexpr Keyword kKeywords[] = {
            {"PROPERTY", &QZ_SkinScriptRun::property},
            {"PARAMETER", &QZ_SkinScriptRun::parameter},
            {"CONTROL", &QZ_SkinScriptRun::control},
            {"GR_PROPERTY", &QZ_SkinScriptRun::graphicProperty},
            {"GRAPHIC", &QZ_SkinScriptRun::graphic},
            {"DEFAULT", &QZ_SkinScriptRun::defaultValue},
            {"V_PROPERTY", &QZ_SkinScriptRun::instanceValue},
            {"COLOUR", &QZ_SkinScriptRun::colour},
            {"COL_ELEMENT", &QZ_SkinScriptRun::colourElement},
            {"LISTENER", &QZ_SkinScriptRun::listener},
            {"INCLUDE", &QZ_SkinScriptRun::include},
            {"ALTERNATIVE", &QZ_SkinScriptRun::alternative},
            {"THEME", &QZ_SkinScriptRun::theme},
        };
        for (const Keyword& entry : kKeywords)
            if (same(keyword, entry.text))
            {
                (this->*entry.interpret)();
                return;
            }
    }

    const char* attribute(Row row) { return QZ_ScriptLine::getAttribute(l, row, &count); }

    // A property line's name, id and value onto a control or a graphic; no name sets nothing.
    template <typename Target>
    void applyProperty(Target* target, Row nameRow, Row idRow, Row valueRow)
    {
        const char* name = attribute(nameRow);
        const char* value = attribute(valueRow);
        attribute(idRow);
        const int id = l->intValues[0];
        if (name)
            target->setProperty(name, id, value ? value : "");
    }

    void property()
    {
        QZ_ViewControl* root = viewMan.rootControl;
        const char* controlName = attribute(kPropertyControl);
        if (!controlName)
            return;
        QZ_ViewControl* control = findControl(currentControl, controlName);
        if (!control)
            control = findControl(currentParent, controlName);
        if (!control && (control = findControl(root, controlName)) != nullptr)
        {
            currentParent = control;
            while (currentParent && !currentParent->isContainer())
                currentParent = dynamic_cast<QZ_ViewControl*>(currentParent->getParent());
            if (!currentParent)
                currentParent = root;
        }
        if (!control)
            return;
        applyProperty(control, kPropertyName, kPropertyId, kPropertyValue);
    }

    void parameter()
    {
        const char* controlName = attribute(kParameterControl);
        QZ_ViewControl* control = findControl(currentControl, controlName);
        if (!control)
            control = findControl(viewMan.rootControl, controlName);
        if (!control)
            return;
        control->connectParameter(attribute(kParameterPort), attribute(kParameterModule),
                                  attribute(kParameterParameter), attribute(kParameterValueString));
    }

    void control()
    {
        QZ_ViewControl* root = viewMan.rootControl;
        const char* type = attribute(kControlType);
        if (!type)
            return;
        const char* name = attribute(kControlName);
        QZ_Rect rect;
        const bool hasBounds = attribute(kControlBounds) != nullptr;
        if (hasBounds)
        {
            rect = {l->floatValues[0], l->floatValues[1], l->floatValues[2], l->floatValues[3]};
            if (!rect.roundOut().equals(rect))
            {
                QZ_STD::trace("Crazy Bounds - %s", name ? name : "");
                rect.print("Bounds");
            }
        }
        QZ_ViewControl* control = viewMan.createControl(type, hasBounds ? &rect : nullptr);
        if (!control)
            return;
        if (!editable)
        {
            control->setFlags(false, true, false);
            control->setState(control->getState() & ~QZ_ViewControl::kStateEditMode);
        }
        else
            control->setState(control->getState() | QZ_ViewControl::kStateEditMode);
        if (name)
            control->setName(name);
        const std::uint32_t mask = attribute(kControlLayerMask) ? l->hexValues[0] : 0xFFFFFFFFu;

        const char* parentName = attribute(kControlParent);
        QZ_ViewControl* parent = nullptr;
        if (parentName)
        {
            parent = findControl(currentParent, parentName);
            if (!parent)
                parent = findControl(root, parentName);
        }
        if (!parent)
        {
            QZ_STD::trace("CONSISTENCY ERROR: Control %s wants parent %s, but couldn't find it", control->getName(),
                          parentName ? parentName : "(null)");
            parent = root;
        }
        else if (parent->getViewMan() != &viewMan)
            QZ_STD::trace("NOT SAME VIEWMAN - newParent->getViewMan() != this");
        if (!parent)
        {
            // No tree yet: the control becomes the root chain's first control.
            viewMan.registerControl(control, false);
            currentControl = control;
            return;
        }
        parent->addControl(control, mask, true);
        currentControl = control;
        if (parent->isContainer())
            currentParent = parent;
    }

    void graphicProperty()
    {
        const char* graphicName = attribute(kGrPropertyGraphic);
        QZ_Graphic* graphic = graphicName ? viewMan.getGraphic(graphicName) : nullptr;
        if (!graphic)
            return;
        // name, id and value share their rows with V_PROPERTY.
        applyProperty(graphic, kVPropertyName, kVPropertyId, kVPropertyValue);
    }

    void graphic()
    {
        const char* type = attribute(kGraphicType);
        if (!type)
            return;
        const char* name = attribute(kGraphicName);
        QZ_Graphic* graphic = name ? viewMan.getGraphic(name) : nullptr;
        if (!graphic)
        {
            GraphicMaker maker = nullptr;
            for (const GraphicType& entry : graphicTypes)
                if (same(entry.name, type))
                    maker = entry.maker;
            if (!maker)
                return;
            graphic = maker(&viewMan, viewMan.currentTheme);
            if (!graphic)
                return;
            graphic->setName(name);
            viewMan.addGraphic(graphic);
            attribute(kGraphicPath);
            graphic->setPathIndex(l->intValues[0]);
        }
        if (editable)
            graphic->setFlags(true, false, false);
        else
            graphic->setFlags(false, true, false);
    }

    void defaultValue()
    {
        const char* type = attribute(kDefaultType);
        if (!type)
        {
            QZ_STD::trace("type NULL");
            return;
        }
        const char* property = attribute(kDefaultProperty);
        if (!property)
        {
            QZ_STD::trace("property NULL");
            return;
        }
        const char* value = attribute(kDefaultValue);
        if (!value)
        {
            QZ_STD::trace("value NULL");
            return;
        }
        attribute(kDefaultId);
        viewMan.setPreference(type, property, value, l->intValues[0], 2, 0);
    }

    void instanceValue()
    {
        const char* name = attribute(kVPropertyName);
        const char* value = attribute(kVPropertyValue);
        attribute(kVPropertyId);
        viewMan.setInstanceValue(name, l->intValues[0], value);
    }

    // COLOUR and COL_ELEMENT: an existing colour takes the value, a new one goes under parent
    // (null: the view manager's colours).
    QZ_Colour* declareColour(QZ_Colour* parent, Row nameRow, Row rgbaRow)
    {
        const char* name = attribute(nameRow);
        const char* rgbaText = attribute(rgbaRow);
        const std::uint32_t rgba = l->hexValues[0];
        if (!name || !declaresColour(rgbaText, rgba))
            return nullptr;
        QZ_Colour* colour = viewMan.getColour(name);
        if (colour)
            colour->setRGBA(rgba);
        else
        {
            colour = new QZ_Colour(&viewMan, name, rgba);
            if (parent)
                parent->addChild(colour);
            else
                viewMan.addColour(colour);
            if (!editable)
                colour->setFlags(true, true, false);
        }
        return colour;
    }

    void colour()
    {
        QZ_Colour* colour = declareColour(nullptr, kColourName, kColourRgba);
        if (colour && attribute(kColourLocation))
            colour->setLocation(l->floatValues[0]);
    }

    void colourElement()
    {
        const char* parentName = attribute(kElementParent);
        QZ_Colour* parent = parentName ? viewMan.getColour(parentName) : nullptr;
        if (!parent)
            return;
        QZ_Colour* colour = declareColour(parent, kElementName, kElementRgba);
        if (!colour)
            return;
        colour->setElementColour(true);
        if (attribute(kElementLocation))
            colour->setLocation(l->floatValues[0]);
    }

    void listener()
    {
        QZ_ViewControl* root = viewMan.rootControl;
        QZ_ViewControl* control = findControl(root, attribute(kListenerControl));
        QZ_ViewControl* other = findControl(root, attribute(kListenerListenTo));
        if (!control || !other)
            return;
        const char* portName = attribute(kListenerPort);
        const char* extPort = attribute(kListenerExtPort);
        const int index = portName ? control->findListener(portName) : -1;
        QZ_ControlPort* port = extPort ? other->findPort(extPort) : nullptr;
        if (index >= 0 && port)
            control->setListener(index, port);
    }

    void include()
    {
        if (const char* filename = attribute(kIncludeFilename))
            viewMan.loadSetup(filename);
    }

    void alternative()
    {
        const char* filename = attribute(kAlternativeFilename);
        const char* name = attribute(kAlternativeName);
        if (filename && name)
            viewMan.addScriptEntry(filename, name, 0, 0);
    }

    void theme()
    {
        const char* name = attribute(kThemeName);
        if (!name)
            return;
        if (!viewMan.scriptEntries)
        {
            QZ_STD::trace("No scripts, can't load Theme");
            return;
        }
        QZ_ScriptEntry* entry = viewMan.scriptEntries;
        while (entry && std::strncmp(entry->themeName, name, sizeof entry->themeName) != 0)
            entry = entry->next;
        if (!entry)
        {
            QZ_STD::trace("Script doesn't exist, can't load Theme");
            return;
        }
        viewMan.currentTheme = entry->themeNumber;
        // The entry may go on living while the nested script adds entries: copy the path.
        const std::string path = entry->path;
        if (entry->themeNumber != 0)
            viewMan.loadScriptFile(path.c_str(), 0, nullptr);
        else
            viewMan.loadSetup(path.c_str());
    }

    QZ_ViewMan& viewMan;
    const bool editable;
    QZ_ScriptLine* l = nullptr;
    std::int32_t count = 0;
};

void QZ_ViewMan::interpretScript(const char* text, std::int32_t length, bool editable)
{
    if (!text || length <= 0)
        return;
    QZ_SkinScriptRun(*this, editable).run(text, length);
}

void QZ_ViewMan::setInstanceValue(const char* name, int id, const char* value)
{
    if (!name || !value)
        return;
    if (same(name, "ObjectInstance"))
    {
        int next = 0;
        QZ_STD::SScanf(value, "%d", &next);
        nextObjectId = next;
    }
    else if (same(name, "Author"))
        setAuthor(value);
    else if (same(name, "Preference"))
        QZ_Preferences::setPreferenceFromValue(id, value, this);
}

bool QZ_ViewMan::isKeyControlEnabled()
{
    QZ_PreferenceEntry* entry = getPreference("AllViews", "KeyControl", 0);
    return entry && std::strcmp(entry->value, "YES") == 0;
}
