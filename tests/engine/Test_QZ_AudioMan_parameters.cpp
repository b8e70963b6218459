// Parameter access through the audio manager: rounding, refusals, normalised values, names and lookups.
#include "AudioManTestSupport.h"

#include "QZ_ModuleRecord.h"
#include "QZ_ParameterInterface.h"
#include "QZ_Types.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>

// Drives an audio manager holding a single test module, "Par", and checks what comes back through
// the manager's calls and what reaches the module. Fixture initializes a ParamAudioMan, which
// creates the ParamModule, so the cases find the module in place. The cases look ports up by short
// name, act through the manager, then read the result from the manager, the module's public
// members or the captured trace. Refusals count as results too: a null, 0, -1 or "n/a" is expected
// together with an unchanged last touched parameter or a trace text.
BOOST_AUTO_TEST_SUITE(parameterAccess)

namespace
{
// One number serves as port, as index into records and as index into values, so the order here
// must match the table the constructor fills. kNumPorts stays last because it sizes both arrays.
enum Port
{
    kInt,
    kWide,
    kFixed,
    kSel,
    kMeter,
    kText,
    kNumPorts
};

// "Par": an integer -10..10, a float -100..100, a float 5..5, a selector -2..2 with five
// names, a meter and a complex text.
class ParamModule : public QZ_AudioObject
{
public:
    // The first four ports get the flags 0xF, which the hide and publish checks later see change.
    // The meter and the text are stored without that call.
    explicit ParamModule(QZ_AudioMan* manager) : QZ_AudioObject(manager, "Par: Parameters")
    {
        update(0, kNumPorts, 2, 0, 0);
        QZ_ParameterInfo("Int", "Integer", k_integer, -10, 10, 0, "").withFlags(0xF).storeTo(records[kInt]);
        QZ_ParameterInfo("Wide", "Wide", k_float, -100, 100, 10, "").withFlags(0xF).storeTo(records[kWide]);
        // Minimum and maximum are equal, so the range has width zero. The normalised case needs
        // such a port to show that each position gives 5.
        QZ_ParameterInfo("Fixed", "Fixed", k_float, 5, 5, 5, "").withFlags(0xF).storeTo(records[kFixed]);
        // The minimum is below zero on purpose: a name's row is the value minus the minimum, so
        // the default of -2 is row 0.
        QZ_ParameterInfo("Sel", "Selector", k_integer, -2, 2, -2, "").withFlags(0xF).storeTo(records[kSel]);
        QZ_ParameterInfo("Met", "Meter", k_meter, 0, 1, 0, "").storeTo(records[kMeter]);
        QZ_ParameterInfo("Text", "Text", k_complexText, 0, 32, 0, "").storeTo(records[kText]);
    }
    int getVoiceDataSize() override { return 0; }
    int getGlobalDataSize() override { return 0; }
    QZ_ParameterInfo* getParameterInfo(int port) override { return &records[port]; }
    // The return type hides what is behind the pointer: a char buffer for kText, a single float
    // for the other ports. A caller has to know the kind of the port before it casts.
    void* getParameterValuePointer(int port) override
    {
        if (port == kText)
            return text;
        return &values[port];
    }
    // For ports other than kSel the result is 0 and *names is left as the caller had it, so the
    // count must be checked before the pointer is used.
    int getValueStrings(int port, const char (**names)[32]) override
    {
        if (port != kSel)
            return 0;
        *names = kNames;
        return 5;
    }
    // Keeps the port of each call in order, which lets a case prove that a write did not get as
    // far as the module.
    void parameterChanged(const int* port, float*, float*) override { changes.push_back(*port); }

    // Each row is a full 32 chars, padded with zeros, because the interface hands out a pointer to
    // rows of exactly that size.
    static constexpr char kNames[5][32] = {"minus two", "minus one", "zero", "one", "two"};
    QZ_ParameterInfo records[kNumPorts];
    float values[kNumPorts] = {};
    char text[32] = "hello";
    std::vector<int> changes;
};

class ParamAudioMan : public AudioManTest::TestAudioMan
{
public:
    ParamAudioMan() : TestAudioMan(false) {}
    // The raw pointer is kept beside the one given to addModule so that cases can look into the
    // module. It is null until this has run, and Fixture calls nothing but initialize before the
    // cases use it.
    void createModules() override
    {
        module = new ParamModule(this);
        addModule(module);
    }
    ParamModule* module = nullptr;
};

struct Fixture
{
    Fixture() { man.initialize(); }
    int id(const char* name) { return man.findParameterIndex("Par", name); }
    // Declared before man, so the capture exists before the manager is built and is destroyed
    // after it.
    TraceCapture log;
    ParamAudioMan man;
};
} // namespace

