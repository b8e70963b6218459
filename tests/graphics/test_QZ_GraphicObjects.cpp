// Graphics objects: skin lines written and read, film strip order, frame choice, rotation and
// LED strips, and the image graphic's loading passes.
#include "QZ_MultiFrameGraphic.h"
#include "QZ_PngGraphic.h"
#include "QZ_PropertyDescriptor.h"
#include "TestSupport.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One recorded drawState call. The same type holds the expected calls of the frame table, whose
// rows fill it by position, so the field order matters.
struct DrawCall
{
    std::string frame;
    float value;
    float angle;
    float alpha;
};

// Shared by every RecordingGraphic and kept from one test to the next, in drawing order. A test
// has to clear it just before the draw it wants to look at.
std::vector<DrawCall> calls;

// A frame that records how it is drawn.
struct RecordingGraphic : QZ_Graphic
{
    // The name given here is what later identifies the frame in the recorded calls.
    explicit RecordingGraphic(const char* text) : QZ_Graphic(nullptr, 0) { setName(text); }
    void drawState(QZ_Context*, const QZ_Rect&, float value, float angle, float alphaValue, QZ_Colour*,
                   QZ_Colour*) override
    {
        // The context, rectangle and colours are ignored, which is why the tests can draw with a
        // null context.
        calls.push_back({name, value, angle, alphaValue});
    }
};

// A graphic with one property of each kind.
struct PropertyGraphic : RecordingGraphic
{
    // The row number is the stored value: mode 1 is written as 'hard', and 'hard' is read back as
    // 1.
    static constexpr char kModes[3][32] = {"soft", "hard", ""};
    // The numbers, the mode and the flag start at the defaults named in getProperties, so a fresh
    // object has nothing to write for them. Changing a value in one place only breaks the test of
    // the defaults.
    float size = 1.0f;
    float fine = 0.5f;
    std::int32_t count = 3;
    std::int32_t mode = 0;
    char label[16] = "knob";
    bool lit = true;

    PropertyGraphic() : RecordingGraphic("shape") {}
    const char* getType() const override { return "test"; }
    int getProperties(QZ_PropertyDescriptor* d) override
    {
        // Each descriptor points straight at a field of this object, so reading a property changes
        // the field itself and the descriptors must not outlive the object. The returned count has
        // to match the entries filled in.
        d[0] = {QZ_PropertyDescriptor::kFloat, "size", nullptr, &size, 0, 10, 1.0f, 0.1f, 0};
        d[1] = {QZ_PropertyDescriptor::kFloat, "fine", nullptr, &fine, 0, 1, 0.5f, 0.001f, 0};
        // The default is deliberately fractional for an int property: 3.7 has to be truncated to 3
        // before it is compared with count, otherwise the untouched value would be written as
        // changed.
        d[2] = {QZ_PropertyDescriptor::kInt, "count", nullptr, &count, 0, 10, 3.7f, 1, 0};
        d[3] = {QZ_PropertyDescriptor::kInt, "mode", kModes, &mode, 0, 1, 0, 1, 0};
        d[4] = {QZ_PropertyDescriptor::kText, "label", nullptr, label, 0, 0, 0, 0, sizeof label};
        // For a text the last value is the size of the buffer, here 16 bytes, which bounds what
        // setProperty may copy into it.
        d[5] = {QZ_PropertyDescriptor::kBool, "lit", nullptr, &lit, 0, 1, 1, 1, 0};
        return 6;
    }
};

// Everything a graphic writes for message 32.
std::string skinOf(QZ_Graphic& graphic)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    graphic.receiveMessage(nullptr, 32, 0, stream);
    // With open_memstream the buffer and size are only valid after a flush or close, so the stream
    // is closed before the string is built. The buffer comes from malloc and belongs to the
    // caller, hence the free.
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Builds a film strip with frames f00, f01 and so on. The caller owns the strip; the frames are
// handed over to it as children. The name matters, because _rot and _LED in it switch on rotation
// and LED behaviour.
QZ_MultiFrameGraphic* strip(const char* stripName, int frames)
{
    auto* s = new QZ_MultiFrameGraphic(nullptr, 0);
    s->setName(stripName);
    for (int i = 0; i < frames; ++i)
    {
        char frameName[16];
        // Frames are kept in byte order of their names, so the zero padding keeps f02 before f10.
        // This holds for up to 100 frames; f100 would sort before f11.
        std::snprintf(frameName, sizeof frameName, "f%02d", i);
        s->addChild(new RecordingGraphic(frameName));
    }
    return s;
}

