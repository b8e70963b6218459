// Key mapping to the framework's and the virtual key codes.
#include "QZ_PlatformKeys.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

using namespace QZ_Platform;

namespace
{
// Checks the two lookups that turn a key into the framework's code and into a virtual key code,
// against a table with one row per key. Each row runs as its own test, and the stream operator
// names the key when one fails. A separate case passes values outside the enumeration and expects
// zero from both lookups and a question mark as the name.
struct KeyCase
{
    Key key;
    int framework;
    int virtualKey;
};
std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << keyName(c.key);
}
// A 0 in the middle column means the framework has no code for that key, though a virtual one may
// exist: F6 gives 0 and 0x75.
const KeyCase keyCases[] = {
    {Key::A, 'A', 0x41},     {Key::Z, 'Z', 0x5A},       {Key::Digit0, '0', 0x30}, {Key::Digit9, '9', 0x39},
    {Key::Escape, 27, 0x1B}, {Key::Left, 28, 0x25},     {Key::Right, 29, 0x27},   {Key::Up, 30, 0x26},
    {Key::Down, 31, 0x28},   {Key::F1, 'g', 0x70},      {Key::F2, 'c', 0x71},     {Key::F3, 's', 0x72},
    {Key::F4, 'i', 0x73},    {Key::F5, 'h', 0x74},      {Key::F6, 0, 0x75},       {Key::Space, 0, 0x20},
    {Key::Delete, 0, 0x2E},  {Key::Shift, 0, 0x10},     {Key::None, 0, 0},
};
} // namespace

BOOST_AUTO_TEST_SUITE(keys)

BOOST_DATA_TEST_CASE(key_mapsToFrameworkAndVirtualCodes, boost::unit_test::data::make(keyCases), c)
{
    BOOST_TEST(frameworkKeyCode(c.key) == c.framework);
    BOOST_TEST(virtualKeyCode(c.key) == c.virtualKey);
}

BOOST_AUTO_TEST_CASE(key_outsideTheEnumerationMapsToZero)
{
    // Count is itself out of range, so the loop tries both edges and a far value.
    for (int value : {-1, int(Key::Count), int(Key::Count) + 1, 100000})
    {
        BOOST_TEST(frameworkKeyCode(Key(value)) == 0);
        BOOST_TEST(virtualKeyCode(Key(value)) == 0);
        BOOST_TEST(std::string(keyName(Key(value))) == "?");
    }
}

BOOST_AUTO_TEST_SUITE_END()
