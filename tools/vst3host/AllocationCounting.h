// Whether a program of ours can count allocations by replacing the allocator: AddressSanitizer
// and ThreadSanitizer replace it themselves, so nothing is counted under them.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZQ_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZQ_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZQ_COUNT_ALLOCATIONS
#define ZQ_COUNT_ALLOCATIONS 1
#endif