// An image graphic whose load only counts.
struct CountingPng : QZ_PngGraphic
{
    // Counts each call, even when the image is already loaded, so a second load of the same image
    // would be noticed.
    int loads = 0;
    bool loaded = false;
    explicit CountingPng(const char* file) : QZ_PngGraphic(nullptr, file, 0) {}
    bool isLoaded() const override { return loaded; }
    // Both ways of loading end in loadNow, so the count doesn't depend on which one the base class
    // takes.
    bool loadIfNeeded() override { return loadNow(); }
    bool loadNow() override
    {
        ++loads;
        loaded = true;
        return true;
    }
    void drawState(QZ_Context*, const QZ_Rect&, float, float, float, QZ_Colour*, QZ_Colour*) override {}
};
} // namespace

BOOST_AUTO_TEST_SUITE(graphics_objects)

BOOST_AUTO_TEST_CASE(a_used_film_strip_writes_its_graphic_lines)
{
    std::unique_ptr<QZ_MultiFrameGraphic> knob(strip("knob", 2));
    BOOST_TEST(skinOf(*knob).empty()); // nobody asked for it
    knob->load(1.0f);
    // The whole text is compared, so the order of the lines, the blank line in front and the
    // absence of any lines for the two frames are all part of the expectation. The size is the
    // default 256, as the frames never set their own.
    BOOST_TEST(skinOf(*knob) == "\n\nGRAPHIC name='knob' path='0' type='multi'"
                                "\nGR_PROPERTY graphic='knob' name='width' id='0' value='256.00'"
                                "\nGR_PROPERTY graphic='knob' name='height' id='0' value='256.00'"
                                "\nGR_PROPERTY graphic='knob' name='scalable' id='0' value='yes'");
}

BOOST_AUTO_TEST_CASE(properties_are_written_only_where_they_differ_from_their_defaults)
{
    TraceCapture trace;
    PropertyGraphic g;
    // A scalable that is off must appear as 'no' even though the other properties are still at
    // their defaults. Unlike the film strip above, this graphic is expected to write its lines
    // without having been loaded.
    g.setScalable(false);
    const std::string defaults = skinOf(g);
    BOOST_TEST(defaults.find("value='no'") != std::string::npos);
    BOOST_TEST(defaults.find("name='size'") == std::string::npos);
    BOOST_TEST(defaults.find("name='count'") == std::string::npos); // 3 is the default 3.7 truncated
    BOOST_TEST(defaults.find("name='label' id='0' value='knob'") != std::string::npos); // texts always
    BOOST_TEST(defaults.find("name='lit'") == std::string::npos);
    BOOST_TEST(trace.contains("0 shape Property size"));
    g.size = 2.5f;
    g.fine = 0.25f;
    g.count = 7;
    g.mode = 1;
    g.lit = false;
    const std::string changed = skinOf(g);
    // Both are float properties, yet size is expected with two decimals and fine with five.
    BOOST_TEST(changed.find("name='size' id='0' value='2.50'") != std::string::npos);
    BOOST_TEST(changed.find("name='fine' id='0' value='0.25000'") != std::string::npos);
    BOOST_TEST(changed.find("name='count' id='0' value='7'") != std::string::npos);
    BOOST_TEST(changed.find("name='mode' id='0' value='hard'") != std::string::npos);
    // Bool properties are written in upper case, while the built-in scalable uses lower case. The
    // reading side makes the same difference.
    BOOST_TEST(changed.find("name='lit' id='0' value='NO'") != std::string::npos);
}

struct PropertyCase
{
    const char* name;
    const char* value;
    float width;
    bool scalable;
};

// A negative or unreadable width leaves the default 256 in place. For scalable only the exact
// "yes" counts: "YES" turns off a flag that starts out on. The height row checks that the width
// isn't touched by it.
const PropertyCase kSizeCases[] = {
    {"width", "120.5", 120.5f, true},
    {"width", "-5", 256.0f, true},
    {"width", "junk", 256.0f, true},
    {"height", "40", 256.0f, true},
    {"scalable", "yes", 256.0f, true},
    {"scalable", "YES", 256.0f, false},
    {"scalable", "no", 256.0f, false},
};

std::ostream& operator<<(std::ostream& os, const PropertyCase& c)
{
    return os << c.name << "=" << c.value;
}

