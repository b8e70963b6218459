// The preset saver: copy and paste of presets, saving and its menus.
#include "QZ_View_PresetSaver.h"

#include "PresetListItem.h"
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
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Label.h"
#include "QZ_View_PresetLists.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"

#include <algorithm>
#include <cstring>

// The 26 by 12 here is also the size create() falls back to when it is given no bounds.
const ControlTypeInfo QZ_View_PresetSaver::typeInfo = {"PresetSaver", 26.0f, 12.0f, 0x1700, &QZ_View_PresetSaver::create,
                                                       nullptr, static_cast<std::int32_t>(sizeof(QZ_View_PresetSaver))};

namespace
{
constexpr std::int32_t kTextTypes[] = {k_complexText};
constexpr std::int32_t kIntegerTypes[] = {k_integer};
constexpr std::int32_t kLockTypes[] = {k_complex, k_complexLevels};
// These values index kSaverPorts and are what getParamInfo and setValue are called with, so the
// enum and the table must stay in the same order.
enum Port
{
    kPresetPort = 0,
    kFormatPort = 1,
    kLockPort = 2
};
// The third column is the length of the type list beside it. The lock port accepts either of two
// types, so adding one to kLockTypes means raising its 2 as well.
const QZ_PortDefinition kSaverPorts[] = {
    {0, "MPreset", 1, kTextTypes},
    {1, "Format", 1, kIntegerTypes},
    {2, "Lockable", 2, kLockTypes},
};
// The order has to match kBackground, kBorder and kText, which draw() uses as indexes into the
// colours.
constexpr QZ_SlotName kSaverColours[] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
constexpr QZ_SlotName kSaverGraphics[] = {"PresetSaverBackground", "PresetSaverForeGround"};
enum
{
    kBackground = 0,
    kBorder = 1,
    kText = 2
};
constexpr std::uint32_t kCheckable = 0x20000;
// Keeps a format parameter with a wide range from filling the menu: a range of 0 to 1000 lists
// only 0 to 255.
constexpr int kMaxFormatItems = 256;

// The process-wide preset clipboard.
struct PresetClipboard
{
    // Owned here: allocated with QZ_ALLOC in copy(), null until the first successful copy.
    char* text = nullptr;
    // Allocated bytes including the terminator, not the length of the text; it can be larger than
    // the latest copy needs.
    std::int32_t capacity = 0;
    char copiedName[QZ_View_PresetSaver::kClipboardNameSize] = {};
    // The preset folder of the list that was copied. canPaste() compares it with the folder of the
    // list that wants to paste.
    char copiedFolder[QZ_View_PresetSaver::kClipboardNameSize] = {};
    // Raised by the constructor and lowered by the destructor; at zero the clipboard text is
    // freed.
    std::int32_t savers = 0;
};
PresetClipboard clipboard;

int command(int n)
{
    // The command number sits in the upper 16 bits and the code 5 in the lower: command(3) is
    // 0x30005. handleMenuCommand() takes the two apart again and passes entries with another code
    // to the base class.
    return static_cast<int>((static_cast<std::uint32_t>(n) << 16) | 5u);
}
} // namespace

QZ_ViewControl* QZ_View_PresetSaver::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan becomes null through the cast, which is why most methods
    // test viewMan before using it.
    return new QZ_View_PresetSaver(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 26, 12});
}

QZ_View_PresetSaver::QZ_View_PresetSaver(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_PresetSaver::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "PresetSaver %d", static_cast<int>(objectId));
    setName(label);
    init(0, 3, kSaverPorts, 0, nullptr, 5, kSaverColours, 2, kSaverGraphics, false);
    ++clipboard.savers;
}

