// Clipboard formats and the clipboard. Formats: two built-in numbers (text, file drop) and a
// process-wide registry of named formats whose numbers follow the order of registration. The
// clipboard itself is held in this process: bytes per format. Safe on any thread; the GUI uses
// it from its own thread. There, while an editor window is open on an X display, text also
// reaches the desktop both ways (QZ_PlatformX11Clipboard.h): text put here is offered as the
// CLIPBOARD selection, and reading text asks the program that owns it, if another does.
// Registered formats stay in the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace QZ_Platform
{
using ClipboardFormat = std::uint32_t;
constexpr ClipboardFormat kClipboardNoFormat = 0;
constexpr ClipboardFormat kClipboardText = 1;      // bytes of text with a terminating 0
constexpr ClipboardFormat kClipboardFileDrop = 15; // a file-drop record (QZ_PlatformFileDrop.h)
constexpr ClipboardFormat kFirstRegisteredFormat = 0xC000;

// The number of a named format: the same for every spelling that differs only in ASCII case,
// new names get the next number from kFirstRegisteredFormat on. 0 for an empty name or when
// the range is used up.
ClipboardFormat registerClipboardFormat(std::string_view name);
// The registered name ("" for built-in and unknown numbers).
std::string clipboardFormatName(ClipboardFormat format);

class Clipboard
{
public:
    // Opening fails while it is open (another user holds it) or while tests make it unavailable.
    static bool open();
    static bool close();
    static bool isOpen();
    // These three need the clipboard open. Text read with getData may come from another
    // program (waiting about a second at most for its answer).
    static bool empty();
    static bool setData(ClipboardFormat format, const void* data, std::size_t size);
    static bool getData(ClipboardFormat format, std::vector<std::uint8_t>& data);
    // These two do not.
    static bool hasFormat(ClipboardFormat format);
    static std::vector<ClipboardFormat> formats();

    // Text in one call, opening and closing around it: the text is stored with a terminating 0
    // and read back up to its first 0. getText answers "" when the clipboard cannot be opened or
    // holds no text.
    static bool setText(std::string_view text);
    static std::string getText();
    // getText for a paste that must not wait: the text reaches done once, inside this call, or,
    // while another program owns the desktop's clipboard, when it answers (from the editor's
    // event handling), its own text then, else this clipboard's. Never when the editor closes
    // first or a newer paste asks again.
    static void getTextLater(std::function<void(std::string text)> done);

    // Tests: while unavailable, open fails.
    static void setAvailable(bool available);
    // Tests: empties it and closes it.
    static void reset();
};
} // namespace QZ_Platform
