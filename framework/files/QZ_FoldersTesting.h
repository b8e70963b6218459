// Test-only access to the process-wide alternate-data-folder state of QZ_Folders.cpp.
// Product code never includes this.
#pragma once

namespace QZ_FoldersTesting
{
// Back to the state at load: no alternate folder found or cached, flag cleared.
void forgetAlternateFolder();
} // namespace QZ_FoldersTesting
