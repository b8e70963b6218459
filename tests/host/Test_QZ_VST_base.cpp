// The VST 2 adapter as a host meets it: the entry, the record, capabilities, the NKS
// property channel, parameter indices and texts, program names, events, buses and the block.
#include "Vst2Rig.h"

#include "QZ_ModuleRecord.h"
#include "QZ_ProcessDescription.h"
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"

#include <boost/test/data/test_case.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/test/unit_test.hpp>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
using EntryFunction = AEffect* (*)(audioMasterCallback);

// The library stays mapped after dlclose, as in a host that keeps it: its process-wide
// records stay reachable.
struct PluginLibrary
{
    // RTLD_NOW resolves every symbol during the load, so a missing one gives a null handle here
    // and not a crash at the first call into the plug-in.
    void* handle = dlopen(ZQ_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ~PluginLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    // Null stands both for a library that did not load and for one without the export, so callers
    // require a non-null entry before they call it.
    EntryFunction entry() const
    {
        return handle ? reinterpret_cast<EntryFunction>(dlsym(handle, "VSTPluginMain")) : nullptr;
    }
};

struct CanDoCase
{
    const char* text;
    // 1 is yes and -1 is no; the protocol's 0, for "don't know", does not occur in the table
    // below.
    std::intptr_t answer;
};
// Boost prints each data sample beside a failed check, so every case type used with a data test
// needs a stream operator.
std::ostream& operator<<(std::ostream& s, const CanDoCase& c)
{
    return s << c.text;
}
// The empty string stands for a text the adapter does not know: it gets a firm -1, as a known but
// unsupported one does.
const CanDoCase kCanDo[] = {
    {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1}, {"2in2out", 1},
    {"plugAsChannelInsert", 1}, {"plugAsSend", 1}, {"sendVstEvents", -1}, {"sendVstMidiEvent", -1},
    {"offline", -1}, {"", -1}, {"NKSCallbacks", 1},
};

// One query: selector and property travel packed in the index argument, the answer is the
// dispatcher's return value.
struct NksCase
{
    std::int32_t selector;
    std::int32_t property;
    std::intptr_t answer;
    std::vector<std::int32_t> words; // what lands in ptr (32-bit words), empty for none
};
std::ostream& operator<<(std::ostream& s, const NksCase& c)
{
    return s << std::hex << c.selector << ":" << std::dec << c.property;
}
// 0x4E49 reads a property's value into one word. 0x4E69 describes it in two: the first is 4, or 1
// for property 28, whose read writes one byte; the second is 1 for 13 and 32, the two the set test
// below writes. An unknown property or selector answers 0.
const NksCase kNks[] = {
    {0x4E49, 12, 1, {3}},     {0x4E49, 13, 1, {0}},     {0x4E49, 32, 1, {1}},  {0x4E49, 99, 0, {}},
    {0x4E69, 12, 1, {4, 0}},  {0x4E69, 13, 1, {4, 1}},  {0x4E69, 32, 1, {4, 1}}, {0x4E69, 28, 1, {1, 0}},
    {0x4E69, 5, 0, {}},       {0x1234, 12, 0, {}},
};

// The engine takes the events the host handed over at the start of its next block, on the
// audio thread.
void swapAtBlockStart(QZ_AudioMan& man)
{
    // The scope object has a name so that it lives to the end of the function; an unnamed
    // temporary would be gone before the swap runs.
    const QZ_ThreadCheck::AudioScope audioThread;
    man.swapMidiEventBuffers();
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_adapter)

BOOST_AUTO_TEST_CASE(entry_refusesAHostThatAnswersVersionZero)
{
    PluginLibrary library;
    BOOST_REQUIRE(library.entry());
    QZ_Vst2HostStub host;
    // Set before the entry is called, since the entry asks for the version while it runs. The
    // count of 1 shows that the refusal follows from the host's answer and not from a failure
    // before the question.
    host.version = 0;
    BOOST_TEST(library.entry()(QZ_Vst2HostStub::callback()) == nullptr);
    BOOST_TEST(host.count(Vst2::audioMasterVersion) == 1);
    BOOST_TEST(library.entry()(nullptr) == nullptr);
}

BOOST_AUTO_TEST_CASE(entry_givesTheProductsEffectRecord)
{
    PluginLibrary library;
    BOOST_REQUIRE(library.entry());
    QZ_Vst2HostStub host;
    AEffect* effect = library.entry()(QZ_Vst2HostStub::callback());
    BOOST_REQUIRE(effect);
    // An engine built in the test itself supplies the expected parameter count and latency, so a
    // new parameter does not need a new number here.
    Zelquorin_AudioMan reference(Zelquorin_AudioMan::kPluginID);
    reference.initialize();
    // Hosts find the plug-in of a saved project by this ID, so it is checked as a literal: a
    // changed ID must fail here.
    BOOST_TEST(effect->uniqueID == 0x64695A6F);
    BOOST_TEST(effect->numInputs == 0);
    BOOST_TEST(effect->numOutputs == 2);
    BOOST_TEST(effect->numParams == reference.getNumParameters(true));
    BOOST_TEST(effect->numParams > 0);
    BOOST_TEST((effect->flags & Vst2::effFlagsIsSynth) != 0);
    BOOST_TEST((effect->flags & Vst2::effFlagsProgramChunks) != 0);
    BOOST_TEST((effect->flags & Vst2::effFlagsCanReplacing) != 0);
    BOOST_TEST((effect->flags & Vst2::effFlagsHasEditor) != 0);
    BOOST_TEST(effect->initialDelay == reference.getProcessDescription()->latency);
    BOOST_TEST(QZ_Vst2HostStub::dispatch(effect, Vst2::effCanDo, 0, 0, const_cast<char*>("NKSCallbacks")) == 1);
    // No object in this test owns the effect, so it is closed by hand, while the library and the
    // host stub it calls are still there.
    QZ_Vst2HostStub::close(effect);
}

BOOST_DATA_TEST_CASE(canDo_answersTheProtocolsCapabilities, bdata::make(kCanDo), c)
{
    Vst2Rig rig;
    BOOST_TEST(rig.dispatch(Vst2::effCanDo, 0, 0, const_cast<char*>(c.text)) == c.answer);
}

BOOST_AUTO_TEST_CASE(canDo_nksCallbacksOnlyThroughTheEditVariant)
{
    Vst2Rig rig;
    char text[] = "NKSCallbacks";
    // The adapter's own capability list does not know it.
    BOOST_TEST(rig.plugin->QZ_VST_base::canDo(text) == -1);
    // The same text through the effect's dispatcher reaches the variant built on top of the
    // adapter, which adds this one answer.
    BOOST_TEST(rig.dispatch(Vst2::effCanDo, 0, 0, text) == 1);
}

BOOST_DATA_TEST_CASE(vendorSpecific_answersNksPropertyQueries, bdata::make(kNks), c)
{
    Vst2Rig rig;
    // The words start at -7, which no case expects, so a word the adapter leaves unwritten fails
    // the comparison.
    std::int32_t words[2] = {-7, -7};
    // The selector fills the upper 16 bits and the property the lower: 0x4E49 with 12 becomes
    // 0x4E49000C.
    const std::intptr_t answer = rig.dispatch(Vst2::effVendorSpecific, (c.selector << 16) | c.property, 0, words);
    BOOST_TEST(answer == c.answer);
    for (std::size_t i = 0; i < c.words.size(); ++i)
        BOOST_TEST(words[i] == c.words[i]);
}

BOOST_AUTO_TEST_CASE(vendorSpecific_property28GetWritesOneByte)
{
    Vst2Rig rig;
    // With all four bytes at 9, a 32-bit write of 1 would also change bytes[1]; its staying 9
    // proves that a single byte was written.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, (0x4E49 << 16) | 28, 0, bytes) == 1);
    BOOST_TEST(bytes[0] == 1);
    BOOST_TEST(bytes[1] == 9);
}

BOOST_AUTO_TEST_CASE(vendorSpecific_propertySetNeedsFourBytesFor13And32)
{
    Vst2Rig rig;
    std::int32_t view = 2;
    // For a set, the value argument carries the size of the data in bytes: 4 is accepted for
    // property 13, 2 is refused although the pointer is the same.
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, (0x6E69 << 16) | 13, 4, &view) == 1);
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, (0x6E69 << 16) | 13, 2, &view) == 0);
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, (0x6E69 << 16) | 32, 4, &view) == 1);
    // Property 34 is accepted without any data, while 40 is refused even with a full four bytes.
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, (0x6E69 << 16) | 34, 0, nullptr) == 1);
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, (0x6E69 << 16) | 40, 4, &view) == 0);
}

