// How getFolder reaches each folder kind: the root it starts from and the levels it enters
// below it. Kinds not listed (11 and unknown ones) leave the folder unchanged.
#pragma once

#include "QZ_Folders.h"
#include "QZ_PlatformFiles.h"

namespace QZ_FolderKinds
{
enum class Root
{
    Product,     // getProductDir
    Maker,       // getMakerDir
    Application, // SApplicationDir
    Shell,       // setToShellFolder
};

struct Row
{
    QZ_FolderKind kind;
    Root root;
    const char* level;   // entered below the root; null for none
    bool createLevel;
    bool productLevel;   // then the product name
    bool createProduct;
    int shellFolder;     // for Root::Shell
};

inline constexpr Row kRows[] = {
    {kFolderData, Root::Product, "Data", true, false, false, 0},
    {kFolderPresets, Root::Maker, "Presets", true, true, true, 0},
    {kFolderModulePresets, Root::Product, "Modules", true, false, false, 0},
    {kFolderNKSPresets, Root::Product, "NKS", false, true, false, 0},
    {kFolderMetaAssignments, Root::Product, "MetaAssignment", true, false, false, 0},
    {kFolderTuningFiles, Root::Maker, "Tunefiles", true, false, false, 0},
    {kFolderControllerMaps, Root::Maker, "CCMaps", true, false, false, 0},
    {kFolderDocuments, Root::Shell, nullptr, false, false, false, QZ_Platform::kShellFolderCommonDocuments},
    {kFolderSupport, Root::Maker, "Support", true, false, false, 0},
    {kFolderVST, Root::Application, "VST", true, false, false, 0},
    {kFolderDesktop, Root::Shell, nullptr, false, false, false, QZ_Platform::kShellFolderDesktop},
    {kFolderSupportToo, Root::Maker, "Support", true, false, false, 0},
};

// Option 1 of kFolderDocuments selects the user's own documents.
inline constexpr int kDocumentsOptionPersonal = kFolderOptionPersonal;
} // namespace QZ_FolderKinds
