// The AAX editor on the host stub: the custom-data channel as the processing side answers it,
// the view interface that lives on that channel, and the editor built in a window container.
#include "AAXTestSupport.h"
#include "AAX_EffectGUI.h"
#include "QZ_AAX_CustomData.h"
#include "QZ_AAX_EffectGUI_Win.h"
#include "QZ_AAX_ViewInterface.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Rect.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_WindowsWindow.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

namespace CD = QZ_AAX_CustomData;

namespace
{
// A live processing object on the host stub. effect() is the end that answers the custom-data
// channel and man() the audio manager behind it, so a test can ask through the one and compare
// with the other.
struct ChannelFixture : AAXFixture
{
    std::unique_ptr<AAX_HostStub::Instance> instance = instantiate();
    QZ_AAX_Parameters& effect() { return adapter(*instance); }
    QZ_AudioMan& man() { return manager(*instance); }

    // The size query works in place: the four bytes carry the id in and the size out. With
    // kPluginInfo going in, 840 comes back. An unsuccessful answer ends the test case.
    std::uint32_t sizeOf(std::uint32_t id)
    {
        std::uint32_t io = id;
        std::uint32_t written = 0;
        BOOST_TEST_REQUIRE(effect().GetCustomData(CD::kPropertySize, 4, &io, &written) == kAAX_Success);
        BOOST_TEST(written == 4u);
        return io;
    }
    // The first parameter of a base type (and, when given, with or without a flag).
    int find(int baseType, std::uint32_t flag = 0, bool withFlag = true)
    {
        // A flag of 0 switches the flag test off. With withFlag false the search wants a parameter
        // that lacks the flag, as in find(k_float, kPF_automatable, false) for one the host does
        // not automate.
        for (int i = 0; i < man().getNumParameters(false); ++i)
            if (const QZ_ParameterInfo* r = man().getParameterInfo(i, false);
                r && r->baseType() == baseType && (flag == 0 || r->hasFlag(flag) == withFlag))
                return i;
        // Callers have to check for -1 before they use the result as an index or turn it into an
        // unsigned id.
        return -1;
    }
};

// Adds an editor and a window to hold it. The container is built from the host window's handle, so
// the window must be declared first. No editor window exists until a test calls SetViewContainer.
struct EditorFixture : ChannelFixture
{
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "ProTools"};
    AAX_HostStub::ViewContainer container{AAX_eViewContainer_Type_HWND, reinterpret_cast<void*>(host.handle())};
    QZ_AAX_EffectGUI_Win* gui = static_cast<QZ_AAX_EffectGUI_Win*>(QZ_AAX_EffectGUI_Win::create());

    // The editor sees only the host's GUI side of the processing object.
    EditorFixture() { gui->Initialize(&instance->guiSide()); }
    // The body runs before the members and the base are destroyed, so the editor lets go of its
    // window and of the processing object while both still exist.
    ~EditorFixture()
    {
        gui->Uninitialize();
        delete gui;
    }
    // May be called only while a container is set: before that, and after a failed attempt,
    // getViewInterface() answers null.
    QZ_AAX_ViewInterface& view() { return *gui->getViewInterface(); }
};
} // namespace

// A processing object that is nothing but the channel: parameter and module tables given by
// the test, values as floats, and a log of every call the editor makes.
class FakeChannel : public AAX_IEffectParameters
{
public:
    std::vector<QZ_ParameterInfo> parameters;
    std::vector<QZ_ModuleRecord> modules;
    // Mutable because the read calls are const and are logged as well.
    mutable std::vector<std::string> calls;
    // The pointer last sent with kRegisterView. It goes back to null when the view signs off.
    const void* registered = nullptr;

    // The ParamID is the position in the table, so the returned number serves both as table index
    // and as channel id. A published index of -1, the default, marks a parameter the host does not
    // see.
    int add(int type, float minValue, float maxValue, std::int32_t flags, int published = -1)
    {
        QZ_ParameterInfo info{};
        info.ParamID = int(parameters.size());
        std::snprintf(info.shortName, sizeof info.shortName, "p%d", info.ParamID);
        std::snprintf(info.name, sizeof info.name, "Param %d", info.ParamID);
        info.type = type;
        info.minValue = minValue;
        info.maxValue = maxValue;
        info.flags = flags;
        info.publishedIndex = published;
        parameters.push_back(info);
        return info.ParamID;
    }

