// Tokenizing one skin-script line and reading its attributes.
#include "QZ_ScriptLine.h"

#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ScriptAttributeTable.h"

#include <cstring>

namespace
{
// Since "=" counts like a blank, "id=5" and "id 5" give the same two fields.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '=';
}

bool endsLine(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}
} // namespace

// Leaves scratch alone, because getAttribute fills it before reading it.
void QZ_ScriptLine::clear(QZ_ScriptLine* line)
{
    line->text[0] = 0;
    line->fieldCount = 0;
    std::memset(line->floatValues, 0, sizeof line->floatValues);
    std::memset(line->intValues, 0, sizeof line->intValues);
    std::memset(line->hexValues, 0, sizeof line->hexValues);
    for (char*& field : line->fields)
        field = nullptr;
}

// Copies characters into text and cuts it into fields in place. For example, V_PROPERTY id=5
// becomes three fields, "V_PROPERTY", "id" and "5", with fieldCount 2.
void QZ_ScriptLine::tokenize(std::int32_t* position, const char* text, std::int32_t length, QZ_ScriptLine* line)
{
    // One byte stays reserved for the final zero.
    constexpr int kLast = kTextSize - 1;
    int pos = *position;
    int i = 0;
    bool quoted = false;
    bool separated = false;
    line->fieldCount = 0;
    line->fields[0] = line->text;

    while (pos < length)
    {
        const char c = text[pos];
        if (endsLine(c))
        {
            // Takes a single character, so "\r\n" ends this line at "\r" and the next call reads
            // an empty line from "\n".
            ++pos;
            break;
        }
        const char next = pos + 1 < length ? text[pos + 1] : 0;
        if (c == '/' && next == '/')
        {
            // The line end itself is left to end the line.
            while (pos < length && !endsLine(text[pos]))
                ++pos;
            continue;
        }
        if (c == '/' && next == '*')
        {
            pos += 2;
            // Line ends inside a block comment are skipped, so text after the comment still
            // belongs to this line.
            while (pos < length)
            {
                const unsigned char d = static_cast<unsigned char>(text[pos]);
                // A zero or a non-ASCII byte also ends the comment. It is not consumed here; the
                // outer loop handles it as a line end or as text.
                if (d == 0 || d >= 0x80)
                    break;
                if (d == '*' && pos + 1 < length && text[pos + 1] == '/')
                {
                    pos += 2;
                    break;
                }
                ++pos;
            }
            continue;
        }
        ++pos;
        if (c == '\'')
        {
            quoted = !quoted;
            continue;
        }
        if (isSeparator(c))
        {
            if (i == 0 || i >= kLast)
                continue;
            // In quotes, or once the last field is open, a separator is kept as a blank: bounds='0
            // 0 10 20' stays one value of four numbers.
            if (quoted || line->fieldCount == kMaxFields - 1)
            {
                line->text[i++] = ' ';
                separated = false;
                continue;
            }
            // A run of separators counts as one, so "a = b" gives two fields and no empty one
            // between them.
            if (separated)
                continue;
            line->text[i++] = 0;
            line->fields[++line->fieldCount] = line->text + i;
            separated = true;
            continue;
        }
        // Characters beyond the capacity are dropped while pos still advances, so the next call
        // starts at the next line rather than in the rest of this one.
        if (i < kLast)
        {
            line->text[i++] = c;
            separated = false;
        }
    }
    line->text[i] = 0;
    *position = pos;
}

const char* QZ_ScriptLine::getAttribute(QZ_ScriptLine* line, std::int32_t attribute, std::int32_t* count)
{
    if (count)
        *count = 0;
    if (attribute < 0 || attribute >= kNumScriptAttributes)
        return nullptr;
    const QZ_ScriptAttribute& row = kScriptAttributes[attribute];
    const char* value = nullptr;
    // fieldCount is the index of the last field, so k stops one short of it and fields[k + 1]
    // exists.
    for (int k = 0; k < line->fieldCount && k + 1 < kMaxFields; ++k)
        if (line->fields[k] && line->fields[k + 1] && std::strcmp(line->fields[k], row.name) == 0)
        {
            value = line->fields[k + 1];
            break;
        }
    if (!value)
        return nullptr;
    if (row.type == QZ_ScriptAttribute::kText)
    {
        if (count)
            *count = 1;
        return value;
    }

    // The numbers are read from a copy because parsing cuts it up; the returned field stays whole.
    QZ_STD::Strncpy(line->scratch, value, sizeof line->scratch);
    int parts = 0;
    char* cursor = line->scratch;
    while (*cursor && parts < kMaxNumbers)
    {
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor)
            break;
        char* end = cursor;
        while (*end && *end != ' ')
            ++end;
        // The cut is undone after the scan, so the loop finds the blank again and goes on to the
        // next part.
        const char saved = *end;
        *end = 0;
        switch (row.type)
        {
        case QZ_ScriptAttribute::kInteger: QZ_STD::SScanf(cursor, "%d", &line->intValues[parts]); break;
        case QZ_ScriptAttribute::kUnsigned: QZ_STD::SScanf(cursor, "%u", &line->intValues[parts]); break;
        case QZ_ScriptAttribute::kFloat: QZ_STD::SScanf(cursor, "%f", &line->floatValues[parts]); break;
        default: QZ_STD::SScanf(cursor, "%x", &line->hexValues[parts]); break;
        }
        *end = saved;
        // Counts the part whether or not the scan could read a number from it.
        ++parts;
        cursor = end;
    }
    if (count)
        *count = parts;
    return value;
}
