// The base view interface over the product's audio manager: records, lookups and published indices.
#include "ModulePresetList.h"
#include "QZ_AudioMan.h"
#include "QZ_Base_View_Interface.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "TraceCapture.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// The base view over the product's audio manager, with the preset name kept in the test
// (the preset code answers it for real) and an optional module preset list.
class ProductView : public QZ_Base_View_Interface
{
public:
    explicit ProductView(QZ_AudioMan* m) : man(m) {}
    QZ_AudioMan* getAudioMan() override { return man; }
    void setCurrentPresetName(const char* n, const char* s, const char*) override
    {
        name = n ? n : "";
        suffix = s ? s : "";
        ++nameSets;
    }
    const char* getCurrentPresetName(const char*) override { return name.c_str(); }
    const char* getCurrentSuffix(const char*) override { return suffix.c_str(); }
    ModulePresetList* getModulePresetList(const char* module) override
    {
        return list && module && std::strcmp(module, list->getListName()) == 0 ? list.get() : nullptr;
    }
    void view_setParameter(int index, const void* value) override
    {
        const QZ_ParameterInfo* info = getParameterInfo(index, false);
        if (info && info->baseType() != k_complex && value)
            writes.push_back({index, *static_cast<const float*>(value)});
        QZ_Base_View_Interface::view_setParameter(index, value);
    }
    void extern_setParameter(int index, const void* value, bool published) override
    {
        externs.push_back(index);
        QZ_Base_View_Interface::extern_setParameter(index, value, published);
    }
    int index(const char* module, const char* parameter) { return parameterIndexOf(module, parameter); }
    void writeText(const char* module, const char* parameter, const char* text)
    {
        char buffer[256] = {};
        QZ_STD::snprintf(buffer, sizeof buffer, "%s", text);
        view_setParameter(index(module, parameter), buffer);
    }

    QZ_AudioMan* man;
    std::string name = "...", suffix;
    int nameSets = 0;
    std::unique_ptr<ModulePresetList> list;
    std::vector<std::pair<int, float>> writes;
    std::vector<int> externs;
};

struct Product
{
    Product()
    {
        man->initialize();
        viewMan = std::make_unique<QZ_ViewMan>(&view);
    }
    ~Product()
    {
        viewMan.reset();
    }
    std::unique_ptr<Zelquorin_AudioMan> man = std::make_unique<Zelquorin_AudioMan>(Zelquorin_AudioMan::kPluginID);
    ProductView view{man.get()};
    std::unique_ptr<QZ_ViewMan> viewMan;
};

// An integer parameter of the product that has value names, with their count.
int namedInteger(QZ_AudioMan& man, int& count)
{
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, false);
        const char(*names)[32] = nullptr;
        if (info && info->baseType() == k_integer && info->minValue == 0.0f)
        {
            count = man.getNumValueStrings(i, &names, false);
            if (names && count >= 4)
                return i;
        }
    }
    return -1;
}
} // namespace

BOOST_AUTO_TEST_SUITE(BaseViewInterface)

BOOST_AUTO_TEST_CASE(construction_setsTheTagAndTheNativeSuffix)
{
    TraceCapture trace;
    ProductView view(nullptr);
    BOOST_TEST(view.getTag() == 0x61755649);
    BOOST_TEST(std::string(view.getNativeSuffix()) == "fxp");
    BOOST_TEST(trace.contains("QZ_Base_View_Interface::QZ_Base_View_Interface()"));
    BOOST_TEST(view.getParameterInfo(0, false) == nullptr);
    BOOST_TEST(view.getNumParameters() == 0);
}

BOOST_FIXTURE_TEST_CASE(attach_copiesRecordsAndMarksEveryModuleInUse, Product)
{
    BOOST_TEST(view.getNumParameters() == man->getNumParameters(false));
    BOOST_TEST(view.getNumModules() == man->getNumModules());
    BOOST_REQUIRE(view.getNumModules() > 0);
    for (int i = 0; i < view.getNumModules(); ++i)
    {
        BOOST_TEST((view.getModuleInfo(i)->flags & 0x100) != 0);
        BOOST_TEST(std::string(view.getModuleInfo(i)->shortName) == man->getModuleInfo(i)->shortName);
    }
    QZ_ParameterInfo* copy = view.getParameterInfo(3, false);
    BOOST_REQUIRE(copy != nullptr);
    BOOST_TEST(copy != man->getParameterInfo(3, false));
    BOOST_TEST(std::string(copy->shortName) == man->getParameterInfo(3, false)->shortName);
    BOOST_TEST(view.findParameter("PCore", "SelMod") != nullptr);
}

