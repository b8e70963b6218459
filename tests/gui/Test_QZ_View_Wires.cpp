// Patch cables: plugging by value, the socket and input gestures, undo records, colours,
// menus, clones, and what goes when a socket or input is deleted.
#include "TraceCapture.h"
#include "WireTestEditor.h"

#include "QZ_Colour.h"
#include "QZ_MenuItem.h"
#include "QZ_ViewMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <thread>

using WireTest::CountingWireIn;
using WireTest::Editor;

BOOST_AUTO_TEST_SUITE(Wires)

BOOST_AUTO_TEST_CASE(plugging_findsTheSocketNamedByTheValueText)
{
    Editor e;
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    QZ_View_WireOut* env = e.socket("Env", 10, 60);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    BOOST_TEST(in->getSource() == lfo);
    BOOST_TEST(e.viewMan.getOverlayIndex(in) >= 0);
    BOOST_TEST(lfo->getWireColour() == in->getColour(3));
    Editor::plug(in, 2.0f);
    BOOST_TEST(in->getSource() == env);
    BOOST_TEST(in->getPathCount() > 1);
    // The cable runs from the upper end (the socket) to the input's centre.
    BOOST_TEST(in->getPath()[0].x == 22.0f);
    BOOST_TEST(in->getPath()[in->getPathCount() - 1].y == 212.0f, boost::test_tools::tolerance(0.001f));
}

BOOST_AUTO_TEST_CASE(plugging_valueZeroNeverShowsACable)
{
    Editor e;
    e.socket("off", 10, 10);
    e.socket("LFO", 10, 60);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    BOOST_TEST(e.viewMan.getOverlayIndex(in) >= 0);
    Editor::plug(in, 0.0f);
    BOOST_TEST(e.viewMan.getOverlayIndex(in) == -1);
    BOOST_TEST(in->getProxy() == nullptr);
}

BOOST_AUTO_TEST_CASE(plugging_aValueWithoutSocketLeavesTheInputPending)
{
    Editor e;
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 3.0f);
    BOOST_TEST(in->isSourcePending());
    BOOST_TEST(e.viewMan.getOverlayIndex(in) == -1);
    TraceCapture trace;
    e.initialise();
    BOOST_TEST(trace.contains("oopsie, still no Wiresource"));
    QZ_View_WireOut* mod = e.socket("Mod", 10, 10);
    e.initialise();
    BOOST_TEST(in->getSource() == mod);
    BOOST_TEST(e.viewMan.getOverlayIndex(in) >= 0);
}

// Values are rounded half up with floor(x + 0.5); values outside the selector find no socket.
struct RoundingCase
{
    float value;
    int current;
    const char* socket;
};
std::ostream& operator<<(std::ostream& s, const RoundingCase& c)
{
    return s << c.value;
}
const RoundingCase kRoundingCases[] = {
    {-1.0f, -1, "Wire@neg1"}, {-1.5f, -1, "Wire@neg1"}, {-1.6f, -2, "Wire@neg2"}, {0.4f, 0, "Wire@zero"},
    {0.5f, 1, "Wire@one"},    {1.49f, 1, "Wire@one"},   {7.0f, 7, nullptr},       {-9.0f, -9, nullptr},
};

BOOST_DATA_TEST_CASE(plugging_roundsHalfUpAndChecksTheRange, boost::unit_test::data::make(kRoundingCases), c)
{
    Editor e;
    const int negative = e.fake.addSelector("Osc1", "Neg", {"neg2", "neg1", "zero", "one"}, -2);
    for (const char* name : {"neg2", "neg1", "zero", "one"})
        e.socket(name, 10, 10);
    CountingWireIn* in = e.input(300, 200, negative);
    float v = c.value;
    in->setParameterValue(0, &v);
    BOOST_TEST(in->getCurrentValue() == c.current);
    if (c.socket)
        BOOST_TEST((in->getSource() && std::string(in->getSource()->getName()) == c.socket));
    else
        BOOST_TEST(in->getSource() == nullptr);
}

struct WireUpCase
{
    const char* name;
    int value;
};
std::ostream& operator<<(std::ostream& s, const WireUpCase& c)
{
    return s << c.name;
}
const WireUpCase kWireUpCases[] = {
    {"Wire@Env", 2}, {"Wire@Mod", 3}, {"Wire@", -1}, {"Wire", -1}, {"", -1}, {"Wire@Nope", -1}, {"Wire@Envelope", -1},
};

