// The value display: drawing the value text, value and target menus, beam dragging.
#include "QZ_View_Display.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlFrame.h"
#include "QZ_ControlLookup.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shows a parameter's value as text or as a graphic and lets the user change it by menu, click,
// drag or wheel. connectParameterPort takes the range and builds the value names,
// setParameterValue stores the incoming value, and the menu and mouse handlers pass edits on
// through setValue. mouseDown picks the way of editing from the parameter's type and range and
// records it in pressMode, which mouseDrag then follows. A parameter that refers to another one is
// set by pulling a beam onto a control. The beam's area, target and owner are shared by the
// displays, so one drag has to be ended before another begins.
const ControlTypeInfo QZ_View_Display::typeInfo = {"Display", 64.0f, 12.0f, 0x1100, &QZ_View_Display::create, nullptr,
                                                   static_cast<std::int32_t>(sizeof(QZ_View_Display))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_integer, k_reference};
constexpr std::int32_t kMeterTypes[] = {k_meter};
constexpr std::int32_t kTargetTypes[] = {k_float, k_integer};
// The ids 0, 1 and 2 must agree with the kPort constants below, and each count with the length of
// its type list.
const QZ_PortDefinition kDisplayPorts[] = {
    {0, "integer", 2, kValueTypes}, {1, "meter", 1, kMeterTypes}, {2, "target", 2, kTargetTypes}};
constexpr QZ_SlotName kDisplayColours[] = {"Background", "Border", "Text"};
constexpr QZ_SlotName kDisplayGraphics[] = {"DisplayBackground", "DisplayValue"};
enum
{
    kPortValue = 0,
    kPortMeter = 1,
    kPortTarget = 2
};
enum
{
    // These are indexes into colours, so they must keep the order of kDisplayColours; the graphic
    // indexes follow kDisplayGraphics in the same way.
    kBackground = 0,
    kBorder = 1,
    kText = 2
};
enum
{
    kGraphicBackground = 0,
    kGraphicValue = 1
};
constexpr std::uint32_t kCheckable = 0x20000;
// Contains the kCheckable bit plus 0x40000, so a marked entry is still a checkable one.
constexpr std::uint32_t kCheckedItem = 0x60000;
// Parameters whose every menu choice is sent, even the current one, and that show no mark.
constexpr std::uint32_t kAlwaysSend = 0x80000000u;
constexpr std::uint32_t kModuleInUse = 0x100;
constexpr unsigned kBeamColour = 0x00CCFFDDu;
constexpr unsigned kBeamCore = 0xFFFFFFBBu;

// One beam at a time in the process: its area, its target and the display dragging it.
QZ_Rect beamRect{};
QZ_ViewControl* beamTarget = nullptr;
QZ_View_Display* beamOwner = nullptr;

// Halves go upward for negative numbers too: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
float roundHalfUp(float x)
{
    return std::floor(x + 0.5f);
}

// The kind sits in the low byte of the type field. A null record gives -1, which no masked value
// can equal, so callers may compare without testing for null first.
int typeOf(const QZ_ParameterInfo* p)
{
    return p ? (p->type & 0xFF) : -1;
}

QZ_Rect grown(const QZ_Rect& r, float by)
{
    return QZ_Rect{r.x - by, r.y - by, r.w + 2.0f * by, r.h + 2.0f * by};
}

// The corners may come in any order. A level or upright line gives a rectangle without height or
// width, which is why updateBeamRect grows the result.
QZ_Rect spanned(float x1, float y1, float x2, float y2)
{
    return QZ_Rect{std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
}
} // namespace

// A parent of another class becomes a null view manager, and missing bounds become a 64 by 12
// area.
QZ_ViewControl* QZ_View_Display::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Display(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 64, 12});
}

