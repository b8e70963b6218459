// The buffer the Enter Text dialogs share (one text input at a time in the process), and the
// two conversions between a target text and what the dialog shows: line ends become CR LF on
// the way in and LF on the way back. Both are bound by the target's length and the buffer's
// size. GUI thread only; depends on nothing but the C library.
#pragma once

namespace QZ_TextInputBuffer
{
// Terminator included.
constexpr int kSize = 1024;

// Fills the buffer from text: each LF or CR becomes CR LF, reading stops at the end of the
// text or after length characters, and at most length - 1 characters (never more than
// kSize - 1) are kept. An empty or missing text shows "...".
void fill(const char* text, int length);
// Copies the buffer into target: CR LF, LF CR and a lone CR become LF; at most length - 1
// characters and a terminator. Nothing happens for a null target or a length below 1.
void copyTo(char* target, int length);
const char* get();
// What the dialog hands back (at most kSize - 1 characters are kept).
void set(const char* text);
} // namespace QZ_TextInputBuffer
