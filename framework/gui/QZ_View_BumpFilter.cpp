// The bump filter: embossing from the alpha of what its parent has drawn.
#include "QZ_Context.h"
#include "QZ_Geometry3D.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>

namespace
{
// min(1, k); values below 0 and NaN, which only bad skin settings give, count as 0.
float unitWeight(float k)
{
    return k > 0.0f ? std::min(1.0f, k) : 0.0f;
}
} // namespace

const ControlTypeInfo QZ_View_BumpFilter::typeInfo = {"BumpFilter", 128.0f, 32.0f, 0, &QZ_View_BumpFilter::create,
                                                      nullptr, static_cast<std::int32_t>(sizeof(QZ_View_BumpFilter))};

// Null bounds give a default rectangle, and a parent that is not a QZ_ViewMan gives a null owner.
QZ_ViewControl* QZ_View_BumpFilter::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_BumpFilter(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

QZ_View_BumpFilter::QZ_View_BumpFilter(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Bump %d", static_cast<int>(objectId));
    setName(label);
    factory = &QZ_View_BumpFilter::create;
    init(0x8000, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
}

QZ_View_BumpFilter::~QZ_View_BumpFilter() = default;

QZ_Rect* QZ_View_BumpFilter::getDrawBounds()
{
    return QZ_FilterSupport::parentOrOwnBounds(this, &drawArea);
}

// Appends two entries after those of the base class and returns the new total. They point at the
// members, so the table is usable no longer than the filter lives.
int QZ_View_BumpFilter::getProperties(QZ_PropertyDescriptor* table)
{
    using P = QZ_PropertyDescriptor;
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {P::kFloat, "highLight", nullptr, &highLight, 0.0f, 10.0f, 0.5f, 0.01f, 0};
    table[n++] = {P::kFloat, "shade", nullptr, &shade, 0.0f, 10.0f, 0.5f, 0.01f, 0};
    return n;
}

// Embosses first and calls the base class afterwards, so whatever that call draws goes on top
// without being embossed. The base call is made even if the filter itself does not run or finds no
// pixels.
void QZ_View_BumpFilter::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                                  bool siblings)
{
    if (QZ_FilterSupport::shouldRun(this, *getDrawBounds(), dirty))
        if (QZ_Context* target = QZ_FilterSupport::parentOffScreen(this))
        {
            if (!target->getPixels())
                QZ_STD::trace("Bump on NULL");
            else
                applyBump(target);
        }
    QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, siblings);
}

// Reads alpha as a height from 0 to 1 and lights the resulting relief from the low x, low y
// corner. The image is read and written in place, so the order of the scan is part of the result.
void QZ_View_BumpFilter::applyBump(QZ_Context* target)
{
    // The eight triangles of the 3 x 3 neighbourhood, numbered row by row (4 is the centre).
    static constexpr int kTriangles[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                                             {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};
    const float diagonal = 1.0f / std::sqrt(2.0f);
    const QZ_Point3 light{-diagonal, -diagonal, 0.0f};
    const int w = target->getWidth();
    const int h = target->getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            QZ_Point3 points[9];
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                {
                    // The coordinates run from -1 to the width and height, so getPixel is also
                    // asked for places one pixel outside the image.
                    const QZ_Pixel p = target->getPixel(x + column - 1, y + row - 1);
                    points[row * 3 + column] = {float(column - 1), float(row - 1), float(p.a) * 0.003921569f};
                }
            QZ_Point3 sum;
            for (const auto& t : kTriangles)
            {
                const QZ_Point3 u = points[t[0]] - points[t[1]];
                const QZ_Point3 v = points[t[1]] - points[t[2]];
                // All eight triangles are wound alike, so each normal has a positive z and the sum
                // cannot vanish. Scaling each one to unit length gives steep and shallow triangles
                // the same say.
                sum = sum + normalised(cross(v, u));
            }
            // The light has no z part, so a level area gives 0 and its pixels come out unchanged.
            // Where alpha rises by 1 per pixel along x, the normal is about (-0.71, 0, 0.71) and d
            // is 0.5.
            const float d = dot(normalised(sum), light);
            QZ_Pixel p = target->getPixel(x, y);
            if (d < 0.0f)
            {
                // Lays black with a weight of a over the pixel: with shade 1 and d = -0.5, a is
                // 127, a colour of 200 drops to 100 and an alpha of 255 stays 255.
                const int a = int(unitWeight(-shade * d) * 255.0f);
                const int m = 255 - a;
                p.r = std::uint8_t((p.r * m + 255) >> 8);
                p.g = std::uint8_t((p.g * m + 255) >> 8);
                p.b = std::uint8_t((p.b * m + 255) >> 8);
                p.a = std::uint8_t(a + ((p.a * m + 255) >> 8));
            }
            else
            {
                // Lays white over the pixel in the same way, so a is added to the colours too: 200
                // with a = 127 rises to 227. The weight is at most 1, so the sums stay within a
                // byte.
                const int a = int(unitWeight(highLight * d) * 255.0f);
                const int m = 255 - a;
                p.r = std::uint8_t(a + ((p.r * m + 255) >> 8));
                p.g = std::uint8_t(a + ((p.g * m + 255) >> 8));
                p.b = std::uint8_t(a + ((p.b * m + 255) >> 8));
                p.a = std::uint8_t(a + ((p.a * m + 255) >> 8));
            }
            target->setPixel(x, y, p);
        }
}
