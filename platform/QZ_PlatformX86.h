// The C library's record of the processor identification functions, read once at start-up:
// under a hypervisor each identification instruction traps.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
// The header names C's boolean type, which clang does not take in C++.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif
