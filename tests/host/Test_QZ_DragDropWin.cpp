// Drag and drop of the editor window: the private formats, the data object, source, target and
// format enumerator, drags out (with the temporary MIDI file) and drops in, from this window
// and from other programs, as the view manager sees them.
#include "EditorHarness.h"
#include "FakeViewInterface.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_DragDropWin.h"
#include "QZ_PlatformFileDrop.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformForeignDrag.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformUtf8.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace QZ_Platform;

namespace
{
// A view manager that records what drag and drop hands it.
class RecordingViewMan : public QZ_AGG_ViewMan
{
public:
    struct Call
    {
        std::string what;
        float x;
        float y;
        int keyState;
        int type;
        std::vector<std::uint8_t> bytes;
    };
    RecordingViewMan(QZ_View_Interface* view, void* parent) : QZ_AGG_ViewMan(view, nullptr, nullptr, parent) {}

    int handleDragOver(float point[2], int keyState, int type) override
    {
        calls.push_back({"over", point[0], point[1], keyState, type, {}});
        return 0;
    }
    void handleDrop(float point[2], int keyState, int type, int size, const void* data) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        calls.push_back({"drop", point[0], point[1], keyState, type, std::vector<std::uint8_t>(bytes, bytes + size)});
    }
    void handleMouseUp(float point[2]) override { calls.push_back({"up", point[0], point[1], 0, 0, {}}); }

    std::vector<Call> calls;
    int count(const std::string& what) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.what == what;
        return n;
    }
};

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string privateTemp()
{
    char16_t folder[512] = {};
    BOOST_TEST_REQUIRE(getPrivateTempFolder(folder, 512) == 0);
    return utf16ToUtf8(folder);
}

struct DropFixture
{
    FakeViewInterface view;
    HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    HeadlessWindow window{&host, 400, 300, "Editor"};
    RecordingViewMan viewMan{&view, reinterpret_cast<void*>(host.handle())};
    QZ_DragDropWin* dnd = new QZ_DragDropWin(&viewMan, &window);

    DropFixture() { host.setScreenOrigin({100, 50}); }
    ~DropFixture() { delete dnd; }

    ForeignDataObject* offer(std::initializer_list<int> types)
    {
        auto* data = new ForeignDataObject;
        for (int type : types)
            data->add(QZ_DragDropWin::getClipboardFormat(type), bytesOf("payload " + std::to_string(type)));
        return data;
    }
};

FormatDescriptor format(ClipboardFormat f)
{
    FormatDescriptor d;
    d.format = f;
    return d;
}
} // namespace

BOOST_AUTO_TEST_SUITE(drag_and_drop)

BOOST_AUTO_TEST_CASE(theFourPrivateFormats_areRegisteredInTypeOrder)
{
    const char* names[] = {"ZAVO_CLIPBOARD_UNKNOWN", "ZAVO_CLIPBOARD_PresetFile", "ZAVO_CLIPBOARD_MidiFile",
                           "ZAVO_CLIPBOARD_Text"};
    for (int type = 0; type < Num_QZ_DragDropTypes; ++type)
    {
        const ClipboardFormat f = QZ_DragDropWin::getClipboardFormat(type);
        BOOST_TEST(f >= kFirstRegisteredFormat);
        BOOST_TEST(clipboardFormatName(f) == names[type]);
        if (type > 0)
            BOOST_TEST(f == QZ_DragDropWin::getClipboardFormat(type - 1) + 1);
    }
    registerClipboardFormats();
    BOOST_TEST(clipboardFormatName(QZ_DragDropWin::getClipboardFormat(3)) == "ZAVO_CLIPBOARD_Text");
    const FormatDescriptor d = QZ_DragDropWin::makeFormatEtc(2);
    BOOST_TEST(d.format == QZ_DragDropWin::getClipboardFormat(2));
    BOOST_TEST(d.aspect == kAspectContent);
    BOOST_TEST(d.index == -1);
    BOOST_TEST(d.storage == kStorageGlobalMemory);
}

