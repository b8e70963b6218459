// The VST 2 editor's own view interface on the real GUI stack: live records, values that
// reach the engine and the host's automation, edit gestures, program names and state.
#include "PresetFolder.h"
#include "QZ_AudioMan.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_PlatformShell.h"
#include "QZ_ProcessDescription.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_Types.h"
#include "QZ_VST_AGG_Gui.h"
#include "QZ_VST_View_Interface.h"
#include "TestSupport.h"
#include "Vst2Rig.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct OpenEditor
{
    // Members are destroyed in reverse order, so the factory outlives the rig and the host window.
    // Keep it first.
    QZ_VST_AGG_GuiFactory factory;
    Vst2Rig rig;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    // Borrowed from the editor, which deletes its view interface on closing. Don't use it after
    // effEditClose.
    QZ_VST_View_Interface* view = nullptr;

    OpenEditor()
    {
        QZ_VST_Editor::setGuiFactory(&factory);
        BOOST_TEST_REQUIRE(rig.dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host.handle())) == 1);
        view = dynamic_cast<QZ_VST_View_Interface*>(rig.editor().getViewInterface());
        BOOST_TEST_REQUIRE(view);
        // Opening may already have called the host, so the record is emptied and each test counts
        // only its own calls.
        rig.host.clearCalls();
    }
    ~OpenEditor()
    {
        // The destructor's body runs before any member is destroyed, so the editor closes while
        // its parent window and the factory still exist.
        rig.dispatch(Vst2::effEditClose);
        QZ_VST_Editor::setGuiFactory(nullptr);
    }
    // The first parameter that is, or is not, automatable (and not a data block).
    int find(bool automatable)
    {
        // The index counts all parameters, not just the published ones, and is what the view's
        // methods expect. The host is told publishedIndex instead, so the tests translate between
        // the two.
        for (int i = 0; i < rig.man().getNumParameters(false); ++i)
        {
            const QZ_ParameterInfo* info = rig.man().getParameterInfo(i, false);
            // Blocks have no number to set, and an empty range could not be normalised, so both
            // are passed over.
            if (info && info->baseType() != k_complex && info->hasFlag(kPF_automatable) == automatable &&
                info->maxValue > info->minValue)
                return i;
        }
        // Callers must check for -1 before they use the result as an index.
        return -1;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_view_interface)

BOOST_AUTO_TEST_CASE(open_attachesTheViewToTheEffectsAudioManager_withLiveRecords)
{
    OpenEditor e;
    BOOST_TEST(e.view->isAttached());
    BOOST_TEST(e.view->getAudioMan() == &e.rig.man());
    BOOST_TEST(e.view->getNumParameters() == e.rig.man().getNumParameters(false));
    // Comparing the addresses shows that the view hands out the manager's own records and not
    // copies of them.
    BOOST_TEST(e.view->getParameterInfo(0, false) == e.rig.man().getParameterInfo(0, false));
    BOOST_TEST(e.view->getNativeWindow() == e.rig.editor().getWindowHandle());
}

BOOST_AUTO_TEST_CASE(settingAnAutomatableValue_writesTheEngineAndTellsTheHostNormalised)
{
    OpenEditor e;
    const int index = e.find(true);
    BOOST_TEST_REQUIRE(index >= 0);
    const QZ_ParameterInfo& info = *e.rig.man().getParameterInfo(index, false);
    const float value = info.minValue + 0.25f * (info.maxValue - info.minValue);
    e.view->view_setParameter(index, &value);
    // The effect has not been resumed here, so the edit is written to the engine straight away.
    BOOST_TEST(e.rig.man().getParameterValue(index, false) == value, boost::test_tools::tolerance(1e-5f));
    const auto automated = e.rig.host.callsOf(Vst2::audioMasterAutomate);
    BOOST_TEST_REQUIRE(automated.size() == 1u);
    BOOST_TEST(automated[0].index == info.publishedIndex);
    BOOST_TEST(automated[0].opt == 0.25f, boost::test_tools::tolerance(1e-5f));
}

