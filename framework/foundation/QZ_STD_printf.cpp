// The framework's printf engine: the argument record, its collector, the number formatters
// and the formatting engine with its unbounded and bounded entry points.
#include "QZ_Assert.h"
#include "QZ_Platform.h"
#include "QZ_STD.h"
#include "QZ_STD_format.h"
#include "QZ_String.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace QZ_STD
{

// --- argument record --------------------------------------------------------------------

int ArgList::getNextInt()
{
    // readIndex has to stay below both count and kSlots, so a format that asks for more arguments
    // than were recorded ends here instead of reading an unset slot. What is thrown is a string
    // literal, so a handler has to catch const char*.
    if (readIndex >= count || readIndex >= kSlots || readIndex < 0)
        throw "Error in getNextInt";
    // Takes the low 32 bits back out, the counterpart of pushInt: -1 is stored as 0xFFFFFFFF and
    // returns as -1.
    return static_cast<int>(static_cast<std::uint32_t>(slots[readIndex++]));
}

double ArgList::getNextDouble()
{
    if (readIndex >= count || readIndex >= kSlots || readIndex < 0)
        throw "Error in getNextDouble";
    double value;
    // The bits are copied, not converted, as in pushDouble. The getters do not check what kind of
    // value a slot holds, so a conversion must read with the getter that matches the push.
    std::memcpy(&value, &slots[readIndex++], sizeof value);
    return value;
}

void* ArgList::getNextPtr()
{
    if (readIndex >= count || readIndex >= kSlots || readIndex < 0)
        throw "Error in getNextPtr";
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(slots[readIndex++]));
}

void ArgList::pushInt(int v)
{
    // A full record drops the value without a signal, so count cannot pass kSlots. The loss shows
    // only later, when a getter runs out of slots and throws.
    if (count < kSlots)
        slots[count++] = static_cast<std::uint32_t>(v);
}

void ArgList::pushDouble(double v)
{
    if (count < kSlots)
        std::memcpy(&slots[count++], &v, sizeof v);
}

void ArgList::pushPtr(const void* p)
{
    if (count < kSlots)
        slots[count++] = reinterpret_cast<std::uintptr_t>(p);
}

// Walks the format only to learn the type of each variadic argument, because va_arg must name the
// type that was passed. The values land in the record in format order, and runEngine later takes
// them out by position. With pointerMode every argument is fetched as a pointer, whatever its
// conversion.
void collectArgs(ArgList& args, const char* format, va_list list, bool pointerMode)
{
    args.readIndex = 0;
    args.count = 0;
    // A null format leaves an empty record; the trace for it comes from runEngine.
    if (!format)
        return;
    const char* p = format;
    while (*p)
    {
        if (*p++ != '%')
            continue;
        // Tested before the conversion is examined, so no argument is fetched that has no slot to
        // go to.
        if (args.count >= ArgList::kSlots)
            return;
        // Only peeked at. For a "%" at the very end this is the terminator: the default case
        // leaves p on it and the loop ends instead of running past the text.
        const char c = *p;
        switch (c)
        {
        case 'd': case 'u': case 'x': case 'X': case 'c': case 'M': case 'm':
            if (pointerMode)
                args.pushPtr(va_arg(list, void*));
            else
                args.pushInt(va_arg(list, int));
            ++p;
            break;
        case 's': case 'S': case 'v': case 'R':
            args.pushPtr(va_arg(list, void*));
            ++p;
            break;
        case 'f':
            if (pointerMode)
                args.pushPtr(va_arg(list, void*));
            else
                args.pushDouble(va_arg(list, double));
            ++p;
            break;
        case '.':
        {
            ++p;
            int decimals = 0;
            // On a mismatch no argument is fetched, and runEngine reads none either, which keeps
            // the later slots in step.
            if (format::parsePrecision(p, decimals))
            {
                if (pointerMode)
                    args.pushPtr(va_arg(list, void*));
                else
                    args.pushDouble(va_arg(list, double));
            }
            break;
        }
        case '%':
            ++p;
            break;
        default:
            break; // no argument; the walk goes on with this character
        }
    }
}

// --- shared pieces of the two engines ---------------------------------------------------