const int kBadTypes[] = {-1, 4, 1000, -1000};

BOOST_DATA_TEST_CASE(aTypeOutsideTheTable_failsTheAssertion, boost::unit_test::data::make(kBadTypes), type)
{
    TraceCapture trace;
    BOOST_CHECK_THROW(QZ_DragDropWin::getClipboardFormat(type), const char*);
    BOOST_TEST(trace.all().find(type < 0 ? "type >= QZ_DragDropType_Unknown" : "type < Num_QZ_DragDropTypes") !=
               std::string::npos);
}

BOOST_DATA_TEST_CASE(aDragOfABadType_isRefusedWithoutThrowing, boost::unit_test::data::make(kBadTypes), type)
{
    DropFixture f;
    TraceCapture trace;
    DragSession session;
    session.over(f.window, 10, 10).release();
    setDragScript(&session);
    const char bytes[] = "x";
    BOOST_CHECK_NO_THROW(f.dnd->startDrag(type, 1, bytes));
    setDragScript(nullptr);
    BOOST_TEST(session.log().empty());
    BOOST_TEST(f.viewMan.calls.empty());
    BOOST_TEST(trace.all().find("refused") != std::string::npos);
}

// --- format enumerator and data object ----------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theEnumerator_walksItsFormats_andSkipPastTheEndAnswersFalse)
{
    const FormatDescriptor formats[] = {format(kFirstRegisteredFormat), format(kClipboardFileDrop)};
    FormatEnumerator* e = nullptr;
    BOOST_TEST(CreateEnumFormatEtc(2, formats, &e) == kResultOk);
    FormatDescriptor out[3];
    std::uint32_t fetched = 9;
    BOOST_TEST(e->next(0, out, &fetched) == kErrorInvalidArgument);
    BOOST_TEST(e->next(1, nullptr, &fetched) == kErrorInvalidArgument);
    BOOST_TEST(e->next(1, out, &fetched) == kResultOk);
    BOOST_TEST(fetched == 1u);
    BOOST_TEST(out[0].format == kFirstRegisteredFormat);

    FormatEnumerator* copy = nullptr;
    BOOST_TEST(e->clone(&copy) == kResultOk);
    BOOST_TEST(copy->next(3, out, &fetched) == kResultFalse);
    BOOST_TEST(fetched == 1u);
    BOOST_TEST(out[0].format == kClipboardFileDrop);
    copy->release();

    BOOST_TEST(e->skip(5) == kResultFalse);
    BOOST_TEST(e->next(1, out, &fetched) == kResultFalse);
    BOOST_TEST(fetched == 0u);
    BOOST_TEST(e->reset() == kResultOk);
    BOOST_TEST(e->skip(2) == kResultOk);
    BOOST_TEST(e->next(1, out, nullptr) == kResultFalse);
    BOOST_TEST(e->release() == 0u);

    BOOST_TEST(CreateEnumFormatEtc(0, formats, &e) == kErrorInvalidArgument);
    BOOST_TEST(e == nullptr);
    BOOST_TEST(CreateEnumFormatEtc(2, nullptr, &e) == kErrorInvalidArgument);
    BOOST_TEST(CreateEnumFormatEtc(2, formats, nullptr) == kErrorInvalidArgument);
}

