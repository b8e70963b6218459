// The view interface: port slots, core changes reaching controls, published indices and GUI writes.
#include "ControlDoubles.h"
#include "TableViewInterface.h"
#include "TraceCapture.h"

#include "QZ_InterComObject.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <boost/thread/mutex.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;
using ControlDoubles::ProbeControl;

namespace
{
// The three kinds of parameter that may be connected to the port below; the 3 there has to match
// the length of this list.
const std::int32_t kValueTypes[] = {k_integer, k_float, k_meta};
const QZ_PortDefinition kValuePort[] = {{0, "Value", 3, kValueTypes}};

// A control with one value port that logs what the core pushes and the InterCom it hears.
class PortProbe : public ProbeControl
{
public:
    PortProbe(QZ_ViewMan* v, const char* text) : ProbeControl(v, QZ_Rect{0, 0, 10, 10}, text)
    {
        init(0, 1, kValuePort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    void setParameterValue(int port, float* value) override
    {
        // A null value is logged as -999, so that a push without a value still counts as a push
        // and stands out from real values.
        pushed.push_back(value ? *value : -999.0f);
        ProbeControl::setParameterValue(port, value);
    }
    void receiveCom(const char* subject, const char* body) override
    {
        // The log entry comes first, so the message is already in coms while onCom runs. onCom is
        // optional and may be empty.
        coms.push_back(std::string(subject) + "|" + body);
        if (onCom)
            onCom();
    }
    std::vector<float> pushed;
    std::vector<std::string> coms;
    std::function<void()> onCom;
};

// Logs what reaches the view manager itself and does not pass it to the base class, so a test can
// tell this path from messages to controls.
class ComViewMan : public ControlDoubles::DrawViewMan
{
public:
    using DrawViewMan::DrawViewMan;
    void receiveCom(const char* subject, const char* body) override
    {
        coms.push_back(std::string(subject) + "|" + body);
    }
    std::vector<std::string> coms;
};

// An interface with a float parameter "Flt:Cut" (index 0), attached to a view manager with a
// root control.
struct Attached
{
    // The view manager is built on the table and keeps working with it, so the table has to
    // outlive this object. The tests add their parameters to the table before they make it.
    explicit Attached(TableViewInterface& table) : core(table), viewMan(&table)
    {
        root = viewMan.makeRoot();
    }
    // Connecting pushes the parameter's current value once, so callers clear pushed before they
    // measure. A negative parameter leaves the port unconnected.
    PortProbe* addProbe(const char* name, int parameter)
    {
        auto* probe = new PortProbe(&viewMan, name);
        root->addControl(probe, QZ_ViewControl::kAllLayers, false);
        if (parameter >= 0)
            probe->connectParameterPort(0, core.getParameterInfo(parameter, false));
        return probe;
    }
    TableViewInterface& core;
    ComViewMan viewMan;
    ProbeControl* root = nullptr;
};

// Hands out bare ports without controls. The array is static: the addresses stay the same between
// calls, and so does whatever a test leaves in a port. i must be below 16.
QZ_ControlPort* fakePort(int i)
{
    static QZ_ControlPort ports[16];
    return &ports[i];
}
} // namespace

BOOST_AUTO_TEST_SUITE(ViewInterfaceConnections)

BOOST_AUTO_TEST_CASE(construction_tracesTheSlotsPerParameter)
{
    // Capturing starts first because the message comes from the interface's constructor.
    TraceCapture trace;
    TableViewInterface core;
    BOOST_TEST(trace.contains("CONNECTIONS_PER_PARAMETER: 8"));
    BOOST_TEST(core.getViewState() == 1);
    BOOST_TEST(std::string(core.getNativeSuffix()) == "zqp");
}

BOOST_AUTO_TEST_CASE(samePortTwice_takesOneSlot_andMovingFreesTheOldSlot)
{
    TableViewInterface core;
    const int a = core.addParameter("Flt", "Cut");
    const int b = core.addParameter("Flt", "Res");
    core.attachViewMan(nullptr);
    QZ_ControlPort port;
    BOOST_TEST(core.connect(&port, a, true));
    // The same port at the same parameter keeps its slot; a second slot would make each change
    // reach it twice.
    BOOST_TEST(core.connect(&port, a, true));
    BOOST_TEST(core.getConnection(a, 0) == &port);
    BOOST_TEST(core.getConnection(a, 1) == nullptr);

    // connect frees the old slot by way of the port's ParamInfo, which must still name the old
    // parameter at that moment. With a bare port the test has to set it.
    port.ParamInfo = core.getParameterInfo(a, false);
    BOOST_TEST(core.connect(&port, b, true));
    BOOST_TEST(core.getConnection(a, 0) == nullptr);
    BOOST_TEST(core.getConnection(b, 0) == &port);
}

BOOST_AUTO_TEST_CASE(ninthPort_isRefused_andHolesAreRefilledFirst)
{
    TraceCapture trace;
    TableViewInterface core;
    const int a = core.addParameter("Flt", "Cut");
    core.attachViewMan(nullptr);
    for (int i = 0; i < 8; ++i)
        BOOST_TEST(core.connect(fakePort(i), a, true));
    BOOST_TEST(!core.connect(fakePort(8), a, true));
    BOOST_TEST(trace.contains("Error: QZ_View_Interface::connect, no empty slot found to connect parameter"));

    fakePort(2)->ParamInfo = core.getParameterInfo(a, false);
    // Index -1 with false disconnects. The index says nothing about where the port was, so
    // ParamInfo on the line before has to.
    BOOST_TEST(core.connect(fakePort(2), -1, false));
    // The port outlives this test's interface, so it must not keep a pointer to one of its
    // records.
    fakePort(2)->ParamInfo = nullptr;
    BOOST_TEST(core.getConnection(a, 2) == nullptr);
    // Removing a port leaves a hole; the later ports do not move up. Port 8, refused before, then
    // gets slot 2.
    BOOST_TEST(core.getConnection(a, 3) == fakePort(3));
    BOOST_TEST(core.connect(fakePort(8), a, true));
    BOOST_TEST(core.getConnection(a, 2) == fakePort(8));
}

BOOST_AUTO_TEST_CASE(controlReconnected_leavesNoPortBehindAtItsOldParameter)
{
    TableViewInterface core;
    const int a = core.addParameter("Flt", "Cut", k_float, 1.0f);
    const int b = core.addParameter("Flt", "Res", k_float, 2.0f);
    Attached editor(core);
    PortProbe* probe = editor.addProbe("probe", a);
    // Moving through the control must free slot 0 of a by itself; otherwise changes of a would
    // still reach this probe.
    probe->connectParameterPort(0, core.getParameterInfo(b, false));
    BOOST_TEST(core.getConnection(a, 0) == nullptr);
    BOOST_TEST(core.getConnection(b, 0) == probe->port(0));
    probe->connectParameterPort(0, nullptr);
    BOOST_TEST(core.getConnection(b, 0) == nullptr);
}

BOOST_AUTO_TEST_CASE(coreChange_reachesEveryConnectedControl_skippingHoles)
{
    TableViewInterface core;
    const int a = core.addParameter("Flt", "Cut", k_float, 1.0f);
    Attached editor(core);
    PortProbe* first = editor.addProbe("first", a);
    PortProbe* gone = editor.addProbe("gone", a);
    PortProbe* third = editor.addProbe("third", a);
    // Makes a hole between two connected ports; a loop that stopped at the first empty slot would
    // never reach the third probe.
    gone->connectParameterPort(0, nullptr);
    BOOST_TEST(core.getConnection(a, 1) == nullptr);
    first->pushed.clear();
    third->pushed.clear();

    float v = 42.0f;
    core.extern_setParameter(a, &v, false);
    BOOST_TEST(first->pushed == std::vector<float>{42.0f});
    BOOST_TEST(third->pushed == std::vector<float>{42.0f});
    BOOST_TEST(gone->pushed.size() == 1u); // only its own connect
}

struct ExternCase
{
    const char* label;
    int index;
    // True when index is a published number that has to be mapped to an internal one.
    bool published;
    bool nullValue;
    const char* trace;
    bool reaches;
};
std::ostream& operator<<(std::ostream& s, const ExternCase& c)
{
    return s << c.label;
}
// Published 0 -> Cut (index 1); published 1 is a hole; the published count is 2.
const ExternCase kExternCases[] = {
    {"internal", 1, false, false, nullptr, true},
    {"published", 0, true, false, nullptr, true},
    {"published at the count", 2, true, false, "extern_setParameter with numAutomatable paramID 2 (>=2)", false},
    {"published hole", 1, true, false, nullptr, false},
    {"null value", 1, false, true, "extern_setParameter with NULL value", false},
    {"negative", -1, false, false, "extern_setParameter with paramID -1", false},
    {"excessive", 7, false, false, "extern_setParameter with excessive paramID 7", false},
};

BOOST_DATA_TEST_CASE(externChange_mapsPublishedIndices_andRefusesBadOnes, bdata::make(kExternCases), c)
{
    TableViewInterface core;
    core.addParameter("Env", "Att", k_float, 0.0f);
    // Cut has the internal index 1 and the published index 0. Without the mapping, published 0
    // would end up at Att and the probe would hear nothing.
    const int cut = core.addParameter("Flt", "Cut", k_float, 1.0f, 0, 100, kPF_automatable, 0);
    // Raises the published count from 1 to 2 with nothing behind number 1: that is the hole, and 2
    // is the first number out of range.
    core.extraPublished = 1;
    Attached editor(core);
    PortProbe* probe = editor.addProbe("probe", cut);
    probe->pushed.clear();

    TraceCapture trace;
    float v = 9.0f;
    core.extern_setParameter(c.index, c.nullValue ? nullptr : &v, c.published);
    BOOST_TEST(probe->pushed.size() == (c.reaches ? 1u : 0u));
    if (c.trace)
        BOOST_TEST(trace.contains(c.trace));
}

BOOST_AUTO_TEST_CASE(guiWrite_updatesTheConnectedControls_andShowsTheValue)
{
    TableViewInterface core;
    const int a = core.addParameter("Flt", "Cut", k_float, 1.0f);
    Attached editor(core);
    PortProbe* probe = editor.addProbe("probe", a);
    probe->pushed.clear();
    float v = 5.0f;
    // A write from the GUI has two effects: the core stores the value, and connected controls get
    // it once, which keeps several controls of one parameter in step.
    core.view_setParameter(a, &v);
    BOOST_TEST(core.value(a) == 5.0f);
    BOOST_TEST(probe->pushed == std::vector<float>{5.0f});
}

BOOST_AUTO_TEST_CASE(refresh_skipsMetersAndOtherModules)
{
    TableViewInterface core;
    const int cut = core.addParameter("Flt", "Cut", k_float, 1.0f);
    const int meter = core.addParameter("Flt", "Lvl", k_meter, 1.0f);
    const int attack = core.addParameter("Env", "Att", k_float, 3.0f);
    Attached editor(core);
    PortProbe* p1 = editor.addProbe("p1", cut);
    PortProbe* p2 = editor.addProbe("p2", attack);
    (void)meter;
    p1->pushed.clear();
    p2->pushed.clear();
    core.refreshParameters(core.getParameterInfo(attack, false)->moduleIndex);
    BOOST_TEST(p1->pushed.empty());
    BOOST_TEST(p2->pushed == std::vector<float>{3.0f});
    core.refreshAllParameters();
    BOOST_TEST(p1->pushed == std::vector<float>{1.0f});
}

BOOST_AUTO_TEST_CASE(unconnectedAutomatableParameters_areWarnedAbout)
{
    TraceCapture trace;
    TableViewInterface core;
    core.addModule("Flt", "Filter 1");
    core.addParameter("Flt", "Cut", k_float, 1.0f, 0, 1, kPF_automatable, 0, "Cutoff");
    core.addParameter("Flt", "Res", k_float, 1.0f, 0, 1, 0);
    core.attachViewMan(nullptr);
    core.warnUnconnectedParameters();
    BOOST_TEST(trace.contains("WARNING: Automatable Parameter w/o UI Control: Filter 1:Cutoff"));
    BOOST_TEST(!trace.contains(":Res"));
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(ViewInterfaceRecords)

BOOST_AUTO_TEST_CASE(findParameter_searchesOnlyTheNamedModule)
{
    TableViewInterface core;
    core.addParameter("Osc1", "Tune");
    // The same parameter name as in Osc1, so a search that ignored the module would return the
    // first one.
    const int second = core.addParameter("Osc2", "Tune");
    core.addModule("Empty");
    core.attachViewMan(nullptr);
    BOOST_REQUIRE(core.findParameter("Osc2", "Tune") != nullptr);
    BOOST_TEST(core.findParameter("Osc2", "Tune")->ParamID == second);
    BOOST_TEST(core.findParameter("Empty", "Tune") == nullptr);
    BOOST_TEST(core.findParameter("Osc3", "Tune") == nullptr);
    // Modules are numbered in the order in which they first appear: Osc1 is 0, Osc2 is 1.
    BOOST_TEST(core.getFirstParameterOfModule(1) == second);
}

BOOST_AUTO_TEST_CASE(modules_areFoundByShortAndLongName_andMarkedInUse)
{
    TableViewInterface core;
    core.addModule("Osc1", "Oscillator 1");
    core.addModule("Flt", "Filter");
    core.attachViewMan(nullptr);
    BOOST_TEST(core.getModuleInfo(1)->shortName == std::string("Flt"));
    BOOST_TEST(core.getModuleInfo(2) == nullptr);
    BOOST_TEST(core.getModuleInfo(-1) == nullptr);
    // The long name is matched at the start of the text; what follows it, here "/Saw", does not
    // matter.
    BOOST_TEST(core.getModuleInfoL("Oscillator 1/Saw") == core.getModuleInfo(0));
    BOOST_TEST(core.isModuleActive("Flt"));
    // Returns the record of the module it changed, or null for an unknown name, which is then also
    // reported as not active.
    BOOST_TEST(core.setModuleActive("Flt", false) == core.getModuleInfo(1));
    BOOST_TEST(!core.isModuleActive("Flt"));
    BOOST_TEST(core.setModuleActiveL("Filter", true) == core.getModuleInfo(1));
    BOOST_TEST(core.isModuleActive("Flt"));
    BOOST_TEST(core.setModuleActive("None", true) == nullptr);
    BOOST_TEST(!core.isModuleActive("None"));

    core.setSelectedModule("Oscillator 1/Saw");
    BOOST_TEST(core.getSelectedModuleIndex() == 0);
    BOOST_TEST(core.getSelectedModuleName() == std::string("Oscillator 1"));
    // An unknown name does not keep the old selection but clears it: index -1 and a null name.
    core.setSelectedModule("Nothing");
    BOOST_TEST(core.getSelectedModuleIndex() == -1);
    BOOST_TEST(core.getSelectedModuleName() == nullptr);
}

struct TextCase
{
    const char* label;
    int type;
    float value;
    // Set for the row that passes a null value and index 5, where the table has only parameter 0.
    bool noValue;
    const char* expected;
};
std::ostream& operator<<(std::ostream& s, const TextCase& c)
{
    return s << c.label;
}
// Floats and integers show whole numbers, cut towards zero: 0.75 gives 0 and -2.5 gives -2, not
// -3. Meta and meter values keep two decimals.
const TextCase kTextCases[] = {
    {"float truncates", k_float, 0.75f, false, "0"},
    {"float negative", k_float, -2.5f, false, "-2"},
    {"integer", k_integer, 3.0f, false, "3"},
    {"meta", k_meta, 0.5f, false, "0.50"},
    {"meter", k_meter, 1.25f, false, "1.25"},
    {"no value at all", k_float, 0.0f, true, "void"},
};

BOOST_DATA_TEST_CASE(valueText_followsTheParameterType, bdata::make(kTextCases), c)
{
    TableViewInterface core;
    core.addParameter("Flt", "P", c.type, c.value);
    core.attachViewMan(nullptr);
    char out[32] = {};
    core.getParameterValueString(c.noValue ? 5 : 0, c.noValue ? nullptr : &c.value, out);
    BOOST_TEST(std::string(out) == c.expected);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(ViewInterfaceMetaTargets)

// PCore with one meta axis and two target slots, and a target parameter.
struct MetaFixture
{
    // The order of the calls fixes the indices: XY1X is 0, the first slot takes 1 to 3, the second
    // 4 to 6, Cut is 7 and Res 8.
    MetaFixture()
    {
        core.addParameter("PCore", "XY1X", k_meta, 0.0f, 0, 1, 0, -1, "XY 1 X");
        for (int s = 1; s <= 2; ++s)
        {
            char n[8];
            std::snprintf(n, sizeof n, "MT1%d", s);
            // A slot holds the index of its target parameter; -1 means empty.
            mt[s - 1] = core.addParameter("PCore", n, k_integer, -1.0f, -1, 1000, 0, -1, s == 1 ? "Meta 1" : "Meta 2");
            std::snprintf(n, sizeof n, "ML1%d", s);
            // ML and MR start with the range -1 to 1. Assigning a target replaces it with limits
            // that fit that target.
            ml[s - 1] = core.addParameter("PCore", n, k_float, 0.0f, -1, 1);
            std::snprintf(n, sizeof n, "MR1%d", s);
            mr[s - 1] = core.addParameter("PCore", n, k_float, 0.0f, -1, 1);
        }
        cut = core.addParameter("Flt", "Cut", k_float, 20.0f, 0, 50, 0, -1, "Cutoff");
        res = core.addParameter("Flt", "Res", k_float, 1.0f, 0, 10, 0, -1, "Reso");
        editor = std::make_unique<Attached>(core);
    }
    QZ_ParameterInfo& rec(int i) { return *core.getParameterInfo(i, false); }
    std::string infoText() { return editor->viewMan.getInfoLine(0)->text; }

    TableViewInterface core;
    // Declared after core and so destroyed before it, as Attached holds a reference to core.
    std::unique_ptr<Attached> editor;
    int mt[2] = {}, ml[2] = {}, mr[2] = {};
    int cut = 0, res = 0;
};

BOOST_FIXTURE_TEST_CASE(assigningTwice_fillsTheLowestEmptySlot_thenEmptiesIt, MetaFixture)
{
    BOOST_TEST(core.getNumMetaTargets() == 2);
    core.assignMetaTarget(0, cut, -1);
    BOOST_TEST(core.getMetaTarget(0, 0) == cut);
    BOOST_TEST(core.getMetaTarget(0, 1) == -1);
    BOOST_TEST(infoText() == "Meta 1 -> Cutoff");
    BOOST_TEST(editor->viewMan.getInfoLine(0)->visible);
    // Cut is 20 in a range of 0 to 50. The upper amount is the way to the maximum, 50 - 20 = 30,
    // the lower one the way to the minimum, 0 - 20 = -20. The limits become the full span of 50 in
    // both directions.
    BOOST_TEST(core.value(ml[0]) == 30.0f);
    BOOST_TEST(core.value(mr[0]) == -20.0f);
    BOOST_TEST(rec(ml[0]).maxValue == 50.0f);
    BOOST_TEST(rec(mr[0]).minValue == -50.0f);

    // Assigning a target that already has a slot empties that slot, and amounts and limits go back
    // to their unassigned values.
    core.assignMetaTarget(0, cut, -1);
    BOOST_TEST(core.value(mt[0]) == -1.0f);
    BOOST_TEST(infoText() == "Meta 1 unassigned");
    BOOST_TEST(core.value(ml[0]) == 100.0f);
    BOOST_TEST(core.value(mr[0]) == -100.0f);
    BOOST_TEST(rec(ml[0]).maxValue == 200.0f);
    BOOST_TEST(rec(ml[0]).minValue == -200.0f);
    BOOST_TEST(rec(mr[0]).defaultValue == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(fullSlots_orParameterZero_changeNothing, MetaFixture)
{
    // The slots are filled directly. The second holds 108, an index no parameter has, and still
    // counts as taken.
    core.value(mt[0]) = static_cast<float>(res);
    core.value(mt[1]) = static_cast<float>(res + 100);
    core.writes.clear();
    core.assignMetaTarget(0, cut, -1);
    core.assignMetaTarget(0, 0, -1);
    BOOST_TEST(core.writes.empty());
    BOOST_TEST(core.getMetaTarget(0, 0) == res);
    BOOST_TEST(core.getMetaTarget(3, 0) == -1);
}

BOOST_FIXTURE_TEST_CASE(metaNames_cycleOverTheMetaParameters, MetaFixture)
{
    BOOST_TEST(core.getNumMetaParameters() == 1);
    BOOST_TEST(core.getNextMetaParameterName(0) == std::string("XY 1 X"));
    // With a single meta parameter the step to the next one wraps round to the same name.
    BOOST_TEST(core.getNextMetaParameterName(0) == std::string("XY 1 X"));
}

BOOST_AUTO_TEST_CASE(metaNames_withoutMetaParameters_sayNoMeta)
{
    TableViewInterface core;
    core.addParameter("Flt", "Cut");
    core.attachViewMan(nullptr);
    BOOST_TEST(core.getNumMetaParameters() == 0);
    BOOST_TEST(core.getNumMetaTargets() == 0);
    BOOST_TEST(core.getNextMetaParameterName(0) == std::string("NoMeta"));
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(ViewInterfaceCoreParameters)

BOOST_AUTO_TEST_CASE(firstModSourceUpdate_announcesEverySourceWhoseBitIsClear)
{
    TableViewInterface core;
    const int selector = core.addParameter("Mod", "Src", k_integer, 0.0f, 0, 3, kPF_modSource);
    const int modU1 = core.addParameter("PCore", "ModU1", k_integer);
    core.addModule("L1", "1");
    core.addModule("L2", "2");
    core.addModule("L3", "3");
    // Bit n - 1 belongs to source n; 0x5 is binary 101.
    core.setMask(modU1, 0x5u); // sources 1 and 3 in use, 2 not
    Attached editor(core);
    PortProbe* listener = editor.addProbe("listener", -1);
    // The names must exist before the update, which sends them along. Entry 0 precedes the three
    // sources, so the range 0 to 3 gives 4 names.
    core.buildModSourceNames(core.getParameterInfo(selector, false));
    BOOST_TEST(core.getNumModSourceNames() == 4);
    BOOST_TEST(core.getModSourceNames()[2] == std::string("2"));
    listener->heard.clear();

    // The first update without force reports only source 2, with the value 0; sources 1 and 3
    // count as in use from the start.
    core.updateModSourceUsage(false);
    std::vector<int> values;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listener->heard.size(); ++i)
        if (listener->heard[i] == 28)
        {
            // heard, heardValues and heardData run in parallel, one entry per message. The names
            // are read after the update has returned, so the pointers have to refer to lasting
            // text.
            values.push_back(listener->heardValues[i]);
            names.emplace_back(static_cast<const char*>(listener->heardData[i]));
        }
    BOOST_TEST(values == std::vector<int>{0});
    BOOST_TEST(names == std::vector<std::string>{"2"});
    BOOST_TEST(!core.isModuleActive("L2"));
    BOOST_TEST(core.isModuleActive("L1"));
    BOOST_TEST(core.getLastModSourceMask(0) == 0x5u);
    BOOST_TEST(core.getLastModSourceMask(1) == 0u);

    listener->heard.clear();
    // True announces all three sources, changed or not.
    core.updateModSourceUsage(true);
    int announced = 0;
    for (int type : listener->heard)
        announced += type == 28;
    BOOST_TEST(announced == 3);
}

BOOST_AUTO_TEST_CASE(modSourceParameters_areRecognised)
{
    TableViewInterface core;
    const int selector = core.addParameter("Mod", "Src", k_integer, 0.0f, 0, 3, kPF_modSource);
    // The flag kPF_modSource counts only on an integer parameter; kPF_modSourceLike also counts on
    // a float one, and ModU2 is recognised without any flag.
    const int floatSelector = core.addParameter("Mod", "FSrc", k_float, 0.0f, 0, 3, kPF_modSource);
    const int like = core.addParameter("Mod", "Like", k_float, 0.0f, 0, 3, kPF_modSourceLike);
    const int modU2 = core.addParameter("PCore", "ModU2", k_integer);
    const int plain = core.addParameter("Mod", "Amt", k_float);
    core.attachViewMan(nullptr);
    BOOST_TEST(core.isModSourceParameter(core.getParameterInfo(selector, false)));
    BOOST_TEST(!core.isModSourceParameter(core.getParameterInfo(floatSelector, false)));
    BOOST_TEST(core.isModSourceParameter(core.getParameterInfo(like, false)));
    BOOST_TEST(core.isModSourceParameter(core.getParameterInfo(modU2, false)));
    BOOST_TEST(!core.isModSourceParameter(core.getParameterInfo(plain, false)));
    BOOST_TEST(!core.isModSourceParameter(nullptr));
}

struct PageCase
{
    const char* label;
    bool hasPagesOn;
    float pagesOn;
    bool highlights;
};
std::ostream& operator<<(std::ostream& s, const PageCase& c)
{
    return s << c.label;
}
// A table without PagesOn counts as having pages on. Otherwise only 1 does: 2 is a different
// state, and 0.999 is not rounded up.
const PageCase kPageCases[] = {
    {"no PagesOn", false, 0.0f, true},
    {"PagesOn 1", true, 1.0f, true},
    {"PagesOn 0", true, 0.0f, false},
    {"PagesOn 2", true, 2.0f, false},
    {"PagesOn 0.999", true, 0.999f, false},
};

BOOST_DATA_TEST_CASE(pageChange_highlightsThePageOnlyWhilePagesAreOn, bdata::make(kPageCases), c)
{
    TableViewInterface core;
    const int page = core.addParameter("PCore", "PAGE", k_integer, 0.0f, 0, 8);
    if (c.hasPagesOn)
        core.addParameter("PCore", "PagesOn", k_integer, c.pagesOn, 0, 2);
    Attached editor(core);
    // Cleared so that a name left from setting up cannot pass for the result of selectPage.
    editor.viewMan.setHighlightName("");
    core.selectPage(3);
    BOOST_TEST(core.value(page) == 3.0f);
    BOOST_TEST(std::string(editor.viewMan.getHighlightName()) == (c.highlights ? "#page3" : ""));
}

BOOST_AUTO_TEST_CASE(locking_sendsTheLockMessageOncePerChange)
{
    TableViewInterface core;
    core.addInterCom();
    const int cut = core.addParameter("Flt", "Cut");
    core.attachViewMan(nullptr);
    QZ_ParameterInfo* record = core.getParameterInfo(cut, false);
    core.setParameterLocked(record, true);
    // The record is already locked, so this call must not send a second message.
    core.setParameterLocked(record, true);
    BOOST_TEST((record->flags & kPF_locked) != 0);
    core.setParameterLocked(record, false);
    BOOST_TEST((record->flags & kPF_locked) == 0);
    const std::string n = std::to_string(cut);
    BOOST_TEST(core.sentTexts == (std::vector<std::string>{"\\@PCore,GC1\\#lock Parameter\\+" + n,
                                                           "\\@PCore,GC1\\#unlock Parameter\\+" + n}));
}

BOOST_AUTO_TEST_CASE(clearingMidiLearn_endsTheLearnInProgress)
{
    TableViewInterface core;
    core.addParameter("PCore", "MidiC", k_complex, 0.0f, 0, 8);
    const int cut = core.addParameter("Flt", "Cut");
    Attached editor(core);
    editor.viewMan.startMidiLearn(cut);
    BOOST_TEST(editor.viewMan.getMidiLearnCount() == 1);
    // The learn in progress belongs to Cut, index 1, yet clearing 7 ends it too.
    core.clearMidiLearn(7);
    BOOST_TEST(editor.viewMan.getMidiLearnCount() == 0);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(ViewInterfaceInterCom)

const std::string k32(32, 's');
const std::string k33(33, 's');

struct SendCase
{
    const char* label;
    std::string addressees;
    std::string subject;
    std::string body;
    const char* trace;
};
std::ostream& operator<<(std::ostream& s, const SendCase& c)
{
    return s << c.label;
}
// Kept in a named pointer because the test below compares c.trace with it by address.
const char* const kSubjectRefusal = "this subject string will explode in your face (32 chars max). will return instead.. "
                                    "it's for your own good. trust me.";
const char* const kAddresseeRefusal = "this addressee string will explode in your face (32 chars max). will return "
                                      "instead.. it's for your own good. trust me.";
const SendCase kSendCases[] = {
    {"subject of 32", "ViewMan", k32, "1", nullptr},
    {"subject of 33", "ViewMan", k33, "1", kSubjectRefusal},
    {"addressees of 33", k33, "s", "1", kAddresseeRefusal},
    {"both too long: subject first", k33, k33, "1", kSubjectRefusal},
    // "\\@ViewMan\\#s\\+" takes 14 of the 1024 bytes and the terminator one more.
    {"body too long", "ViewMan", "s", std::string(1010, 'b'), "too long"},
};

BOOST_DATA_TEST_CASE(sending_refusesOverlongParts, bdata::make(kSendCases), c)
{
    TableViewInterface core;
    core.addInterCom();
    core.attachViewMan(nullptr);
    TraceCapture trace;
    core.sendInterComMessage(c.addressees.c_str(), c.subject.c_str(), c.body.c_str());
    if (c.trace)
    {
        BOOST_TEST(trace.contains(c.trace));
        BOOST_TEST(core.sentTexts.empty());
        // With both parts too long only the subject is reported, since it is tested first and the
        // call returns there.
        if (c.trace == kSubjectRefusal)
            BOOST_TEST(!trace.contains("addressee string"));
    }
    else
        BOOST_TEST(core.sentTexts == std::vector<std::string>{"\\@" + c.addressees + "\\#" + c.subject + "\\+" + c.body});
}

BOOST_AUTO_TEST_CASE(sending_fitsTheLongestBody)
{
    TableViewInterface core;
    core.addInterCom();
    core.attachViewMan(nullptr);
    // 14 bytes of framing and 1009 of body make 1023, which with the terminator fills the 1024
    // bytes exactly. One more is refused above.
    const std::string body(1009, 'b');
    core.sendInterComMessage("ViewMan", "s", body.c_str());
    BOOST_REQUIRE(core.sentTexts.size() == 1u);
    BOOST_TEST(core.sentTexts[0].size() == 1023u);
}

BOOST_AUTO_TEST_CASE(sending_withoutInterCom_isTraced)
{
    TableViewInterface core;
    core.addParameter("Flt", "Cut");
    core.attachViewMan(nullptr);
    TraceCapture trace;
    core.sendInterComMessage("ViewMan", "s", "b");
    BOOST_TEST(trace.contains("CAN'T FIND iCom:iMSG"));
}

struct PumpFixture
{
    // Both probes have a control name but no parameter, so they can be addressed without any value
    // being pushed to them.
    PumpFixture()
    {
        core.addInterCom();
        editor = std::make_unique<Attached>(core);
        knob = editor->addProbe("Knob 1", -1);
        other = editor->addProbe("Other", -1);
    }
    // Counts messages of type 3, the form in which a broadcast arrives. A message to a control by
    // name comes through receiveCom and is found in coms.
    int heardType3(PortProbe* p)
    {
        int n = 0;
        for (int t : p->heard)
            n += t == 3;
        return n;
    }
    TableViewInterface core;
    std::unique_ptr<Attached> editor;
    PortProbe* knob = nullptr;
    PortProbe* other = nullptr;
};

BOOST_FIXTURE_TEST_CASE(viewManAmongTheAddressees_getsTheMessageInsteadOfABroadcast, PumpFixture)
{
    // ViewControl alone would be a broadcast. With ViewMan in the list the view manager gets the
    // message and the broadcast is left out.
    core.queueInterCom("\\@ViewMan,ViewControl\\#SUBJ\\+body");
    core.processInterComMessages();
    BOOST_TEST(editor->viewMan.coms == std::vector<std::string>{"SUBJ|body"});
    BOOST_TEST(heardType3(knob) == 0);
}

BOOST_FIXTURE_TEST_CASE(groupAddressee_isBroadcastWithItsKindBit, PumpFixture)
{
    core.queueInterCom("\\@ViewControl\\#SUBJ\\+body");
    core.processInterComMessages();
    BOOST_TEST(editor->viewMan.coms.empty());
    BOOST_TEST(heardType3(knob) == 1);
    BOOST_TEST(heardType3(other) == 1);
}

BOOST_FIXTURE_TEST_CASE(controlName_reachesThatControlOnly_andUnknownNamesAreDropped, PumpFixture)
{
    // One addressee without a control does not hold up the others in the list.
    core.queueInterCom("\\@Knob 1,Nobody\\#SUBJ\\+body");
    core.processInterComMessages();
    BOOST_TEST(knob->coms == std::vector<std::string>{"SUBJ|body"});
    BOOST_TEST(other->coms.empty());
    BOOST_TEST(editor->viewMan.coms.empty());
}

BOOST_FIXTURE_TEST_CASE(oneTick_deliversEveryQueuedMessageInOrder, PumpFixture)
{
    // All three wait in the queue before the pump runs; one call has to empty it, not take one
    // message per tick.
    for (const char* s : {"A", "B", "C"})
        core.queueInterCom(std::string("\\@Knob 1\\#") + s + "\\+x");
    core.processInterComMessages();
    BOOST_TEST(knob->coms == (std::vector<std::string>{"A|x", "B|x", "C|x"}));
    BOOST_TEST(core.queue.empty());
}

BOOST_FIXTURE_TEST_CASE(subjectAndBody_areReadableOnlyDuringTheDispatch, PumpFixture)
{
    std::string seen;
    // The texts are copied here because both getters answer null again once the dispatch is over.
    knob->onCom = [&] { seen = std::string(core.getInterComMessageSubject()) + "/" + core.getInterComMessageData(); };
    core.queueInterCom("\\@Knob 1\\#SUBJ\\+body");
    core.processInterComMessages();
    BOOST_TEST(seen == "SUBJ/body");
    BOOST_TEST(core.getInterComMessageSubject() == nullptr);
    BOOST_TEST(core.getInterComMessageData() == nullptr);
}

// Texts leave the core under the process-wide lock, but receivers run after it is released,
// so a receiver that posts (and so takes the lock) cannot lock itself out.
BOOST_FIXTURE_TEST_CASE(receivers_runWithoutTheInterComLock_andMayPostAgain, PumpFixture)
{
    static bool lockedWhileTaken = false;
    core.onHandOut = [] {
        boost::mutex& mutex = QZ_InterComObject::getMutex();
        // try_lock fails instead of waiting when the mutex is held. If it succeeds, the mutex has
        // to be given back at once, or later users would block on it.
        lockedWhileTaken = !mutex.try_lock();
        if (!lockedWhileTaken)
            mutex.unlock();
    };
    bool freeInReceiver = false;
    knob->onCom = [&] {
        boost::mutex& mutex = QZ_InterComObject::getMutex();
        // Succeeds only if the pump released the lock before calling the receiver.
        freeInReceiver = mutex.try_lock();
        if (freeInReceiver)
            mutex.unlock();
        // Changing the lock flag sends a message and needs the mutex, so the mutex had to be
        // released above. The one entry in sentTexts below is this message.
        core.setParameterLocked(core.findParameter("iCom", "iMSG"), true);
    };
    core.queueInterCom("\\@Knob 1\\#SUBJ\\+body");
    core.processInterComMessages();
    BOOST_TEST(lockedWhileTaken);
    BOOST_TEST(freeInReceiver);
    BOOST_TEST(core.sentTexts.size() == 1u);
}

BOOST_AUTO_TEST_CASE(pumpWithoutQueue_isTracedAndDoesNothing)
{
    TableViewInterface core;
    core.addParameter("Flt", "Cut");
    core.attachViewMan(nullptr);
    TraceCapture trace;
    core.processInterComMessages();
    BOOST_TEST(trace.contains("can't find InterCom message queue parameter"));
}

BOOST_AUTO_TEST_SUITE_END()