BOOST_DATA_TEST_CASE(wireUp_setsTheValueWhoseTextIsTheNameWithoutPrefix, boost::unit_test::data::make(kWireUpCases), c)
{
    Editor e;
    CountingWireIn* in = e.input(300, 200);
    e.fake.setCalls.clear();
    in->setProperty("WireUp!", 0, c.name);
    if (c.value < 0)
    {
        BOOST_TEST(e.fake.setCalls.empty());
        BOOST_TEST(CountingWireIn::records == 0);
    }
    else
    {
        BOOST_REQUIRE(e.fake.setCalls.size() == 1u);
        BOOST_TEST(e.fake.setCalls[0].second == float(c.value));
        BOOST_TEST(CountingWireIn::records == 1);
    }
}

BOOST_AUTO_TEST_CASE(socketDrag_plugsTheInputUnderTheMouse)
{
    Editor e;
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    BOOST_TEST(lfo->mouseDown(Editor::centre(lfo), 0));
    BOOST_TEST(QZ_View_WireIn::wireDragActive);
    BOOST_TEST(e.viewMan.getOverlayIndex(lfo) >= 0);
    lfo->mouseDrag(QZ_Point{200, 150});
    BOOST_TEST(lfo->getPathCount() > 1);
    lfo->mouseUp(Editor::centre(in));
    BOOST_TEST(e.value(in) == 1);
    BOOST_TEST(in->getSource() == lfo);
    BOOST_TEST(in->getColourIndex() == lfo->getColourIndex());
    BOOST_TEST(!QZ_View_WireIn::wireDragActive);
    BOOST_TEST(e.viewMan.getOverlayIndex(lfo) == -1);
    BOOST_TEST(CountingWireIn::records == 1);
}

BOOST_AUTO_TEST_CASE(click_within250ms_cyclesTheColour_later_onlyRedraws)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    const int before = in->getColourIndex();
    BOOST_TEST(in->mouseDown(Editor::centre(in), 0));
    in->mouseUp(Editor::centre(in));
    const int afterClick = in->getColourIndex();
    BOOST_TEST(afterClick != before);
    BOOST_TEST(e.value(in) == 1);
    BOOST_TEST(in->getColour(3) == e.viewMan.getColour(("WireC" + std::to_string(afterClick + 1)).c_str()));

    in->mouseDown(Editor::centre(in), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    in->mouseUp(Editor::centre(in));
    BOOST_TEST(in->getColourIndex() == afterClick);
    BOOST_TEST(e.value(in) == 1);
}

BOOST_AUTO_TEST_CASE(mouseDown_withoutIntegerParameter_isNotTaken)
{
    Editor e;
    CountingWireIn* in = e.input(300, 200, -1);
    BOOST_TEST(!in->mouseDown(Editor::centre(in), 0));
    BOOST_TEST(!QZ_View_WireIn::wireDragActive);
}

BOOST_AUTO_TEST_CASE(draggingAPlugFromAOntoB_movesAsCableOntoB)
{
    Editor e;
    e.socket("LFO", 10, 10);
    e.socket("Env", 10, 100);
    CountingWireIn* a = e.input(300, 50);
    CountingWireIn* b = e.input(300, 250);
    Editor::plug(a, 1.0f);
    Editor::plug(b, 2.0f);
    const int colour = a->getColourIndex();
    BOOST_TEST(a->mouseDown(Editor::centre(a), 0));
    a->mouseDrag(QZ_Point{310, 150});
    a->mouseUp(Editor::centre(b));
    BOOST_TEST(e.value(b) == 1);
    BOOST_TEST(b->getColourIndex() == colour);
    BOOST_TEST(e.value(a) == 0);
    BOOST_TEST(a->getSource() == nullptr);
    BOOST_TEST(!QZ_View_WireIn::wireDragActive);
    // Dragging the plug away makes no undo record; plugging B through the socket does.
    BOOST_TEST(CountingWireIn::records == 1);
}