BOOST_DATA_TEST_CASE(size_and_scalable_properties, boost::unit_test::data::make(kSizeCases), c)
{
    RecordingGraphic g("g");
    g.setProperty(c.name, 0, c.value);
    // Both values are checked for every row, so a property that spills over into the other one is
    // caught too.
    BOOST_TEST(g.getWidth() == c.width);
    BOOST_TEST(g.isScalable() == c.scalable);
}

BOOST_AUTO_TEST_CASE(descriptor_properties_are_read_back)
{
    PropertyGraphic g;
    g.setProperty("size", 0, "4.25");
    g.setProperty("count", 0, "9");
    g.setProperty("mode", 0, "hard");
    g.setProperty("label", 0, "a label longer than its field");
    // The flag starts out true, so the lower case word doesn't just get ignored: it switches the
    // flag off.
    g.setProperty("lit", 0, "yes"); // bool properties want upper case
    BOOST_TEST(g.size == 4.25f);
    BOOST_TEST(g.count == 9);
    BOOST_TEST(g.mode == 1);
    // The 16 byte field keeps 15 characters and the terminator, so the text is cut just after the
    // blank that follows "longer".
    BOOST_TEST(std::string(g.label) == "a label longer ");
    BOOST_TEST(!g.lit);
    // The mode is 1 at this point, so the 0 afterwards shows a reset to the default and not merely
    // an unchanged value.
    g.setProperty("mode", 0, "unknown");
    BOOST_TEST(g.mode == 0); // out of range: the default
    g.setProperty("lit", 0, "YES");
    BOOST_TEST(g.lit);
}

BOOST_AUTO_TEST_CASE(graphics_take_only_graphics_as_children)
{
    TraceCapture trace;
    RecordingGraphic parent("p");
    auto* tree = new QZ_Tree;
    parent.addChild(tree);
    BOOST_TEST(!parent.getFirstChild());
    BOOST_TEST(trace.contains("TROUBLE in QZ_Graphic::add!"));
    // The refused node was never taken over, so the test still owns it and has to delete it. The
    // accepted child below is left to its parent.
    delete tree;
    parent.addChild(new RecordingGraphic("c"));
    BOOST_TEST(parent.numChildren() == 1);
}

BOOST_AUTO_TEST_CASE(frames_are_kept_in_byte_order_of_names)
{
    QZ_MultiFrameGraphic s(nullptr, 0);
    for (const char* frameName : {"b", "a", "c", "B", "a"})
        s.addChild(new RecordingGraphic(frameName));
    BOOST_TEST(s.getNumFrames() == 5);
    std::string order;
    // The cast to QZ_GuiObject is valid because a graphic refuses any child that is not a graphic.
    for (QZ_Tree* node = s.getFirstChild(); node; node = node->getNext())
        order += static_cast<QZ_GuiObject*>(node)->getName();
    // Upper case letters come before lower case ones in byte order, and the two frames called "a"
    // are both kept. From "b", "a", "c", "B", "a" this gives B, a, a, b, c, which puts "c" at
    // index 4.
    BOOST_TEST(order == "Baabc");
    BOOST_TEST(s.getFrameIndex("c") == 4);
    BOOST_TEST(s.getFrameIndex("zz") == -1);
    char out[32];
    // Index 7 is past the end of five frames and is answered with the last one, whereas an unknown
    // name above gives -1.
    s.getFrameName(7, out);
    BOOST_TEST(std::string(out) == "c");
    QZ_MultiFrameGraphic empty(nullptr, 0);
    empty.getFrameName(0, out);
    BOOST_TEST(std::string(out).empty());
}

// The expected list also fixes the number of draw calls: one for a plain strip, two where
// neighbouring frames are blended.
struct FrameCase
{
    const char* stripName;
    int frames;
    float value;
    std::vector<DrawCall> expected;
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c)
{
    return os << c.stripName << " x" << c.frames << " @" << c.value;
}

// With 5 frames the value 0.6 falls on 0.6 * 4 = 2.4 and draws f02. With 10 frames over 270
// degrees, 0.5 falls on 4.5; frames lie 270 / 9 = 30 degrees apart, so f04 and f05 are turned 15
// degrees in opposite directions and the second is drawn at alpha 0.5. A single frame has no
// spacing to divide by and is drawn unturned.
const FrameCase kFrameCases[] = {
    {"plain", 5, 0.6f, {{"f02", 0.6f, 0.0f, 1.0f}}},
    {"plain", 5, 1.0f, {{"f04", 1.0f, 0.0f, 1.0f}}},
    {"plain", 5, 0.0f, {{"f00", 0.0f, 0.0f, 1.0f}}},
    {"knob_rot270", 10, 0.5f, {{"f04", 0.5f, -15.0f, 1.0f}, {"f05", 0.5f, 15.0f, 0.5f}}},
    // At the ends the rotating strip draws one frame untouched.
    {"knob_rot270", 10, 1.0f, {{"f09", 1.0f, 0.0f, 1.0f}}},
    {"knob_rot270", 1, 0.5f, {{"f00", 0.5f, 0.0f, 1.0f}}},
};

