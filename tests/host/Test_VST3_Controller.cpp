// The VST 3 adapter as its own edit controller: parameter list, conversions, texts, MIDI
// mapping, units and programs.
#include "MidiAssignMap.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_VST3_utils.h"
#include "TestSupport.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include "QZ_ModuleRecord.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
std::string text(const String128 s)
{
    return narrow(s);
}

// Returns the index, in the published list, of the first integer parameter that has more than one
// value name, or -1. The callers also pass this index to the adapter as the ParamID, while the
// names are looked up by the record's own ParamID. Each integer parameter tried overwrites count,
// so count only means something when the result is not -1.
int integerWithNames(QZ_AudioMan& man, int& count)
{
    for (int i = 0; i < man.getNumParameters(true); ++i)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(i, true);
        const char (*names)[32] = nullptr;
        if (r && r->baseType() == k_integer && (count = man.getNumValueStrings(r->ParamID, &names, false)) > 1)
            return i;
    }
    return -1;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_controller)

struct MidiRowCase
{
    // Seven controller kinds take 16 rows each, one per channel, so offset / 16 is the kind and
    // offset % 16 the zero-based channel: 33 is kind 2 (ModWheel), channel 1, titled CH 2.
    int offset; // from the first MIDI row
    const char* title;
    const char* shortTitle;
    // Built as 200000 + channel * 130 + controller, with the channel counted from zero. ModWheel
    // on CH 2 is 200000 + 130 + 1 = 200131. After the ordinary controller numbers, 128 is
    // aftertouch and 129 pitch bend, which is why a channel takes 130 ids.
    ParamID id;
    double defaultValue;
};
const MidiRowCase kMidiRows[] = {
    {0, "Breath (CH 1)", "BC", 200002, 0.0},
    {16, "PitchBend (CH 1)", "PB", 200129, 0.5}, // the centre: no bend
    {33, "ModWheel (CH 2)", "MW", 200131, 0.0},  // what it starts with
    {63, "AfterTouch (CH 16)", "AT", 200000 + 15 * 130 + 128, 0.0},
    {64, "Expression (CH 1)", "XP", 200011, 0.0},
    {95, "SustainPedal (CH 16)", "SP", 200000 + 15 * 130 + 64, 0.0},
    {111, "BankSelect (CH 16)", "BK", 201950, 0.0},
};
// Boost's data tests print each sample through this operator, so a failing row is named by its
// offset.
std::ostream& operator<<(std::ostream& out, const MidiRowCase& c)
{
    return out << c.offset;
}

BOOST_DATA_TEST_CASE(parameterInfo_listsTheMidiControllersKindMajor, boost::unit_test::data::make(kMidiRows), c)
{
    Vst3Fixture f;
    const int p = f.published();
    // 7 kinds * 16 channels = 112 MIDI rows follow the published parameters, and the program
    // parameter makes 113.
    BOOST_TEST(f.processor->getParameterCount() == p + 113);
    ParameterInfo info{};
    BOOST_TEST(f.processor->getParameterInfo(p + c.offset, info) == kResultOk);
    BOOST_TEST(text(info.title) == c.title);
    BOOST_TEST(text(info.shortTitle) == c.shortTitle);
    BOOST_TEST(info.id == c.id);
    BOOST_TEST(info.stepCount == 127);
    // Reached through MIDI mapping only: hidden, not automatable.
    BOOST_TEST(info.flags == ParameterInfo::kIsHidden);
    // Exact equality holds because the expected defaults, 0.0 and 0.5, are exact in binary. The
    // current value must match the default too, since nothing has been set in this fixture.
    BOOST_TEST(info.defaultNormalizedValue == c.defaultValue);
    BOOST_TEST(f.processor->getParamNormalized(c.id) == c.defaultValue);
}