QZ_View_Display::QZ_View_Display(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_FontControl(owner, r)
{
    factory = &QZ_View_Display::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Display %d", static_cast<int>(objectId));
    setName(label);
    // The counts 3, 3 and 2 must match the port, colour and graphic tables above.
    init(0, 3, kDisplayPorts, 0, nullptr, 3, kDisplayColours, 2, kDisplayGraphics, false);
    wheelEditable = true;
}

// The beam pointers outlive the object. If beamOwner stayed set here, the next beam press on
// another display would call endBeam on a destroyed one.
QZ_View_Display::~QZ_View_Display()
{
    if (beamOwner == this)
    {
        if (viewMan)
            viewMan->registerOverlay(this, false, 0);
        beamOwner = nullptr;
        beamTarget = nullptr;
    }
    freeValueNames();
}

const QZ_Rect& QZ_View_Display::getBeamRect()
{
    return beamRect;
}

QZ_ViewControl* QZ_View_Display::getBeamTarget()
{
    return beamTarget;
}

// When the target vanishes in mid-drag the beam goes on without one, and mouseUp then finds no
// record and assigns nothing.
void QZ_View_Display::receiveMessage(QZ_Object* sender, int type, int messageValue, void* data)
{
    // A target or client pane that goes away must not be drawn or switched later.
    if (type == QZ_GuiMessage::kControlDeleted && sender)
    {
        if (sender == beamTarget)
            beamTarget = nullptr;
        if (sender == clientPane)
            clientPane = nullptr;
    }
    QZ_FontControl::receiveMessage(sender, type, messageValue, data);
}

// False as well when no parameter is connected, since typeOf gives -1 for null. The cast is there
// because getParamInfo is called on a non-const object.
bool QZ_View_Display::isIntegerParameter() const
{
    return typeOf(const_cast<QZ_View_Display*>(this)->getParamInfo(kPortValue)) == k_integer;
}

bool QZ_View_Display::isReferenceParameter() const
{
    return typeOf(const_cast<QZ_View_Display*>(this)->getParamInfo(kPortValue)) == k_reference;
}

// --- parameters ----------------------------------------------------------------------------------------

void QZ_View_Display::freeValueNames()
{
    // Runs before new names are built and again in the destructor; deleting a null array is
    // allowed, so repeated calls do no harm. The count goes to 0 together with the array, since
    // both are used as the bounds of later lookups.
    delete[] valueNames;
    valueNames = nullptr;
    valueNameCount = 0;
}

// Prepares the range and names for the value port, or the range and polling for the meter port.
// Other ports and types go straight to the base class.
void QZ_View_Display::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    if (port == kPortValue && p && (typeOf(p) == k_integer || typeOf(p) == k_reference))
    {
        freeValueNames();
        if (typeOf(p) == k_integer)
        {
            minimum = p->minValue;
            maximum = p->maxValue;
            defaultValue = p->defaultValue;
            // Counts both ends of the range: 0 to 3 gives 4 names. The subtraction is done in
            // double so that two large floats of opposite sign do not overflow.
            const double span = std::floor(static_cast<double>(maximum) - static_cast<double>(minimum)) + 1.0;
            if (std::isfinite(span) && span > static_cast<double>(kMaxValueNames))
                QZ_STD::trace("%s: %s has %.0f values, naming the first %d", name, p->name, span, kMaxValueNames);
            // A range without finite ends has no values to name.
            if (std::isfinite(span) && span >= 1.0)
            {
                // The cap is applied before the conversion to int, which a huge span would
                // overflow. Values past the last name are shown as numbers by getDisplayText.
                valueNameCount = static_cast<std::int32_t>(std::min(span, static_cast<double>(kMaxValueNames)));
                // The trailing parentheses zero the array, so each name starts as an empty string.
                valueNames = new char[static_cast<std::size_t>(valueNameCount)][32]();
                QZ_Lookup::nameValues(viewMan, *p, minimum, valueNames, valueNameCount);
            }
        }
        else
        {
            // A reference has no names, so valueNames stays null here and buildValueMenu adds
            // nothing. With a minimum of 0, the pane layer worked out from value - minimum is the
            // reference itself.
            minimum = 0.0f;
            maximum = 16.0f;
        }
    }
    else if (port == kPortMeter && p && typeOf(p) == k_meter)
    {
        meterMinimum = p->minValue;
        meterMaximum = p->maxValue;
        meterValue = 0.0f;
        // Meter changes are found by polling in timer(), so the timer has to run from here on.
        setTimer(true);
    }
    QZ_FontControl::connectParameterPort(port, p);
}

// Turns the value into an index by its distance from the minimum, rounded. With minimum 1 a value
// of 2.6 gives floor(2.1) = 2, the third name. Null means there is no name, and callers then fall
// back to a number.
const char* QZ_View_Display::getValueName() const
{
    if (!valueNames || !std::isfinite(value))
        return nullptr;
    // Live values (presets, automation) may lie outside the parameter's range.
    const double k = std::floor(static_cast<double>(value) - static_cast<double>(minimum) + 0.5);
    if (k < 0.0 || k >= static_cast<double>(valueNameCount))
        return nullptr;
    return valueNames[static_cast<std::size_t>(k)];
}

// Returns true only if the pane really changed its layer; a missing pane, an index outside its
// layers or the layer already shown all give false.
bool QZ_View_Display::showPaneLayer(int k)
{
    if (!clientPane || k < 0 || k >= clientPane->getNumLayers() || k == clientPane->getCurrentLayer())
        return false;
    clientPane->setLayer(k);
    return true;
}

// Stores the value and lets the attached pane follow it. A null or non-finite value still reaches
// the base class but leaves the stored value alone.
void QZ_View_Display::setParameterValue(int port, float* newValue)
{
    QZ_FontControl::setParameterValue(port, newValue);
    if (port != kPortValue || !newValue || !std::isfinite(*newValue))
        return;
    value = *newValue;
    if (!clientPane)
        return;
    // Rounded and range-checked in double before the cast, because a value far outside int could
    // not be converted. With minimum 2 a value of 5 selects layer 3.
    const double k = std::floor(static_cast<double>(value) - static_cast<double>(minimum) + 0.5);
    // The message goes out only when the layer changed, so repeated equal values cause no further
    // messages.
    if (k >= 0.0 && k < 256.0 && showPaneLayer(static_cast<int>(k)))
        sendMessage(0, QZ_GuiMessage::kMidiAssignChanged, 0, nullptr);
}

