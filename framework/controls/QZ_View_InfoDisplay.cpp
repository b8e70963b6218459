// The status line: drawing the info lines and idle text, its menus and port bindings.
#include "QZ_View_InfoDisplay.h"

#include "PresetListItem.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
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
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shows a status line that switches between the latest info line and an idle text, and opens menus
// for presets, modes, MIDI learning and channel layout. receiveMessage selects a line and starts
// showCountdown; timer runs it down and polls the mode; draw picks drawInfo or drawIdle from it.
// setVisible binds the ports, and connectParameterPort builds the name tables that the menus and
// the idle text read. Menu values are packed as argument and code in mouseDown's helpers and taken
// apart again in handleMenuCommand.
const ControlTypeInfo QZ_View_InfoDisplay::typeInfo = {"InfoDisplay", 200.0f, 24.0f, 0, &QZ_View_InfoDisplay::create,
                                                       nullptr,
                                                       static_cast<std::int32_t>(sizeof(QZ_View_InfoDisplay))};

// The position in this table is the value stored in "ChLay", so the order must stay: choosing
// "mono" sets 6.
const char* const QZ_View_InfoDisplay::kChannelLayoutNames[kNumChannelLayouts] = {
    "auto/surround", "multichannel", "stereo 1+2",      "stereo 3+4",    "stereo 5+6",
    "stereo 7+8",    "mono",         "stereo-surround", "mono-surround",
};
// Here too the position is the parameter value, this time of "SurrO": "dry c + lfe" sets 2.
const char* const QZ_View_InfoDisplay::kSurroundOptionNames[kNumSurroundOptions] = {"all channels", "no lfe",
                                                                                    "dry c + lfe"};

namespace
{
constexpr std::int32_t kIntegerTypes[] = {k_integer};
// The numbers are the positions in kInfoPorts, and the constructor passes the same count of four
// to init.
enum Port
{
    kModePort = 0,
    kLearnModePort = 1,
    kLearnTypePort = 2,
    kPagesPort = 3
};
const QZ_PortDefinition kInfoPorts[] = {
    {0, "integer", 1, kIntegerTypes},
    {1, "MIDILearnMode", 1, kIntegerTypes},
    {2, "MIDILearnType", 1, kIntegerTypes},
    {3, "Display PAGES", 1, kIntegerTypes},
};
constexpr QZ_SlotName kInfoColours[] = {"Background", "Border", "Text"};
constexpr QZ_SlotName kInfoGraphics[] = {"Background"};
enum
{
    kBackgroundColour = 0,
    kBorderColour = 1,
    kTextColour = 2
};
constexpr std::uint32_t kCheckable = 0x20000;
constexpr std::uint32_t kInfoDisplayFlag = 0x800000;
// Names and modes are offered for at most this many values.
constexpr int kMaxNames = 1024;

std::uint32_t marked(bool on)
{
    return kCheckable | (on ? QZ_MenuFlags::kChecked : 0u);
}

int command(int argument, int code)
{
    // The argument goes above the 16 bits of the code, so command(1, 5) is 65541. The code is not
    // masked and must fit in 16 bits; bits of the argument above 16 are lost.
    return static_cast<int>((static_cast<std::uint32_t>(argument) << 16) | static_cast<std::uint32_t>(code));
}
} // namespace

QZ_ViewControl* QZ_View_InfoDisplay::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_InfoDisplay(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 200, 24});
}

QZ_View_InfoDisplay::QZ_View_InfoDisplay(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_FontControl(owner, r)
{
    factory = &QZ_View_InfoDisplay::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "InfoDisplay %d", static_cast<int>(objectId));
    setName(label);
    init(kInfoDisplayFlag, 4, kInfoPorts, 0, nullptr, 3, kInfoColours, 1, kInfoGraphics, true);
    updateProductText();
}

QZ_View_InfoDisplay::~QZ_View_InfoDisplay()
{
    // The three tables belong to this control: rebuildNames allocates and replaces them, and they
    // end here. Deleting a null table does nothing.
    delete[] modeNames;
    delete[] learnModeNames;
    delete[] learnTypeNames;
}

