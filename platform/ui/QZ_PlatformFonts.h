// Where fonts come from: the system's fonts folder and the default Unicode font that text
// falls back to when no font is chosen (DejaVu Sans from fonts-dejavu-core unless configured
// otherwise). When neither exists, text uses kFallbackFontName in the product's own fonts
// folder, copied there from kFallbackFontSource when the data folder is installed. Any thread;
// the setting is guarded.
#pragma once

#include <string>

namespace QZ_Platform
{
constexpr const char* kFallbackFontName = "Vera.ttf";
constexpr const char* kFallbackFontSource = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr const char* kDefaultUnicodeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The system's fonts folder with a trailing "/" ("/usr/share/fonts/truetype/" where it
// exists), or "" when there is none.
std::string systemFontsFolder();
// The default Unicode font file when it exists, else "".
std::string defaultUnicodeFontPath();
// Chooses another default font file ("" restores DejaVu Sans).
void setDefaultUnicodeFont(const std::string& path);
} // namespace QZ_Platform
