// sampleDelay: a ring of float samples whose size is a power of two, addressed through a bit
// mask, with a current delay length and linear interpolation for fractional delays. The audio
// manager keeps one per channel to delay the dry input by the latency while bypassed; a host
// adapter may keep its own. A line belongs to one thread; only construction allocates (one
// tracked 16-byte-aligned block with a guard float on each side of the ring, or none when the
// caller hands in a zeroed block of its own), and every other operation is inline, unlocked and
// allocation-free. Refusals are framework assertions.
#pragma once

#include "QZ_Assert.h"
#include "QZ_STD.h"

#include <cmath>
#include <cstddef>
#include <cstring>

class sampleDelay
{
public:
    static constexpr float kGuardBefore = 1337.0f;
    static constexpr float kGuardAfter = 1138.0f;

    // A line made for inMax samples delays by exactly inMax samples through read(x).
    explicit sampleDelay(int inMax)
    {
        QZ_ASSERT(inMax > 0);
        allocate(inMax);
    }
    // Same line, its length set at once (clamped to the mask as set does).
    sampleDelay(int inMax, int inLen)
    {
        QZ_ASSERT(inMax > 0);
        allocate(inMax);
        set(inLen);
    }
    // A line on a block of ringFloats(inMax) zeroed floats that the caller owns and keeps
    // longer than the line (the audio manager's bypass lines share one block of resident pages).
    sampleDelay(int inMax, float* block)
    {
        QZ_ASSERT(inMax > 0 && block);
        size(inMax);
        place(block);
    }
    // Floats a caller's block holds for a line made for inMax samples: the ring and its guards.
    static std::size_t ringFloats(int inMax)
    {
        return static_cast<std::size_t>(capacityFor(inMax)) + 2;
    }
    ~sampleDelay()
    {
        if (ownsBuffer && buffer)
            QZ_FREE(buffer - 1);
        buffer = nullptr;
    }
    sampleDelay(const sampleDelay&) = delete;
    sampleDelay& operator=(const sampleDelay&) = delete;

    // A non-negative newmask (a run of one bits from bit 0, at most max) becomes the mask; the
    // length is clamped to the mask. Position and samples stay as they are.
    void set(int inLen, int newmask = -1)
    {
        QZ_ASSERT(inLen >= 0);
        QZ_ASSERT(newmask <= max);
        if (newmask >= 0)
        {
            bool foundZero = false;
            for (int bit = 0; bit < 30; ++bit)
            {
                if ((newmask >> bit) & 1)
                    QZ_ASSERT(!foundZero);
                else
                    foundZero = true;
            }
            mask = newmask;
        }
        if (inLen > mask)
        {
            QZ_STD::trace("sampleDelay::set(): inLen (%d) >= mask (%d)", inLen, mask);
            len = mask;
        }
        else
            len = inLen;
    }

    void clear()
    {
        std::memset(buffer, 0, sizeof(float) * static_cast<std::size_t>(mask + 1));
        position = len > mask ? mask : len;
        floatState = 0.0f;
    }

    void write(float x) // audio thread
    {
        buffer[position & mask] = x;
        position = (position + 1) & mask;
    }
    // The sample len writes back from the newest.
    float read() const { return buffer[index(len)]; } // audio thread
    // The input delayed by len + 1 samples.
    float read(float x) // audio thread
    {
        const float r = buffer[index(len)];
        write(x);
        return r;
    }
    // The sample j writes back from the newest (0: the newest).
    float read_ix(int j) const { return buffer[index(j)]; } // audio thread
    // Linear interpolation at a fractional delay; its integer part becomes the length.
    float readF(float d) // audio thread
    {
        // Out-of-range and non-finite delays are brought into int range; the mask keeps every
        // index inside the ring.
        float whole = std::trunc(d);
        if (!(whole > -1.0e9f))
            whole = -1.0e9f;
        if (whole > 1.0e9f)
            whole = 1.0e9f;
        const int n = static_cast<int>(whole);
        len = n;
        const float f = d - whole;
        const float a = buffer[index(n)];
        const float b = buffer[index(n + 1)];
        return a + (b - a) * f;
    }

    int getLength() const { return len; }
    int getMax() const { return max; }
    int getMask() const { return mask; }
    int getPosition() const { return position; }
    // The ring's first sample; the guards sit at [-1] and [max].
    const float* data() const { return buffer; }

private:
    static int capacityFor(int inMax)
    {
        int capacity = 1;
        while (capacity < inMax && capacity < (1 << 30))
            capacity <<= 1;
        return capacity;
    }
    void size(int inMax)
    {
        max = capacityFor(inMax);
        mask = max - 1;
        len = inMax - 1;
        position = 0;
        floatState = 0.0f;
        secondFlag = false;
    }
    // The block's ring is zero already; the guards go on either side of it.
    void place(float* block)
    {
        block[0] = kGuardBefore;
        block[max + 1] = kGuardAfter;
        buffer = block + 1;
    }
    void allocate(int inMax)
    {
        size(inMax);
        ownsBuffer = true;
        auto* block = static_cast<float*>(
            QZ_STD::alloc(sizeof(float) * (static_cast<std::size_t>(max) + 2), 16, "QZ_SampleDelay.h", __LINE__));
        std::memset(block + 1, 0, sizeof(float) * static_cast<std::size_t>(max));
        place(block);
    }
    // Unsigned arithmetic: any j stays well defined and the mask keeps the index in the ring.
    std::size_t index(int j) const
    {
        const unsigned u = static_cast<unsigned>(position) + static_cast<unsigned>(mask) - static_cast<unsigned>(j);
        return u & static_cast<unsigned>(mask);
    }

    float* buffer = nullptr;
    int len = 0;
    int max = 0;
    int mask = 0;
    int position = 0;
    float floatState = 0.0f;
    bool ownsBuffer = false;
    bool secondFlag = false;
};
