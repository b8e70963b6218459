// The framework's small routines on zero-terminated narrow texts and on std::string, used by
// the text-file readers, the preset saver and the GUI. All character tests are plain ASCII;
// nothing looks at a locale. Reentrant; no routine allocates except the std::string ones.
// Texts are never grown beyond what the caller passed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QZ_STD
{

// --- copying, comparing, measuring ---------------------------------------------------------
// Returns the address of the copied terminator, for chaining.
char* Strcpy(char* destination, const char* source);
// 0 when equal, 1 otherwise (no ordering).
int Strcmp(const char* a, const char* b);
int Strlen(const char* text);
// Copies at most n - 1 characters and terminates; returns the number copied. n below 1
// writes nothing.
int Strncpy(char* destination, const char* source, int n);
// Terminated copy with A-Z lowered; returns the number of characters written.
int toLower(char* destination, const char* source);
// In place, a-z raised; returns the text.
char* toUpper(char* text);
// Milliseconds since system start; wraps after 49.7 days.
std::uint32_t getTickCount();

// --- searching -----------------------------------------------------------------------------
// First occurrence of the pattern in the text (or just past it with skipPast); null when
// there is none or when either text is empty.
const char* Find(const char* text, const char* pattern, bool skipPast = false);
inline char* Find(char* text, const char* pattern, bool skipPast = false)
{
    return const_cast<char*>(Find(static_cast<const char*>(text), pattern, skipPast));
}
// Index of the first occurrence (note the argument order), -1 when none or pattern empty.
int find(const char* pattern, const char* text);
// The text after the last '/' or '\' that is followed by a character ("a/b/" gives "b/").
const char* getFileName(const char* path);
// Case-insensitive abbreviation match: the first characters must agree, then the pattern's
// other characters are found in order. Returns the text index of the last match (1 for a
// one-character pattern), 0 for no match. "Filter Cutoff" / "fc" gives 7.
int matchAbbreviation(const char* text, const char* pattern);
// Index of the 32-character field equal to the text; the table ends at an empty field.
int findNameIndex(const char (*table)[32], const char* text);

// A native preset is text (its binary parts are written as letters), which a saved preset may
// end with terminating zeros. An empty text, or bytes with control characters other than line
// ends and tabs, would load nothing and still take the preset's place and name. The one rule
// for what is a preset, of the preset browser and of the audio manager's loadPreset: blanks or
// a byte-order mark before its header line are text like any other.
bool isPresetText(const char* text, std::int64_t size);

// --- changing in place -------------------------------------------------------------------
// Every character of the set becomes the replacement; returns the number replaced.
int replaceChars(char* text, const char* set, char replacement);
// Resolves \" \' \\ \t; \n and \r each give CR LF, an escaped CR/LF pair gives one CR LF; a
// backslash before any other character stays and that character goes. Returns the text.
char* unescape(char* text);
// Drops leading and trailing blanks and tabs and turns each inner run of them into one blank.
char* trimWhitespace(char* text);
// Cuts the first extension of the comma-separated list (no dots, case-sensitive) that ends
// the name, dot included. Returns whether one was cut.
bool removeExtensions(char* name, const char* extensions);

// --- producing ---------------------------------------------------------------------------
// Fits the source into n characters by cutting its middle ("abcde...op"); texts of 7 or
// fewer are cut at the end. The destination holds n + 1. Returns the length written.
int shortenMiddle(char* destination, const char* source, int n);
// Note number of a name such as "C3" (60), "Db3" (61) or "C-2" (0); looks at three characters.
float getNote(const char* name);

std::string stdString_trimWhitespaces(std::string text, bool alsoLineBreaks = true);
std::vector<std::string> stdVector_trimWhitespaces(std::vector<std::string> texts, bool alsoLineBreaks,
                                                   bool dropEmpty);
// Parts between separators, exact. A quote character (0 for none) protects the separator
// directly after an odd run of quotes; quote characters stay in the parts.
std::vector<std::string> stdString_split(std::string text, char separator, char quote, bool dropEmpty);

} // namespace QZ_STD