void QZ_View_InfoDisplay::updateProductText()
{
    QZ_STD::Strncpy(productText, viewMan ? viewMan->getProcessDescription().name : "", kProductTextCapacity);
}

bool QZ_View_InfoDisplay::isPortBound(int port)
{
    // Callers check this before they follow the port's ParamInfo, which is null while nothing is
    // connected.
    QZ_ControlPort* p = port < numPorts ? getPort(port) : nullptr;
    return p && p->ParamInfo;
}

float QZ_View_InfoDisplay::liveValue(QZ_ParameterInfo* parameter)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const float* live = core && parameter ? core->getParameterValuePointer(parameter->ParamID) : nullptr;
    // A missing core, parameter or value reads as 0, so callers can't tell it from a real 0.
    return live ? *live : 0.0f;
}

void QZ_View_InfoDisplay::updateModeValue()
{
    // A hidden or unbound display keeps its last mode.
    if (!visible || !isPortBound(kModePort))
        return;
    currentMode = static_cast<std::int32_t>(liveValue(getPort(kModePort)->ParamInfo));
}

// --- connecting ----------------------------------------------------------------------------------------

void QZ_View_InfoDisplay::rebuildNames(Name*& table, std::int32_t& count, QZ_ParameterInfo* parameter,
                                       bool modeTexts)
{
    // The old table goes first and the count is set to 0, so the early returns below leave an
    // empty table and not names of the previous parameter.
    delete[] table;
    table = nullptr;
    count = 0;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    // The negated test also turns away a range that contains NaN.
    if (!core || !(parameter->maxValue >= parameter->minValue))
        return;
    const int minimum = static_cast<int>(parameter->minValue);
    const int maximum = static_cast<int>(parameter->maxValue);
    // The count is worked out in 64 bits because maximum - minimum + 1 can overflow an int. A
    // range of 0 to 127 gives 128 names.
    const int n = static_cast<int>(std::min<std::int64_t>(std::int64_t(maximum) - minimum + 1, kMaxNames));
    if (n <= 0)
        return;
    table = new Name[static_cast<std::size_t>(n)]();
    count = n;
    for (int k = 0; k < n; ++k)
    {
        const float v = static_cast<float>(minimum + k);
        char text[32] = {};
        core->getParameterValueString(parameter->ParamID, &v, text);
        // The last byte is set to zero so that a text filling the whole buffer still ends.
        text[sizeof text - 1] = 0;
        // Mode names get a suffix, and the top of the range is marked as native. The blank before
        // "mode" matters: drawIdle cuts the name at its first blank after the first character.
        if (!modeTexts)
            QZ_STD::Strncpy(table[k], text, kNameSize);
        else
            QZ_STD::snprintf(table[k], kNameSize, minimum + k == maximum ? "%s mode (native)" : "%s mode", text);
    }
}

void QZ_View_InfoDisplay::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // The low byte of the type holds the kind. The tables are built here before the base class
    // connects the port, and a null parameter leaves them as they are.
    if (parameter && (parameter->type & 0xFF) == k_integer)
    {
        if (port == kModePort)
        {
            // This is the highest mode value, not the number of names. drawIdle shows a mode word
            // only below it, so with a range of 1 to 4 the modes 1 to 3 get a word and the native
            // mode 4 gets none.
            modeCount = static_cast<std::int32_t>(parameter->maxValue);
            rebuildNames(modeNames, numModeNames, parameter, true);
        }
        else if (port == kLearnModePort)
            rebuildNames(learnModeNames, numLearnModeNames, parameter, false);
        else if (port == kLearnTypePort)
            rebuildNames(learnTypeNames, numLearnTypeNames, parameter, false);
    }
    QZ_FontControl::connectParameterPort(port, parameter);
}