BOOST_AUTO_TEST_CASE(theDataObject_answersCopiesOfMatchingFormats_only)
{
    DropFixture f;
    CDataObject* object = nullptr;
    const char text[] = "hello";
    BOOST_TEST(f.dnd->createDataObject(QZ_DragDropType_Text, 5, text, &object) == kResultOk);
    BOOST_TEST_REQUIRE(object);
    const FormatDescriptor asked = QZ_DragDropWin::makeFormatEtc(QZ_DragDropType_Text);
    BOOST_TEST(object->queryGetData(asked) == kResultOk);
    StorageMedium medium;
    BOOST_TEST(object->getData(asked, medium) == kResultOk);
    // size + 1 bytes: the data and a terminating zero.
    BOOST_TEST(medium.bytes == std::vector<std::uint8_t>({'h', 'e', 'l', 'l', 'o', 0}));
    medium.bytes[0] = 'X';
    StorageMedium again;
    object->getData(asked, again);
    BOOST_TEST(again.bytes[0] == 'h');

    FormatDescriptor wrongAspect = asked;
    wrongAspect.aspect = 4;
    FormatDescriptor wrongStorage = asked;
    wrongStorage.storage = 0x40;
    BOOST_TEST(object->queryGetData(wrongAspect) == kErrorBadFormat);
    BOOST_TEST(object->queryGetData(wrongStorage) == kErrorBadFormat);
    BOOST_TEST(object->queryGetData(QZ_DragDropWin::makeFormatEtc(1)) == kErrorBadFormat);
    BOOST_TEST(object->getData(QZ_DragDropWin::makeFormatEtc(1), medium) == kErrorBadFormat);
    BOOST_TEST(object->getDataHere(asked, medium) == kErrorBadFormat);
    BOOST_TEST(object->setData(asked, medium, true) == kErrorNotImplemented);
    FormatDescriptor canonical;
    BOOST_TEST(object->getCanonicalFormat(asked, canonical) == kErrorNotImplemented);
    BOOST_TEST(object->advise(asked, 0, nullptr, nullptr) == kErrorAdviseNotSupported);
    BOOST_TEST(object->unadvise(0) == kErrorAdviseNotSupported);
    BOOST_TEST(object->enumAdvise(nullptr) == kErrorAdviseNotSupported);

    FormatEnumerator* formats = nullptr;
    BOOST_TEST(object->enumFormats(DataDirection::Set, &formats) == kErrorNotImplemented);
    BOOST_TEST(object->enumFormats(DataDirection::Get, &formats) == kResultOk);
    FormatDescriptor listed[2];
    std::uint32_t fetched = 0;
    formats->next(2, listed, &fetched);
    BOOST_TEST(fetched == 1u);
    BOOST_TEST((listed[0] == asked));
    formats->release();

    void* unknown = nullptr;
    BOOST_TEST(object->queryInterface(InterfaceId::DropTarget, &unknown) == kErrorNoInterface);
    BOOST_TEST(object->queryInterface(InterfaceId::Unknown, &unknown) == kResultOk);
    static_cast<Unknown*>(unknown)->release();
    BOOST_TEST(object->release() == 0u);
}

BOOST_AUTO_TEST_CASE(factories_refuseNullOutPointers)
{
    BOOST_TEST(CreateDataObject(nullptr, nullptr, 0, nullptr) == kErrorInvalidArgument);
    BOOST_TEST(CreateDropSource(nullptr) == kErrorInvalidArgument);
    CDataObject* object = nullptr;
    BOOST_TEST(CreateDataObject(nullptr, nullptr, 1, &object) == kErrorInvalidArgument);
    DropFixture f;
    BOOST_TEST(f.dnd->createDataObject(1, 1, nullptr, &object) == kErrorInvalidArgument);
    BOOST_TEST(f.dnd->createDataObject(1, -1, "x", &object) == kErrorInvalidArgument);
    BOOST_TEST(f.dnd->createDataObject(1, 1, "x", nullptr) == kErrorInvalidArgument);
}

struct SourceCase
{
    bool escape;
    std::uint32_t keys;
    Result answer;
};
const SourceCase kSourceCases[] = {
    {true, kDragKeyPrimaryButton, kResultDragCancel},
    {false, kDragKeyPrimaryButton, kResultOk},
    {false, kDragKeyPrimaryButton | kDragKeyShift, kResultOk},
    {false, 0, kResultDragDrop},
    {false, kDragKeySecondaryButton, kResultDragDrop},
    {true, 0, kResultDragCancel},
};
std::ostream& operator<<(std::ostream& out, const SourceCase& c)
{
    return out << c.escape << '/' << c.keys;
}

