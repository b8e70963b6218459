/*
 * Converts a two-character ANSI text to UTF-16 and back through QZ_Platform: each count of 3
 * includes the terminator, and byte 0x80 must become U+20AC.
 */
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_Platform.h"

#include <boost/test/unit_test.hpp>

namespace
{
void ansiRoundTrip()
{
    char16_t wide[8] = {};
    BOOST_CHECK_EQUAL(QZ_Platform::ansiToWide("\x80z", -1, wide, 8), 3);
    BOOST_CHECK(wide[0] == 0x20AC);
    char back[8] = {};
    BOOST_CHECK_EQUAL(QZ_Platform::wideToAnsi(wide, -1, back, 8), 3);
    BOOST_CHECK_EQUAL(back, "\x80z");
}
} // namespace

void QZ_SelfCheck::registerPlatformSmoke()
{
    addCase("QZ_Platform_ansi", &ansiRoundTrip);
}