BOOST_AUTO_TEST_CASE(versionCategoryAndNames)
{
    Vst2Rig rig;
    // One byte for each part of the version: 0x01, 0x02, 0x01 is the 1.2.1 that the product string
    // shows.
    BOOST_TEST(rig.dispatch(Vst2::effGetVendorVersion) == 0x10201);
    BOOST_TEST(rig.dispatch(Vst2::effGetPlugCategory) == Vst2::kPlugCategSynth);
    BOOST_TEST(rig.text(Vst2::effGetEffectName) == "Zelquorin");
    BOOST_TEST(rig.text(Vst2::effGetVendorString) == "zavo");
    BOOST_TEST(rig.text(Vst2::effGetProductString) == "Zelquorin 1.2.1");
    // The engine already knows the host by name once the rig is up, so the adapter has asked for
    // it and passed it on during the start.
    BOOST_TEST(std::string(rig.man().getHostName()) == "Stub Host");
    BOOST_TEST(std::string(rig.man().getHostAPI()) == "VST2");
}

BOOST_AUTO_TEST_CASE(parameterIndex_publishedBelow10000InternalAbove)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    // The flag picks the numbering: true counts the published parameters alone, false counts all
    // of them by ParamID.
    const QZ_ParameterInfo* published = man.getParameterInfo(0, true);
    BOOST_REQUIRE(published);
    BOOST_TEST(rig.plugin->recordOf(0) == published);
    // An index from 10000 up is the internal number plus 10000, so the same record is reached by
    // two indices.
    BOOST_TEST(rig.plugin->recordOf(published->ParamID + 10000) == published);
    // Counts are one past the last valid index, so this and the next line probe the first invalid
    // index of each range.
    BOOST_TEST(rig.plugin->recordOf(man.getNumParameters(true)) == nullptr);
    BOOST_TEST(rig.plugin->recordOf(10000 + man.getNumParameters(false)) == nullptr);
    BOOST_TEST(rig.plugin->recordOf(-1) == nullptr);

    // A value set through one index reads back through the other.
    rig.effect->setParameter(rig.effect, 0, 1.0f);
    BOOST_TEST(rig.effect->getParameter(rig.effect, published->ParamID + 10000) == 1.0f);
    // The host's values run from 0 to 1 over the parameter's range, so 1.0 arrives in the engine
    // as maxValue.
    BOOST_TEST(man.getParameterValue(published->ParamID, false) == published->maxValue);
    // Unknown indices are ignored and read as 0.
    rig.effect->setParameter(rig.effect, 9999, 0.5f);
    BOOST_TEST(rig.effect->getParameter(rig.effect, 9999) == 0.0f);
}

