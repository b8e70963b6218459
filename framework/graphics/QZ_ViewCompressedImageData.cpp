// The compressed image: packing a context's pixels and drawing them back.
#include "QZ_ViewCompressedImageData.h"

#include "QZ_Context.h"
#include "QZ_STD.h"

#include <cstring>

// Packs an image into horizontal runs of pixels and draws them back. compress walks a context row
// by row and hands each unbroken stretch of pixels with nonzero alpha to a run, which this
// constructor copies into a buffer of its own, four bytes per pixel with the lowest first,
// whatever the machine's byte order. drawAt then sets those pixels in another context at an
// offset, and clear deletes the runs.
QZ_ViewPixelRun::QZ_ViewPixelRun(int runX, int runY, const std::uint32_t* values, std::size_t count)
    : x(runX), y(runY)
{
    if (count == 0 || !values)
    {
        QZ_STD::trace("error: QZ_ViewPixelRun::QZ_ViewPixelRun -> dataLengthInPixels == 0");
        return;
    }
    if (count > std::size_t(kMaxLength))
        count = kMaxLength;
    pixels = static_cast<std::uint8_t*>(QZ_ALLOC(count * 4));
    if (!pixels)
        return;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t v = values[i];
        pixels[i * 4 + 0] = std::uint8_t(v);
        pixels[i * 4 + 1] = std::uint8_t(v >> 8);
        pixels[i * 4 + 2] = std::uint8_t(v >> 16);
        pixels[i * 4 + 3] = std::uint8_t(v >> 24);
    }
    length = std::uint16_t(count);
}

QZ_ViewPixelRun::~QZ_ViewPixelRun()
{
    if (pixels)
        QZ_FREE(pixels);
}

QZ_ViewCompressedImageData::~QZ_ViewCompressedImageData()
{
    clear();
}

void QZ_ViewCompressedImageData::compress(QZ_Context* context)
{
    if (!context)
        return;
    const int w = context->getWidth();
    const int h = context->getHeight();
    std::vector<std::uint32_t> list;
    list.reserve(std::size_t(w > 0 ? (w < QZ_ViewPixelRun::kMaxLength ? w : QZ_ViewPixelRun::kMaxLength) : 0));
    // endColumn is the column after the stretch, so its start is the end minus the length: columns
    // 3 to 6 are stored with 7 and give x = 3. New runs join those already held.
    auto store = [&](int endColumn, int row) {
        runs.push_back(new QZ_ViewPixelRun(endColumn - int(list.size()), row, list));
        list.clear();
    };
    for (int row = 0; row < h; ++row)
    {
        for (int i = 0; i < w; ++i)
        {
            const QZ_Pixel p = context->getPixel(i, row);
            // Fully transparent pixels are not stored, so drawing leaves the target untouched
            // there.
            if (p.a != 0)
            {
                list.push_back(p.word());
                // A run holds at most 65535 pixels; a longer stretch goes on in a new run.
                if (list.size() == std::size_t(QZ_ViewPixelRun::kMaxLength))
                    store(i + 1, row);
            }
            else if (!list.empty())
                store(i, row);
        }
        // A stretch that reaches the right edge is closed here, so no run continues into the next
        // row.
        if (!list.empty())
            store(w, row);
    }
    filled = true;
}

void QZ_ViewCompressedImageData::drawAt(QZ_Context* context, int x, int y)
{
    if (context)
        for (const QZ_ViewPixelRun* run : runs)
        {
            // The sums are 64-bit so that a large offset cannot overflow int before the range
            // test.
            const std::int64_t row = std::int64_t(y) + run->getY();
            const std::int64_t left = std::int64_t(x) + run->getX();
            const std::uint8_t* bytes = run->getPixelBytes();
            // Far outside the context (or outside int range) nothing of the run can land.
            if (row < 0 || row >= context->getHeight() || left >= context->getWidth() ||
                left + run->getLength() <= 0)
                continue;
            for (int k = 0; k < run->getLength(); ++k)
            {
                // Columns rise with k, so one left of the context is skipped while one past the
                // right edge ends the run. A run of 5 starting at -3 draws only its last two
                // pixels, at columns 0 and 1.
                const std::int64_t column = left + k;
                if (column < 0)
                    continue;
                if (column >= context->getWidth())
                    break;
                const std::uint8_t* b = bytes + std::size_t(k) * 4;
                context->setPixel(int(column), int(row), QZ_Pixel{b[0], b[1], b[2], b[3]});
            }
        }
    drawn = true;
}

void QZ_ViewCompressedImageData::clear()
{
    // The list holds plain pointers and owns the runs, so they are deleted before it is emptied.
    // The destructor relies on this too.
    for (QZ_ViewPixelRun* run : runs)
        delete run;
    runs.clear();
    filled = false;
    drawn = false;
}
