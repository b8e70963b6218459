// The data graph: which source it draws, the spectrum's frequency mapping and marks, level
// curves and their split, the point cloud, the graph-mode menu and preference, and blocks
// from the core that do not fit its tables.
#include "BlockViewInterface.h"
#include "EditorHarness.h"
#include "QZ_Context.h"
#include "QZ_PreferenceItem.h"
#include "QZ_View_DataGraph.h"
#include "RecordingContext.h"
#include "TestFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// A zero-filled byte buffer that stands in for a block the core hands to the view. The put calls
// return the block so they can be chained. They copy raw bytes, so an offset need not be aligned,
// but nothing checks it: at + 4 must not exceed the size.
struct Block
{
    std::vector<std::uint8_t> bytes;
    explicit Block(std::size_t size) : bytes(size, 0) {}
    Block& putInt(std::size_t at, std::int32_t v)
    {
        std::memcpy(bytes.data() + at, &v, 4);
        return *this;
    }
    Block& putFloat(std::size_t at, float v)
    {
        std::memcpy(bytes.data() + at, &v, 4);
        return *this;
    }
};

// A spectrum block: transform size, rate, and every bin at one magnitude (in 2048ths).
Block spectrum(float rate, int size = 2048, float magnitude = 2048.0f)
{
    // The header takes 8 bytes and bin k sits at 8 + 4 * k, so bin 1023 starts at byte 4100. The
    // loop fills those 1024 bins and the rest of the 8200 bytes stays zero.
    Block b(8200);
    b.putInt(0, size).putFloat(4, rate);
    for (int k = 0; k < 1024; ++k)
        b.putFloat(8 + 4 * std::size_t(k), magnitude);
    return b;
}

// One parameter to create in module "DG" and the port it is wired to. An empty port name still
// creates the parameter, so a test can connect it later by hand.
struct Connection
{
    const char* port;
    const char* shortName;
    int type;
    // Has two meanings: for a type whose low byte is k_complex it is the block size in bytes,
    // otherwise it is the upper end of the parameter's range.
    float maxValue;
};

// One data graph "G" at (10, 10), w x h, with the ports given connected to blocks or values.
struct GraphEditor : EditorTest::EditorHarness
{
    GraphEditor(const std::vector<Connection>& connections, int w = 128, int h = 128)
    {
        // The core must be the provider before open() runs, because the skin's PARAMETER lines
        // refer to parameters that live in it.
        useProvider(&core);
        std::string skin = "CONTROL type='DataGraph' name='G' bounds='10 10 " + std::to_string(w) + " " +
                           std::to_string(h) + "'\n";
        for (const Connection& c : connections)
        {
            // Just the low byte decides between block and value, so complex types with further
            // bits set above it still get a block.
            const int index = (c.type & 0xFF) == k_complex
                                  ? core.addBlockParameter("DG", c.shortName, c.type, static_cast<int>(c.maxValue))
                                  : core.addParameter("DG", c.shortName, 0.0f, c.type, 0.0f, c.maxValue);
            core.parameters[std::size_t(index)].curve = 0.5f;
            // A parameter without a port stays unconnected.
            if (*c.port)
                skin += "PARAMETER control='G' port='" + std::string(c.port) + "' module='DG' parameter='" +
                        c.shortName + "'\n";
        }
        open(skin);
        graph = find<QZ_View_DataGraph>("G");
    }
    // The editor closes while the core it talks to still exists.
    ~GraphEditor() { close(); }
    // Returns a reference to the core's own storage, so a change is there for the next render. The
    // lookup result is not checked, so shortName must be one that was passed to the constructor.
    std::vector<unsigned char>& block(const char* shortName)
    {
        return core.block(core.findParameter("DG", shortName)->ParamID);
    }
    // Replaces content and length together, so the stored block takes the size of b even if the
    // parameter was declared with another one.
    void setBlock(const char* shortName, const Block& b) { block(shortName).assign(b.bytes.begin(), b.bytes.end()); }

    BlockViewInterface core;
    QZ_View_DataGraph* graph = nullptr;
};

