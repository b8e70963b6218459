// The skin editor over the product's own skin, as a user turns it on: "!EDITOR=YES" in the
// default preset of a fresh user folder. The editor opens on the product's skin with the
// shipped editor setup (not the fallback skin), a key shows the inspector, and a colour picked
// in the inspector's colour view reaches the control (message 95), which shows the inspector.
#include "ProductEditorSession.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_Colour.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformKeys.h"
#include "QZ_PlatformMenus.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ColourView.h"
#include "QZ_View_EditMenus.h"
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "TraceCapture.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using ZelquorinEditor::Session;

namespace
{
// A user folder of its own whose default preset switches editor mode on, in place while it lives.
struct EditorModeUser
{
    std::string work = runFolder().string();
    std::filesystem::path folder = std::filesystem::path(work) / "skin-editor-user";
    std::unique_ptr<ScopedEnv> base;

    EditorModeUser()
    {
        std::filesystem::remove_all(folder);
        const std::filesystem::path presets = folder / "zavo" / "Presets" / "Zelquorin";
        std::filesystem::create_directories(presets);
        std::ofstream(presets / "default.zqp") << "#QZ=Zelquorin\n!EDITOR=YES\n";
        base = std::make_unique<ScopedEnv>("ZELQUORIN_BASE", folder.c_str());
    }
    ~EditorModeUser()
    {
        base.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Plays the menu choices of one test and restores the chooser before.
struct MenuScript
{
    QZ_Platform::ScriptedMenuChooser chooser;
    QZ_Platform::MenuChooser* previous = QZ_Platform::Menus::setChooser(&chooser);
    ~MenuScript() { QZ_Platform::Menus::setChooser(previous); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(product_skin_editor)

BOOST_AUTO_TEST_CASE(editorModeOn_opensTheSkinEditorOverTheProductsSkin)
{
    const EditorModeUser user;
    Session session(ZQ_DATA_FOLDER, user.work);
    BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
    BOOST_TEST(session.viewMan()->isEditMode());
    BOOST_TEST(!session.find("MsgPane")); // not the fallback skin
    BOOST_TEST(session.find("MainPane"));
    BOOST_TEST(session.find("CSO1Tune")->isInEditMode());
    // The tools are there and hidden until their keys show them.
    for (const char* tool : {"*i*Inspector", "*i*Colours", "*i*GradientLab", "editShapeLabPane"})
    {
        QZ_ViewControl* pane = session.find(tool);
        BOOST_TEST_REQUIRE(pane, tool);
        BOOST_TEST(!pane->isVisible(), tool);
    }
    session.window().key(QZ_Platform::Key::F4); // 'i'
    session.tick();
    BOOST_TEST(session.find("*i*Inspector")->isVisible());
    session.window().key(QZ_Platform::Key::F4);
    session.tick();
    BOOST_TEST(!session.find("*i*Inspector")->isVisible());
}

BOOST_AUTO_TEST_CASE(aColourPickedInTheInspectorsColourView_reachesTheControl_whichShowsTheInspector)
{
    const EditorModeUser user;
    Session session(ZQ_DATA_FOLDER, user.work);
    BOOST_REQUIRE_MESSAGE(session.ok(), session.error());
    // The header pane: a control with colour slots, shift-clicked above its children.
    QZ_ViewControl* header = session.find("HeaderPane");
    BOOST_REQUIRE(header);
    int x = 0, y = 0, w = 0, h = 0;
    BOOST_REQUIRE(session.windowRect(header, x, y, w, h));
    session.click(x + w / 2 - 60, y + 2, 1);
    session.tick();
    BOOST_TEST(header->isSelected());
    session.window().key(QZ_Platform::Key::F4);
    session.tick();
    BOOST_REQUIRE(session.find("*i*Inspector")->isVisible());
    auto* nameRow = dynamic_cast<QZ_View_EditMenus*>(session.find("*i*CtrlName"));
    auto* colourRow = dynamic_cast<QZ_View_EditMenus*>(session.find("*i*CtrlColour0"));
    auto* swatch = dynamic_cast<QZ_View_ColourView*>(session.find("*i*Ctrl_Co1"));
    BOOST_REQUIRE((nameRow && colourRow && swatch));
    BOOST_TEST(nameRow->getTarget() == header);
    BOOST_TEST(swatch->getSourceControl() == header);
    BOOST_TEST(swatch->getSourceSlot() == 0);
    QZ_Colour* accent = session.viewMan()->getColour("zqAccent");
    BOOST_REQUIRE(accent);
    BOOST_REQUIRE(header->getColour(0) != accent);

    // The colour view's menu lists the skin's colours; the one picked goes to the header's slot.
    MenuScript menus;
    menus.chooser.choosePath("zqAccent");
    TraceCapture trace;
    BOOST_REQUIRE(session.clickControl("*i*Ctrl_Co1", 2));
    session.tick();
    BOOST_TEST(menus.chooser.misses().empty());
    BOOST_TEST(header->getColour(0) == accent);
    // The header showed the inspector again: its rows were filled and sized anew.
    const std::string traced = trace.all();
    BOOST_TEST(traced.find("UpdateInspector Colour on existing View") != std::string::npos);
    BOOST_TEST(traced.find("sizeInsopector inPane *i*CtrlColours") != std::string::npos);
    BOOST_TEST(colourRow->getTarget() == header);
    BOOST_TEST(swatch->getEditedColour() == accent);
}

BOOST_AUTO_TEST_SUITE_END()
