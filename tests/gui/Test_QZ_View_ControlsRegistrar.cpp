// The control type registrar: one shared object, registered types in order and value-text objects.
#include "TestSupport.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <boost/test/unit_test.hpp>

#include <iterator>
#include <string>

using TestSupport::TraceCapture;

namespace
{
// Creator function for the tables below. Without bounds it makes a control with an empty
// rectangle, and its address is also the key by which getControlObjectSize finds a type.
QZ_ViewControl* makePlain(QZ_Object*, const QZ_Rect* bounds)
{
    return new QZ_ViewControl(nullptr, bounds ? *bounds : QZ_Rect{});
}
const ControlTypeInfo kKnob{"Knob", 40, 40, 0x1700, &makePlain, nullptr, 0};
// Shares only the name with kKnob; sizes and creator differ, so the lookups show which of the two
// was kept.
const ControlTypeInfo kOtherKnob{"Knob", 10, 10, 0, nullptr, nullptr, 0};
const ControlTypeInfo kPane{"Pane", 100, 80, 0, &makePlain, nullptr, 0};

int sourceRuns = 0;
void addProbeClasses()
{
    ++sourceRuns;
    // The table is static so that its entries outlive this call. Both entries carry the same name,
    // and the lookup below must yield the first, with size 8.
    static const QZ_ControlClass kProbe[] = {{"LazyProbe", &makePlain, 8}, {"LazyProbe", nullptr, 0}};
    QZ_View_ControlsRegistrar::addControlClasses(kProbe, std::size(kProbe));
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_ControlsRegistrarSuite)

BOOST_AUTO_TEST_CASE(registrar_isOneSharedObjectMadeOnFirstUse)
{
    TraceCapture capture;
    BOOST_TEST(!QZ_View_ControlsRegistrar::exists());
    QZ_View_ControlsRegistrar* registrar = QZ_View_ControlsRegistrar::getRegistrar();
    BOOST_TEST(QZ_View_ControlsRegistrar::getRegistrar() == registrar);
    BOOST_TEST(capture.contains("QZ_View_ControlsRegistrar instanceCounter: "));
    QZ_View_ControlsRegistrar::releaseRegistrar();
    BOOST_TEST(!QZ_View_ControlsRegistrar::exists());
}

BOOST_AUTO_TEST_CASE(registerControlType_keepsCopiesInOrderAndIgnoresRepeats)
{
    TraceCapture capture;
    QZ_View_ControlsRegistrar* registrar = QZ_View_ControlsRegistrar::getRegistrar();
    registrar->registerControlType(kKnob, 120);
    registrar->registerControlType(kPane, 300);
    // This name is already taken, so the call leaves only a warning: the size stays 120 and the
    // width 40, not 8 and 10.
    registrar->registerControlType(kOtherKnob, 8);
    BOOST_TEST(capture.contains("warning: control type already registered"));

    ControlTypeInfo* knob = registrar->getControlTypeInfo("Knob");
    BOOST_REQUIRE(knob != nullptr);
    BOOST_TEST(knob != &kKnob); // a copy
    BOOST_TEST(knob->objectSize == 120);
    BOOST_TEST(knob->defaultWidth == 40.0f);
    // The records are chained through next in the order of registration: Knob, then Pane, then
    // null.
    BOOST_TEST(knob->next == registrar->getControlTypeInfo("Pane"));
    BOOST_TEST(registrar->getControlTypeInfo("Pane")->next == nullptr);
    // isRegistered goes by the name alone, so it is true for kOtherKnob although that record was
    // turned away.
    BOOST_TEST(registrar->isRegistered(kOtherKnob));

    BOOST_TEST(registrar->getControlTypeInfo("Slider") == nullptr);
    BOOST_TEST(capture.contains("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: Slider"));
    QZ_View_ControlsRegistrar::releaseRegistrar();
}

BOOST_AUTO_TEST_CASE(valueToStringObjects_areFoundByNameAndRepeatsStayWithTheCaller)
{
    TraceCapture capture;
    {
        QZ_ViewMan viewMan(nullptr);
        auto* hertz = new QZ_ValueToStringObject("hertz");
        auto* msec = new QZ_ValueToStringObject("msec");
        auto* repeat = new QZ_ValueToStringObject("hertz");
        viewMan.registerValueToString(hertz);
        viewMan.registerValueToString(msec);
        viewMan.registerValueToString(repeat);
        BOOST_TEST(capture.contains("warning: ValueToStringObject already registered"));
        BOOST_TEST(viewMan.getValueToString("msec") == msec);
        BOOST_TEST(viewMan.getValueToString("hertz") == hertz);
        BOOST_TEST(viewMan.getValueToString("dbval") == nullptr);
        BOOST_TEST(capture.contains("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: dbval"));
        BOOST_TEST(hertz->getHost() != nullptr);
        QZ_View_ControlsRegistrar::getRegistrar()->registerControlType(kPane, 300);
        // kPane is the one type registered here with makePlain, so its size 300 comes back; a null
        // creator gives 0.
        BOOST_TEST(viewMan.getControlObjectSize(&makePlain) == 300);
        BOOST_TEST(viewMan.getControlObjectSize(nullptr) == 0);
        // The refused object was not taken over, so it is deleted here; hertz and msec are left to
        // the view manager.
        delete repeat;
    }
    // Nothing in this test released the registrar, so the view manager must have done so when it
    // went.
    BOOST_TEST(!QZ_View_ControlsRegistrar::exists());
}

BOOST_AUTO_TEST_CASE(classSource_runsOnceAtTheFirstQuestion)
{
    // The product names its registration when instances are made; the tables are built when
    // the first editor asks for a class.
    QZ_View_ControlsRegistrar::setClassSource(&addProbeClasses);
    BOOST_TEST(sourceRuns == 0);
    BOOST_TEST(QZ_ViewMan::hasBuiltInControlClass("LazyProbe"));
    BOOST_TEST(sourceRuns == 1);
    const QZ_ControlClass* probe = QZ_View_ControlsRegistrar::findControlClass("LazyProbe");
    BOOST_REQUIRE(probe);
    BOOST_TEST(probe->objectSize == 8);
    BOOST_TEST(!QZ_ViewMan::hasBuiltInControlClass("NoSuchControl"));
    // Neither an unknown name nor the request for this box may run the source a second time, which
    // would add its table twice.
    QZ_View_ControlsRegistrar::getLatencyResetBox();
    BOOST_TEST(sourceRuns == 1);
}

BOOST_AUTO_TEST_SUITE_END()