void QZ_View_InfoDisplay::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    QZ_FontControl::setVisible(on, layers, siblings);
    if (!on || !viewMan || !viewMan->getViewInterface())
        return;
    // Binding waits until the display is shown with a core at hand. Ports already bound are
    // skipped, so showing it again keeps the existing connections. An empty product name gives no
    // module to look in.
    const char* module = viewMan->getProcessDescription().productName;
    if (!isPortBound(kModePort) && module[0])
    {
        connectParameter("integer", module, "Vers", nullptr);
        QZ_STD::trace("Version Info is up!");
    }
    if (!isPortBound(kLearnModePort))
        connectParameter("MIDILearnMode", "PCore", "MidiL", nullptr);
    if (!isPortBound(kLearnTypePort))
        connectParameter("MIDILearnType", "PCore", "MidiT", nullptr);
    if (!isPortBound(kPagesPort))
        connectParameter("Display PAGES", "PCore", "PagesOn", nullptr);
}

// --- messages and timer ------------------------------------------------------------------------------------

void QZ_View_InfoDisplay::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kInfoLineChanged)
    {
        if ((holdOff == 0 || value == 1) && value >= 0 && value < 32 && (typeMask & (1 << value)))
        {
            infoLineIndex = value;
            showCountdown = kInfoTicks;
            invalidate();
        }
        // The next display has its own mask, so it gets the message even when this one ignored it.
        if (nextDisplay)
            nextDisplay->receiveMessage(sender, type, value, data);
        return;
    }
    if (type == QZ_GuiMessage::kPresetNameChanged)
    {
        // The sender's text may not outlive the message: the name is kept as a copy.
        QZ_STD::Strncpy(presetName, data ? static_cast<const char*>(data) : "", kPresetNameCapacity);
        // A null name clears the copy and brings the product text back in drawIdle.
        hasPresetName = data != nullptr;
        // Ending the countdown puts the idle text, and with it the new preset name, on show at the
        // next drawing.
        showCountdown = 0;
        invalidate();
        if (nextDisplay)
            nextDisplay->receiveMessage(sender, type, value, data);
        updateModeValue();
        // For this many ticks, info lines other than 1 can't cover the new name.
        holdOff = kHoldOffTicks;
        return;
    }
    // This message starts the same hold-off, but it still goes on to the base class.
    if (type == QZ_GuiMessage::kPresetChanged)
        holdOff = kHoldOffTicks;
    QZ_FontControl::receiveMessage(sender, type, value, data);
}

void QZ_View_InfoDisplay::timer()
{
    if (holdOff > 0)
        --holdOff;
    // The redraw is asked for on the one tick that reaches 0, when the idle text takes over.
    if (showCountdown > 0 && --showCountdown == 0)
        invalidate();
    // The counter has to fall below 0, so a poll comes every kPollTicks + 1 ticks unless a menu
    // choice shortens the wait.
    if (--pollCountdown < 0)
    {
        if (isPortBound(kModePort))
        {
            const std::int32_t before = currentMode;
            updateModeValue();
            if (currentMode != before)
                invalidate();
        }
        pollCountdown = kPollTicks;
    }
}

// --- drawing ---------------------------------------------------------------------------------------------------

void QZ_View_InfoDisplay::drawLine(QZ_Context* context, const char* text, float y, int hAlign, int vAlign)
{
    // The rectangle keeps the full height of the box though it starts at y, so it can reach past
    // the lower edge; the clip set in draw cuts it off.
    QZ_Rect r{bounds.x, y, bounds.w, bounds.h};
    context->drawText(text, &r, hAlign, vAlign);
}

float QZ_View_InfoDisplay::bigLineTop(int vAlign) const
{
    // A line hung from its top starts inside the box's border, as the box clips: an accented
    // capital reaches nearly the font's whole size above the baseline.
    const float top = bounds.y + bigOffset * bounds.h;
    // With bigOffset at -0.1 and a height of 24, the line would start 2.4 above the box; for
    // vAlign 0 it is moved to 1 below the box's top. Other alignments keep the offset.
    return vAlign == 0 ? std::max(top, bounds.y + 1.0f) : top;
}

