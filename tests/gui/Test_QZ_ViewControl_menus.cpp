// View control menus: the edit menu, layer masks, sizing, creating controls and locking.
#include "ControlDoubles.h"
#include "GuiTestControls.h"
#include "TestSupport.h"

#include "QZ_MenuItem.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_View_EditMenus.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
// Layer mask given to addControl so a control sits on the full set of layers. The constant after
// it is the menu kind under which handleMenuCommand takes the editing commands; the assign,
// parameter lock and wheel commands further down use kind 0.
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;
constexpr int kEditMenu = 0x7fffffff;

// The entries of the menu table as "menu:text" lines (separators as "menu:-").
std::vector<std::string> entries(const QZ_ViewMan& viewMan, int menu = -1)
{
    // Collects the bare texts in table order, with a null text as an empty string. The default
    // menu of -1 turns the filter off and lists every menu together, while 0 selects the top-level
    // entries.
    std::vector<std::string> out;
    // Menu items count from 1, so the loop includes the count itself.
    for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = viewMan.getMenuItem(i);
        // The low byte of the flags is the number of the menu an entry belongs to; higher bits
        // carry properties such as the 0x40000 mark. Flags of 0x40003 would mean a marked entry in
        // menu 3.
        const int owner = static_cast<int>(item->flags & 0xFF);
        if (menu >= 0 && owner != menu)
            continue;
        out.push_back(std::string(item->text ? item->text : ""));
    }
    return out;
}

// Searches all menus at once and returns the first exact match, so a text that occurs in several
// submenus yields the earliest entry. Returns null if nothing matches; entries without text are
// skipped.
const QZ_MenuItem* findEntry(const QZ_ViewMan& viewMan, const char* text)
{
    for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
        if (const QZ_MenuItem* item = viewMan.getMenuItem(i); item->text && std::strcmp(item->text, text) == 0)
            return item;
    return nullptr;
}

// The number of the submenu an entry with this text opens.
int submenuOf(const QZ_ViewMan& viewMan, const char* text)
{
    // A submenu entry keeps the number of the menu it opens in its value. The result is -1 both
    // for a missing entry and for one that opens no submenu. Check it before passing it to
    // entries(), where -1 means no filter.
    const QZ_MenuItem* item = findEntry(viewMan, text);
    return item && (item->flags & QZ_MenuFlags::kSubMenu) ? item->value : -1;
}

// Sends one made-up menu entry straight to the control, without building a menu first. The result
// is the handler's own and doesn't say whether anything changed: size to fit returns false
// although it resizes the control.
bool choose(QZ_ViewControl* c, int menuKind, int value, void* target = nullptr, std::uint32_t flags = 0)
{
    // The entry and the point live only for this call. The item index passed below is 1 because
    // index 0 runs no command.
    QZ_MenuItem entry{"entry", flags, value, target, 0};
    QZ_Point point{0, 0};
    return c->handleMenuCommand(&point, menuKind, 1, &entry);
}

// Each row holds the port index, the name, the number of allowed types and the type list. The
// indexes match the positions, since the tests connect parameters by port number.
inline const QZ_PortDefinition kThreePorts[] = {
    {0, "one", 3, GuiTest::kNumberTypes},
    {1, "two", 3, GuiTest::kNumberTypes},
    {2, "three", 3, GuiTest::kNumberTypes},
};

// A view manager whose skin editor can be switched on without a skin.
class EditViewMan : public DrawViewMan
{
public:
    using DrawViewMan::DrawViewMan;
    // Replaces the inherited switch with a plain assignment to the flag, so whatever the tests
    // expect of edit mode depends on that flag alone.
    void setEditMode(bool on) override { editMode = on; }
};

// An editor with a control of three number ports.
struct MenuEditor
{
    // The member order matters: the view manager takes the address of the fake, and the root comes
    // from the view manager. Destruction runs in reverse, so the fake outlives the manager that
    // points to it.
    FakeViewInterface fake;
    EditViewMan viewMan{&fake};
    ProbeControl* root = viewMan.makeRoot(600, 400);
    ProbeControl* control = nullptr;