// 8200 bytes is the size spectrum() builds. A spectrum parameter declared with 4096 bytes is
// refused when it is connected, as a test below shows.
const Connection kSpectrum{"Plain Spectrum", "Spec", k_complex, 8200.0f};
const Connection kScope{"Oscilloscope", "Scope", k_complexLevels, 512.0f};
const Connection kMeter{"Meter Value", "Meter", k_meter, 40.0f};
} // namespace

BOOST_AUTO_TEST_SUITE(DataGraphSuite)

BOOST_AUTO_TEST_CASE(theTypeIsRegistered_withItsPortsInOrder)
{
    GraphEditor editor({});
    BOOST_TEST_REQUIRE(editor.graph);
    BOOST_TEST(editor.graph->getBounds().w == 128.0f);
    // The position in this list is the port index. Other tests rely on it: they connect the
    // oscilloscope as port 1 and look up the spectrum as port 3.
    const char* names[7] = {"DataGraph Value", "Oscilloscope", "DoUpdate", "Plain Spectrum", "Blur", "Meter Value",
                            "Points"};
    const int kinds[7] = {0x104, 0x104, k_meter, k_complex, k_float, k_meter, 0x704};
    BOOST_TEST_REQUIRE(editor.graph->getNumPorts() == 7);
    for (int i = 0; i < 7; ++i)
    {
        BOOST_TEST(std::string(editor.graph->getPortDefinition(i)->name) == names[i]);
        BOOST_TEST(editor.graph->getPortDefinition(i)->allowedTypes[0] == kinds[i]);
    }
    // A control made this way belongs to the test, which has to delete it. The rfind at position 0
    // is a prefix check: the name is the type name, a space and some further text.
    QZ_ViewControl* made = editor.viewMan->createControl("DataGraph", nullptr);
    BOOST_TEST_REQUIRE(made);
    BOOST_TEST(made->getBounds().h == 128.0f);
    BOOST_TEST(std::string(made->getName()).rfind("DataGraph ", 0) == 0);
    delete made;
}

BOOST_AUTO_TEST_CASE(onlyPoints_drawsSinglePixels_andAShortDiagonal)
{
    GraphEditor editor({{"Points", "Pts", 0x704, 24.0f}});
    // Three pairs in 24 bytes: the centre, a corner value and one outside the range.
    editor.setBlock("Pts", Block(24).putFloat(0, 0.0f).putFloat(4, 0.0f).putFloat(8, 50.0f).putFloat(12, -50.0f)
                               .putFloat(16, 100.0f).putFloat(20, 0.0f));
    // Called without an object, so the mode is shared by all graphs and outlives this editor.
    // Tests that depend on a mode set it themselves.
    QZ_View_DataGraph::setGraphMode(1);
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getSource() == 3);
    BOOST_TEST(!editor.graph->arePointsLines());
    // The third pair has x = 100 and is dropped, which leaves two of the three.
    BOOST_TEST_REQUIRE(editor.graph->getPointCount() == 2);
    QZ_Context* image = editor.graph->getImage();
    BOOST_TEST_REQUIRE(image);
    // Both axes fit 64 + 0.64 * value on a 128-pixel image: 0 lands on 64, 50 on 96 and -50 on 32.
    // A negative y therefore goes up, and 100 would be column 128, just outside the image.
    const QZ_Pixel centre = image->getPixel(64, 64);
    BOOST_TEST(int(centre.r) == 100);
    BOOST_TEST(int(centre.g) == 255);
    BOOST_TEST(int(centre.b) == 100);
    BOOST_TEST(int(centre.a) == 255);
    const QZ_Pixel corner = image->getPixel(96, 32);
    BOOST_TEST(int(corner.g) == 255);
    // The diagonal from the top-left corner, drawn while "DataGraph Value" is unconnected.
    BOOST_TEST(int(image->getPixel(25, 25).a) > 0);
    BOOST_TEST(int(image->getPixel(100, 25).a) == 0);
}

