// Text that crosses between the editor and other programs: Windows-1252 (the framework's text)
// to and from UTF-8 and Latin-1, and file lists as text/uri-list. What other programs send is
// outside input: every length is checked, malformed bytes are never trusted. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace QZ_Platform
{
// What decodeUtf8 hands over for a byte that starts no valid sequence, or for a sequence that
// is overlong, a surrogate or beyond U+10FFFF.
constexpr char32_t kMalformedUtf8 = 0xFFFFFFFFu;

// Calls take(character) for each character of the text in order; a malformed byte is handed
// over as kMalformedUtf8 and skipped alone, an invalid whole sequence once.
template <typename Take> void decodeUtf8(std::string_view text, Take&& take)
{
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80)
            length = 1, c = lead;
        else if ((lead & 0xE0) == 0xC0)
            length = 2, c = lead & 0x1Fu, least = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, c = lead & 0x0Fu, least = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, c = lead & 0x07u, least = 0x10000;
        bool valid = length != 0 && length <= n - i;
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (!valid)
        {
            take(kMalformedUtf8);
            ++i;
            continue;
        }
        i += length;
        take(c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kMalformedUtf8 : c);
    }
}

// Windows-1252 as UTF-8, up to a first 0.
std::string utf8FromAnsi(std::string_view ansi);
// UTF-8 from another program as Windows-1252: malformed bytes and characters Windows-1252
// lacks become '?'.
std::string ansiFromUtf8(std::string_view utf8);
// Windows-1252 as Latin-1 (X's STRING): what Windows-1252 has beyond it (the euro, curly
// quotes) becomes '?'; exact tells whether nothing had to be replaced.
std::string latin1FromAnsi(std::string_view ansi, bool& exact);
std::string ansiFromLatin1(std::string_view latin1);

// The local files of a text/uri-list (lines of file:// URIs on this host or localhost,
// percent-decoded UTF-8 paths; comments, other URIs, relative and malformed ones skipped), at
// most maxFiles of them.
std::vector<std::u16string> filesOfUriList(std::string_view list, std::string_view hostName,
                                           std::size_t maxFiles = 4096);
// Absolute paths as a text/uri-list: percent-encoded file:// lines, each ended by CR LF.
// Relative and empty paths are left out.
std::string uriListOfFiles(const std::vector<std::u16string>& files);
// Whether two names (atoms, URI schemes, host names) are the same but for ASCII case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// This machine's host name, as file URIs name it ("" when unknown).
std::string localHostName();
} // namespace QZ_Platform
