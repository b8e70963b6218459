// The ordered list of self-check units. A unit's cases run in the order it adds them, and
// the units run in the order listed here.
#pragma once

namespace QZ_SelfCheck
{
using UnitRegistration = void (*)();

void registerTest_QZ_STD();
void registerTest_QZ_String();

inline constexpr UnitRegistration kUnits[] = {
    registerTest_QZ_STD,
    registerTest_QZ_String,
    // Test_QZ_math
    // Test_QZ_VectorMath
    // Math main (vector and float routines)
    // Test_QZ_Dictionary
    // Test_QZ_FilePath
    // Test_QZ_Filesystem
    // Test_QZ_FilesystemFactory
    // Test_QZ_PlatformFilesystem
    // Test_QZ_TuneFile
};
} // namespace QZ_SelfCheck