void QZ_View_InfoDisplay::drawInfo(QZ_Context* context, const QZ_ViewInfoLine& line)
{
    const float top = bounds.y;
    const float h = bounds.h;
    const char* first = "";
    if (line.source)
    {
        if (infoLineIndex == 0)
            first = static_cast<const QZ_ModuleRecord*>(line.source)->longName;
        else
            first = static_cast<const QZ_GuiObject*>(line.source)->getName();
    }
    char firstText[32];
    QZ_STD::Strncpy(firstText, first, sizeof firstText);
    // The copies are one byte longer than the fields of the line, which leaves room for a
    // terminator when a field is full.
    char title[sizeof line.title + 1];
    QZ_STD::Strncpy(title, line.title, sizeof title);
    char value[sizeof line.text + 1];
    QZ_STD::Strncpy(value, line.text, sizeof value);

    drawLine(context, firstText, top + topOffset * h, 0, verticalAlignment);
    drawLine(context, title, top + bottomOffset * h, 0, verticalAlignment);
    // A short value is drawn large over the height of the box. A longer one uses the normal size
    // on the title's row, and the font size is put back because later text relies on it.
    if (static_cast<int>(std::strlen(value)) < kBigValueLimit)
    {
        context->setFontSize(bigFontScale * size);
        drawLine(context, value, bigLineTop(verticalAlignment), 2, verticalAlignment);
        context->setFontSize(size);
    }
    else
        drawLine(context, value, top + bottomOffset * h, 2, verticalAlignment);
}

void QZ_View_InfoDisplay::drawIdle(QZ_Context* context)
{
    const float top = bounds.y;
    const float h = bounds.h;
    QZ_Colour* text = colours ? colours[kTextColour] : nullptr;
    // getModeName is given a position in the table, so the parameter's minimum is taken off: mode
    // 3 with a minimum of 1 is name 2.
    if (modeCount > 0 && currentMode < modeCount)
        if (const char* modeName = getModeName(currentMode - (isPortBound(kModePort)
                                                                  ? static_cast<int>(getPort(kModePort)->ParamInfo->minValue)
                                                                  : 0)))
        {
            // The first word only, large and faint at the right.
            char word[kNameSize];
            QZ_STD::Strncpy(word, modeName, kNameSize);
            // The search starts at the second character, so a leading blank does not empty the
            // word. The test of the first character keeps word + 1 inside the text.
            if (word[0])
                if (char* blank = std::strchr(word + 1, ' '))
                    *blank = 0;
            context->setFontSize(bigFontScale * size);
            if (text)
                context->setColourRGBA(text->getRed(), text->getGreen(), text->getBlue(), text->getAlpha() * 0.1f);
            QZ_Rect r{bounds.x + 2.0f, bounds.y + 1.0f, bounds.w - 4.0f, bounds.h};
            context->drawText(word, &r, 2, verticalAlignment);
            context->setFontSize(size);
            // The faint paint must be undone here, because the preset name or product text is
            // drawn next with whatever paint is set.
            if (text)
                context->setPaint(text);
            else
                context->setColourHex(0x000000FFu);
        }
    // These two names stand for an initialised sound and are treated like no name: the product
    // text is drawn instead.
    if (hasPresetName && std::strcmp(presetName, "initialize") != 0 && std::strcmp(presetName, "-- INIT --") != 0)
    {
        const std::size_t length = std::strlen(presetName);
        int vAlign = 1;
        // Longer names get smaller type. With a bigFontScale of 3, up to 15 characters are drawn
        // at 3 times the size, 16 to 26 at 2 times and longer ones at 1.25 times. Only the largest
        // hangs from its top, the case bigLineTop holds inside the border.
        if (length > 26)
            context->setFontSize(1.25f * size);
        else if (length > 15)
            context->setFontSize(bigFontScale * size * 2.0f / 3.0f);
        else
        {
            context->setFontSize(bigFontScale * size);
            vAlign = 0;
        }
        drawLine(context, presetName, bigLineTop(vAlign), 1, vAlign);
        context->setFontSize(size);
        return;
    }
    drawLine(context, productText, top + topOffset * h, 0, verticalAlignment);
}