QZ_View_PresetSaver::~QZ_View_PresetSaver()
{
    // The preset list must not tell a saver that is gone.
    if (auto* list = dynamic_cast<QZ_View_PresetSelector*>(QZ_Lookup::controlNamed(viewMan, "_ModulePresets")))
        if (list->getLinkedSaver() == this)
            list->setLinkedSaver(nullptr);
    // With two savers alive, the first to go brings the count to 1 and leaves the text for the
    // other; only the second frees it.
    if (--clipboard.savers <= 0)
    {
        clipboard.savers = 0;
        if (clipboard.text)
        {
            QZ_FREE(clipboard.text);
            clipboard.text = nullptr;
            clipboard.capacity = 0;
            clipboard.copiedName[0] = 0;
            clipboard.copiedFolder[0] = 0;
        }
    }
}

// The pointer is borrowed. It stops being valid when a larger copy replaces the buffer or the last
// saver goes.
const char* QZ_View_PresetSaver::getClipboardText()
{
    return clipboard.text;
}
std::int32_t QZ_View_PresetSaver::getClipboardCapacity()
{
    return clipboard.capacity;
}
const char* QZ_View_PresetSaver::getCopiedName()
{
    return clipboard.copiedName;
}
const char* QZ_View_PresetSaver::getCopiedFolderName()
{
    return clipboard.copiedFolder;
}
std::int32_t QZ_View_PresetSaver::getLiveSaverCount()
{
    return clipboard.savers;
}

// The name of the connected parameter, or null without one. For tuning it differs from listName,
// which then holds what addTuningLocation() returned.
const char* QZ_View_PresetSaver::longNameOfList()
{
    const QZ_ParameterInfo* p = getParamInfo(kPresetPort);
    return p ? p->name : nullptr;
}

void QZ_View_PresetSaver::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The pane is not owned, so the pointer must be dropped here; retargetBrowser(),
    // writeProperties() and buildEditMenu() would otherwise use a deleted control.
    if (type == QZ_GuiMessage::kControlDeleted && sender && sender == clientPane)
        clientPane = nullptr;
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- ports ------------------------------------------------------------------------------------------------------

void QZ_View_PresetSaver::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (port == kPresetPort && parameter && core)
    {
        // Only the pointer is kept, so the name has to live as long as this saver uses the list.
        listName = parameter->name;
        if (std::strcmp(parameter->name, "Tuning") == 0)
        {
            listName = core->addTuningLocation(parameter);
            const QZ_ModuleRecord* module = core->getModuleInfo(parameter->moduleIndex);
            // sizeof does not evaluate its operand, so this is fine with a null module. The extra
            // zeroed byte leaves room for a terminator after a short name that fills its field.
            char moduleName[sizeof module->shortName + 1] = {};
            if (module)
                QZ_STD::Strncpy(moduleName, module->shortName, sizeof moduleName);
            if (QZ_ParameterInfo* table = core->findParameter(moduleName, "MTunT"))
            {
                // The nested call has another port number, so it skips this whole block and goes
                // straight to the base class.
                connectParameterPort(kLockPort, table);
                connectParameter("Lockable", moduleName, "MTunT", nullptr);
            }
            else
                QZ_STD::trace("NO TUNINGTBALE FOUND - %s", moduleName);
        }
        else
            core->addPresetLocation(parameter->name, 2);
    }
    // Comes last so that listName is already set when the base class handles the connection.
    QZ_ViewControl::connectParameterPort(port, parameter);
}

// The float pointer is only a carrier: the preset port delivers a block of characters through it,
// the format port a single number.
void QZ_View_PresetSaver::setParameterValue(int port, float* value)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (port == kPresetPort && value)
    {
        // The core's block may fill all its bytes: at most 63 characters are read.
        const char* text = reinterpret_cast<const char*>(value);
        const std::size_t length = strnlen(text, kShownTextSize - 1);
        std::memcpy(shownText, text, length);
        shownText[length] = 0;
        invalidate();
    }
    else if (port == kFormatPort && value)
    {
        // The cast drops the fraction, and the core's view state then follows the port.
        formatIndex = static_cast<std::int32_t>(*value);
        if (core)
            core->setViewState(formatIndex);
    }
    QZ_ViewControl::setParameterValue(port, value);
}

