/*
 * Computes rectangle tests and affine transforms. The transform steps widen their float operands
 * to double, multiply them with the new step on the left, and narrow the product back to float;
 * the order of the operands decides which step a point meets first. Rectangle functions
 * standardise their input first, so negative widths and heights are accepted.
 */
#include "platform/Geometry.h"

#include <algorithm>

namespace platform {

namespace {

// The game's chains of translate/rotate/scale steps add up rounding errors quickly in single precision (an
// arm rig is five steps deep), so every product is formed in double and stored as float once.
struct Matrix {
    double a, b, c, d, tx, ty;
};

Matrix widen(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

AffineTransform narrow(const Matrix& m) {
    return {static_cast<float>(m.a),  static_cast<float>(m.b),  static_cast<float>(m.c),
            static_cast<float>(m.d),  static_cast<float>(m.tx), static_cast<float>(m.ty)};
}

// first, then second (row vectors: first × second).
Matrix multiply(const Matrix& m1, const Matrix& m2) {
    return {m1.a * m2.a + m1.b * m2.c,
            m1.a * m2.b + m1.b * m2.d,
            m1.c * m2.a + m1.d * m2.c,
            m1.c * m2.b + m1.d * m2.d,
            m1.tx * m2.a + m1.ty * m2.c + m2.tx,
            m1.tx * m2.b + m1.ty * m2.d + m2.ty};
}

// The angle is in radians and (1, 0) goes to (cos, sin), so with y growing downward a positive
// angle turns clockwise on screen.
Matrix rotation(double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

}  // namespace

bool Rect::intersects(const Rect& o) const {
    Rect r1 = standardized(), r2 = o.standardized();
    // An empty rectangle intersects nothing, even when it lies inside the other; the strict
    // comparisons below also exclude rectangles that only share an edge.
    if (r1.size.width <= 0 || r1.size.height <= 0 || r2.size.width <= 0 || r2.size.height <= 0) return false;
    return r1.minX() < r2.maxX() && r2.minX() < r1.maxX() && r1.minY() < r2.maxY() && r2.minY() < r1.maxY();
}

bool rectContainsPoint(const Rect& r, Point p) {
    // A rectangle at x = 10 with width -4 becomes 6 to 10, so x = 6 is inside and 10 is outside.
    Rect s = r.standardized();
    return s.origin.x <= p.x && p.x < s.origin.x + s.size.width && s.origin.y <= p.y &&
           p.y < s.origin.y + s.size.height;
}

AffineTransform AffineTransform::makeTranslation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }

AffineTransform AffineTransform::makeScale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::makeRotation(float angle) { return narrow(rotation(angle)); }

AffineTransform AffineTransform::translated(float tx, float ty) const {
    // The offset passes through this transform's own scale and rotation: after a scale of 2,
    // translating by 3 gives tx = 3 * 2 + 0 = 6.
    return narrow(multiply({1, 0, 0, 1, tx, ty}, widen(*this)));
}

AffineTransform AffineTransform::rotated(float angle) const { return narrow(multiply(rotation(angle), widen(*this))); }

AffineTransform AffineTransform::scaled(float sx, float sy) const {
    return narrow(multiply({sx, 0, 0, sy, 0, 0}, widen(*this)));
}

AffineTransform AffineTransform::concat(const AffineTransform& other) const {
    return narrow(multiply(widen(*this), widen(other)));
}

AffineTransform AffineTransform::inverted() const {
    Matrix m = widen(*this);
    double det = m.a * m.d - m.b * m.c;
    // A scale of 0 on either axis makes the determinant 0, and dividing by it would spread
    // infinities or NaN.
    if (det == 0 || !std::isfinite(det)) return identity();
    return narrow({m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.ty - m.d * m.tx) / det,
                   (m.b * m.tx - m.a * m.ty) / det});
}

Point AffineTransform::apply(Point p) const {
    double x = p.x, y = p.y;
    return {static_cast<float>(double(a) * x + double(c) * y + tx), static_cast<float>(double(b) * x + double(d) * y + ty)};
}

Rect applyToRect(const AffineTransform& t, const Rect& r) {
    Rect s = r.standardized();
    double xs[2] = {s.origin.x, double(s.origin.x) + s.size.width};
    double ys[2] = {s.origin.y, double(s.origin.y) + s.size.height};
    // Any of the four corners can become an extreme after a rotation, so all are mapped. A quarter
    // turn takes a 10 by 4 rectangle at the origin to a box 4 wide and 10 high, starting at x =
    // -4.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (double x : xs)
        for (double y : ys) {
            double px = double(t.a) * x + double(t.c) * y + t.tx;
            double py = double(t.b) * x + double(t.d) * y + t.ty;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    return Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX),
                static_cast<float>(maxY - minY));
}

}  // namespace platform
