// Drag and drop: file drop lists and their limits, malformed data, and drags between applications.
#include "QZ_PlatformDragDrop.h"
#include "QZ_PlatformFileDrop.h"
#include "QZ_PlatformForeignDrag.h"
#include "QZ_PlatformHeadlessWindow.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using namespace QZ_Platform;

namespace
{
// Raised by the constructors and lowered by the destructors of the three classes below. A
// reference that is never released keeps it above zero, which the tests for zero then show. It is
// shared by all tests of this program part.
int liveObjects = 0;

// One format of bytes.
class BytesObject : public RefCounted<DataObject>
{
public:
    // A new object starts with one reference, which belongs to whoever created it and has to be
    // given back with release().
    BytesObject(ClipboardFormat format, std::vector<std::uint8_t> bytes) : format_(format), bytes_(std::move(bytes))
    {
        ++liveObjects;
    }
    // Asks queryGetData() first, so that both give the same answer for a descriptor. The medium
    // gets its own copy of the bytes and stays valid whatever happens to the object.
    Result getData(const FormatDescriptor& f, StorageMedium& medium) override
    {
        if (queryGetData(f) != kResultOk)
            return kErrorBadFormat;
        medium.storage = kStorageGlobalMemory;
        medium.bytes = bytes_;
        return kResultOk;
    }
    Result getDataHere(const FormatDescriptor&, StorageMedium&) override { return kErrorBadFormat; }
    Result queryGetData(const FormatDescriptor& f) override
    {
        // The storage field is a set of bits: a caller may offer several kinds, and it is enough
        // that global memory is among them.
        return f.format == format_ && (f.storage & kStorageGlobalMemory) ? kResultOk : kErrorBadFormat;
    }
    Result getCanonicalFormat(const FormatDescriptor&, FormatDescriptor&) override { return kErrorNotImplemented; }
    Result setData(const FormatDescriptor&, StorageMedium&, bool) override { return kErrorNotImplemented; }
    Result enumFormats(DataDirection, FormatEnumerator**) override { return kErrorNotImplemented; }
    Result advise(const FormatDescriptor&, std::uint32_t, Unknown*, std::uint32_t*) override
    {
        return kErrorAdviseNotSupported;
    }
    Result unadvise(std::uint32_t) override { return kErrorAdviseNotSupported; }
    Result enumAdvise(Unknown**) override { return kErrorAdviseNotSupported; }

protected:
    // Protected, so the object cannot be deleted directly or put on the stack. It ends only when
    // release() drops the last reference.
    ~BytesObject() override { --liveObjects; }

private:
    ClipboardFormat format_;
    std::vector<std::uint8_t> bytes_;
};

// Drops when the button is up, cancels on escape.
class ButtonSource : public RefCounted<DropSource>
{
public:
    ButtonSource() { ++liveObjects; }
    int feedbacks = 0;
    // Escape is looked at first and so wins even when the button is already up. While the button
    // is held and escape is not pressed, kResultOk keeps the drag going.
    Result queryContinueDrag(bool escapePressed, std::uint32_t keyState) override
    {
        if (escapePressed)
            return kResultDragCancel;
        if (!(keyState & kDragKeyPrimaryButton))
            return kResultDragDrop;
        return kResultOk;
    }
    Result giveFeedback(std::uint32_t) override
    {
        ++feedbacks;
        // Tells the drag loop to show its standard cursors, as this source sets none.
        return kResultDefaultCursors;
    }

protected:
    ~ButtonSource() override { --liveObjects; }
};

// Accepts one format with copy; logs what it hears, and the cursor the system reports.
class LoggingTarget : public RefCounted<DropTarget>
{
public:
    explicit LoggingTarget(ClipboardFormat format) : format_(format) { ++liveObjects; }
    std::vector<std::string> log;
    std::vector<std::uint8_t> dropped;
    // The only place where the format is checked. The answer is kept in accepted_, because
    // dragOver() does not get the data object and has to repeat the same effect.
    Result dragEnter(DataObject* data, std::uint32_t, PixelPoint p, std::uint32_t& effect) override
    {
        FormatDescriptor f;
        f.format = format_;
        accepted_ = data->queryGetData(f) == kResultOk;
        log.push_back("enter " + point(p));
        effect = accepted_ ? kDropEffectCopy : kDropEffectNone;
        return kResultOk;
    }
    Result dragOver(std::uint32_t, PixelPoint p, std::uint32_t& effect) override
    {
        log.push_back("over " + point(p));
        // The effect has to be written on every call, since the caller takes it as the answer for
        // this point.
        effect = accepted_ ? kDropEffectCopy : kDropEffectNone;
        return kResultOk;
    }
    Result dragLeave() override
    {
        log.push_back("leave");
        return kResultOk;
    }
    // Bytes are fetched only if the format was accepted on entering, so dropped stays empty for a
    // refused drag. The effect follows the same flag as in dragEnter().
    Result drop(DataObject* data, std::uint32_t, PixelPoint p, std::uint32_t& effect) override
    {
        log.push_back("drop " + point(p));
        FormatDescriptor f;
        f.format = format_;
        StorageMedium medium;
        if (accepted_ && data->getData(f, medium) == kResultOk)
            dropped = medium.bytes;
        // Called on both paths. When nothing was fetched, the medium is still as it was
        // constructed.
        releaseMedium(medium);
        effect = accepted_ ? kDropEffectCopy : kDropEffectNone;
        return kResultOk;
    }

protected:
    ~LoggingTarget() override { --liveObjects; }

private:
    // Adds a remark when the system cursor is not at the reported point. The expected logs hold
    // plain coordinates, so comparing them also checks that the cursor moved along with the drag.
    std::string point(PixelPoint p)
    {
        const PixelPoint cursor = cursorPosition();
        return std::to_string(p.x) + "," + std::to_string(p.y) + (cursor == p ? "" : " (cursor elsewhere)");
    }
    ClipboardFormat format_;
    bool accepted_ = false;
};

struct DragFixture
{
    // Target and data object share this format, which is why the target accepts the fixture's
    // data.
    ClipboardFormat preset = registerClipboardFormat("TEST_DRAG_Preset");
    // Declared before its two children, so that it is built before them and destroyed after them.
    HeadlessWindow host{nullptr, 1000, 800};
    HeadlessWindow editor{&host, 712, 350};
    HeadlessWindow other{&host, 100, 100};
    // The three raw pointers each hold the creator's reference, which the destructor gives back.
    LoggingTarget* target = new LoggingTarget(preset);
    BytesObject* data = new BytesObject(preset, {7, 8, 9});
    ButtonSource* source = new ButtonSource;
    DragFixture()
    {
        // The children get their screen position from here: the point 10,20 in the editor is 60,60
        // on the screen.
        host.setScreenOrigin({50, 40});
        // Placed to the right of the editor, which is 712 wide, so the two never overlap.
        other.setPosition({800, 0});
        BOOST_REQUIRE(registerDropTarget(editor, target) == kResultOk);
    }
    ~DragFixture()
    {
        // The registry holds a reference of its own next to the fixture's. Both must go before the
        // target is destroyed.
        revokeDropTarget(editor);
        target->release();
        data->release();
        source->release();
        // The session was a local of the test body and is gone by now, so the script pointer must
        // not stay set.
        setDragScript(nullptr);
    }
};

struct DropCase
{
    std::vector<std::u16string> files;
    PixelPoint point;
    bool nonClient;
};
std::ostream& operator<<(std::ostream& out, const DropCase& c)
{
    return out << c.files.size() << " files";
}
// The second case covers a space, a path of one letter, characters outside Latin-1 and one that
// needs a surrogate pair. Its point has a negative coordinate and one above 65535, so neither an
// unsigned nor a 16-bit field would bring it back.
const DropCase dropCases[] = {
    {{u"/tmp/a.mid"}, {0, 0}, false},
    {{u"/home/u/Presets/Warm Pad.zqp", u"/x", u"/\u00e9\u4e2d/\U0001F3B5.mid"}, {-5, 70000}, true},
};

// Builds the 20-byte record that precedes the list. The offset of the list takes the first four
// bytes, lowest byte first, and byte 16 says whether the paths are wide. The point and the
// non-client flag stay zero.
std::vector<std::uint8_t> header(std::uint32_t offset, std::uint32_t wide)
{
    std::vector<std::uint8_t> bytes(20, 0);
    bytes[0] = std::uint8_t(offset);
    bytes[1] = std::uint8_t(offset >> 8);
    bytes[2] = std::uint8_t(offset >> 16);
    bytes[3] = std::uint8_t(offset >> 24);
    bytes[16] = std::uint8_t(wide);
    return bytes;
}

// Takes the record by value, so it can append to a temporary from header() and return the result.
std::vector<std::uint8_t> withBytes(std::vector<std::uint8_t> bytes, std::initializer_list<std::uint8_t> more)
{
    bytes.insert(bytes.end(), more);
    return bytes;
}

struct MalformedCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    // How many paths were read before the data went wrong. The parser keeps them although it
    // returns false.
    std::size_t completeFiles;
};
std::ostream& operator<<(std::ostream& out, const MalformedCase& c)
{
    return out << c.name;
}
// In "missing list end" the path "a" has its terminator and counts, while 'b' runs into the end of
// the data: one complete file. In "odd trailing byte" the list end would need two bytes and only
// one is left, so again one path was complete. An offset of 21 points behind a record of 20 bytes.
const MalformedCase malformedCases[] = {
    {"empty", {}, 0},
    {"short header", std::vector<std::uint8_t>(19, 0), 0},
    {"offset inside header", withBytes(header(4, 1), {'a', 0, 0, 0, 0, 0}), 0},
    {"offset past end", header(21, 1), 0},
    {"huge offset", header(0xFFFFFFF0u, 1), 0},
    {"no list", header(20, 1), 0},
    {"empty list", withBytes(header(20, 1), {0, 0}), 0},
    {"unterminated path", withBytes(header(20, 1), {'a', 0, 'b', 0}), 0},
    {"missing list end", withBytes(header(20, 1), {'a', 0, 0, 0, 'b', 0}), 1},
    {"odd trailing byte", withBytes(header(20, 1), {'a', 0, 0, 0, 0}), 1},
    {"narrow unterminated", withBytes(header(20, 0), {'a', 'b'}), 0},
};
} // namespace

