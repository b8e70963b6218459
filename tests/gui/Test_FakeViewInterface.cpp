// The fake core of the GUI tests: what the other tests rely on it to do.
#include "FakeViewInterface.h"

#include <boost/test/unit_test.hpp>

#include <vector>

// The fake stands in for the core in every GUI test; these pin what the tests rely on.
BOOST_AUTO_TEST_SUITE(FakeViewInterfaceSuite)

BOOST_AUTO_TEST_CASE(connect_fillsEightSlotsAndPushesValuesBack)
{
    FakeViewInterface core;
    const int cutoff = core.addParameter("Flt", "Cut", 0.5f, k_float, 0, 1);
    std::vector<QZ_ControlPort*> ports;
    for (int i = 0; i < 9; ++i)
        ports.push_back(reinterpret_cast<QZ_ControlPort*>(static_cast<std::uintptr_t>(0x1000 + 16 * i)));
    for (int i = 0; i < 8; ++i)
        BOOST_TEST(core.connect(ports[static_cast<std::size_t>(i)], cutoff, true));
    BOOST_TEST(!core.connect(ports[8], cutoff, true));
    BOOST_TEST(!core.connect(ports[8], 99, true));

    std::vector<QZ_ControlPort*> pushed;
    core.onValuePushed = [&](QZ_ControlPort* port, int index, float v) {
        BOOST_TEST(index == cutoff);
        BOOST_TEST(v == 0.25f);
        pushed.push_back(port);
    };
    core.connect(ports[3], -1, false);
    float v = 0.25f;
    core.view_setParameter(cutoff, &v);
    BOOST_TEST(pushed.size() == 7u);
    BOOST_TEST(*core.getParameterValuePointer(cutoff) == 0.25f);
    BOOST_TEST(core.getParameterValuePointer(5) == nullptr);
}

BOOST_AUTO_TEST_CASE(records_areFoundByModuleAndShortName)
{
    FakeViewInterface core;
    core.addParameter("Osc1", "Tune", 0);
    const int second = core.addParameter("Osc2", "Tune", 0);
    QZ_ParameterInfo* found = core.findParameter("Osc2", "Tune");
    BOOST_REQUIRE(found != nullptr);
    BOOST_TEST(found->ParamID == second);
    BOOST_TEST(core.findParameter("Osc3", "Tune") == nullptr);
    BOOST_TEST(core.getNumModules() == 2);
    BOOST_TEST(std::string(core.getModuleInfo(1)->shortName) == "Osc2");
    BOOST_TEST(core.getModuleInfo(7) == nullptr);
    BOOST_TEST(core.getParameterInfo(2, false) == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