// After the base class has handled the new value, its text is written to the parameter's info
// line: the value name if there is one, else the generic text for a reference, else the rounded
// number. The text is made from the member value, not from newValue.
void QZ_View_Display::setValue(int port, float* newValue)
{
    QZ_FontControl::setValue(port, newValue);
    QZ_ParameterInfo* p = port == kPortValue ? getParamInfo(kPortValue) : nullptr;
    if (!p || !viewMan)
        return;
    QZ_ViewInfoLine* line = QZ_Lookup::headInfoLine(viewMan, *p);
    if (!line)
        return;
    // Cleared first, so the line is empty rather than stale when no generic converter is found.
    line->text[0] = 0;
    if (const char* text = getValueName())
        QZ_STD::Strncpy(line->text, text, static_cast<int>(sizeof line->text));
    else if (typeOf(p) == k_reference)
    {
        if (QZ_ValueToStringObject* generic = viewMan->getValueToString("generic"))
            generic->valueToString(nullptr, p, &value, line->text, sizeof line->text);
    }
    else
        QZ_STD::snprintf(line->text, sizeof line->text, "%d", static_cast<int>(roundHalfUp(value)));
    viewMan->setInfoLineVisible(0, true);
}

void QZ_View_Display::timer()
{
    if (!isVisible() || !getParamInfo(kPortMeter))
        return;
    const float* live = getValuePointer(kPortMeter);
    // Repaints only when the meter moved, so a steady signal costs no drawing.
    if (live && *live != meterValue)
    {
        meterValue = *live;
        invalidate();
    }
}

// --- menus -------------------------------------------------------------------------------------------------

int QZ_View_Display::buildValueMenu()
{
    // Adds one entry per value name and returns the number of the marked entry, or 0 if none is
    // marked. The caller must have begun a menu.
    QZ_ParameterInfo* p = getParamInfo(kPortValue);
    if (!p || !valueNames || !viewMan)
        return 0;
    const bool alwaysSend = (static_cast<std::uint32_t>(p->flags) & kAlwaysSend) != 0;
    // An index counted from the minimum, to match k below, not the value itself.
    const int current = static_cast<int>(roundHalfUp(value - minimum));
    int checked = 0;
    for (int n = 0; n < valueNameCount; ++n)
    {
        // With 4 names upside down, n = 0 takes k = 3. The command carries k, so the order on
        // screen has no effect on which value is set.
        const int k = menuUpsideDown ? valueNameCount - 1 - n : n;
        // A hidden name is left out of the menu but keeps its index, so the entries after it still
        // map to the right values.
        if (std::strcmp(valueNames[k], "#hidden") == 0)
            continue;
        const bool marked = k == current && !alwaysSend;
        // The index goes into the upper 16 bits and the command code into the lower 16, which is
        // how handleMenuCommand splits them again.
        const int item = viewMan->addMenuItem(0, (k << 16) | kValueCommand, valueNames[k], 0,
                                              marked ? kCheckedItem : kCheckable, nullptr);
        if (marked)
            checked = item;
    }
    QZ_STD::trace("M_Select %d", checked);
    return checked;
}

// Lists the parameters that may be assigned as targets: the last used one first, then "none", then
// the rest by group with a submenu per module.
void QZ_View_Display::buildTargetMenu(const QZ_Point& point)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    const auto groupOf = [](const QZ_ModuleRecord* m) { return m ? (m->flags & 0xFF) : -1; };
    // Finds the highest group number; without modules it stays -1 and the group loop below never
    // runs.
    int groups = -1;
    const int numModules = core->getNumModules();
    for (int i = 0; i < numModules; ++i)
        if (const int g = groupOf(core->getModuleInfo(i)); g > groups)
            groups = g;

    const int menu = viewMan->beginMenu(this, point, 0);
    const int current = static_cast<int>(roundHalfUp(value));
    const auto isTarget = [](const QZ_ParameterInfo* p) {
        return p && typeOf(p) == k_float && (static_cast<std::uint32_t>(p->flags) & kPF_assignTarget) != 0;
    };
    // The id has to fit into 16 bits, and 0xFFFF is excluded because that pattern stands for
    // "none".
    if (const QZ_ParameterInfo* last = viewMan->getLastParameter(); isTarget(last) && last->ParamID >= 0 &&
                                                                   last->ParamID < 0xFFFF)
    {
        const QZ_ModuleRecord* module = core->getModuleInfo(last->moduleIndex);
        // Unlike the names used for the other entries, this text is a local array that ends with
        // the block, and its entry carries kOwnedText.
        char text[64];
        QZ_STD::snprintf(text, sizeof text, "%s: %s", module ? module->longName : "", last->name);
        viewMan->addMenuItem(menu, (last->ParamID << 16) + kValueCommand, text, 0,
                             (last->ParamID == current ? kCheckedItem : kCheckable) | QZ_MenuFlags::kOwnedText,
                             const_cast<QZ_ParameterInfo*>(last));
    }
    // The upper half 0xFFFF is read back as -1 by handleMenuCommand, the value that getDisplayText
    // shows as "none".
    viewMan->addMenuItem(menu, static_cast<std::int32_t>((0xFFFFu << 16) | kValueCommand), "none", 0,
                         current == -1 ? kCheckedItem : kCheckable, nullptr);

    // Keeps the largest index at 0xFFFE, so a real parameter cannot be taken for "none".
    const int numParameters = std::min(core->getNumParameters(), 0xFFFF);
    // The whole parameter list is walked once per group, which puts the groups in ascending order
    // whatever the order of the parameters.
    for (int group = 0; group <= groups; ++group)
    {
        bool groupOpened = false;
        int openModule = -1;
        int subMenu = menu;
        for (int i = 0; i < numParameters; ++i)
        {
            QZ_ParameterInfo* p = core->getParameterInfo(i, false);
            if (!isTarget(p))
                continue;
            const QZ_ModuleRecord* module = core->getModuleInfo(p->moduleIndex);
            if (!module || !(static_cast<std::uint32_t>(module->flags) & kModuleInUse) || groupOf(module) != group)
                continue;
            // The separator waits for the first parameter that qualifies, so a group without
            // targets leaves no trace in the menu.
            if (!groupOpened)
            {
                viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
                groupOpened = true;
            }
            // A new submenu starts whenever the module differs from that of the previous entry. A
            // module gets a single submenu only if its parameters in this group are not
            // interrupted by those of another.
            if (p->moduleIndex != openModule)
            {
                openModule = p->moduleIndex;
                subMenu = viewMan->addSubMenu(menu, module->longName, 0);
            }
            viewMan->addMenuItem(subMenu, (i << 16) + kValueCommand, p->name, 0,
                                 i == current ? kCheckedItem : kCheckable, p);
        }
    }
    // Sorted before the separator and the context entries are added, so this sort does not mix
    // them with the targets.
    if (sortMenuAlphabetically)
        viewMan->sortMenus();
    viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    buildContextMenu(menu);
    viewMan->runMenu();
}