    MenuEditor()
    {
        // The bounds are the starting values that the size to fit test expects back after undo.
        // The three ports start unconnected; tests that need parameters connect them.
        control = new ProbeControl(&viewMan, QZ_Rect{100, 100, 100, 100}, "ctl");
        control->init(0, 3, kThreePorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
        root->addControl(control, kAll, false);
    }
    void addModules(int count)
    {
        // Gives each module a single parameter, and all of them are called "P". Call this before
        // taking parameter pointers, because adding parameters can move the fake's records.
        for (int m = 0; m < count; ++m)
            fake.addParameter(("M" + std::to_string(m)).c_str(), "P", 0.0f, k_float);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewControlMenusSuite)

// --- the edit menu --------------------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(editMenu_manyModulesShowOneModuleAtATime, boost::unit_test::data::make({40, 30}), modules)
{
    // The parameters and edit mode must be in place before the menu is built, as the menu is a
    // snapshot of them.
    MenuEditor e;
    e.addModules(modules);
    e.viewMan.setEditMode(true);
    // The edit module is static state shared by all controls, so it survives from one test to the
    // next. Setting it here makes the result independent of the test order.
    QZ_ViewControl::setEditModule(modules + 5); // outside: back to the first module
    e.control->buildEditMenu(QZ_Point{0, 0}, true);
    const int parameters = submenuOf(e.viewMan, "Parameters");
    BOOST_REQUIRE(parameters > 0);
    // The expected switch-over: modules times the three ports, compared with 100. 40 modules give
    // 120 and show one module at a time; 30 give 90 and show them all.
    const bool oneModule = modules * 3 > 100;
    BOOST_TEST((findEntry(e.viewMan, "Module: M0") != nullptr) == oneModule);
    BOOST_TEST((submenuOf(e.viewMan, "Select Module") > 0) == oneModule);
    // In the one-module form this submenu holds the parameters themselves, otherwise it holds one
    // entry per module.
    const int portMenu = submenuOf(e.viewMan, "one");
    if (oneModule)
    {
        BOOST_TEST(entries(e.viewMan, portMenu) == std::vector<std::string>{"P"});
        BOOST_TEST(QZ_ViewControl::getEditModule() == 0);
    }
    else
    {
        // One submenu per module, each holding that module's parameter.
        BOOST_TEST(entries(e.viewMan, portMenu).size() == static_cast<std::size_t>(modules));
        // Module submenus are numbered consecutively right after the port's own menu, so module 7
        // is found at portMenu + 1 + 7. As every parameter is named "P", this proves one entry is
        // there but not which module it came from.
        BOOST_TEST(entries(e.viewMan, portMenu + 1 + 7) == std::vector<std::string>{"P"});
    }
}

BOOST_AUTO_TEST_CASE(editMenu_listsTheEditorEntriesOnlyInEditMode)
{
    // Outside edit mode the menu consists of one entry, the control's name. The second build on
    // the same control shows that the flag alone brings in the rest.
    MenuEditor e;
    e.control->buildEditMenu(QZ_Point{0, 0}, true);
    BOOST_TEST(entries(e.viewMan) == std::vector<std::string>{"ctl"});
    e.viewMan.setEditMode(true);
    e.control->buildEditMenu(QZ_Point{0, 0}, true);
    for (const char* text : {"Parameters", "LayerMask", "Layer 1", "Layer 32", "all layers", "bring to front",
                             "send to back", "locked", "Rename Control"})
        BOOST_TEST(findEntry(e.viewMan, text) != nullptr, text);
    // The fixture gives the control no children and adds no graphic to the manager, and neither of
    // these entries is offered.
    BOOST_TEST(findEntry(e.viewMan, "Select Children") == nullptr);
    BOOST_TEST(findEntry(e.viewMan, "size to fit") == nullptr);
}

// One layer command: the mask before it, the zero-based layer index sent with it and the mask
// expected afterwards.
struct LayerRow
{
    std::uint32_t mask;
    int index;
    std::uint32_t result;
};
// Boost.Test prints the sample of a data test case, so the row type needs a stream operator to
// compile.
std::ostream& operator<<(std::ostream& s, const LayerRow& r)
{
    // The hex setting covers both numbers, so index 30 appears as 1e in a test report.
    return s << std::hex << r.mask << " " << r.index;
}
// Layer names count from 1 and indexes from 0. Clearing the only bit of 0x4 would leave 0, so that
// mask is kept. Index 30 gives 0x1 | 0x40000000 = 0x40000001. Indexes 31 and 32 both end at the 31
// low bits, with bit 31 clear.
const LayerRow kLayerRows[] = {
    {0xFFFFFFFFu, 2, 0xFFFFFFFBu}, // "Layer 3" clears bit 2
    {0xFFFFFFFBu, 2, 0xFFFFFFFFu}, // and sets it again
    {0x4u, 2, 0x4u},               // the last layer stays
    {0x1u, 30, 0x40000001u},
    {0x1u, 31, 0x7FFFFFFFu}, // "Layer 32" and "all layers"
    {0x1u, 32, 0x7FFFFFFFu},
};

BOOST_DATA_TEST_CASE(layerMaskCommand_togglesABitAndKeepsOneLayer, kLayerRows, row)
{
    MenuEditor e;
    e.control->setLayerMask(row.mask);
    // Command 15 sits in the low half of the value and the layer index in the high half, so index
    // 2 is sent as 0x2000F.
    BOOST_TEST(choose(e.control, kEditMenu, (row.index << 16) | 15));
    BOOST_TEST(e.control->getLayerMask() == row.result);
}

BOOST_AUTO_TEST_CASE(sizeToFit_takesTheGraphicsSizeAsOneUndoStep)
{
    MenuEditor e;
    // The size differs from the control's in both directions, so a width or height left unchanged
    // would show. The graphic travels in the entry's target pointer.
    auto* graphic = new TestGraphic(&e.viewMan, "face", 64, 32);
    e.viewMan.addGraphic(graphic);
    // The command returns false even though it takes effect; the bounds on the next line are the
    // proof. Only width and height change, the position stays at 100, 100.
    BOOST_TEST(!choose(e.control, kEditMenu, 21, graphic));
    BOOST_TEST(RecordingContext::rectText(&e.control->getBounds()) == "100 100 64 32");
    // No undo group may remain open after the command, or later changes would join this step. A
    // single undo then has to restore both dimensions.
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
    e.viewMan.undo();
    BOOST_TEST(RecordingContext::rectText(&e.control->getBounds()) == "100 100 100 100");
}

BOOST_AUTO_TEST_CASE(createControlCommand_placesTheTypeAtTheClickPointWithItsLabel)
{
    GuiTest::Editor editor;
    auto* pane = new GuiTest::Pane(&editor.viewMan, QZ_Rect{50, 50, 300, 300});
    editor.root->addControl(pane, kAll, false);
    // The target carries the type description of the control to create. The field is a plain void
    // pointer, hence the const_cast.
    QZ_MenuItem entry{"Knob", 0, 1, const_cast<ControlTypeInfo*>(&GuiTest::Knob::typeInfo), 0};
    QZ_Point point{120, 130};
    BOOST_TEST(pane->handleMenuCommand(&point, kEditMenu, 1, &entry));
    // The pane starts empty, so its first child must be the new control. The cast also checks the
    // type, and the require stops the test before a null pointer is used.
    auto* knob = dynamic_cast<GuiTest::Knob*>(pane->getFirstChild());
    BOOST_REQUIRE(knob);
    // The click point is taken over unchanged as the position: the pane's own origin of 50, 50 is
    // neither added nor subtracted.
    BOOST_TEST(RecordingContext::rectText(&knob->getBounds()) == "120 130 28 28");
    BOOST_TEST(knob->isInEditMode());
    BOOST_TEST(knob->getLabelText() != nullptr);
}

BOOST_AUTO_TEST_CASE(lockCommand_togglesTheLockedBit)
{
    MenuEditor e;
    // Command 11 flips the bit rather than setting it, so the same entry sent twice leads back to
    // the unlocked state.
    BOOST_TEST(choose(e.control, kEditMenu, 11));
    BOOST_TEST((e.control->getState() & QZ_ControlState::kLocked) != 0u);
    BOOST_TEST(choose(e.control, kEditMenu, 11));
    BOOST_TEST((e.control->getState() & QZ_ControlState::kLocked) == 0u);
}

BOOST_AUTO_TEST_CASE(stackingCommands_moveTheControlAmongItsSiblings)
{
    MenuEditor e;
    // Added second, so it starts behind the fixture's control in the child list. The first child
    // is the one drawn first, which puts it at the back.
    auto* other = new ProbeControl(&e.viewMan, QZ_Rect{0, 0, 10, 10}, "other");
    e.root->addControl(other, kAll, false);
    BOOST_TEST(choose(e.control, kEditMenu, 12)); // bring to front: drawn last
    BOOST_TEST(e.root->getFirstChild() == other);
    // The same command 12 with 1 in the high half, (1 << 16) | 12, reverses the direction.
    BOOST_TEST(choose(e.control, kEditMenu, 0x1000c)); // send to back: drawn first
    BOOST_TEST(e.root->getFirstChild() == e.control);
}

BOOST_AUTO_TEST_CASE(handleMenuCommand_unknownKindsAndIndexZero)
{
    MenuEditor e;
    QZ_MenuItem entry{"x", 0, 11, nullptr, 0};
    QZ_Point point{0, 0};
    // Index 0 counts as handled but runs nothing: the entry holds the lock command 11, and the
    // locked bit stays clear. An unknown menu kind or an unknown command number returns false
    // instead.
    BOOST_TEST(e.control->handleMenuCommand(&point, kEditMenu, 0, &entry));
    BOOST_TEST((e.control->getState() & QZ_ControlState::kLocked) == 0u);
    BOOST_TEST(!e.control->handleMenuCommand(&point, 5, 1, &entry));
    BOOST_TEST(!choose(e.control, kEditMenu, 99));
}

BOOST_AUTO_TEST_CASE(colourEntries_goToTheirSubmenusAndMarkTheSlotsColour)
{
    MenuEditor e;
    // Static storage keeps the slot table valid for as long as the control may refer to it.
    static const QZ_SlotName kColours[] = {"Back"};
    auto* painted = new ProbeControl(&e.viewMan, QZ_Rect{0, 0, 10, 10}, "painted");
    painted->init(0, 0, nullptr, 0, nullptr, 1, kColours, 0, nullptr, false);
    e.root->addControl(painted, kAll, false);
    // Three colours for three destinations: one without flags, one with flags set and one whose
    // name begins with "default".
    auto* mine = new QZ_Colour(&e.viewMan, "mine", 0xff0000ffu);
    auto* fixed = new QZ_Colour(&e.viewMan, "fixed", 0x00ff00ffu);
    fixed->setFlags(true, true, false);
    auto* preset = new QZ_Colour(&e.viewMan, "defaultPink", 0xffc0c0ffu);
    for (QZ_Colour* c : {mine, fixed, preset})
        e.viewMan.addColour(c);
    // The slot must have its colour before the menu is built, since the mark on the entry is
    // decided during the build.
    painted->setColour(mine, 0);
    e.viewMan.setEditMode(true);
    painted->buildEditMenu(QZ_Point{0, 0}, true);
    const int slotMenu = submenuOf(e.viewMan, "Back");
    BOOST_REQUIRE(slotMenu > 0);
    const auto inSlot = entries(e.viewMan, slotMenu);
    BOOST_TEST(std::count(inSlot.begin(), inSlot.end(), "mine") == 1);
    // The slot's menu is followed by two more with consecutive numbers: the next one holds the
    // flagged colour, the one after it the default colour.
    const auto standard = entries(e.viewMan, slotMenu + 1);
    BOOST_TEST(std::count(standard.begin(), standard.end(), "fixed") == 1);
    const auto defaults = entries(e.viewMan, slotMenu + 2);
    BOOST_TEST(std::count(defaults.begin(), defaults.end(), "defaultPink") == 1);
    // Bit 0x40000 marks the entry for the colour now in the slot, so "mine" carries it and "fixed"
    // does not.
    BOOST_TEST(findEntry(e.viewMan, "mine")->flags & 0x40000u);
    BOOST_TEST(!(findEntry(e.viewMan, "fixed")->flags & 0x40000u));
}

// --- context menus of normal use ---------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(contextMenu_listsLockLearnAndTheWheelRaster)
{
    MenuEditor e;
    // addParameter returns the index by which the parameter record is fetched again.
    const int cut = e.fake.addParameter("Filter", "Cut", 0.0f, k_float, 0.0f, 1.0f);
    e.control->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    // The build call adds entries to the menu begun here, so beginMenu has to come first.
    e.viewMan.beginMenu(e.control, QZ_Point{0, 0}, 0);
    e.control->buildContextMenu(0);
    BOOST_TEST(entries(e.viewMan) ==
                   (std::vector<std::string>{"Lock", "-", "MidiLearn", "MidiUnLearn", "-", "MouseWheel is rastered"}),
               boost::test_tools::per_element());
    // With a single connected parameter the entry is itself the command, number 26, and its target
    // is the parameter. With several parameters it opens a submenu instead.
    BOOST_TEST(findEntry(e.viewMan, "MidiLearn")->value == 26);
    BOOST_TEST(findEntry(e.viewMan, "MidiLearn")->target == e.fake.getParameterInfo(cut, false));
}

BOOST_AUTO_TEST_CASE(contextMenu_withAMidiLearnPaneListsOnlyTheLock)
{
    MenuEditor e;
    const int cut = e.fake.addParameter("Filter", "Cut", 0.0f, k_float, 0.0f, 1.0f);
    e.control->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    // The pane is recognised by its name in the control tree; a plain probe control is enough. Its
    // presence also removes the wheel entry and the separators.
    e.root->addControl(new ProbeControl(&e.viewMan, QZ_Rect{0, 0, 10, 10}, "MidiLearnPane"), kAll, false);
    e.viewMan.beginMenu(e.control, QZ_Point{0, 0}, 0);
    e.control->buildContextMenu(0);
    BOOST_TEST(entries(e.viewMan) == std::vector<std::string>{"Lock"});
}

BOOST_AUTO_TEST_CASE(contextMenu_severalLearnableParametersGetSubmenus)
{
    MenuEditor e;
    // The fake's records move while parameters are added: connect after adding them all.
    for (int i = 0; i < 3; ++i)
        e.fake.addParameter("Filter", i == 0 ? "A" : i == 1 ? "B" : "C", 0.0f, k_float, 0.0f, 1.0f,
                            i == 2 ? static_cast<int>(kPF_locked) : 0);
    // A second loop, so that the pointers are fetched only after the last record has been added.
    for (int i = 0; i < 3; ++i)
        e.control->connectParameterPort(i, e.fake.getParameterInfo(i, false));
    e.viewMan.beginMenu(e.control, QZ_Point{0, 0}, 0);
    e.control->buildContextMenu(0);
    // One locked parameter among the three is enough to turn "Lock" into "Locked". Menu 0 is asked
    // for explicitly because the submenus' entries are in the same table.
    BOOST_TEST(entries(e.viewMan, 0) ==
                   (std::vector<std::string>{"Locked", "-", "MidiLearn", "MidiUnLearn", "-", "MouseWheel is rastered"}),
               boost::test_tools::per_element());
    // The locked parameter "C" is still listed, so a lock doesn't keep a parameter out of the
    // learn menus.
    BOOST_TEST(entries(e.viewMan, submenuOf(e.viewMan, "MidiUnLearn")) == (std::vector<std::string>{"A", "B", "C"}),
               boost::test_tools::per_element());
}

namespace
{
const QZ_PortDefinition* manyPorts()
{
    // The table is static because the control is given a pointer to it. Each call fills in the
    // same values again, so repeated calls are harmless.
    static QZ_PortDefinition ports[25];
    for (int i = 0; i < 25; ++i)
    {
        ports[i].index = i;
        std::snprintf(ports[i].name, sizeof ports[i].name, "p%d", i);
        ports[i].numAllowedTypes = 3;
        ports[i].allowedTypes = GuiTest::kNumberTypes;
    }
    return ports;
}
} // namespace

BOOST_AUTO_TEST_CASE(midiLearnMenu_listsAtMostTwentyParameters)
{
    FakeViewInterface fake;
    DrawViewMan viewMan(&fake);
    auto* root = viewMan.makeRoot();
    auto* c = new ProbeControl(&viewMan, QZ_Rect{0, 0, 10, 10}, "many");
    c->init(0, 25, manyPorts(), 0, nullptr, 0, nullptr, 0, nullptr, false);
    root->addControl(c, kAll, false);
    for (int i = 0; i < 25; ++i)
    {
        // Two digits with a leading zero, such as "q07" for 7 and "q19" for 19. Counting from q00,
        // the twentieth name is q19, which is the last one the menu may show.
        const char name[4] = {'q', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
        fake.addParameter("M", name, 0.0f, k_float, 0.0f, 1.0f);
    }
    for (int i = 0; i < 25; ++i)
        c->connectParameterPort(i, fake.getParameterInfo(i, false));
    viewMan.beginMenu(c, QZ_Point{0, 0}, 0);
    // Built directly rather than through the context menu, so the top level holds just the two
    // learn entries.
    c->buildMidiLearnMenu(0);
    const auto learn = entries(viewMan, submenuOf(viewMan, "MidiLearn"));
    BOOST_TEST(learn.size() == 20u);
    BOOST_TEST(learn.back() == "q19");
    BOOST_TEST(entries(viewMan, 0) == (std::vector<std::string>{"MidiLearn", "MidiUnLearn"}));
}

namespace
{
// A core with two modulation sources and four target slots. It reports at most one existing
// assignment and records new ones instead of applying them.
struct MetaCore : FakeViewInterface
{
    std::int32_t getNumMetaParameters() override { return 2; }
    // Ignores its argument and alternates between the two names, so the names match the sources
    // only if they are fetched in order, in full rounds.
    const char* getNextMetaParameterName(int) override
    {
        static const char* const kNames[] = {"Meta 1", "Meta 2"};
        return kNames[next++ % 2];
    }
    std::int32_t getNumMetaTargets() override { return 4; }
    // Only source 1 in the last slot, 3, reports the target. A menu that looked at fewer than all
    // four slots would miss the mark.
    std::int32_t getMetaTarget(int source, int slot) override { return source == 1 && slot == 3 ? target : -1; }
    void assignMetaTarget(int source, int parameter, int slot) override { assigned.push_back({source, parameter, slot}); }
    int next = 0;
    int target = -1;
    std::vector<std::vector<int>> assigned;
};
} // namespace

BOOST_AUTO_TEST_CASE(assignMenu_offersModulationTargetsAndMarksTheirSource)
{
    MetaCore core;
    DrawViewMan viewMan(&core);
    auto* root = viewMan.makeRoot();
    auto* c = new ProbeControl(&viewMan, QZ_Rect{0, 0, 10, 10}, "c");
    c->init(0, 3, kThreePorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    root->addControl(c, kAll, false);
    // Of the three parameters this is the only float with the assign flag: the next lacks the flag
    // and the last is an integer.
    const int target = core.addParameter("F", "Cut", 0.0f, k_float, 0.0f, 1.0f, kPF_assignTarget);
    const int plain = core.addParameter("F", "Res", 0.0f, k_float, 0.0f, 1.0f);
    const int whole = core.addParameter("F", "Steps", 0.0f, k_integer, 0.0f, 8.0f, kPF_assignTarget);
    // Must be set before the menu is built, because the mark comes from comparing the sources'
    // targets with the parameter.
    core.target = target;
    c->connectParameterPort(0, core.getParameterInfo(plain, false));
    c->connectParameterPort(1, core.getParameterInfo(target, false));
    c->connectParameterPort(2, core.getParameterInfo(whole, false));
    viewMan.beginMenu(c, QZ_Point{0, 0}, 0);
    c->buildAssignMenu(0);
    BOOST_TEST(entries(viewMan, 0) == std::vector<std::string>{"assign to"});
    const QZ_MenuItem* second = findEntry(viewMan, "Meta 2");
    BOOST_REQUIRE(second);
    // The value packs the port into the top byte, the source into the next and command 24 into the
    // low part: port 1 and source 1 give 0x01010018.
    BOOST_TEST(second->value == ((1 << 24) | (1 << 16) | 24));
    BOOST_TEST(second->flags & 0x40000u);
    BOOST_TEST(!(findEntry(viewMan, "Meta 1")->flags & 0x40000u));
    BOOST_TEST(choose(c, 0, second->value));
    // The recorded order is source, parameter, slot. The command passes -1 as the slot, so it
    // names no particular one.
    BOOST_TEST(core.assigned == (std::vector<std::vector<int>>{{1, target, -1}}));
}

BOOST_AUTO_TEST_CASE(assignCommand_refusesMissingAndEmptyPorts)
{
    MenuEditor e;
    TraceCapture trace;
    // Port 7 is beyond the three ports, whereas port 1 below exists but has no parameter. Both are
    // refused, and the traces tell the two cases apart.
    BOOST_TEST(!choose(e.control, 0, (7 << 24) | 24));
    BOOST_TEST(trace.contains("AssignMeta Parameter Port exceeded"));
    BOOST_TEST(!choose(e.control, 0, (1 << 24) | 24));
    BOOST_TEST(trace.contains("AssignMeta Parameter Port empty"));
}

BOOST_AUTO_TEST_CASE(lockParametersCommand_locksWhatCanBeLocked)
{
    MenuEditor e;
    const int cut = e.fake.addParameter("F", "Cut", 0.0f, k_float, 0.0f, 1.0f);
    // The flag kPF_notSaved is what makes this parameter refuse the lock.
    const int hidden = e.fake.addParameter("F", "Skip", 0.0f, k_float, 0.0f, 1.0f, kPF_notSaved);
    e.control->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    e.control->connectParameterPort(1, e.fake.getParameterInfo(hidden, false));
    TraceCapture trace;
    // One command walks all the ports: it locks the first, reports the second as refused and still
    // goes on to the empty third.
    BOOST_TEST(choose(e.control, 0, 28, nullptr, 0x20000));
    BOOST_TEST(e.fake.getParameterInfo(cut, false)->hasFlag(kPF_locked));
    BOOST_TEST(!e.fake.getParameterInfo(hidden, false)->hasFlag(kPF_locked));
    BOOST_TEST(trace.contains("LOCKING Cut"));
    BOOST_TEST(trace.contains("CAN NOT LOCK Skip"));
    BOOST_TEST(trace.contains("Port 2 empty"));
    // 0x60000 is the earlier 0x20000 plus the mark 0x40000. The mark tells the command that the
    // entry was shown as locked, so it unlocks.
    BOOST_TEST(choose(e.control, 0, 28, nullptr, 0x60000)); // the marked entry unlocks
    BOOST_TEST(!e.fake.getParameterInfo(cut, false)->hasFlag(kPF_locked));
}

BOOST_AUTO_TEST_CASE(wheelRasterCommand_togglesThePreference)
{
    MenuEditor e;
    // 0x1001d is command 29 with 1 in the high half. It returns false even when it works, so the
    // stored preference is checked instead, and fetched anew after each call.
    BOOST_TEST(!choose(e.control, 0, 0x1001d));
    BOOST_TEST(std::string(e.viewMan.getPreference("All", "MouseWheel Raster", 0)->value) == "YES");
    choose(e.control, 0, 0x1001d);
    BOOST_TEST(std::string(e.viewMan.getPreference("All", "MouseWheel Raster", 0)->value) == "NO");
}

// --- inspector ------------------------------------------------------------------------------------------------

namespace
{
struct InspectorEditor : MenuEditor
{
    // Rows in the order they were made, so a test can address them by index.
    std::vector<QZ_View_EditMenus*> rows;
    QZ_View_EditMenus* row(const char* name, float y)
    {
        // The row starts on all layers, so a mask of 1 or 4 seen later was set by the inspector.
        // The name is what ties the row to its role.
        auto* field = new QZ_View_EditMenus(&viewMan, QZ_Rect{400, y, 100, 16});
        field->setName(name);
        root->addControl(field, kAll, false);
        rows.push_back(field);
        return field;
    }
};
} // namespace

BOOST_DATA_TEST_CASE(inspector_showsOneColourRowPerSlot, boost::unit_test::data::make({0, 5}), slots)
{
    InspectorEditor e;
    static const QZ_SlotName kFive[] = {"a", "b", "c", "d", "e"};
    auto* target = new ProbeControl(&e.viewMan, QZ_Rect{10, 10, 10, 10}, "target");
    // The name table is passed even for zero slots; the count alone decides how many are used.
    target->init(0, 0, nullptr, 0, nullptr, slots, kFive, 0, nullptr, false);
    e.root->addControl(target, kAll, false);
    for (int i = 0; i < 8; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "*i*CtrlColour%d", i);
        e.row(name, 20.0f * static_cast<float>(i));
    }
    target->showInspector();
    for (int i = 0; i < 8; ++i)
    {
        // Layer mask 1 means shown and 4 hidden. With five slots rows 0 to 4 are shown and 5 to 7
        // hidden; with none, row 0 still stays visible, but without this control as its target.
        const bool shown = i < slots || i == 0;
        BOOST_TEST(e.rows[static_cast<std::size_t>(i)]->getLayerMask() == (shown ? 1u : 4u), "row " << i);
        BOOST_TEST(e.rows[static_cast<std::size_t>(i)]->getMode() == QZ_View_EditMenus::kModeColour);
    }
    BOOST_TEST((e.rows[0]->getTarget() == target) == (slots > 0));
}

BOOST_AUTO_TEST_CASE(inspector_clonesMissingPropertyRowsBelowTheNameField)
{
    InspectorEditor e;
    auto* knob = new GuiTest::Knob(&e.viewMan, QZ_Rect{10, 10, 28, 28});
    e.root->addControl(knob, kAll, false);
    // Only the name field and the pane exist beforehand. With no property row to find, the
    // inspector has to create the rows itself.
    QZ_View_EditMenus* nameField = e.row("*i*CtrlName", 100);
    auto* props = e.row("*i*CtrlProps", 80);
    TraceCapture trace;
    knob->showInspector();
    BOOST_TEST(trace.contains("creating clone for props!"));
    BOOST_TEST(nameField->getMode() == QZ_View_EditMenus::kModeText);
    // One less than the name buffer, which leaves room for the terminating zero.
    BOOST_TEST(nameField->getTextMaxLength() == QZ_GuiObject::kNameSize - 1);
    auto* first = dynamic_cast<QZ_View_EditMenus*>(e.root->findObject("*i*CtrlProperty0"));
    BOOST_REQUIRE(first);
    // The first property row lies 20 below the name field at 100. Rows are 16 high, so the step of
    // 20 leaves a gap of 4.
    BOOST_TEST(first->getBounds().y == 120.0f);
    BOOST_TEST(first->getLayerMask() == 1u);
    BOOST_TEST(trace.contains("sizeInsopector inPane *i*CtrlProps"));
    BOOST_TEST(trace.contains("Rider NULL"));
    // The pane is sized to seven rows of 20, 140 in all, even though the trace reports a missing
    // rider.
    BOOST_TEST(props->getBounds().h == 20.0f * 7.0f); // the name and six properties of the knob
}

BOOST_AUTO_TEST_CASE(sizeInspector_withoutPaneStops)
{
    TraceCapture trace;
    // A static call, so no control or view manager is needed. A null pane is traced and ends the
    // sizing, whatever the row count.
    QZ_ViewControl::sizeInspector(nullptr, nullptr, 3);
    BOOST_TEST(trace.contains("sizeInsopector inPane NULL"));
}

BOOST_AUTO_TEST_SUITE_END()
