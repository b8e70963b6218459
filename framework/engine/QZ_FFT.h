// Precomputed tables for real-valued FFTs of one power-of-two length: the bit-reversal
// permutation, the cosines of every butterfly level and a work buffer. The audio manager
// owns eight of them, built in its constructor for modules that transform; nothing in this
// product transforms yet. Built and destroyed on the initialising thread.
#pragma once

class QZ_FFT
{
public:
    // With a table at least as long, its cosines are copied instead of computed again.
    explicit QZ_FFT(int length, const QZ_FFT* longer = nullptr);
    ~QZ_FFT();
    QZ_FFT(const QZ_FFT&) = delete;
    QZ_FFT& operator=(const QZ_FFT&) = delete;

    const int* getBitReversal() const { return bitReversal; }
    // Null for 3 bits or fewer.
    const float* getCosTable() const { return cosTable; }
    int getCosTableSize() const { return bits > 3 ? (1 << (bits - 1)) - 4 : 0; }
    float getSqrtHalf() const { return sqrtHalf; }
    int getLength() const { return length; }
    int getBits() const { return bits; }
    // Null for 2 bits or fewer.
    float* getBuffer() const { return buffer; }

private:
    int* bitReversal = nullptr;
    float* cosTable = nullptr;
    float sqrtHalf = 0.70710677f;
    int length;
    int bits;
    float* buffer = nullptr;
};