BOOST_AUTO_TEST_CASE(droppingOnAnInputWithTheSameSource_tracesCircularAndUnplugs)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* a = e.input(300, 50);
    CountingWireIn* b = e.input(300, 250);
    Editor::plug(a, 1.0f);
    Editor::plug(b, 1.0f);
    TraceCapture trace;
    a->mouseDown(Editor::centre(a), 0);
    a->mouseUp(Editor::centre(b));
    BOOST_TEST(trace.contains("circular, eh?"));
    BOOST_TEST(e.value(a) == 0);
    BOOST_TEST(e.value(b) == 1);
}

BOOST_AUTO_TEST_CASE(doubleClick_unplugsWithoutUndoRecord)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    in->mouseDoubleClick(Editor::centre(in), 0);
    BOOST_TEST(e.value(in) == 0);
    BOOST_TEST(e.viewMan.getOverlayIndex(in) == -1);
    BOOST_TEST(CountingWireIn::records == 0);
}

BOOST_AUTO_TEST_CASE(ctrlDragFromSocketToSocket_movesAllCables_elsewhere_unplugsThem)
{
    Editor e;
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    QZ_View_WireOut* env = e.socket("Env", 10, 100);
    CountingWireIn* a = e.input(300, 50);
    CountingWireIn* b = e.input(300, 250);
    CountingWireIn* other = e.input(400, 250);
    Editor::plug(a, 1.0f);
    Editor::plug(b, 1.0f);
    Editor::plug(other, 3.0f);
    const int colourA = a->getColourIndex();
    {
        TraceCapture trace;
        BOOST_TEST(lfo->mouseDown(Editor::centre(lfo), 2));
        BOOST_TEST(trace.contains("numWires: 2"));
    }
    BOOST_TEST(lfo->isStraightDrag());
    lfo->mouseDrag(QZ_Point{15, 80});
    lfo->mouseUp(Editor::centre(env));
    BOOST_TEST(e.value(a) == 2);
    BOOST_TEST(e.value(b) == 2);
    BOOST_TEST(e.value(other) == 3);
    BOOST_TEST(a->getSource() == env);
    BOOST_TEST(a->getColourIndex() == colourA);
    BOOST_TEST(CountingWireIn::records == 2);

    env->mouseDown(Editor::centre(env), 2);
    env->mouseUp(QZ_Point{600, 20});
    BOOST_TEST(e.value(a) == 0);
    BOOST_TEST(e.value(b) == 0);
    BOOST_TEST(e.value(other) == 3);
    // Each cable pulled out by the message has its own record.
    BOOST_TEST(CountingWireIn::records == 4);
}

BOOST_AUTO_TEST_CASE(contextMenu_valueChoiceMakesOneUndoRecord_weightIsStored)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    std::vector<QZ_View_WireIn::MenuEntry> entries;
    in->buildContextMenuEntries(&entries);
    BOOST_TEST(QZ_View_WireIn::lastMenuInput == in);
    BOOST_REQUIRE(entries.size() == 4u + 1 + 5 + 1 + 4 + 1);
    BOOST_TEST(entries[0].flags == 0x60000u);
    BOOST_TEST(entries[1].id == (1 << 16) + 23);
    BOOST_TEST(entries[1].text == "LFO");
    BOOST_TEST(entries[5].id == (50 << 16) + 5);

    BOOST_TEST(in->handleContextCommand((1 << 16) + 23));
    BOOST_TEST(e.value(in) == 1);
    BOOST_TEST(CountingWireIn::records == 1);
    BOOST_TEST(in->handleContextCommand((1 << 16) + 23));
    BOOST_TEST(CountingWireIn::records == 1);

    BOOST_TEST(in->handleContextCommand((50 << 16) + 5));
    BOOST_TEST(QZ_View_WireIn::wireWeight == 0);
    QZ_PreferenceEntry* stored = e.viewMan.getPreference("Wire In", "WireWeight", 0);
    BOOST_REQUIRE(stored);
    BOOST_TEST(std::string(stored->value) == "thick");
    BOOST_TEST(in->handleContextCommand((63 << 16) + 5));
    BOOST_TEST(QZ_View_WireIn::wireTransparency == 3);
}