// The points block's size is in bytes: 16 bytes hold two pairs, not eight.
BOOST_AUTO_TEST_CASE(thePointsBlock_isReadByItsByteSize)
{
    GraphEditor editor({{"Points", "Pts", 0x704, 16.0f}});
    // All bytes are zero, so both pairs are (0, 0). Equal points are not merged, and the count
    // stays 2.
    editor.setBlock("Pts", Block(16));
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getPointCount() == 2);
}

BOOST_AUTO_TEST_CASE(theOscilloscope_comesFirst_andMapsBytesThroughTheYTable)
{
    GraphEditor editor({kScope, kSpectrum});
    Block trace(512);
    // Two neighbouring positions share a byte value, so the trace climbs from 0 at the start to
    // 255 at position 511.
    for (int k = 0; k < 512; ++k)
        trace.bytes[std::size_t(k)] = std::uint8_t(k / 2);
    editor.setBlock("Scope", trace);
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getSource() == 0);
    BOOST_TEST_REQUIRE(editor.graph->getPointCount() == 512);
    const QZ_Point* p = editor.graph->getPoints();
    // The 512 points are spread from x = 2 to x = 126, which leaves 2 pixels free on either side
    // of the 128-pixel width. Byte 0 lies at the bottom, y = 128, and byte 255 at the top, y = 0.
    BOOST_TEST(p[0].x == 2.0f);
    BOOST_TEST(p[0].y == 128.0f);
    BOOST_TEST(p[511].x == 126.0f);
    BOOST_TEST(p[511].y == editor.graph->getYTable(255));
    BOOST_TEST(editor.graph->getYTable(255) == 0.0f);
}

BOOST_AUTO_TEST_CASE(theSourceOnlyAdvances_soAPortConnectedLaterIsNotUsed)
{
    GraphEditor editor({kSpectrum, {"", "Scope", k_complexLevels, 512.0f}});
    editor.setBlock("Spec", spectrum(44100.0f));
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getSource() == 1);
    const int scope = editor.core.findParameter("DG", "Scope")->ParamID;
    // Port 1 is the oscilloscope, which would win as source 0 had it been connected before the
    // first render. That render has already moved on to source 1, and the search does not go back.
    editor.graph->connectParameterPort(1, &editor.core.parameters[std::size_t(scope)]);
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getSource() == 1);
}

BOOST_AUTO_TEST_CASE(aSpectrumOfTheWrongSize_isRefused_andTheNextSourceIsUsed)
{
    // The capture has to exist before the editor, because the refusal is traced while the
    // constructor opens the skin.
    TraceCapture trace;
    GraphEditor editor({{"Plain Spectrum", "Spec", k_complex, 4096.0f}, {"Points", "Pts", 0x704, 8.0f}});
    BOOST_TEST(trace.contains("QZ_View_DataGraph::connectParameterPort DataGraph Param 3 / Spec is wrong type"));
    BOOST_TEST(!editor.graph->getParamInfo(3));
    editor.graph->renderImage();
    // With port 3 left empty and no level curves connected, the search passes sources 0, 1 and 2
    // and stops at the points.
    BOOST_TEST(editor.graph->getSource() == 3);
}

BOOST_AUTO_TEST_CASE(theEndFrequency_onlyDecreases)
{
    GraphEditor editor({kSpectrum});
    editor.setBlock("Spec", spectrum(44100.0f));
    editor.graph->renderImage();
    // Half the sample rate, but at most 21000: 44100 gives 22050 and is cut to 21000, while 40000
    // gives 20000. At 48000 the limit would be 21000 again, yet the lower value from the previous
    // block stays.
    BOOST_TEST(editor.graph->getEndFrequency() == 21000.0f);
    editor.setBlock("Spec", spectrum(40000.0f));
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getEndFrequency() == 20000.0f);
    editor.setBlock("Spec", spectrum(48000.0f));
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getEndFrequency() == 20000.0f);
    // One point per column plus a closing one: 128 + 1.
    BOOST_TEST(editor.graph->getPointCount() == 129);
}

