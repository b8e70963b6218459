// The framework's assertion: trace "Assert failed at <file> line <n>: "<cond>"", break into an
// attached debugger while the break-on-assert switch is on, then throw the same text as a
// const char*. The state the failed operation was about to change stays as it was.
#pragma once

#include "QZ_STD.h"

namespace QZ_STD
{
[[noreturn]] void assertFailed(const char* message);
}

#define QZ_ASSERT_STR2(x) #x
#define QZ_ASSERT_STR(x) QZ_ASSERT_STR2(x)

// Condition given as a short description instead of the expression text.
#define QZ_ASSERT_MSG(cond, text)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
            QZ_STD::assertFailed("Assert failed at " __FILE__ " line " QZ_ASSERT_STR(__LINE__) ": \"" text "\""); \
    } while (0)

#define QZ_ASSERT(cond) QZ_ASSERT_MSG(cond, #cond)

// For messages whose unit and line are part of the system's contract.
#define QZ_ASSERT_AT(cond, text, unit, line)                                                       \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
            QZ_STD::assertFailed("Assert failed at " unit " line " #line ": \"" text "\"");       \
    } while (0)