BOOST_DATA_TEST_CASE(film_strips_pick_and_blend_frames, boost::unit_test::data::make(kFrameCases), c)
{
    std::unique_ptr<QZ_MultiFrameGraphic> s(strip(c.stripName, c.frames));
    calls.clear();
    s->draw(nullptr, QZ_Rect{0, 0, 10, 10}, c.value);
    // The requirement ends the test on a wrong number of calls, because the loop below indexes the
    // expected list by the size of the recorded one.
    BOOST_TEST_REQUIRE(calls.size() == c.expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        BOOST_TEST(calls[i].frame == c.expected[i].frame);
        BOOST_TEST(calls[i].value == c.expected[i].value);
        // The tolerance is relative, so where 0 degrees is expected the angle must be exactly 0.
        BOOST_TEST(calls[i].angle == c.expected[i].angle, boost::test_tools::tolerance(1e-4f));
        BOOST_TEST(calls[i].alpha == c.expected[i].alpha, boost::test_tools::tolerance(1e-4f));
    }
}

BOOST_AUTO_TEST_CASE(names_set_the_rotation_span_and_the_led_flag)
{
    QZ_MultiFrameGraphic a(nullptr, 0);
    // The number after _rot is the span in degrees, and an _LED behind it still counts.
    a.setName("dial_rot300_LED");
    BOOST_TEST(a.getRotationSpan() == 300.0f);
    BOOST_TEST(a.isLedStrip());
    QZ_MultiFrameGraphic b(nullptr, 0);
    b.setName("_LED_rot90"); // "_LED" before "_rot" does not count
    BOOST_TEST(b.getRotationSpan() == 90.0f);
    BOOST_TEST(!b.isLedStrip());
    QZ_MultiFrameGraphic c(nullptr, 0);
    c.setName("lamp_LED");
    BOOST_TEST(c.isLedStrip());
    BOOST_TEST(c.getRotationSpan() == 0.0f);
    QZ_MultiFrameGraphic d(nullptr, 0);
    // A span of 0 is the same as having no rotation, and the upper case _ROT behind it adds none.
    d.setName("x_rot0_ROT");
    BOOST_TEST(d.getRotationSpan() == 0.0f);
}

