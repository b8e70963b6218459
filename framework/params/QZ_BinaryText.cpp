// The text codec of a state's data section.
#include "QZ_BinaryText.h"

#include "QZ_STD.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int kNumWords = 10;
constexpr int kNumBytes = 26;
constexpr int kLineLength = 64;
constexpr int kMaxNibbles = 15;
// Fifteen digits keep a repeat count far below the 64-bit limit, so the size computed from it
// cannot overflow.
constexpr int kMaxCountDigits = 15;

// Header without its checksum: "?", ten words of 8 letters and ":", 26 bytes of 2 letters
// with 25 ":" between them, "!".
constexpr int kHeaderChars = 1 + kNumWords * 9 + kNumBytes * 2 + (kNumBytes - 1) + 1;

std::uint32_t wordAt(const unsigned char* data, int offset)
{
    // Copying avoids an unaligned read, as the encoder asks for words at any byte offset.
    std::uint32_t word;
    std::memcpy(&word, data + offset, 4);
    return word;
}

bool allBytesEqual(const unsigned char* b)
{
    // Such words are left to the byte runs, which write four equal bytes as one item with the
    // count 3.
    return b[0] == b[1] && b[1] == b[2] && b[2] == b[3];
}

char nibbleLetter(unsigned value)
{
    return static_cast<char>('a' + (value & 0xF));
}

// Appends characters, keeps the checksum and breaks the line after every 64th character.
struct TextWriter
{
    char* out;
    int written = 0;
    int column = 0;
    std::uint32_t sum = 0;

    void put(char c)
    {
        out[written++] = c;
        // Only characters above blank count, the same test findCheckedBody makes. The line break
        // below bypasses the sum, so a text that is wrapped differently still passes the check.
        if (static_cast<unsigned char>(c) > 32)
            sum += static_cast<unsigned char>(c);
        if (++column == kLineLength)
        {
            out[written++] = '\n';
            column = 0;
        }
    }
    void putByteLetters(unsigned char b)
    {
        put(nibbleLetter(b >> 4));
        put(nibbleLetter(b));
    }
    void putNumber(std::int64_t number)
    {
        char digits[24];
        const int n = QZ_STD::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
        for (int i = 0; i < n; ++i)
            put(digits[i]);
    }
};

struct WordTable
{
    std::uint32_t words[kNumWords] = {};
    int counts[kNumWords] = {};
};

// The ten most frequent words at whole-word offsets, all-equal words excepted; equal counts
// keep the earlier first occurrence ahead. scratch (one byte per word) marks repeats.
WordTable rankWords(const unsigned char* data, int length, char* scratch)
{
    WordTable table;
    int filled = 0;
    const int numWords = length / 4;
    std::memset(scratch, 0, static_cast<std::size_t>(numWords));
    for (int i = 0; i < numWords; ++i)
    {
        // Marked words were already counted at their first occurrence.
        if (scratch[i] || allBytesEqual(data + 4 * i))
            continue;
        const std::uint32_t word = wordAt(data, 4 * i);
        int count = 1;
        for (int j = i + 1; j < numWords; ++j)
            if (!scratch[j] && wordAt(data, 4 * j) == word)
            {
                ++count;
                scratch[j] = 1;
            }
        int slot = 0;
        // Passing over equal counts is what keeps the earlier word ahead. A word that finds no
        // smaller count in a full table is dropped; otherwise the tail moves down and a full table
        // loses its last entry.
        while (slot < filled && table.counts[slot] >= count)
            ++slot;
        if (slot >= kNumWords)
            continue;
        const int last = std::min(filled, kNumWords - 1);
        for (int k = last; k > slot; --k)
        {
            table.words[k] = table.words[k - 1];
            table.counts[k] = table.counts[k - 1];
        }
        table.words[slot] = word;
        table.counts[slot] = count;
        filled = std::min(filled + 1, kNumWords);
    }
    return table;
}