BOOST_FIXTURE_TEST_CASE(moduleLookups_outsideTheTable_answerNothing, Product)
{
    const int count = view.getNumModules();
    for (int index : {-1, count, count + 1000, 1 << 30})
        BOOST_TEST(view.getModuleInfo(index) == nullptr);
    BOOST_TEST(view.getParameterInfo(-1, false) == nullptr);
    BOOST_TEST(view.getParameterInfo(view.getNumParameters(), false) == nullptr);
}

BOOST_FIXTURE_TEST_CASE(publishedIndices_mapToTheirParameters_andHolesAnswerNothing, Product)
{
    int automatable = 0, complexAutomatable = 0;
    for (int i = 0; i < man->getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* info = man->getParameterInfo(i, false);
        if (info->hasFlag(kPF_automatable))
        {
            ++automatable;
            complexAutomatable += info->baseType() == k_complex;
        }
    }
    BOOST_TEST(view.getPublishedCount() == automatable);
    int mapped = 0;
    for (int p = 0; p < view.getPublishedCount(); ++p)
        if (const QZ_ParameterInfo* info = view.getParameterInfo(p, true))
        {
            ++mapped;
            BOOST_TEST(info->publishedIndex == p);
            BOOST_TEST(info->baseType() != k_complex);
        }
    BOOST_TEST(mapped == automatable - complexAutomatable);
    BOOST_TEST(view.getParameterInfo(view.getPublishedCount(), true) == nullptr);
    BOOST_TEST(view.getParameterInfo(-1, true) == nullptr);
}

BOOST_FIXTURE_TEST_CASE(complexAutomatableParameter_leavesAHoleThatAnswersNothing, Product)
{
    // The engine's record of published index 0 turns complex for the next attach.
    QZ_ParameterInfo* engineRecord = man->getParameterInfo(view.getParameterInfo(0, true)->ParamID, false);
    const std::int32_t type = engineRecord->type;
    engineRecord->type = k_complex;
    view.attachViewMan(viewMan.get());
    engineRecord->type = type;

    BOOST_TEST(view.getParameterInfo(0, true) == nullptr);
    BOOST_TEST(view.getParameterInfo(1, true) != nullptr);
    view.externs.clear();
    float v = 1.0f;
    view.extern_setParameter(0, &v, true);
    BOOST_TEST(view.externs.size() == 1u); // the call itself, which then does nothing
}

struct NameCase
{
    const char* label;
    float minimum;
    float value;
    int name; // -1: the number
};
std::ostream& operator<<(std::ostream& s, const NameCase& c)
{
    return s << c.label;
}
const NameCase kNameCases[] = {
    {"minimum -2, value 0", -2.0f, 0.0f, 2},
    {"minimum 0, value 1", 0.0f, 1.0f, 1},
    {"below the minimum", 0.0f, -1.0f, -1},
    {"past the names", 0.0f, 5000.0f, -1},
};

BOOST_DATA_TEST_CASE(integerText_usesValueNamesOnlyWhereOneExists, bdata::make(kNameCases), c)
{
    Product product;
    int count = 0;
    const int index = namedInteger(*product.man, count);
    BOOST_REQUIRE(index >= 0);
    const char(*names)[32] = nullptr;
    product.man->getNumValueStrings(index, &names, false);
    product.view.getParameterInfo(index, false)->minValue = c.minimum;
    char out[32] = {};
    product.view.getParameterValueString(index, &c.value, out);
    const std::string expected = c.name >= 0 ? names[c.name] : std::to_string(static_cast<int>(c.value));
    BOOST_TEST(std::string(out) == expected);
}

BOOST_FIXTURE_TEST_CASE(guiWrite_reachesTheAudioManagerAndTheControls, Product)
{
    const int page = view.index("PCore", "PAGE");
    BOOST_REQUIRE(page >= 0);
    view.externs.clear();
    float v = 3.0f;
    view.view_setParameter(page, &v);
    BOOST_TEST(man->getParameterValue(page, false) == 3.0f);
    BOOST_TEST(*view.getParameterValuePointer(page) == 3.0f);
    BOOST_TEST(view.externs == std::vector<int>{page});
}