namespace
{
// The first published parameter with a real range, with its VST 2 index.
const QZ_ParameterInfo* rangedPublished(QZ_AudioMan& man, std::int32_t& index)
{
    // Integer parameters are passed over because they round, and empty ranges because 0 and 1
    // would then give the same engine value and prove nothing. If none fits, index keeps the
    // caller's value and the result is null.
    for (int i = 0; i < man.getNumParameters(true); ++i)
        if (const QZ_ParameterInfo* info = man.getParameterInfo(i, true);
            info && info->baseType() == k_float && info->maxValue > info->minValue)
        {
            index = i;
            return info;
        }
    return nullptr;
}
} // namespace

// Between resume and suspend the engine is the audio thread's: what the host or the editor
// sets reads back at once and reaches the engine with the next block; suspended, at once.
BOOST_AUTO_TEST_CASE(setParameter_whileResumed_reachesTheEngineAtTheNextBlock)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    std::int32_t index = -1;
    const QZ_ParameterInfo* info = rangedPublished(man, index);
    BOOST_REQUIRE(info);
    const int p = info->ParamID;
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    rig.effect->setParameter(rig.effect, index, 0.0f);
    BOOST_TEST(man.getParameterValue(p, false) == info->minValue);

    // Value 1 resumes, 0 suspends. From here on a set value waits in the adapter.
    rig.dispatch(Vst2::effMainsChanged, 0, 1);
    rig.effect->setParameter(rig.effect, index, 1.0f);
    // The host reads the waiting value, while the engine, checked on the next line, still holds
    // the old one.
    BOOST_TEST(rig.effect->getParameter(rig.effect, index) == 1.0f);
    BOOST_TEST(man.getParameterValue(p, false) == info->minValue);
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
    BOOST_TEST(man.getParameterValue(p, false) == info->maxValue);

    const float low = info->minValue;
    // The editor's way in differs from the host's: it takes the ParamID and a pointer to the real
    // value, not a published index and a value from 0 to 1.
    rig.plugin->editorSetParameter(p, &low);
    BOOST_TEST(man.getParameterValue(p, false) == info->maxValue);
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
    BOOST_TEST(man.getParameterValue(p, false) == info->minValue);

    // Suspended again, no block will come to fetch a waiting value, so the next set has to reach
    // the engine directly.
    rig.dispatch(Vst2::effMainsChanged, 0, 0);
    rig.effect->setParameter(rig.effect, index, 1.0f);
    BOOST_TEST(man.getParameterValue(p, false) == info->maxValue);
}

