// The on/off button: drawing, toggling on press and release, menus and skin properties.
#include "QZ_View_Button.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlLookup.h"
#include "QZ_ControlPort.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstring>

// Draws an on/off button and turns clicks into values on its parameter port. A press normally
// toggles between onValue and minimum, while a group member writes its onValue into its master,
// and isOn() derives the drawn state from the client pane, the master or the button's own value,
// in that order. Values arriving through setParameterValue() are announced to the group and shown
// or hidden in the client pane. Push buttons and panes rely on timer(), which ends a short press
// and notices a pane that was closed elsewhere. Menu entries pack a command into the low 16 bits
// and an argument into the high 16 bits, which handleMenuCommand() takes apart again.
const ControlTypeInfo QZ_View_Button::typeInfo = {"Button On-Off", 26.0f, 12.0f, 0x1700, &QZ_View_Button::create,
                                                  nullptr, static_cast<std::int32_t>(sizeof(QZ_View_Button))};

namespace
{
constexpr std::int32_t kIntegerTypes[] = {k_integer};
// Port 0 carries the value. Port 1 is optional: a click writes the new value to it as well when a
// parameter is connected there.
const QZ_PortDefinition kButtonPorts[] = {{0, "Button Value", 1, kIntegerTypes}, {1, "Mirror Value", 1, kIntegerTypes}};
// The order here must match the colour indices below, because draw() finds each colour by
// position; the same holds for the graphics.
constexpr QZ_SlotName kButtonColours[] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
constexpr QZ_SlotName kButtonGraphics[] = {"ButtonBackground", "ButtonForeGround", "ButtonONGraphic",
                                           "ButtonOFFGraphic"};
enum
{
    kBackground = 0,
    kBorder = 1,
    kText = 2,
    kBackgroundHilite = 3,
    kTextHilite = 4
};
enum
{
    kGraphicBackground = 0,
    kGraphicForeground = 1,
    kGraphicOn = 2,
    kGraphicOff = 3
};
constexpr std::uint32_t kCheckable = 0x20000;
// The checkable bit 0x20000 with the tick bit 0x40000 added, so a ticked entry stays checkable.
constexpr std::uint32_t kCheckedItem = 0x60000;
constexpr std::uint32_t kWebAction = QZ_FourCC("_web");
constexpr std::uint32_t kLinkAction = QZ_FourCC("_lnk");

// The web-links menu: item text, the high 16 bits of its command, the link (null: none).
struct WebLink
{
    const char* text;
    int number;
    const char* link;
};
// An entry with a null link needs its own case in runWebLink(), otherwise choosing it does
// nothing. The number travels in the high half of the menu command, so it has to fit 16 bits.
constexpr WebLink kWebLinks[] = {
    {"zelquorin.invalid", 616, nullptr},
    {"user guide", 621, nullptr},
    {"support forum", 617, "https://forum.zelquorin.invalid/"},
    {"zavo on Twitter", 618, "https://twitter.invalid/zavo"},
    {"zavo on Facebook", 619, "https://facebook.invalid/zavo"},
    {"zavo on Youtube", 620, "https://youtube.invalid/zavo"},
};
} // namespace

QZ_ViewControl* QZ_View_Button::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a view manager gives a null owner, which is why the methods here test
    // viewMan before using it. Null bounds fall back to the default size given in typeInfo.
    return new QZ_View_Button(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 26, 12});
}

QZ_View_Button::QZ_View_Button(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Button::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Button %d", static_cast<int>(objectId));
    setName(label);
    // The counts 2, 5 and 4 are the lengths of the port, colour and graphic tables above and must
    // change with them.
    init(0, 2, kButtonPorts, 0, nullptr, 5, kButtonColours, 4, kButtonGraphics, false);
}

QZ_View_Button::~QZ_View_Button()
{
    // The timer is stopped before the members go. Only the name table is freed here; the client
    // pane and the master are plain references that this button does not delete.
    setTimer(false);
    delete[] valueNames;
}

