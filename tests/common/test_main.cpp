// The one Boost.Test module that every test executable links. The thread checks are on for
// every test, in this program and in every plug-in library or child process it starts.
#define BOOST_TEST_MODULE Zelquorin
#include <boost/test/unit_test.hpp>

#include "QZ_ThreadCheck.h"

namespace
{
struct ThreadChecksOn
{
    ThreadChecksOn() { QZ_ThreadCheck::setEnabled(true); }
};
} // namespace

BOOST_TEST_GLOBAL_FIXTURE(ThreadChecksOn);