BOOST_AUTO_TEST_CASE(parameterInfo_endsWithTheProgramAndRefusesWhatFollows)
{
    Vst3Fixture f;
    const int p = f.published();
    ParameterInfo info{};
    // The MIDI rows end at p + 111, so the program sits at p + 112 and p + 113 is the first index
    // past the list.
    BOOST_TEST(f.processor->getParameterInfo(p + 112, info) == kResultOk);
    BOOST_TEST(info.id == 400001u);
    BOOST_TEST(text(info.title) == "Program");
    BOOST_TEST(text(info.shortTitle) == "PRG");
    BOOST_TEST(info.stepCount == 127);
    BOOST_TEST(info.flags == (ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange));
    BOOST_TEST(info.unitId == 0);
    BOOST_TEST(f.processor->getParameterInfo(p + 113, info) == kInvalidArgument);
    BOOST_TEST(f.processor->getParameterInfo(-1, info) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(parameterInfo_describesPublishedParametersFromTheirRecords)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const QZ_ParameterInfo& r = *man.getParameterInfo(0, true);
    ParameterInfo info{};
    BOOST_TEST(f.processor->getParameterInfo(0, info) == kResultOk);
    // A published parameter's id is its index in the published list, not the ParamID in its
    // record.
    BOOST_TEST(info.id == 0u);
    char title[64] = {};
    string16ToAnsi(info.title, title, sizeof(title));
    // strnlen bounds the read to the field, which need not hold a terminator when the name fills
    // it.
    BOOST_TEST(std::string(title) == std::string(r.name, strnlen(r.name, sizeof(r.name))));
    BOOST_TEST(info.flags == ParameterInfo::kCanAutomate);
    // Unit 0 is the root, so the module with index 0 is unit 1.
    BOOST_TEST(info.unitId == r.moduleIndex + 1);
    // The value the instance starts with, which hosts restore as the default.
    BOOST_TEST(info.defaultNormalizedValue == f.processor->getParamNormalized(0));
}

// The adapter recognises a bypass by the short name alone, ignoring case. The test therefore
// rewrites the record before asking for the info, and expects the flag together with a step count
// of 1, an on/off switch.
BOOST_AUTO_TEST_CASE(parameterInfo_marksABypassParameterWhateverItsCase)
{
    Vst3Fixture f;
    QZ_ParameterInfo* r = f.processor->getAudioMan()->getParameterInfo(1, true);
    // Seven bytes: the six letters and the terminator.
    std::memcpy(r->shortName, "bYpAsS", 7);
    ParameterInfo info{};
    BOOST_TEST(f.processor->getParameterInfo(1, info) == kResultOk);
    BOOST_TEST(info.flags == (ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    BOOST_TEST(info.stepCount == 1);
}

struct PlainCase
{
    ParamID id;
    double normalized;
    double plain;
};
// Program values scale by 127 without rounding (0.5 gives 63.5) and are held at 127 when the input
// exceeds 1. MIDI values are rounded to a whole controller value, so the same 0.5 gives 64. The id
// 299999 lies well above the last channel's ids, which end at 200000 + 15 * 130 + 129 = 202079.
const PlainCase kPlains[] = {{400001, 0.5, 63.5}, {400001, 1.0, 127.0}, {400001, 2.0, 127.0},
                             {200011, 0.5, 64.0},  {200011, 1.0, 127.0}, {299999, 0.0, 0.0}};
std::ostream& operator<<(std::ostream& out, const PlainCase& c)
{
    return out << c.id << " " << c.normalized;
}

BOOST_DATA_TEST_CASE(normalizedParamToPlain_ofProgramAndMidiIds, boost::unit_test::data::make(kPlains), c)
{
    Vst3Fixture f;
    BOOST_TEST(f.processor->normalizedParamToPlain(c.id, c.normalized) == c.plain);
}

BOOST_AUTO_TEST_CASE(conversions_ofFrameworkParametersAreLinearInSinglePrecision)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const QZ_ParameterInfo& r = *man.getParameterInfo(0, true);
    // The expected value is worked out in float and then compared exactly as a double. With a
    // range of 0 to 1 it is 0.3f, about 0.300000012, so an adapter computing in double would
    // answer 0.3 and fail.
    const float plain = r.minValue + 0.3f * (r.maxValue - r.minValue);
    BOOST_TEST(f.processor->normalizedParamToPlain(0, 0.3) == plain);
    BOOST_TEST(f.processor->plainParamToNormalized(400001, 127.0) == 1.0);
    // The way back does not round: 63.5 / 127 is exactly 0.5, although the forward conversion of a
    // MIDI id gives whole numbers.
    BOOST_TEST(f.processor->plainParamToNormalized(200001, 63.5) == 0.5);
}

// These calls return a bare number and have no result code to refuse with, so zero is the answer
// for an unknown id. 99999 falls below the MIDI ids, 300000 between them and the program's 400001.
BOOST_AUTO_TEST_CASE(conversions_ofUnknownIdsAnswerZero)
{
    Vst3Fixture f;
    BOOST_TEST(f.processor->normalizedParamToPlain(99999, 0.5) == 0.0);
    BOOST_TEST(f.processor->plainParamToNormalized(99999, 3.0) == 0.0);
    BOOST_TEST(f.processor->getParamNormalized(99999) == 0.0);
    BOOST_TEST(f.processor->getParamNormalized(300000) == 0.0);
}

struct ByStringCase
{
    ParamID id;
    const char16_t* text;
    tresult result;
    // The refused rows expect -1.0, the value the test starts with, which proves that a refusal
    // leaves the caller's variable alone.
    double value;
};
const ByStringCase kByString[] = {{400001, u"64", kResultOk, 64.0 / 127.0},
                                  {200011, u"127", kResultOk, 1.0},
                                  {400001, u"loud", kInvalidArgument, -1.0},
                                  {99999, u"1", kInvalidArgument, -1.0}};
std::ostream& operator<<(std::ostream& out, const ByStringCase& c)
{
    return out << c.id;
}

BOOST_DATA_TEST_CASE(getParamValueByString_readsProgramAndMidiNumbers, boost::unit_test::data::make(kByString), c)
{
    Vst3Fixture f;
    ParamValue value = -1.0;
    // The interface takes a non-const character pointer, so the literal is copied into a string
    // that can be written to.
    std::u16string input(c.text);
    BOOST_TEST(f.processor->getParamValueByString(c.id, input.data(), value) == c.result);
    BOOST_TEST(value == c.value);
}

// A published parameter answers unreadable text with kResultFalse, whereas the program and MIDI
// ids answer kInvalidArgument in the table above. Both leave the value untouched.
BOOST_AUTO_TEST_CASE(getParamValueByString_ofTextThatIsNoNumberIsRefusedAndChangesNothing)
{
    Vst3Fixture f;
    ParamValue value = 0.25;
    std::u16string input = u"loud";
    BOOST_TEST(f.processor->getParamValueByString(0, input.data(), value) == kResultFalse);
    BOOST_TEST(value == 0.25);
    const QZ_ParameterInfo& r = *f.processor->getAudioMan()->getParameterInfo(0, true);
    char number[32];
    std::snprintf(number, sizeof(number), "%f", static_cast<double>(r.maxValue));
    // Widens the text one char at a time, which is enough for the ASCII digits, sign and point
    // that %f writes.
    std::u16string max(number, number + std::strlen(number));
    BOOST_TEST(f.processor->getParamValueByString(0, max.data(), value) == kResultOk);
    BOOST_TEST(value == 1.0);
}

BOOST_AUTO_TEST_CASE(getParamStringByValue_namesTheValuePassedNotTheCurrentOne)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    int count = 0;
    const int p = integerWithNames(man, count);
    BOOST_REQUIRE(p >= 0);
    const QZ_ParameterInfo& r = *man.getParameterInfo(p, true);
    const char (*names)[32] = nullptr;
    man.getNumValueStrings(r.ParamID, &names, false);
    String128 out{};
    // Turns the last name's index into a normalized value: with four names on a range of 0 to 3 it
    // is 3 / 3 = 1.0. The parameter itself is never set here, so the name has to come from the
    // value passed in.
    const double last = (count - 1) / double(r.maxValue - r.minValue);
    BOOST_TEST(f.processor->getParamStringByValue(ParamID(p), last, out) == kResultOk);
    char narrow[64];
    string16ToAnsi(out, narrow, sizeof(narrow));
    BOOST_TEST(std::string(narrow) == std::string(names[count - 1], strnlen(names[count - 1], 32)));
}

BOOST_AUTO_TEST_CASE(getParamStringByValue_copiesAtMost31CharactersOfAName)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    int count = 0;
    const int p = integerWithNames(man, count);
    BOOST_REQUIRE(p >= 0);
    // Static, because the man keeps a pointer to it and the fixture, declared earlier, is
    // destroyed after the function's later locals. The second row, also all x, follows directly in
    // memory, so a copy that ran past the first would show up as a longer text.
    static char full[2][32];
    std::memset(full, 'x', sizeof(full)); // no terminator anywhere
    f.processor->man->names = full;
    f.processor->man->nameCount = 1;
    // Names are keyed by the framework's ParamID, while the adapter is asked with the published
    // index p.
    f.processor->man->namesFor = man.getParameterInfo(p, true)->ParamID;
    String128 out{};
    BOOST_TEST(f.processor->getParamStringByValue(ParamID(p), 0.0, out) == kResultOk);
    BOOST_TEST(text(out) == std::string(31, 'x'));
    // A value outside the names falls back to the number.
    const QZ_ParameterInfo& r = *man.getParameterInfo(p, true);
    // Normalized 1.0 is the parameter's maximum, which a single name at index 0 does not cover, so
    // the text is the plain value with two decimals: a maximum of 3 reads "3.00".
    BOOST_TEST(f.processor->getParamStringByValue(ParamID(p), 1.0, out) == kResultOk);
    char narrow[64];
    string16ToAnsi(out, narrow, sizeof(narrow));
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%.2f", static_cast<double>(r.maxValue));
    BOOST_TEST(std::string(narrow) == expected);
}