BOOST_DATA_TEST_CASE(theDropSource_dropsOnRelease_andCancelsOnEscape, boost::unit_test::data::make(kSourceCases), c)
{
    CDropSource* source = nullptr;
    BOOST_TEST(CreateDropSource(&source) == kResultOk);
    BOOST_TEST(source->queryContinueDrag(c.escape, c.keys) == c.answer);
    BOOST_TEST(source->giveFeedback(kDropEffectCopy) == kResultDefaultCursors);
    source->release();
}

struct EffectCase
{
    std::uint32_t keys;
    std::uint32_t allowed;
    std::uint32_t effect;
};
const EffectCase kEffects[] = {
    {kDragKeyControl, kDropEffectCopy | kDropEffectMove, kDropEffectCopy},
    {kDragKeyShift, kDropEffectCopy | kDropEffectMove, kDropEffectMove},
    {0, kDropEffectCopy | kDropEffectMove, kDropEffectMove},
    {0, kDropEffectCopy, kDropEffectCopy},
    {kDragKeyShift, kDropEffectCopy, kDropEffectCopy},
    {kDragKeyControl, kDropEffectMove, kDropEffectMove},
    {0, kDropEffectLink, kDropEffectNone},
    {0, kDropEffectNone, kDropEffectNone},
};
std::ostream& operator<<(std::ostream& out, const EffectCase& c)
{
    return out << c.keys << '/' << c.allowed;
}

BOOST_DATA_TEST_CASE(theDropEffect_followsTheKeysAndWhatTheSourceAllows, boost::unit_test::data::make(kEffects), c)
{
    BOOST_TEST(CDropTarget::dropEffect(c.keys, c.allowed) == c.effect);
}

// --- drops into the window ---------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theWindowIsRegisteredAsDropTarget_untilTheHandlerGoes)
{
    auto* f = new DropFixture;
    BOOST_TEST(f->dnd->isRegistered());
    BOOST_TEST(findDropTarget(f->window) == f->dnd->getDropTarget());
    delete f->dnd;
    f->dnd = nullptr;
    BOOST_TEST(findDropTarget(f->window) == nullptr);
    delete f;
}

BOOST_AUTO_TEST_CASE(aDragOfferingOnlyTheUnknownFormat_isRefused)
{
    DropFixture f;
    ForeignDataObject* data = f.offer({0});
    BOOST_TEST(f.window.dragOver(20, 30, data) == kDropEffectNone);
    BOOST_TEST(f.window.drop(20, 30, data) == kDropEffectNone);
    BOOST_TEST(f.viewMan.count("over") == 0);
    BOOST_TEST(f.viewMan.count("drop") == 0);
    data->release();
}

struct OfferCase
{
    std::vector<int> types;
    bool files;
    int reported;
};
const OfferCase kOffers[] = {
    {{1}, false, 1}, {{3}, false, 3}, {{1, 3}, false, 3}, {{1, 2}, false, 2}, {{0, 1}, false, 1},
    {{}, true, 2},   {{3}, true, 2},
};
std::ostream& operator<<(std::ostream& out, const OfferCase& c)
{
    for (int t : c.types)
        out << t << ' ';
    return out << (c.files ? "files" : "");
}

BOOST_DATA_TEST_CASE(dragOver_reportsTheTypeOfWhatIsOffered_atTheCursorInWindowPixels,
                     boost::unit_test::data::make(kOffers), c)
{
    DropFixture f;
    auto* data = new ForeignDataObject;
    for (int type : c.types)
        data->add(QZ_DragDropWin::getClipboardFormat(type), bytesOf("x"));
    if (c.files)
        data->addFiles({u"/nowhere/song.mid"});
    BOOST_TEST(f.window.dragOver(20, 30, data) != kDropEffectNone);
    BOOST_TEST(f.window.dragOver(25, 35, data, kDragKeyPrimaryButton | kDragKeyShift) == kDropEffectMove);
    BOOST_TEST(f.window.hasFocus());
    BOOST_TEST_REQUIRE(f.viewMan.count("over") == 1);
    const auto& over = f.viewMan.calls.back();
    BOOST_TEST(over.type == c.reported);
    BOOST_TEST(over.x == 25.0f);
    BOOST_TEST(over.y == 35.0f);
    BOOST_TEST(over.keyState == 1);
    data->release();
}