// A host's automation or GUI thread sets values while its audio thread renders (run under
// ThreadSanitizer this shows any write of the engine outside the block); the last one wins.
BOOST_AUTO_TEST_CASE(setParameter_duringBlocksOnAnotherThread_endsAtTheLastValue)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    std::int32_t index = -1;
    const QZ_ParameterInfo* info = rangedPublished(man, index);
    BOOST_REQUIRE(info);
    rig.dispatch(Vst2::effMainsChanged, 0, 1);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        // The buffers belong to the audio thread alone, so a race that a sanitizer reports comes
        // from the plug-in and not from the test.
        std::vector<float> left(32), right(32);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load())
        {
            rig.effect->processReplacing(rig.effect, nullptr, outputs, 32);
            blocks.fetch_add(1);
        }
    });
    float value = 0.0f;
    int misread = 0;
    // 2000 sets could be over before the new thread has rendered anything; waiting for 20 blocks
    // as well makes sure the two threads overlap.
    for (int i = 0; i < 2000 || blocks.load() < 20; ++i)
    {
        // Sweeps the full range in 100 steps: i = 0 gives 0, i = 99 gives 1, i = 100 starts again
        // at 0.
        value = static_cast<float>(i % 100) / 99.0f;
        rig.effect->setParameter(rig.effect, index, value);
        // Reads back as set, whenever the audio thread takes it.
        if (std::fabs(rig.effect->getParameter(rig.effect, index) - value) > 1e-5f)
            ++misread;
    }
    // The flag must be set before the join, as the audio loop has no other way to end.
    stop = true;
    audio.join();
    BOOST_TEST(misread == 0);
    std::vector<float> left(32), right(32);
    float* outputs[2] = {left.data(), right.data()};
    // The last value may have been set after the audio thread's final block. With that thread
    // joined, this one may render, and the extra block brings the value into the engine.
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 32);
    BOOST_TEST(man.getParameterValue(info->ParamID, false) == info->minValue + value * (info->maxValue - info->minValue),
               boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(setParameter_roundsIntegerParameters)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    // An integer parameter with a range of more than one step.
    const QZ_ParameterInfo* integer = nullptr;
    for (int i = 0; i < man.getNumParameters(false) && !integer; ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, false);
        // A range of at least 4 leaves room for both steps tested below; locked parameters are
        // left out.
        if (info->baseType() == k_integer && info->maxValue - info->minValue >= 4.0f && !info->hasFlag(kPF_locked))
            integer = info;
    }
    BOOST_REQUIRE(integer);
    const float range = integer->maxValue - integer->minValue;
    // With a range of 4, 1.4 / 4 = 0.35 is step 1.4 and rounds down to 1, and 1.6 / 4 = 0.4 is
    // step 1.6 and rounds up to 2. Cutting off the fraction would give 1 both times.
    rig.effect->setParameter(rig.effect, integer->ParamID + 10000, 1.4f / range);
    BOOST_TEST(man.getParameterValue(integer->ParamID, false) == integer->minValue + 1.0f);
    rig.effect->setParameter(rig.effect, integer->ParamID + 10000, 1.6f / range);
    BOOST_TEST(man.getParameterValue(integer->ParamID, false) == integer->minValue + 2.0f);
}

BOOST_AUTO_TEST_CASE(parameterName_fallsBackToShortNamesPast23Characters)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    int longOnes = 0;
    int shortOnes = 0;
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, false);
        const QZ_ModuleRecord* module = man.getModuleInfo(info->moduleIndex);
        // strnlen stops at the field's size, so a name that fills all 8 characters without a
        // terminator is not read past its end.
        const std::string moduleName(module->shortName, strnlen(module->shortName, 8));
        const std::string full = moduleName + ": " + std::string(info->name, strnlen(info->name, 60));
        // The limit applies to the whole text: a module name of five letters takes 7 characters
        // with colon and space, which leaves 16 for the parameter's full name before the short one
        // is used.
        const std::string expected =
            full.size() > 23 ? moduleName + ": " + std::string(info->shortName, strnlen(info->shortName, 8)) : full;
        BOOST_TEST(rig.text(Vst2::effGetParamName, i + 10000) == expected);
        (full.size() > 23 ? longOnes : shortOnes) += 1;
    }
    // Both kinds must have occurred, or the loop would have passed without trying one of the two
    // forms.
    BOOST_TEST(longOnes > 0);
    BOOST_TEST(shortOnes > 0);
}

BOOST_AUTO_TEST_CASE(parameterLabelAndDisplay)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    // An index far past the last parameter still gets a label, the fallback "unit".
    BOOST_TEST(rig.text(Vst2::effGetParamLabel, 20000000) == "unit");
    bool sawNamedValue = false;
    bool sawNumber = false;
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, false);
        const std::string label = rig.text(Vst2::effGetParamLabel, i + 10000);
        // The parameter's own unit text comes first. Without one, a range of 0 to 100 or -100 to
        // 100 is labelled as a percentage; other ranges are not checked here.
        if (info->unitText[0] != '\0')
            BOOST_TEST(label == std::string(info->unitText, strnlen(info->unitText, 16)));
        else if (info->maxValue == 100.0f && (info->minValue == 0.0f || info->minValue == -100.0f))
            BOOST_TEST(label == "%");
        // Points to an array of 32-character names held by the engine; count tells how many there
        // are, 0 if the parameter has none.
        const char(*names)[32] = nullptr;
        const int count = man.getNumValueStrings(i, &names, false);
        const float value = man.getParameterValue(i, false);
        const std::string display = rig.text(Vst2::effGetParamDisplay, i + 10000);
        // Names are counted from minValue: with a minimum of 1 and a value of 3 the display is
        // names[2]. The bounds are checked first because a value may lie outside the named steps.
        if (info->baseType() == k_integer && count > 0 && value - info->minValue >= 0 &&
            value - info->minValue < count)
        {
            BOOST_TEST(display == names[static_cast<int>(value - info->minValue)]);
            sawNamedValue = true;
        }
        else if (info->baseType() == k_float)
        {
            char expected[64];
            // Float values show two decimals, so 0.5 reads "0.50".
            std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(value));
            BOOST_TEST(display == expected);
            sawNumber = true;
        }
    }
    BOOST_TEST(sawNamedValue);
    BOOST_TEST(sawNumber);
}

