// Boost.Test itself, compiled into the plug-in library from its headers: the self-check suite's
// runner (UnitTestMain) needs it, and a shared Boost.Test would be loaded and relocated with
// every load of the plug-in although hosts never run the suite. Debian's static archive is
// built for executables and cannot go into a shared object. No main: the plug-in exports its
// own.
#define BOOST_TEST_NO_MAIN
#include <boost/test/included/unit_test.hpp>
