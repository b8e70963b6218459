// Scratch folders of the self-checks that touch the disk. They live in "tmp" below
// $ZELQUORIN_BASE when that is set (every test and CI run sets it to a fresh folder), else in
// "./tmp" of the working folder. Called on the self-check runner's thread only.
#pragma once

#include "QZ_String.h"

#include <filesystem>

namespace QZ_SelfCheck
{
// Removes <tmp>/name with its content and makes it again, with its parents; returns its
// absolute path. A failure to make the tmp folder itself is traced and the fixture goes on.
std::filesystem::path freshTmpFolder(const char* name);
// A disk path as the framework holds folder texts.
QZ_String toQZString(const std::filesystem::path& p);
} // namespace QZ_SelfCheck
