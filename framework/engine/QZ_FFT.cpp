// Building and freeing the FFT tables of one power-of-two length.
#include "QZ_FFT.h"

#include "QZ_STD.h"

#include <cmath>

QZ_FFT::QZ_FFT(int inLength) : length(inLength)
{
    bits = static_cast<int>(std::floor(std::log(static_cast<double>(inLength)) / std::log(2.0) + 0.5));
    const int entries = 1 << bits;
    bitReversal = static_cast<int*>(QZ_ALLOC(sizeof(int) * static_cast<std::size_t>(entries)));
    bitReversal[0] = 0;
    int r = 0;
    for (int i = 1; i < entries; ++i)
    {
        // Counting upwards with the bits taken lowest first.
        int c = entries >> 1;
        r ^= c;
        while (c != 0 && (r & c) == 0)
        {
            c >>= 1;
            r ^= c;
        }
        bitReversal[i] = r;
    }
    if (bits > 3)
    {
        cosTable = static_cast<float*>(QZ_ALLOC(sizeof(float) * static_cast<std::size_t>(getCosTableSize())));
        const float pi = 4.0f * std::atan(1.0f);
        for (int k = 3; k < bits; ++k)
        {
            const int half = 1 << (k - 1);
            for (int i = 0; i < half; ++i)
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
