// Test-only access to the file copy of QZ_PlatformFileCopy.cpp: a copy that fails the way a
// full disk fails it, without filling a disk. Product code never includes this.
#pragma once

namespace QZ_PlatformFileCopyTesting
{
// Called with the target's path (UTF-8) once a copy's bytes are written, before the copy takes
// the target's name; a non-zero errno fails the copy there. Null removes it.
using Failure = int (*)(const char* target);
void setFailure(Failure failure);
} // namespace QZ_PlatformFileCopyTesting
