// Whether a test may check how soon threads act. Under a sanitizer the threads run many times
// slower than a host's period allows: paced cases run for what the sanitizer finds, their
// timing is not checked.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZQ_TIMING_CHECKED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZQ_TIMING_CHECKED 0
#endif
#endif
#ifndef ZQ_TIMING_CHECKED
#define ZQ_TIMING_CHECKED 1
#endif