BOOST_DATA_TEST_CASE(aSampleRateOutOfBounds_isTraced_andGivesAFlatLevel,
                     bdata::make({0.0f, 10000.0f, 300000.0f, -5.0f, 1.0e12f}), rate)
{
    GraphEditor editor({kSpectrum});
    // The bins hold 0, which would read as -120. Finding the level of 0.5 in the columns, about
    // -3, shows that the bins were not used for this rate.
    editor.setBlock("Spec", spectrum(rate, 512, 0.0f));
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getEndFrequency() == 21000.0f);
    const float flat = QZ_View_DataGraph::levelOf(0.5f);
    for (int i = 0; i < 128; ++i)
        BOOST_TEST(std::fabs(editor.graph->getLevel(i) - flat) < 1e-4f);
}

BOOST_AUTO_TEST_CASE(theSampleRateWarning_isTracedOnceEveryHundredBuilds)
{
    GraphEditor editor({kSpectrum});
    editor.setBlock("Spec", spectrum(5000.0f));
    TraceCapture trace;
    // Any 200 consecutive builds contain exactly two hundredth ones, so the expected count does
    // not depend on where the counter stands when the loop starts.
    for (int i = 0; i < 200; ++i)
        editor.graph->renderImage();
    const std::string all = trace.text();
    const std::string line = "sample rate 5000 in spectrum out of bounds. Set to 44k1 default.";
    int count = 0;
    for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
        ++count;
    BOOST_TEST(count == 2);
}

// Transform sizes whose end bin lies past the last bin read the last bin; impossible bin
// ranges leave the frame empty with a trace.
BOOST_DATA_TEST_CASE(transformSizes_areBoundedByTheBinTable,
                     bdata::make({65536, 1 << 30, 2048, 100, 0, -2048}) ^ bdata::make({129, 0, 129, 129, 0, 0}), size,
                     points)
{
    TraceCapture trace;
    GraphEditor editor({kSpectrum});
    // Every bin is silent except the last, 1023, so a column that reads the last bin can be told
    // from the others by its level.
    Block b = spectrum(44100.0f, size, 0.0f);
    b.putFloat(8 + 4 * 1023, 2048.0f);
    editor.setBlock("Spec", b);
    editor.graph->renderImage();
    // At size 65536 a bin is about 0.67 Hz wide and 21000 Hz would be bin 31207, so the right end
    // reads bin 1023 instead. At 2048 the end bin is 975 and lies inside the table. At 1 << 30
    // even the first bin is out of range, and the frame stays empty.
    BOOST_TEST(editor.graph->getPointCount() == points);
    if (points == 0)
        BOOST_TEST(trace.contains("startBin"));
    else if (size > 2048)
        BOOST_TEST(std::fabs(editor.graph->getLevel(127) - QZ_View_DataGraph::levelOf(1.0f)) < 1e-4f);
}

BOOST_AUTO_TEST_CASE(theLevel_isAFastLog2InDecibels)
{
    BOOST_TEST(QZ_View_DataGraph::levelOf(0.0f) == -120.0f);
    // The floor is applied to the power, not to the result: by the formula 1.0e-11 would give
    // about -110, but it returns -120 just as zero does.
    BOOST_TEST(QZ_View_DataGraph::levelOf(1.0e-11f) == -120.0f);
    // The argument is a power, so the square root turns it into an amplitude: 4 becomes 2, whose
    // log2 is 1, giving about 6.04. The tolerance of 0.07 leaves room for the approximate
    // logarithm.
    for (float p : {1.0e-6f, 0.01f, 0.5f, 1.0f, 4.0f, 1000.0f})
        BOOST_TEST(std::fabs(QZ_View_DataGraph::levelOf(p) - 6.0377364f * std::log2(std::sqrt(p))) < 0.07f, p);
}

