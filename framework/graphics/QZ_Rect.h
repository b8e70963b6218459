#pragma once

// Logical editor coordinates; y grows downward. No invariant: sizes may be zero or negative.
struct QZ_Point
{
    float x = 0.0f;
    float y = 0.0f;
};

struct QZ_Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Distance to the infinite line through a and b; the foot point goes to `foot` when given.
    float distanceToLine(float ax, float ay, float az, float bx, float by, float bz, QZ_Point3* foot) const;
};

struct QZ_Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    bool equals(const QZ_Rect& other) const;
    // Writes "label: x y w h" to the trace.
    void print(const char* label) const;
    void setFromPoints(float x1, float y1, float x2, float y2);
    // floor(v + 0.5) on every field: halves go up (-2.5 gives -2).
    void round();
    // {x, y, right, bottom}.
    QZ_Rect getCorners() const;
    // Reads the fields as two corners and returns origin and size.
    QZ_Rect setFromCorners() const;
    // The smallest integer rectangle covering this one.
    QZ_Rect roundOut() const;
    // Anchor code c: c / 6 places x, c % 6 places y (1 outside before, 2 start, 3 centre,
    // 4 end, 5 outside after; anything else keeps that coordinate). Size unchanged.
    void alignTo(const QZ_Rect& reference, int anchorCode);
    void unite(const QZ_Rect& other);
    void include(float px, float py);
    // Bounding box of a point list; from the third point on, (-10000, -10000) is skipped.
    void setToPoints(const QZ_Point* points, int count);
    // Skin editor's resize handles, clockwise 0..7 from the top-left; -1 for none.
    int hitResizeHandle(const QZ_Point& p) const;
};

// Separates rings of one polygon in point lists.
inline constexpr float kQZ_PointSkipMarker = -10000.0f;
