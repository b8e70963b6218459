// What the plug-in library's entry files share: the export marker, the build number that
// names the exported process entries, and the library's folder read at load.
#pragma once

#define ZQ_EXPORT extern "C" __attribute__((visibility("default")))

inline constexpr int kBuildNumber = 4598;

// The folder of the loaded library with its trailing "/" (empty when unknown).
const char16_t* zelquorinLibraryFolder();
