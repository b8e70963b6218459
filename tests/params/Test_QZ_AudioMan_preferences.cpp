// The audio manager's preferences at instance start and over InterCom: the product's tables
// are built once, every instance applies the preference file, the default preset file.
#include "PreferenceTestSupport.h"
#include "TraceCapture.h"

#include <boost/test/unit_test.hpp>

#include <string>

using namespace PreferenceTest;

// Preferences reach the audio manager in two ways here: as an InterCom message that changes one
// setting, and through loadPreferences(), which applies stored preferences and loads a default
// preset. The tests prepare files and the instance record first, call the manager, and then look
// at its settings, the assignment map and the trace. The instance count in the record decides
// whether the product's tables are built or left alone.
BOOST_AUTO_TEST_SUITE(audioManPreferences)

namespace
{
const std::string kAssignLine = "1:7=Osc:Cut, normal, 0, Continuous7bit, No";

void post(PreferenceEngine& setup, const std::string& subjectAndBody)
{
    const std::string text = "\\@AudioMan\\#" + subjectAndBody;
    int port = 0;
    // The length includes the terminating null, hence the + 1.
    setup.intercom->setComplexParameter(&port, text.c_str(), static_cast<int>(text.size()) + 1);
}
} // namespace

BOOST_AUTO_TEST_CASE(setAudioPref_appliesAKnownValueAndOnlyTracesAnUnknownOne)
{
    TraceCapture trace;
    PreferenceEngine setup("APSet", 0x41501001);
    post(setup, "COM_SET_AUDIO_PREF\\+SmoothMidiCtrls:OFF");
    BOOST_TEST(setup.engine.man.getSetting(4) == 0);
    post(setup, "COM_SET_AUDIO_PREF\\+SmoothMidiCtrls:SMOOTH");
    BOOST_TEST(setup.engine.man.getSetting(4) == 2);
    trace.clear();
    post(setup, "COM_SET_AUDIO_PREF\\+SmoothMidiCtrls:FAST");
    // The unknown word must leave the setting at 2 from the step before, not reset it to 0.
    BOOST_TEST(setup.engine.man.getSetting(4) == 2);
    BOOST_TEST(trace.contains("QZ_AudioMan setPreference called but didn't find matching preference for \"SmoothMidiCtrls\""));
    BOOST_TEST(trace.contains("QZ_AudioMan::setPreference called but didn't find matching preference value for \"FAST\""));
}

BOOST_AUTO_TEST_CASE(secondInstance_keepsTheProductsTables_butAppliesThePreferences)
{
    TraceCapture trace;
    PreferenceEngine setup("APSecond", 0x41501002);
    // The file holds a valid assignment, so an empty map afterwards shows that it was not read
    // rather than that there was nothing to read.
    setup.support.write(setup.assignFileName(), "// Global MidiCC Map\n\n\n" + kAssignLine + "\n");
    setup.record->instanceCount = 2;
    setup.store->setPreference("SmoothMidiCtrls", "OFF");
    setup.engine.man.loadPreferences();
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 0);
    BOOST_TEST(setup.record->customParams == nullptr);
    BOOST_TEST(trace.contains("NO CParamTable in INSTANCE REC"));
    BOOST_TEST(setup.engine.man.getSetting(4) == 0);
    // Back to the single instance that really exists, before the fixture is torn down.
    setup.record->instanceCount = 1;
}

BOOST_AUTO_TEST_CASE(barePluginName_loadsNoPreferences)
{
    TraceCapture trace;
    PreferenceEngine setup("QZ_Plugin", 0x41501003);
    setup.support.write(setup.assignFileName(), "// Global MidiCC Map\n\n\n" + kAssignLine + "\n");
    setup.engine.man.loadPreferences();
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 0);
    BOOST_TEST(!trace.contains("loadPreferences() - "));
}

BOOST_AUTO_TEST_CASE(defaultPresetFile_isLoadedAfterTheDefaultState)
{
    TraceCapture trace;
    PreferenceEngine setup("APDefault", 0x41501004);
    SupportFolder patches("APDefaultPatches");
    // The presets live in a second folder, mounted beside the preference files, where
    // loadPreferences() finds default.zqp.
    setup.support.root->mount("/patches", boost::make_shared<QZ_PlatformFilesystem>(patches.folder.c_str()));
    patches.write("default.zqp", "#QZ=APDefault\n#cm=Osc\nCut=0.25\n");
    setup.engine.man.loadPreferences();
    BOOST_TEST(setup.engine.man.getParameterValue(setup.engine.idOf("Osc", "Cut"), false) == 0.25f);
}

BOOST_AUTO_TEST_SUITE_END()
