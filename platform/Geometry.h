#pragma once

#include <cmath>

namespace platform {

// Points, sizes and rectangles are single-precision, in points, with y growing downward.
struct Point {
    constexpr Point() = default;
    constexpr Point(float x_, float y_) : x(x_), y(y_) {}
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(float x, float y, float w, float h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    float minX() const { return std::fmin(origin.x, origin.x + size.width); }
    float minY() const { return std::fmin(origin.y, origin.y + size.height); }
    float maxX() const { return std::fmax(origin.x, origin.x + size.width); }
    float maxY() const { return std::fmax(origin.y, origin.y + size.height); }
    Point center() const { return {origin.x + size.width * 0.5f, origin.y + size.height * 0.5f}; }
    // A rectangle with a negative width or height describes the same area as its standardised form.
    Rect standardized() const { return Rect(minX(), minY(), std::fabs(size.width), std::fabs(size.height)); }
    bool intersects(const Rect& o) const;
    bool operator==(const Rect&) const = default;
};

// Left and top edges are inside, right and bottom edges outside.
bool rectContainsPoint(const Rect& r, Point p);

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(float tx, float ty);
    static AffineTransform makeScale(float sx, float sy);
    static AffineTransform makeRotation(float angle);

    // Each returns the transform that applies the new step first and then this one.
    AffineTransform translated(float tx, float ty) const;
    AffineTransform rotated(float angle) const;
    AffineTransform scaled(float sx, float sy) const;

    // this first, then other.
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform inverted() const;  // identity when not invertible
    Point apply(Point p) const;
    bool isIdentity() const { return *this == AffineTransform{}; }
    bool operator==(const AffineTransform&) const = default;
};

// Free-function spellings of the chain steps, as the game's formulas are written.
inline AffineTransform translate(const AffineTransform& t, float tx, float ty) { return t.translated(tx, ty); }
inline AffineTransform rotate(const AffineTransform& t, float angle) { return t.rotated(angle); }
inline AffineTransform scale(const AffineTransform& t, float sx, float sy) { return t.scaled(sx, sy); }

// The axis-aligned box around a rectangle mapped by t.
Rect applyToRect(const AffineTransform& t, const Rect& r);

}  // namespace platform