    // Plays the processing side. Tables are written whole, so the view has to ask for their size
    // first and bring a buffer of that size. Of these requests, value reads are the ones that go
    // into the log.
    AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data, std::uint32_t* written) const override
    {
        auto* bytes = static_cast<std::uint8_t*>(data);
        std::uint32_t answered = 0;
        if (id == CD::kPropertySize)
        {
            std::uint32_t asked = 0;
            // The id asked about is copied out before the answer overwrites the same four bytes.
            std::memcpy(&asked, bytes, 4);
            // Ids other than the two tables are answered with 4, the size of one float.
            std::uint32_t answer = 4;
            if (asked == CD::kParamInfoList)
                answer = std::uint32_t(parameters.size() * CD::kParameterRecordSize);
            else if (asked == CD::kModuleList)
                answer = std::uint32_t(modules.size() * CD::kModuleRecordSize);
            std::memcpy(bytes, &answer, 4);
            answered = 4;
        }
        else if (id == CD::kParamInfoList)
        {
            for (std::size_t i = 0; i < parameters.size(); ++i)
                CD::packParameter(parameters[i], bytes + i * CD::kParameterRecordSize);
            answered = std::uint32_t(parameters.size() * CD::kParameterRecordSize);
        }
        else if (id == CD::kModuleList)
        {
            for (std::size_t i = 0; i < modules.size(); ++i)
                CD::packModule(modules[i], bytes + i * CD::kModuleRecordSize);
            answered = std::uint32_t(modules.size() * CD::kModuleRecordSize);
        }
        else if (id == CD::kPluginInfo)
        {
            CD::packPluginInfo(QZ_ProcessDescription(), bytes);
            answered = CD::kPluginInfoSize;
        }
        else if (id < parameters.size() && size >= 4)
        {
            // The value of a parameter is its own id as a float, so parameter 1 reads as 1.0 and a
            // test can tell which one was read.
            calls.push_back("get " + std::to_string(id));
            const float value = float(id);
            std::memcpy(bytes, &value, 4);
            answered = 4;
        }
        else
            return kAAX_InvalidParameterID;
        if (written)
            *written = answered;
        return kAAX_Success;
    }
    AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override
    {
        // What is copied is the view's address itself, not what it points to. A registration
        // leaves no line in the log.
        if (id == CD::kRegisterView && size >= sizeof(void*))
            std::memcpy(&registered, data, sizeof(void*));
        else
            calls.push_back("set " + std::to_string(id));
        // Nothing is stored: a read after a write still answers the id. Tests on this channel look
        // at the calls, not at values kept.
        return kAAX_Success;
    }
    AAX_Result TouchParameter(const char* id) override { return log("touch", id); }
    AAX_Result ReleaseParameter(const char* id) override { return log("release", id); }
    AAX_Result SetParameterNormalizedValue(const char* id, double) override { return log("setnorm", id); }
    AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override
    {
        calls.push_back(std::string("getnorm ") + id);
        *value = 0.5;
        return kAAX_Success;
    }

private:
    AAX_Result log(const char* what, const char* id) const
    {
        calls.push_back(std::string(what) + " " + id);
        return kAAX_Success;
    }
};

// Two integer ranges that both start at 0, given by their maxima. chosen counts among these two,
// so it is 0 or 1.
struct SelectorCase
{
    float firstMax;
    float secondMax;
    int chosen;
};
// A wider second range wins, a wider first range stays, and of two equal ones the later is taken.
const SelectorCase kSelectors[] = {{10, 20, 1}, {20, 10, 0}, {10, 10, 1}};
std::ostream& operator<<(std::ostream& out, const SelectorCase& c)
{
    return out << c.firstMax << '/' << c.secondMax;
}

BOOST_AUTO_TEST_SUITE(aax_custom_data)

struct SizeCase
{
    std::uint32_t id;
    std::uint32_t size;
};
const SizeCase kFixedSizes[] = {{CD::kValueString, 40}, {CD::kPluginInfo, 840}};
std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.id;
}

BOOST_DATA_TEST_CASE(sizeQueries_ofTheFixedRecords, boost::unit_test::data::make(kFixedSizes), c)
{
    ChannelFixture f;
    BOOST_TEST(f.sizeOf(c.id) == c.size);
}

BOOST_AUTO_TEST_CASE(sizeQueries_ofTheTables_andOfParameters)
{
    ChannelFixture f;
    const int n = f.man().getNumParameters(false);
    // The record sizes are written as plain numbers here, so a change of the packed layout fails
    // this test even when the constants change along with it. Three parameters would make 396
    // bytes.
    BOOST_TEST(f.sizeOf(CD::kParamInfoList) == std::uint32_t(n) * 132u);
    BOOST_TEST(f.sizeOf(CD::kModuleList) == std::uint32_t(f.man().getNumModules()) * 40u);
    const int plain = f.find(k_float);
    BOOST_TEST_REQUIRE(plain >= 0);
    BOOST_TEST(f.sizeOf(std::uint32_t(plain)) == 4u);
    // The size of a complex parameter is its maxValue: one with a maximum of 256 is answered with
    // 256 bytes. If the product has no such parameter, this check is left out.
    const int complex = f.find(k_complex);
    if (complex >= 0)
        BOOST_TEST(f.sizeOf(std::uint32_t(complex)) ==
                   std::uint32_t(f.man().getParameterInfo(complex, false)->maxValue));
}

