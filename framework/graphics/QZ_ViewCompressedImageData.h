// A picture kept as the runs of its visible pixels: every horizontal stretch of pixels whose
// alpha is not 0, with its position; transparent pixels are not stored. The patch-cable wires
// cache their drawings this way: the cache worker draws a wire offscreen and compresses it,
// the GUI thread later writes only its visible pixels into the editor's context. The object
// has no lock: its user guards every call (the wire code holds its input's mutex).
#pragma once

#include <cstdint>
#include <vector>

class QZ_Context;

// One run: `length` pixels of row y from column x, each as its four context bytes (R, G, B,
// A) exactly as they were. Owns its bytes.
class QZ_ViewPixelRun
{
public:
    // The most pixels one run holds; longer stretches are stored as several runs.
    static constexpr int kMaxLength = 65535;

    // Each 32-bit value is stored as its four bytes, lowest first. An empty list is traced and
    // makes an empty run; a list longer than kMaxLength keeps its first kMaxLength pixels.
    QZ_ViewPixelRun(int x, int y, const std::uint32_t* values, std::size_t count);
    QZ_ViewPixelRun(int x, int y, const std::vector<std::uint32_t>& values)
        : QZ_ViewPixelRun(x, y, values.data(), values.size())
    {
    }
    QZ_ViewPixelRun(const QZ_ViewPixelRun&) = delete;
    QZ_ViewPixelRun& operator=(const QZ_ViewPixelRun&) = delete;
    virtual ~QZ_ViewPixelRun();

    int getX() const { return x; }
    int getY() const { return y; }
    int getLength() const { return length; }
    // length * 4 bytes, or null for an empty run.
    const std::uint8_t* getPixelBytes() const { return pixels; }

private:
    int x = 0;
    int y = 0;
    std::uint8_t* pixels = nullptr;
    std::uint16_t length = 0;
};

class QZ_ViewCompressedImageData
{
public:
    QZ_ViewCompressedImageData() = default;
    QZ_ViewCompressedImageData(const QZ_ViewCompressedImageData&) = delete;
    QZ_ViewCompressedImageData& operator=(const QZ_ViewCompressedImageData&) = delete;
    virtual ~QZ_ViewCompressedImageData();

    // Appends the runs of the context's picture (earlier runs stay: callers clear first) and
    // marks the object filled, also when nothing was visible. A null context changes nothing.
    void compress(QZ_Context* context);
    // Writes every run's pixels unchanged (no blending) at (x + run x, y + run y); positions
    // outside the context are dropped. Marks the object drawn.
    void drawAt(QZ_Context* context, int x, int y);
    bool wasDrawn() const { return drawn; }
    bool isFilled() const { return filled; }
    // Deletes the runs and resets both flags.
    void clear();

    int getNumRuns() const { return int(runs.size()); }
    const QZ_ViewPixelRun* getRun(int index) const
    {
        return index >= 0 && index < int(runs.size()) ? runs[std::size_t(index)] : nullptr;
    }

private:
    std::vector<QZ_ViewPixelRun*> runs;
    bool filled = false;
    bool drawn = false;
};