int QZ_View_PresetSaver::getPresetKind()
{
    // Tuning is recognised by the parameter's name, because listName has been replaced for it.
    // Without a preset parameter, or when the list is "Presets", the answer is the whole patch.
    const QZ_ParameterInfo* p = getParamInfo(kPresetPort);
    if (!p || (listName && std::strcmp(listName, "Presets") == 0))
        return 0;
    return std::strcmp(p->name, "Tuning") == 0 ? 2 : 1;
}

// --- the preset clipboard ----------------------------------------------------------------------------------------

void QZ_View_PresetSaver::copy()
{
    QZ_STD::trace("void QZ_View_PresetSaver::copy()");
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    int size = 0;
    // The returned block belongs to this method and is freed on both the failing and the normal
    // path.
    char* text = core ? core->getStateInfo(listName, &size) : nullptr;
    // On failure the clipboard keeps its previous contents, so an earlier copy can still be
    // pasted.
    if (!text || size < 0)
    {
        QZ_STD::trace("WARNING! no state to copy for %s", listName ? listName : "(null)");
        if (text)
            QZ_FREE(text);
        return;
    }
    // The buffer only grows. After a state of 500 bytes the capacity is 501; a following one of
    // 200 bytes reuses it and ends at text[200]. The old contents are about to be overwritten, so
    // they are not carried over.
    if (clipboard.capacity < size + 1)
    {
        if (clipboard.text)
            QZ_FREE(clipboard.text);
        clipboard.text = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(size) + 1));
        clipboard.capacity = size + 1;
    }
    std::memcpy(clipboard.text, text, static_cast<std::size_t>(size));
    clipboard.text[size] = 0;
    QZ_FREE(text);
    QZ_STD::Strncpy(clipboard.copiedName, shownText, kClipboardNameSize);
    // The folder is remembered rather than the list, so two lists that share a preset folder can
    // exchange settings.
    if (listName)
    {
        QZ_STD::Strncpy(clipboard.copiedFolder, QZ_View_PresetLists::modulePresetFolderName(listName),
                        kClipboardNameSize);
        QZ_STD::trace("%s is %s", listName, clipboard.copiedFolder);
    }
    else
        QZ_STD::trace("can't copy NULL for ModuleName");
}

bool QZ_View_PresetSaver::canPaste()
{
    if (!listName)
    {
        QZ_STD::trace("ModuleName = NULL");
        return false;
    }
    char folder[kClipboardNameSize];
    // Cut to the same 64 bytes as copiedFolder. Comparing the full name instead would reject a
    // long folder name that was shortened when copied.
    QZ_STD::Strncpy(folder, QZ_View_PresetLists::modulePresetFolderName(listName), kClipboardNameSize);
    if (clipboard.text && std::strcmp(folder, clipboard.copiedFolder) == 0)
    {
        QZ_STD::trace("can paste!");
        return true;
    }
    QZ_STD::trace("%s is not %s", folder, clipboard.copiedFolder);
    return false;
}

void QZ_View_PresetSaver::paste()
{
    // canPaste() also guarantees that the clipboard text and listName are not null, which the
    // lines below depend on.
    if (!canPaste() || !viewMan)
        return;
    QZ_View_Interface* core = viewMan->getViewInterface();
    // Added before the state is replaced; an undo object made afterwards could only see the pasted
    // state.
    viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", nullptr));
    if (core)
        // The text and its terminator only: a larger buffer holds an older copy after them.
        core->setStateInfo(clipboard.text, static_cast<int>(std::strlen(clipboard.text)) + 1, listName, nullptr);
    char name[kClipboardNameSize];
    // setValue() takes a pointer to non-const data, so it gets a local 64-byte copy and the
    // clipboard itself stays out of reach.
    QZ_STD::Strncpy(name, clipboard.copiedName, kClipboardNameSize);
    if (getParamInfo(kPresetPort))
        setValue(kPresetPort, reinterpret_cast<float*>(name));
    if (core)
        core->refreshAllParameters();
}