BOOST_AUTO_TEST_CASE(aSpectrum_isInterpolatedOverSparseBins_andTakesTheLoudestOfDenseOnes)
{
    GraphEditor editor({kSpectrum}, 200, 100);
    Block b = spectrum(44100.0f, 2048, 0.0f);
    // One loud bin high up, where columns span several bins; one at the low end.
    b.putFloat(8 + 4 * 700, 2048.0f);
    b.putFloat(8 + 4 * 3, 2048.0f);
    editor.setBlock("Spec", b);
    editor.graph->renderImage();
    BOOST_TEST_REQUIRE(editor.graph->getPointCount() == 201);
    // Starts below the -120 floor, so the first column already replaces it. Taking the maximum
    // over the right half finds the loud bin without knowing its column; an average over the bins
    // of that column would stay below levelOf(1.0f).
    float loudest = -200.0f;
    for (int i = 100; i < 200; ++i)
        loudest = std::max(loudest, editor.graph->getLevel(i));
    BOOST_TEST(std::fabs(loudest - QZ_View_DataGraph::levelOf(1.0f)) < 1e-4f);
    // Around bin 3 (about 65 Hz) the interpolated curve rises above the floor.
    BOOST_TEST(editor.graph->getLevel(5) > -100.0f);
}

struct MarkRow
{
    int width;
    // The width divided by 23, rounded down, and at most 31: 128 gives 5, 735 gives 31, and 740
    // would give 32 but is held at 31.
    int count;
};
// Boost.Test needs this to print the row of a data-driven case. The width is enough to tell the
// rows apart.
std::ostream& operator<<(std::ostream& os, const MarkRow& r)
{
    return os << r.width;
}
// Marks every 23 pixels; the table keeps room for the end marker on wide controls.
const MarkRow kMarkRows[] = {{23, 1}, {46, 2}, {128, 5}, {735, 31}, {740, 31}, {1200, 31}};

BOOST_DATA_TEST_CASE(frequencyMarks_everyTwentyThreePixels_withinTheTable, bdata::make(kMarkRows), row)
{
    GraphEditor editor({kSpectrum}, row.width, 100);
    editor.setBlock("Spec", spectrum(44100.0f));
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getMarkCount() == row.count);
    // The entry right after the last mark holds 100000 as end marker, so a full table of 31 marks
    // uses index 31 as well.
    BOOST_TEST(editor.graph->getMarkX(row.count) == 100000);
    BOOST_TEST(editor.graph->getMarkFrequency(0) > 0.0f);
    // Columns beyond the table are not computed.
    BOOST_TEST(editor.graph->getPointCount() == std::min(row.width, 1023) + 1);
}

BOOST_AUTO_TEST_CASE(theMarks_labelFrequenciesAndDecibels)
{
    GraphEditor editor({kSpectrum}, 300, 150);
    editor.setBlock("Spec", spectrum(44100.0f));
    QZ_Colour* marks = new QZ_Colour(editor.viewMan.get(), "dgMarks", 0xffffffffu);
    editor.viewMan->addColour(marks);
    // All colour slots are emptied and then just slot 4, the one for the marks, is filled again.
    for (int i = 0; i < editor.graph->getNumColours(); ++i)
        editor.graph->setColour(nullptr, i);
    editor.graph->setColour(marks, 4);
    editor.graph->renderImage();
    RecordingContext context;
    editor.graph->drawMarks(&context);
    // "drawText " is 9 characters long, so the label is what stands between position 9 and the
    // next space.
    const auto texts = context.linesStartingWith("drawText");
    std::vector<std::string> words;
    for (const std::string& line : texts)
        words.push_back(line.substr(9, line.find(' ', 9) - 9));
    // Range 48: +24 … -18; the ninth label is never drawn.
    const std::vector<std::string> decibels = {"+24", "+18", "+12", "+6", "0", "-6", "-12", "-18"};
    BOOST_TEST_REQUIRE(words.size() >= decibels.size());
    BOOST_TEST(std::vector<std::string>(words.end() - 8, words.end()) == decibels, boost::test_tools::per_element());
    // Frequencies: plain hertz below 1000, "%d.%dk" up to 20 kHz, nothing above.
    bool plain = false, kilo = false;
    // The last eight words are the decibel labels, so i + 8 < size leaves just the frequencies.
    // stoi stops at the first character that is not a digit, so "12.5k" is compared as 12.
    for (std::size_t i = 0; i + 8 < words.size(); ++i)
    {
        plain = plain || words[i].find('k') == std::string::npos;
        kilo = kilo || words[i].find('k') != std::string::npos;
        if (words[i].back() == 'k')
            BOOST_TEST(std::stoi(words[i]) < 20, words[i]);
    }
    BOOST_TEST(plain);
    BOOST_TEST(kilo);
    BOOST_TEST(editor.graph->getMarkFrequency(editor.graph->getMarkCount() - 1) < 20000.0f);
}