void QZ_View_Button::setAction(std::uint32_t code, const char* text)
{
    // Both states get the same text because an action button has no lasting on state to show. For
    // the '_lnk' action this text is also the argument handed to the command, see mouseDown().
    QZ_STD::Strncpy(onText, text ? text : "", kTextCapacity);
    QZ_STD::Strncpy(offText, text ? text : "", kTextCapacity);
    pushOnly = 1;
    actionId = code;
}

void QZ_View_Button::setClientPane(QZ_ViewControl* pane)
{
    clientPane = pane;
    if (pane)
    {
        pane->invalidate();
        // The timer is needed to notice that the pane was closed by something other than this
        // button. Passing null leaves paneShown as it was, so if it was set, the next tick finds
        // no pane and resets the value to 0.
        setTimer(true);
        paneShown = true;
    }
    invalidate();
}

void QZ_View_Button::updateClientPane()
{
    if (!clientPane)
        return;
    clientPane->invalidate();
    if (value != 0.0f)
    {
        clientPane->setVisible(true, 0xFFFFFFFFu, false);
        // A pane with an overlay level is registered twice in a row, first with false and then
        // with true, each time it is shown. Panes at level 0 skip this.
        if (clientPane->getOverlayLevel() != 0 && viewMan)
        {
            viewMan->registerOverlay(clientPane, false, 0);
            viewMan->registerOverlay(clientPane, true, 0);
        }
    }
    else
        clientPane->setVisible(false, 0xFFFFFFFFu, false);
}

// --- parameters and messages ----------------------------------------------------------------------------

void QZ_View_Button::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    if (port == 0 && p)
    {
        minimum = p->minValue;
        maximum = p->maxValue;
        // The "generic" converter needs no name table, so an existing table is left alone in that
        // case. A port without a converter counts as not generic and gets a table.
        QZ_ControlPort* first = getPort(0);
        const bool generic = first && first->ValueToString && std::strcmp(first->ValueToString->getName(), "generic") == 0;
        if (!generic)
        {
            delete[] valueNames;
            valueNames = nullptr;
            valueNameCount = 0;
            // Both ends of the range count: a parameter from 0 to 3 gives 3 - 0 + 1 = 4 names. The
            // old table is already released and its count zeroed, so a count of 0 or less leaves a
            // consistent empty state.
            const std::int64_t count = static_cast<std::int64_t>(maximum - minimum) + 1;
            if (count > 0)
            {
                valueNameCount = static_cast<std::int32_t>(count);
                valueNames = new char[static_cast<std::size_t>(count)][32]();
                QZ_Lookup::nameValues(viewMan, *p, minimum, valueNames, valueNameCount);
            }
        }
    }
    else if (port == 1)
    {
        // The mirror port shares the converter object of port 0 by pointer, so both show values
        // the same way. It copies what port 0 has at this moment and does not follow a later
        // change.
        if (QZ_ControlPort* mirror = getPort(1))
            if (QZ_ControlPort* first = getPort(0))
                mirror->ValueToString = first->ValueToString;
    }
    QZ_ViewControl::connectParameterPort(port, p);
}

void QZ_View_Button::setParameterValue(int port, float* newValue)
{
    if (port != 0)
        return;
    // A null pointer keeps the current value, but the base class, the group and the pane are still
    // brought up to date.
    if (newValue)
        value = *newValue;
    QZ_ViewControl::setParameterValue(port, newValue);
    // Members accept this message only from the button they hold as master. The value travels as
    // an int, so fractions are cut off.
    if (master_)
        sendMessage(0, QZ_GuiMessage::kMasterValue, static_cast<int>(value), nullptr);
    updateClientPane();
}