BOOST_FIXTURE_TEST_CASE(patchState_isACopyOwnedByTheCaller, Product)
{
    view.writes.clear();
    int size = 0;
    char* state = view.getStateInfo(nullptr, &size);
    BOOST_REQUIRE(state != nullptr);
    int expected = 0;
    const char* original = man->getStateInfo(&expected, false, nullptr);
    BOOST_TEST(size == expected);
    BOOST_TEST(static_cast<const void*>(state) != static_cast<const void*>(original));
    BOOST_TEST(std::memcmp(state, original, static_cast<std::size_t>(size)) == 0);
    QZ_FREE(state);
    BOOST_TEST(view.writes.empty());
}

BOOST_FIXTURE_TEST_CASE(moduleState_selectsTheModuleOnlyForTheRequest, Product)
{
    const QZ_ModuleRecord* module = view.getModuleInfo(3);
    BOOST_REQUIRE(module != nullptr);
    view.list = std::make_unique<ModulePresetList>("Zelquorin", module->longName, 2);
    const int selector = view.index("PCore", "SelMod");
    view.writes.clear();
    int size = 0;
    char* state = view.getStateInfo(module->longName, &size);
    BOOST_TEST(state != nullptr);
    QZ_FREE(state);
    BOOST_TEST(view.writes == (std::vector<std::pair<int, float>>{{selector, static_cast<float>(module->index)},
                                                                   {selector, 0.0f}}));
    BOOST_TEST(man->getParameterValue(selector, false) == 0.0f);

    view.writes.clear();
    view.list = std::make_unique<ModulePresetList>("Zelquorin", module->longName, 0);
    state = view.getStateInfo(module->longName, &size);
    QZ_FREE(state);
    BOOST_TEST(view.writes.empty());
}

BOOST_FIXTURE_TEST_CASE(presetChange_takesTheSuffixOfTheStoredFileName, Product)
{
    view.writeText("PCore", "PFile", "Bass.zqp");
    view.name = "Bass";
    view.presentPresetChanged();
    BOOST_TEST(view.name == "Bass");
    BOOST_TEST(view.suffix == "zqp");

    view.writeText("PCore", "PFile", "Lead.zqp");
    view.presentPresetChanged();
    BOOST_TEST(view.name == "Bass");
    BOOST_TEST(view.suffix == "fxp");

    view.name = "...";
    view.presentPresetChanged();
    BOOST_TEST(view.name == "initialize");
}

BOOST_FIXTURE_TEST_CASE(ignoredPresetNotification_isConsumedOnce, Product)
{
    view.externSetPresetName("Pad");
    BOOST_TEST(view.name == "Pad");
    BOOST_TEST(view.suffix == ".fxp");
    view.setIgnorePresetNotification(true);
    const int sets = view.nameSets;
    view.presentPresetChanged();
    BOOST_TEST(view.nameSets == sets);
    BOOST_TEST(!view.isPresetNotificationIgnored());
    view.presentPresetChanged();
    BOOST_TEST(view.nameSets > sets);
}

// Hosts and the engine report changes from their own threads; the view touches its controls
// only on its own tick.
BOOST_FIXTURE_TEST_CASE(changesFromOtherThreads_areAppliedOnTheTick, Product)
{
    const int page = view.index("PCore", "PAGE");
    const int led = view.index("PCore", "LED");
    view.externs.clear();
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i)
        {
            view.markParameterChanged(page);
            view.markParameterChanged(led);
        }
        view.markParameterChanged(-5);
        view.markParameterChanged(1 << 30);
        view.markPresetChanged();
    });
    producer.join();
    BOOST_TEST(view.externs.empty());
    const int sets = view.nameSets;

    viewMan->onTimer();
    std::vector<int> expected{page, led};
    std::sort(expected.begin(), expected.end());
    BOOST_TEST(view.externs == expected);
    BOOST_TEST(view.nameSets == sets + 1);

    // Each mark is shown once.
    view.externs.clear();
    BOOST_TEST(view.applyMarkedChanges() == 0);
    BOOST_TEST(view.externs.empty());
    BOOST_TEST(view.nameSets == sets + 1);
}

BOOST_AUTO_TEST_SUITE_END()