// The 26 byte values that start the most runs, after the runs the word items will take;
// counts compare unsigned, so one driven below zero ranks first.
void rankBytes(const unsigned char* data, int length, const WordTable& words, unsigned char (&table)[kNumBytes])
{
    std::int32_t counts[256] = {};
    // Counts runs, not bytes, because a run costs one item however long it is: 5 5 5 7 counts once
    // for 5 and once for 7.
    for (int i = 0; i < length; ++i)
        if (i == 0 || data[i] != data[i - 1])
            ++counts[data[i]];
    for (int k = 0; k < kNumWords; ++k)
    {
        unsigned char b[4];
        std::memcpy(b, &words.words[k], 4);
        // Takes off the runs inside each ranked word, once per occurrence. Neighbouring words can
        // share a run, so this may go below zero: 1 2 2 1 1 2 2 1 has three runs of 1, but its
        // word, seen twice, takes off four.
        counts[b[0]] -= words.counts[k];
        for (int j = 1; j < 4; ++j)
            if (b[j] != b[j - 1])
                counts[b[j]] -= words.counts[k];
    }
    int order[256];
    for (int v = 0; v < 256; ++v)
        order[v] = v;
    // The stable sort keeps equal counts in order of byte value, so the same data gives the same
    // table.
    std::stable_sort(order, order + 256, [&counts](int a, int b) {
        return static_cast<std::uint32_t>(counts[a]) > static_cast<std::uint32_t>(counts[b]);
    });
    for (int k = 0; k < kNumBytes; ++k)
        table[k] = static_cast<unsigned char>(order[k]);
}
} // namespace

int encodedTextBound(int length)
{
    // A byte costs at most two letters; a repeat count is never longer than the bytes it replaces.
    // The 12 covers "=" and a signed 32-bit number of up to 11 characters. For length 0 this is
    // 169 + 12 = 181, and the line breaks bring the bound to 184.
    const std::int64_t chars = kHeaderChars + 2 * static_cast<std::int64_t>(std::max(length, 0)) + 12;
    const std::int64_t bound = chars + chars / kLineLength + 1;
    return bound > INT_MAX ? INT_MAX : static_cast<int>(bound);
}

int encodeBinaryText(char* out, const unsigned char* data, int length)
{
    // Unusable input is encoded as empty data: the text still has its full header and a valid
    // checksum.
    if (length < 0 || (length > 0 && !data))
        length = 0;
    // Must run before the first character is written, since it uses out as its scratch space.
    const WordTable words = rankWords(data, length, out);
    unsigned char bytes[kNumBytes];
    rankBytes(data, length, words, bytes);
    int letterOf[256];
    // -1 marks bytes outside the table, which are written as two letters.
    std::fill(letterOf, letterOf + 256, -1);
    for (int k = kNumBytes - 1; k >= 0; --k)
        letterOf[bytes[k]] = k;

    TextWriter w{out};
    w.put('?');
    for (std::uint32_t word : words.words)
    {
        unsigned char b[4];
        // Words are written byte by byte in memory order and read back the same way, so the text
        // does not depend on the machine's byte order.
        std::memcpy(b, &word, 4);
        for (unsigned char byte : b)
            w.putByteLetters(byte);
        w.put(':');
    }
    for (int k = 0; k < kNumBytes; ++k)
    {
        if (k > 0)
            w.put(':');
        w.putByteLetters(bytes[k]);
    }
    // Also ends the last byte entry, which has no ":" of its own.
    w.put('!');

    // Data whose length is not a multiple of 4 is written with byte items only; the word table
    // still stands in the header.
    const bool useWords = length % 4 == 0;
    bool runPending = false;
    unsigned char runByte = 0;
    int runCount = 0;
    // Writes the pending byte's repeats, which exclude its first occurrence: five equal bytes
    // become their letter and "4", a single one gets no number. It has to run before the next item
    // is written, or the number would follow the wrong item.
    auto closeRun = [&] {
        if (runPending && runCount > 0)
            w.putNumber(runCount);
        runPending = false;
    };
    int pos = 0;
    while (pos < length)
    {
        // Tried at every position reached, not only at whole-word offsets, so a ranked word is
        // also found after an odd number of single bytes.
        if (useWords && length - pos >= 4)
        {
            const std::uint32_t word = wordAt(data, pos);
            int k = 0;
            // Unfilled table slots hold the word 0, so a zero word in the data can match one. That
            // decodes correctly, because the header lists the slot as four zero bytes.
            while (k < kNumWords && words.words[k] != word)
                ++k;
            if (k < kNumWords)
            {
                // Besides writing the count, this ends the run: an equal byte after the word must
                // start a new item, not add to the count.
                closeRun();
                w.put(static_cast<char>('q' + k));
                int repeats = 0;
                int next = pos + 4;
                while (length - next >= 4 && wordAt(data, next) == word)
                {
                    ++repeats;
                    next += 4;
                }
                if (repeats > 0)
                    w.putNumber(repeats);
                pos = next;
                continue;
            }
        }
        const unsigned char b = data[pos++];
        if (runPending && b == runByte)
        {
            ++runCount;
            continue;
        }
        closeRun();
        if (letterOf[b] >= 0)
            w.put(static_cast<char>('A' + letterOf[b]));
        else
            w.putByteLetters(b);
        runPending = true;
        runByte = b;
        runCount = 0;
    }
    closeRun();

    // Taken before "=" and the digits are written, because put adds those to the sum too.
    const std::uint32_t checksum = w.sum;
    w.put('=');
    w.putNumber(static_cast<std::int32_t>(checksum));
    return w.written;
}