// The framework's names are Windows-1252: a parameter's titles, a unit's name and a value's
// name reach the host as the same letters in UTF-16, those at 0x80..0x9F included.
BOOST_AUTO_TEST_CASE(namesHandedToTheHost_areTheirWindows1252LettersInUtf16)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    QZ_ParameterInfo* r = man.getParameterInfo(0, true);
    // Widening the bytes unchanged would be right for \xC9 and \xE9 but would turn 0x80..0x9F into
    // control characters, so those need a real table: 0x9C must become U+0153. When editing, note
    // that a hex escape swallows every hex digit after it; here a letter such as u, a space or
    // another escape ends it.
    std::strcpy(r->name, "Ch\x9Cur \x80 \x8A\x8C \x9E\x9F \xC9\xE9");
    std::strcpy(r->shortName, "\x80\x9C");
    ParameterInfo info{};
    BOOST_TEST(f.processor->getParameterInfo(0, info) == kResultOk);
    BOOST_TEST((std::u16string(info.title) == u"Ch\u0153ur \u20AC \u0160\u0152 \u017E\u0178 \u00C9\u00E9"));
    BOOST_TEST((std::u16string(info.shortTitle) == u"\u20AC\u0153"));

    // Module 0 is what the host sees as unit 1.
    std::strcpy(man.getModuleInfo(0)->longName, "\xC9t\xE9 Ch\x9Cur");
    UnitInfo unit{};
    BOOST_TEST(f.processor->getUnitInfo(1, unit) == kResultOk);
    BOOST_TEST((std::u16string(unit.name) == u"\u00C9t\u00E9 Ch\u0153ur"));

    int count = 0;
    const int p = integerWithNames(man, count);
    BOOST_REQUIRE(p >= 0);
    static const char names[1][32] = {"5 \x80 \x8A \x9F"};
    f.processor->man->names = names;
    f.processor->man->nameCount = 1;
    f.processor->man->namesFor = man.getParameterInfo(p, true)->ParamID;
    String128 out{};
    BOOST_TEST(f.processor->getParamStringByValue(ParamID(p), 0.0, out) == kResultOk);
    BOOST_TEST((std::u16string(out) == u"5 \u20AC \u0160 \u0178"));
    // What the host hands back reads as the number it starts with.
    ParamValue value = -1.0;
    BOOST_TEST(f.processor->getParamValueByString(ParamID(p), out, value) == kResultOk);
    // Parsing stops after the 5, so the letters behind it do not cause a refusal, and the expected
    // value is 5 normalized over this parameter's own range.
    BOOST_TEST(value == ZavoParameter(*man.getParameterInfo(p, true)).toNormalized(5.0));
}