// Adds the pane submenu and two switches to the font control's edit menu.
int QZ_View_Display::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginFontEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int panes = viewMan->addSubMenu(0, "Attach Pane", 0);
    // The pane entries are not added here: the message carries the submenu's number and the pane
    // now attached.
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListLayeredControls, panes, clientPane);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // The upper half, 1 here and 2 for the next entry, tells the two switches apart in
    // handleMenuCommand; both share code 5.
    viewMan->addMenuItem(0, (1 << 16) | 5, "iterate", 0, iterate ? kCheckedItem : kCheckable, nullptr);
    viewMan->addMenuItem(0, (2 << 16) | 5, "invisible Default", 0, invisibleDefault ? kCheckedItem : kCheckable,
                         nullptr);
    return runEditMenu(standalone);
}

// Splits the chosen entry into code and upper half, handles the display's own commands and leaves
// the others to the base class. An index of 0 counts as handled and changes nothing.
bool QZ_View_Display::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry)
        return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
    const int code = entry->value & 0xFFFF;
    // Shifted as unsigned, so "none" arrives as 65535; a signed shift would give -1 and miss the
    // test against 0xFFFF below.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    if (menuValue == kEditMenuKind && code == 5 && (high == 1 || high == 2))
    {
        if (high == 1)
            iterate = !iterate;
        else
            invisibleDefault = !invisibleDefault;
        invalidate();
        return true;
    }
    if (menuValue == kEditMenuKind && code == 16)
    {
        auto* pane = static_cast<QZ_ViewControl*>(entry->target);
        // Choosing the display itself detaches the pane.
        clientPane = pane == this ? nullptr : pane;
        invalidate();
        return true;
    }
    if (menuValue == 0 && code == 5 && (high == 200 || high == 201))
    {
        if (QZ_ParameterInfo* p = getParamInfo(kPortValue); p && viewMan)
        {
            if (high == 200)
                viewMan->startMidiLearn(p->ParamID);
            else
                viewMan->midiUnlearn(p->ParamID);
        }
        // The base class also gets the learn and unlearn commands after they were carried out
        // here.
        return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
    }
    if (code == kValueCommand)
    {
        QZ_ParameterInfo* p = getParamInfo(kPortValue);
        if (!p)
            return true;
        float v = 0.0f;
        // A reference takes the upper half as it is, with 0xFFFF meaning -1. An integer parameter
        // adds its minimum back: entry 3 with minimum 1 sets 4.
        if (typeOf(p) == k_reference)
            v = high == 0xFFFF ? -1.0f : static_cast<float>(high);
        else
            v = static_cast<float>(static_cast<std::int16_t>(high)) + minimum;
        v = roundHalfUp(v);
        // An unchanged choice is dropped unless the parameter carries kAlwaysSend.
        if (v != value || (static_cast<std::uint32_t>(p->flags) & kAlwaysSend))
        {
            QZ_STD::trace("ParameterValueSet ( 0, &inValue ); %f", static_cast<double>(v));
            setValue(kPortValue, &v);
        }
        // Also runs when the value was not sent, so picking the current entry brings a pane back
        // that had been switched to another layer.
        showPaneLayer(high);
        return true;
    }
    return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- mouse ---------------------------------------------------------------------------------------------------

float QZ_View_Display::nextIterateValue() const
{
    // Steps by one and wraps round to the minimum: in a range of 0 to 3, 2 gives 3 and 3 gives 0.
    // A value that lies below the range also restarts at the minimum.
    const float next = roundHalfUp(value) + 1.0f;
    return next > maximum || next < minimum ? minimum : next;
}