char nextVisibleChar(int* position, const char* text)
{
    for (;;)
    {
        // The position moves on even at the terminator, so a caller that receives 0 must not call
        // again with it.
        const auto c = static_cast<unsigned char>(text[(*position)++]);
        if (c == 0)
            return 0;
        if (c > ' ')
            return static_cast<char>(c);
    }
}

namespace
{
// The text's frame: the "?" that starts the header and the "=" that ends the body. False
// (traced when the sum is wrong) without both or when the checksum after "=" does not match
// the visible characters from "?" up to it.
bool findCheckedBody(const unsigned char* t, int& start, int& bodyEnd)
{
    // Anything before the first "?" is ignored.
    start = 0;
    while (t[start] != 0 && t[start] != '?')
        ++start;
    if (t[start] == 0)
        return false;

    // Checksum over the visible characters from "?" to the first "=", which ends the body.
    std::uint32_t sum = '?';
    bodyEnd = start + 1;
    while (t[bodyEnd] != 0 && t[bodyEnd] != '=')
    {
        if (t[bodyEnd] >= '!')
            sum += t[bodyEnd];
        ++bodyEnd;
    }
    if (t[bodyEnd] == 0)
        return false;
    // The sum is printed just as the encoder prints it, as a signed number, and compared character
    // by character. Blanks are skipped in between, since a line break may fall inside the number.
    char digits[24];
    const int n = QZ_STD::snprintf(digits, sizeof digits, "%d", static_cast<std::int32_t>(sum));
    int p = bodyEnd + 1;
    for (int d = 0; d < n; ++d)
    {
        while (t[p] != 0 && t[p] < '!')
            ++p;
        if (t[p] == 0)
            return false;
        if (t[p] != static_cast<unsigned char>(digits[d]))
        {
            QZ_STD::trace("Checksum mismatch: %d\n", static_cast<std::int32_t>(sum));
            return false;
        }
        ++p;
    }
    return true;
}

// The header's reference words ("q".."z" in the body) and bytes ("A".."Z").
struct BinaryTextHeader
{
    unsigned char words[kNumWords][4] = {};
    unsigned char bytes[kNumBytes] = {};
    // Table entries the header does not supply stay zero, and readItem uses them as they are.
    int numWords = 0;
    int numBytes = 0;

