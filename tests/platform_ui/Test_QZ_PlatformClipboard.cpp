// The clipboard: formats, text and data round trips, and an unavailable clipboard.
#include "QZ_PlatformClipboard.h"

#include <boost/test/unit_test.hpp>

using namespace QZ_Platform;

namespace
{
// Clipboard state is static and outlives a test, so it is reset on both sides of each case, also
// when a case stops early.
struct ClipboardFixture
{
    ClipboardFixture() { Clipboard::reset(); }
    ~ClipboardFixture() { Clipboard::reset(); }
};
} // namespace

BOOST_FIXTURE_TEST_SUITE(clipboard, ClipboardFixture)

BOOST_AUTO_TEST_CASE(formats_getNumbersInOrderOfRegistration)
{
    const ClipboardFormat first = registerClipboardFormat("TEST_FORMAT_One");
    const ClipboardFormat second = registerClipboardFormat("TEST_FORMAT_Two");
    BOOST_TEST(first >= kFirstRegisteredFormat);
    BOOST_TEST(second == first + 1);
    // Names match without regard to case, and the first spelling is the one kept.
    BOOST_TEST(registerClipboardFormat("test_format_one") == first);
    BOOST_TEST(clipboardFormatName(first) == "TEST_FORMAT_One");
    // Built-in and unknown numbers both give an empty name.
    BOOST_TEST(clipboardFormatName(kClipboardText) == "");
    BOOST_TEST(clipboardFormatName(0xFFFF) == "");
    BOOST_TEST(registerClipboardFormat("") == kClipboardNoFormat);
}

BOOST_AUTO_TEST_CASE(text_roundTripsAndIsEmptyWhenMissing)
{
    BOOST_TEST(Clipboard::getText() == "");
    BOOST_TEST(Clipboard::setText("Bass\nLine"));
    BOOST_TEST(Clipboard::getText() == "Bass\nLine");
    // setText and getText open and close the clipboard themselves, leaving it free.
    BOOST_TEST(!Clipboard::isOpen());
    BOOST_TEST(Clipboard::setText(""));
    // getText gives "" for both empty and missing text; only hasFormat tells them apart.
    BOOST_TEST(Clipboard::hasFormat(kClipboardText));
    BOOST_TEST(Clipboard::getText() == "");
}

BOOST_AUTO_TEST_CASE(data_needsTheClipboardOpen)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    const ClipboardFormat format = registerClipboardFormat("TEST_FORMAT_Bytes");
    BOOST_TEST(!Clipboard::setData(format, bytes, 3));
    BOOST_TEST(Clipboard::open());
    // Opening does not nest, and the refused second call leaves the first hold in place, as the
    // next setData shows.
    BOOST_TEST(!Clipboard::open()); // already held
    BOOST_TEST(Clipboard::setData(format, bytes, 3));
    BOOST_TEST(!Clipboard::setData(kClipboardNoFormat, bytes, 3));
    std::vector<std::uint8_t> read;
    BOOST_TEST(Clipboard::getData(format, read));
    BOOST_TEST((read == std::vector<std::uint8_t>{1, 2, 3}));
    // This discards the contents and reports success; it does not ask whether the clipboard is
    // empty.
    BOOST_TEST(Clipboard::empty());
    BOOST_TEST(!Clipboard::getData(format, read));
    // The vector still held 1, 2, 3, so a failed read must clear it.
    BOOST_TEST(read.empty());
    BOOST_TEST(Clipboard::close());
    BOOST_TEST(!Clipboard::close());
}

BOOST_AUTO_TEST_CASE(unavailable_clipboardRefusesEverything)
{
    BOOST_TEST(Clipboard::setText("kept"));
    Clipboard::setAvailable(false);
    BOOST_TEST(!Clipboard::setText("other"));
    BOOST_TEST(Clipboard::getText() == "");
    BOOST_TEST(!Clipboard::isOpen());
    Clipboard::setAvailable(true);
    // Being unavailable hides the text without erasing it, and the refused "other" left no trace.
    BOOST_TEST(Clipboard::getText() == "kept");
}

BOOST_AUTO_TEST_SUITE_END()
