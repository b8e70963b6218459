// Where the product keeps its files: getFolder sets a QZ_Directory to one of the product's
// folders by kind and makes the missing levels. All kinds but the shell folders (8, 12) lie
// below the base data folder: the platform's base folder (ZELQUORIN_BASE, else the XDG data
// folder) with maker and product levels, or the alternate data folder "Zelquorin.data"
// beside the plug-in library (a folder, or a symbolic link standing in for the shortcut
// "Zelquorin.data.lnk"), which drops the maker and product levels. The alternate folder is
// read-only to the plug-in (it may lie inside an installed bundle): only the data kind is
// taken from it; every other kind, which the user writes to, stays in the platform's base
// folder and receives a copy of each file the alternate folder holds of it once (a list in the
// user folder names those received, so what the user deletes stays deleted). Every result is a
// Win32 error code (0 success). Called from the GUI thread and the audio manager's setup; the
// process-wide alternate-folder state has no lock and is shared by all instances.
#pragma once

#include "QZ_String.h"

#include <cstdint>

class QZ_Directory;

inline constexpr const char* QZ_ProductName = "Zelquorin";

using QZ_FolderKind = int;
enum : QZ_FolderKind
{
    kFolderData = 1,             // base/maker/product/Data/
    kFolderPresets = 2,          // base/maker/Presets/product/
    kFolderModulePresets = 3,    // base/maker/product/Modules/
    kFolderNKSPresets = 4,       // base/maker/product/NKS/product/, never created
    kFolderMetaAssignments = 5,  // base/maker/product/MetaAssignment/
    kFolderTuningFiles = 6,      // base/maker/Tunefiles/
    kFolderControllerMaps = 7,   // base/maker/CCMaps/
    kFolderDocuments = 8,        // option 1: the user's documents, else the shared ones
    kFolderSupport = 9,          // base/maker/Support/
    kFolderVST = 10,             // base/VST/
    kFolderNone = 11,            // folder left unchanged; so is any unknown kind
    kFolderDesktop = 12,         // the user's desktop
    kFolderSupportToo = 13,      // as kFolderSupport
};

// The option getFolder takes; only kFolderDocuments reads it. The values are the design's:
// the product's own callers pass kFolderOptionShared, the trace log kFolderOptionPersonal.
enum : std::int16_t
{
    kFolderOptionNone = 0,
    kFolderOptionPersonal = 1, // kFolderDocuments: the user's own documents
    kFolderOptionShared = 2,   // kFolderDocuments: the shared documents
};

// Whether the last probe found an alternate data folder.
extern bool QZ_UseAlternateDir;

// The alternate data folder's own folder of a kind the user writes to (its factory presets,
// tunings or support files), to be read only, where the user's folder cannot be had: 0 with the
// folder set; 3 when no alternate folder is in use, 2 when it holds nothing of that kind.
int getFactoryFolder(QZ_Directory& folder, QZ_FolderKind kind, const char* product);
// Kinds 6 to 13 never read product; kinds 8, 10, 11 and 12 never read maker (null is fine).
// A non-zero code stops at the failing level, leaving the folder at the last level reached.
int getFolder(QZ_Directory& folder, QZ_FolderKind kind, std::int16_t option, const char* maker, const char* product);
int getMakerDir(QZ_Directory& folder, const char* maker);
int getProductDir(QZ_Directory& folder, const char* maker, const char* product);
// The base data folder. Probes the disk on every call; the alternate folder's text, once
// found, is kept for the life of the process.
int SApplicationDir(QZ_Directory& folder);
// Probes for the alternate data folder; returns the one found (ending with "/"), or the one
// an earlier probe found, or an empty string.
QZ_String getAltDirString();
// A shell folder (QZ_Platform::ShellFolder), made when missing. Never 0 on failure.
int setToShellFolder(QZ_Directory& folder, int shellFolder);
// The same folder's path, whether it exists or not: nothing is made. Never 0 on failure.
int findShellFolder(QZ_Directory& folder, int shellFolder);
