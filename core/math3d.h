// Single-precision 3D math: vectors, 3x3 matrices, quaternions, the pose
// matrix handed to OpenGL, planes and the small geometric helpers built on
// them. Everything is passed and returned by value and nothing allocates.
//
// Frame: right-handed, +Z up. Yaw (heading) turns about +Z, pitch about +X,
// roll about +Y; an oriented thing faces along its rotated +Y axis, and a
// positive yaw turns +Y towards -X. Angles users see are in degrees; the
// axis-angle constructor takes radians.
#pragma once

// Checks report their expression text as written, so clang-format is kept
// off those lines.

#include "core/zrassert.h"
#include "core/zrlist.h"

#include <cmath>

const float DEG_TO_RAD = 0.017453292f;
const float RAD_TO_DEG = 57.29578f;
const float PI = 3.1415927f;

// ------------------------------------------------------------------ float3

// A point or direction. Default (0,0,0). Components also by index 0..2.
struct float3 {
    float x, y, z;

    constexpr float3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr float3(float x, float y, float z) : x(x), y(y), z(z) {}
    explicit float3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}
    float3(const float3&) = default;
    float3& operator=(const float3&) = default;

    float& operator[](int i) {
        // clang-format off
        ZR_ASSERT(i>=0&&i<3);
        // clang-format on
        return i == 0 ? x : i == 1 ? y : z; // not (&x)[i]: that steps outside the object x
    }
    const float& operator[](int i) const {
        // clang-format off
        ZR_ASSERT(i>=0&&i<3);
        // clang-format on
        return i == 0 ? x : i == 1 ? y : z;
    }

    float3& operator+=(const float3& b) {
        x += b.x, y += b.y, z += b.z;
        return *this;
    }
    float3& operator-=(const float3& b) {
        x -= b.x, y -= b.y, z -= b.z;
        return *this;
    }
    float3& operator*=(float s) {
        x *= s, y *= s, z *= s;
        return *this;
    }
    float3& operator/=(float s) { return *this *= 1.0f / s; }

    // Unit length in place; see the free normalize for the zero vector.
    float3& normalize();
};