// Chooses the kind of edit for this press. A context press opens a menu; an integer parameter
// steps, starts a travel drag or opens its value menu; a reference starts the beam. Without a
// parameter, or with a range of a single value, the press is refused.
bool QZ_View_Display::mouseDown(const QZ_Point& point, int modifiers)
{
    // Reset first, because mouseUp leaves the mode of a step or travel press in place and a
    // refused press must not continue it.
    pressMode = PressMode::kNone;
    QZ_ParameterInfo* p = getParamInfo(kPortValue);
    if (!p || !viewMan || p->minValue == p->maxValue)
        return false;
    const bool integer = typeOf(p) == k_integer;
    if (modifiers & QZ_Platform::kModifierContext)
    {
        if (!integer)
        {
            buildTargetMenu(point);
            return false;
        }
        const int menu = viewMan->beginMenu(this, point, 0);
        // A long range gets no value list in the context menu unless the display iterates; the
        // context entries come in either case.
        if (iterate || maximum - minimum < static_cast<float>(kMaxMenuRange))
        {
            buildValueMenu();
            viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        }
        if (sortMenuAlphabetically)
            viewMan->sortMenus();
        // Added after sorting, so this sort leaves these entries below the values.
        buildContextMenu(menu);
        return viewMan->runMenu();
    }
    if (integer)
    {
        if (iterate)
        {
            float next = nextIterateValue();
            setValue(kPortValue, &next);
            pressMode = PressMode::kIterate;
            return true;
        }
        // Ranges wider than kMinTravelRange are dragged; narrower ones fall through to the value
        // menu.
        if (maximum - minimum > static_cast<float>(kMinTravelRange))
        {
            travelOrigin = point;
            mouseTravel = true;
            pressMode = PressMode::kTravel;
            return true;
        }
        viewMan->beginMenu(this, point, 0);
        buildValueMenu();
        if (sortMenuAlphabetically)
            viewMan->sortMenus();
        return viewMan->runMenu();
    }
    // A parameter reference: the beam.
    if (beamOwner && beamOwner != this)
        beamOwner->endBeam();
    // The beam runs from the centre of the display to the pointer, so at the press its end is the
    // pressed point.
    beamEndX = point.x;
    beamEndY = point.y;
    beamStartX = bounds.x + bounds.w * 0.5f;
    beamStartY = bounds.y + bounds.h * 0.5f;
    beamDragging = true;
    beamOwner = this;
    beamTarget = nullptr;
    pressMode = PressMode::kBeam;
    viewMan->registerOverlay(this, true, 0);
    // Starts a fresh area, which drops whatever the previous beam left in the shared rectangle.
    updateBeamRect(true);
    viewMan->invalidateRect(&beamRect);
    return true;
}

// Gives the parameter a beam would assign on this control. For another display that is its target
// port, since its first port holds the value it shows; other controls offer port 0. Null gives
// null, so callers may pass an empty target.
QZ_ParameterInfo* QZ_View_Display::beamRecordOf(QZ_ViewControl* control)
{
    if (!control)
        return nullptr;
    if (control->getControlTypeInfo() == &typeInfo)
    {
        QZ_STD::trace("current->getControlTypeInfo() == &ControlTypeInfoDisplay");
        return control->getParamInfo(kPortTarget);
    }
    return control->getParamInfo(0);
}

// Moves the beam's end to the pointer and looks for a control there whose parameter may be
// assigned.
void QZ_View_Display::dragBeam(const QZ_Point& point)
{
    QZ_ViewControl* root = viewMan->getRootControl();
    if (QZ_ViewControl* browser = QZ_Lookup::controlNamed(viewMan, "PresetBrowserOVL"); browser && browser->isVisible())
        browser->setVisible(false, kAllLayers, false);
    if (QZ_ViewControl* links = QZ_Lookup::controlNamed(viewMan, "GeneralLinkOVL"); links && links->isVisible())
    {
        // Remembered in overlayHidden so that endBeam can show it again; the preset browser above
        // is not recorded and stays closed.
        links->setVisible(false, kAllLayers, false);
        overlayHidden = true;
    }
    // Taken with the old end and the old target still in place. The later call with false adds the
    // new ones, so a single invalidation both erases the old beam and paints the new one.
    updateBeamRect(true);
    beamTarget = nullptr;
    beamEndX = point.x;
    beamEndY = point.y;
    // Searched from the root, so the target may lie anywhere in the editor and not just beside
    // this display.
    QZ_ViewControl* hit = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
    if (hit && hit != this)
        if (const QZ_ParameterInfo* record = beamRecordOf(hit);
            record && (static_cast<std::uint32_t>(record->flags) & kPF_assignTarget))
            beamTarget = hit;
    updateBeamRect(false);
    viewMan->invalidateRect(&beamRect);
}

// Turns vertical movement into a value change; moving up raises the value because y grows
// downward.
void QZ_View_Display::dragTravel(const QZ_Point& point)
{
    float a = point.y - travelOrigin.y;
    if (normedMouseTravel != 0)
    {
        const QZ_ViewControl* root = viewMan->getRootControl();
        const float height = root ? root->getBounds().h : 0.0f;
        // Written as a negated comparison so that a NaN height is refused along with zero, before
        // the division.
        if (!(height > 0.0f))
            return;
        // normedMouseTravel is the percentage of the root's height that covers the whole range.
        // With 50, a height of 600 and a range of 0 to 100, 3 units upward give -3 / 300 * 100 =
        // -1, so the value rises by 1.
        a = a / (static_cast<float>(normedMouseTravel) * 0.01f * height) * (maximum - minimum);
    }
    // The origin stays put until a full step is reached, so slow movements add up instead of being
    // lost. The negated form also stops a NaN.
    if (!(std::fabs(a) >= 1.0f))
        return;
    travelOrigin = point;
    // The upper bound is never below the minimum, which std::clamp requires.
    float v = std::clamp(value - a, minimum, std::max(minimum, maximum));
    setValue(kPortValue, &v);
}

