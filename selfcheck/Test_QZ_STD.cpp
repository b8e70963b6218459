// Self-check unit Test_QZ_STD: the standard routines' cases in their fixed order.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "Test_QZ_STD.h"

void QZ_SelfCheck::registerTest_QZ_STD()
{
    // The text-routine cases ("qz_std_Find" ... "qz_std_toLower") come first, here.
    Test_QZ_STD::addPrintfCases();
}
