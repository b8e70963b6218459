// The scanf engine and its number parsers.
#include "QZ_STD.h"
#include "QZ_STD_negativePowersOfTen.h"

#include <cstdint>

namespace QZ_STD
{
namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The destinations of one SScanf call. It walks the format exactly as the engine does, so a
// conversion the engine does not know takes no slot here either; %s adds its capacity slot.
void collectDestinations(ArgList& args, const char* format, va_list list)
{
    args.readIndex = 0;
    args.count = 0;
    for (const char* f = format; *f != '\0'; ++f)
    {
        if (*f != '%')
            continue;
        const char conversion = *++f;
        switch (conversion)
        {
        case 'd': case 'u': case 'x': case 'X': case 'f': case 'c': case 'S':
            args.pushPtr(va_arg(list, void*));
            break;
        case 's':
            args.pushPtr(va_arg(list, void*));
            args.pushInt(va_arg(list, int));
            break;
        case '\0':
            return;
        default:
            break;
        }
    }
}

// Whether the number a %d, %u or %x conversion finds at text fits the 32 bits it is stored in:
// an int for %d, an unsigned for %u and %x (stored with the same bits). The parsers wrap, which
// would turn a longer number into another one.
bool fitsDestination(const char* text, char conversion)
{
    if (conversion == 'x' || conversion == 'X')
    {
        while (*text == '0')
            ++text;
        int digits = 0;
        while (hexDigitValue(text[digits]) >= 0)
            ++digits;
        return digits <= 8;
    }
    const bool negative = conversion == 'd' && *text == '-';
    if (negative)
        ++text;
    const std::uint64_t limit = conversion == 'u' ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t value = 0;
    for (; isDigit(*text); ++text)
        if ((value = value * 10u + std::uint64_t(*text - '0')) > limit)
            return false;
    return true;
}

// The refused number, its sign and digits, cut to what a trace line needs.
void traceRefusedNumber(const char* text, char conversion)
{
    char number[32];
    int n = 0;
    if (conversion == 'd' && *text == '-')
        number[n++] = '-';
    const bool hex = conversion == 'x' || conversion == 'X';
    for (; n < int(sizeof number) - 1 && (hex ? hexDigitValue(text[n]) >= 0 : isDigit(text[n])); ++n)
        number[n] = text[n];
    number[n] = '\0';
    trace("Error! SScanf: %s does not fit %s, not read", number, conversion == 'd' ? "an int" : "32 bits");
}

// Copies one %s field: up to the stop character or the end of the text. Only capacity - 1
// characters are stored; the rest of the field is passed over so the format stays in step.
const char* copyField(const char* text, char stop, char* dest, int capacity)
{
    int stored = 0;
    for (; *text != '\0' && *text != stop; ++text)
    {
        if (stored < capacity - 1)
            dest[stored++] = *text;
    }
    dest[stored] = '\0';
    return text;
}
} // namespace

int SScanf(const char* text, const char* format, ...)
{
    if (format == nullptr)
        return 0;
    ArgList args;
    va_list list;
    va_start(list, format);
    collectDestinations(args, format, list);
    va_end(list);
    return SScanfArgs(text, format, args);
}

int SScanfArgs(const char* text, const char* format, ArgList args)
{
    if (text == nullptr || format == nullptr)
        return 0;
    while (isBlank(*format))
        ++format;
    while (isBlank(*text))
        ++text;
    const char* const textStart = text;
    int stored = 0;

    while (*format != '\0' && *text != '\0')
    {
        if (*format != '%')
        {
            ++format;
            ++text;
            continue;
        }
        while (isBlank(*text))
            ++text;
        if (*text == '\0')
            break;
        const char conversion = format[1];
        if (conversion == '\0')
            break;

        switch (conversion)
        {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
            if (int* dest = static_cast<int*>(args.getNextPtr()))
            {
                // Stored wrapped, it would be read as another number: refused, and the
                // values after it are not read either.
                if (!fitsDestination(text, conversion))
                {
                    traceRefusedNumber(text, conversion);
                    return stored;
                }
                if (conversion == 'd')
                    text += parseSignedInt(text, dest);
                else if (conversion == 'u')
                    text += parseDecimal(text, dest);
                else
                    text += parseHex(text, dest);
                ++stored;
            }
            break;
        case 'f':
            if (float* dest = static_cast<float*>(args.getNextPtr()))
            {
                text += atof(text, dest);
                ++stored;
            }
            break;
        case 'c':
            if (char* dest = static_cast<char*>(args.getNextPtr()))
            {
                *dest = *text;
                ++stored;
            }
            break;
        case 's':
        {
            char* dest = static_cast<char*>(args.getNextPtr());
            const int capacity = args.getNextInt();
            if (dest != nullptr && capacity > 0)
            {
                text = copyField(text, format[2], dest, capacity);
                ++stored;
            }
            break;
        }
        case 'S':
            trace("percent-S not supported in SScanf!");
            args.getNextPtr();
            while (*text != '\0' && *text != format[2])
                ++text;
            break;
        default:
            // The design steps the text back here; never before its start.
            if (text > textStart)
                --text;
            break;
        }
        format += 2;
    }
    return stored;
}

int parseDecimal(const char* text, int* out)
{
    unsigned value = 0;
    int n = 0;
    for (; isDigit(text[n]); ++n)
        value = value * 10u + unsigned(text[n] - '0');
    if (n > 0)
        *out = int(value);
    return n;
}

int parseHex(const char* text, int* out)
{
    unsigned value = 0;
    int n = 0;
    for (int digit; (digit = hexDigitValue(text[n])) >= 0; ++n)
        value = (value << 4) | unsigned(digit);
    if (n > 0)
        *out = int(value);
    return n;
}

int atof(const char* text, float* out)
{
    int n = 0;
    double sign = 1.0;
    double value = 0.0;
    if (text[n] == '-')
    {
        sign = -1.0;
        ++n;
    }
    for (; isDigit(text[n]); ++n)
        value = value * 10.0 + (text[n] - '0');

    if (text[n] == '.' || text[n] == ',')
    {
        ++n;
        int digits = 0;
        bool allZero = true;
        for (; isDigit(text[n + digits]); ++digits)
            allZero = allZero && text[n + digits] == '0';
        if (!allZero)
        {
            for (int i = 0; i < digits; ++i)
                value = value * 10.0 + (text[n + i] - '0');
            value *= digits < kNegativePowersOfTenCount ? kNegativePowersOfTen[digits] : ipow(10.0, -digits);
        }
        n += digits;
    }
    *out = float(value * sign);
    return n;
}

double ipow(double x, int n)
{
    unsigned e = n < 0 ? 0u - unsigned(n) : unsigned(n);
    double result = 1.0;
    for (; e != 0; e >>= 1)
    {
        if (e & 1u)
            result *= x;
        x *= x;
    }
    return n < 0 ? 1.0 / result : result;
}

} // namespace QZ_STD
