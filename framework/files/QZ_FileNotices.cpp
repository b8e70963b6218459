// The two file notices, each shown at most once per process.
#include "QZ_FileNotices.h"
#include "QZ_PlatformNotices.h"
#include "QZ_STD.h"
#include "QZ_String.h"

#include <atomic>

namespace QZ_FileNotices
{
namespace
{
constexpr int kTextCapacity = 512;
constexpr const char* kCreateFailureFormat =
    "file couldn't be created to %S - this is most likely a problem with file permissions.Check out the FAQ "
    "section on %s to solve file permisson issues.";
constexpr const char* kWriteFailureFormat = "file couldn't be written to %S - this is a problem with file "
                                            "permissions. Check out the FAQ section on %s to solve file "
                                            "permisson issues.";
constexpr const char* kOpenFailureFormat = "file couldn't be opened %S - this is a problem with file "
                                           "permissions. Check out the FAQ section on %s to solve file "
                                           "permisson issues.";

std::atomic<bool> createNoticeArmed{true};
std::atomic<bool> openNoticeArmed{true};

void show(const char* title, const char* format, const QZ_String& filePath)
{
    char text[kTextCapacity];
    QZ_STD::snprintf(text, kTextCapacity, format, &filePath, kFaqAddress);
    QZ_STD::trace("%s", text);
    QZ_Platform::showNotice(title, text);
}
} // namespace

void showCreateFailure(const QZ_String& fullPath)
{
    if (createNoticeArmed.exchange(false))
        show("zavo Error 1", kCreateFailureFormat, fullPath);
}

void showOpenFailure(const QZ_String& filePath, bool writeAccess)
{
    if (openNoticeArmed.exchange(false))
        show("zavo Error 3", writeAccess ? kWriteFailureFormat : kOpenFailureFormat, filePath);
}

void rearm()
{
    createNoticeArmed = true;
    openNoticeArmed = true;
}

} // namespace QZ_FileNotices