BOOST_AUTO_TEST_CASE(getParamStringByValue_ofProgramAndMidiIdsIsTheRoundedNumber)
{
    Vst3Fixture f;
    String128 out{};
    // 0.5 * 127 = 63.5 is shown as 64, although normalizedParamToPlain gives 63.5 for the same id.
    BOOST_TEST(f.processor->getParamStringByValue(400001, 0.5, out) == kResultOk);
    BOOST_TEST(text(out) == "64");
    BOOST_TEST(f.processor->getParamStringByValue(99999, 0.5, out) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(midiParameters_keepTheirValuePerChannel)
{
    Vst3Fixture f;
    // The id is 200271: zero-based channel 2, controller 11. The loop then checks that the other
    // 15 channels still read 0, and the line after it that another controller was not touched.
    BOOST_TEST(f.processor->setParamNormalized(200000 + 2 * 130 + 11, 1.0) == kResultOk);
    for (int channel = 0; channel < 16; ++channel)
        BOOST_TEST(f.processor->getParamNormalized(200000 + channel * 130 + 11) == (channel == 2 ? 1.0 : 0.0));
    BOOST_TEST(f.processor->getParamNormalized(200000 + 64) == 0.0);
    // The same set must also reach the engine as a controller message, with the normalized 1.0
    // scaled to 127.
    const RecordedMidi& c = f.processor->man->controllers.back();
    BOOST_TEST(c.channel == 2);
    BOOST_TEST(c.value1 == 11.0f);
    BOOST_TEST(c.value2 == 127.0f);
}

// Covers both kinds of engine. When it has a parameter for the wheel or the bend, reading the MIDI
// id gives that parameter's current value; when the index is negative, the adapter answers with
// what the host last set.
BOOST_AUTO_TEST_CASE(midiParameters_modWheelAndPitchBendReadTheEngineParameters)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    f.processor->setParamNormalized(200001, 1.0);
    f.processor->setParamNormalized(200129, 1.0);
    for (const auto& [index, id] : {std::pair{f.processor->getModWheelIndex(), 200001u},
                                    std::pair{f.processor->getPitchBendIndex(), 200129u}})
    {
        if (index < 0)
        {
            // Without the engine parameter the value the host set reads back.
            BOOST_TEST(f.processor->getParamNormalized(id) == 1.0);
            // Channel 5 was never set, so it still holds its default: the centre for pitch bend, 0
            // for the wheel.
            BOOST_TEST(f.processor->getParamNormalized(id + 5 * 130) == (id == 200129u ? 0.5 : 0.0));
            continue;
        }
        const QZ_ParameterInfo& r = *man.getParameterInfo(index, false);
        // Set behind the adapter's back, so the reading below can only be 1.0 if it follows the
        // engine. The one parameter serves all channels, hence channel 5 reads the same.
        man.setParameterValue(index, r.maxValue, false);
        BOOST_TEST(f.processor->getParamNormalized(id) == 1.0);
        BOOST_TEST(f.processor->getParamNormalized(id + 5 * 130) == 1.0);
    }
}

BOOST_AUTO_TEST_CASE(setParamNormalized_setsTheProgram)
{
    Vst3Fixture f;
    // Program 64 is stored as a whole number and divided by 127 again on reading, so the round
    // trip is exact.
    BOOST_TEST(f.processor->setParamNormalized(400001, 64.0 / 127.0) == kResultOk);
    BOOST_TEST(f.processor->getCurrentProgram() == 64);
    BOOST_TEST(f.processor->getParamNormalized(400001) == 64.0 / 127.0);
}

BOOST_AUTO_TEST_CASE(setParamNormalized_setsFrameworkParametersLinearly)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const QZ_ParameterInfo& r = *man.getParameterInfo(0, true);
    BOOST_TEST(f.processor->setParamNormalized(0, 1.0) == kResultOk);
    BOOST_TEST(man.getParameterValue(0, true) == r.maxValue);
    BOOST_TEST(f.processor->getParamNormalized(0) == 1.0);
}