// While the host runs blocks the engine is the audio thread's: the edit reads back at once
// and reaches the engine with the next block.
BOOST_AUTO_TEST_CASE(anEditWhileResumed_reachesTheEngineAtTheNextBlock)
{
    OpenEditor e;
    const int index = e.find(true);
    BOOST_TEST_REQUIRE(index >= 0);
    const QZ_ParameterInfo& info = *e.rig.man().getParameterInfo(index, false);
    e.rig.dispatch(Vst2::effMainsChanged, 0, 1);
    const float before = e.rig.man().getParameterValue(index, false);
    // The new value must differ from the current one, or the checks before and after the block
    // could not tell whether the edit had arrived. The maximum is used unless the parameter is
    // already there.
    const float value = before == info.maxValue ? info.minValue : info.maxValue;
    e.view->view_setParameter(index, &value);
    BOOST_TEST(e.rig.man().getParameterValue(index, false) == before);
    // The host already reads the new value while the engine still holds the old one. The
    // normalised result is exactly 1 for the maximum and 0 for the minimum, so no tolerance is
    // needed.
    BOOST_TEST(e.rig.effect->getParameter(e.rig.effect, info.publishedIndex) ==
               (value - info.minValue) / (info.maxValue - info.minValue));
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    // Processing one block of 64 frames is what carries the waiting edit into the engine.
    e.rig.effect->processReplacing(e.rig.effect, nullptr, outputs, 64);
    BOOST_TEST(e.rig.man().getParameterValue(index, false) == value);
}

// An edit of a parameter whose bounds are equal tells the host 0, not the plain value.
BOOST_AUTO_TEST_CASE(settingAValueOfEqualBounds_tellsTheHostZero)
{
    OpenEditor e;
    const int index = e.find(true);
    BOOST_TEST_REQUIRE(index >= 0);
    // This is the live record that the plugin normalises with, so changing its bounds here takes
    // effect in the edit below.
    auto& info = *const_cast<QZ_ParameterInfo*>(e.rig.man().getParameterInfo(index, false));
    const float savedMin = info.minValue, savedMax = info.maxValue;
    info.minValue = 5.0f;
    info.maxValue = 5.0f;
    const float five = 5.0f;
    e.view->view_setParameter(index, &five);
    // The bounds are put back before the checks, because a failed requirement leaves the test at
    // once and would skip the restoring.
    info.minValue = savedMin;
    info.maxValue = savedMax;
    const auto automated = e.rig.host.callsOf(Vst2::audioMasterAutomate);
    BOOST_TEST_REQUIRE(automated.size() == 1u);
    BOOST_TEST(automated[0].index == info.publishedIndex);
    BOOST_TEST(automated[0].opt == 0.0f);
}

// Opening the editor lets the file manager show the product's own folders (the preset tree's
// "reveal", the user-guide button's support folder) and nothing outside them.
BOOST_AUTO_TEST_CASE(anOpenEditor_revealsItsOwnFoldersOnly)
{
    // The list starts empty, so the folders allowed later are those that opening the editor added.
    QZ_Platform::Shell::setAllowedFolders({});
    OpenEditor e;
    QZ_Platform::RecordingShellLauncher launcher;
    // The recording launcher keeps the file manager from really starting. It is a local object, so
    // the previous launcher is put back before any of the final checks can leave the test.
    QZ_Platform::ShellLauncher* previous = QZ_Platform::Shell::setLauncher(&launcher);
    PresetFolder* root = e.view->getPresetRootFolder(nullptr);
    // The extra parentheses make Boost see a single condition, since its test macros cannot take
    // apart an expression joined with &&.
    BOOST_TEST_REQUIRE((root && root->getDirectory()));
    e.view->revealFile(root->getDirectory());
    QZ_Directory support;
    const QZ_ProcessDescription& description = *e.rig.man().getProcessDescription();
    BOOST_TEST_REQUIRE(getFolder(support, kFolderSupportToo, kFolderOptionShared, description.vendor, description.productName) == 0);
    e.view->revealFile(&support);
    QZ_Directory base;
    BOOST_TEST_REQUIRE(SApplicationDir(base) == 0);
    // The capture starts only now, so the error it finds belongs to the third folder, the one
    // outside the product's own.
    TestSupport::TraceCapture trace;
    e.view->revealFile(&base);
    QZ_Platform::Shell::setLauncher(previous);
    QZ_Platform::Shell::setAllowedFolders({});
    auto pathOf = [](const QZ_FileObject& folder) {
        QZ_String path;
        folder.getPath(path);
        char text[1024] = {};
        path.copyToBuffer(text, static_cast<int>(sizeof text) - 1);
        std::string result = text;
        // Trailing slashes are dropped so that /a/b/ and /a/b compare as equal. The size check
        // keeps a lone / from becoming empty.
        while (result.size() > 1 && result.back() == '/')
            result.pop_back();
        return result;
    };
    // Three folders were asked for and only two launches may follow. In each command the path is
    // the last argument.
    BOOST_TEST_REQUIRE(launcher.launched.size() == 2u);
    BOOST_TEST(launcher.launched[0].back() == pathOf(*root->getDirectory()));
    BOOST_TEST(launcher.launched[1].back() == pathOf(support));
    BOOST_TEST(trace.contains("Error 666 revealing file"));
}