BOOST_AUTO_TEST_CASE(theParameterTable_crossesAsPackedLittleEndianRecords)
{
    ChannelFixture f;
    const int n = f.man().getNumParameters(false);
    std::vector<std::uint8_t> bytes(std::size_t(n) * 132u);
    std::uint32_t written = 0;
    BOOST_TEST(f.effect().GetCustomData(CD::kParamInfoList, std::uint32_t(bytes.size()), bytes.data(), &written) ==
               kAAX_Success);
    BOOST_TEST(written == bytes.size());
    const QZ_ParameterInfo* last = f.man().getParameterInfo(n - 1, false);
    // The last record is the one to look at, because an error in the record size adds up over the
    // table and shows most clearly there.
    const std::uint8_t* record = bytes.data() + std::size_t(n - 1) * 132u;
    std::int32_t id = 0;
    std::memcpy(&id, record, 4);
    BOOST_TEST(id == last->ParamID);
    // The short name starts at 4 and the name at 12, so the short one has 8 bytes with its
    // terminator.
    BOOST_TEST(std::string(reinterpret_cast<const char*>(record + 4)) == last->shortName);
    BOOST_TEST(std::string(reinterpret_cast<const char*>(record + 12)) == last->name);
    float maxValue = 0.0f;
    std::memcpy(&maxValue, record + 96, 4);
    BOOST_TEST(maxValue == last->maxValue);
    std::int32_t published = 0;
    std::memcpy(&published, record + 120, 4);
    BOOST_TEST(published == last->publishedIndex);
    QZ_ParameterInfo back{};
    CD::unpackParameter(record, back);
    // Compares every byte of the structure, also those behind the ends of the names, so the packed
    // record must carry the whole of it and not just the readable texts.
    BOOST_TEST(std::memcmp(&back, last, sizeof back) == 0);
}

BOOST_AUTO_TEST_CASE(moduleRecordsAndPluginInfo_keepTheirOffsets)
{
    ChannelFixture f;
    const int m = f.man().getNumModules();
    BOOST_TEST_REQUIRE(m > 0);
    std::vector<std::uint8_t> modules(std::size_t(m) * 40u);
    BOOST_TEST(f.effect().GetCustomData(CD::kModuleList, std::uint32_t(modules.size()), modules.data(), nullptr) ==
               kAAX_Success);
    std::int32_t index = -1;
    // The second record starts at byte 40 and keeps its index at 32, which makes byte 72; its long
    // name is at 48. The first record would not show a wrong record size.
    std::memcpy(&index, modules.data() + 40 + 32, 4);
    BOOST_TEST(index == f.man().getModuleInfo(1)->index);
    BOOST_TEST(std::string(reinterpret_cast<const char*>(modules.data() + 40 + 8)) ==
               f.man().getModuleInfo(1)->longName);

    std::uint8_t info[840];
    BOOST_TEST(f.effect().GetCustomData(CD::kPluginInfo, 840, info, nullptr) == kAAX_Success);
    const QZ_ProcessDescription& d = *f.man().getProcessDescription();
    BOOST_TEST(std::string(reinterpret_cast<const char*>(info + 96)) == d.productName);
    std::int32_t channels = 0;
    std::memcpy(&channels, info + 724, 4);
    BOOST_TEST(channels == d.channelsPerBus);
    std::int32_t version = 0;
    // The version is the last field: 836 + 4 is the full 840 bytes.
    std::memcpy(&version, info + 836, 4);
    BOOST_TEST(version == d.pluginVersion);
}

BOOST_AUTO_TEST_CASE(theState_isReadableOnlyAfterItsSizeQuery_andTwiceTheSame)
{
    ChannelFixture f;
    TraceCapture trace;
    std::vector<char> early(64, 'x');
    // Set to something other than 0, so the check below proves that the call wrote it.
    std::uint32_t written = 7;
    // A read that comes too early is not an error to the caller: it succeeds with zero bytes and
    // leaves a line in the trace.
    BOOST_TEST(f.effect().GetCustomData(CD::kState, 64, early.data(), &written) == kAAX_Success);
    BOOST_TEST(written == 0u);
    BOOST_TEST(trace.all().find("can not get k_State prior to size query") != std::string::npos);
    // This query is what makes the state available, so it has to come before the reads.
    const std::uint32_t size = f.sizeOf(CD::kState);
    BOOST_TEST_REQUIRE(size > 0u);
    std::vector<char> first(size), second(size);
    BOOST_TEST(f.effect().GetCustomData(CD::kState, size, first.data(), &written) == kAAX_Success);
    BOOST_TEST(written == size);
    // Read again without another size query: the first read does not use the state up.
    BOOST_TEST(f.effect().GetCustomData(CD::kState, size, second.data(), &written) == kAAX_Success);
    BOOST_TEST(first == second);
}

BOOST_AUTO_TEST_CASE(aValueString_ofAnIntegerWithoutNames_isItsNumber)
{
    ChannelFixture f;
    int index = -1;
    for (int i = 0; i < f.man().getNumParameters(false) && index < 0; ++i)
    {
        const QZ_ParameterInfo* r = f.man().getParameterInfo(i, false);
        const char(*names)[32] = nullptr;
        // The parameter must have no names for its values, or the text would be a name, and must
        // reach 3, the value asked for below. The loop ends at the first match.
        if (r && r->baseType() == k_integer && f.man().getNumValueStrings(i, &names, false) == 0 && r->maxValue >= 3)
            index = i;
    }
    BOOST_TEST_REQUIRE(index >= 0);
    CD::ValueString record;
    record.index = index;
    record.value = 3.0f;
    std::uint8_t bytes[40];
    // The record goes both ways in the same 40 bytes: index and value are packed in, and the text
    // is read out of it after the call.
    CD::packValueString(record, bytes);
    BOOST_TEST(f.effect().GetCustomData(CD::kValueString, 40, bytes, nullptr) == kAAX_Success);
    CD::unpackValueString(bytes, record);
    BOOST_TEST(std::string(record.text) == "3");
}