struct RoundRow
{
    float in;
    float stored;
};
// The data test case prints its sample when a check fails, so the row type needs a stream
// operator.
std::ostream& operator<<(std::ostream& os, const RoundRow& r)
{
    return os << r.in;
}
// Halves go up, not away from zero: floor(-2.5 + 0.5) is -2, where rounding away from zero would
// give -3. In the same way 2.4 gives floor(2.9) = 2 and -2.6 gives floor(-2.1) = -3.
const RoundRow kRounding[] = {{2.5f, 3.0f}, {-2.5f, -2.0f}, {2.4f, 2.0f}, {-2.6f, -3.0f}};

BOOST_DATA_TEST_CASE(setParameterValue_roundsIntegersHalfUp, kRounding, row)
{
    Fixture f;
    f.man.setParameterValue(f.id("Int"), row.in, false);
    BOOST_TEST(f.man.getParameterValue(f.id("Int"), false) == row.stored);
    BOOST_TEST(f.man.getLastTouchedParameter() == f.id("Int"));
}

// An unchanged value must not reach parameterChanged, yet it still counts as a touch of the
// parameter.
BOOST_FIXTURE_TEST_CASE(setParameterValue_sameValueCallsNothingBelow, Fixture)
{
    const int wide = id("Wide");
    man.setParameterValue(wide, 10.0f, false); // the default
    BOOST_TEST(man.module->changes.empty());
    BOOST_TEST(man.getLastTouchedParameter() == wide);
}

BOOST_FIXTURE_TEST_CASE(setParameterValue_meterOnlyTraces, Fixture)
{
    man.setParameterValue(id("Met"), 0.5f, false);
    BOOST_TEST(log.contains("type = k_meter!"));
    BOOST_TEST(man.getLastTouchedParameter() == -1);
}

// host-supplied indices outside the table read and write nothing.
BOOST_FIXTURE_TEST_CASE(outOfRangeIndicesAreRefused, Fixture)
{
    // Valid indices run from 0 to count - 1, so count itself is the first one refused.
    const int count = man.getNumParameters(false);
    BOOST_TEST(man.getNumParameters() == count);
    for (int bad : {-1, count, count + 1000, 1 << 30})
    {
        BOOST_TEST(!man.getParameterInfo(bad, false));
        BOOST_TEST(!man.getParameterInfo(bad, true));
        BOOST_TEST(man.getParameterValue(bad, false) == 0.0f);
        BOOST_TEST(man.getParameterValue(bad, true) == 0.0f);
        BOOST_CHECK_NO_THROW(man.setParameterValue(bad, 1.0f, false));
        BOOST_CHECK_NO_THROW(man.setParameterValue(bad, 1.0f, true));
        BOOST_CHECK_NO_THROW(man.setParameterNormalized(bad, 0.5f, true));
        BOOST_TEST(std::string(man.getParameterValueString(bad, true)) == "n/a");
        BOOST_TEST(man.getParameterID(bad) == -1);
        BOOST_TEST(!man.getComplexParameterModuleData(bad));
        BOOST_CHECK_NO_THROW(man.setComplexParameter(bad, "x", 1));
    }
    // A refused write must not be remembered as a touch either.
    BOOST_TEST(man.getLastTouchedParameter() == -1);
}

// The value is minimum + position * width: -100 + 0.5 * 200 = 0, which also differs from the
// default of 10, and 5 + 0.9 * 0 = 5.
BOOST_FIXTURE_TEST_CASE(setParameterNormalized_mapsTheRange, Fixture)
{
    man.setParameterNormalized(id("Wide"), 0.5f, false);
    BOOST_TEST(man.getParameterValue(id("Wide"), false) == 0.0f);
    man.setParameterNormalized(id("Fixed"), 0.9f, false);
    BOOST_TEST(man.getParameterValue(id("Fixed"), false) == 5.0f);
}

// Value 2 is row 2 - (-2) = 4, "two". The way back adds the minimum: "zero" is row 2, so -2 + 2 =
// 0.
BOOST_FIXTURE_TEST_CASE(valueNames_countFromTheMinimum, Fixture)
{
    const int sel = id("Sel");
    const char (*names)[32] = nullptr;
    BOOST_TEST(man.getNumValueStrings(sel, &names, false) == 5);
    BOOST_TEST(std::string(man.getParameterValueString(sel, false)) == "minus two");
    man.setParameterValue(sel, 2.0f, false);
    BOOST_TEST(std::string(man.getParameterValueString(sel, false)) == "two");
    BOOST_TEST(man.getValueForValueString(sel, "zero", false) == 0);
    BOOST_TEST(man.getValueForValueString(sel, "one", false) == 1);
    // An unknown name gives 0, the same number as the valid name "zero", so only the trace tells
    // the two apart.
    BOOST_TEST(man.getValueForValueString(sel, "three", false) == 0);
    BOOST_TEST(log.contains("ALERT: QZ_AudioMan::getValueForValueString Param "));
    BOOST_TEST(log.contains("has no value three"));
    BOOST_TEST(man.getValueForValueString(id("Wide"), "x", false) == 0);
    BOOST_TEST(log.contains("has no value strings"));
    BOOST_TEST(std::string(man.getParameterValueString(id("Wide"), false)) == "n/a");
}

