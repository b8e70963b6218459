// The one sanitiser for preset names. A name may come from a preset file or a host state
// (the "PFile" text), so it is cleaned before it becomes part of a line of state text or of
// a file name: control characters would start new lines (and script blocks) in a state,
// separators and ".." would leave the preset folder. Plain functions, any thread.
#pragma once

namespace QZ_PresetName
{
// Characters of a name in a "#pgm=" line.
inline constexpr int kProgramNameLength = 58;

// Copies name (null: empty) into out, cut to capacity - 1 characters; control characters
// (codes below blank, and DEL) become "_". Returns the length written.
int clean(char* out, int capacity, const char* name);

// clean, then "/", "\\" and every ".." removed, so the result is one plain file name (it may
// be empty; a lone "." gives empty too). Returns the length written.
int toFileName(char* out, int capacity, const char* name);

// Why a name the user typed for a new preset or folder cannot be one, in words for the dialog
// it was typed in; null when it can. Refused: line breaks, tabs and other control characters;
// a name of nothing but blanks and dots; a first dot (the file would be hidden, and no folder
// listing shows it). An empty name is no answer and no problem either: the caller decides.
const char* typedNameProblem(const char* name);

// "#pgm=" followed by the cleaned name cut to kProgramNameLength characters; no line end.
int programLine(char* out, int capacity, const char* name);
} // namespace QZ_PresetName
