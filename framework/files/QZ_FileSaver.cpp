// Whole-file saves through the platform's temporary-file-and-rename write, with the trace line
// that says why a save failed.
#include "QZ_FileSaver.h"

#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_STD.h"
#include "QZ_String.h"

#include <cstring>
#include <string.h>

namespace
{
// Both save overloads end here with the path in two forms: UTF-16 for the disk call and UTF-8 for
// the trace line. The platform call does the writing and returns an errno value, which is turned
// into words for the trace and for the caller's reason. reason is written only on failure, so a
// caller must look at the returned bool first.
bool saveWide(const char16_t* wide, const std::string& shown, const void* data, std::size_t size,
              QZ_FileSaver::Existing existing, std::string* reason)
{
    // Receives the name of the system call that failed; if it stays null the trace says "open".
    const char* call = nullptr;
    const int error = QZ_Platform::writeWholeFile(wide, data, size,
                                                  existing == QZ_FileSaver::Existing::Keep
                                                      ? QZ_Platform::WholeFileMode::NewOnly
                                                      : QZ_Platform::WholeFileMode::Replace,
                                                  &call);
    if (error == 0)
        return true;
    char words[128];
    // The returned pointer is used because this strerror_r may leave words untouched and point to
    // a fixed text.
    const char* text = ::strerror_r(error, words, sizeof words);
    QZ_STD::trace("Error! %s not saved: %s failed: %s; the file on disk is unchanged", shown.c_str(),
                  call ? call : "open", text ? text : "");
    if (reason)
        *reason = text ? text : "";
    return false;
}
} // namespace

bool QZ_FileSaver::save(const QZ_String& diskPath, const void* data, std::size_t size, Existing existing,
                        std::string* reason)
{
    // The UTF-8 copy is a temporary that lives until saveWide returns, long enough for the trace.
    return saveWide(diskPath.chars(), QZ_Platform::utf16ToUtf8(diskPath.chars()), data, size, existing, reason);
}

bool QZ_FileSaver::save(const std::string& diskPath, const void* data, std::size_t size, Existing existing,
                        std::string* reason)
{
    char16_t wide[4096];
    // An empty path, or one that cannot be converted into the 4096-unit buffer, is refused before
    // anything on disk is touched. No errno exists at this point, so the reason is a fixed text.
    if (diskPath.empty() || !QZ_Platform::utf8ToUtf16(diskPath.c_str(), wide, 4096))
    {
        QZ_STD::traceString("Error! %s not saved: the path is not usable", diskPath.c_str());
        if (reason)
            *reason = "the path is not usable";
        return false;
    }
    return saveWide(wide, diskPath, data, size, existing, reason);
}