// --- level curves ------------------------------------------------------------------------------------

Block levels(std::int32_t curves, std::int32_t perCurve, std::size_t size, float v = 0.5f)
{
    // Two integers form the header, the number of curves and the levels per curve, and the levels
    // follow from byte 8. Two curves of 10 need 8 + 2 * 10 * 4 = 88 bytes. The size must be at
    // least 8, since putInt does not check it.
    Block b(size);
    b.putInt(0, curves).putInt(4, perCurve);
    for (std::size_t at = 8; at + 4 <= size; at += 4)
        b.putFloat(at, v);
    return b;
}

BOOST_AUTO_TEST_CASE(levelCurves_makeOnePointList_splitByTheMeterValue)
{
    GraphEditor editor({{"DataGraph Value", "Lvl", k_complexLevels, 88.0f}, kMeter});
    editor.setBlock("Lvl", levels(2, 10, 88, 1.0f));
    editor.core.value(editor.core.findParameter("DG", "Meter")->ParamID) = 0.0f;
    // The value was written into the core; the tick is what carries it over to the view.
    editor.tick(1);
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getSource() == 2);
    BOOST_TEST_REQUIRE(editor.graph->getPointCount() == 20);
    // Meter 0 dB in -24 … +24: half of each curve is in "Value".
    BOOST_TEST(editor.graph->getMeterValue() == 0.0f);
    // (0 + 24) / 48 of the 10 levels in a curve is 5.
    BOOST_TEST(editor.graph->getSplit() == 5);
    const QZ_Point* p = editor.graph->getPoints();
    // x runs from 0.5 to 127.5 within a curve and starts again at 0.5 with point 10, where the
    // second curve begins. Level 1 is the top of the image.
    BOOST_TEST(p[0].x == 0.5f);
    BOOST_TEST(p[0].y == 0.5f);
    BOOST_TEST(p[9].x == 127.5f);
    BOOST_TEST(p[10].x == 0.5f);
}

struct BadLevelRow
{
    std::int32_t curves, perCurve;
    std::size_t bytes;
    int points;
};
std::ostream& operator<<(std::ostream& os, const BadLevelRow& r)
{
    return os << r.curves << "x" << r.perCurve << " in " << r.bytes;
}
// The last rows aim at the size check. 4 x 100 levels need 1608 bytes but have 200. In 32-bit
// arithmetic 0x40000000 squared wraps to 0 and 0x7fffffff squared to 1, so a wrapped product would
// seem to fit into 64 bytes.
const BadLevelRow kBadLevelRows[] = {
    {1, 1, 12, 0},                 // one level per curve: no division by zero
    {1, 0, 8, 0},                  //
    {-3, 10, 128, 0},              //
    {4, 100, 200, 0},              // levels beyond the block
    {3, 1000, 12008, 1024},        // more points than the table holds
    {0x40000000, 0x40000000, 64, 0},
    {0x7fffffff, 0x7fffffff, 64, 0},
    {2, 3, 4, 0},                  // no room for the header
};

BOOST_DATA_TEST_CASE(levelBlocksThatDoNotFit_areBoundedOrRefused, bdata::make(kBadLevelRows), row)
{
    GraphEditor editor({{"DataGraph Value", "Lvl", k_complexLevels, float(row.bytes)}});
    // The buffer is made at least 8 bytes long so that both header writes stay inside it, and is
    // then cut to the row's size. In the 4-byte row just the curve count is left.
    Block b(std::max<std::size_t>(row.bytes, 8));
    b.putInt(0, row.curves).putInt(4, row.perCurve);
    b.bytes.resize(row.bytes);
    editor.setBlock("Lvl", b);
    editor.graph->renderImage();
    BOOST_TEST(editor.graph->getPointCount() == row.points);
    RecordingContext context;
    // Nothing recorded here is compared; the call makes sure that an empty or a capped list can
    // also be drawn.
    editor.graph->draw(&context);
}

