// Registers the control types of the controls and editors layers before the suite's first
// editor is built, as the product does.
#include "QZ_ControlTypes.h"
#include "QZ_EditorTypes.h"

#include <boost/test/unit_test.hpp>

namespace
{
struct ViewTypes
{
    ViewTypes()
    {
        QZ_registerControlTypes();
        QZ_registerEditorTypes();
    }
};
} // namespace

BOOST_TEST_GLOBAL_FIXTURE(ViewTypes);