BOOST_AUTO_TEST_CASE(leavingTheWindow_reportsNoPointAndTypeMinusOne)
{
    DropFixture f;
    ForeignDataObject* data = f.offer({1});
    f.window.dragOver(20, 30, data);
    f.window.dragLeave();
    BOOST_TEST_REQUIRE(!f.viewMan.calls.empty());
    const auto& leave = f.viewMan.calls.back();
    BOOST_TEST(leave.what == "over");
    BOOST_TEST(leave.x == -1.0f);
    BOOST_TEST(leave.y == -1.0f);
    BOOST_TEST(leave.type == -1);
    BOOST_TEST(!f.dnd->getDropTarget()->isAccepting());
    data->release();
}

BOOST_AUTO_TEST_CASE(aDropOfPresetAndText_deliversBothInTypeOrder_thenEndsTheMouseTracking)
{
    DropFixture f;
    ForeignDataObject* data = f.offer({3, 1});
    BOOST_TEST(f.window.drop(40, 60, data) != kDropEffectNone);
    std::vector<std::string> sequence;
    std::vector<int> types;
    for (const auto& call : f.viewMan.calls)
        if (call.what != "over")
        {
            sequence.push_back(call.what);
            types.push_back(call.type);
        }
    BOOST_TEST(sequence == std::vector<std::string>({"drop", "up", "drop", "up"}));
    BOOST_TEST(types[0] == 1);
    BOOST_TEST(types[2] == 3);
    const RecordingViewMan::Call* first = nullptr;
    for (const auto& call : f.viewMan.calls)
        if (!first && call.what == "drop")
            first = &call;
    BOOST_TEST_REQUIRE(first);
    BOOST_TEST(first->bytes == bytesOf("payload 1"));
    BOOST_TEST(first->x == 40.0f);
    BOOST_TEST(first->y == 60.0f);
    data->release();
}

struct FileCase
{
    const char* name;
    bool read;
};
const FileCase kFiles[] = {
    {"song.mid", true}, {"SONG.MID", true}, {"song.Mid", true}, {"song.midi", false},
    {"song.txt", false}, {"mid", false},     {".mid", true},
};
std::ostream& operator<<(std::ostream& out, const FileCase& c)
{
    return out << c.name;
}

BOOST_DATA_TEST_CASE(aDroppedFile_isReadOnlyWhenItIsAMidiFile, boost::unit_test::data::make(kFiles), c)
{
    DropFixture f;
    const std::filesystem::path file = std::filesystem::path(privateTemp()) / c.name;
    std::ofstream(file, std::ios::binary) << "MThd-bytes";
    auto* data = new ForeignDataObject;
    const std::string narrowPath = file.string();
    const std::u16string wide(narrowPath.begin(), narrowPath.end());
    BOOST_TEST_REQUIRE(data->addFiles({wide}));
    TraceCapture trace;
    f.window.drop(5, 5, data);
    BOOST_TEST(trace.all().find("GOT FILE " + file.string()) != std::string::npos);
    BOOST_TEST(f.viewMan.count("drop") == (c.read ? 1 : 0));
    if (c.read)
    {
        for (const auto& call : f.viewMan.calls)
            if (call.what == "drop")
            {
                BOOST_TEST(call.type == 2);
                BOOST_TEST(call.bytes == bytesOf("MThd-bytes"));
            }
    }
    data->release();
    std::filesystem::remove(file);
}