// --- menus ------------------------------------------------------------------------------------------------------------

void QZ_View_PresetSaver::showFormatMenu(const QZ_Point& point)
{
    // The caller must have checked viewMan and the format port: both are used here without a test.
    QZ_View_Interface* core = viewMan->getViewInterface();
    const QZ_ParameterInfo* format = getParamInfo(kFormatPort);
    const int menu = viewMan->beginMenu(this, point, 0);
    const int current = core ? core->getViewState() : 0;
    const int minimum = static_cast<int>(format->minValue);
    // The limit is applied while the values are still floats, so a very large maximum is cut down
    // before the conversion to int.
    const int maximum = static_cast<int>(std::min(format->maxValue, format->minValue + float(kMaxFormatItems - 1)));
    // v is the parameter value and n the command number. With a minimum of 1, value 3 gets command
    // 22, and handleMenuCommand() turns it back with 22 - 20 + 1 = 3.
    for (int v = minimum, n = kFirstFormat; v <= maximum; ++v, ++n)
    {
        char text[32] = {};
        const float value = static_cast<float>(v);
        if (core)
            core->getParameterValueString(format->ParamID, &value, text);
        text[sizeof text - 1] = 0;
        // The text is marked as owned because the buffer is local to one pass of the loop and is
        // gone before runMenu() shows the menu.
        viewMan->addMenuItem(menu, command(n), text, 0,
                             QZ_MenuFlags::kOwnedText | kCheckable | (v == current ? QZ_MenuFlags::kChecked : 0u),
                             nullptr);
    }
    if (QZ_ViewControl* tags = QZ_Lookup::controlNamed(viewMan, "TagPane"))
    {
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        // Only the entry that changes something is offered: close while the pane is visible, tag
        // while it is hidden.
        if (tags->isVisible())
            viewMan->addMenuItem(menu, command(kHideTags), "close Tags", 0, 0, nullptr);
        else
            viewMan->addMenuItem(menu, command(kShowTags), "Tag this patch", 0, 0, nullptr);
    }
    viewMan->runMenu();
}

void QZ_View_PresetSaver::showListMenu(const QZ_Point& point)
{
    QZ_View_Interface* core = viewMan->getViewInterface();
    const int menu = viewMan->beginMenu(this, point, 0);
    viewMan->addMenuItem(menu, command(kCopy), "copy", 0, 0, nullptr);
    if (canPaste())
        viewMan->addMenuItem(menu, command(kPaste), "paste", 0, 0, nullptr);
    // Tuning lists get no save entry.
    if (getPresetKind() != 2)
    {
        char text[64];
        QZ_STD::snprintf(text, sizeof text, "save %s settings", longNameOfList() ? longNameOfList() : "");
        viewMan->addMenuItem(menu, command(kSaveDialog), text, 0, QZ_MenuFlags::kOwnedText, nullptr);
    }
    // The entries share one command number; the preset is told apart by the item passed as the
    // entry's target, which handleMenuCommand() reads back.
    if (PresetListItem* item = core ? core->getFirstPresetItem(listName) : nullptr)
    {
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        for (; item; item = item->getNext(false))
            viewMan->addMenuItem(menu, command(kLoadPreset), item->getName(), 0, 0, item);
    }
    // With a lock parameter connected, buildContextMenu() adds its entries to this same menu.
    // Those that do not carry code 5 end up in the base class.
    if (getParamInfo(kLockPort))
    {
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        buildContextMenu(menu);
    }
    viewMan->runMenu();
}