    // Header: word and byte entries up to "!"; i ends after it. False (traced) on a text that
    // ends first or holds too many entries.
    bool read(const unsigned char* t, int& i)
    {
        int nibbles[kMaxNibbles];
        int numNibbles = 0;
        for (;;)
        {
            const unsigned char c = t[i];
            if (c == 0)
            {
                QZ_STD::trace("reached EOF too early!\n");
                return false;
            }
            ++i;
            if (c < '!')
                continue;
            if (c >= 'a')
            {
                // The longest valid entry has 8 letters; this stops a longer row of letters from
                // overrunning the array.
                if (numNibbles >= kMaxNibbles)
                    return false;
                nibbles[numNibbles++] = c - 'a';
                continue;
            }
            // A visible character below "a" ends an entry, and the number of letters before it
            // tells its kind: 8 make a word, 2 a byte ("bc" is 0x12), other lengths are dropped.
            if (numNibbles == 8)
            {
                if (numWords >= kNumWords)
                {
                    QZ_STD::trace("more than 10 reference longs!\n");
                    return false;
                }
                for (int b = 0; b < 4; ++b)
                    words[numWords][b] = static_cast<unsigned char>((nibbles[2 * b] << 4) | nibbles[2 * b + 1]);
                ++numWords;
            }
            else if (numNibbles == 2)
            {
                if (numBytes >= kNumBytes)
                {
                    QZ_STD::trace("more than 26 reference bytes!\n");
                    return false;
                }
                bytes[numBytes++] = static_cast<unsigned char>((nibbles[0] << 4) | nibbles[1]);
            }
            // "!" is tested only after the entry before it has been stored, or the last byte would
            // be lost.
            numNibbles = 0;
            if (c == '!')
                return true;
        }
    }
};

enum class ItemKind
{
    kItem,
    kSkip,
    kBroken,
};

// One body item from c on (a reference, or a hex byte of two letters "a".."p"): its bytes.
ItemKind readItem(const BinaryTextHeader& header, unsigned char c, int& i, const char* text, unsigned char* item,
                  int& itemBytes)
{
    itemBytes = 1;
    if (c >= 'A' && c <= 'Z')
        item[0] = header.bytes[c - 'A'];
    else if (c >= 'q' && c <= 'z')
    {
        std::memcpy(item, header.words[c - 'q'], 4);
        itemBytes = 4;
    }
    else if (c >= 'a' && c <= 'p')
    {
        // The second letter may stand on the next line, so blanks between the two are skipped.
        const auto low = static_cast<unsigned char>(nextVisibleChar(&i, text));
        if (low < 'a' || low > 'p')
        {
            QZ_STD::trace("HEX parse awaited a-p, got %c\n", low);
            return ItemKind::kBroken;
        }
        item[0] = static_cast<unsigned char>(((c - 'a') << 4) | (low - 'a'));
    }
    else if ((c >= '[' && c <= '`') || c >= '{')
        return ItemKind::kSkip;
    else
    {
        // Reached by digits and punctuation where an item should start; readRepeatCount normally
        // consumes the digits that belong to an item.
        QZ_STD::trace("BUG! - Number identifier omitted by previous action/n");
        return ItemKind::kBroken;
    }
    return ItemKind::kItem;
}

// The repeat count after an item (digits, spaces between them allowed); 0 without one.
std::int64_t readRepeatCount(const unsigned char* t, int& i, int bodyEnd)
{
    std::int64_t count = 0;
    int digits = 0;
    for (;;)
    {
        // Looks ahead with j and moves i only past accepted digits, so the character that ends the
        // number is left for the next item.
        int j = i;
        while (j < bodyEnd && t[j] < '!')
            ++j;
        if (j >= bodyEnd || t[j] < '0' || t[j] > '9' || digits >= kMaxCountDigits)
            return count;
        count = count * 10 + (t[j] - '0');
        ++digits;
        i = j + 1;
    }
}
} // namespace

bool decodeBinaryText(unsigned char* out, const char* text, int maxBytes, int* bytesOut)
{
    // Set first, so that a failure before the body reports 0 bytes.
    if (bytesOut)
        *bytesOut = 0;
    if (!text)
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);

    int start = 0;
    int bodyEnd = 0;
    // The checksum is verified before anything is decoded, so a damaged text leaves out untouched.
    if (!findCheckedBody(t, start, bodyEnd))
        return false;
    BinaryTextHeader header;
    int i = start + 1;
    if (!header.read(t, i))
        return false;

    // Body: items with optional repeat counts up to the "=".
    std::int64_t produced = 0;
    auto finish = [&](bool ok) {
        if (bytesOut)
            *bytesOut = static_cast<int>(produced);
        return ok;
    };
    while (i < bodyEnd)
    {
        const int itemStart = i;
        const unsigned char c = t[i++];
        if (c < '!')
            continue;
        unsigned char item[4];
        int itemBytes = 1;
        const ItemKind kind = readItem(header, c, i, text, item, itemBytes);
        if (kind == ItemKind::kBroken)
            return finish(false);
        if (kind == ItemKind::kSkip)
            continue;

        const std::int64_t count = readRepeatCount(t, i, bodyEnd);
        if (count > INT32_MAX)
            continue;

        // The count excludes the first occurrence: "A4" gives five bytes and "q2" three words, 12
        // bytes. The total is checked against maxBytes before copying, so an item is written whole
        // or not at all.
        const std::int64_t expanded = produced + itemBytes * (count + 1);
        if (expanded > maxBytes)
        {
            QZ_STD::trace("BUG! - bytesExpanded > maxBytes %d : %d at %d of %d/n",
                          static_cast<int>(std::min<std::int64_t>(expanded, INT_MAX)), maxBytes, itemStart, bodyEnd);
            return finish(false);
        }
        // Without out the size is still added up, with maxBytes as the limit.
        if (out)
            for (std::int64_t r = 0; r <= count; ++r)
                std::memcpy(out + produced + r * itemBytes, item, static_cast<std::size_t>(itemBytes));
        produced = expanded;
    }
    return finish(true);
}