struct AssignmentCase
{
    int16 channel;
    int16 controller;
    tresult result;
    ParamID id;
};
// One row for each of the seven controller kinds, with ids following the same formula: channel 3,
// controller 2 gives 200000 + 390 + 2 = 200392. The last two are refused: channel 16 is past the
// zero-based range, and controller 99 is neither one of the seven nor assigned.
const AssignmentCase kAssignments[] = {
    {0, 0, kResultTrue, 200000},   {0, 1, kResultTrue, 200001},    {3, 2, kResultTrue, 200392},
    {15, 11, kResultTrue, 201961}, {0, 64, kResultTrue, 200064},   {1, 128, kResultTrue, 200258},
    {2, 129, kResultTrue, 200389}, {16, 1, kResultFalse, 0},       {0, 99, kResultFalse, 0},
};
std::ostream& operator<<(std::ostream& out, const AssignmentCase& c)
{
    return out << c.channel << ":" << c.controller;
}

BOOST_DATA_TEST_CASE(midiMapping_givesTheControllerParameters, boost::unit_test::data::make(kAssignments), c)
{
    Vst3Fixture f;
    ParamID id = 0;
    BOOST_TEST(f.processor->getMidiControllerAssignment(0, c.channel, c.controller, id) == c.result);
    BOOST_TEST(id == c.id);
}