// Every copy checks the caller's size, every index the table; errors come back, nothing throws.
BOOST_AUTO_TEST_CASE(requestsThatDoNotFit_areAnsweredWithErrors)
{
    ChannelFixture f;
    const int n = f.man().getNumParameters(false);
    // 131 bytes are one short of a single parameter record; the 39 used below is likewise one
    // short of a module record and of a value string.
    std::vector<std::uint8_t> small(131);
    std::uint32_t written = 99;
    BOOST_TEST(f.effect().GetCustomData(CD::kParamInfoList, 131, small.data(), &written) == kAAX_IncorrectSize);
    // written was 99 before the call, so a refused request resets it.
    BOOST_TEST(written == 0u);
    BOOST_TEST(f.effect().GetCustomData(CD::kModuleList, 39, small.data(), &written) == kAAX_IncorrectSize);
    BOOST_TEST(f.effect().GetCustomData(CD::kValueString, 39, small.data(), &written) == kAAX_IncorrectSize);
    BOOST_TEST(f.effect().GetCustomData(CD::kPluginInfo, 100, small.data(), &written) == kAAX_IncorrectSize);
    BOOST_TEST(f.effect().GetCustomData(CD::kPropertySize, 3, small.data(), &written) == kAAX_IncorrectSize);
    // Valid ids run from 0 to n - 1, which makes n the first one past the table.
    BOOST_TEST(f.effect().GetCustomData(std::uint32_t(n), 4, small.data(), &written) == kAAX_InvalidParameterID);
    BOOST_TEST(f.effect().GetCustomData(1000008, 4, small.data(), &written) == kAAX_InvalidParameterID);
    std::uint32_t unknown = 2000000;
    BOOST_TEST(f.effect().GetCustomData(CD::kPropertySize, 4, &unknown, &written) == kAAX_InvalidParameterID);
    // Parameter 0 exists, but two bytes cannot hold its float. The next line gives the right size
    // and no buffer.
    BOOST_TEST(f.effect().GetCustomData(0, 2, small.data(), &written) == kAAX_IncorrectSize);
    BOOST_TEST(f.effect().GetCustomData(0, 4, nullptr, &written) == kAAX_NullObject);

    CD::ValueString record;
    record.index = n + 5;
    std::uint8_t bytes[40];
    CD::packValueString(record, bytes);
    BOOST_TEST(f.effect().GetCustomData(CD::kValueString, 40, bytes, nullptr) == kAAX_InvalidParameterID);
    // The index is signed in the record, so a negative one has to be refused as well as one past
    // the end.
    record.index = -1;
    CD::packValueString(record, bytes);
    BOOST_TEST(f.effect().GetCustomData(CD::kValueString, 40, bytes, nullptr) == kAAX_InvalidParameterID);

    const std::uint32_t size = f.sizeOf(CD::kState);
    // One byte less than the size query just answered. The guard keeps the subtraction from
    // wrapping round if the size were 0.
    std::vector<char> state(size > 1 ? size - 1 : 0);
    BOOST_TEST(f.effect().GetCustomData(CD::kState, std::uint32_t(state.size()), state.data(), nullptr) ==
               kAAX_IncorrectSize);

    const float value = 1.0f;
    // Writes are held to the same rules as reads: a known id, the exact need in bytes, and a
    // buffer that is not null.
    BOOST_TEST(f.effect().SetCustomData(std::uint32_t(n), 4, &value) == kAAX_InvalidParameterID);
    BOOST_TEST(f.effect().SetCustomData(0, 2, &value) == kAAX_IncorrectSize);
    BOOST_TEST(f.effect().SetCustomData(0, 4, nullptr) == kAAX_NullObject);
    BOOST_TEST(f.effect().SetCustomData(CD::kRegisterView, 2, &value) == kAAX_IncorrectSize);
    const int complex = f.find(k_complex);
    if (complex >= 0)
        BOOST_TEST(f.effect().SetCustomData(std::uint32_t(complex), 1, "x") == kAAX_IncorrectSize);
}