void QZ_View_Button::receiveMessage(QZ_Object* sender, int type, int messageValue, void* data)
{
    if (type == QZ_GuiMessage::kMasterValue)
    {
        // A message from a different group's master is dropped. Either way the message ends here
        // and does not reach the base class.
        if (sender && sender == master)
        {
            value = static_cast<float>(messageValue);
            invalidate();
        }
        return;
    }
    // The pane is brought in line with the value once the view is initialized, provided port 0 has
    // a parameter.
    if (type == QZ_GuiMessage::kViewInitialized && getParamInfo(0))
        updateClientPane();
    if (type == QZ_GuiMessage::kControlDeleted && sender)
    {
        // A control deleted in the editor: forget it.
        if (sender == clientPane)
            clientPane = nullptr;
        // Without this, isOn() and mouseDown() would go on using a deleted master. The message
        // still goes on to the base class afterwards.
        if (sender == master)
            master = nullptr;
    }
    QZ_ViewControl::receiveMessage(sender, type, messageValue, data);
}

// --- mouse and timer --------------------------------------------------------------------------------------------

void QZ_View_Button::publishInfoLine()
{
    QZ_ControlPort* port = getPort(0);
    // A port that has a converter but no name table has no text to publish, so the info line is
    // left untouched.
    if (port && port->ValueToString && !valueNames)
    {
        QZ_STD::trace("still nothing here! %s", name);
        return;
    }
    QZ_ParameterInfo* p = getParamInfo(0);
    if (!p || !viewMan)
        return;
    QZ_ViewInfoLine* line = QZ_Lookup::headInfoLine(viewMan, *p);
    if (!line)
        return;
    line->text[0] = 0;
    if (valueNames)
    {
        // Values from outside the range have no name.
        const float k = std::floor(value - p->minValue);
        if (k >= 0.0f && k < static_cast<float>(valueNameCount))
            QZ_STD::Strncpy(line->text, valueNames[static_cast<int>(k)], static_cast<int>(sizeof line->text));
        else
            QZ_STD::snprintf(line->text, sizeof line->text, "%d", static_cast<int>(value));
    }
    viewMan->setInfoLineVisible(0, true);
}

bool QZ_View_Button::mouseDown(const QZ_Point& point, int modifiers)
{
    // A context click opens the menu and leaves the value alone. It needs a parameter on port 0,
    // since the menu concerns that parameter.
    if ((modifiers & QZ_Platform::kModifierContext) && getParamInfo(0) && viewMan)
    {
        const int m = viewMan->beginMenu(this, point, 0);
        buildContextMenu(m);
        return viewMan->runMenu();
    }
    if (master_)
        sendMessage(0, QZ_GuiMessage::kMasterValue, static_cast<int>(onValue), nullptr);
    // A group member changes the master's parameter, not its own value. With members standing for
    // 1, 2 and 3, clicking the second sets the master to 2, and isOn() then finds the match in
    // that member alone. Returning false means the press is not held, so no release follows from
    // mouseDoubleClick().
    if (master)
    {
        master->sendMessage(0, QZ_GuiMessage::kMasterValue, static_cast<int>(onValue), nullptr);
        float chosen = onValue;
        master->setValue(0, &chosen);
        master->publishInfoLine();
        invalidate();
        return false;
    }

    // A client-pane button is drawn by its pane's visibility: a click toggles what it shows,
    // so a pane opened elsewhere closes at the first click.
    if (clientPane)
        value = clientPane->isVisible() ? 1.0f : 0.0f;
    // Anything other than the on value switches to on: with minimum 0 and on value 5, a value of 3
    // goes to 5, and 5 goes to 0.
    float next = value != onValue ? onValue : minimum;
    if (getParamInfo(1))
        setValue(1, &next);
    setValue(0, &next);
    publishInfoLine();

    // The value is read back from the pane after the parameter was written, so button and pane
    // agree whatever happened in between. The update then confirms the visibility the pane already
    // has.
    if (clientPane)
    {
        value = clientPane->isVisible() ? 1.0f : 0.0f;
        updateClientPane();
    }
    // The web menu and link actions return before the push countdown is set, so they start no
    // timed press.
    if (actionId == kWebAction)
    {
        showWebLinksMenu(point);
        return false;
    }
    if (actionId == kLinkAction)
    {
        if (viewMan)
            viewMan->executeCommand(kLinkAction, onText);
        return false;
    }
    if (actionId != 0 && viewMan)
        viewMan->executeCommand(actionId, nullptr);
    if (!pushOnly)
    {
        // The timer watches for the pane being closed elsewhere; without a pane a toggling button
        // has no use for it.
        if (clientPane)
            setTimer(true);
        return false;
    }
    QZ_STD::trace("QZ_View_Button::mouseDown PushOnly");
    // A positive count means the button is held, a negative one that the mouse is already up and
    // the remaining ticks are still owed.
    pushCountdown = kPushTicks;
    setTimer(true);
    return true;
}

