// Pieces the printf engine and the trace engine share. Internal to the foundation layer:
// other code formats through QZ_STD.h.
#pragma once

class QZ_String;

namespace QZ_STD
{
struct ArgList;
}

namespace QZ_STD::format
{

// Longest output of formatInteger.
inline constexpr int kIntegerMaxLength = 16;

// The integer conversions both engines share (%d %u %x %X %c %M %m): reads one int from
// the record, writes its text into out without a terminator and returns the length; -1
// (nothing read) for any other conversion character.
int formatInteger(char conversion, ArgList& args, char* out);

// Parses the "N" of "%.Nf" at p (just after the "."). Returns true with the decimals when
// an "f" follows a non-negative N, p then just past the "f". Otherwise prints
// "format mismatch error\n" on standard output and returns false with p on the character
// after the digits, which the caller treats as ordinary text.
bool parsePrecision(const char*& p, int& decimals);

// Hands the characters of a %S argument, in the ANSI code page, to put. A null pointer
// gives "NULL"; an empty string or one longer than 10000 units gives nothing. A not-valid
// string raises the "string not valid" assertion.
using CharSink = void (*)(char c, void* context);
void putAnsiString(const QZ_String* text, CharSink put, void* context);

} // namespace QZ_STD::format
