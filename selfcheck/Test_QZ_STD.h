// Case groups of the self-check unit Test_QZ_STD, one file each; registerTest_QZ_STD adds
// them in the unit's order.
#pragma once

namespace QZ_SelfCheck::Test_QZ_STD
{
void addTextCases();   // "qz_std_Find" ... "qz_std_toLower"
void addPrintfCases(); // "qz_std_sprintv", "qz_std_sprintf_va"
}