BOOST_AUTO_TEST_SUITE(fileDrop)

BOOST_DATA_TEST_CASE(fileDrop_roundTrips, boost::unit_test::data::make(dropCases), c)
{
    std::vector<std::uint8_t> bytes;
    BOOST_TEST_REQUIRE(buildFileDrop(c.files, bytes, c.point, c.nonClient));
    FileDrop parsed;
    BOOST_TEST_REQUIRE(parseFileDrop(bytes.data(), bytes.size(), parsed));
    BOOST_TEST(parsed.files.size() == c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i)
        BOOST_TEST((parsed.files[i] == c.files[i]));
    BOOST_TEST((parsed.point == c.point));
    BOOST_TEST(parsed.nonClient == c.nonClient);
    // The builder writes wide characters, so the flag must be set in what comes back.
    BOOST_TEST(parsed.wide);
}

BOOST_AUTO_TEST_CASE(fileDrop_ofOnePathHasTheRecordSize)
{
    std::vector<std::uint8_t> bytes;
    BOOST_TEST_REQUIRE(buildFileDrop({u"/tmp/zavo_midi.mid"}, bytes));
    // 20 bytes of header, 18 characters of two bytes, then two bytes to end the path and two to
    // end the list: 60 in all.
    BOOST_TEST(bytes.size() == 20u + 2u * 18u + 4u);
    BOOST_TEST(bytes[0] == 20);
    BOOST_TEST(bytes[16] == 1); // wide
}

