// The draggable between two of its kind: drags carry the parameter block, drops write it back
// (only of the right type, never onto the source), commands reset themselves after 100 ms,
// and clicks that start no drag go through to the control beneath.
#include "ControlsFixture.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformTimers.h"
#include "QZ_View_Draggable.h"
#include "RecordingContext.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Size of a block in bytes, and also the maximum given to the block's parameter. It has to stay a
// multiple of 4, because addBlock stores a block as kCapacity / 4 floats, which is 16 here.
constexpr int kCapacity = 64;

// Complex blocks of kCapacity bytes; a set records the bytes the core would read.
class BlockCore : public ControlsTest::Core
{
public:
    // Registers the parameter first, since the index that addParameter returns is the key of its
    // storage. The storage starts as zeros, so a block that nothing has written compares unequal
    // to a filled one.
    int addBlock(const char* shortName, int type = k_complex)
    {
        const int index = addParameter("Data", shortName, 0.0f, type, 0.0f, static_cast<float>(kCapacity));
        blocks[index].assign(kCapacity / 4, 0.0f);
        return index;
    }
    std::string bytes(int index)
    {
        // The floats are read as raw characters and the string is built from a range, not up to a
        // terminator, so a comparison also covers the zero bytes behind the text.
        const char* b = reinterpret_cast<const char*>(blocks[index].data());
        return std::string(b, b + kCapacity);
    }
    // Writes straight into the storage, past view_setParameter, so preparing a block does not
    // raise blockSets. Longer text is cut to kCapacity, and shorter text leaves zeros behind it.
    void fill(int index, const std::string& text)
    {
        char* b = reinterpret_cast<char*>(blocks[index].data());
        std::memset(b, 0, kCapacity);
        std::memcpy(b, text.data(), std::min<std::size_t>(text.size(), kCapacity));
    }
    void view_setParameter(int index, const void* value) override
    {
        // Indexes without a block go on to the base class. For a block, kCapacity bytes are read
        // from `value` whatever length was dropped, so the caller must pass a buffer of the full
        // 64 bytes.
        if (blocks.count(index))
        {
            std::memcpy(blocks[index].data(), value, kCapacity);
            ++blockSets;
            return;
        }
        FakeViewInterface::view_setParameter(index, value);
    }
    // Tells a write of identical bytes from no write at all, which comparing contents cannot do.
    int blockSets = 0;
};

// The system drag: the source is asked for its data, which is dropped onto `target`.
class DragViewMan : public ControlsTest::ViewMan
{
public:
    using ControlsTest::ViewMan::ViewMan;
    // Runs the whole drag inside the call: the drop has been delivered before this returns to the
    // control that began it. A test therefore sets `target` before it presses the source.
    bool beginDragDrop(QZ_ViewControl* control, int type, int size, void* data) override
    {
        ++drags;
        int ownSize = 0;
        // Pointer and size are replaced together or not at all, so the length always belongs to
        // the data that is dropped.
        if (void* own = control->getDragData(ownSize))
        {
            data = own;
            size = ownSize;
        }
        if (target)
        {
            // The drop gets a copy, as a system drag delivers one.
            std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
            // A negative droppedType passes on the type the source offered; zero or above replaces
            // it. The copy dies at the end of this block, so the target has to take what it needs
            // during the call.
            target->drop(QZ_Point{}, 0, droppedType < 0 ? type : droppedType, size, copy.data());
        }
        return moved;
    }
    // Receives the drop and is not owned here. Null means that the drag ends without a drop.
    QZ_ViewControl* target = nullptr;
    int droppedType = -1;
    // The result handed back to the source once the drag is over.
    bool moved = true;
    int drags = 0;
};

// Counts what reaches it.
class Beneath : public QZ_ViewControl
{
public:
    Beneath(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r) { setName("Beneath"); }
    // Takes the press by returning true. The draggable above still reports false for a click it
    // passed through.
    bool mouseDown(const QZ_Point&, int) override
    {
        ++presses;
        return true;
    }
    void mouseUp(const QZ_Point&) override { ++releases; }
    void mouseDoubleClick(const QZ_Point&, int) override { ++doubleClicks; }
    int presses = 0, releases = 0, doubleClicks = 0;
};

// The core is declared before the view manager because viewMan is built with its address. Members
// die in reverse order, so the view manager goes first while the core still exists.
struct DragEditor
{
    BlockCore fake;
    DragViewMan viewMan{&fake};
    ControlsTest::Root* root = nullptr;
    QZ_Platform::ManualClock clock;
    QZ_Platform::ClockSource* previousClock = nullptr;