inline float3 operator+(const float3& a, const float3& b) {
    return float3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline float3 operator-(const float3& a, const float3& b) {
    return float3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline float3 operator-(const float3& a) {
    return float3(-a.x, -a.y, -a.z);
}
inline float3 operator*(const float3& v, float s) {
    return float3(v.x * s, v.y * s, v.z * s);
}
inline float3 operator*(float s, const float3& v) {
    return float3(v.x * s, v.y * s, v.z * s);
}
inline float3 operator/(const float3& v, float s) {
    return v * (1.0f / s);
}
// Exact component equality.
inline bool operator==(const float3& a, const float3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const float3& a, const float3& b) {
    return !(a == b);
}

inline float dot(const float3& a, const float3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float3 cross(const float3& a, const float3& b) {
    return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float magnitude(const float3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float square(float s) {
    return s * s;
}
inline float3 Lerp(const float3& a, const float3& b, float t) {
    return a * (1.0f - t) + b * t;
}
// floor(a/step + 0.5) * step: halves round up.
inline float RoundTo(float a, float step) {
    return std::floor(a / step + 0.5f) * step;
}

// Unit-length copy. A zero vector prints "Cant normalize ZERO vector\n" on
// stderr, fails the check "0" in checked builds, and stays zero.
float3 normalize(const float3& v);

inline float3& float3::normalize() {
    return *this = ::normalize(*this);
}

// ---------------------------------------------------------------- float3x3

// Three rows x, y, z: row x is the image of the X axis, so m * v is
// v.x*m.x + v.y*m.y + v.z*m.z (the rows are the columns of the usual
// mathematical matrix). Default identity; m[i] is row i.
struct float3x3 {
    float3 x, y, z;

    constexpr float3x3() : x(1, 0, 0), y(0, 1, 0), z(0, 0, 1) {}
    constexpr float3x3(const float3& x, const float3& y, const float3& z) : x(x), y(y), z(z) {}
    constexpr float3x3(float xx, float xy, float xz, float yx, float yy, float yz, float zx,
                       float zy, float zz)
        : x(xx, xy, xz), y(yx, yy, yz), z(zx, zy, zz) {}

    float3& operator[](int i) {
        // clang-format off
        ZR_ASSERT(i>=0&&i<3);
        // clang-format on
        return i == 0 ? x : i == 1 ? y : z;
    }
    const float3& operator[](int i) const {
        // clang-format off
        ZR_ASSERT(i>=0&&i<3);
        // clang-format on
        return i == 0 ? x : i == 1 ? y : z;
    }
};

inline float3 operator*(const float3x3& m, const float3& v) {
    return v.x * m.x + v.y * m.y + v.z * m.z;
}
// Rows a*b.x, a*b.y, a*b.z: (a*b)*v == a*(b*v).
inline float3x3 operator*(const float3x3& a, const float3x3& b) {
    return float3x3(a * b.x, a * b.y, a * b.z);
}
inline float3x3 Transpose(const float3x3& m) {
    return float3x3(m.x.x, m.y.x, m.z.x, m.x.y, m.y.y, m.z.y, m.x.z, m.y.z, m.z.z);
}
inline float Determinant(const float3x3& m) {
    return m.x.x * m.y.y * m.z.z + m.y.x * m.z.y * m.x.z + m.z.x * m.x.y * m.y.z -
           m.x.x * m.z.y * m.y.z - m.y.x * m.x.y * m.z.z - m.z.x * m.y.y * m.x.z;
}
// Adjugate over the determinant; checks "d!=0" (singular is not guarded
// otherwise).
float3x3 Inverse(const float3x3& m);

// -------------------------------------------------------------- Quaternion

// A rotation: vector part x, y, z and scalar w. Default identity (0,0,0,1).
// Orientations are kept at unit length by their owners; these operations do
// not renormalise unless stated.
struct Quaternion {
    float x, y, z, w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    // angle in radians about axis (normalised first).
    Quaternion(const float3& axis, float angle);
    Quaternion(const Quaternion&) = default;
    Quaternion& operator=(const Quaternion&) = default;

    // Images of the unit X, Y and Z axes (the columns of the rotation).
    float3 XAxis() const {
        return float3(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y));
    }
    float3 YAxis() const {
        return float3(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x));
    }
    float3 ZAxis() const {
        return float3(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
    }
    // Rows XAxis, YAxis, ZAxis: RotationMatrix() * v == q * v.
    float3x3 RotationMatrix() const { return float3x3(XAxis(), YAxis(), ZAxis()); }
};

inline bool operator==(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b) {
    return !(a == b);
}

// Hamilton product: a*b applies b first, then a.
inline Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternion operator*(const Quaternion& q, float s) {
    return Quaternion(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternion operator+(const Quaternion& a, const Quaternion& b) {
    return Quaternion(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Unit-length copy; the identity when the length is below 1e-9.
inline Quaternion normalize(const Quaternion& q) {
    float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (m < 1e-9f) return Quaternion();
    return q * (1.0f / m);
}
// (x, y, z, -w): the negated conjugate, the same inverse rotation for a unit
// quaternion. The engine uses this form everywhere.
inline Quaternion Inverse(const Quaternion& q) {
    return Quaternion(q.x, q.y, q.z, -q.w);
}

// v rotated by q (assumed unit length), through its rotation matrix.
inline float3 operator*(const Quaternion& q, const float3& v) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    return float3(
        (1 - 2 * (y * y + z * z)) * v.x + 2 * (x * y - w * z) * v.y + 2 * (x * z + w * y) * v.z,
        2 * (x * y + w * z) * v.x + (1 - 2 * (x * x + z * z)) * v.y + 2 * (y * z - w * x) * v.z,
        2 * (x * z - w * y) * v.x + 2 * (y * z + w * x) * v.y + (1 - 2 * (x * x + y * y)) * v.z);
}

// Spherical interpolation, t in [0,1], through the nearer of a and -a; not
// renormalised. Lerp of two quaternions is Slerp.
Quaternion Slerp(Quaternion a, const Quaternion& b, float t);
inline Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return Slerp(a, b, t);
}

// Degrees. Rz(yaw) * Rx(pitch) * Ry(roll): roll applied first, yaw last.
Quaternion YawPitchRoll(float yaw, float pitch, float roll);
float Yaw(const Quaternion& q);   // heading of YAxis, degrees
float Pitch(const Quaternion& q); // elevation of YAxis, degrees
float Roll(const Quaternion& q);  // degrees, after heading and elevation are removed
// The rotation taking direction from to direction to; opposite directions
// give (1,0,0,0), a half turn about X.
Quaternion ShortestArc(float3 from, float3 to);

// ---------------------------------------------------------------- float4x4

// Sixteen floats laid out as glMultMatrixf reads them: stored row i is
// column i of the OpenGL matrix. A pose has the rotated X, Y, Z axes in rows
// 0..2 (fourth value 0) and the position in row 3 (fourth value 1).
struct float4x4 {
    float m[4][4];

    float* operator[](int i) { return m[i]; }
    const float* operator[](int i) const { return m[i]; }
    const float* data() const { return &m[0][0]; } // for glMultMatrixf
};

// Maps model coordinates v to q*v + p when handed to glMultMatrixf.
float4x4 PoseMatrix(const float3& p, const Quaternion& q);

// =================================================================== planes

// Plane: dot(normal, p) + dist = 0; the value is the signed distance of p.
// Over (positive) = empty side, under (negative) = solid side. The plane
// through q with unit normal n is (n, -dot(n, q)); -plane flips it.
struct Plane {
    float3 normal;
    float dist;

    constexpr Plane() : normal(), dist(0.0f) {}
    constexpr Plane(const float3& normal, float dist) : normal(normal), dist(dist) {}
    Plane(const Plane&) = default;
    Plane& operator=(const Plane&) = default;
};

inline Plane operator-(const Plane& p) {
    return Plane(-p.normal, -p.dist);
}
inline bool operator==(const Plane& a, const Plane& b) {
    return a.normal == b.normal && a.dist == b.dist;
}
inline bool operator!=(const Plane& a, const Plane& b) {
    return !(a == b);
}

// PlaneTest codes, also face flags and BSP leaf kinds; combined with |.
enum { COPLANAR = 0, UNDER = 1, OVER = 2, SPLIT = 3 };

// Default tolerance of PlaneTest and of the polyhedron operations.
const float PAPERWIDTH = 0.00001f;

// A float coordinate of size m is only known to about m * 2^-24, and a point
// made on a plane (a crossing point, a moved corner) lies off it by as much.
// Far from the origin a fixed tolerance becomes finer than that and sorts
// rounding instead of geometry, so every plane test widens its tolerance to
// a few such units: max(t, m * ROUNDING_WIDTH), m the largest coordinate of
// the point. Up to PAPERWIDTH / ROUNDING_WIDTH (about 42 units) the fixed
// tolerances hold as they are.
const float ROUNDING_WIDTH = 1.0f / 4194304.0f; // 2^-22

// (Plain comparisons: std::fmax is a library call on the hot path.)
inline float Larger(float a, float b) {
    return a > b ? a : b;
}
inline float MaxAbs(const float3& p) {
    return Larger(Larger(std::fabs(p.x), std::fabs(p.y)), std::fabs(p.z));
}
// The tolerance t, widened to the rounding of coordinates as large as p's.
// A tolerance of 0 asks for the plane itself and stays 0.
inline float WidthAt(const float3& p, float t) {
    return t > 0.0f ? Larger(t, MaxAbs(p) * ROUNDING_WIDTH) : t;
}

// dot(p, normal) + dist in double: the products of floats are exact there,
// so the value of a point near the plane does not drown in the rounding of
// terms hundreds of times larger.
inline double PlaneValue(const float3& normal, float dist, const float3& p) {
    return (double)p.x * normal.x + (double)p.y * normal.y + (double)p.z * normal.z + dist;
}

// The side of a plane value s with tolerance w.
inline int PlaneSide(double s, float w) {
    return (s > w) ? OVER : (s >= -w) ? COPLANAR : UNDER;
}
// OVER if dot(p, normal) + dist > w, COPLANAR if it is >= -w, else UNDER,
// with w = WidthAt(p, t).
inline int PlaneTest(const float3& normal, float dist, const float3& p, float t = PAPERWIDTH) {
    return PlaneSide(PlaneValue(normal, dist, p), WidthAt(p, t));
}
inline int PlaneTest(const Plane& plane, const float3& p, float t = PAPERWIDTH) {
    return PlaneTest(plane.normal, plane.dist, p, t);
}

// Where the line through p0 and p1 (not restricted to the segment) meets the
// plane, worked out in double from the two points' values, so that points
// on opposite sides give a point between them. A line parallel to the plane
// meets it nowhere: p0 comes back (callers pass endpoints on opposite sides).
inline float3 LinePlaneIntersect(const float3& normal, float dist, const float3& p0,
                                 const float3& p1) {
    const double s0 = PlaneValue(normal, dist, p0), s1 = PlaneValue(normal, dist, p1);
    if (s0 == s1) return p0;
    const double t = s0 / (s0 - s1);
    return float3((float)(p0.x + (p1.x - (double)p0.x) * t),
                  (float)(p0.y + (p1.y - (double)p0.y) * t),
                  (float)(p0.z + (p1.z - (double)p0.z) * t));
}
// The offset of the plane (normal, dist) moved by offset: dist - dot(normal,
// offset), rounded once, so that corners moved with it stay on it.
inline float MovedDist(const float3& normal, float dist, const float3& offset) {
    return (float)(dist - PlaneValue(normal, 0.0f, offset));
}
inline float3 ProjectOntoPlane(const float3& normal, float dist, const float3& p) {
    return p - normal * (dot(p, normal) + dist);
}

// Unit normal of the triangle, towards the side from which v0, v1, v2 run
// counter-clockwise; (1,0,0) for a degenerate triangle (no message).
float3 TriangleNormal(const float3& v0, const float3& v1, const float3& v2);

// 1 when the segment v0->v1 passes through the convex polygon q[0..n-1]
// (counter-clockwise seen from the front) from its front side or plane to
// its back side or plane; points on an edge count as inside. Stores the hit
// point and the polygon's unit normal in impact / normal when not null.
// A degenerate polygon or a segment lying in the plane gives 0.
int SegmentPolygonHit(const float3* q, int n, const float3& v0, const float3& v1, float3* impact,
                      float3* normal);

// Distance between the lines p0 + s*dir0 and p1 + s*dir1 (directions need
// not be unit); the closest point of each line in out0 / out1 when not null.
// The lines must not be parallel (the zero-vector message of normalize).
float LineLineClosest(const float3& p0, const float3& dir0, const float3& p1, const float3& dir1,
                      float3* out0, float3* out1);

// Over a non-empty array of points ("vertices.num"): component-wise minimum
// and maximum, and the first index with the largest dot(d, point).
float3 BoundsMin(const float3* v, int n);
float3 BoundsMax(const float3* v, int n);
int SupportIndex(const float3* v, int n, const float3& d);
inline float3 BoundsMin(const Span<float3>& vertices) {
    return BoundsMin(vertices.element, vertices.num);
}
inline float3 BoundsMax(const Span<float3>& vertices) {
    return BoundsMax(vertices.element, vertices.num);
}
inline int SupportIndex(const Span<float3>& vertices, const float3& d) {
    return SupportIndex(vertices.element, vertices.num, d);
}

// Component-wise minimum and maximum of two points.
inline float3 Lower(const float3& a, const float3& b) {
    return float3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}
inline float3 Upper(const float3& a, const float3& b) {
    return float3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

// How far a box with half-extents half reaches from its centre along n.
inline float BoxReach(const float3& half, const float3& n) {
    return std::fabs(n.x) * half.x + std::fabs(n.y) * half.y + std::fabs(n.z) * half.z;
}

// Where the box lo..hi lies from the plane dot(normal, p) + dist = 0: UNDER
// or OVER when wholly on that side by more than margin, else SPLIT. Far
// from the origin the margin widens as the plane tests' tolerance does.
inline int BoxPlaneSide(const float3& lo, const float3& hi, const float3& normal, float dist,
                        float margin) {
    const double centre = PlaneValue(normal, 0.0f, (lo + hi) * 0.5f) + dist;
    const float reach = BoxReach((hi - lo) * 0.5f, normal);
    // The margin keeps its measure of the paper where the paper widens.
    const float size = Larger(MaxAbs(lo), MaxAbs(hi));
    const float m = margin * Larger(1.0f, size * ROUNDING_WIDTH / PAPERWIDTH);
    if (centre - reach > m) return OVER;
    if (centre + reach < -m) return UNDER;
    return SPLIT;
}