bool QZ_View_PresetSaver::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    // The reverse of command(): 0x30005 gives code 5 and n 3. The unsigned cast keeps the shift
    // from dragging a sign bit along.
    const int code = entry->value & 0xFFFF;
    const int n = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    if (menuValue == kEditMenuKind)
    {
        if (code != 16)
            return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
        // A code 16 entry of the edit menu carries the chosen control as its target. It is kept
        // without ownership until receiveMessage() hears of its deletion.
        clientPane = static_cast<QZ_ViewControl*>(entry->target);
        QZ_STD::trace("adding clientPane to %s\n", name);
        QZ_STD::trace("done adding clientPane to %s\n", name);
        invalidate();
        return true;
    }
    if (menuValue != 0 || code != 5)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    QZ_View_Interface* core = viewMan->getViewInterface();
    switch (n)
    {
    case kSaveDialog:
        if (const char* longName = longNameOfList())
            viewMan->showSavePresetDialog(longName);
        return true;
    case kLoadPreset:
        if (entry->target)
        {
            auto* item = static_cast<PresetListItem*>(entry->target);
            char loaded[kShownTextSize];
            // The name is copied before loadPreset(), so it no longer depends on the item
            // afterwards, and setValue() needs a writable block anyway.
            QZ_STD::Strncpy(loaded, item->getName(), kShownTextSize);
            viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", nullptr));
            if (core)
                core->loadPreset(item, listName, false);
            if (getParamInfo(kPresetPort))
                setValue(kPresetPort, reinterpret_cast<float*>(loaded));
        }
        return true;
    case kCopy: copy(); return true;
    case kPaste: paste(); return true;
    case kShowTags:
    case kHideTags:
        // Looked up again at the time of the choice instead of being remembered from when the menu
        // was built.
        if (QZ_ViewControl* tags = QZ_Lookup::controlNamed(viewMan, "TagPane"))
            tags->setVisible(n == kShowTags, 0xFFFFFFFFu, false);
        return true;
    default: break;
    }
    // Numbers from 20 up are formats. The unused ones from 7 to 19 fall through to the base class.
    if (n >= kFirstFormat)
    {
        int k = n - kFirstFormat;
        QZ_STD::trace("menuCommand_FirstFormat -> %d", k);
        if (const QZ_ParameterInfo* format = getParamInfo(kFormatPort))
        {
            // k is a position counted from zero up to here; adding the minimum makes it a
            // parameter value. Position 2 with a minimum of 1 is value 3.
            k += static_cast<int>(format->minValue);
            float value = static_cast<float>(k);
            setValue(kFormatPort, &value);
            QZ_STD::trace("menuCommand_FirstFormat ParameterValueSet -> %f", static_cast<double>(value));
        }
        // Told directly, so the view state also changes when no format parameter is connected.
        if (core)
            core->setViewState(k);
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

int QZ_View_PresetSaver::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    // Standalone, this method begins and runs its own menu with the control's name on top.
    // Otherwise it only adds entries to the menu its caller has begun and will run.
    if (standalone)
    {
        viewMan->beginMenu(this, point, kEditMenuKind);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // Always passed false, so that the base class adds to the current menu and leaves running it
    // to the code below.
    QZ_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int panes = viewMan->addSubMenu(0, "Attach Pane", 0);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListVisibleControls, panes, clientPane);
    if (standalone)
        return viewMan->runMenu() ? 1 : 0;
    return 1;
}

// --- the press -------------------------------------------------------------------------------------------------------

bool QZ_View_PresetSaver::retargetBrowser()
{
    // The folder tree is the one required part of the browser. Without it mouseDown() falls back
    // to the list menu; the preset list and the type label are optional.
    auto* folders = dynamic_cast<QZ_View_PresetManager*>(QZ_Lookup::controlNamed(viewMan, "_PresetFolders"));
    if (!folders)
        return false;
    // For tuning the parameter name is just "Tuning", so the name from addTuningLocation() is used
    // to identify the list.
    const char* target = getPresetKind() == 2 ? listName : longNameOfList();
    folders->setListName(target);
    folders->invalidate();
    bool alreadyLinked = false;
    if (auto* list = dynamic_cast<QZ_View_PresetSelector*>(QZ_Lookup::controlNamed(viewMan, "_ModulePresets")))
    {
        // Has to be read before setLinkedSaver() below, after which the answer would always be
        // yes.
        alreadyLinked = list->getLinkedSaver() == this;
        list->setListName(target);
        list->setLinkedSaver(this);
        list->invalidate();
    }
    if (auto* type = dynamic_cast<QZ_View_Label*>(QZ_Lookup::controlNamed(viewMan, "_PresetType")))
        type->setText(target);
    // A hidden pane is opened. A visible one is closed only if the browser was already showing
    // this saver's list, so a second click closes it, while a click on another saver switches the
    // list and leaves the pane open.
    if (clientPane)
    {
        if (!clientPane->isVisible())
            clientPane->setVisible(true, 0xFFFFFFFFu, false);
        else if (alreadyLinked)
            clientPane->setVisible(false, 0xFFFFFFFFu, false);
    }
    return true;
}