void QZ_View_Button::release()
{
    // Off is the parameter's minimum, which need not be 0.
    float off = minimum;
    setValue(0, &off);
}

void QZ_View_Button::mouseUp(const QZ_Point& /*point*/)
{
    if (!pushOnly)
        return;
    // Releasing early flips the sign so that timer() finishes the press. Pressed at 3 and let go
    // after one tick, the count goes from 2 to -2, and two more ticks switch the button off, three
    // in all. Once the count has reached 0 the release happens at once.
    if (pushCountdown > 0)
        pushCountdown = -pushCountdown;
    else
        release();
}

void QZ_View_Button::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    const bool taken = mouseDown(point, modifiers);
    // A double click stands for a complete press and release. The count goes from 3 to -3, so a
    // push button stays on for its three ticks and then drops back.
    if (taken && pushOnly)
        mouseUp(point);
}

void QZ_View_Button::timer()
{
    // Counting down to 0 while held does not release; that waits for mouseUp(). Counting up to 0
    // after an early mouseUp() does.
    if (pushCountdown > 0)
        --pushCountdown;
    else if (pushCountdown < 0 && ++pushCountdown == 0)
        release();
    // paneShown makes this reset happen once per showing. Without it, each tick would force the
    // value to 0 and redraw while the pane is hidden. Only the shown value changes here; the
    // parameter is not written.
    if (paneShown && (!clientPane || !clientPane->isVisible()))
    {
        QZ_STD::trace("resetting button state because client pane is null / not visible");
        value = 0.0f;
        invalidate();
        paneShown = false;
    }
}

// --- web links -------------------------------------------------------------------------------------------------

void QZ_View_Button::showWebLinksMenu(const QZ_Point& point)
{
    if (!viewMan)
        return;
    const int m = viewMan->beginMenu(this, point, 0);
    // The link number goes into the high half and command 5 into the low half: 617 becomes (617 <<
    // 16) | 5, and handleMenuCommand() recovers 617 for runWebLink().
    for (const WebLink& link : kWebLinks)
        viewMan->addMenuItem(m, (link.number << 16) | 5, link.text, 0, 0, nullptr);
    viewMan->runMenu();
}

void QZ_View_Button::runWebLink(int which)
{
    if (!viewMan)
        return;
    switch (which)
    {
    case 616:
        // A button whose name begins with "http" supplies its own name as the argument; otherwise
        // the command gets null.
        viewMan->executeCommand(kWebAction, std::strncmp(name, "http", 4) == 0 ? name : nullptr);
        return;
    case 621:
    {
        QZ_Directory support;
        const QZ_ProcessDescription& description = viewMan->getProcessDescription();
        // The folder is shown only when getFolder() returns 0 and a view interface exists;
        // otherwise the choice has no effect.
        if (getFolder(support, kFolderSupportToo, kFolderOptionShared, description.vendor, description.productName) == 0)
            if (QZ_View_Interface* core = viewMan->getViewInterface())
                core->revealFile(&support);
        return;
    }
    default:
        // Unknown numbers and entries without a link fall through the loop without running
        // anything.
        for (const WebLink& link : kWebLinks)
            if (link.number == which && link.link)
                viewMan->executeCommand(kWebAction, link.link);
        return;
    }
}

// --- menus ---------------------------------------------------------------------------------------------------------

