// The file-drop record that a drag of files carries (clipboard format kClipboardFileDrop): a
// 20-byte header (offset of the list, drop point x and y, non-client flag, wide flag; 32-bit
// little-endian each) and a list of zero-terminated paths ended by an empty one, UTF-16LE when
// wide, else Windows-1252 bytes. The parser reads bytes from other programs: it checks every
// length and never reads outside the block.
#pragma once

#include "QZ_PlatformUiTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QZ_Platform
{
constexpr std::size_t kFileDropHeaderSize = 20;

struct FileDrop
{
    PixelPoint point;
    bool nonClient = false;
    bool wide = true;
    std::vector<std::u16string> files;
};

// A wide record of the paths. False (and out empty) when there is no path, or a path is empty
// or holds a zero unit, since the list could not carry it.
bool buildFileDrop(const std::vector<std::u16string>& files, std::vector<std::uint8_t>& out,
                   PixelPoint point = {}, bool nonClient = false);

// Reads a record. False for a block shorter than the header, a list offset outside it, a path
// or list that runs past the end, or a list without paths; out.files then holds the paths that
// were complete.
bool parseFileDrop(const std::uint8_t* data, std::size_t size, FileDrop& out);
} // namespace QZ_Platform
