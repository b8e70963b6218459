// The desktop's CLIPBOARD selection behind the in-process clipboard: text put on the clipboard
// is offered to other programs (UTF8_STRING, STRING and their kin) with the editor's window as
// owner, and text another program owns is read back. Only QZ_PlatformClipboard.cpp calls these,
// for kClipboardText alone. They act only on the GUI thread while an editor window is open on a
// display (X11::latestConnection); everywhere else they answer false and the caller keeps to its
// in-process store. Text on this side is Windows-1252.
#pragma once

#include <functional>
#include <string>

namespace QZ_Platform::X11
{
// Makes the editor's window the owner of CLIPBOARD; what other programs then get is the
// in-process text at the time they ask (storedClipboardText). False when there is no display
// or the server kept another owner.
bool claimDesktopClipboard();

// Another program's text, when one owns CLIPBOARD and answered within about a second. False
// when we own it ourselves, nobody does, or the answer was refused, late or malformed. Waits
// for the answer on the editor's connection.
bool readDesktopClipboard(std::string& text);

// The same without waiting: true when another program is asked, and then done gets its text
// (got false when it refused or did not answer in time) from the editor's event handling, once,
// unless a newer read or the editor's closing drops it. False when there is no one to ask.
bool readDesktopClipboardLater(std::function<void(bool got, std::string text)> done);

// The in-process clipboard's text up to its first 0; false when it holds none. Implemented by
// QZ_PlatformClipboard.cpp.
bool storedClipboardText(std::string& text);
} // namespace QZ_Platform::X11