BOOST_AUTO_TEST_CASE(aDroppedMidiFileBeyondTheCap_isNotRead)
{
    DropFixture f;
    const std::filesystem::path file = std::filesystem::path(privateTemp()) / "huge.mid";
    {
        std::ofstream out(file, std::ios::binary);
    }
    std::filesystem::resize_file(file, std::uintmax_t(QZ_DragDropWin::kMaxDroppedMidiFile) + 1);
    TraceCapture trace;
    f.dnd->dropFile(file.string().c_str());
    BOOST_TEST(f.viewMan.count("drop") == 0);
    BOOST_TEST(trace.all().find("larger than 16 MiB") != std::string::npos);
    // Exactly at the cap it is read.
    std::filesystem::resize_file(file, std::uintmax_t(QZ_DragDropWin::kMaxDroppedMidiFile));
    f.dnd->dropFile(file.string().c_str());
    BOOST_TEST(f.viewMan.count("drop") == 1);
    BOOST_TEST(f.viewMan.calls.front().bytes.size() == std::size_t(QZ_DragDropWin::kMaxDroppedMidiFile));
    std::filesystem::remove(file);
}

BOOST_AUTO_TEST_CASE(aMissingOrUnreadableDroppedFile_isSkipped)
{
    DropFixture f;
    f.dnd->dropFile("/nowhere/at/all.mid");
    f.dnd->dropFile(nullptr);
    f.dnd->dropFile("");
    BOOST_TEST(f.viewMan.count("drop") == 0);
}

BOOST_AUTO_TEST_CASE(aTargetKeptAfterItsHandlerWent_takesNothing)
{
    auto* f = new DropFixture;
    CDropTarget* target = f->dnd->getDropTarget();
    target->addRef();
    delete f->dnd;
    f->dnd = nullptr;
    ForeignDataObject* data = f->offer({1});
    std::uint32_t effect = kDropEffectCopy;
    BOOST_TEST(target->dragEnter(data, 0, {}, effect) == kResultOk);
    BOOST_TEST(effect == kDropEffectNone);
    effect = kDropEffectCopy;
    BOOST_TEST(target->drop(data, 0, {}, effect) == kResultOk);
    BOOST_TEST(effect == kDropEffectNone);
    BOOST_TEST(f->viewMan.calls.empty());
    target->release();
    data->release();
    delete f;
}

