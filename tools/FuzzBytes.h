// The fuzz input as a stream of bytes, floats and integers. Reading past the end gives zeros,
// so a harness can always take every value it needs whatever the input's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzBytes
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    int nextByte() { return at < size ? data[at++] : 0; }
    float nextFloat() { return next<float>(); }
    std::int32_t nextInt() { return next<std::int32_t>(); }
    double nextDouble() { return next<double>(); }

private:
    template <class T>
    T next()
    {
        T v{};
        if (at + sizeof(T) <= size)
            std::memcpy(&v, data + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
};