namespace format
{
bool parsePrecision(const char*& p, int& decimals)
{
    // parseSignedInt leaves n alone when it finds nothing, so "%.f" means 0 decimals.
    int n = 0;
    p += parseSignedInt(p, &n);
    // "%.3f" passes with n = 3. "%.3d" fails with p on the "d", and "%.-2f" fails on its negative
    // count with p on the "f".
    if (*p == 'f' && n >= 0)
    {
        ++p;
        decimals = n;
        return true;
    }
    trace("format mismatch error");
    return false;
}

int formatInteger(char conversion, ArgList& args, char* out)
{
    switch (conversion)
    {
    case 'd': return ItoA(out, args.getNextInt());
    case 'u': return UtoA(out, static_cast<unsigned>(args.getNextInt()));
    case 'x': return itox(out, static_cast<unsigned>(args.getNextInt()));
    case 'X': return ItoX(out, static_cast<unsigned>(args.getNextInt()));
    case 'c': out[0] = static_cast<char>(args.getNextInt()); return 1; // the low byte
    case 'M':
    case 'm': return noteToText(out, args.getNextInt());
    default: return -1;
    }
}

void putAnsiString(const QZ_String* text, CharSink put, void* context)
{
    if (!text)
    {
        for (const char* s = "NULL"; *s; ++s)
            put(*s, context);
        return;
    }
    // Has to come before wideLength, which already reads the characters.
    QZ_ASSERT_MSG(text->isValid(), "string not valid");
    const int length = QZ_Platform::wideLength(text->chars());
    if (length < 1 || length > 10000)
        return;
    // Converted piecewise through a stack buffer: no temporary heap copy.
    char piece[256];
    for (int done = 0; done < length;)
    {
        // A text of 600 units goes out in pieces of 256, 256 and 88. The same n is passed as
        // source length and as room in piece, and exactly n bytes are handed on, one per unit.
        const int n = length - done < int(sizeof piece) ? length - done : int(sizeof piece);
        QZ_Platform::wideToAnsi(text->chars() + done, n, piece, n);
        for (int i = 0; i < n; ++i)
            put(piece[i], context);
        done += n;
    }
}
} // namespace format

// --- number formatters ------------------------------------------------------------------

int parseSignedInt(const char* text, int* out)
{
    int used = 0;
    bool negative = false;
    if (text[used] == '-')
    {
        negative = true;
        ++used;
    }
    unsigned value = 0; // wraps instead of overflowing
    while (text[used] >= '0' && text[used] <= '9')
        value = value * 10u + unsigned(text[used++] - '0');
    // The sign counts as used: a lone "-" stores 0 and returns 1. With neither sign nor digit the
    // result is 0 and *out keeps its old value, so callers must initialise it.
    if (used > 0)
        *out = static_cast<int>(negative ? 0u - value : value);
    return used;
}

namespace
{
// Digits of value in reverse order; returns their count.
int reverseDigits(char* digits, unsigned value, unsigned base, const char* alphabet)
{
    // The loop body runs before the test so that 0 still yields one digit.
    int n = 0;
    do
    {
        digits[n++] = alphabet[value % base];
        value /= base;
    } while (value != 0);
    return n;
}

// Turns the reversed digits round and fills up with zeros in front. minDigits is a minimum, not a
// limit: 7 with minDigits 3 becomes "007", while 1234 stays whole. No terminator is written;
// callers go by the returned length.
int writePadded(char* buffer, const char* reversed, int n, int minDigits)
{
    int written = 0;
    for (int pad = minDigits - n; pad > 0; --pad)
        buffer[written++] = '0';
    while (n > 0)
        buffer[written++] = reversed[--n];
    return written;
}
} // namespace

int UtoA(char* buffer, unsigned value, int minDigits)
{
    char digits[16];
    const int n = reverseDigits(digits, value, 10, "0123456789");
    return writePadded(buffer, digits, n, minDigits);
}

int ItoA(char* buffer, int value, int minDigits)
{
    // minDigits covers the digits alone, not the sign: -5 with minDigits 2 becomes "-05".
    if (value >= 0)
        return UtoA(buffer, static_cast<unsigned>(value), minDigits);
    buffer[0] = '-';
    // The magnitude as unsigned, so the most negative int prints in full.
    return 1 + UtoA(buffer + 1, 0u - static_cast<unsigned>(value), minDigits);
}

int itox(char* buffer, unsigned value)
{
    char digits[16];
    const int n = reverseDigits(digits, value, 16, "0123456789abcdef");
    return writePadded(buffer, digits, n, 0);
}