BOOST_AUTO_TEST_CASE(theMeterValue_isLimited)
{
    GraphEditor editor({kMeter});
    const int meter = editor.core.findParameter("DG", "Meter")->ParamID;
    // Written straight into the core, past the parameter's own range. That range starts at 0, so
    // the -140 seen below is the view's limit and not the parameter's.
    editor.core.value(meter) = -500.0f;
    editor.tick(1);
    BOOST_TEST(editor.graph->getMeterValue() == -140.0f);
    editor.core.value(meter) = 90.0f;
    editor.tick(1);
    BOOST_TEST(editor.graph->getMeterValue() == 40.0f);
}

// --- modes --------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theModeMenu_offersFiveModesOnlyWithAnOscilloscope)
{
    {
        GraphEditor editor({kSpectrum});
        // The answer to the menu has to be set up before the press that opens it. Here no item is
        // picked, so the mode does not change.
        editor.chooseNothing();
        editor.press(50, 50, 2);
        editor.release(50, 50);
        const QZ_Platform::Menu* shown = editor.menus.lastShown();
        BOOST_TEST_REQUIRE(shown);
        BOOST_TEST(shown->entries().size() == 3u);
    }
    GraphEditor editor({kScope});
    editor.chooseMenu("fire");
    editor.press(50, 50, 2);
    editor.release(50, 50);
    BOOST_TEST(editor.menus.lastShown()->entries().size() == 5u);
    BOOST_TEST(QZ_View_DataGraph::getGraphMode() == 3);
    BOOST_TEST(std::string(editor.viewMan->getStringPreference("DataGraph", "Graph Mode", 1, "?", 1)) == "fire");
    QZ_PreferenceItemList items;
    editor.graph->getPreferenceItems(&items);
    BOOST_TEST_REQUIRE(items.size() == 1u);
    BOOST_TEST(std::string(items[0]->section) == "DataGraph");
    BOOST_TEST(std::string(items[0]->name) == "Graph Mode");
    BOOST_TEST(std::string(items[0]->defaultValue) == "glow");
    // The chosen mode is shared by all graphs, so it is put back to 2, "glow", for the tests that
    // follow.
    QZ_View_DataGraph::setGraphMode(2);
}

BOOST_DATA_TEST_CASE(everyModeRendersTrails_withinTheImage, bdata::make({0, 1, 2, 3, 4}), mode)
{
    GraphEditor editor({kScope});
    Block trace(512);
    for (int k = 0; k < 512; ++k)
        trace.bytes[std::size_t(k)] = std::uint8_t((k * 7) & 255);
    editor.setBlock("Scope", trace);
    // The mode is set through the preference alone, so the check below also proves that the view
    // takes it over from there.
    editor.viewMan->setPreference("DataGraph", "Graph Mode", QZ_View_DataGraph::graphModeName(mode), 1, 1, false);
    // Several renders in a row, so that later frames are drawn over what earlier ones left behind.
    for (int i = 0; i < 4; ++i)
        editor.graph->renderImage();
    BOOST_TEST(QZ_View_DataGraph::getGraphMode() == mode);
    BOOST_TEST_REQUIRE(editor.graph->getImage());
    editor.paint();
    // The mode's name is part of the file name, so the five cases do not overwrite each other's
    // picture.
    const std::string file =
        (runFolder() / ("zq_data_graph_" + std::string(QZ_View_DataGraph::graphModeName(mode)) + ".png")).string();
    BOOST_TEST(editor.savePng(file));
    // Both the stored preference and the shared mode are reset, because either would carry over
    // into later tests.
    editor.viewMan->setPreference("DataGraph", "Graph Mode", "glow", 1, 1, false);
    QZ_View_DataGraph::setGraphMode(2);
}

BOOST_AUTO_TEST_SUITE_END()