// Copies this display's value to the sibling under the pointer, so that a press which stepped one
// display can be drawn across its neighbours.
void QZ_View_Display::paintValue(const QZ_Point& point)
{
    auto* parent = dynamic_cast<QZ_ViewControl*>(getParent());
    if (!parent)
        return;
    QZ_ViewControl* hit = parent->getControlInPoint(point, false, nullptr);
    // Only a direct child of the same parent with exactly the same size counts as a neighbour.
    if (!hit || hit == this || hit->getParent() != parent || hit->getBounds().w != bounds.w ||
        hit->getBounds().h != bounds.h)
        return;
    const QZ_ParameterInfo* mine = getParamInfo(kPortValue);
    const QZ_ParameterInfo* theirs = hit->getParamInfo(0);
    // The neighbour must also hold an integer of the same range whose short name begins with the
    // same character; otherwise the value could mean something else there.
    if (!mine || !theirs || typeOf(theirs) != k_integer || theirs->minValue != mine->minValue ||
        theirs->maxValue != mine->maxValue || theirs->shortName[0] != mine->shortName[0])
        return;
    float v = value;
    hit->setValue(0, &v);
}

void QZ_View_Display::mouseDrag(const QZ_Point& point)
{
    if (!viewMan)
        return;
    // The beam is tested by its own flag, not by pressMode, because endBeam can stop it from
    // another display while pressMode still says kBeam.
    if (beamDragging)
        dragBeam(point);
    else if (pressMode == PressMode::kTravel)
        dragTravel(point);
    else if (pressMode == PressMode::kIterate)
        paintValue(point);
}

// Stops the drag without assigning anything; called by mouseUp and by another display that starts
// a beam. A second call returns at once.
void QZ_View_Display::endBeam()
{
    if (!beamDragging)
        return;
    if (overlayHidden)
    {
        if (QZ_ViewControl* links = QZ_Lookup::controlNamed(viewMan, "GeneralLinkOVL"); links && !links->isVisible())
            links->setVisible(true, kAllLayers, false);
        overlayHidden = false;
    }
    // Computed while beamTarget is still set, so the area to repaint includes the target's frame.
    updateBeamRect(true);
    beamDragging = false;
    if (beamOwner == this)
        beamOwner = nullptr;
    if (viewMan)
    {
        viewMan->registerOverlay(this, false, 0);
        viewMan->invalidateRect(&beamRect);
    }
}

// Ends the beam and assigns the parameter under it. After a beam that was already ended elsewhere
// this does nothing.
void QZ_View_Display::mouseUp(const QZ_Point& /*point*/)
{
    if (!beamDragging)
        return;
    endBeam();
    // Read after endBeam, which still needs the target for its repaint area, and cleared before
    // the value is sent.
    QZ_ViewControl* target = beamTarget;
    beamTarget = nullptr;
    pressMode = PressMode::kNone;
    if (const QZ_ParameterInfo* record = beamRecordOf(target);
        record && (static_cast<std::uint32_t>(record->flags) & kPF_assignTarget))
    {
        float id = static_cast<float>(record->ParamID);
        if (id != value)
            setValue(kPortValue, &id);
    }
}

// Works for integer parameters only: an iterating display takes one more step, and one set by
// travel goes back to its default.
void QZ_View_Display::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    if (!isIntegerParameter())
        return;
    if (iterate)
    {
        float next = nextIterateValue();
        setValue(kPortValue, &next);
    }
    if (mouseTravel)
    {
        float reset = roundHalfUp(defaultValue);
        setValue(kPortValue, &reset);
    }
}

// Moves an integer parameter by at most one per event and keeps it inside the range.
void QZ_View_Display::mouseWheel(float amount, int /*modifiers*/)
{
    QZ_ParameterInfo* p = getParamInfo(kPortValue);
    if (!p || !viewMan)
        return;
    // While the flag is set, further wheel events add no undo entry, so a run of them shares one.
    if (!viewMan->isWheelUndoOpen())
    {
        viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        viewMan->setWheelUndoOpen(true);
    }
    if ((static_cast<std::uint32_t>(p->flags) & kAlwaysSend) || typeOf(p) != k_integer || !std::isfinite(amount))
        return;
    // Larger amounts count as a single step: 3 at a value of 5 gives 6.
    float v = roundHalfUp(value) + std::clamp(amount, -1.0f, 1.0f);
    v = std::clamp(v, minimum, std::max(minimum, maximum));
    if (v != value)
        setValue(kPortValue, &v);
}

// --- drawing -----------------------------------------------------------------------------------------------------

