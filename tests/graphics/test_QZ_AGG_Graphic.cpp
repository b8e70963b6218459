// Image graphics: PNG decoding of every colour type, the shared cache, gamma, alpha, missing
// files, scaled copies, reloads, concurrent loads, and the image folder scan.
#include "FakeViewInterface.h"
#include "GraphicsTestSupport.h"
#include "LoopLinks.h"
#include "PngFixtures.h"
#include "QZ_AGG_Context.h"
#include "QZ_AGG_Graphic.h"
#include "QZ_ImageFolderScan.h"
#include "QZ_MultiFrameGraphic.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PngDecoder.h"
#include "QZ_ViewMan.h"
#include "ScratchFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// A view manager whose edit mode and gamma setting tests can set.
struct TestViewMan : QZ_ViewMan
{
    explicit TestViewMan(QZ_View_Interface* i) : QZ_ViewMan(i) {}
    void setEditMode(bool on) { editMode = on; }
    int offscreenContexts = 0;
    // Counts the request and passes it on, so the scaled copies are still drawn into real
    // contexts.
    QZ_Context* createOffScreenContext(const QZ_Rect& rect) override
    {
        ++offscreenContexts;
        return QZ_ViewMan::createOffScreenContext(rect);
    }
};

struct ViewFixture
{
    // Declared before the view manager, which keeps a pointer to it: members are destroyed in
    // reverse order, so the view outlives the manager.
    FakeViewInterface view;
    TestViewMan viewMan{&view};
    ScratchFolder folder;

    // Stops the test if the file cannot be written, so a later decoding failure is not caused by a
    // missing fixture. Writing an existing name again is how a test can repair a graphic's file.
    std::string write(const std::string& name, const PngFixture& png)
    {
        const std::string path = folder.file(name);
        BOOST_REQUIRE(png.write(path));
        return path;
    }
    // A graphic made as the image scan makes it.
    QZ_AGG_Graphic* graphic(const std::string& name)
    {
        // Returned as a raw pointer because some tests keep it in a unique_ptr while others hand
        // it to addGraphic.
        return new QZ_AGG_Graphic(&viewMan, folder.file(name).c_str(), name.c_str(), 0);
    }
};

// Reads the four bytes in the order red, green, blue, alpha. Nothing is range-checked, so the map
// must hold pixels and x and y must lie inside it.
QZ_Pixel pixelOf(const QZ_Platform::PixelMap& map, int x, int y)
{
    const std::uint8_t* p = map.row(y) + std::size_t(x) * 4u;
    return {p[0], p[1], p[2], p[3]};
}

