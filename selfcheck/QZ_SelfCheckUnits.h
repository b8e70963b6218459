// The ordered list of self-check units. A unit's cases run in the order it adds them, and
// the units run in the order listed here.
#pragma once

namespace QZ_SelfCheck
{
using UnitRegistration = void (*)();

// A declaration only names a function that adds one unit's cases and runs nothing by itself. A new
// unit needs its declaration here, a definition in some source file and an entry in kUnits.
void registerTest_QZ_STD();
void registerTest_QZ_String();
void registerTest_QZ_math();
void registerTest_QZ_VectorMath();
void registerTest_MathMain();
void registerTest_QZ_Dictionary();
void registerTest_QZ_FilePath();
void registerTest_QZ_Filesystem();
void registerTest_QZ_FilesystemFactory();
void registerTest_QZ_PlatformFilesystem();
void registerTest_QZ_TuneFile();
void registerTest_QZ_ProcessDescription();
void registerTest_QZ_FFT();
void registerTest_QZ_SampleDelay();
void registerTest_QZ_ModuleKindRecords();
void registerTest_NKS_MsgPackChunk();
void registerTest_NKS_File();
void registerTest_NKS_PresetConverter();
void registerTest_NKS_DefaultMapping();

// Place in the table is run order, so moving an entry moves its whole unit. The length follows
// from the initializer, and no count needs updating. A function that is declared above but left
// out here still compiles, and its cases are then not reached through this table.
inline constexpr UnitRegistration kUnits[] = {
    registerTest_QZ_STD,
    registerTest_QZ_String,
    registerTest_QZ_math,
    registerTest_QZ_VectorMath,
    registerTest_MathMain,
    registerTest_QZ_Dictionary,
    registerTest_QZ_FilePath,
    registerTest_QZ_Filesystem,
    registerTest_QZ_FilesystemFactory,
    registerTest_QZ_PlatformFilesystem,
    registerTest_QZ_TuneFile,
    registerTest_QZ_ProcessDescription,
    registerTest_QZ_FFT,
    registerTest_QZ_SampleDelay,
    registerTest_QZ_ModuleKindRecords,
    registerTest_NKS_MsgPackChunk,
    registerTest_NKS_File,
    registerTest_NKS_PresetConverter,
    registerTest_NKS_DefaultMapping,
};
} // namespace QZ_SelfCheck