BOOST_AUTO_TEST_CASE(editGestures_reachTheHostForAutomatableParametersOnly)
{
    OpenEditor e;
    const int automatable = e.find(true);
    BOOST_TEST_REQUIRE(automatable >= 0);
    e.view->touchParameter(automatable, true);
    e.view->touchParameter(automatable, false);
    const auto begins = e.rig.host.callsOf(Vst2::audioMasterBeginEdit);
    BOOST_TEST_REQUIRE(begins.size() == 1u);
    BOOST_TEST(begins[0].index == e.rig.man().getParameterInfo(automatable, false)->publishedIndex);
    BOOST_TEST(e.rig.host.count(Vst2::audioMasterEndEdit) == 1);

    // A product may have no such parameter, in which case find gives -1 and this part is skipped.
    if (const int internal = e.find(false); internal >= 0)
    {
        e.rig.host.clearCalls();
        e.view->touchParameter(internal, true);
        const float value = e.rig.man().getParameterInfo(internal, false)->maxValue;
        // The value is still set through the view, but the host must hear neither a gesture nor an
        // automation call for it.
        e.view->view_setParameter(internal, &value);
        BOOST_TEST(e.rig.host.count(Vst2::audioMasterBeginEdit) == 0);
        BOOST_TEST(e.rig.host.count(Vst2::audioMasterAutomate) == 0);
    }
}

BOOST_AUTO_TEST_CASE(presetNames_flowBetweenTheViewAndTheHostsProgramName)
{
    OpenEditor e;
    e.view->nativePresetChanged("Glass Harp");
    BOOST_TEST(e.rig.text(Vst2::effGetProgramName) == "Glass Harp");

    // The host renamed the program: the view takes it as the current preset.
    e.rig.plugin->storeProgramName("Night Bells");
    // Storing the name changes only the plugin's side. The view picks it up when it is told that
    // the preset changed.
    e.view->presentPresetChanged();
    BOOST_TEST(std::string(e.view->getCurrentPresetName(nullptr)) == "Night Bells");

    e.view->externSetPresetName("Other");
    BOOST_TEST(std::string(e.view->getCurrentPresetName(nullptr)) == "Other");
}

BOOST_AUTO_TEST_CASE(loadingState_skipsTheNotificationItCauses)
{
    OpenEditor e;
    int size = 0;
    char* state = e.view->getStateInfo(nullptr, &size);
    BOOST_TEST_REQUIRE(state);
    BOOST_TEST(size > 0);
    // Two different names are set on the two sides, so the final check shows which one the view
    // ended up with.
    e.view->externSetPresetName("Kept");
    e.rig.plugin->storeProgramName("Ignored");
    e.view->setStateInfo(state, size, nullptr, nullptr);
    BOOST_TEST(e.view->isPresetNotificationIgnored());
    // The first notification after loading is swallowed: it clears the flag and leaves the name
    // alone, so Kept stays. Later notifications count again.
    e.view->presentPresetChanged();
    BOOST_TEST(!e.view->isPresetNotificationIgnored());
    BOOST_TEST(std::string(e.view->getCurrentPresetName(nullptr)) == "Kept");
    // The buffer from getStateInfo belongs to the caller, who releases it with QZ_FREE once
    // setStateInfo has read it.
    QZ_FREE(state);
}

BOOST_AUTO_TEST_SUITE_END()