BOOST_AUTO_TEST_CASE(fileDrop_refusesPathsTheListCannotCarry)
{
    // Starts with a byte in it, so that the check for empty shows that a refused build clears the
    // output.
    std::vector<std::uint8_t> bytes{1};
    BOOST_TEST(!buildFileDrop({}, bytes));
    BOOST_TEST(bytes.empty());
    // An empty path would be read as the end of the list, and a zero inside a path, as in the next
    // line, would cut it in two.
    BOOST_TEST(!buildFileDrop({u"/a", u""}, bytes));
    BOOST_TEST(!buildFileDrop({std::u16string(u"/a\0b", 4)}, bytes));
}

BOOST_AUTO_TEST_CASE(fileDrop_readsNarrowLists)
{
    // In a narrow list each character is one byte and so is each terminator. The second zero at
    // the end closes the list.
    std::vector<std::uint8_t> bytes = withBytes(header(20, 0), {'/', 'a', 0, 0xE9, 0, 0});
    FileDrop parsed;
    BOOST_TEST_REQUIRE(parseFileDrop(bytes.data(), bytes.size(), parsed));
    BOOST_TEST_REQUIRE(parsed.files.size() == 2u);
    BOOST_TEST((parsed.files[0] == u"/a"));
    BOOST_TEST((parsed.files[1] == u"\u00e9"));
    BOOST_TEST(!parsed.wide);
}