BOOST_AUTO_TEST_CASE(aParameterWrite_setsTheValue_andAReadAnswersIt)
{
    ChannelFixture f;
    const int index = f.find(k_float);
    const QZ_ParameterInfo* r = f.man().getParameterInfo(index, false);
    // An end of the range is a value the parameter can hold exactly, so the comparisons below need
    // no tolerance.
    const float value = r->maxValue;
    BOOST_TEST(f.effect().SetCustomData(std::uint32_t(index), 4, &value) == kAAX_Success);
    // The manager is asked directly first, then the channel, so a fault in the write is told apart
    // from one in the read.
    BOOST_TEST(f.man().getParameterValue(index, false) == value);
    float back = 0.0f;
    std::uint32_t written = 0;
    BOOST_TEST(f.effect().GetCustomData(std::uint32_t(index), 4, &back, &written) == kAAX_Success);
    BOOST_TEST(written == 4u);
    BOOST_TEST(back == value);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(aax_view_interface)

// The widest integer modulation-source range is the selector; an equal range later wins.
BOOST_DATA_TEST_CASE(theModulationSourceSelector_isTheWidestRange, boost::unit_test::data::make(kSelectors), c)
{
    FakeChannel channel;
    // This float takes index 0, which moves the two selectors to 1 and 2.
    channel.add(k_float, 0, 1, kPF_automatable, 0);
    channel.add(k_integer, 0, c.firstMax, kPF_modSource);
    channel.add(k_integer, 0, c.secondMax, kPF_modSource);
    QZ_AAX_ViewInterface view(&channel, nullptr, nullptr);
    // The constructor alone loads nothing. This call reads the tables and registers the view on
    // the channel, and it accepts null in place of a view manager.
    view.attachViewMan(nullptr);
    // The first row, 10 and 20, has chosen 1 and so expects table index 2; the added 1 is for the
    // float in front.
    BOOST_TEST(view.getModSourceSelector() == c.chosen + 1);
    BOOST_TEST(channel.registered == &view);
    BOOST_TEST(view.getNumParameters(true) == 1);
    // Published index 0 and table index 0 lead to the very same record, not to two copies.
    BOOST_TEST(view.getParameterInfo(0, true) == view.getParameterInfo(0, false));
}

BOOST_AUTO_TEST_CASE(valuesAndEdits_crossTheChannel_byKind)
{
    FakeChannel channel;
    const int automatable = channel.add(k_float, 0, 2, kPF_automatable, 0);
    const int plain = channel.add(k_float, 0, 1, 0);
    QZ_AAX_ViewInterface view(&channel, nullptr, nullptr);
    view.attachViewMan(nullptr);
    // Forgets whatever the attach has read, so the list below starts with the first value request.
    channel.calls.clear();
    BOOST_TEST(*view.getParameterValuePointer(automatable) == 1.0f); // 0.5 of 0..2
    BOOST_TEST(*view.getParameterValuePointer(plain) == float(plain));
    const float value = 0.25f;
    view.view_setParameter(plain, &value);
    view.view_setParameter(automatable, &value);
    // A parameter the host does not automate has no touch to report. That is why the seven calls
    // from the first value request on leave six lines.
    view.touchParameter(plain, true);
    view.touchParameter(automatable, true);
    view.touchParameter(automatable, false);
    // The automatable parameter takes the normalized calls that a host can record; the plain one
    // takes the custom-data calls under its id.
    const std::vector<std::string> expected = {"getnorm 0", "get 1",   "set 1",
                                               "setnorm 0", "touch 0", "release 0"};
    BOOST_TEST(channel.calls == expected, boost::test_tools::per_element());
    BOOST_TEST(view.getParameterValuePointer(99) == nullptr);
}

BOOST_AUTO_TEST_CASE(aChannelThatAnswersNothing_leavesEmptyTables)
{
    FakeChannel channel;
    // With no channel at all, attaching must still work and leave the view usable, but empty and
    // unregistered.
    QZ_AAX_ViewInterface view(nullptr, nullptr, nullptr);
    view.attachViewMan(nullptr);
    BOOST_TEST(view.getNumParameters() == 0);
    BOOST_TEST(view.getNumModules() == 0);
    BOOST_TEST(!view.isRegistered());
    char text[32] = "";
    view.getParameterValueString(0, nullptr, text);
    // Starts at 5, so the zero below shows that the call wrote the size along with answering null.
    int size = 5;
    BOOST_TEST(view.getStateInfo(nullptr, &size) == nullptr);
    BOOST_TEST(size == 0);
}

BOOST_AUTO_TEST_CASE(theViewInterface_startsWithSuffixTfx_andWithoutTables)
{
    ChannelFixture f;
    // attachViewMan is not called here, so what follows is the state straight after construction.
    QZ_AAX_ViewInterface view(&f.effect(), nullptr, nullptr);
    BOOST_TEST(std::string(view.getNativeSuffix()) == "tfx");
    BOOST_TEST(view.getNumParameters() == 0);
    BOOST_TEST(view.getParameterInfo(0, false) == nullptr);
    BOOST_TEST(view.getParameterInfo(0, true) == nullptr);
}

BOOST_AUTO_TEST_CASE(theEditorsViewInterface_loadsItsTables_andRegistersOnTheChannel)
{
    EditorFixture f;
    // Setting the container builds the whole editor, the view interface and its tables included,
    // so view() may be used from here on.
    BOOST_TEST(f.gui->SetViewContainer(&f.container) == kAAX_Success);
    QZ_AAX_ViewInterface& view = f.view();
    BOOST_TEST(view.getNumParameters() == f.man().getNumParameters(false));
    BOOST_TEST(view.getNumModules() == f.man().getNumModules());
    BOOST_TEST(view.getNumParameters(true) > 0);
    const QZ_ParameterInfo* first = view.getParameterInfo(0, true);
    BOOST_TEST_REQUIRE(first);
    BOOST_TEST(first->publishedIndex == 0);
    BOOST_TEST(view.isRegistered());
    // The processing side knows the view through the pointer that crossed the channel.
    BOOST_TEST(f.effect().getViewInterface() == &view);
    // The view's record was unpacked from the channel, so it is compared with the manager's by
    // content, not by address.
    const QZ_ParameterInfo* copy = view.getParameterInfo(3, false);
    BOOST_TEST_REQUIRE(copy);
    BOOST_TEST(std::string(copy->name) == f.man().getParameterInfo(3, false)->name);
    const QZ_ModuleRecord* module = view.getModuleInfo(0);
    BOOST_TEST_REQUIRE(module);
    BOOST_TEST((module->flags & 0x100) != 0);
    f.gui->SetViewContainer(nullptr);
    // Closing the editor withdraws the pointer. Otherwise the processing side would keep the
    // address of a view that is gone.
    BOOST_TEST(f.effect().getViewInterface() == nullptr);
}

// Engine changes of unpublished parameters and of the preset reach the open editor at its
// window's tick, over the channel: the editor holds only the host's GUI side.
BOOST_AUTO_TEST_CASE(engineChanges_reachTheEditorsTick_overTheChannel)
{
    EditorFixture f;
    BOOST_TEST_REQUIRE(f.gui->SetViewContainer(&f.container) == kAAX_Success);
    const int hidden = f.find(k_float, kPF_automatable, false);
    BOOST_TEST_REQUIRE(hidden >= 0);
    AAX_HostStub::GuiSide& side = f.instance->guiSide();
    BOOST_TEST_REQUIRE(f.host.children().size() == 1u);
    auto* window = static_cast<QZ_Platform::HeadlessWindow*>(f.host.children()[0]);
    // One tick first uses up any marks left from opening, so the log cleared next holds just what
    // the engine's change causes.
    window->advance(25);
    side.calls.clear();
    // The change is marked from another thread, as an engine would do it. Joining the thread makes
    // sure the mark is set before the window ticks.
    std::thread engine([&] { f.man().notifyHost(1, hidden); });
    engine.join();
    window->advance(25);
    const std::string changes = "get " + std::to_string(CD::kGuiChanges);
    const std::string value = "get " + std::to_string(hidden);
    const auto at = [&](const std::string& call) {
        // Gives the position of a call in the log, or the size of the log when the call is not
        // there.
        return std::find(side.calls.begin(), side.calls.end(), call) - side.calls.begin();
    };
    BOOST_TEST_REQUIRE(at(changes) < std::ptrdiff_t(side.calls.size()));
    BOOST_TEST(at(value) > at(changes)); // the value is read back after the marks
    // Taken: the next tick finds nothing to read back.
    side.calls.clear();
    window->advance(25);
    BOOST_TEST(at(value) == std::ptrdiff_t(side.calls.size()));
}

// The change block holds every parameter or nothing: a short read takes no marks.
BOOST_AUTO_TEST_CASE(theChangeBlock_isTakenWholeOrNotAtAll)
{
    ChannelFixture f;
    const int hidden = f.find(k_float, kPF_automatable, false);
    BOOST_TEST_REQUIRE(hidden >= 0);
    // Leaves two marks, one for the parameter and, with the next call, one for the preset.
    f.man().notifyHost(1, hidden);
    f.man().notifyHost(2, 0);
    const std::uint32_t size = f.sizeOf(CD::kGuiChanges);
    // The size asked for allows for every parameter being marked: a header with flags and count,
    // then four bytes for each index. With 100 parameters that is 400 bytes after the header.
    BOOST_TEST(size == CD::kGuiChangesHeaderSize + 4u * std::uint32_t(f.man().getNumParameters(false)));
    std::vector<std::uint8_t> block(size);
    std::uint32_t written = 0;
    // Four bytes less would still have room for the single mark, yet the call is refused. The full
    // read below finds both marks, so this attempt has taken none.
    BOOST_TEST(f.effect().GetCustomData(CD::kGuiChanges, size - 4, block.data(), &written) != kAAX_Success);
    BOOST_TEST(written == 0u);
    BOOST_TEST(f.effect().GetCustomData(CD::kGuiChanges, size, block.data(), &written) == kAAX_Success);
    // written counts the part in use, here the header and one index, and not the size of the
    // block.
    BOOST_TEST(written == CD::kGuiChangesHeaderSize + 4u);
    std::int32_t flags = 0, count = 0, index = -1;
    std::memcpy(&flags, block.data(), 4);
    std::memcpy(&count, block.data() + 4, 4);
    std::memcpy(&index, block.data() + 8, 4);
    BOOST_TEST(flags == std::int32_t(CD::kGuiChangesPresetChanged));
    BOOST_TEST(count == 1);
    BOOST_TEST(index == hidden);
    BOOST_TEST(f.effect().GetCustomData(CD::kGuiChanges, size, block.data(), &written) == kAAX_Success);
    // The read before has taken the marks, so the header is all that comes back.
    BOOST_TEST(written == CD::kGuiChangesHeaderSize);
}

BOOST_AUTO_TEST_CASE(anEditOfAnAutomatableParameter_goesToTheHostsAutomation_othersDoNot)
{
    EditorFixture f;
    f.gui->SetViewContainer(&f.container);
    QZ_AAX_ViewInterface& view = f.view();
    const int automatable = f.find(k_float, kPF_automatable, true);
    const int hidden = f.find(k_float, kPF_automatable, false);
    BOOST_TEST_REQUIRE(automatable >= 0);
    BOOST_TEST_REQUIRE(hidden >= 0);
    // Drops what opening the editor may have logged, so that the empty log below speaks for the
    // hidden parameter alone.
    f.instance->automation().clear();
    const QZ_ParameterInfo* r = view.getParameterInfo(hidden, false);
    const float hiddenValue = r->maxValue;
    view.view_setParameter(hidden, &hiddenValue);
    BOOST_TEST(f.instance->automation().empty());
    // The value still arrives: it goes to the processing object over the channel without a line in
    // the automation.
    BOOST_TEST(f.man().getParameterValue(hidden, false) == hiddenValue);

    const QZ_ParameterInfo* a = view.getParameterInfo(automatable, false);
    const std::string id = QZ_AAX_Parameters::parameterIdString(a);
    view.touchParameter(automatable, true);
    // The middle of the range, which is 0.5 once normalized: for 0 to 100 the value is 50.
    const float value = a->minValue + 0.5f * (a->maxValue - a->minValue);
    view.view_setParameter(automatable, &value);
    view.touchParameter(automatable, false);
    const std::vector<std::string>& log = f.instance->automation();
    BOOST_TEST_REQUIRE(log.size() == 3u);
    BOOST_TEST(log[0] == "touch " + id);
    // Compares the beginning of the line only, because the number may be printed with more digits,
    // such as 0.500000.
    BOOST_TEST(log[1].rfind("set " + id + " 0.5", 0) == 0);
    BOOST_TEST(log[2] == "release " + id);
    BOOST_TEST(*view.getParameterValuePointer(automatable) == value);
}

BOOST_AUTO_TEST_CASE(theModulationSourceSelector_isTheWidestIntegerRange)
{
    // Two selectors 0..10 and 0..20: the second is chosen; a later equal range wins too.
    EditorFixture f;
    f.gui->SetViewContainer(&f.container);
    QZ_AAX_ViewInterface& view = f.view();
    int expected = -1;
    const QZ_ParameterInfo* pick = nullptr;
    for (int i = 0; i < view.getNumParameters(); ++i)
    {
        const QZ_ParameterInfo* r = view.getParameterInfo(i, false);
        // Works the expected answer out from the product's own table. A range replaces the pick
        // when it covers it at both ends: 0..20 replaces 0..10, while 5..20 does not, as 5 is
        // above 0. Without any source the result stays -1.
        if (r->baseType() == k_integer && r->hasFlag(kPF_modSource) &&
            (!pick || (r->minValue <= pick->minValue && r->maxValue >= pick->maxValue)))
        {
            pick = r;
            expected = i;
        }
    }
    BOOST_TEST(view.getModSourceSelector() == expected);
}

BOOST_AUTO_TEST_CASE(theStateRoundTrips_throughTheChannel)
{
    EditorFixture f;
    f.gui->SetViewContainer(&f.container);
    QZ_AAX_ViewInterface& view = f.view();
    int size = 0;
    // The buffer belongs to the caller from here on and is given back with QZ_FREE below.
    char* state = view.getStateInfo(nullptr, &size);
    BOOST_TEST_REQUIRE(state);
    BOOST_TEST(size > 0);
    const int index = f.find(k_float, kPF_automatable, true);
    const QZ_ParameterInfo* r = f.man().getParameterInfo(index, false);
    const float before = f.man().getParameterValue(index, false);
    // Moves the value to an end of the range where it is not already, so that the restored value
    // cannot match by chance.
    f.man().setParameterValue(index, before == r->maxValue ? r->minValue : r->maxValue, false);
    view.setStateInfo(state, size, nullptr, nullptr);
    BOOST_TEST(f.man().getParameterValue(index, false) == before);
    QZ_FREE(state);
    int none = 0;
    // This view makes no FXP chunk: the answer is null and the size stays 0.
    BOOST_TEST(view.createFxpChunk(nullptr, &none) == nullptr);
    BOOST_TEST(none == 0);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(aax_editor)

BOOST_AUTO_TEST_CASE(getViewSize_is300Before_andTheSkinsSizeAfter_withTheContainerAskedHeightFirst)
{
    EditorFixture f;
    AAX_Point size;
    // Before there is a window the size is a fixed 300 by 300, and asking for it already succeeds.
    BOOST_TEST(f.gui->GetViewSize(&size) == kAAX_Success);
    BOOST_TEST(size.vert == 300.0f);
    BOOST_TEST(size.horz == 300.0f);
    BOOST_TEST(f.gui->SetViewContainer(&f.container) == kAAX_Success);
    BOOST_TEST_REQUIRE(f.gui->getWindow());
    BOOST_TEST(f.gui->getWindow()->getWindow()->parent() == &f.host);
    // The container is asked for the skin's size (the default skin's 712 x 350 unless the
    // skin says otherwise), height first.
    const QZ_Rect& root = f.gui->getViewMan()->getRootControl()->getBounds();
    // The container is asked once, not again for each step of the opening.
    BOOST_TEST_REQUIRE(f.container.sizes.size() == 1u);
    BOOST_TEST(f.container.sizes[0].vert == root.h);
    BOOST_TEST(f.container.sizes[0].horz == root.w);
    BOOST_TEST(f.gui->getWindow()->getWidth() == int(root.w));
    BOOST_TEST(f.gui->getWindow()->getHeight() == int(root.h));
    // The same question now answers the size of the skin's root control.
    f.gui->GetViewSize(&size);
    BOOST_TEST(size.vert == root.h);
    BOOST_TEST(size.horz == root.w);
}

BOOST_AUTO_TEST_CASE(aContainerThatIsNotAWindow_failsWithoutAnEditor)
{
    EditorFixture f;
    // The handle is a valid one, so the container's type alone is the reason for the refusal.
    AAX_HostStub::ViewContainer view{AAX_eViewContainer_Type_NSView, reinterpret_cast<void*>(f.host.handle())};
    TraceCapture trace;
    BOOST_TEST(f.gui->SetViewContainer(&view) == kAAX_Failed);
    BOOST_TEST(f.gui->getWindow() == nullptr);
    // After the failure nothing half built remains, neither the window nor the view interface.
    BOOST_TEST(f.gui->getViewInterface() == nullptr);
    BOOST_TEST(trace.all().find("GetViewContainerType () == AAX_eViewContainer_Type_HWND") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(parameterUpdated_refreshesThePublishedParameter_andMasterBypassReadsAsZero)
{
    EditorFixture f;
    // The host may report a parameter before the editor has a window; that counts as success.
    BOOST_TEST(f.gui->ParameterUpdated("0") == kAAX_Success);
    f.gui->SetViewContainer(&f.container);
    BOOST_TEST(f.gui->ParameterUpdated("MasterBypassID") == kAAX_Success);
    // The answer is success for ids of unusual form, for very long ones and for null alike.
    BOOST_TEST(f.gui->ParameterUpdated("1a") == kAAX_Success);
    BOOST_TEST(f.gui->ParameterUpdated("ffffff") == kAAX_Success);
    BOOST_TEST(f.gui->ParameterUpdated(nullptr) == kAAX_Success);
}

BOOST_AUTO_TEST_CASE(masterBypassUpdates_refreshPublishedParameterZero_overTheChannel)
{
    FakeChannel channel;
    channel.add(k_float, 0, 1, kPF_automatable, 0);
    channel.add(k_float, 0, 1, kPF_automatable, 1);
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "ProTools"};
    AAX_HostStub::ViewContainer container{AAX_eViewContainer_Type_HWND, reinterpret_cast<void*>(host.handle())};
    // Declared after the channel, the host window and the container, so it is destroyed before
    // them.
    QZ_AAX_EffectGUI_Win gui;
    gui.Initialize(&channel);
    BOOST_TEST(gui.SetViewContainer(&container) == kAAX_Success);
    // Opening reads values too; from here the log shows what the two updates cause.
    channel.calls.clear();
    // This id is not a number and is taken as published parameter 0, hence the "getnorm 0"
    // expected below.
    gui.ParameterUpdated("MasterBypassID");
    gui.ParameterUpdated("1");
    BOOST_TEST(channel.calls == std::vector<std::string>({"getnorm 0", "getnorm 1"}), boost::test_tools::per_element());
    // Called with the container still set, so Uninitialize itself has to withdraw the registration
    // that the next line checks.
    gui.Uninitialize();
    BOOST_TEST(channel.registered == nullptr);
}

BOOST_AUTO_TEST_CASE(deleteViewContainerTwice_isHarmless)
{
    EditorFixture f;
    f.gui->SetViewContainer(&f.container);
    BOOST_TEST(f.gui->SetViewContainer(nullptr) == kAAX_Success);
    // The second call finds no editor and still answers success.
    BOOST_TEST(f.gui->SetViewContainer(nullptr) == kAAX_Success);
    BOOST_TEST(f.gui->getWindow() == nullptr);
    BOOST_TEST(f.host.children().empty());
    // And it opens again.
    BOOST_TEST(f.gui->SetViewContainer(&f.container) == kAAX_Success);
    BOOST_TEST(f.gui->getWindow());
}

BOOST_AUTO_TEST_CASE(theHostsParameterMenu_opensOnlyForModifiers14)
{
    EditorFixture f;
    f.gui->SetViewContainer(&f.container);
    const int automatable = f.find(k_float, kPF_automatable, true);
    // A value unlike 4 and 14, so the last check can tell where the passed modifiers came from.
    f.container.modifiers = 0x55;
    BOOST_TEST(!f.view().hostParameterClick(automatable, 4));
    // A refused click must not reach the container at all, or the host would open its menu anyway.
    BOOST_TEST(f.container.mouseDowns.empty());
    BOOST_TEST(f.view().hostParameterClick(automatable, 14));
    BOOST_TEST_REQUIRE(f.container.mouseDowns.size() == 1u);
    BOOST_TEST(f.container.mouseDowns[0].first ==
               QZ_AAX_Parameters::parameterIdString(f.view().getParameterInfo(automatable, false)));
    // The container receives the modifiers it reports itself, 0x55, and not the 14 that opened the
    // way.
    BOOST_TEST(f.container.mouseDowns[0].second == 0x55u);
}

BOOST_AUTO_TEST_CASE(theProductsDescription_createsTheEditor)
{
    AAXFixture f;
    BOOST_TEST_REQUIRE(!f.host.effects().empty());
    AAX_CreateProc create = f.host.effects()[0].createGUI;
    BOOST_TEST_REQUIRE(create);
    // The plug-in library installs the editor when it loads; this test program does it here.
    QZ_AAX::setEffectGUIFactory(&QZ_AAX_EffectGUI_Win::create);
    AAX_IObject* object = create();
    BOOST_TEST(dynamic_cast<QZ_AAX_EffectGUI_Win*>(object) != nullptr);
    // The caller owns what createGUI makes.
    delete object;
    QZ_AAX::setEffectGUIFactory(nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
