// One tokenized skin-script line: the line reader shared by the preference-file reader and
// the GUI's skin-script interpreter. A record belongs to one reader at a time (one thread);
// the field pointers point into the record's own text and stay valid until the next clear
// or tokenize. Nothing here allocates.
#pragma once

#include <cstdint>

struct QZ_ScriptLine
{
    static constexpr int kTextSize = 1024;
    static constexpr int kMaxFields = 32;
    static constexpr int kMaxNumbers = 16;

    // The line as kept, every field separator turned into a NUL.
    char text[kTextSize];
    // One attribute value while its numbers are parsed.
    char scratch[128];
    float floatValues[kMaxNumbers];
    std::int32_t intValues[kMaxNumbers];
    std::uint32_t hexValues[kMaxNumbers];
    // Index of the last field (fields 0..fieldCount); field 0 is the keyword.
    std::int32_t fieldCount;
    char* fields[kMaxFields];

    // Empty text, no fields, every number 0.
    static void clear(QZ_ScriptLine* line);
    // Reads the line starting at *position (below length) into the record and leaves
    // *position just past the character that ended it. Blanks, tabs and "=" separate fields
    // outside single quotes; inside them they stay, as a blank; the quotes are dropped;
    // "//" to the line end and "/*" to "*/" are comments. Lines longer than 1023 characters
    // are cut; a line of more than 32 fields keeps its text in the last field.
    static void tokenize(std::int32_t* position, const char* text, std::int32_t length, QZ_ScriptLine* line);
    // The value field after the first field equal to the name of attribute-table row
    // `attribute`, null when there is none (count 0). Text rows give count 1; numeric rows
    // also parse the value's blank-separated numbers (at most 16) into the number array of
    // their type, and count is the number of parts.
    static const char* getAttribute(QZ_ScriptLine* line, std::int32_t attribute, std::int32_t* count);
};
