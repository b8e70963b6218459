#define BOOST_TEST_MODULE Zelquorin
#include <boost/test/unit_test.hpp>
