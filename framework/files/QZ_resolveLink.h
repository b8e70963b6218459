// Follows a shortcut. On Windows that is a ".lnk" shell link file; here it is a symbolic
// link named like one. Called by the folder listing and the data-folder probe.
#pragma once

inline constexpr int kLinkBufferSize = 512;

// path: a zero-terminated ANSI path in a caller buffer of capacity bytes. On success the
// buffer receives the shortcut's target and the result is true. False (buffer unchanged)
// when path is not a link, its target is missing, or the target does not fit the buffer or
// the ANSI code page.
bool QZ_resolveLink(char* path, int capacity = kLinkBufferSize);