BOOST_AUTO_TEST_CASE(contextMenu_offersNoValuesBeyond21)
{
    Editor e;
    std::vector<std::string> names;
    for (int i = 0; i < 22; ++i)
        names.push_back("S" + std::to_string(i));
    CountingWireIn* in = e.input(300, 200, e.fake.addSelector("Osc1", "Many", names));
    std::vector<QZ_View_WireIn::MenuEntry> entries;
    BOOST_TEST(in->addSourceMenuItems(&entries) == 0);
    BOOST_TEST(entries.empty());
}

BOOST_AUTO_TEST_CASE(preferences_areReadAtInitialisation)
{
    Editor e;
    e.input(300, 200);
    e.viewMan.setPreference("Wire In", "WireWeight", "hair", 0, 1, true);
    e.viewMan.setPreference("Wire In", "WireTransparency", "bogus", 0, 1, true);
    e.initialise();
    BOOST_TEST(QZ_View_WireIn::wireWeight == 3);
    BOOST_TEST(QZ_View_WireIn::wireTransparency == 1);
}

BOOST_AUTO_TEST_CASE(createWireSourceClones_makesOneSocketPerMissingName)
{
    Editor e;
    e.socket("LFO", 10, 10);
    e.socket("Env", 10, 60);
    CountingWireIn* in = e.input(300, 200);
    BOOST_TEST(!in->hasCloneCommand());
    Editor::plug(in, 1.0f);
    BOOST_TEST(in->hasCloneCommand());
    in->createSourceClones();
    for (const char* name : {"off", "Mod"})
    {
        auto* clone = dynamic_cast<QZ_View_WireOut*>(e.root->findObject((std::string("Wire@") + name).c_str()));
        BOOST_REQUIRE(clone);
        BOOST_TEST(std::string(clone->getLabelText()) == name);
    }
    QZ_ViewControlList sockets;
    e.root->findControlsOfType("Wire Out", &sockets);
    BOOST_TEST(sockets.size() == 4u);
}

BOOST_AUTO_TEST_CASE(socketEditMenu_offersOnlyNamesWithoutSocket)
{
    Editor e;
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    std::vector<QZ_View_WireIn::MenuEntry> entries;
    in->addSourceMenuItems(&entries);
    const std::vector<std::string> names = lfo->getMissingSourceNames();
    BOOST_TEST(names == (std::vector<std::string>{"off", "Env", "Mod"}), boost::test_tools::per_element());
    lfo->renameToSource("Env");
    BOOST_TEST(std::string(lfo->getName()) == "Wire@Env");
}

BOOST_AUTO_TEST_CASE(ctrlClick_fillsTheMenuTable_andTheChoiceComesBackThroughDispatch)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    // The base view manager has no window, so nothing is chosen here.
    BOOST_TEST(!in->mouseDown(Editor::centre(in), 2));
    BOOST_TEST(e.viewMan.getMenuTarget() == in);
    BOOST_REQUIRE(e.viewMan.getMenuItemCount() >= 2);
    QZ_MenuItem lfo = *e.viewMan.getMenuItem(2);
    BOOST_TEST(std::string(lfo.text) == "LFO");
    BOOST_TEST(lfo.value == (1 << 16) + 23);
    QZ_Point point = Editor::centre(in);
    BOOST_TEST(e.viewMan.dispatchMenuCommand(in, &point, 0, 2, &lfo));
    BOOST_TEST(e.value(in) == 1);
    BOOST_TEST(CountingWireIn::records == 1);
}