struct ProgramNameCase
{
    const char* stored;
    const char* host;
    const char* reported;
};
std::ostream& operator<<(std::ostream& s, const ProgramNameCase& c)
{
    return s << c.stored << " @ " << c.host;
}
// Up to 23 characters pass unchanged; longer names keep their first 20 and get "...", 23 again.
// The byte 0xAB becomes an underscore for Tracktion and stays for the stub host. The literal is
// split after \xAB because D and a are hex digits, which the escape would otherwise take in.
const ProgramNameCase kProgramNames[] = {
    {"Short", "Stub Host", "Short"},
    {"Exactly23CharactersLong", "Stub Host", "Exactly23CharactersLong"},
    {"A very long preset name here", "Stub Host", "A very long preset n..."},
    {"Thirty characters name here!!", "Stub Host", "Thirty characters na..."},
    {"Pad \xAB" "Dark", "Tracktion", "Pad _Dark"},
    {"Pad \xAB" "Dark", "Stub Host", "Pad \xAB" "Dark"},
};

BOOST_DATA_TEST_CASE(programName_shortenedAndCleanedForTheHost, bdata::make(kProgramNames), c)
{
    // The rig is built unstarted so that the host's product name is in place before the adapter
    // starts and asks for it.
    Vst2Rig rig(false);
    rig.host.productString = c.host;
    rig.start();
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>(c.stored));
    const std::string reported = rig.text(Vst2::effGetProgramName);
    BOOST_TEST(reported == c.reported);
    BOOST_TEST(reported.size() <= 23u);
    // The indexed query gives the current program's name, although index 5 was not the one set.
    BOOST_TEST(rig.text(Vst2::effGetProgramNameIndexed, 5) == c.reported);
}

BOOST_AUTO_TEST_CASE(programName_keeps63CharactersAndUpdatesTheHost)
{
    Vst2Rig rig;
    const std::string name(80, 'n');
    // Drops the calls made during the start, so the count below belongs to the rename alone.
    rig.host.clearCalls();
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
    // Room for 63 characters and the terminator; the other 17 of the 80 are cut off.
    char stored[64];
    rig.plugin->copyProgramName(stored);
    BOOST_TEST(std::string(stored) == std::string(63, 'n'));
    BOOST_TEST(rig.host.count(Vst2::audioMasterUpdateDisplay) == 1);
}

BOOST_AUTO_TEST_CASE(guiScale_sizesTheEditor)
{
    Vst2Rig rig;
    BOOST_TEST(rig.plugin->getSizedWidth() == 712);
    BOOST_TEST(rig.plugin->getSizedHeight() == 350);
    const int scale = rig.man().findParameterIndex("PCore", "GScale");
    BOOST_REQUIRE(scale >= 0);
    // The sizes fit 10 % of the base for each step, fraction dropped: at 2 the width is 712 * 1.2
    // = 854.4, so 854, and at -3 it is 712 * 0.7 = 498.4, so 498.
    rig.man().setParameterValue(scale, 2.0f, false);
    BOOST_TEST(rig.plugin->getSizedWidth() == 854);
    BOOST_TEST(rig.plugin->getSizedHeight() == 420);
    rig.man().setParameterValue(scale, -3.0f, false);
    BOOST_TEST(rig.plugin->getSizedWidth() == 498);
}

struct MidiCase
{
    std::uint8_t bytes[3];
    int type;
    float field1;
    float field2;
};
std::ostream& operator<<(std::ostream& s, const MidiCase& c)
{
    return s << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2]);
}
// Pitch bend joins two 7-bit halves, low one first: 0x7F, 0x7F is 16383, and (16383 - 8192) / 8192
// = 8191 / 8192. Notes keep their velocity as it is, and a note-off becomes a note with velocity
// 0, its release velocity dropped. Pressure is scaled so that 127 is 1.0; channel pressure has no
// key and carries -1 in its place.
const MidiCase kMidi[] = {
    {{0xE0, 0x00, 0x40}, 2, 0.0f, 0.0f},
    {{0xE0, 0x7F, 0x7F}, 2, 0.0f, 8191.0f / 8192.0f},
    {{0xE3, 0x00, 0x00}, 2, 0.0f, -1.0f},
    {{0x90, 60, 100}, 0, 60.0f, 100.0f},
    {{0x91, 61, 0}, 0, 61.0f, 0.0f},
    {{0x80, 62, 64}, 0, 62.0f, 0.0f},
    {{0xA0, 63, 127}, 4, 63.0f, 1.0f},
    {{0xD0, 127, 0}, 4, -1.0f, 1.0f},
};

