// The self-checks' scratch folders.
#include "QZ_SelfCheckTmp.h"

#include "QZ_PlatformUtf8.h"
#include "QZ_STD.h"

#include <filesystem>

#include <cstdlib>

namespace QZ_SelfCheck
{

// Whatever an earlier run left under the same name is deleted first. With ZELQUORIN_BASE=/x and
// the name "a" the result is /x/tmp/a; with the variable unset or empty it is tmp/a under the
// current directory.
std::filesystem::path freshTmpFolder(const char* name)
{
    namespace fs = std::filesystem;
    const char* base = std::getenv("ZELQUORIN_BASE");
    const fs::path tmp = fs::absolute(base != nullptr && *base != 0 ? fs::path(base) / "tmp" : fs::path("tmp"));
    const fs::path folder = tmp / name;
    fs::remove_all(folder);
    try
    {
        // A failure here is only traced, since the later create_directories makes missing parents
        // itself and throws to the caller if it can't.
        fs::create_directories(tmp);
    }
    catch (const fs::filesystem_error&)
    {
        QZ_STD::trace("Difficulties to create tmp folder - most likely this is just because of MS' parallel execution of the tests.");
    }
    // remove_all is synchronous here: no settling pause is needed before making it again.
    fs::create_directories(folder);
    return folder;
}

QZ_String toQZString(const std::filesystem::path& p)
{
    // A path that fails to convert into these 1024 units comes back as an empty string.
    char16_t text[1024];
    if (!QZ_Platform::utf8ToUtf16(p.c_str(), text, 1024))
        return QZ_String();
    return QZ_String(text);
}

} // namespace QZ_SelfCheck