    DragEditor()
    {
        // The manual clock goes in before the controls are created, so time moves for them only
        // when a test calls advance.
        previousClock = QZ_Platform::setClockSource(&clock);
        viewMan.createDefaultObjects();
        root = new ControlsTest::Root(&viewMan, QZ_Rect{0, 0, 712, 350});
        viewMan.registerControl(root, false);
        root->setVisible(true, 0xFFFFFFFFu, false);
    }
    // Puts the old clock source back before the members are destroyed; otherwise the platform
    // would keep a pointer to a clock that no longer exists.
    ~DragEditor() { QZ_Platform::setClockSource(previousClock); }
    // A copy would have a view manager that points to the core of the original, and its destructor
    // would set the clock source a second time.
    DragEditor(const DragEditor&) = delete;
    DragEditor& operator=(const DragEditor&) = delete;

    // Hands the control back in its own type, so that creating and adding fit in one expression.
    // Edit mode goes off last, and the tests press the control in that state.
    template <typename T>
    T* add(T* control)
    {
        root->addControl(control, 0xFFFFFFFFu, false);
        control->setVisible(true, 0xFFFFFFFFu, false);
        control->setEditMode(false);
        return control;
    }
    // At x = 10 the control covers 10..36 by 100..112, so the press at (15, 105) used throughout
    // lands inside it, while one at x = 100 stays clear. A null `parameter` leaves the "DragData"
    // port unconnected, so the control has no block to drag.
    QZ_View_Draggable* draggable(float x, const char* type, const char* parameter)
    {
        auto* d = add(new QZ_View_Draggable(&viewMan, QZ_Rect{x, 100, 26, 12}));
        d->setProperty("DragDrop Type", 0, type);
        if (parameter)
            d->connectParameter("DragData", "Data", parameter, nullptr);
        return d;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_DraggableSuite)

struct TypeRow
{
    const char* targetType;
    // Whether the block of the source is expected to arrive in the target.
    bool copied;
};
const TypeRow kTypeRows[] = {{"preset paths", true}, {"text", false}, {"unknown", false}};
// Boost prints the sample of a data-driven case in its messages, so the row type needs a stream
// operator.
std::ostream& operator<<(std::ostream& out, const TypeRow& row)
{
    return out << row.targetType;
}

BOOST_DATA_TEST_CASE(drag_copiesTheBlockOnlyOntoTheSameType, boost::unit_test::data::make(kTypeRows), row)
{
    DragEditor editor;
    const int from = editor.fake.addBlock("From");
    const int to = editor.fake.addBlock("To");
    editor.fake.fill(from, "/presets/Bass.zqp");
    QZ_View_Draggable* source = editor.draggable(10, "preset paths", "From");
    QZ_View_Draggable* target = editor.draggable(100, row.targetType, "To");
    // Type names become numbers: 1 here, while the cases further down use 2 for "midi file" and 3
    // for "text".
    BOOST_TEST(source->getDragType() == 1);
    editor.viewMan.target = target;
    BOOST_TEST(source->mouseDown(QZ_Point{15, 105}, 0));
    BOOST_TEST(editor.viewMan.drags == 1);
    // "To" starts as zeros and "From" holds a path, so equal blocks mean a copy took place and
    // unequal ones that nothing arrived.
    BOOST_TEST((editor.fake.bytes(to) == editor.fake.bytes(from)) == row.copied);
    // Every drop ends the drag.
    BOOST_TEST(!QZ_View_Draggable::getDragSource());
}

// Type and data would both be acceptable here, so being its own source is what stops the drop. The
// check counts writes because copying a block onto itself would leave the same bytes.
BOOST_AUTO_TEST_CASE(dropOntoTheSource_changesNothing)
{
    DragEditor editor;
    const int from = editor.fake.addBlock("From");
    editor.fake.fill(from, "abc");
    QZ_View_Draggable* source = editor.draggable(10, "text", "From");
    editor.viewMan.target = source;
    source->mouseDown(QZ_Point{15, 105}, 0);
    BOOST_TEST(editor.fake.blockSets == 0);
    BOOST_TEST(!QZ_View_Draggable::getDragSource());
}

// The bytes after a short drop are zero: nothing of the heap reaches the parameter.
BOOST_AUTO_TEST_CASE(shortDrop_fillsTheFirstBytesAndZeroesTheRest)
{
    DragEditor editor;
    const int to = editor.fake.addBlock("To");
    // Filled with 'x' so that a byte the drop failed to overwrite would show.
    editor.fake.fill(to, std::string(kCapacity, 'x'));
    QZ_View_Draggable* target = editor.draggable(100, "text", "To");
    const char dropped[] = {'h', 'i', '!'};
    // The first 3 is the drag type for "text", the second the length in bytes. No drag was begun,
    // so this drop has no draggable as its source.
    target->drop(QZ_Point{}, 0, 3, 3, dropped);
    BOOST_TEST(editor.fake.bytes(to) == std::string("hi!") + std::string(kCapacity - 3, '\0'));
    // A longer drop is cut to the block.
    const std::string longer(200, 'y');
    // Of the 200 bytes the first 64 are kept.
    target->drop(QZ_Point{}, 0, 3, static_cast<int>(longer.size()), longer.data());
    BOOST_TEST(editor.fake.bytes(to) == std::string(kCapacity, 'y'));
    // A negative length writes nothing of the data.
    target->drop(QZ_Point{}, 0, 3, -5, longer.data());
    // The block is still written: the 'y' bytes of the previous drop have become zeros.
    BOOST_TEST(editor.fake.bytes(to) == std::string(kCapacity, '\0'));
}

BOOST_AUTO_TEST_CASE(commands_offerEachValueAndResetAfterAHundredMilliseconds)
{
    DragEditor editor;
    // Value 0 is the resting state "none" and is not offered, so the range 0..3 gives three menu
    // items.
    const int commands = editor.fake.addParameter("Data", "Cmd", 0, k_integer, 0, 3);
    editor.fake.valueNames[commands] = {"none", "init", "random", "mirror"};
    QZ_View_Draggable* d = editor.draggable(10, "text", nullptr);
    d->connectParameter("Commands", "Data", "Cmd", nullptr);
    // Button 2 opens the command menu, while button 0 would try to start a drag.
    d->mouseDown(QZ_Point{15, 105}, 2);
    BOOST_REQUIRE(editor.viewMan.getMenuItemCount() == 3);
    std::vector<std::string> texts;
    for (int i = 1; i <= 3; ++i)
        texts.push_back(editor.viewMan.getMenuItem(i)->text);
    BOOST_TEST(texts == (std::vector<std::string>{"init", "random", "mirror"}), boost::test_tools::per_element());
    QZ_MenuItem chosen = *editor.viewMan.getMenuItem(2);
    // The upper half of the value is 100 plus the command and the lower half is 5. Item 2 stands
    // for command 2, hence 102.
    BOOST_TEST(chosen.value == ((102 << 16) | 5));
    QZ_Point p{15, 105};
    BOOST_TEST(d->handleMenuCommand(&p, 0, 2, &chosen));
    BOOST_TEST(editor.fake.value(commands) == 2.0f);
    // The reset is done by timer() when enough time has passed. At 99 ms the command still stands,
    // and the one further millisecond makes it fall due.
    editor.clock.advance(99);
    d->timer();
    BOOST_TEST(editor.fake.value(commands) == 2.0f);
    editor.clock.advance(1);
    d->timer();
    BOOST_TEST(editor.fake.value(commands) == 0.0f);
    BOOST_TEST(d->getPendingResets() == 0u);
}

// Values up to 63 have names of up to 31 characters; the value 63 has its own slot.
BOOST_AUTO_TEST_CASE(commands_keepSixtyThreeNamesOfThirtyOneCharacters)
{
    DragEditor editor;
    // The range goes well beyond the 63 commands a draggable keeps, so both limits show: the
    // number of names and their length.
    const int commands = editor.fake.addParameter("Data", "Cmd", 0, k_integer, 0, 100);
    std::vector<std::string> names;
    for (int v = 0; v <= 100; ++v)
        names.push_back("command number " + std::to_string(v) + std::string(40, '.'));
    editor.fake.valueNames[commands] = names;
    QZ_View_Draggable* d = editor.draggable(10, "text", nullptr);
    d->connectParameter("Commands", "Data", "Cmd", nullptr);
    d->mouseDown(QZ_Point{15, 105}, 2);
    BOOST_TEST(editor.viewMan.getMenuItemCount() == 63);
    // "command number 63" has 17 characters and 40 dots follow, so the full name of 57 is cut to
    // 31.
    BOOST_TEST(std::string(d->getCommandName(63)) == names[63].substr(0, 31));
    BOOST_TEST(std::string(d->getCommandName(1)) == names[1].substr(0, 31));
    // Past the last slot there is no name, and value 0 has none either, as it is no command.
    BOOST_TEST(!d->getCommandName(64));
    BOOST_TEST(!d->getCommandName(0));
}

BOOST_AUTO_TEST_CASE(destroyedDraggable_dropsItsPendingResets)
{
    DragEditor editor;
    const int commands = editor.fake.addParameter("Data", "Cmd", 0, k_integer, 0, 3);
    QZ_View_Draggable* d = editor.draggable(10, "text", nullptr);
    d->connectParameter("Commands", "Data", "Cmd", nullptr);
    // Built by hand instead of taken from a menu: 101 in the upper half selects command 1.
    QZ_MenuItem chosen{"1", 0, (101 << 16) | 5, nullptr, 0};
    QZ_Point p{15, 105};
    d->handleMenuCommand(&p, 0, 1, &chosen);
    // The control is taken out of its parent before it is deleted, so the parent keeps no pointer
    // to it.
    d->unlink();
    delete d;
    editor.clock.advance(200);
    // The command stays at 1 although 200 ms have passed, because the reset went away with its
    // control.
    BOOST_TEST(editor.fake.value(commands) == 1.0f);
}

BOOST_AUTO_TEST_CASE(clickThrough_passesAWholeClickToTheControlBeneath)
{
    DragEditor editor;
    // Added before the draggable, so it lies underneath. Its area 0..60 by 90..130 contains the
    // point that is clicked.
    auto* beneath = editor.add(new Beneath(&editor.viewMan, QZ_Rect{0, 90, 60, 40}));
    QZ_View_Draggable* d = editor.draggable(10, "text", nullptr);
    // Without a block there is nothing to drag, and with clickThrough still off the press goes no
    // further.
    BOOST_TEST(!d->mouseDown(QZ_Point{15, 105}, 0));
    BOOST_TEST(beneath->presses == 0);
    d->setProperty("clickThrough", 0, "YES");
    BOOST_TEST(d->isClickThrough());
    BOOST_TEST(!d->mouseDown(QZ_Point{15, 105}, 0));
    BOOST_TEST(beneath->presses == 1);
    // Press and release both arrive within the one mouseDown call, so the control beneath is not
    // left held down.
    BOOST_TEST(beneath->releases == 1);
    d->mouseDoubleClick(QZ_Point{15, 105}, 0);
    BOOST_TEST(beneath->doubleClicks == 1);
    // A control that goes away is no longer the one beneath.
    beneath->setDisposed(true, false);
    beneath->unlink();
    delete beneath;
    // A release after the deletion must not reach the freed control through a remembered pointer.
    d->mouseUp(QZ_Point{15, 105});
}

BOOST_AUTO_TEST_CASE(hover_followsTheOfferedTypeAndOutlinesTheControl)
{
    DragEditor editor;
    editor.viewMan.addColour(new QZ_Colour(&editor.viewMan, "Outline", 0xFF0000FFu));
    QZ_View_Draggable* d = editor.draggable(10, "midi file", nullptr);
    d->setColourByName(editor.viewMan.getColour("Outline"), "HoverOutline");
    // Type 3 does not match "midi file", so the offer is refused with 0 and the hover state stays
    // off.
    BOOST_TEST(d->dragOver(QZ_Point{15, 105}, 0, 3) == 0);
    BOOST_TEST(!d->isHovering());
    BOOST_TEST(d->dragOver(QZ_Point{15, 105}, 0, 2) == 1);
    RecordingContext context;
    d->draw(&context);
    // The bounds 10, 100, 26, 12 are inset by half a pixel, so a line of width 1 stays within
    // them: 10.5, 100.5, 25, 11.
    BOOST_TEST(context.linesStartingWith("strokeRect 10.5 100.5 25 11 w1").size() == 1u);
    d->dragLeave();
    BOOST_TEST(!d->isHovering());
}

BOOST_AUTO_TEST_CASE(skinLines_nameTheDragTypeAndClickThrough)
{
    DragEditor editor;
    QZ_View_Draggable* d = editor.draggable(10, "midi file", nullptr);
    d->setProperty("clickThrough", 0, "YES");
    const std::string text = ControlsTest::written([&](std::FILE* f) { d->writeProperties(f); });
    BOOST_TEST(text.find("name='DragDrop Type' id='0' value='midi file'") != std::string::npos);
    BOOST_TEST(text.find("name='clickThrough' id='0' value='YES'") != std::string::npos);
    // An unknown name is not an error; it leaves the draggable with type 0.
    d->setProperty("DragDrop Type", 0, "no such type");
    BOOST_TEST(d->getDragType() == 0);
}

BOOST_AUTO_TEST_SUITE_END()