BOOST_DATA_TEST_CASE(fileDrop_malformedIsRefused, boost::unit_test::data::make(malformedCases), c)
{
    FileDrop parsed;
    // For the "empty" case the size is 0 and data() may be null, so the parser must look at the
    // size first.
    BOOST_TEST(!parseFileDrop(c.bytes.data(), c.bytes.size(), parsed));
    BOOST_TEST(parsed.files.size() == c.completeFiles);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(dragDrop)

BOOST_AUTO_TEST_CASE(refCounted_answersItsInterfacesOnly)
{
    {
        ButtonSource* source = new ButtonSource;
        void* object = nullptr;
        // Each successful query adds a reference: one from creation and two from here make the 3
        // expected below, and three calls of release() take them back.
        BOOST_TEST(source->queryInterface(InterfaceId::DropSource, &object) == kResultOk);
        BOOST_TEST(object == static_cast<DropSource*>(source));
        BOOST_TEST(source->queryInterface(InterfaceId::Unknown, &object) == kResultOk);
        BOOST_TEST(object == static_cast<Unknown*>(source));
        BOOST_TEST(source->referenceCount() == 3u);
        // A failed query adds no reference and sets the pointer to null, so a stale interface from
        // the query before cannot be used by mistake.
        BOOST_TEST(source->queryInterface(InterfaceId::DropTarget, &object) == kErrorNoInterface);
        BOOST_TEST(object == nullptr);
        BOOST_TEST(source->queryInterface(InterfaceId::DataObject, nullptr) == kErrorNullPointer);
        BOOST_TEST(source->release() == 2u);
        BOOST_TEST(source->release() == 1u);
        BOOST_TEST(source->release() == 0u);
    }
    // The counter covers everything created so far, so an object leaked by an earlier test would
    // show here as well.
    BOOST_TEST(liveObjects == 0);
}

BOOST_FIXTURE_TEST_CASE(registry_holdsOneTargetPerWindow, DragFixture)
{
    BOOST_TEST(findDropTarget(editor) == target);
    BOOST_TEST(findDropTarget(other) == nullptr);
    // One reference is the fixture's, the other the registry's.
    BOOST_TEST(target->referenceCount() == 2u);
    BOOST_TEST(registerDropTarget(editor, target) == kErrorTargetAlreadyRegistered);
    BOOST_TEST(registerDropTarget(other, nullptr) == kErrorInvalidArgument);
    BOOST_TEST(revokeDropTarget(other) == kErrorTargetNotRegistered);
    {
        HeadlessWindow shortLived(nullptr, 10, 10);
        // One target may serve several windows, and each registration holds its own reference.
        // Only a second target for the same window is refused.
        registerDropTarget(shortLived, target);
        BOOST_TEST(target->referenceCount() == 3u);
    }
    BOOST_TEST(target->referenceCount() == 2u); // the window's end revoked it
}

BOOST_FIXTURE_TEST_CASE(session_entersMovesAndDrops, DragFixture)
{
    DragSession session;
    // The first point is over a window without a target, so nothing is logged for it. The first
    // point in the editor gives "enter", the next "over", and the release drops at the last point.
    session.over(other, 5, 5).over(editor, 10, 20).over(editor, 30, 40).release();
    setDragScript(&session);
    // Not a result the test expects, so it shows that the call really writes the effect.
    std::uint32_t effect = 99;
    BOOST_TEST(doDragDrop(data, source, kDropEffectCopy, effect) == kResultDragDrop);
    BOOST_TEST(effect == kDropEffectCopy);
    // Points arrive in screen coordinates: 10,20 plus the host's 50,40 is 60,60, and 30,40 becomes
    // 80,80.
    const std::vector<std::string> expected = {"enter 60,60", "over 80,80", "drop 80,80"};
    BOOST_TEST(target->log == expected, boost::test_tools::per_element());
    BOOST_TEST((session.log() == std::vector<std::string>{"enter 1", "over 1", "drop 1"}));
    BOOST_TEST((target->dropped == std::vector<std::uint8_t>{7, 8, 9}));
    BOOST_TEST(target->referenceCount() == 2u);
    // The script was used up: the next drag is cancelled at once.
    BOOST_TEST(doDragDrop(data, source, kDropEffectCopy, effect) == kResultDragCancel);
    BOOST_TEST(effect == kDropEffectNone);
}

BOOST_FIXTURE_TEST_CASE(session_escapeLeavesTheTarget, DragFixture)
{
    DragSession session;
    session.over(editor, 1, 1).escape();
    std::uint32_t effect = 99;
    // run() plays the session directly, without setDragScript() and doDragDrop().
    BOOST_TEST(session.run(data, source, kDropEffectCopy, effect) == kResultDragCancel);
    BOOST_TEST(effect == kDropEffectNone);
    BOOST_TEST((target->log == std::vector<std::string>{"enter 51,41", "leave"}));
}

BOOST_FIXTURE_TEST_CASE(session_droppedOutsideOrRefusedIsCancelled, DragFixture)
{
    DragSession outside;
    // Moving off the target sends "leave" at once. The release then finds no target, and the drag
    // counts as cancelled rather than dropped.
    outside.over(editor, 1, 1).outside().release();
    std::uint32_t effect = 0;
    BOOST_TEST(outside.run(data, source, kDropEffectCopy, effect) == kResultDragCancel);
    BOOST_TEST((target->log == std::vector<std::string>{"enter 51,41", "leave"}));

    // The target asks for the fixture's format and does not find it, so its effect is none. The
    // release then turns into "leave" instead of "drop", and no data is fetched.
    BytesObject* unknown = new BytesObject(registerClipboardFormat("TEST_DRAG_Other"), {1});
    DragSession refused;
    refused.over(editor, 2, 2); // ends without a release: drops where it is
    BOOST_TEST(refused.run(unknown, source, kDropEffectCopy, effect) == kResultDragCancel);
    BOOST_TEST(target->log.back() == "leave");
    BOOST_TEST(target->dropped.empty());
    // Not part of the fixture, so the test gives back its own reference.
    unknown->release();
}

BOOST_FIXTURE_TEST_CASE(outsideDrag_overTheHeadlessWindow, DragFixture)
{
    // The window keeps track of the drag: the first call enters the target, later ones only move
    // over it.
    BOOST_TEST(editor.dragOver(5, 6, data) == kDropEffectCopy);
    BOOST_TEST(editor.dragOver(7, 8, data) == kDropEffectCopy);
    // The window holds a reference to the data while the drag is over it and gives it back on
    // leaving or dropping.
    BOOST_TEST(data->referenceCount() == 2u);
    editor.dragLeave();
    BOOST_TEST(data->referenceCount() == 1u);
    // A drop with no drag before it enters the target first, so that the target can decide on the
    // format. Hence "enter" and "drop" at the same point, 59,49.
    BOOST_TEST(editor.drop(9, 9, data) == kDropEffectCopy);
    const std::vector<std::string> expected = {"enter 55,46", "over 57,48", "leave", "enter 59,49", "drop 59,49"};
    BOOST_TEST(target->log == expected, boost::test_tools::per_element());
    BOOST_TEST(data->referenceCount() == 1u);
    BOOST_TEST(other.dragOver(1, 1, data) == kDropEffectNone); // no target there
}

BOOST_AUTO_TEST_CASE(everyObjectWasReleased)
{
    BOOST_TEST(liveObjects == 0);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(foreignDrag)

BOOST_AUTO_TEST_CASE(fileManagerDrop_reachesOurTargetAsAFileList)
{
    HeadlessWindow editor(nullptr, 100, 100);
    // Takes the formats the target accepts, and records the calls and data it gets.
    RecordingDropTarget* ours = new RecordingDropTarget({kClipboardFileDrop});
    registerDropTarget(editor, ours);
    ForeignDataObject* files = new ForeignDataObject;
    BOOST_TEST(files->addFiles({u"/home/u/song.mid", u"/home/u/b.txt"}));
    // An empty list is refused and leaves the files added before in place: both still arrive in
    // the drop below.
    BOOST_TEST(!files->addFiles({}));
    BOOST_TEST(editor.drop(10, 10, files) == kDropEffectCopy);
    BOOST_TEST((ours->calls() == std::vector<std::string>{"enter", "drop"}));
    BOOST_TEST_REQUIRE(ours->droppedFiles().size() == 2u);
    BOOST_TEST((ours->droppedFiles()[0] == u"/home/u/song.mid"));
    FormatDescriptor other;
    other.format = kClipboardText;
    BOOST_TEST(files->queryGetData(other) == kErrorBadFormat);
    // Revoking gives back the registry's reference, release() the test's own.
    revokeDropTarget(editor);
    ours->release();
    files->release();
}

BOOST_AUTO_TEST_CASE(ourDrag_intoAnotherApplicationIsRecorded)
{
    const ClipboardFormat midi = registerClipboardFormat("TEST_FOREIGN_Midi");
    HeadlessWindow fileManager(nullptr, 300, 300);
    // Accepts both formats the drag carries, so the drop records two sets of data, one for each.
    RecordingDropTarget* desktop = new RecordingDropTarget({kClipboardFileDrop, midi});
    registerDropTarget(fileManager, desktop);
    ForeignDataObject* drag = new ForeignDataObject;
    drag->add(midi, {0x4D, 0x54});
    drag->addFiles({u"/tmp/zavo_midi.mid"});
    ButtonSource* source = new ButtonSource;
    DragSession session;
    // The first point gives "enter" and the second "over", both from the same window.
    session.over(fileManager, 20, 20).over(fileManager, 25, 25).release();
    std::uint32_t effect = 0;
    BOOST_TEST(session.run(drag, source, kDropEffectCopy, effect) == kResultDragDrop);
    BOOST_TEST(effect == kDropEffectCopy);
    BOOST_TEST((desktop->calls() == std::vector<std::string>{"enter", "over", "drop"}));
    BOOST_TEST(desktop->dropped().size() == 2u);
    BOOST_TEST_REQUIRE(desktop->droppedFiles().size() == 1u);
    BOOST_TEST((desktop->droppedFiles()[0] == u"/tmp/zavo_midi.mid"));
    revokeDropTarget(fileManager);
    desktop->release();
    drag->release();
    source->release();
}

BOOST_AUTO_TEST_SUITE_END()