BOOST_DATA_TEST_CASE(processEvents_turnsMidiIntoEngineEvents, bdata::make(kMidi), c)
{
    Vst2Rig rig;
    VstMidiEvent event;
    event.type = Vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = 5;
    std::memcpy(event.midiData, c.bytes, 3);
    VstEvent* list[1] = {&event};
    VstEvents events;
    events.numEvents = 1;
    events.events = list;
    BOOST_TEST(rig.dispatch(Vst2::effProcessEvents, 0, 0, &events) == 1);
    // The dispatcher puts the events into a buffer the engine is not reading yet; without the swap
    // the queue below would still be empty.
    swapAtBlockStart(rig.man());
    const QZ_MidiEventQueue& queue = rig.man().getEventQueue();
    BOOST_REQUIRE(queue.size() == 1);
    BOOST_TEST(queue.at(0).type == c.type);
    // The low four bits of the status byte are the MIDI channel, counted from 0: 0xE3 gives 3.
    BOOST_TEST(queue.at(0).id == (c.bytes[0] & 0x0F));
    BOOST_TEST(queue.at(0).field1 == c.field1);
    BOOST_TEST(queue.at(0).field2 == c.field2, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(queue.at(0).timestamp == 5u);
}

BOOST_AUTO_TEST_CASE(processEvents_skipsSystemDataAndForeignEvents)
{
    Vst2Rig rig;
    VstMidiEvent system;
    system.type = Vst2::kVstMidiType;
    // A system message: 0xF8 has no channel in its low bits, so it cannot become a note or
    // controller event.
    system.midiData[0] = 0xF8;
    VstMidiEvent data;
    data.type = Vst2::kVstMidiType;
    // Below 0x80, so this is a data byte where a status byte belongs.
    data.midiData[0] = 0x40;
    VstMidiEvent foreign;
    // The bytes that follow would make a valid note-on, so nothing but the event type can be the
    // reason it is skipped.
    foreign.type = 6;
    foreign.midiData[0] = 0x90;
    foreign.midiData[1] = 60;
    foreign.midiData[2] = 10;
    // The null entry checks that a gap in the host's list is stepped over.
    VstEvent* list[4] = {&system, &data, &foreign, nullptr};
    VstEvents events;
    events.numEvents = 4;
    events.events = list;
    BOOST_TEST(rig.dispatch(Vst2::effProcessEvents, 0, 0, &events) == 1);
    swapAtBlockStart(rig.man());
    BOOST_TEST(rig.man().getEventQueue().size() == 0);
}

// Events that come while a chunk loads on the host's GUI thread leave the engine to the load:
// the note waits in the engine's queue, the bank select (a controller) in the adapter, and
// both take effect with the next block that has the engine.
BOOST_AUTO_TEST_CASE(processEvents_whileAChunkLoadHoldsTheEngine_waitsForTheNextBlock)
{
    Vst2Rig rig;
    QZ_AudioMan& man = rig.man();
    rig.dispatch(Vst2::effMainsChanged, 0, 1);
    VstMidiEvent note{};
    note.type = Vst2::kVstMidiType;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstMidiEvent bank{};
    bank.type = Vst2::kVstMidiType;
    bank.midiData[0] = static_cast<char>(0xB0);
    bank.midiData[1] = 0;
    // Controller 0 is the bank select, here for bank 5; the engine starts at bank 0.
    bank.midiData[2] = 5;
    VstEvent* list[2] = {reinterpret_cast<VstEvent*>(&note), reinterpret_cast<VstEvent*>(&bank)};
    VstEvents events{};
    events.numEvents = 2;
    events.events = list;
    {
        // Plays the part of the chunk load by holding the engine's process lock until the end of
        // this block.
        boost::recursive_mutex::scoped_lock load(man.getProcessLock());
        // The mutex is recursive, so this thread could take it again and prove nothing; the events
        // must come from another thread. Joining it with the lock still held also shows that the
        // event call does not wait for the lock: if it did, the test would hang here.
        std::thread audio([&] { rig.dispatch(Vst2::effProcessEvents, 0, 0, &events); });
        audio.join();
        // Neither the activity meter nor the bank has moved, so the engine's state was left alone
        // during the load.
        BOOST_TEST(*man.getMeterValuePointer(QZ_AudioMan::kMidiActivity) == 0.0f);
        BOOST_TEST(man.getCurrentMidiBank() == 0);
    }
    swapAtBlockStart(man);
    BOOST_TEST(man.getEventQueue().size() == 1); // the note

    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    // A full block, unlike the bare swap above, goes through the adapter, which now hands over the
    // bank select it kept.
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
    BOOST_TEST(man.getCurrentMidiBank() == 5);
}

BOOST_AUTO_TEST_CASE(speakerArrangement_keepsTwoOutputsRefusesFour)
{
    Vst2Rig rig;
    VstSpeakerArrangement input;
    input.type = Vst2::kSpeakerArrStereo;
    input.numChannels = 0;
    VstSpeakerArrangement output;
    output.type = Vst2::kSpeakerArrStereo;
    output.numChannels = 2;
    // The value argument carries the pointer to the input arrangement and ptr the output's, hence
    // the cast.
    BOOST_TEST(rig.dispatch(Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input), &output) == 1);
    BOOST_TEST(rig.plugin->wasArrangementNegotiated());
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // Here both arguments are addresses of pointers: the adapter fills in where its arrangements
    // are and the caller copies nothing.
    BOOST_TEST(rig.dispatch(Vst2::effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out) == 1);
    BOOST_REQUIRE(out);
    BOOST_TEST(out->numChannels == 2);

    output.type = Vst2::kSpeakerArr40Music;
    output.numChannels = 4;
    BOOST_TEST(rig.dispatch(Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input), &output) == 0);
    // Asked again after the refusal, the adapter must still report the stereo pair agreed before,
    // not a half-taken new one.
    rig.dispatch(Vst2::effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out);
    BOOST_TEST(out->numChannels == 2);
    BOOST_TEST(out->type == Vst2::kSpeakerArrStereo);
    // A missing side is refused.
    BOOST_TEST(rig.dispatch(Vst2::effSetSpeakerArrangement, 0, 0, &output) == 0);
}