// Controller 7 has no MIDI parameter of its own, so the adapter turns to the user's assignments.
// The table counts channels from 1 and stores the framework's ParamID; the host asks with channel
// 0 and gets back the published index, 3.
BOOST_AUTO_TEST_CASE(midiMapping_looksOtherControllersUpInTheAssignmentTableOneBased)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    QZ_InstanceRec* instance = man.getInstanceRecord();
    BOOST_REQUIRE(instance && instance->preferences);
    MidiAssignMap* map = instance->preferences->getMidiAssignMap();
    BOOST_REQUIRE(map);
    const QZ_ParameterInfo& r = *man.getParameterInfo(3, true);
    QZ_MidiAssign entry{};
    entry.channel = 1;
    entry.controller = 7;
    entry.paramIndex = r.ParamID;
    entry.type = 1;
    {
        // The table is changed under its mutex. The inner scope releases it before the adapter is
        // asked, because a boost::mutex cannot be locked twice by one thread.
        boost::mutex::scoped_lock lock(map->getMutex());
        map->addAssign(entry);
    }
    ParamID id = 0;
    BOOST_TEST(f.processor->getMidiControllerAssignment(0, 0, 7, id) == kResultTrue);
    BOOST_TEST(id == 3u);
    // Host channel 1 would be table channel 2, which has no entry; without the shift by one this
    // query would match.
    BOOST_TEST(f.processor->getMidiControllerAssignment(0, 1, 7, id) == kResultFalse);
    map->removeAssignsOfParameter(r.ParamID);
}

BOOST_AUTO_TEST_CASE(units_areTheRootAndOnePerModule)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    BOOST_TEST(f.processor->getUnitCount() == man.getNumModules() + 1);
    UnitInfo info{};
    BOOST_TEST(f.processor->getUnitInfo(0, info) == kResultOk);
    BOOST_TEST(text(info.name) == "Root");
    // In VST 3, -1 means no parent here and no program list further down. Only the root carries
    // list 0, which agrees with the program parameter's unitId of 0.
    BOOST_TEST(info.parentUnitId == -1);
    BOOST_TEST(info.programListId == 0);
    BOOST_TEST(f.processor->getUnitInfo(1, info) == kResultOk);
    BOOST_TEST(info.id == 1);
    BOOST_TEST(info.parentUnitId == 0);
    BOOST_TEST(info.programListId == -1);
    char name[64];
    string16ToAnsi(info.name, name, sizeof(name));
    const QZ_ModuleRecord* module = man.getModuleInfo(0);
    BOOST_TEST(std::string(name) == std::string(module->longName, strnlen(module->longName, 24)));
    // Valid indexes run from 0 to the number of modules, so this is the first one past the end.
    BOOST_TEST(f.processor->getUnitInfo(man.getNumModules() + 1, info) == kInvalidArgument);
    BOOST_TEST(f.processor->selectUnit(0) == kResultOk);
    BOOST_TEST(f.processor->selectUnit(1) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(programs_areOneListOf128WithNumberedFallbackNames)
{
    Vst3Fixture f;
    ProgramListInfo list{};
    BOOST_TEST(f.processor->getProgramListCount() == 1);
    BOOST_TEST(f.processor->getProgramListInfo(0, list) == kResultOk);
    // Matches the program parameter's step count of 127, which makes 128 positions.
    BOOST_TEST(list.programCount == 128);
    BOOST_TEST(text(list.name) == "program");
    BOOST_TEST(f.processor->getProgramListInfo(1, list) == kInvalidArgument);
    String128 name{};
    BOOST_TEST(f.processor->getProgramName(0, 5, name) == kResultOk);
    // The fallback name uses the zero-based index as it is, so the sixth program is called
    // "Program 5".
    BOOST_TEST(text(name) == "Program 5");
    BOOST_TEST(f.processor->getProgramInfo(0, 5, "x", name) == kNotImplemented);
}

BOOST_AUTO_TEST_SUITE_END()