// --- drags out of the window --------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(aMidiDrag_writesTheTemporaryFile_inThePrivateFolder_andOffersItAsAFileDrop)
{
    DropFixture f;
    HeadlessWindow other{nullptr, 200, 200, "FileManager"};
    auto* manager = new RecordingDropTarget({kClipboardFileDrop, QZ_DragDropWin::getClipboardFormat(2)});
    BOOST_TEST_REQUIRE(registerDropTarget(other, manager) == kResultOk);
    DragSession session;
    session.over(other, 10, 10).release();
    setDragScript(&session);
    const std::string midi = "MThd\0\0\0\6first";
    f.dnd->startDrag(QZ_DragDropType_MidiFile, int(midi.size()), midi.data());
    BOOST_TEST(session.log().back() == "drop 1");

    const std::string folder = privateTemp();
    const std::string path = folder + "/zavo_midi.mid";
    BOOST_TEST(utf16ToUtf8(f.dnd->getMidiFilePath().c_str()) == path);
    BOOST_TEST_REQUIRE(manager->droppedFiles().size() == 1u);
    BOOST_TEST(utf16ToUtf8(manager->droppedFiles()[0].c_str()) == path);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BOOST_TEST(written == midi);
    struct stat info{};
    BOOST_TEST_REQUIRE(stat(folder.c_str(), &info) == 0);
    BOOST_TEST((info.st_mode & 0777) == 0700u);

    // A second drag replaces it.
    DragSession second;
    second.over(other, 10, 10).release();
    setDragScript(&second);
    f.dnd->startDrag(QZ_DragDropType_MidiFile, 6, "second");
    std::ifstream again(path, std::ios::binary);
    const std::string rewritten((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    BOOST_TEST(rewritten == "second");
    revokeDropTarget(other);
    manager->release();
}

BOOST_AUTO_TEST_CASE(aPlantedLinkUnderTheMidiFileName_isReplaced_notFollowed)
{
    DropFixture f;
    const std::filesystem::path folder = privateTemp();
    const std::filesystem::path victim = folder / "victim.txt";
    std::ofstream(victim) << "keep me";
    const std::filesystem::path link = folder / "zavo_midi.mid";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(victim, link);
    f.dnd->startDrag(QZ_DragDropType_MidiFile, 4, "MThd");
    BOOST_TEST(!std::filesystem::is_symlink(link));
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    BOOST_TEST(kept == "keep me");
    std::filesystem::remove(victim);
}

BOOST_AUTO_TEST_CASE(aMidiDragDroppedOnItsOwnWindow_deliversTheDataOnce)
{
    DropFixture f;
    DragSession session;
    session.over(f.window, 30, 40).over(f.window, 31, 41).release();
    setDragScript(&session);
    const std::string midi = "MThd-own";
    f.dnd->startDrag(QZ_DragDropType_MidiFile, int(midi.size()), midi.data());
    BOOST_TEST(f.viewMan.count("drop") == 1);
    for (const auto& call : f.viewMan.calls)
        if (call.what == "drop")
        {
            BOOST_TEST(call.type == 2);
            // The private format carries size + 1 bytes: the data and a zero.
            BOOST_TEST(std::string(call.bytes.begin(), call.bytes.begin() + long(midi.size())) == midi);
        }
}

BOOST_AUTO_TEST_CASE(aTextDragOntoAnotherProgram_deliversTheBytes_andEscapeCancels)
{
    DropFixture f;
    HeadlessWindow other{nullptr, 200, 200, "Editor2"};
    auto* receiver = new RecordingDropTarget({QZ_DragDropWin::getClipboardFormat(3)});
    registerDropTarget(other, receiver);
    DragSession session;
    session.over(other, 1, 1).release();
    setDragScript(&session);
    f.dnd->startDrag(QZ_DragDropType_Text, 3, "abc");
    BOOST_TEST_REQUIRE(receiver->dropped().count(QZ_DragDropWin::getClipboardFormat(3)) == 1u);
    BOOST_TEST(receiver->dropped().at(QZ_DragDropWin::getClipboardFormat(3)) ==
               std::vector<std::uint8_t>({'a', 'b', 'c', 0}));

    DragSession cancelled;
    cancelled.over(other, 1, 1).escape();
    setDragScript(&cancelled);
    f.dnd->startDrag(QZ_DragDropType_Text, 3, "xyz");
    BOOST_TEST(cancelled.log().back() == "cancel");
    revokeDropTarget(other);
    receiver->release();
}

BOOST_AUTO_TEST_CASE(theEditorWindow_makesTheHandler_andTheViewManagerStartsDragsThroughIt)
{
    EditorTest::EditorHarness editor;
    QZ_DragDropWin* dnd = editor.window->getDragDropHandler();
    BOOST_TEST_REQUIRE(dnd);
    BOOST_TEST(editor.viewMan->getDragStarter() == dnd);
    BOOST_TEST(findDropTarget(editor.headless()) == dnd->getDropTarget());
    HeadlessWindow other{nullptr, 200, 200, "Other"};
    auto* receiver = new RecordingDropTarget({QZ_DragDropWin::getClipboardFormat(1)});
    registerDropTarget(other, receiver);
    DragSession session;
    session.over(other, 5, 5).release();
    setDragScript(&session);
    char preset[] = "preset text";
    editor.viewMan->beginDragDrop(nullptr, QZ_DragDropType_PresetFile, 11, preset);
    BOOST_TEST(receiver->dropped().count(QZ_DragDropWin::getClipboardFormat(1)) == 1u);
    revokeDropTarget(other);
    receiver->release();
    editor.close();
    BOOST_TEST(findDropTarget(editor.host) == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
