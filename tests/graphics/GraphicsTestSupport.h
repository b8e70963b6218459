// Shared helpers of the graphics tests: a context with an image, pixel printing and counting.
#pragma once

#include "QZ_Context.h"

#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QZ_Pixel& p)
{
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// A context of w x h transparent pixels.
struct SizedContext : QZ_Context
{
    SizedContext(int w, int h) { setSize(w, h); }

    int countPixels(QZ_Pixel p)
    {
        int count = 0;
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                count += getPixel(x, y) == p;
        return count;
    }
    int countNonZero() { return getWidth() * getHeight() - countPixels(QZ_Pixel{}); }
    void fill(QZ_Pixel p)
    {
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                setPixel(x, y, p);
    }
};
