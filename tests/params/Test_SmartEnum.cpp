// The preference value classes: lookups by name, their keys and settings, and the matching items.
#include "QZ_PreferenceItemTables.h"
#include "SmartEnum.h"

#include <boost/test/unit_test.hpp>

#include <string>

// Checks the preference value classes from three sides: finding a sibling through any value of a
// class, the key and setting id each class carries, and the agreement of the separate item tables
// with those classes.
BOOST_AUTO_TEST_SUITE(preferenceValues)

BOOST_AUTO_TEST_CASE(fromString_findsTheSiblingByExactName)
{
    for (AudioPrefEnum* value : {&MidiControlSmoothing::OFF, &MidiControlSmoothing::LIGHT, &MidiControlSmoothing::SMOOTH})
    {
        BOOST_TEST(value->fromString("LIGHT") == &MidiControlSmoothing::LIGHT);
        // The match is case-sensitive, and an unknown name gives null rather than a fallback
        // value.
        BOOST_TEST(value->fromString("light") == nullptr);
    }
    AudioPrefEnum* onLoad = AutoTag_Features::never.fromString("on load");
    BOOST_TEST_REQUIRE(onLoad != nullptr);
    BOOST_TEST(onLoad->value == 1);
    BOOST_TEST(BaseLatency::NO.fromString("YES") == &BaseLatency::YES);
    // Both classes have a value named YES, so this shows that a lookup stays within its own class.
    BOOST_TEST(NKS_AutoMap::NO.fromString("YES") != static_cast<AudioPrefEnum*>(&BaseLatency::YES));
}

BOOST_AUTO_TEST_CASE(optionClasses_carryTheirKeysAndSettings)
{
    BOOST_TEST(NKS_AutoMap::YES.getSettingId() == -1);
    BOOST_TEST(BaseLatency::YES.getSettingId() == 1);
    BOOST_TEST(MidiControlSmoothing::SMOOTH.getSettingId() == 4);
    BOOST_TEST(MidiControlSmoothing::SMOOTH.getKey() == "SmoothMidiCtrls");
    BOOST_TEST(RT_LatencyCompensation::NO.getKey() == "RT Latency Compensation");
}

BOOST_AUTO_TEST_CASE(items_matchTheOptionClasses)
{
    using namespace QZ_PreferenceItems;
    BOOST_TEST(defaultUISize.numOptions == 14);
    // The default is held as text, so it must equal the option at index 3 character for character.
    BOOST_TEST(std::string(defaultUISize.options[3]) == defaultUISize.defaultValue);
    for (const QZ_PreferenceItem* item : {&smoothMidiCtrls, &baseLatencyBuffer16})
        BOOST_TEST(item->kind == kAudioPreference);
    // Ties the two tables together: the item's default text must be the exact name of a value,
    // here LIGHT.
    BOOST_TEST(MidiControlSmoothing::OFF.fromString(smoothMidiCtrls.defaultValue) == &MidiControlSmoothing::LIGHT);
}

BOOST_AUTO_TEST_SUITE_END()
