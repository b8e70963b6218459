// The two file notices (the original's message boxes): shown at most once per process each,
// whatever the number of plug-in instances. Called by QZ_Directory::createFile and
// QZ_File::open on failure, on any thread but the audio thread. Each is traced, and shown in a
// message box by an editor that is open (QZ_PlatformNotices.h); nothing goes to the terminal.
// Texts are cut to 511 characters.
#pragma once

class QZ_String;

namespace QZ_FileNotices
{
// Address of the maker's FAQ page that both notices point to.
inline constexpr const char* kFaqAddress = "https://zavo.example/faq";

void showCreateFailure(const QZ_String& fullPath);
// cause: the errno of the failed open, said in the text.
void showOpenFailure(const QZ_String& filePath, bool writeAccess, int cause);
// Arms both notices again, as at load. For tests only.
void rearm();
} // namespace QZ_FileNotices
