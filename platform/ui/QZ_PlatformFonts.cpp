// Where fonts come from: the fonts folder and the default font.
#include "QZ_PlatformFonts.h"

#include <mutex>
#include <sys/stat.h>

namespace QZ_Platform
{
namespace
{
// Looks fonts up on disk at each call, so one installed or removed later is noticed; the mutex
// guards the configured path, the only shared state.
std::mutex fontMutex;
std::string configuredFont;

bool isFolder(const char* path)
{
    struct stat info{};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat info{};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

std::string systemFontsFolder()
{
    for (const char* folder : {"/usr/share/fonts/truetype/", "/usr/share/fonts/"})
        if (isFolder(folder))
            return folder;
    return {};
}

std::string defaultUnicodeFontPath()
{
    // The path is copied under the lock and checked on disk after it, so a slow disk does not hold
    // up other threads.
    std::string path;
    {
        std::lock_guard<std::mutex> lock(fontMutex);
        path = configuredFont.empty() ? std::string(kDefaultUnicodeFont) : configuredFont;
    }
    // A configured file that is missing gives "", not the built-in default.
    return isFile(path) ? path : std::string();
}

void setDefaultUnicodeFont(const std::string& path)
{
    std::lock_guard<std::mutex> lock(fontMutex);
    configuredFont = path;
}
} // namespace QZ_Platform