void QZ_View_Display::getDisplayText(char* out, int capacity) const
{
    if (!out || capacity <= 0)
        return;
    // Empty from the start, so a reference that cannot be resolved yields no text and draw()
    // prints nothing.
    out[0] = 0;
    auto* self = const_cast<QZ_View_Display*>(this);
    const QZ_ParameterInfo* p = self->getParamInfo(kPortValue);
    if (typeOf(p) == k_reference)
    {
        const int reference = static_cast<int>(roundHalfUp(value));
        if (reference == -1)
        {
            QZ_STD::Strncpy(out, "none", capacity);
            return;
        }
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        const QZ_ParameterInfo* target = core && reference >= 0 ? core->getParameterInfo(reference, false) : nullptr;
        const QZ_ModuleRecord* module = target ? core->getModuleInfo(target->moduleIndex) : nullptr;
        if (target && module)
            QZ_STD::snprintf(out, capacity, "%s: %s", module->shortName, target->name);
        return;
    }
    if (!valueNames)
        return;
    // Prefers the name. The number used otherwise is clamped to two thousand million either way
    // before the cast, since a larger float would not fit into an int.
    if (const char* text = getValueName())
        QZ_STD::Strncpy(out, text, capacity);
    else if (std::isfinite(value))
        // A value outside the named range shows its number.
        QZ_STD::snprintf(out, capacity, "%d",
                         static_cast<int>(std::clamp(roundHalfUp(value), -2.0e9f, 2.0e9f)));
}

// Paints background, fill and frame, then either the value graphic or the text. With
// invisibleDefault set, a value at its default leaves out all of it.
void QZ_View_Display::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (invisibleDefault && roundHalfUp(value) == defaultValue)
        return;
    applyFont(context);
    if (graphics && graphics[kGraphicBackground])
        graphics[kGraphicBackground]->draw(context, bounds, 1.0f);
    if (colours)
        QZ_drawFillAndFrame(context, bounds, colours[kBackground], colours[kBorder]);
    if (graphics && graphics[kGraphicValue])
    {
        // An empty range has no position: it draws the first state.
        float state = 0.0f;
        // A connected meter takes precedence over the value. Either is scaled to its place in the
        // range: 4 in 0 to 16 gives 0.25.
        if (getParamInfo(kPortMeter))
        {
            if (meterMaximum != meterMinimum)
                state = (meterValue - meterMinimum) / (meterMaximum - meterMinimum);
        }
        else if (maximum != minimum)
            state = (value - minimum) / (maximum - minimum);
        graphics[kGraphicValue]->draw(context, bounds, std::isfinite(state) ? state : 0.0f);
        // The value graphic replaces the text, so nothing below runs when there is one.
        return;
    }
    if (colours && colours[kText])
        context->setPaint(colours[kText]);
    else
        context->setColourHex(0x000000FFu);
    char text[64];
    getDisplayText(text, sizeof text);
    if (!text[0])
        return;
    // Moves the text area down by the offset without changing its height.
    QZ_Rect r{bounds.x, bounds.y + verticalOffset, bounds.w, bounds.h};
    context->drawText(text, &r, alignment, verticalAlignment);
}

// During a beam drag the painted area reaches beyond the display, up to the beam's whole
// rectangle.
QZ_Rect QZ_View_Display::getPaintBounds()
{
    return beamDragging ? beamRect : bounds;
}

// Works out the area the beam covers. With reset it starts afresh and includes the display;
// without, it extends the area already held.
void QZ_View_Display::updateBeamRect(bool reset)
{
    // The margin leaves room for the 3 wide line. From (10, 10) to (50, 30) the area is 40 by 20
    // at (10, 10), and grown it is 46 by 26 at (7, 7).
    QZ_Rect r = grown(spanned(beamEndX, beamEndY, beamStartX, beamStartY), 3.0f);
    if (reset)
        r.unite(bounds);
    // Holds the mark that drawBeamTarget paints, whose strokes reach 15 from the centre; a larger
    // mark needs a larger box here.
    r.unite(QZ_Rect{beamEndX - 16.0f, beamEndY - 16.0f, 32.0f, 32.0f});
    if (beamTarget)
        r.unite(grown(beamTarget->getBounds(), 3.0f));
    if (reset)
        beamRect = r;
    else
        beamRect.unite(r);
}

void QZ_View_Display::drawOverlay(QZ_Context* context, QZ_Rect* /*rect*/)
{
    if (!context || !beamDragging)
        return;
    QZ_Colour* beam = viewMan ? viewMan->getColour("ModMatrixBeamOut") : nullptr;
    if (!beam && colours)
        beam = colours[kText];
    if (beam)
        context->setPaint(beam);
    // The target's frame is drawn first, so the line and the mark lie on top of it.
    if (beamTarget)
        beamTarget->drawFocusFrame(context, false, viewMan ? viewMan->getColour("ModMatrixBeamOver") : nullptr,
                                   nullptr);
    drawBeamLine(context, beamEndX, beamEndY, beamStartX, beamStartY);
    drawBeamTarget(context, beamEndX, beamEndY);
}

void QZ_View_Display::drawBeamLine(QZ_Context* context, float x1, float y1, float x2, float y2)
{
    if (!context)
        return;
    QZ_Point from{x1, y1};
    QZ_Point to{x2, y2};
    if (QZ_Colour* beam = viewMan ? viewMan->getColour("ModMatrixBeamOut") : nullptr)
        context->setPaint(beam);
    else
        context->setColourHex(kBeamColour);
    context->drawLine(&from, &to, 3.0f);
    context->setColourHex(kBeamCore);
    context->drawLine(&from, &to, 1.0f);
}