BOOST_AUTO_TEST_CASE(pins_labelsOfTheOutputs)
{
    Vst2Rig rig;
    VstPinProperties pin;
    BOOST_TEST(rig.dispatch(Vst2::effGetOutputProperties, 1, 0, &pin) == 1);
    // Pins are counted from 0 and labels from 1, so pin 1 is "Out2".
    BOOST_TEST(std::string(pin.label) == "Zelquorin-Out2");
    // Six letters of the name and the number make 7 characters, 8 with the terminator.
    BOOST_TEST(std::string(pin.shortLabel) == "Zelquo2");
    BOOST_TEST(pin.flags == (Vst2::kVstPinIsActive | Vst2::kVstPinIsStereo));
    // Index 2 is one past the two outputs, and an instrument without inputs has no input pin at
    // all.
    BOOST_TEST(rig.dispatch(Vst2::effGetOutputProperties, 2, 0, &pin) == 0);
    BOOST_TEST(rig.dispatch(Vst2::effGetInputProperties, 0, 0, &pin) == 0);
}

// The block with the host's transport; the song position reaches the engine.
BOOST_AUTO_TEST_CASE(process_rendersWithTheHostsTransport)
{
    Vst2Rig rig;
    rig.host.time.tempo = 90.0;
    rig.host.time.ppqPos = 8.0;
    rig.host.time.barStartPos = 8.0;
    rig.host.time.timeSigNumerator = 3;
    rig.host.time.timeSigDenominator = 4;
    rig.dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    rig.dispatch(Vst2::effMainsChanged, 0, 1);
    std::vector<float> left(256, 9.0f), right(256, 9.0f);
    float* outputs[2] = {left.data(), right.data()};
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 256);
    const QZ_ProcessState& state = *rig.man().getProcessState();
    BOOST_TEST(state.tempo == 90.0);
    // Bar length in quarters is numerator * 4 / denominator: 3/4 gives 3.
    BOOST_TEST(state.QuartersPerBar == 3.0f);
    BOOST_TEST(state.UpBeatQuarter == 8.0);
    BOOST_TEST(state.sampleRate == 48000.0f);
    BOOST_TEST(state.blockLength == 256);
    // The counter is static and shared by all adapters, so an exact 1 relies on its starting
    // afresh with each rig.
    BOOST_TEST(QZ_VST_base::getProcessCallCount() == 1u);
    BOOST_TEST(rig.man().getRenderMode() == 0);
    for (float v : left)
        BOOST_TEST(std::isfinite(v));
}

// A signature the host reports with a zero or negative part is read as 4/4 (the bar length
// divides by the denominator).
struct SignatureCase
{
    int numerator;
    int denominator;
    float quartersPerBar;
};
std::ostream& operator<<(std::ostream& s, const SignatureCase& c)
{
    return s << c.numerator << "/" << c.denominator;
}
// 6/8 gives 6 * 4 / 8 = 3 quarters and 5/4 gives 5. The other four each have a zero or negative
// part and must give the 4 of a 4/4 bar.
const SignatureCase kSignatures[] = {{6, 8, 3.0f}, {4, 0, 4.0f}, {0, 4, 4.0f}, {-3, 4, 4.0f}, {7, -8, 4.0f}, {5, 4, 5.0f}};

BOOST_DATA_TEST_CASE(process_signatureWithoutAPositivePartIsFourFour, bdata::make(kSignatures), c)
{
    Vst2Rig rig;
    rig.host.time.tempo = 120.0;
    rig.host.time.timeSigNumerator = c.numerator;
    rig.host.time.timeSigDenominator = c.denominator;
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
    BOOST_TEST(rig.man().getProcessState()->QuartersPerBar == c.quartersPerBar);
    BOOST_TEST(std::isfinite(rig.man().getProcessState()->QuartersPerBar));
}