BOOST_FIXTURE_TEST_CASE(lookups_byShortNames, Fixture)
{
    BOOST_TEST(man.findModuleIndex("Par") >= 0);
    BOOST_TEST(man.findModuleIndex("Nope") == -1);
    BOOST_TEST(!man.findParameter("Nope", "Int"));
    BOOST_TEST(man.findParameterIndex("Nope", "Int") == -1);
    BOOST_TEST(log.contains("ALERT: can't find param Nope Int"));
    QZ_ParameterInfo* info = man.findParameterByShortName("Sel");
    BOOST_REQUIRE(info);
    // ParamID is the index in the manager's table, not the port within the module.
    BOOST_TEST(info->ParamID == id("Sel"));
    BOOST_TEST(man.findParameterByModulePort(man.findModuleIndex("Par"), kSel) == id("Sel"));
    BOOST_TEST(man.findParameterByModulePort(man.findModuleIndex("Par"), 99) == -1);
    // The module's full name is "Par: Parameters", and the part on either side of the colon finds
    // it.
    BOOST_TEST(man.findModule("Parameters") == man.module);
    BOOST_TEST(man.findModule("Par") == man.module);
    BOOST_TEST(std::string(man.getModuleName(man.findModuleIndex("Par"))) == "Par: Parameters");
    BOOST_TEST(!man.getModuleInfo(-1));
    BOOST_TEST(!man.getModuleInfo(man.getNumModules()));
    BOOST_TEST(man.mapPublishedIndex(0) >= 0);
}

// The steps build on each other. Hiding takes the 0xC bits from 0xF and sets 0x100, publishing
// puts 0x4 back, and extending adds to the maximum set before: 1 + 3 = 4.
BOOST_FIXTURE_TEST_CASE(reshaping_andItsTraces, Fixture)
{
    QZ_ParameterInfo* wide = man.findParameter("Par", "Wide");
    man.hideParameter("Par", "Wide");
    BOOST_TEST((wide->flags & 0xC) == 0);
    BOOST_TEST((wide->flags & 0x100) != 0);
    man.hideParameter("Par", "Nope");
    BOOST_TEST(log.contains("couldn't hide Par Nope"));
    man.setParameterRange("Par", "Wide", -1, 1, 0.5f);
    BOOST_TEST(wide->minValue == -1.0f);
    BOOST_TEST(wide->defaultValue == 0.5f);
    log.clear();
    man.setParameterRange("Par", "Gone", 0, 1, 0);
    BOOST_TEST(log.contains("couldn't hide Par Gone"));
    man.publishParameter("Par", "Wide", 7);
    BOOST_TEST((wide->flags & 0x4) != 0);
    BOOST_TEST(wide->publishOrder == 7);
    man.publishParameter("Par", "Gone", 1);
    BOOST_TEST(log.contains("Couldn't find param object Par Gone"));
    man.extendParameterMax("Par", "Wide", 3);
    BOOST_TEST(wide->maxValue == 4.0f);
    man.setParameterDefault("Par", "Wide", 0.25f);
    BOOST_TEST(wide->defaultValue == 0.25f);
    // publishParameter has already left "Couldn't find param object" in the log. Without clearing
    // it, the next check would pass on that old text.
    log.clear();
    man.setParameterDefault("Par", "Gone", 1.0f);
    BOOST_TEST(log.contains("Couldn't find param object"));
    man.hideModuleParameters("Par");
    BOOST_TEST((man.findParameter("Par", "Int")->flags & 0x100) != 0);
    man.setParameterDefaultModSource("Par", "Int", "none");
    BOOST_TEST(man.findParameter("Par", "Int")->defaultValue == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(complexParameters, Fixture)
{
    const int text = id("Text");
    BOOST_TEST(man.getComplexParameterModuleData(text) == man.module->text);
    BOOST_TEST(!man.getComplexParameterModuleData(id("Wide")));
    // The size of 4 includes the terminator. Three bytes alone over "hello" would leave "byelo".
    man.setComplexParameter(text, "bye", 4);
    BOOST_TEST(std::string(man.module->text) == "bye");
}

// The manager has no matrix module here, so the update only takes back the pending request and the
// apply count of each circuit stays at 0.
BOOST_FIXTURE_TEST_CASE(voiceRouting_withoutMatrixOnlyClears, Fixture)
{
    man.requestRoutingUpdate();
    BOOST_TEST(man.isRoutingUpdatePending());
    man.updateVoiceRouting();
    BOOST_TEST(!man.isRoutingUpdatePending());
    for (int c = 0; c < man.getNumCircuits(); ++c)
        BOOST_TEST(man.getProcessState()->applyCounts[c] == 0);
}

BOOST_AUTO_TEST_SUITE_END()