BOOST_AUTO_TEST_CASE(editMenus_renameASocketToAMissingName_andCloneTheSource)
{
    Editor e;
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    std::vector<QZ_View_WireIn::MenuEntry> ignored;
    in->addSourceMenuItems(&ignored);
    const auto lastItem = [&e] { return *e.viewMan.getMenuItem(e.viewMan.getMenuItemCount()); };
    QZ_Point point{};

    // An unplugged input offers no clones.
    e.input(300, 260)->buildEditMenu(point, true);
    BOOST_TEST(std::string(lastItem().text ? lastItem().text : "") != "Create WireSource clones");

    // The socket's menu ends with the names that have no socket: off, Env, Mod.
    lfo->buildEditMenu(point, true);
    QZ_MenuItem mod = lastItem();
    BOOST_REQUIRE(mod.text);
    BOOST_TEST(std::string(mod.text) == "Mod");
    BOOST_TEST(e.viewMan.dispatchMenuCommand(lfo, &point, QZ_ViewControl::kEditMenuKind, e.viewMan.getMenuItemCount(), &mod));
    BOOST_TEST(std::string(lfo->getName()) == "Wire@Mod");

    in->buildEditMenu(point, true);
    QZ_MenuItem clones = lastItem();
    BOOST_REQUIRE(clones.text);
    BOOST_TEST(std::string(clones.text) == "Create WireSource clones");
    BOOST_TEST(e.viewMan.dispatchMenuCommand(in, &point, QZ_ViewControl::kEditMenuKind, e.viewMan.getMenuItemCount(), &clones));
    for (const char* name : {"Wire@off", "Wire@LFO", "Wire@Env"})
        BOOST_TEST(e.root->findObject(name) != nullptr);

}

BOOST_AUTO_TEST_CASE(newInputs_takeTheirColourFromTheProcessSeed)
{
    Editor e;
    QZ_View_WireIn::resetColourSeed();
    std::vector<int> colours;
    for (int i = 0; i < 24; ++i)
        colours.push_back(e.input(20.0f * float(i % 10), 300, -1)->getColourIndex());
    // The seed reaches 1 and stays: later inputs all start with "WireC2".
    BOOST_TEST(colours.back() == 1);
    BOOST_TEST(colours[colours.size() - 2] == 1);
}

BOOST_AUTO_TEST_CASE(deletingAnInput_clearsTheMenuInputAndProxies)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* a = e.input(300, 50);
    CountingWireIn* b = e.input(300, 250);
    Editor::plug(a, 1.0f);
    // B pulls a new cable onto A: A becomes its proxy.
    b->mouseDown(Editor::centre(b), 0);
    b->mouseUp(Editor::centre(a));
    BOOST_REQUIRE(b->getProxy() == a);
    std::vector<QZ_View_WireIn::MenuEntry> entries;
    a->addSourceMenuItems(&entries);
    a->unlink();
    delete a;
    BOOST_TEST(QZ_View_WireIn::lastMenuInput == nullptr);
    BOOST_TEST(b->getProxy() == nullptr);
}

BOOST_AUTO_TEST_CASE(deletingASocket_unplugsItsInputsFromIt)
{
    Editor e;
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    lfo->unlink();
    delete lfo;
    BOOST_TEST(in->getSource() == nullptr);
    BOOST_TEST(e.viewMan.getOverlayIndex(in) == -1);
    in->invalidateCable();
}

BOOST_AUTO_TEST_CASE(paintBounds_nullOutIsTraced)
{
    Editor e;
    CountingWireIn* in = e.input(300, 200);
    TraceCapture trace;
    in->getPaintBoundsInto(nullptr);
    BOOST_TEST(trace.contains("Not funny! Do not pass NULL please!"));
}

BOOST_AUTO_TEST_CASE(properties_areTheFourSharedShadingConstants)
{
    Editor e;
    CountingWireIn* in = e.input(300, 200);
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int n = in->getProperties(table);
    BOOST_REQUIRE(n == 4);
    BOOST_TEST(std::string(table[0].name) == "AmbientLightOffset");
    BOOST_TEST(table[3].defaultValue == 0.18f);
    in->setProperty("Roundness", 0, "0.5");
    BOOST_TEST(QZ_View_WireIn::roundness == 0.5f);
    QZ_View_WireIn::roundness = 0.35f;
}

BOOST_AUTO_TEST_CASE(registrar_makesBothTypes)
{
    Editor e;
    QZ_ViewControl* in = e.viewMan.createControl("Wire In", nullptr);
    QZ_ViewControl* out = e.viewMan.createControl("Wire Out", nullptr);
    BOOST_REQUIRE(in);
    BOOST_REQUIRE(out);
    BOOST_TEST(in->getBounds().w == 24.0f);
    BOOST_TEST(std::string(in->getName()).rfind("WireIn ", 0) == 0);
    BOOST_TEST(std::string(out->getName()).rfind("WireOut ", 0) == 0);
    BOOST_TEST(in->getNumPorts() == 3);
    delete in;
    delete out;
}

BOOST_AUTO_TEST_SUITE_END()