void QZ_View_Display::drawBeamTarget(QZ_Context* context, float x, float y)
{
    if (!context)
        return;
    const auto drawMark = [context, x, y](float width) {
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            // Quarter turns starting at the top: quarter 0 runs from (x, y - 5) to (x, y - 15),
            // quarter 1 goes to the right. The circle of radius 10 crosses the strokes at their
            // middle.
            const float a = static_cast<float>(quarter) * 1.5707964f;
            const float s = std::sin(a);
            const float c = std::cos(a);
            QZ_Point inner{x + 5.0f * s, y - 5.0f * c};
            QZ_Point outer{x + 15.0f * s, y - 15.0f * c};
            context->drawLine(&inner, &outer, width);
        }
        QZ_Point centre{x, y};
        context->strokeCircle(&centre, 10.0f, width);
    };
    if (QZ_Colour* beam = viewMan ? viewMan->getColour("ModMatrixBeamOut") : nullptr)
        context->setPaint(beam);
    else
        context->setColourHex(kBeamColour);
    drawMark(3.0f);
    context->setColourHex(kBeamCore);
    drawMark(1.0f);
}

// --- skin lines ----------------------------------------------------------------------------------------------------

void QZ_View_Display::copyStyleTo(QZ_ViewControl* other)
{
    QZ_FontControl::copyStyleTo(other);
    // Of the display's own settings only iterate is copied, and only if the other control is a
    // display too.
    if (auto* display = dynamic_cast<QZ_View_Display*>(other))
        display->iterate = iterate;
}

int QZ_View_Display::getProperties(QZ_PropertyDescriptor* table)
{
    // The rows go behind those of the base class, so the table needs room for three more. They
    // point at the members themselves and must not outlive this control.
    int n = QZ_FontControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    table[n++] = {D::kBool, "Value Menu upside down", nullptr, &menuUpsideDown, 0, 1, 0, 1.0f, 0};
    table[n++] = {D::kBool, "Sort Menu alphabetically", nullptr, &sortMenuAlphabetically, 0, 1, 0, 1.0f, 0};
    table[n++] = {D::kInt, "normedMouseTravel", nullptr, &normedMouseTravel, 0, kMaxNormedMouseTravel, 0, 1.0f, 0};
    return n;
}

// Settings that are off or zero write no line, so a missing line means the default on reading.
void QZ_View_Display::writeProperties(std::FILE* file)
{
    QZ_FontControl::writeProperties(file);
    if (!file)
        return;
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name, clientPane->getName());
    if (iterate)
        std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", name);
    if (invisibleDefault)
        std::fprintf(file, "\nPROPERTY control='%s' name='invisibleDefault' id='1' value='yes'", name);
    if (normedMouseTravel != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='normedMouseTravel' id='0' value='%i'", name,
                     normedMouseTravel);
}

// Brings normedMouseTravel into its range. Zero is valid and makes dragTravel use the plain
// distance instead of a share of the height.
void QZ_View_Display::limitSettings()
{
    const std::int32_t travel = std::clamp(normedMouseTravel, 0, kMaxNormedMouseTravel);
    if (travel != normedMouseTravel)
        QZ_STD::trace("%s normedMouseTravel %d out of range, using %d", name, normedMouseTravel, travel);
    normedMouseTravel = travel;
}

void QZ_View_Display::setProperty(const char* propertyName, int id, const char* text)
{
    QZ_FontControl::setProperty(propertyName, id, text);
    if (!propertyName || !text)
        return;
    // Text that does not parse leaves the old setting as it was.
    const auto readInt = [text](std::int32_t* target) {
        std::int32_t v = 0;
        if (QZ_STD::SScanf(text, "%d", &v) == 1)
            *target = v;
    };
    const auto readFloat = [text](float* target) {
        float v = 0.0f;
        if (QZ_STD::SScanf(text, "%f", &v) == 1 && std::isfinite(v))
            *target = v;
    };
    if (std::strcmp(propertyName, "clientpane") == 0)
    {
        // An unknown name that yields null also drops a pane attached earlier.
        clientPane = QZ_Lookup::clientPaneNamed(viewMan, *this, text);
        if (!clientPane)
            return;
        // Brings the new pane to the current value at once instead of at the next change. Without
        // a parameter there is no range to count from.
        if (getParamInfo(kPortValue))
        {
            const double k = std::floor(static_cast<double>(value) - static_cast<double>(minimum) + 0.5);
            if (k >= 0.0 && k < 256.0)
                showPaneLayer(static_cast<int>(k));
        }
    }
    else if (std::strcmp(propertyName, "iterate") == 0)
        iterate = true;
    else if (std::strcmp(propertyName, "invisibleDefault") == 0)
        invisibleDefault = true;
    else if (std::strcmp(propertyName, "normedMouseTravel") == 0)
        readInt(&normedMouseTravel);
    else if (std::strcmp(propertyName, "displayTextAlignment") == 0)
        readInt(&alignment);
    else if (std::strcmp(propertyName, "displayTextVAlignment") == 0)
        readInt(&verticalAlignment);
    else if (std::strcmp(propertyName, "displayTextSize") == 0)
        readFloat(&size);
    else if (std::strcmp(propertyName, "displayTextVOffset") == 0)
        readFloat(&verticalOffset);
    // Runs after the chain because normedMouseTravel comes from the skin unchecked.
    limitSettings();
}