BOOST_AUTO_TEST_CASE(an_led_strip_takes_its_frame_from_the_position_and_alpha_from_the_value)
{
    std::unique_ptr<QZ_MultiFrameGraphic> s(strip("lamp_LED", 3));
    s->setFrame(1.0f);
    calls.clear();
    s->draw(nullptr, QZ_Rect{0, 0, 10, 10}, 0.8f);
    BOOST_TEST_REQUIRE(calls.size() == 1u);
    BOOST_TEST(calls[0].frame == "f02");
    BOOST_TEST(calls[0].alpha == 0.8f);
    // Position 0.25 over 3 frames falls on 0.25 * 2 = 0.5, half way between f00 and f01. The value
    // 0.8 becomes the alpha of the first, and the second gets 0.8 * 0.5 = 0.4.
    s->setFrame(0.25f);
    calls.clear();
    s->draw(nullptr, QZ_Rect{0, 0, 10, 10}, 0.8f);
    BOOST_TEST_REQUIRE(calls.size() == 2u);
    BOOST_TEST(calls[0].frame == "f00");
    // The value has already gone into the alpha, so the frame itself is drawn with the full value
    // 1.
    BOOST_TEST(calls[0].value == 1.0f);
    BOOST_TEST(calls[0].alpha == 0.8f);
    BOOST_TEST(calls[1].frame == "f01");
    BOOST_TEST(calls[1].alpha == 0.4f, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(an_led_strip_tells_the_controls_before_taking_the_position)
{
    struct Listener : QZ_Object
    {
        std::vector<int> types;
        void receiveMessage(QZ_Object*, int type, int, void*) override { types.push_back(type); }
    } listener;
    QZ_ObjectHost host(8);
    listener.setMessageMask(0x800);
    host.add(&listener);
    std::unique_ptr<QZ_MultiFrameGraphic> s(strip("lamp_LED", 2));
    s->setHost(&host);
    s->setFrame(0.5f);
    // The whole list is compared, so a second message or one of another type fails as well.
    BOOST_TEST(listener.types == std::vector<int>{47});
    BOOST_TEST(s->getLedPosition() == 0.5f);
    // Listener and strip are taken off the host by hand while all three still exist, before the
    // locals are destroyed in reverse order.
    host.remove(&listener);
    s->setHost(nullptr);
}

BOOST_AUTO_TEST_CASE(loading_a_film_strip_loads_its_frames_once_and_takes_the_first_frames_size)
{
    std::unique_ptr<QZ_MultiFrameGraphic> s(strip("anim", 3));
    // Only the first frame gets a size of its own, and it does so before the load, which is when
    // the strip takes over that size.
    static_cast<QZ_Graphic*>(s->getFirstChild())->setWidth(40.0f);
    static_cast<QZ_Graphic*>(s->getFirstChild())->setHeight(30.0f);
    s->load(1.0f);
    s->load(1.0f);
    // The strip counts both requests, while its frames are loaded with the first one only.
    BOOST_TEST(s->getLoadCount() == 2);
    BOOST_TEST(static_cast<QZ_Graphic*>(s->getFirstChild())->getLoadCount() == 1);
    BOOST_TEST(s->getWidth() == 40.0f);
    BOOST_TEST(s->getHeight() == 30.0f);
}

BOOST_AUTO_TEST_CASE(png_graphics_name_themselves_after_short_files)
{
    // The counter runs on over all graphics created in the program, so the test can only use it
    // relative to this start. The short name is the first graphic after it and the long one the
    // second, hence before + 2.
    const int before = QZ_Graphic::getGraphicsCounter();
    CountingPng shortName("abc.png");
    BOOST_TEST(std::string(shortName.getName()) == "abc");
    CountingPng longName("a_file_name_with_more_than_thirty_chars.png");
    BOOST_TEST(std::string(longName.getName()) == "png " + std::to_string(before + 2));
    BOOST_TEST(longName.getKind() == 1);
    BOOST_TEST(std::string(longName.getType()) == "png");
    BOOST_TEST(longName.findByFileName("a_file_name_with_more_than_thirty_chars.png") == &longName);
    BOOST_TEST(!shortName.findByFileName("nothing.png"));
}

BOOST_AUTO_TEST_CASE(a_png_file_name_of_255_characters_fails_the_assertion)
{
    // The comparison in the assertion is strict, so the longest accepted name is one character
    // shorter than this. The failure has to arrive as a thrown text that quotes the condition.
    const std::string tooLong(255, 'x');
    const std::string text = TestSupport::thrownText([&] { CountingPng g(tooLong.c_str()); });
    BOOST_TEST(text.find("strlen(pngFileName) < sizeof(fileName) - 1") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(a_loading_pass_loads_at_most_ten_requested_images)
{
    std::vector<std::unique_ptr<CountingPng>> images;
    for (int i = 0; i < 14; ++i)
        images.push_back(std::make_unique<CountingPng>("img.png"));
    // Calling load only marks an image as wanted. The loading itself happens in the pass of
    // message 99, which is why the loads counted below add up to 10 and not to more.
    for (int i = 0; i < 12; ++i)
        images[i]->load(1.0f); // the last two nobody asked for
    // One counter is passed to all images of a pass. Each image that loads raises it, and at 10
    // the rest hold back.
    std::int32_t counter = 0;
    for (auto& image : images)
        image->receiveMessage(nullptr, 99, 0, &counter);
    BOOST_TEST(counter == 10);
    int loaded = 0;
    for (auto& image : images)
        loaded += image->loads;
    BOOST_TEST(loaded == 10);
    // Setting the counter back starts a new pass. Of the 12 wanted images 10 are already loaded,
    // so just 2 are left, and the last two of the 14 stay unloaded.
    counter = 0;
    for (auto& image : images)
        image->receiveMessage(nullptr, 99, 0, &counter);
    BOOST_TEST(counter == 2);
    BOOST_TEST(!images[13]->isLoaded());
}

BOOST_AUTO_TEST_CASE(image_graphics_write_no_skin_lines)
{
    CountingPng g("abc.png");
    BOOST_TEST(skinOf(g).empty());
    // Being loaded makes a film strip write its lines, but must not do so for an image.
    g.load(1.0f);
    BOOST_TEST(skinOf(g).empty());
}

BOOST_AUTO_TEST_SUITE_END()
