// printf-style formatting into a std::string of any length: every NKS message with a %s or
// %d is built with it before it is thrown or traced. Any thread.
#pragma once

#include <string>

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
