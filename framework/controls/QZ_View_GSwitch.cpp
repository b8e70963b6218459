// The size and look switch: drawing it and its menu of skins and sizes.
#include "QZ_View_GSwitch.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cstring>

// Shows a small box whose click opens a menu of skins, sizes and drawing options, and carries out
// the chosen entry. mouseDown has the view manager fill the menu; each chosen value comes back to
// handleMenuCommand with a command code in its low 16 bits and an argument above them. Skin and
// size choices go to the view manager and are also stored through the two ports, which the
// constructor connects to core parameters.
const ControlTypeInfo QZ_View_GSwitch::typeInfo = {"GSwitch", 16.0f, 16.0f, 0x1100, &QZ_View_GSwitch::create, nullptr,
                                                   static_cast<std::int32_t>(sizeof(QZ_View_GSwitch))};

namespace
{
constexpr std::int32_t kTextTypes[] = {k_complexText};
constexpr std::int32_t kIntegerTypes[] = {k_integer};
const QZ_PortDefinition kSwitchPorts[] = {{0, "File", 1, kTextTypes}, {1, "Scale", 1, kIntegerTypes}};
constexpr QZ_SlotName kSwitchColours[] = {"Background", "Border"};
constexpr QZ_SlotName kSwitchGraphics[] = {"GSwitchBackground"};
enum
{
    kPortFile = 0,
    kPortScale = 1
};
constexpr std::uint32_t kUnchecked = 0x20000;
// The core reads a text parameter's whole block: the name goes in a zeroed buffer at least
// that large.
constexpr int kFileBlock = 256;
} // namespace

QZ_ViewControl* QZ_View_GSwitch::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_GSwitch(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 16, 16});
}

QZ_View_GSwitch::QZ_View_GSwitch(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_GSwitch::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "GSwitch %d", static_cast<int>(objectId));
    setName(label);
    init(0, 2, kSwitchPorts, 0, nullptr, 2, kSwitchColours, 1, kSwitchGraphics, false);
    // This follows init, which receives the port definitions. Without an owner or a core the ports
    // are left unconnected.
    if (QZ_View_Interface* core = owner ? owner->getViewInterface() : nullptr)
    {
        connectParameterPort(kPortFile, core->findParameter("PCore", "GFile"));
        connectParameterPort(kPortScale, core->findParameter("PCore", "GScale"));
    }
}

QZ_View_GSwitch::~QZ_View_GSwitch() = default;

bool QZ_View_GSwitch::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    if (!viewMan)
        return false;
    QZ_ViewMan* v = viewMan;
    const int menu = v->beginMenu(this, point, 0);
    // "make default" and its separators appear only when there are skins to choose from.
    if (v->addSkinMenuItems(menu) > 0)
    {
        v->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        v->addMenuItem(menu, (QZ_ViewMan::kMakeDefaultSkin << 16) | QZ_ViewMan::kSkinCommand, "make default", 0,
                       kUnchecked, nullptr);
        v->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    }
    v->addScaleMenuItems(menu);
    v->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    v->addLookMenuItems(menu);
    return v->runMenu();
}

bool QZ_View_GSwitch::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int code = entry->value & 0xFFFF;
    // The unsigned cast makes the argument 0 to 65535, even when the top bit is set.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    if (menuValue == kEditMenuKind)
    {
        // These two edit menu entries are reported as handled but change nothing here.
        if ((code == 5 && high == 1) || code == 16)
            return true;
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    }
    if (menuValue != 0)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    switch (code)
    {
    case QZ_ViewMan::kSkinCommand:
    {
        viewMan->chooseSkin(high, false);
        // "make default" shares the skin command but names no skin, so no script is looked up and
        // the File port keeps its text.
        const QZ_ScriptEntry* script = high != QZ_ViewMan::kMakeDefaultSkin ? viewMan->getScriptEntry(high) : nullptr;
        if (script && getParamInfo(kPortFile))
        {
            char file[kFileBlock] = {};
            // The limit is the size of the source field, so the copy does not read past themeName.
            QZ_STD::Strncpy(file, script->themeName, static_cast<int>(sizeof script->themeName));
            // setValue takes a float pointer whatever the port's type; for this text port it is
            // the address of the characters.
            setValue(kPortFile, reinterpret_cast<float*>(file));
        }
        return true;
    }
    case QZ_ViewMan::kScaleCommand:
    {
        if (high < 1 || high > QZ_ViewMan::kNumScales)
            return false;
        // The stored size is the item number less 4, so item 1 becomes -3 and item 4 becomes 0.
        float stored = static_cast<float>(high - 4);
        setValue(kPortScale, &stored);
        return viewMan->chooseScaleItem(high, false);
    }
    case QZ_ViewMan::kAntialiasingCommand: viewMan->toggleTextAntialiasing(); return true;
    case QZ_ViewMan::kGammaCommand: viewMan->setGraphicsGamma(high); return true;
    default: return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    }
}

void QZ_View_GSwitch::draw(QZ_Context* context)
{
    if (!context)
        return;
    // Both tables and their entries can be null; a missing one just leaves its layer out.
    if (graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (!colours)
        return;
    if (colours[0])
    {
        context->setPaint(colours[0]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (colours[1])
    {
        context->setPaint(colours[1]);
        // The half unit inset keeps the one unit stroke inside the box: at 16 by 16 the line runs
        // from 0.5 to 15.5 and covers 0 to 16.
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 1.0f);
    }
}