bool QZ_View_PresetSaver::mouseDown(const QZ_Point& point, int modifiers)
{
    if (!viewMan)
        return false;
    QZ_View_Interface* core = viewMan->getViewInterface();
    const bool contextClick = (modifiers & QZ_Platform::kModifierContext) != 0;
    // Without a preset parameter the button stands for the whole patch: a context click brings the
    // format menu, alt saves at once, and any other click opens the save dialog.
    if (!getParamInfo(kPresetPort))
    {
        // The format port is connected on the first context click that needs it. If the parameter
        // is not found, the click goes on to the alt and dialog branches.
        if (contextClick && !getParamInfo(kFormatPort) && core)
            if (QZ_ParameterInfo* format = core->findParameter("PCore", "PForm"))
                connectParameterPort(kFormatPort, format);
        if (contextClick && getParamInfo(kFormatPort))
            showFormatMenu(point);
        else if ((modifiers & QZ_Platform::kModifierAlt) && core)
        {
            // The current preset saved again under its name, without a question.
            char presetName[128] = {};
            const char* current = core->getCurrentPresetName(listName);
            // Copied into a local buffer, with an empty name for null, so savePreset() does not
            // work on the core's own string.
            QZ_STD::Strncpy(presetName, current ? current : "", sizeof presetName);
            core->savePreset(presetName, listName, true, false);
            // The step comes after the save, so the preset is stored before another one is
            // selected. Control is tested first and wins when shift is held too.
            if (modifiers & QZ_Platform::kModifierControl)
                core->goPrevPreset(listName);
            else if (modifiers & QZ_Platform::kModifierShift)
                core->goNextPreset(listName);
        }
        else
            viewMan->showSavePresetDialog(nullptr);
        return false;
    }
    // A context click short-circuits the test, so the browser stays as it is and the list menu
    // opens.
    if (!contextClick && retargetBrowser())
        return false;
    showListMenu(point);
    return false;
}

// --- drawing and skin lines ------------------------------------------------------------------------------------------

void QZ_View_PresetSaver::draw(QZ_Context* context)
{
    if (!context)
        return;
    // The order is the layering: graphic at the bottom, fill and frame over it, text on top.
    if (graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (colours)
        QZ_drawFillAndFrame(context, bounds, colours[kBackground], colours[kBorder]);
    // A button for the whole patch has no preset parameter and so shows no text.
    if (colours && colours[kText] && getParamInfo(kPresetPort))
    {
        context->setFontSize(textSize);
        context->setPaint(colours[kText]);
        // Only the top edge moves, the height stays: with the default offset of -2, bounds
        // starting at y 10 put the text box at 8.
        QZ_Rect r{bounds.x, bounds.y + textVOffset, bounds.w, bounds.h};
        context->drawText(shownText[0] ? shownText : "none", &r, textAlignment, textVAlignment);
    }
}

void QZ_View_PresetSaver::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    // The pane is saved by name, which setProperty() uses to find it again, so renaming the
    // control breaks the link in skins already written.
    if (file && clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name, clientPane->getName());
}

void QZ_View_PresetSaver::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    // The name is resolved at once, so the pane must already exist when this property is read.
    if (propertyName && std::strcmp(propertyName, "clientpane") == 0)
        clientPane = QZ_Lookup::controlNamed(viewMan, value ? value : "");
}