// One PNG chunk: big-endian length, type, data and the CRC over type and data.
std::string chunk(const char* type, const std::string& data, std::uint32_t declaredLength)
{
    std::string body = std::string(type, 4) + data;
    std::uint32_t crc = 0xffffffffu;
    // Taken as unsigned char: a byte above 0x7f would otherwise be sign-extended and disturb the
    // upper bits of the checksum.
    for (unsigned char c : body)
    {
        crc ^= c;
        // The CRC works from the lowest bit up. 0 - (crc & 1) is all ones when that bit is set and
        // 0 when not, so the polynomial is mixed in or left out without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    auto bigEndian = [](std::uint32_t v) {
        // Highest byte first, as PNG stores numbers: 13 becomes 00 00 00 0D.
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    return bigEndian(declaredLength) + body + bigEndian(crc);
}

// A file in memory read through a stdio stream that notes the largest address space the
// process held while the decoder read from it: a buffer sized by a chunk header shows there
// even when its pages are never touched.
class WatchedFile
{
public:
    // In the initialiser the parameter hides the member of the same name, so the move takes from
    // the parameter.
    explicit WatchedFile(std::string bytes) : bytes(std::move(bytes)) {}

    // The stream keeps a pointer to this object, which must therefore stay in place until the
    // caller closes the stream. The baseline is taken just before opening, and the peak starts
    // equal to it. No seek function is given, so the stream can only be read forwards.
    std::FILE* open()
    {
        baseline = peak = addressSpace();
        cookie_io_functions_t io{&WatchedFile::read, nullptr, nullptr, nullptr};
        return fopencookie(this, "rb", io);
    }
    // Never negative, since the peak starts at the baseline and is only ever raised.
    long long growth() const { return peak - baseline; }

private:
    // The first number in /proc/self/statm is the total size of the address space in pages. Memory
    // that is reserved but never touched counts there, while the resident size would miss it.
    static long long addressSpace()
    {
        long long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(f, "%lld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        return pages * sysconf(_SC_PAGESIZE);
    }
    // Static because stdio calls it through a plain function pointer; the object comes back as the
    // cookie.
    static ssize_t read(void* cookie, char* out, std::size_t size)
    {
        auto* self = static_cast<WatchedFile*>(cookie);
        // Measured at the start of each read, so a buffer the decoder reserved after one read
        // shows up at the next.
        self->peak = std::max(self->peak, addressSpace());
        // Hands out no more than is left. At the end this is 0, which stdio takes as the end of
        // the file.
        const std::size_t n = std::min(size, self->bytes.size() - self->at);
        std::copy_n(self->bytes.data() + self->at, n, out);
        self->at += n;
        return ssize_t(n);
    }

    std::string bytes;
    std::size_t at = 0;
    long long baseline = 0;
    long long peak = 0;
};
} // namespace

BOOST_AUTO_TEST_SUITE(png_decoding)

struct ColourCase
{
    const char* label;
    PngFixture png;
    QZ_Pixel first;
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c)
{
    return os << c.label;
}

// All bits set means white at any depth, so one expected pixel serves depths 1, 8 and 16. Size,
// type and depth are filled in before rowBytes() is asked, because the row length follows from
// them. Eight pixels at depth 1 fill a whole byte.
PngFixture grey(int depth)
{
    PngFixture f;
    f.width = 8;
    f.height = 2;
    f.colourType = PNG_COLOR_TYPE_GRAY;
    f.bitDepth = depth;
    f.samples.assign(f.rowBytes() * 2, 0xff);
    return f;
}

// Despite its name the fixture has an alpha channel. Each sample is two bytes, high byte first: FF
// FF is full red and 80 00 is an alpha that must come out as 128.
PngFixture rgb16()
{
    PngFixture f;
    f.width = 3;
    f.height = 2;
    f.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    f.bitDepth = 16;
    for (int i = 0; i < 6; ++i)
        f.samples.insert(f.samples.end(), {0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
    return f;
}

// Pairs of grey and alpha. The low alpha of 10 shows that the second sample is kept as alpha and
// not taken for another grey.
PngFixture greyAlpha()
{
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    f.samples = {255, 10, 255, 10, 255, 10, 255, 10};
    return f;
}

// The samples are palette indices: 0 is red, 1 is blue. Index 0 stands at both the first and the
// last pixel, the two the test looks at. With transparency, entry 0 gets alpha 0, so its colour
// must survive while its alpha does not.
PngFixture palette(bool transparent)
{
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colourType = PNG_COLOR_TYPE_PALETTE;
    f.palette = {{255, 0, 0}, {0, 0, 255}};
    if (transparent)
        f.paletteAlpha = {0, 255};
    f.samples = {0, 1, 1, 0};
    return f;
}

// Has no alpha of its own, so the decoder must supply 255.
PngFixture rgb()
{
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colourType = PNG_COLOR_TYPE_RGB;
    f.samples = {0, 255, 0, 0, 255, 0};
    return f;
}

// At screen gamma 2.2 and the default file gamma 0.45455 the correction is (nearly) neutral.
const ColourCase kColourCases[] = {
    {"rgba 8", PngFixture::solid(3, 2, 255, 0, 0, 128), {255, 0, 0, 128}},
    {"rgb 8", rgb(), {0, 255, 0, 255}},
    {"grey 8", grey(8), {255, 255, 255, 255}},
    {"grey 1", grey(1), {255, 255, 255, 255}},
    {"grey 16", grey(16), {255, 255, 255, 255}},
    {"grey alpha", greyAlpha(), {255, 255, 255, 10}},
    {"rgba 16", rgb16(), {255, 0, 0, 128}},
    {"palette", palette(false), {255, 0, 0, 255}},
    {"palette tRNS", palette(true), {255, 0, 0, 0}},
};

BOOST_DATA_TEST_CASE(every_colour_type_becomes_four_bytes_per_pixel, boost::unit_test::data::make(kColourCases), c)
{
    ScratchFolder folder;
    const std::string path = folder.file("image.png");
    BOOST_REQUIRE(c.png.write(path));
    QZ_Platform::PixelMap map;
    // The result is cast to int because BOOST_TEST prints both sides and an enum class has no
    // stream output.
    BOOST_TEST_REQUIRE(int(QZ_PngDecoder::decodeFile(path.c_str(), 2.2, map)) == int(QZ_PngDecoder::Result::ok));
    BOOST_TEST(map.width() == c.png.width);
    BOOST_TEST(map.height() == c.png.height);
    BOOST_TEST(pixelOf(map, 0, 0) == c.first);
    // Looking at the opposite corner as well catches rows read with a wrong length. The label is
    // compared as a std::string, since comparing two char pointers would compare addresses.
    BOOST_TEST(pixelOf(map, map.width() - 1, map.height() - 1).a == (c.label == std::string("palette tRNS") ? 0 : c.first.a));
}

BOOST_AUTO_TEST_CASE(broken_files_trace_a_reading_problem_and_give_no_pixels)
{
    ScratchFolder folder;
    // The cut file needs an explicit length because of its zero bytes. Its 24 bytes are 8 of
    // signature, 4 of length, 4 of type, and 4 each of width and height, so it ends inside the
    // header chunk, before the bit depth.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.png", ""},
        {"text.png", "this is not a PNG at all"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06", 24)},
    };
    for (const auto& [name, bytes] : files)
    {
        // A new capture for each file, so a message from an earlier one cannot satisfy the check.
        TraceCapture trace;
        const std::string path = folder.file(name);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        QZ_Platform::PixelMap map;
        BOOST_TEST(int(QZ_PngDecoder::decodeFile(path.c_str(), 2.2, map)) == int(QZ_PngDecoder::Result::problemReading));
        BOOST_TEST(map.empty());
        BOOST_TEST(trace.contains("problem reading '" + path + "'"));
    }
}

BOOST_AUTO_TEST_CASE(absurd_sizes_are_refused)
{
    ScratchFolder folder;
    PngFixture wide = PngFixture::solid(1, 1, 0, 0, 0, 255);
    wide.width = 20000;
    // The row is refilled to match the new width, so the file is a well-formed 20000 x 1 image and
    // its size is the one reason to refuse it.
    wide.samples.assign(wide.rowBytes(), 0);
    const std::string path = folder.file("wide.png");
    BOOST_REQUIRE(wide.write(path));
    TraceCapture trace;
    QZ_Platform::PixelMap map;
    BOOST_TEST(int(QZ_PngDecoder::decodeFile(path.c_str(), 2.2, map)) == int(QZ_PngDecoder::Result::problemReading));
    BOOST_TEST(map.empty());
}

// A few bytes whose text chunk declares 2 GB must not make the decoder reserve 2 GB.
BOOST_AUTO_TEST_CASE(a_chunk_declaring_gigabytes_reserves_nothing_of_that_size)
{
    const std::string header("\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00", 13); // 1 x 1 RGBA
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    const std::string text = std::string("Comment") + '\0' + std::string(200, 'x');
    // The text chunk holds 208 bytes (7 + 1 + 200) but declares 2147483632, so the data runs out
    // long before the declared end.
    WatchedFile file(signature + chunk("IHDR", header, 13) + chunk("tEXt", text, 0x7ffffff0u));
    std::FILE* stream = file.open();
    BOOST_REQUIRE(stream);
    TraceCapture trace;
    QZ_Platform::PixelMap map;
    BOOST_TEST(int(QZ_PngDecoder::decode(stream, "huge-text.png", 2.2, map)) ==
               int(QZ_PngDecoder::Result::problemReading));
    std::fclose(stream);
    BOOST_TEST(map.empty());
    // The shift binds tighter than the comparison: growth must stay below 64 x 2^20 bytes. That
    // leaves ample room for ordinary allocations and is still far below the declared 2 GB.
    BOOST_TEST(file.growth() < 64ll << 20);
}

// Text and private chunks are skipped unread; the image around them still decodes.
BOOST_AUTO_TEST_CASE(skipped_chunks_leave_the_image_intact)
{
    ScratchFolder folder;
    PngFixture png = PngFixture::solid(2, 2, 10, 20, 30, 255);
    png.text = "made by hand";
    png.privateChunk = "some private bytes";
    const std::string path = folder.file("annotated.png");
    BOOST_REQUIRE(png.write(path));
    QZ_Platform::PixelMap map;
    // Screen gamma 2.2 is nearly neutral for a file without gamma, so the fixture's own colour can
    // be expected back.
    BOOST_TEST_REQUIRE(int(QZ_PngDecoder::decodeFile(path.c_str(), 2.2, map)) == int(QZ_PngDecoder::Result::ok));
    // The inner parentheses are needed: the macro would otherwise split its argument at the commas
    // between the braces.
    BOOST_TEST(pixelOf(map, 1, 1) == (QZ_Pixel{10, 20, 30, 255}));
}

BOOST_AUTO_TEST_CASE(file_gamma_comes_from_srgb_before_gama)
{
    ScratchFolder folder;
    // Mid grey, because gamma leaves 0 and 255 unchanged and would not show there.
    PngFixture plain = PngFixture::solid(1, 1, 128, 128, 128, 255);
    PngFixture both = plain;
    // The gamma chunk says 1.0 and the sRGB chunk disagrees. If the decoder preferred the gamma
    // chunk, this image would match the linear one and not the plain one.
    both.rawGamma = 1.0;
    both.srgb = true;
    PngFixture linear = plain;
    linear.gamma = 1.0;
    BOOST_REQUIRE(plain.write(folder.file("plain.png")));
    BOOST_REQUIRE(both.write(folder.file("both.png")));
    BOOST_REQUIRE(linear.write(folder.file("linear.png")));
    QZ_Platform::PixelMap a, b, c;
    // The exponent is 1 / (screen gamma x file gamma). Here 1 / (1.9 x 0.45455) is about 1.16,
    // which turns 128 into about 115; the linear file has 1 / 1.9, about 0.53, and gives about
    // 177.
    QZ_PngDecoder::decodeFile(folder.file("plain.png").c_str(), 1.9, a);
    QZ_PngDecoder::decodeFile(folder.file("both.png").c_str(), 1.9, b);
    QZ_PngDecoder::decodeFile(folder.file("linear.png").c_str(), 1.9, c);
    BOOST_TEST(pixelOf(a, 0, 0) == pixelOf(b, 0, 0));
    BOOST_TEST(pixelOf(a, 0, 0).r != pixelOf(c, 0, 0).r);
    // Screen gamma 1.9 with file gamma 0.45455: 128 comes out darker.
    BOOST_TEST(int(pixelOf(a, 0, 0).r) < 128);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_FIXTURE_TEST_SUITE(image_graphics, ViewFixture)

struct NameCase
{
    std::string file;
    std::string name;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << c.file;
}

// The extension is removed and the rest is limited to 30 characters: 40 letters come out as 30,
// and exactly 30 before the extension stay whole. A name shorter than an extension is kept as it
// is.
const NameCase kNameCases[] = {
    {"abc.png", "abc"},
    {std::string(30, 'n') + ".png", std::string(30, 'n')},
    {std::string(40, 'l'), std::string(30, 'l')},
    {"ab", "ab"},
};

BOOST_DATA_TEST_CASE(names_come_from_the_file_name, boost::unit_test::data::make(kNameCases), c)
{
    // Neither the file nor a view manager exists here, so the name must come from the constructor
    // without any loading.
    QZ_AGG_Graphic g(nullptr, ("/nowhere/" + c.file).c_str(), c.file.c_str(), 0);
    BOOST_TEST(std::string(g.getName()) == c.name);
}

BOOST_AUTO_TEST_CASE(two_graphics_of_one_file_share_one_decode)
{
    write("shared.png", PngFixture::solid(4, 3, 1, 2, 3, 255));
    std::unique_ptr<QZ_AGG_Graphic> a(graphic("shared.png"));
    std::unique_ptr<QZ_AGG_Graphic> b(graphic("shared.png"));
    // Both counters belong to the class and carry over from earlier tests, so the checks compare
    // with the values found at the start.
    const int decodes = QZ_AGG_Graphic::getDecodeCount();
    const int entries = QZ_AGG_Graphic::getCacheEntryCount();
    BOOST_TEST(a->loadNow());
    BOOST_TEST(b->loadNow());
    BOOST_TEST(QZ_AGG_Graphic::getDecodeCount() == decodes + 1);
    // Pointer equality: the second graphic uses the first one's pixels, not an equal copy.
    BOOST_TEST(a->getPixelMap() == b->getPixelMap());
    BOOST_TEST(QZ_AGG_Graphic::getCacheEntryCount() == entries + 1);
    // Unloading one user must leave the shared pixels to the other; the cache entry goes when the
    // last user unloads.
    a->unload();
    BOOST_TEST(!a->isLoaded());
    BOOST_TEST(b->getPixelMap()->width() == 4);
    BOOST_TEST(QZ_AGG_Graphic::getCacheEntryCount() == entries + 1);
    b->unload();
    BOOST_TEST(QZ_AGG_Graphic::getCacheEntryCount() == entries);
}

BOOST_AUTO_TEST_CASE(the_size_is_the_images_once_loaded)
{
    write("size.png", PngFixture::solid(7, 5, 1, 2, 3, 255));
    std::unique_ptr<QZ_AGG_Graphic> g(graphic("size.png"));
    BOOST_TEST(!g->isLoaded());
    BOOST_TEST(g->getWidth() == 7.0f); // the size query loads
    BOOST_TEST(g->isLoaded());
    BOOST_TEST(g->getHeight() == 5.0f);
}

BOOST_AUTO_TEST_CASE(a_missing_file_traces_at_every_query_and_keeps_its_stored_size)
{
    std::unique_ptr<QZ_AGG_Graphic> g(graphic("missing.png"));
    TraceCapture trace;
    const std::string expected = "Can't open '" + folder.file("missing.png") + "'";
    // Counts how often the message occurs in the captured text, searching again from one character
    // past each hit.
    auto count = [&] {
        const std::string text = trace.text();
        int n = 0;
        for (std::size_t at = text.find(expected); at != std::string::npos; at = text.find(expected, at + 1))
            ++n;
        return n;
    };
    // 256 x 256 is the size reported while nothing could be loaded. Each of the two queries tries
    // to open the file again, hence two messages.
    BOOST_TEST(g->getWidth() == 256.0f);
    BOOST_TEST(g->getHeight() == 256.0f);
    BOOST_TEST(count() == 2);
    QZ_AGG_Context context(20, 20);
    g->draw(&context, QZ_Rect{0, 0, 10, 10}, 0.0f);
    // How many attempts drawing makes is left open; it has to make at least one more.
    BOOST_TEST(count() > 2);
    BOOST_TEST(trace.contains("Graphic is NULL"));
    BOOST_TEST(g->hasLoadFailed());
    BOOST_TEST(!g->loadIfNeeded());
}

BOOST_AUTO_TEST_CASE(load_results_mean_pixels_are_present)
{
    write("ok.png", PngFixture::solid(2, 2, 1, 2, 3, 255));
    std::unique_ptr<QZ_AGG_Graphic> good(graphic("ok.png"));
    std::unique_ptr<QZ_AGG_Graphic> bad(graphic("gone.png"));
    BOOST_TEST(good->loadNow());
    // A second call on a loaded graphic also returns true: the result says that pixels are there,
    // not that a decode took place.
    BOOST_TEST(good->loadNow());
    BOOST_TEST(good->loadIfNeeded());
    BOOST_TEST(!good->hasLoadFailed());
    BOOST_TEST(!bad->loadNow());
    BOOST_TEST(!bad->loadIfNeeded());
    BOOST_TEST(bad->hasLoadFailed());
    // The file appears under the path that just failed, so the same graphic can now load.
    write("gone.png", PngFixture::solid(2, 2, 1, 2, 3, 255));
    BOOST_TEST(bad->loadIfNeeded()); // a failed load is tried again
    BOOST_TEST(!bad->hasLoadFailed());
}

struct GammaCase
{
    int setting;
    float gamma;
};

std::ostream& operator<<(std::ostream& os, const GammaCase& c)
{
    return os << c.setting;
}

// Settings 0 to 4 have gammas of their own; 9 and -1 lie outside and get 2.2, the value of setting
// 2.
const GammaCase kGammaCases[] = {{0, 2.6f}, {1, 2.4f}, {2, 2.2f}, {3, 2.05f}, {4, 1.9f}, {9, 2.2f}, {-1, 2.2f}};

BOOST_DATA_TEST_CASE(gamma_names_map_to_screen_gammas, boost::unit_test::data::make(kGammaCases), c)
{
    viewMan.setGraphicsGamma(c.setting);
    QZ_AGG_Graphic g(&viewMan, "/x/a.png", "a.png", 0);
    BOOST_TEST(g.getGamma() == c.gamma);
    // Without a view manager there is no setting to ask for, and the gamma is 2.2 as well.
    QZ_AGG_Graphic loose(nullptr, "/x/a.png", "a.png", 0);
    BOOST_TEST(loose.getGamma() == 2.2f);
}

BOOST_AUTO_TEST_CASE(an_opaque_image_has_no_alpha_except_in_edit_mode)
{
    write("opaque.png", PngFixture::solid(2, 2, 9, 9, 9, 255));
    // One step below opaque, the smallest transparency there is, and it must already count as
    // alpha.
    write("seethrough.png", PngFixture::solid(2, 2, 9, 9, 9, 254));
    std::unique_ptr<QZ_AGG_Graphic> opaque(graphic("opaque.png"));
    std::unique_ptr<QZ_AGG_Graphic> seeThrough(graphic("seethrough.png"));
    opaque->loadNow();
    seeThrough->loadNow();
    BOOST_TEST(!opaque->hasAlpha());
    BOOST_TEST(seeThrough->hasAlpha());
    // Whether a graphic has alpha is settled when it loads, so it is unloaded before edit mode is
    // switched on and then loaded again.
    opaque->unload();
    viewMan.setEditMode(true);
    TraceCapture trace;
    opaque->loadNow();
    BOOST_TEST(opaque->hasAlpha());
    BOOST_TEST(trace.contains("overriding Alpha - opaque.png"));
}

BOOST_AUTO_TEST_CASE(reload_decodes_again_with_the_new_gamma_and_tells_the_controls)
{
    struct Listener : QZ_Object
    {
        int redraws = 0;
        // The comparison adds 1 for a message of type 47 and 0 for other types that reach the
        // listener.
        void receiveMessage(QZ_Object*, int type, int, void*) override { redraws += type == 47; }
    } listener;
    listener.setMessageMask(0x800);
    viewMan.getObjectHost()->add(&listener);
    write("gamma.png", PngFixture::solid(1, 1, 128, 128, 128, 255));
    QZ_AGG_Graphic* g = graphic("gamma.png");
    viewMan.addGraphic(g);
    g->loadNow();
    // Keeps the byte itself and not a pointer to the row, because reloading replaces the pixels.
    const std::uint8_t before = g->getPixelMap()->row(0)[0];
    viewMan.setGraphicsGamma(4); // the view manager reloads its graphics list
    BOOST_TEST(g->getPixelMap()->row(0)[0] != before);
    BOOST_TEST(listener.redraws == 1);
    BOOST_TEST(g->reload());
    BOOST_TEST(listener.redraws == 2);
    // The listener is a local object, so it leaves the host before it is destroyed.
    viewMan.getObjectHost()->remove(&listener);
}

BOOST_AUTO_TEST_CASE(scaled_copies_stop_at_sixteen_widths)
{
    write("wide.png", PngFixture::solid(100, 20, 200, 0, 0, 255));
    std::unique_ptr<QZ_AGG_Graphic> g(graphic("wide.png"));
    QZ_AGG_Context context(400, 100);
    context.beginPaint();
    // The image's own width at scale 2 draws directly, without a copy.
    context.setScale(2.0f, 0.0f, 0.0f);
    // 50 x 2 = 100 device pixels, exactly the width of the image.
    g->draw(&context, QZ_Rect{0, 0, 50, 10}, 0.0f);
    BOOST_TEST(g->getNumScaledCopies() == 0);
    context.setScale(1.0f, 0.0f, 0.0f);
    g->draw(&context, QZ_Rect{0, 0, 50, 10}, 0.0f);
    // The same width at another place must reuse the copy made by the draw before it.
    g->draw(&context, QZ_Rect{0, 20, 50, 10}, 0.0f);
    BOOST_TEST(g->getNumScaledCopies() == 1);
    BOOST_TEST(viewMan.offscreenContexts == 1);
    // Row 25 belongs to the second draw, so this pixel comes from the reused copy.
    BOOST_TEST(context.getPixel(10, 25).r == 200);
    for (int w = 1; w <= 20; ++w)
        g->draw(&context, QZ_Rect{0, 40, float(w), 10}, 0.0f);
    // The copy of width 50 already takes one place, so widths 1 to 15 fill the other fifteen and
    // 16 to 20 are drawn without a copy.
    BOOST_TEST(g->getNumScaledCopies() == 16);
    BOOST_TEST(viewMan.offscreenContexts == 16);
    BOOST_TEST(!g->getScaledCopy(77.0f));
    // A 17th size still draws, directly.
    g->draw(&context, QZ_Rect{200, 0, 77, 20}, 0.0f);
    // The drawing spans x = 200 to 277, so column 230 lies well inside it.
    BOOST_TEST(context.getPixel(230, 5).r == 200);
    // Message 63 makes the graphic drop its scaled copies.
    g->receiveMessage(nullptr, 63, 0, nullptr);
    BOOST_TEST(g->getNumScaledCopies() == 0);
}

BOOST_AUTO_TEST_CASE(loads_from_two_threads_decode_once_and_never_half)
{
    PngFixture big = PngFixture::solid(256, 256, 10, 20, 30, 255);
    write("big.png", big);
    // Repeated to give the threads many chances to collide. Both graphics are destroyed at the end
    // of a round, which must empty the cache entry, or the next round would find no new decode.
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<QZ_AGG_Graphic> a(graphic("big.png"));
        std::unique_ptr<QZ_AGG_Graphic> b(graphic("big.png"));
        const int decodes = QZ_AGG_Graphic::getDecodeCount();
        // The loader takes the first graphic and then the second while the main thread asks in the
        // opposite order, so each thread may find the other's load under way.
        std::thread loader([&] {
            a->loadNow();
            b->loadNow();
        });
        BOOST_TEST(b->getWidth() == 256.0f);
        BOOST_TEST(a->getHeight() == 256.0f);
        // Joined before the counter is read and before the graphics, which the thread uses by
        // reference, go out of scope.
        loader.join();
        BOOST_TEST(QZ_AGG_Graphic::getDecodeCount() == decodes + 1);
        BOOST_TEST(a->getPixelMap() == b->getPixelMap());
    }
}

BOOST_AUTO_TEST_CASE(the_view_managers_loading_passes_load_requested_images_ten_at_a_time)
{
    PngFixture dot = PngFixture::solid(2, 2, 1, 1, 1, 255);
    std::vector<QZ_AGG_Graphic*> images;
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "pass" + std::to_string(i) + ".png";
        write(name, dot);
        images.push_back(graphic(name));
        viewMan.addGraphic(images.back());
        // The twelfth image is added but never requested, to show that the passes leave it alone.
        if (i < 11)
            images.back()->load(1.0f);
    }
    // The view manager reports through the counter how many images a pass loaded. With eleven
    // requests that is 10, then 1, then 0.
    auto pass = [&] {
        std::int32_t counter = 0;
        viewMan.sendMessage(0, 99, 0, &counter);
        return counter;
    };
    BOOST_TEST(pass() == 10);
    BOOST_TEST(pass() == 1);
    BOOST_TEST(pass() == 0);
    BOOST_TEST(images[10]->isLoaded());
    BOOST_TEST(!images[11]->isLoaded());
}

BOOST_AUTO_TEST_CASE(the_image_scan_makes_graphics_and_film_strips_and_skips_overlong_names)
{
    namespace fs = boost::filesystem;
    // The trailing slash matters: the paths below are made by plain concatenation.
    const std::string images = folder.path() + "Images/";
    fs::create_directories(images + "Animations/spinner");
    fs::create_directories(images + "more");
    PngFixture dot = PngFixture::solid(2, 2, 1, 1, 1, 255);
    BOOST_REQUIRE(dot.write(images + "knob.png"));
    BOOST_REQUIRE(dot.write(images + "notes.PNG"));
    BOOST_REQUIRE(dot.write(images + "more/inner.png"));
    BOOST_REQUIRE(dot.write(images + "Animations/spinner/b.png"));
    // Written after b.png, yet it must become frame 0: the frames are ordered by name, not by
    // creation.
    BOOST_REQUIRE(dot.write(images + "Animations/spinner/a.png"));
    std::FILE* text = std::fopen((images + "readme.txt").c_str(), "w");
    std::fclose(text);
    // 251 + 4 = 255 characters, the longest file name Linux allows, so the scan must skip a name
    // that can really exist on disk.
    const std::string longName = std::string(251, 'q') + ".png";
    BOOST_REQUIRE(dot.write(images + longName));
    TraceCapture trace;
    // Three are added: knob, inner from the subfolder, and the spinner folder as one film strip
    // whatever its number of frames. The text file and the overlong name do not count.
    const int added = QZ_scanImageFolder(&viewMan, images.c_str(), 2);
    // ".PNG" is not ".png": the extension is compared exactly.
    BOOST_TEST(added == 3);
    BOOST_TEST(trace.contains("image file name of 255 characters skipped"));
    BOOST_TEST(viewMan.findGraphic("knob", 2));
    BOOST_TEST(!viewMan.findGraphic("notes", 2));
    BOOST_TEST(viewMan.findGraphic("inner", 2));
    // The cast tells a film strip from a plain graphic that happens to have the same name.
    auto* strip = dynamic_cast<QZ_MultiFrameGraphic*>(viewMan.findGraphic("spinner", 2));
    BOOST_TEST_REQUIRE(strip);
    BOOST_TEST(strip->getNumFrames() == 2);
    BOOST_TEST(strip->getFrameIndex("a") == 0);
    auto* knob = dynamic_cast<QZ_AGG_Graphic*>(viewMan.findGraphic("knob", 2));
    BOOST_TEST_REQUIRE(knob);
    BOOST_TEST(std::string(knob->getFullPath()) == images + "knob.png");
    BOOST_TEST(knob->loadNow());
}

// Links in the image folder that lead back into it, to a sibling or above: each image once. A
// link to the root folder is left out, so the scan ends at once.
BOOST_AUTO_TEST_CASE(the_image_scan_takes_each_image_once_through_links_that_loop)
{
    namespace fs = boost::filesystem;
    const std::string images = folder.path() + "Images/";
    fs::create_directories(images + "Animations/spinner");
    fs::create_directories(images + "more");
    PngFixture dot = PngFixture::solid(2, 2, 1, 1, 1, 255);
    BOOST_REQUIRE(dot.write(images + "knob.png"));
    BOOST_REQUIRE(dot.write(images + "more/inner.png"));
    BOOST_REQUIRE(dot.write(images + "Animations/spinner/a.png"));
    LoopLinks::make(images, "more", "Animations");
    fs::create_directory_symlink("/", images + "Root");
    // A steady clock, so a change of the system time during the scan cannot distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    const int added = QZ_scanImageFolder(&viewMan, images.c_str(), 2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BOOST_TEST(added == 3);
    // Following the link to the root would walk the whole file system, which the time limit would
    // expose even if no image were added.
    BOOST_TEST(seconds < 1.0);
    auto* inner = dynamic_cast<QZ_AGG_Graphic*>(viewMan.findGraphic("inner", 2));
    BOOST_TEST_REQUIRE(inner);
    // The path must be the real one, not a longer way to the same file through one of the links.
    BOOST_TEST(std::string(inner->getFullPath()) == images + "more/inner.png");
    auto* strip = dynamic_cast<QZ_MultiFrameGraphic*>(viewMan.findGraphic("spinner", 2));
    BOOST_TEST_REQUIRE(strip);
    // Reaching the strip's folder again through a link must not add its frame a second time.
    BOOST_TEST(strip->getNumFrames() == 1);
}

BOOST_AUTO_TEST_SUITE_END()