int QZ_View_Button::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // Argument 100 marks this entry. The action entries added below share command 5, and
    // handleMenuCommand() treats arguments under 100 as actions.
    viewMan->addMenuItem(0, (100 << 16) | 5, "Push Only", 0, pushOnly ? kCheckedItem : kCheckable, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int panes = viewMan->addSubMenu(0, "Attach Pane", 0);
    // The submenu's id goes out as the message value, and the current pane goes along as data.
    // Entries chosen from it are expected back as command 16 with argument 0.
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListVisibleControls, panes, clientPane);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addPresetNavigationItems(0, (1 << 16) | 5);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int formats = viewMan->addSubMenu(0, "Value To String", 0);
    QZ_View_ControlsRegistrar* registrar =
        QZ_View_ControlsRegistrar::exists() ? QZ_View_ControlsRegistrar::getRegistrar() : nullptr;
    QZ_ControlPort* port = getPort(0);
    // Opening the menu can change the port: one without a converter receives the generic one here,
    // so an entry can be ticked as current.
    if (port && !port->ValueToString && registrar)
        port->ValueToString = registrar->getValueToStringObject("generic");
    for (QZ_Tree* node = registrar ? registrar->getValueToStrings() : nullptr; node; node = node->getNext())
    {
        auto* format = dynamic_cast<QZ_ValueToStringObject*>(node);
        if (!format)
            continue;
        // Converters are compared by name, not by address.
        const bool current =
            port && port->ValueToString && std::strcmp(port->ValueToString->getName(), format->getName()) == 0;
        // Argument 1 tells these entries from the pane entries, which use the same command 16 with
        // argument 0.
        viewMan->addMenuItem(formats, (1 << 16) | 16, format->getName(), 0, current ? kCheckedItem : kCheckable,
                             format);
    }
    return runEditMenu(standalone);
}

