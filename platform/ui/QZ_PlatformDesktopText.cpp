// Texts exchanged with other programs: code pages and file lists.
#include "QZ_PlatformDesktopText.h"

#include "QZ_Platform.h"
#include "QZ_PlatformUtf8.h"

#include <unistd.h>

namespace QZ_Platform
{
namespace
{
// Value of one hex digit in either case, or -1, which pathOfFileUri tests as a negative number to
// refuse a malformed escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of a file URI (percent-decoded UTF-8), or "" for other URIs and malformed ones.
std::string pathOfFileUri(std::string_view uri, std::string_view hostName)
{
    if (uri.size() < 6 || !sameNameIgnoringCase(uri.substr(0, 5), "file:"))
        return {};
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//")
    {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return {};
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !sameNameIgnoringCase(host, "localhost") && !sameNameIgnoringCase(host, hostName))
            return {};
        // The slash that ended the host stays, because it is the root of the path that the next
        // test asks for.
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/')
        return {};
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text. For "/a%41" i is 2 and i + 2 is 4, below the size
        // 5; "/a%4" is refused.
        if (i + 2 >= rest.size())
            return {};
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        // %00 is refused along with bad digits: a 0 byte would cut the path short where it is
        // later read as a C string.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return {};
        // "%C3%A9" becomes the two bytes C3 A9. Escapes yield bytes, not characters, so the UTF-8
        // is put together here and converted by the caller.
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

} // namespace

// Folds A to Z by setting bit 0x20 ('A' 0x41 becomes 'a' 0x61) and compares other bytes exactly,
// so the result does not depend on the locale.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] | 0x20) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] | 0x20) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

std::string utf8FromAnsi(std::string_view ansi)
{
    std::u16string wide;
    wide.reserve(ansi.size());
    for (const char c : ansi)
    {
        if (c == '\0') // every reader of the text stops there
            break;
        wide += ansiCharToWide(static_cast<unsigned char>(c));
    }
    return utf16ToUtf8(wide.c_str());
}

// The test against 0xFFFF catches characters beyond 16 bits and kMalformedUtf8 alike. It has to
// come before the cast to char16_t, which would drop the upper bits.
std::string ansiFromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    decodeUtf8(utf8, [&](char32_t c) { out += c > 0xFFFF ? '?' : wideCharToAnsi(char16_t(c)); });
    return out;
}

std::string latin1FromAnsi(std::string_view ansi, bool& exact)
{
    std::string out;
    out.reserve(ansi.size());
    exact = true;
    for (const char c : ansi)
    {
        const char16_t wide = ansiCharToWide(static_cast<unsigned char>(c));
        // Latin-1 agrees with Unicode from 0xA0 to 0xFF, so those values are stored as they are.
        // The euro, U+20AC, falls outside and becomes '?'.
        if (wide < 0x80 || (wide >= 0xA0 && wide <= 0xFF))
            out += char(wide);
        else
        {
            out += '?';
            exact = false;
        }
    }
    return out;
}

std::string ansiFromLatin1(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1)
        out += wideCharToAnsi(char16_t(static_cast<unsigned char>(c)));
    return out;
}

// The last byte of the buffer is kept out of the call, so the name ends with a 0 even if it was
// cut.
std::string localHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::vector<std::u16string> filesOfUriList(std::string_view text, std::string_view hostName, std::size_t maxFiles)
{
    std::vector<std::u16string> files;
    std::size_t start = 0;
    // Skipped lines do not count towards maxFiles; the limit is on the files accepted.
    while (start < text.size() && files.size() < maxFiles)
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Removes the CR of a CR LF ending and 0 bytes a sender put after the text. A 0 left in
        // the middle makes the line malformed.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.find('\0') != std::string_view::npos)
            continue;
        const std::string path = pathOfFileUri(line, hostName);
        if (path.empty())
            continue;
        // UTF-16 never needs more units than the UTF-8 has bytes, so path.size() + 1 holds the
        // result and its 0; the resize below trims the rest.
        std::u16string wide(path.size() + 1, u'\0');
        if (!utf8ToUtf16(path.c_str(), wide.data(), int(wide.size())))
            continue;
        wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
        if (!wide.empty())
            files.push_back(std::move(wide));
    }
    return files;
}

std::string uriListOfFiles(const std::vector<std::u16string>& files)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::u16string& file : files)
    {
        const std::string path = utf16ToUtf8(file.c_str());
        if (path.empty() || path.front() != '/')
            continue;
        list += "file://";
        for (const char c : path)
        {
            const unsigned char u = static_cast<unsigned char>(c);
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/' ||
                u == '-' || u == '.' || u == '_' || u == '~')
                list += c;
            else
            {
                list += '%';
                list += kHex[u >> 4];
                list += kHex[u & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}
} // namespace QZ_Platform