void QZ_View_InfoDisplay::draw(QZ_Context* context)
{
    if (!context)
        return;
    // This pairs with popClip at the end. A return added in between would leave the clip in force
    // for whatever is drawn next.
    context->pushClip();
    QZ_Rect clip = bounds;
    context->clipRect(&clip);
    if (graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (colours && colours[kBackgroundColour])
    {
        context->setPaint(colours[kBackgroundColour]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    applyFont(context);
    if (colours && colours[kBorderColour])
    {
        context->setPaint(colours[kBorderColour]);
        QZ_Rect r{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&r, 1.0f);
    }
    // The text paint is set after the fill and the border, which change the paint. drawInfo and
    // the product text use it as it stands.
    if (colours && colours[kTextColour])
        context->setPaint(colours[kTextColour]);
    else
        context->setColourHex(0x000000FFu);

    const QZ_ViewInfoLine* line = viewMan ? viewMan->getInfoLine(infoLineIndex) : nullptr;
    // While the countdown runs but the line is missing, neither text is drawn.
    if (showCountdown > 0 && line)
        drawInfo(context, *line);
    else if (showCountdown <= 0)
        drawIdle(context);
    context->popClip();
}

QZ_ViewControl* QZ_View_InfoDisplay::getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate)
{
    // With channel info on, the area that answers the mouse reaches kChannelHitMargin below the
    // box, and this control takes the point before the base class looks. Edit mode keeps the
    // normal area.
    if (!isInEditMode() && isVisible(true) && channelInfo && point.x >= bounds.x && point.x <= bounds.x + bounds.w &&
        point.y >= bounds.y && point.y <= bounds.y + bounds.h + kChannelHitMargin)
        return this;
    return QZ_FontControl::getControlInPoint(point, trace, candidate);
}

// --- the menu ----------------------------------------------------------------------------------------------------

void QZ_View_InfoDisplay::addMidiLearnItems(int menu, int modifiers)
{
    if (viewMan->hasMidiLearnPane())
        return;
    // The submenu needs a context click and both learn ports, since the items below follow their
    // ParamInfo without a further test.
    if (!((modifiers & QZ_Platform::kModifierContext) && isPortBound(kLearnModePort) && isPortBound(kLearnTypePort)))
    {
        QZ_STD::trace("( inModifiers & QZ_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 ].ParamInfo != NULL ) "
                      "false");
        return;
    }
    const int sub = viewMan->addSubMenu(menu, "MIDI Controllers", 0);
    // Each item carries the parameter value itself and the parameter as its target.
    // handleMenuCommand has no case for this command and leaves it to the base class.
    auto addValues = [&](int port, const Name* table, int count) {
        QZ_ParameterInfo* p = getPort(port)->ParamInfo;
        // The name at position k belongs to the value minimum + k.
        const int minimum = static_cast<int>(p->minValue);
        const int current = static_cast<int>(liveValue(p));
        for (int k = 0; k < count; ++k)
            viewMan->addMenuItem(sub, command(minimum + k, kCommandSetRecord), table[k], 0,
                                 marked(minimum + k == current), p);
        viewMan->addMenuItem(sub, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    };
    addValues(kLearnModePort, learnModeNames, numLearnModeNames);
    addValues(kLearnTypePort, learnTypeNames, numLearnTypeNames);
    if (QZ_ParameterInfo* pages = isPortBound(kPagesPort) ? getPort(kPagesPort)->ParamInfo : nullptr)
    {
        const int on = static_cast<int>(liveValue(pages));
        // The item carries the opposite of the present state: 0 when the pages are on, 1 when they
        // are off.
        viewMan->addMenuItem(sub, command(1 - on, kCommandSetRecord), "Show Midi pages", 0, marked(on == 1), pages);
    }
    viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
}

int QZ_View_InfoDisplay::addChannelItems(int menu)
{
    QZ_View_Interface* core = viewMan->getViewInterface();
    // Both parameters are looked up each time the menu opens, and a missing one leaves out its
    // group. The returned count covers the choices without the separators.
    QZ_ParameterInfo* layout = core ? core->findParameter("PCore", "ChLay") : nullptr;
    int added = 0;
    viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    if (layout)
    {
        const int current = static_cast<int>(liveValue(layout));
        for (int v = 0; v < kNumChannelLayouts; ++v, ++added)
            viewMan->addMenuItem(menu, command(kChannelArgument + v, kCommandOwn), kChannelLayoutNames[v], 0,
                                 marked(v == current), nullptr);
    }
    if (QZ_ParameterInfo* surround = core ? core->findParameter("PCore", "SurrO") : nullptr)
    {
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        const int current = static_cast<int>(liveValue(surround));
        for (int v = 0; v < kNumSurroundOptions; ++v, ++added)
            viewMan->addMenuItem(menu, command(kSurroundArgument + v, kCommandOwn), kSurroundOptionNames[v], 0,
                                 marked(v == current), nullptr);
    }
    return added;
}

int QZ_View_InfoDisplay::addModeItems(int menu, bool separator)
{
    if (separator)
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // The mode is read again first so that the check mark does not depend on the last poll.
    updateModeValue();
    // The mode port must be bound here; mouseDown tests it before the call.
    const int minimum = static_cast<int>(getPort(kModePort)->ParamInfo->minValue);
    // Unlike the learn items, these carry the position k and not the value. handleMenuCommand adds
    // the minimum back.
    for (int k = 0; k < numModeNames; ++k)
        viewMan->addMenuItem(menu, command(k, kCommandMode), modeNames[k], 0, marked(minimum + k == currentMode),
                             nullptr);
    return numModeNames;
}

bool QZ_View_InfoDisplay::mouseDown(const QZ_Point& point, int modifiers)
{
    if (isInEditMode() || !viewMan)
        return false;
    QZ_View_Interface* core = viewMan->getViewInterface();
    const bool contextClick = (modifiers & QZ_Platform::kModifierContext) != 0;
    // A context click with a bound mode port offers modes in place of presets, so the preset list
    // is not asked for.
    PresetListItem* first =
        core && !(contextClick && isPortBound(kModePort)) ? core->getFirstPresetItem(nullptr) : nullptr;
    QZ_STD::trace("PRESETS: %X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(first)));
    const int menu = viewMan->beginMenu(this, point, 0);
    const bool channels = channelInfo && contextClick;
    addMidiLearnItems(menu, modifiers);

    int added = 0;
    if (!channels && first)
    {
        char current[kPresetNameCapacity] = {};
        char suffix[32] = {};
        // A null name or suffix becomes empty text, which the comparisons below need.
        QZ_STD::Strncpy(current, core->getCurrentPresetName(nullptr) ? core->getCurrentPresetName(nullptr) : "",
                        sizeof current);
        QZ_STD::Strncpy(suffix, core->getCurrentSuffix(nullptr) ? core->getCurrentSuffix(nullptr) : "", sizeof suffix);
        std::uint8_t showJunk = 0;
        // The flag travels by address, so a receiver can set it. It stays 0, and junk stays
        // hidden, when nobody answers.
        sendMessage(0, QZ_GuiMessage::kJunkQuery, 0, &showJunk);
        PresetListItem* item = first;
        // The first item can itself be junk. getNext(true) steps through such items until one may
        // be shown.
        while (item && !showJunk && item->isJunk())
            item = item->getNext(true);
        for (; item; item = item->getNext(showJunk != 0), ++added)
        {
            // Name and extension must both match, or two presets of the same name would both be
            // marked.
            const bool isCurrent =
                std::strcmp(item->getName(), current) == 0 && std::strcmp(item->getExtension(), suffix) == 0;
            viewMan->addMenuItem(menu, command(kPresetArgument, kCommandOwn), item->getName(), 0, marked(isCurrent),
                                 item);
        }
    }
    if (channels)
        added += addChannelItems(menu);
    if (contextClick && isPortBound(kModePort))
        addModeItems(menu, added > 0);
    viewMan->runMenu();
    return false;
}

bool QZ_View_InfoDisplay::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
    const int code = entry->value & 0xFFFF;
    const int argument = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    QZ_View_Interface* core = viewMan->getViewInterface();
    if (menuValue == kEditMenuKind && code == kCommandOwn)
    {
        // Arguments below kChannelInfoArgument are bits of typeMask, and the exclusive or flips
        // them: choosing "edit info" turns a mask of 3 into 1.
        if (argument < kChannelInfoArgument)
            typeMask ^= argument;
        else if (argument == kChannelInfoArgument)
            channelInfo = !channelInfo;
        invalidate();
        return true;
    }
    if (menuValue == 0 && code == kCommandOwn)
    {
        if (argument == kPresetArgument && entry->target && core)
        {
            // The undo entry is made before the preset loads, because afterwards the old state is
            // gone.
            viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", nullptr));
            core->loadPreset(static_cast<PresetListItem*>(entry->target), nullptr, false);
        }
        else if (argument >= kChannelArgument && argument < kChannelArgument + 10 && core)
        {
            if (QZ_ParameterInfo* p = core->findParameter("PCore", "ChLay"))
            {
                // The distance from kChannelArgument is the position in kChannelLayoutNames. No
                // port of this control carries the parameter, so the value goes straight to the
                // core.
                const float v = static_cast<float>(argument - kChannelArgument);
                core->view_setParameter(p->ParamID, &v);
            }
        }
        else if (argument >= kSurroundArgument && argument < kSurroundArgument + 10 && core)
        {
            if (QZ_ParameterInfo* p = core->findParameter("PCore", "SurrO"))
            {
                const float v = static_cast<float>(argument - kSurroundArgument);
                core->view_setParameter(p->ParamID, &v);
            }
        }
        return true;
    }
    if (menuValue == 0 && code == kCommandMode)
    {
        float v = static_cast<float>(argument);
        // The item holds a position in the name table: 2 with a minimum of 1 sets mode 3.
        if (isPortBound(kModePort))
            v += getPort(kModePort)->ParamInfo->minValue;
        setValue(kModePort, &v);
        // The next poll is brought forward to at most 11 ticks away, so the display soon picks up
        // the mode the core really took.
        pollCountdown = std::min(pollCountdown, 10);
        return true;
    }
    return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
}

int QZ_View_InfoDisplay::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginFontEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // The three values hold the arguments 1, 2 and 100 above the code 5. The first two are the
    // same bits that marked tests in typeMask.
    viewMan->addMenuItem(0, 65541, "parameter info", 0, marked(typeMask & 1), nullptr);
    viewMan->addMenuItem(0, 131077, "edit info", 0, marked(typeMask & 2), nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, 6553605, "channel info", 0, marked(channelInfo != 0), nullptr);
    return runEditMenu(standalone);
}

// --- skin settings -------------------------------------------------------------------------------------------

void QZ_View_InfoDisplay::writeProperties(std::FILE* file)
{
    QZ_FontControl::writeProperties(file);
    if (!file)
        return;
    // The mask is written in hexadecimal and must be, as setProperty reads it with %X: a mask of
    // 16 is stored as 10.
    std::fprintf(file, "\nPROPERTY control='%s' name='infodisplaytype' id='0' value='%X'", name,
                 static_cast<unsigned>(typeMask));
    // The line is written only when channel info is on. That fits setProperty, which switches it
    // on whatever the value says.
    if (channelInfo)
        std::fprintf(file, "\nPROPERTY control='%s' name='channel' id='0' value='YES'", name);
}

void QZ_View_InfoDisplay::setProperty(const char* propertyName, int id, const char* value)
{
    if (propertyName && std::strcmp(propertyName, "infodisplaytype") == 0)
    {
        unsigned mask = 0;
        // The mask changes only when a number was read; bad or missing text keeps the old one.
        if (value && QZ_STD::SScanf(value, "%X", &mask) == 1)
            typeMask = static_cast<std::int32_t>(mask);
        return;
    }
    if (propertyName && std::strcmp(propertyName, "channel") == 0)
    {
        channelInfo = 1;
        return;
    }
    QZ_FontControl::setProperty(propertyName, id, value);
}

int QZ_View_InfoDisplay::getProperties(QZ_PropertyDescriptor* table)
{
    // The base class fills the table first and these four entries follow, so the caller's table
    // must have room for both. The entries point at members of this control and hold only as long
    // as it lives.
    int n = QZ_FontControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kFloat, "bigFontScale", nullptr, &bigFontScale, 1.0f, 5.0f, 3.0f, 0.1f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "topOffset", nullptr, &topOffset, -1.0f, 1.0f, 0.05f, 0.01f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "bottomOffset", nullptr, &bottomOffset, -1.0f, 1.0f, 0.52f, 0.01f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "bigOffset", nullptr, &bigOffset, -1.0f, 1.0f, -0.1f, 0.01f, 0};
    return n;
}
