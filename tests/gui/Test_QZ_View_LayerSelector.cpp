// The layer selector: cells and clicks, the value and its rounding, the stored default layer,
// client panes, menus and skin lines.
#include "PaneTestSupport.h"
#include "QZ_MenuItem.h"
#include "QZ_Preferences.h"
#include "QZ_Types.h"
#include "QZ_View_LayerSelector.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ostream>
#include <string>
#include <vector>

using namespace PaneTest;
using TestSupport::TraceCapture;

namespace
{
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A pane with layers "A" .. "D" (as many as asked) and a selector of 200 x 16 at (0, 0)
// attached to it.
struct SelectorEditor : Editor
{
    LoggedPane* tabs = nullptr;
    QZ_View_LayerSelector* selector = nullptr;
    QZ_Colour text{&viewMan, "text", 0x000000ffu};
    QZ_Colour border{&viewMan, "border", 0x808080ffu};

    explicit SelectorEditor(int layers = 3)
    {
        tabs = pane(100, 100, 200, 200, "Tabs");
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < layers; ++i)
            tabs->setProperty("layer", i, names[i]);
        selector = new QZ_View_LayerSelector(&viewMan, QZ_Rect{0, 0, 200, 16});
        root->addControl(selector, kAll, false);
        selector->setEditMode(false);
        selector->setProperty("clientpane", 0, "Tabs");
    }
    std::vector<std::string> cellTexts()
    {
        selector->setColour(&border, 1);
        selector->setColour(&text, 2);
        viewMan.context.clearLog();
        selector->draw(&viewMan.context);
        return viewMan.context.linesStartingWith("drawText");
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_LayerSelectorSuite)

BOOST_AUTO_TEST_CASE(newSelector_isNamedAndUsableInEditMode)
{
    Editor e;
    QZ_View_LayerSelector selector(&e.viewMan, QZ_Rect{0, 0, 200, 16});
    BOOST_TEST(std::string(selector.getName()) == "LayerSelector " + std::to_string(selector.getObjectId()));
    BOOST_TEST((selector.getState() & 0x800000u) != 0u);
    BOOST_TEST(selector.getNumPorts() == 1);
    BOOST_TEST(selector.getNumColours() == 5);
    BOOST_TEST(selector.getNumGraphics() == 2);
    BOOST_TEST(selector.getRangeMaximum() == 16.0f);
    BOOST_TEST(std::string(selector.getControlTypeInfo()->typeName) == "LayerSelector");
}

BOOST_AUTO_TEST_CASE(draw_showsOneCellPerLayer)
{
    SelectorEditor e;
    const auto texts = e.cellTexts();
    BOOST_REQUIRE(texts.size() == 3u);
    BOOST_TEST(texts[0].rfind("drawText A ", 0) == 0u);
    BOOST_TEST(texts[2].rfind("drawText C ", 0) == 0u);
}

// With skipSelected the current layer has no cell; the others share the strip.
BOOST_AUTO_TEST_CASE(skipSelected_leavesTwoCellsThatSelectTheOtherLayers)
{
    SelectorEditor e;
    e.selector->setProperty("skipselected", 1, "yes");
    e.tabs->setLayer(1);
    const auto texts = e.cellTexts();
    BOOST_REQUIRE(texts.size() == 2u);
    BOOST_TEST(texts[0].rfind("drawText A ", 0) == 0u);
    BOOST_TEST(texts[1].rfind("drawText C ", 0) == 0u);
    e.selector->mouseDown(QZ_Point{50, 8}, 0);
    BOOST_TEST(e.tabs->getCurrentLayer() == 0);
    e.tabs->setLayer(1);
    e.selector->mouseDown(QZ_Point{150, 8}, 0);
    BOOST_TEST(e.tabs->getCurrentLayer() == 2);
}

BOOST_AUTO_TEST_CASE(verticalSelector_usesThePointsHeight)
{
    SelectorEditor e;
    e.selector->setBounds(QZ_Rect{0, 0, 16, 300});
    e.selector->setProperty("vertical", 1, "yes");
    e.selector->mouseDown(QZ_Point{8, 250}, 0);
    BOOST_TEST(e.tabs->getCurrentLayer() == 2);
    e.selector->setProperty("vertical", 1, "YES"); // only lower-case "yes" sets it
    BOOST_TEST(!e.selector->isVertical());
}

struct ValueRow
{
    float value;
    int layer;
};
std::ostream& operator<<(std::ostream& out, const ValueRow& row)
{
    return out << row.value << "->" << row.layer;
}
// Layer 1 is current before each value; out-of-range values leave it there.
const ValueRow kValueRows[] = {{2.5f, 3}, {2.49f, 2}, {0.0f, 0}, {-0.4f, 0}, {-0.6f, 1}, {4.0f, 1}, {1e30f, 1}};

BOOST_DATA_TEST_CASE(setParameterValue_showsTheValueRoundedHalfUp, kValueRows, row)
{
    SelectorEditor e(4);
    e.tabs->setLayer(1);
    float v = row.value;
    e.selector->setParameterValue(0, &v);
    BOOST_TEST(e.tabs->getCurrentLayer() == row.layer);
}

BOOST_AUTO_TEST_CASE(setParameterValue_switchesEveryClientPane)
{
    SelectorEditor e;
    LoggedPane* second = e.pane(400, 100, 100, 100, "Second");
    second->setProperty("layer", 2, "Z");
    e.selector->setProperty("clientpane", 1, "Second");
    float v = 2.0f;
    e.selector->setParameterValue(0, &v);
    BOOST_TEST(e.tabs->getCurrentLayer() == 2);
    BOOST_TEST(second->getCurrentLayer() == 2);
}

// --- the bound parameter --------------------------------------------------------------------------------

namespace
{
struct BoundEditor : SelectorEditor
{
    int parameter = -1;
    BoundEditor(float minimum, float maximum, float defaultValue)
    {
        parameter = core.addParameter("Core", "Page", 0.0f, k_integer, minimum, maximum);
        QZ_ParameterInfo* info = core.getParameterInfo(parameter, false);
        info->defaultValue = defaultValue;
        info->curve = 0.5f; // linear
        selector->connectParameterPort(0, core.getParameterInfo(parameter, false));
    }
    void storeDefault(const char* layerName)
    {
        viewMan.setPreference(selector->getName(), "default", layerName, 0, 1, true);
    }
};
} // namespace

BOOST_AUTO_TEST_CASE(connectParameterPort_takesTheRangeAndTheValueTexts)
{
    BoundEditor e(2, 5, 2);
    BOOST_TEST(e.selector->getRangeMinimum() == 2.0f);
    BOOST_TEST(e.selector->getRangeMaximum() == 5.0f);
    BOOST_TEST(!e.selector->isDefaultFromPreference());
    BOOST_TEST(e.selector->getNumValueNames() == 4);
    BOOST_TEST(std::string(e.selector->getValueName(0)) == "2");
    BOOST_TEST(std::string(e.selector->getValueName(3)) == "5");
}

// Minimum and default -1: -1 stands for the layer stored as this selector's default.
BOOST_AUTO_TEST_CASE(minusOne_selectsTheStoredDefaultLayer)
{
    BoundEditor e(-1, 3, -1);
    BOOST_TEST(e.selector->isDefaultFromPreference());
    BOOST_TEST(e.selector->getRangeMinimum() == 0.0f);
    e.storeDefault("C");
    float v = -1.0f;
    e.selector->setParameterValue(0, &v);
    BOOST_TEST(e.tabs->getCurrentLayer() == 2);
    BOOST_TEST(e.core.value(e.parameter) == 2.0f);
}

struct StoredRow
{
    const char* stored;
};
std::ostream& operator<<(std::ostream& out, const StoredRow& row)
{
    return out << (row.stored ? row.stored : "none");
}
const StoredRow kStoredRows[] = {{nullptr}, {"Nope"}};

BOOST_DATA_TEST_CASE(minusOne_withoutAStoredLayerKeepsThePanes, kStoredRows, row)
{
    BoundEditor e(-1, 3, -1);
    if (row.stored)
        e.storeDefault(row.stored);
    e.tabs->setLayer(1);
    float v = -1.0f;
    e.selector->setParameterValue(0, &v);
    BOOST_TEST(e.tabs->getCurrentLayer() == 1);
}

BOOST_AUTO_TEST_CASE(viewInitialized_selectsTheStoredDefaultLayer)
{
    BoundEditor e(0, 3, 0);
    e.storeDefault("B");
    e.selector->receiveMessage(nullptr, 63, 0, nullptr);
    BOOST_TEST(e.tabs->getCurrentLayer() == 1);
    BOOST_TEST(e.core.value(e.parameter) == 1.0f);
}

// A click on the current layer's cell changes no pane but still sets the parameter.
BOOST_AUTO_TEST_CASE(clickOnTheCurrentCell_stillSetsTheParameter)
{
    BoundEditor e(0, 2, 0);
    e.tabs->setLayer(1);
    e.core.setCalls.clear();
    e.selector->mouseDown(QZ_Point{100, 8}, 0);
    BOOST_TEST(e.tabs->getCurrentLayer() == 1);
    BOOST_REQUIRE(e.core.setCalls.size() == 1u);
    BOOST_TEST(e.core.setCalls[0].second == 1.0f);
}

BOOST_AUTO_TEST_CASE(contextMenu_storesTheCurrentLayerAsDefault)
{
    SelectorEditor e;
    e.tabs->setLayer(2);
    e.selector->mouseDown(QZ_Point{10, 8}, 0x2);
    BOOST_TEST(e.viewMan.menuLines() == (std::vector<std::string>{"set current as default|10005|0"}));
    QZ_MenuItem entry{"set current as default", 0, (1 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.selector->handleMenuCommand(nullptr, 0, 1, &entry));
    QZ_PreferenceEntry* stored = e.viewMan.getPreference(e.selector->getName(), "default", 0);
    BOOST_REQUIRE(stored);
    BOOST_TEST(std::string(stored->value) == "C");
}

// --- client panes -----------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(clientpane_namingAMissingControlIsTracedAndDropped)
{
    TraceCapture capture;
    SelectorEditor e;
    e.selector->setName("Sel");
    e.selector->setProperty("clientpane", 1, "Ghost");
    BOOST_TEST(capture.contains("WOOOPS... Sel wants clientpane Ghost, but it doesn't exist...\n"));
    BOOST_TEST(e.selector->getClientPane(1) == nullptr);
}

BOOST_AUTO_TEST_CASE(attachPane_togglesAPaneAndANewPaneFollowsTheValue)
{
    BoundEditor e(0, 3, 0);
    float v = 2.0f;
    e.selector->setParameterValue(0, &v);
    LoggedPane* other = e.pane(400, 100, 100, 100, "Other");
    other->setProperty("layer", 2, "Z");
    e.selector->attachPane(other, -1);
    BOOST_TEST(e.selector->getClientPane(1) == other);
    BOOST_TEST(other->getCurrentLayer() == 2);
    e.selector->attachPane(other, -1);
    BOOST_TEST(e.selector->getClientPane(1) == nullptr);
    e.selector->attachPane(nullptr, -1);
    BOOST_TEST(e.selector->getClientPane(0) == nullptr);
}

BOOST_AUTO_TEST_CASE(attachPane_takesAtMostEightPanes)
{
    SelectorEditor e;
    std::vector<LoggedPane*> panes;
    for (int i = 0; i < 8; ++i)
    {
        panes.push_back(e.pane(0, 300, 10, 10, ("P" + std::to_string(i)).c_str()));
        e.selector->attachPane(panes.back(), -1);
    }
    for (int i = 1; i < 8; ++i)
        BOOST_TEST(e.selector->getClientPane(i) == panes[static_cast<std::size_t>(i - 1)]);
}

BOOST_AUTO_TEST_CASE(editMenuPaneChoice_attachesThePane)
{
    SelectorEditor e;
    LoggedPane* other = e.pane(400, 100, 100, 100, "Other");
    QZ_MenuItem entry{"Other", 0, 16, other, 0};
    BOOST_TEST(e.selector->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 1, &entry));
    BOOST_TEST(e.selector->getClientPane(1) == other);
    QZ_MenuItem skip{"skip selected", 0, (1 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.selector->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 1, &skip));
    BOOST_TEST(e.selector->isSkippingSelected());
}

// --- skin lines -------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(writeProperties_writesPanesAndFlags)
{
    SelectorEditor e;
    e.selector->setName("Sel");
    e.selector->setProperty("skipselected", 1, "yes");
    e.selector->setProperty("vertical", 1, "yes");
    const std::string text = written([&](std::FILE* f) { e.selector->writeProperties(f); });
    BOOST_TEST(TestSupport::endsWith(text, "\nPROPERTY control='Sel' name='clientpane' id='0' value='Tabs'"
                                           "\nPROPERTY control='Sel' name='skipselected' id='1' value='yes'"
                                           "\nPROPERTY control='Sel' name='vertical' id='1' value='yes'"));
    BOOST_TEST(!e.selector->isThroughMidiLearn());
}

// The flag is a descriptor as well, so the base writes it too.
BOOST_AUTO_TEST_CASE(throughMidiLearn_writesTwoLines)
{
    SelectorEditor e;
    e.selector->setProperty("throughMidiLearn", 0, "yes");
    BOOST_TEST(e.selector->isThroughMidiLearn());
    const std::string text = written([&](std::FILE* f) { e.selector->writeProperties(f); });
    BOOST_TEST(count(text, "name='throughMidiLearn'") == 2);
    BOOST_TEST(count(text, "\nPROPERTY control=") >= 2);
}

BOOST_AUTO_TEST_SUITE_END()