bool QZ_View_Button::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 is reported as handled without doing anything.
    if (index == 0)
        return true;
    if (!entry)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int code = entry->value & 0xFFFF;
    // The cast to unsigned keeps the shift from carrying a sign into the result when the top bit
    // is set.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    if (menuValue == kEditMenuKind && code == 5)
    {
        if (high < 100)
        {
            // The entry's target must be a command item here. An entry without a target keeps the
            // present action.
            if (const auto* command = static_cast<const QZ_CommandItem*>(entry->target))
                actionId = static_cast<std::uint32_t>(command->code);
        }
        else if (high == 100)
            pushOnly = pushOnly ? 0 : 1;
        invalidate();
        // The base class also sees the command, but its answer is ignored because the button has
        // already handled it.
        QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
        return true;
    }
    if (menuValue == kEditMenuKind && code == 16)
    {
        if (high == 0)
            setClientPane(static_cast<QZ_ViewControl*>(entry->target));
        else if (QZ_ControlPort* port = getPort(0))
            port->ValueToString = static_cast<QZ_ValueToStringObject*>(entry->target);
        invalidate();
        return true;
    }
    if (menuValue == 0 && code == 5)
    {
        runWebLink(high);
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- drawing -----------------------------------------------------------------------------------------------------------

bool QZ_View_Button::isOn() const
{
    // With a pane the visibility decides, so the button is right even when the pane was opened
    // elsewhere. A group member compares the master's value with its own on value, and the
    // comparison is exact.
    float shown = value;
    if (clientPane)
        shown = clientPane->isVisible() ? 1.0f : 0.0f;
    else if (master)
        shown = master->value;
    return shown == onValue;
}

void QZ_View_Button::draw(QZ_Context* context)
{
    if (!context)
        return;
    // This catches a pane opened by something else, so that timer() can later see it close.
    if (clientPane && clientPane->isVisible())
        paneShown = true;
    const bool on = isOn();
    if (graphics)
    {
        if (QZ_Graphic* g = graphics[kGraphicBackground])
            g->draw(context, bounds, 1.0f);
        // The foreground graphic is drawn in both states, with 1 for on and 0 for off, while the
        // two graphics after it each appear in one state.
        if (QZ_Graphic* g = graphics[kGraphicForeground])
            g->draw(context, bounds, on ? 1.0f : 0.0f);
        if (QZ_Graphic* g = graphics[kGraphicOn]; g && on)
            g->draw(context, bounds, 1.0f);
        if (QZ_Graphic* g = graphics[kGraphicOff]; g && !on)
            g->draw(context, bounds, 1.0f);
    }
    if (!colours)
        return;
    if (colours[kBackground])
    {
        // The highlight colour replaces the normal one while on. If it is missing, the normal
        // colour serves both states; if the normal one is missing, no background is filled at all.
        context->setPaint(on && colours[kBackgroundHilite] ? colours[kBackgroundHilite] : colours[kBackground]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (colours[kBorder])
    {
        context->setPaint(colours[kBorder]);
        // Moving in by half a unit keeps a line of width 1 inside the bounds. For x = 10 and w =
        // 26 the frame runs from 10.5 to 35.5, so the stroke covers 10 to 11 and 35 to 36.
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 1.0f);
    }
    if (colours[kText])
    {
        context->setFontSize(textSize);
        context->setPaint(on && colours[kTextHilite] ? colours[kTextHilite] : colours[kText]);
        QZ_Rect r{bounds.x, bounds.y + textOffset, bounds.w, bounds.h};
        context->drawText(on ? onText : offText, &r, alignment, verticalAlignment);
    }
}

// --- cloning and skin lines ----------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_Button::clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy)
{
    QZ_ViewControl* copy = QZ_ViewControl::clone(siblings, newParent, dx, dy);
    // Copying a master yields a member of its group, not a second master. A copy of an ordinary
    // button is left as the base class made it.
    if (auto* button = dynamic_cast<QZ_View_Button*>(copy); button && master_)
    {
        button->master_ = false;
        button->master = this;
    }
    return copy;
}

void QZ_View_Button::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    if (!file)
        return;
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name, clientPane->getName());
    if (master)
        std::fprintf(file, "\nPROPERTY control='%s' name='master' id='1' value='%s'", name, master->getName());
    // Properties are written only when they differ from the default, so a missing line means the
    // default. The action code is written in hexadecimal, as setProperty() reads it.
    if (actionId != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='ActionID' id='1' value='%X'", name, actionId);
    if (pushOnly)
        std::fprintf(file, "\nPROPERTY control='%s' name='PushOnly' id='1' value='Yes'", name);
}

void QZ_View_Button::setProperty(const char* propertyName, int id, const char* text)
{
    QZ_ViewControl::setProperty(propertyName, id, text);
    if (!propertyName || !text)
        return;
    if (std::strcmp(propertyName, "clientpane") == 0)
    {
        setClientPane(QZ_Lookup::clientPaneNamed(viewMan, *this, text));
    }
    else if (std::strcmp(propertyName, "master") == 0)
    {
        // The master is looked up by name at once, so it must already exist when this line is
        // read. A missing control, one of another kind or the button itself leaves the button
        // without a master.
        auto* found = dynamic_cast<QZ_View_Button*>(QZ_Lookup::controlNamed(viewMan, text));
        if (!found || found == this)
        {
            QZ_STD::trace("WOOOPS... %s wants master %s, but it doesn't exist...", name, text);
            found = nullptr;
        }
        master = found;
    }
    else if (std::strcmp(propertyName, "ActionID") == 0)
    {
        unsigned code = 0;
        // Text that does not parse as hexadecimal keeps the previous action.
        if (QZ_STD::SScanf(text, "%X", &code) == 1)
            actionId = code;
    }
    else if (std::strcmp(propertyName, "PushOnly") == 0)
        pushOnly = std::strcmp(text, "Yes") == 0 ? 1 : 0;
}

int QZ_View_Button::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_ViewControl::getProperties(table);
    // A member's on value must be one its master can take, so the master's range limits it.
    // Without a master the range is 0 to 1.
    const float low = master ? master->minimum : 0.0f;
    const float high = master ? master->maximum : 1.0f;
    // The rows are appended after those of the base class, so the caller's table needs room for
    // two more. They point at the members themselves, so the button must outlive the use of the
    // table.
    table[n++] = {QZ_PropertyDescriptor::kBool, "isMaster", nullptr, &master_, 0.0f, 1.0f, 0.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "onValue", nullptr, &onValue, low, high, 1.0f, 1.0f, 0};
    return n;
}
