// Self-check unit Test_QZ_STD: the standard routines' cases in their fixed order.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "Test_QZ_STD.h"

void QZ_SelfCheck::registerTest_QZ_STD()
{
    Test_QZ_STD::addTextCases();
    Test_QZ_STD::addPrintfCases();
}
