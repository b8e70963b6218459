// The one Boost.Test module that every test executable links.
#define BOOST_TEST_MODULE Zelquorin
#include <boost/test/unit_test.hpp>