BOOST_AUTO_TEST_CASE(process_withoutTimeInfoUsesDefaults)
{
    Vst2Rig rig;
    // The stub now answers the time query with nothing, so tempo and signature must come from the
    // adapter itself: 120 and 4/4.
    rig.host.givesTime = false;
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
    BOOST_TEST(rig.man().getProcessState()->tempo == 120.0);
    BOOST_TEST(rig.man().getProcessState()->QuartersPerBar == 4.0f);
}

struct LevelCase
{
    std::int32_t level;
    int mode;
};
std::ostream& operator<<(std::ostream& s, const LevelCase& c)
{
    return s << c.level;
}
// Level 4 is the protocol's offline rendering and gives mode 1. Levels 1 to 3 give 0. Level 0,
// which means unknown, and 7, which the protocol does not define, give -1.
const LevelCase kLevels[] = {{4, 1}, {1, 0}, {2, 0}, {3, 0}, {0, -1}, {7, -1}};

BOOST_DATA_TEST_CASE(process_renderModeFromTheHostsProcessLevel, bdata::make(kLevels), c)
{
    Vst2Rig rig;
    // Changed after the rig has started, so the adapter has to ask the host again, at the process
    // start or in the block, to see it.
    rig.host.processLevel = c.level;
    rig.dispatch(Vst2::effStartProcess);
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
    BOOST_TEST(rig.man().getRenderMode() == c.mode);
}

BOOST_AUTO_TEST_CASE(process_zeroFramesOnlyCounts)
{
    Vst2Rig rig;
    rig.host.clearCalls();
    // Null buffers are allowed with zero frames, so the call must return before it touches them or
    // asks the host for the time.
    rig.effect->processReplacing(rig.effect, nullptr, nullptr, 0);
    BOOST_TEST(QZ_VST_base::getProcessCallCount() == 1u);
    BOOST_TEST(rig.host.count(Vst2::audioMasterGetTime) == 0);
}

BOOST_AUTO_TEST_CASE(notification_latencyTellsTheHost)
{
    Vst2Rig rig;
    rig.host.clearCalls();
    // Notification 3 carries the new latency in samples as its second argument; the adapter writes
    // it to the effect record and tells the host to read the record again.
    rig.plugin->onAudioManNotification(3, 77);
    BOOST_TEST(rig.effect->initialDelay == 77);
    BOOST_TEST(rig.host.count(Vst2::audioMasterIOChanged) == 1);
}

BOOST_AUTO_TEST_CASE(nks_keyStatesAndColoursReachACapableHost)
{
    Vst2Rig rig;
    rig.host.capabilities = {"NIMKPIVendorSpecificCallbacks"};
    const int keys = rig.man().findParameterIndex("VCC", "KeyP");
    BOOST_REQUIRE(keys >= 0);
    auto* states = static_cast<std::uint8_t*>(rig.man().getComplexParameterModuleData(keys));
    BOOST_REQUIRE(states);
    // The key states are a bit set with eight keys to a byte: byte 7, bit 4 is 7 * 8 + 4 = 60.
    states[7] |= 1u << 4; // note 60
    rig.host.clearCalls();
    rig.plugin->onAudioManNotification(7, 0);
    auto calls = rig.host.callsOf(Vst2::audioMasterVendorSpecific);
    // One call for 128 keys: just the key that changed is sent, so the adapter compares the bits
    // with what it sent before.
    BOOST_REQUIRE(calls.size() == 1u);
    BOOST_TEST(calls[0].index == (0x4B490000 | 19));
    // The value argument is the length of the data: two bytes, the key and its state, 127 for on
    // and 0 for off.
    BOOST_TEST(calls[0].value == 2);
    BOOST_TEST(calls[0].bytes == (std::vector<std::uint8_t>{60, 127}));
    states[7] &= static_cast<std::uint8_t>(~(1u << 4));
    rig.host.clearCalls();
    rig.plugin->onAudioManNotification(7, 0);
    calls = rig.host.callsOf(Vst2::audioMasterVendorSpecific);
    BOOST_REQUIRE(calls.size() == 1u);
    BOOST_TEST(calls[0].bytes == (std::vector<std::uint8_t>{60, 0}));

    rig.host.clearCalls();
    rig.plugin->onAudioManNotification(4, 100);
    calls = rig.host.callsOf(Vst2::audioMasterVendorSpecific);
    // Unlike the key states, the colours are sent for the whole keyboard, one call for each of the
    // 128 keys in rising order.
    BOOST_REQUIRE(calls.size() == 128u);
    BOOST_TEST(calls[127].index == (0x4B490000 | 20));
    BOOST_TEST(calls[127].bytes == (std::vector<std::uint8_t>{127, 15}));

    // A host without the capability hears nothing.
    rig.host.capabilities.clear();
    rig.host.clearCalls();
    rig.plugin->onAudioManNotification(4, 100);
    BOOST_TEST(rig.host.count(Vst2::audioMasterVendorSpecific) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
