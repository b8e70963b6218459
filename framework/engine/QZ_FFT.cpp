// Building and freeing the FFT tables of one power-of-two length.
#include "QZ_FFT.h"

#include "QZ_STD.h"

#include <cmath>
#include <cstring>

QZ_FFT::QZ_FFT(int inLength, const QZ_FFT* longer) : length(inLength)
{
    bits = static_cast<int>(std::floor(std::log(static_cast<double>(inLength)) / std::log(2.0) + 0.5));
    const int entries = 1 << bits;
    bitReversal = static_cast<int*>(QZ_ALLOC(sizeof(int) * static_cast<std::size_t>(entries)));
    bitReversal[0] = 0;
    // i's reversal is that of i / 2 moved down a bit, with i's lowest bit on top.
    for (int i = 1; i < entries; ++i)
        bitReversal[i] = (bitReversal[i >> 1] >> 1) | ((i & 1) ? entries >> 1 : 0);
    if (bits > 3)
    {
        cosTable = static_cast<float*>(QZ_ALLOC(sizeof(float) * static_cast<std::size_t>(getCosTableSize())));
        // A level's cosines do not depend on the length: a longer table starts with ours.
        int level = 3;
        if (longer && longer->bits >= bits)
        {
            std::memcpy(cosTable, longer->cosTable, sizeof(float) * static_cast<std::size_t>(getCosTableSize()));
            level = bits;
        }
        const float pi = 4.0f * std::atan(1.0f);
        for (int k = level; k < bits; ++k)
        {
            const int half = 1 << (k - 1);
            // An even step 2j has the angle of step j one level down, to the bit: doubling both
            // factor and divisor is exact.
            const int step = k > 3 ? 2 : 1;
            if (k > 3)
                for (int i = 0; i < half; i += 2)
                    cosTable[half - 4 + i] = cosTable[half / 2 - 4 + i / 2];
            for (int i = step - 1; i < half; i += step)
                cosTable[half - 4 + i] = std::cos(static_cast<float>(i) * pi / static_cast<float>(2 * half));
        }
    }
    if (bits > 2)
        buffer = static_cast<float*>(QZ_ALLOC(sizeof(float) * static_cast<std::size_t>(length)));
}

QZ_FFT::~QZ_FFT()
{
    if (buffer)
        QZ_FREE(buffer);
    if (cosTable)
        QZ_FREE(cosTable);
    QZ_FREE(bitReversal);
}
