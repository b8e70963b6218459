// The product's editor in a host session, through the VST 3 calls a host makes: closing and
// opening the editor leaves the preset name and the state as the plug-in holds them, undo and
// redo reach the host's component handler as gestures of their own on its UI thread, also
// while its audio thread renders, and the level meters of an editor opened before the first
// block read silence.
#include "ProductEditorSession.h"
#include "QZ_AudioMan.h"
#include "QZ_Types.h"
#include "QZ_VST3_Processor.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Label.h"
#include "QZ_View_Meter.h"
#include "TestFolder.h"
#include "Vst3HostObjects.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using ZelquorinEditor::Session;
using namespace Steinberg;

namespace
{
struct EditorSession : Session
{
    EditorSession() : Session(ZQ_DATA_FOLDER, runFolder().string()) { BOOST_REQUIRE_MESSAGE(ok(), error()); }
};

std::vector<char> stateOf(Session& session)
{
    vst3host::MemoryStream stream;
    BOOST_REQUIRE(session.plugin()->getState(&stream) == kResultOk);
    return stream.bytes();
}

// The name of the state's "#pgm=" line.
std::string programName(const std::vector<char>& state)
{
    const std::string text(state.begin() + std::min<std::size_t>(4, state.size()), state.end());
    if (text.rfind("#pgm=", 0) != 0)
        return "";
    return text.substr(5, text.find('\n') - 5);
}

// What the editor's header shows as the preset's name.
std::string headerText(Session& session)
{
    const auto* label = dynamic_cast<QZ_View_Label*>(session.find("PresetNameLabel"));
    BOOST_REQUIRE(label);
    // The preset file's text is longer than a short label text.
    const char* shown = label->getLongTextSize() > QZ_View_Label::kShortTextLimit ? label->getLongText() : label->getText();
    return shown ? shown : "";
}

enum class Load
{
    nothing,
    editorNextPreset,
    hostState,
};
struct LoadCase
{
    Load load;
    const char* text;
};
const LoadCase kLoads[] = {
    {Load::nothing, "as the plug-in starts"},
    {Load::editorNextPreset, "a factory preset by the editor's next-preset button"},
    {Load::hostState, "a state naming a factory preset, set by the host while the editor is open"},
};
std::ostream& operator<<(std::ostream& out, const LoadCase& c)
{
    return out << c.text;
}

// A host's audio thread: renders blocks until it goes.
class AudioThread
{
public:
    explicit AudioThread(Session& session) : worker([this, &session] { run(session); }) {}
    ~AudioThread()
    {
        stop.store(true);
        worker.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

private:
    void run(Session& session)
    {
        while (!stop.load())
            session.renderSilence(0.05);
    }
    std::atomic<bool> stop{false};
    std::thread worker;
};

// The kinds of the handler's calls for that id from `from` on: b begin, p perform, e end.
std::string callsFor(const vst3host::ComponentHandler& handler, int from, int32 id)
{
    std::string kinds;
    for (int i = from; i < handler.callCount(); ++i)
        if (handler.call(i).kind != 'r' && handler.call(i).value == id)
            kinds.push_back(handler.call(i).kind);
    return kinds;
}
} // namespace

BOOST_AUTO_TEST_SUITE(editor_host_session)

BOOST_DATA_TEST_CASE(closingTheEditor_keepsThePresetNameAndTheState_andTheNextEditorShowsIt,
                     boost::unit_test::data::make(kLoads), c)
{
    EditorSession session;
    if (c.load == Load::editorNextPreset)
        BOOST_REQUIRE(session.clickControl("NextPresetButton"));
    else if (c.load == Load::hostState)
    {
        BOOST_REQUIRE(session.clickControl("NextPresetButton"));
        session.tick(4);
        const std::vector<char> saved = stateOf(session);
        BOOST_REQUIRE(session.clickControl("NextPresetButton"));
        session.tick(4);
        BOOST_REQUIRE(programName(stateOf(session)) != programName(saved));
        vst3host::MemoryStream stream(saved);
        BOOST_REQUIRE(session.plugin()->setState(&stream) == kResultOk);
    }
    session.tick(4);
    const std::string name = programName(stateOf(session));
    BOOST_TEST_REQUIRE(!name.empty());
    BOOST_TEST((c.load == Load::nothing) == (name == "initialize.zqp"), name);

    for (int round = 0; round < 2; ++round)
    {
        BOOST_TEST(headerText(session) == name, "round " << round);
        // The editor goes on from that preset (its list names it, not a placeholder).
        const std::string listed = session.view()->getCurrentPresetName(nullptr);
        BOOST_TEST((listed != "..." && name.rfind(listed, 0) == 0u), listed << " for " << name);
        const std::vector<char> open = stateOf(session);
        session.closeEditor();
        BOOST_TEST((stateOf(session) == open), "closing changed the state, round " << round);
        BOOST_REQUIRE(session.reopenEditor());
        session.tick(4);
    }
    BOOST_TEST(headerText(session) == name);
    BOOST_TEST(programName(stateOf(session)) == name);
}

const bool kWhileRendering[] = {false, true};

// Hosts that record automation by gestures (touch mode) take a value only inside one.
BOOST_DATA_TEST_CASE(undoAndRedoOfAKnobTurn_reachTheHostAsBeginPerformEnd_onItsUiThread,
                     boost::unit_test::data::make(kWhileRendering), rendering)
{
    EditorSession session;
    session.tick(12);
    QZ_ViewControl* knob = session.find("CSO1Damp");
    BOOST_REQUIRE(knob && knob->isVisible() && knob->getNumPorts() > 0);
    const QZ_ParameterInfo* info = knob->getParamInfo(0);
    BOOST_REQUIRE(info && info->hasFlag(kPF_automatable) && info->publishedIndex >= 0);
    const int32 id = info->publishedIndex;

    std::optional<AudioThread> audio;
    if (rendering)
        audio.emplace(session);

    const vst3host::ComponentHandler& handler = session.handler();
    const float start = session.parameter(info);
    int x, y, w, h;
    BOOST_REQUIRE(session.windowRect(knob, x, y, w, h));
    int mark = handler.callCount();
    session.dragFromTo(x + w / 2, y + h / 2, x + w / 2, y + h / 2 - 40);
    session.tick();
    const float turned = session.parameter(info);
    BOOST_TEST_REQUIRE(turned != start);
    const std::string turn = callsFor(handler, mark, id);
    BOOST_TEST((turn.size() >= 3 && turn.front() == 'b' && turn.back() == 'e' &&
                turn.find_first_not_of('p', 1) == turn.size() - 1),
               turn);

    mark = handler.callCount();
    BOOST_REQUIRE(session.clickControl("UndoButton"));
    session.tick();
    BOOST_TEST(session.parameter(info) == start);
    BOOST_TEST(callsFor(handler, mark, id) == "bpe");

    mark = handler.callCount();
    BOOST_REQUIRE(session.clickControl("RedoButton"));
    session.tick();
    BOOST_TEST(session.parameter(info) == turned);
    BOOST_TEST(callsFor(handler, mark, id) == "bpe");

    audio.reset();
    BOOST_TEST(handler.callsOffThread(std::this_thread::get_id()) == 0);
}

// Hosts such as the SDK's EditorHost open the editor of an active instance before any block:
// its RMS and PEAK meters stand at the bottom of their -100..+6 dB range, and move once a note
// sounds.
const char* const kLevelMeters[] = {"OutVUMeter", "OutPeakMeter"};

BOOST_DATA_TEST_CASE(theLevelMeters_readSilenceBeforeTheFirstBlock_andRiseWithANote,
                     boost::unit_test::data::make(kLevelMeters), name)
{
    EditorSession session;
    session.tick(8);
    auto* meter = dynamic_cast<QZ_View_Meter*>(session.find(name));
    BOOST_REQUIRE(meter);
    const QZ_ParameterInfo* info = meter->getParamInfo(0);
    BOOST_REQUIRE(info);
    BOOST_TEST(meter->getMinimum() == -100.0f);
    BOOST_TEST(meter->getValue() <= meter->getMinimum());
    const float* read = session.view()->getParameterValuePointer(info->ParamID);
    BOOST_REQUIRE(read);
    BOOST_TEST(*read <= -100.0f);

    session.renderNote(60, 0.2, 0.0);
    session.tick(8);
    BOOST_TEST(meter->getValue() > -60.0f);
}

BOOST_AUTO_TEST_SUITE_END()