int ItoX(char* buffer, unsigned value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[16];
    int n = 0;
    do
    {
        if (n == 8)
        {
            trace("ItoX unusual long - %d", static_cast<int>(value));
            break;
        }
        digits[n++] = kDigits[value & 15u];
        value >>= 4;
    } while (value != 0);
    return writePadded(buffer, digits, n, 0);
}

int noteToText(char* buffer, int note)
{
    static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Floor division: notes below 0 continue downwards ("B-1" for -1).
    int octave = note / 12;
    // C++ division truncates towards zero, so -13 first gives octave -1 and index -1, corrected
    // below to octave -2 and index 11, "B-2". -12 has remainder 0 and needs no correction: "C-1".
    int index = note % 12;
    if (index < 0)
    {
        index += 12;
        --octave;
    }
    int written = 0;
    for (const char* s = kNames[index]; *s; ++s)
        buffer[written++] = *s;
    return written + ItoA(buffer + written, octave);
}

int FtoA(char* buffer, double value, int decimals)
{
    int written = 0;
    // signbit also catches negative zero, which a comparison with 0 would miss. NaN is left out,
    // so it prints without a sign whatever its sign bit.
    if (std::signbit(value) && !std::isnan(value))
    {
        // The sign is decided before rounding: -0.001 with two decimals prints "-0.00".
        if (value != 0.0) // negative zero prints no sign
            buffer[written++] = '-';
        value = -value;
    }
    if (std::isnan(value) || std::isinf(value))
    {
        const char* text = std::isnan(value) ? "NaN" : "inf";
        std::memcpy(buffer + written, text, 3);
        return written + 3;
    }
    if (decimals < 0)
        decimals = 0;
    // A larger request is cut, because scratch and the engine's number buffer are sized from
    // kFtoAMaxLength and not from the requested count.
    if (decimals > kFtoAMaxDecimals)
        decimals = kFtoAMaxDecimals;

    // A leading "0" takes a carry out of the integer part.
    char scratch[kFtoAMaxLength + 8];
    int length = 0;
    scratch[length++] = '0';
    const double integerPart = std::trunc(value);
    double fraction = value - integerPart;
    // Below 2 to the power 31 the integer part fits an int. The cast would be undefined from there
    // on, hence the other branch.
    if (integerPart < 2147483648.0)
        length += ItoA(scratch + length, static_cast<int>(integerPart), 1);
    else // exact digits of a large integral double
        length += int(std::to_chars(scratch + length, scratch + sizeof scratch, integerPart,
                                     std::chars_format::fixed, 0).ptr - (scratch + length));

    if (decimals > 0)
    {
        static constexpr double kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        scratch[length++] = '.';
        // The fraction is written in groups of up to seven digits, since 10000000 still fits an
        // int; nine decimals become a group of 7 and one of 2. Passing group as minDigits keeps
        // the zeros inside the fraction: 0.05 with two decimals gives digits 5, written as "05".
        for (int remaining = decimals; remaining > 0;)
        {
            const int group = remaining < 7 ? remaining : 7;
            fraction *= kPowersOfTen[group];
            int digits = static_cast<int>(fraction);
            // A fraction just below 1 can round up to a full group; keep the rest for the carry.
            if (digits >= static_cast<int>(kPowersOfTen[group]))
                digits = static_cast<int>(kPowersOfTen[group]) - 1;
            // Leaves the part below the last written digit for the rounding. After the clamp above
            // it is 1 or close to it, which makes the carry run through the nines.
            fraction -= digits;
            length += ItoA(scratch + length, digits, group);
            remaining -= group;
        }
    }

    // Ties round to an even last digit.
    const bool lastOdd = ((scratch[length - 1] - '0') & 1) != 0;
    // 0.125 with two decimals leaves exactly 0.5 behind an even 2 and stays "0.12"; 0.375 leaves
    // 0.5 behind an odd 7 and becomes "0.38".
    if (fraction > 0.5 || (fraction == 0.5 && lastOdd))
    {
        // Nines turn to zeros until a digit can take the carry: 9.996 with two decimals stands as
        // "09.99" and becomes "10.00". The leading "0" guarantees that such a digit exists.
        for (int i = length - 1; i >= 0; --i)
        {
            if (scratch[i] == '.')
                continue;
            if (scratch[i] != '9')
            {
                ++scratch[i];
                break;
            }
            scratch[i] = '0';
        }
    }

    int start = 0;
    // Drops the spare zero but keeps one digit before the point, or the only digit: "00.50"
    // becomes "0.50" and "00" becomes "0".
    while (start < length - 1 && scratch[start] == '0' && scratch[start + 1] != '.')
        ++start;
    std::memcpy(buffer + written, scratch + start, size_t(length - start));
    return written + length - start;
}

