// The two file notices, each shown at most once per process.
#include "QZ_FileNotices.h"
#include "QZ_PlatformNotices.h"
#include "QZ_STD.h"
#include "QZ_String.h"

#include <atomic>
#include <string.h>

namespace QZ_FileNotices
{
namespace
{
// Builds the text for a failed create or open, traces it and passes it to the platform's notice
// display. Each kind has its own atomic flag, taken before any formatting, so later failures of
// that kind return at once without even a trace. The two flags are independent: a create notice
// does not use up the open notice.
constexpr int kTextCapacity = 512;
constexpr const char* kCreateFailureFormat =
    "file couldn't be created to %S - this is most likely a problem with file permissions.Check out the FAQ "
    "section on %s to solve file permisson issues.";
// The open notices say the system's own reason: a missing file is no problem of permissions.
constexpr const char* kWriteFailureFormat = "file couldn't be written to %S - %s. Check out the FAQ section on %s "
                                            "to solve file problems.";
// The arguments must follow this order: path, reason, FAQ address. %S takes a pointer to a
// QZ_String, not characters.
constexpr const char* kOpenFailureFormat = "file couldn't be opened %S - %s. Check out the FAQ section on %s "
                                           "to solve file problems.";

std::atomic<bool> createNoticeArmed{true};
std::atomic<bool> openNoticeArmed{true};

void showText(const char* title, const char* text)
{
    // Passed through "%s" because the finished text contains a path, whose own percent signs must
    // not be read as format codes.
    QZ_STD::trace("%s", text);
    QZ_Platform::showNotice(title, text);
}

void show(const char* title, const char* format, const QZ_String& filePath)
{
    char text[kTextCapacity];
    QZ_STD::snprintf(text, kTextCapacity, format, &filePath, kFaqAddress);
    showText(title, text);
}
} // namespace

void showCreateFailure(const QZ_String& fullPath)
{
    // exchange reads and clears the flag in one step, so of two threads failing together only one
    // sees true and shows the notice.
    if (createNoticeArmed.exchange(false))
        show("zavo Error 1", kCreateFailureFormat, fullPath);
}

void showOpenFailure(const QZ_String& filePath, bool writeAccess, int cause)
{
    if (!openNoticeArmed.exchange(false))
        return;
    char why[128];
    // This form of strerror_r returns the text, which may lie outside why, so the returned pointer
    // is used and not the buffer.
    const char* reason = cause != 0 ? ::strerror_r(cause, why, sizeof why) : "unknown cause";
    char text[kTextCapacity];
    QZ_STD::snprintf(text, kTextCapacity, writeAccess ? kWriteFailureFormat : kOpenFailureFormat, &filePath, reason,
                     kFaqAddress);
    showText("zavo Error 3", text);
}

void rearm()
{
    createNoticeArmed = true;
    openNoticeArmed = true;
}

} // namespace QZ_FileNotices
