// The write fault of setWriteFault, shared by the file stand-ins that write: one write call
// that lands at most the bytes the fault still allows.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace QZ_Platform
{
// ::write, but failing with the fault's errno once its byte allowance is spent.
ssize_t writeAllowed(int fd, const void* data, std::size_t count);
} // namespace QZ_Platform