// --- engine -----------------------------------------------------------------------------

namespace
{
// Target of one engine run: writes at most limit - 1 characters and keeps counting only
// what it wrote.
struct Output
{
    char* target;
    int limit;
    int written = 0;

    void put(char c)
    {
        // The place held back here takes the terminator that runeEngine writes last; with a limit
        // of 1 the text is just that terminator.
        if (written < limit - 1)
            target[written++] = c;
    }
    void put(const char* text, int n)
    {
        for (int i = 0; i < n; ++i)
            put(text[i]);
    }
    // Gives put the shape of format::CharSink; self is the Output passed along as context.
    static void putChar(char c, void* self) { static_cast<Output*>(self)->put(c); }
};

// Walks the format a second time and draws the arguments from the record in order, advancing its
// readIndex. Exceptions from the getters pass through to the caller, and the terminator is written
// only after the whole walk.
int runEngine(char* target, int limit, const char* format, ArgList& args)
{
    if (!target)
    {
        trace("QZ_STD::sprintv target NULL");
        return 0;
    }
    if (!format)
    {
        trace("QZ_STD::sprintv format NULL");
        return 0;
    }
    // With no room even for a terminator, target stays untouched. The null checks come first, so
    // their traces appear for any limit.
    if (limit <= 0)
        return 0;

    Output out{target, limit};
    char number[kFtoAMaxLength + 8];
    const char* p = format;
    while (*p)
    {
        const char c = *p++;
        if (c != '%')
        {
            out.put(c);
            continue;
        }
        const char conversion = *p;
        if (conversion == 0)
            break; // a "%" at the very end is dropped
        ++p;
        // Tried before the switch: a result of -1 has consumed nothing, so the cases below still
        // find their own argument next in the record.
        const int integerLength = format::formatInteger(conversion, args, number);
        if (integerLength >= 0)
        {
            out.put(number, integerLength);
            continue;
        }
        switch (conversion)
        {
        // Plain "%f" means two decimals here, not the six of the C library.
        case 'f': out.put(number, FtoA(number, args.getNextDouble(), 2)); break;
        case '.':
        {
            int decimals = 0;
            // After a mismatch the loop resumes at p, so "%.3d" prints just "d".
            if (format::parsePrecision(p, decimals))
                out.put(number, FtoA(number, args.getNextDouble(), decimals));
            break;
        }
        case 's':
        {
            const char* text = static_cast<const char*>(args.getNextPtr());
            for (const char* s = text ? text : "NULL"; *s; ++s)
                out.put(*s);
            break;
        }
        case 'S':
            format::putAnsiString(static_cast<const QZ_String*>(args.getNextPtr()), &Output::putChar, &out);
            break;
        case '%': out.put('%'); break;
        default:
            out.put(conversion); // only the "%" is dropped
            break;
        }
    }
    target[out.written] = 0;
    // This is the stored length. Unlike the C library's snprintf, it does not tell how long the
    // uncut text would have been.
    return out.written;
}
} // namespace

// args comes by value, so the caller's record keeps its readIndex and can be formatted again.
// INT_MAX amounts to no limit: target must be large enough for the whole text.
int sprintvArgs(char* target, const char* format, ArgList args)
{
    return runEngine(target, INT_MAX, format, args);
}

int snprintvArgs(char* target, int capacity, const char* format, ArgList args)
{
    return runEngine(target, capacity, format, args);
}

int vsnprintf(char* target, int capacity, const char* format, va_list list)
{
    ArgList args;
    // Reads from the caller's list, which afterwards is fit only for va_end.
    collectArgs(args, format, list, false);
    return runEngine(target, capacity, format, args);
}

// sprintv checks target and format before collecting; the engine makes the same checks with
// the same traces, so the variadic forms share one path.
int sprintv(char* target, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    const int n = vsnprintf(target, INT_MAX, format, list);
    va_end(list);
    return n;
}

int sprintf(char* target, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    const int n = vsnprintf(target, INT_MAX, format, list);
    va_end(list);
    return n;
}

int snprintf(char* target, int capacity, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    const int n = vsnprintf(target, capacity, format, list);
    va_end(list);
    return n;
}

} // namespace QZ_STD
