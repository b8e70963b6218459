// The fonts: the default font and the system fonts folder.
#include "QZ_PlatformFonts.h"

#include <boost/test/unit_test.hpp>

#include <unistd.h>

using namespace QZ_Platform;

BOOST_AUTO_TEST_SUITE(fonts)

BOOST_AUTO_TEST_CASE(defaultFont_isDejaVuUnlessConfigured)
{
    // On a machine without this font the path is empty, and there is nothing to fall back on that
    // the rest could check.
    if (access(kDefaultUnicodeFont, R_OK) != 0)
    {
        BOOST_TEST(defaultUnicodeFontPath() == "");
        return;
    }
    BOOST_TEST(defaultUnicodeFontPath() == kDefaultUnicodeFont);
    // A configured file that cannot be read gives an empty path, not the default font.
    setDefaultUnicodeFont("/nonexistent/font.ttf");
    BOOST_TEST(defaultUnicodeFontPath() == ""); // text then falls back to Vera.ttf
    setDefaultUnicodeFont(kFallbackFontSource);
    BOOST_TEST(defaultUnicodeFontPath() == (access(kFallbackFontSource, R_OK) == 0 ? kFallbackFontSource : ""));
    // An empty setting brings back the default, which also undoes the change for later tests.
    setDefaultUnicodeFont("");
    BOOST_TEST(defaultUnicodeFontPath() == kDefaultUnicodeFont);
}

BOOST_AUTO_TEST_CASE(systemFontsFolder_endsWithASeparator)
{
    const std::string folder = systemFontsFolder();
    // An empty folder is allowed.
    if (!folder.empty())
        BOOST_TEST(folder.back() == '/');
    BOOST_TEST(std::string(kFallbackFontName) == "Vera.ttf");
}

BOOST_AUTO_TEST_SUITE_END()
