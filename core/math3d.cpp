/*
 * Computes rotations, poses and simple geometric queries from plain values, with no state kept
 * between calls. Yaw turns about z, pitch about x and roll about y; these three are in degrees,
 * while the Quaternion constructor takes radians. YawPitchRoll builds a rotation, and Yaw, Pitch
 * and Roll read the angles back by undoing its product from the left.
 */
#include "core/math3d.h"

// Checks report their expression text as written, so clang-format is kept
// off those lines.

#include <cstdio>

float3 normalize(const float3& v) {
    float m = magnitude(v);
    if (m == 0.0f) {
        // A zero vector stays zero: the 0.1 only keeps the division defined.
        std::fprintf(stderr, "Cant normalize ZERO vector\n");
        ZR_ASSERT(0);
        m = 0.1f;
    }
    return v * (1.0f / m);
}

float3x3 Inverse(const float3x3& a) {
    float d = Determinant(a);
    // clang-format off
    ZR_ASSERT(d!=0);
    // clang-format on
    float3x3 b;
    for (int i = 0; i < 3; i++) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; j++) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The cyclic indices carry the cofactor signs: i = 0, j = 1 gives a[1][2] * a[2][0] -
            // a[1][0] * a[2][2], already negated. Writing to b[j][i] does the transposing.
            b[j][i] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / d;
        }
    }
    return b;
}

Quaternion::Quaternion(const float3& axis, float angle) {
    float3 a = normalize(axis);
    float s = std::sin(angle / 2.0f);
    x = a.x * s;
    y = a.y * s;
    z = a.z * s;
    w = std::cos(angle / 2.0f);
}

Quaternion Slerp(Quaternion a, const Quaternion& b, float t) {
    // A quaternion and its negative are the same rotation; flipping a takes the shorter way round.
    if (dot(a, b) < 0.0f) a = a * -1.0f;
    float d = dot(a, b);
    // Rounding can push the dot of two unit quaternions past 1, where acos gives no number.
    if (d >= 1.0f) return a;
    float theta = std::acos(d);
    if (theta == 0.0f) return a;
    float s = std::sin(theta);
    return a * (std::sin(theta - theta * t) / s) + b * (std::sin(theta * t) / s);
}

static Quaternion DegreesAbout(const float3& axis, float degrees) {
    return Quaternion(axis, degrees * DEG_TO_RAD);
}

Quaternion YawPitchRoll(float yaw, float pitch, float roll) {
    return DegreesAbout(float3(0, 0, 1), yaw) * DegreesAbout(float3(1, 0, 0), pitch) *
           DegreesAbout(float3(0, 1, 0), roll);
}

float Yaw(const Quaternion& q) {
    float3 f = q.YAxis();
    // Looking straight up or down leaves no heading, so yaw is 0 and Roll reports the whole turn
    // about the vertical.
    if (f.x == 0.0f && f.y == 0.0f) return 0.0f;
    // + 0: a negative zero reads as zero, so the identity prints as 0 0 0.
    return std::atan2(-f.x, f.y) * RAD_TO_DEG + 0.0f;
}

float Pitch(const Quaternion& q) {
    float3 f = q.YAxis();
    return std::atan2(f.z, std::sqrt(f.x * f.x + f.y * f.y)) * RAD_TO_DEG + 0.0f;
}

float Roll(const Quaternion& q) {
    // Yaw is the leftmost factor in YawPitchRoll, so it must be taken off first, then pitch. What
    // remains is a turn about y, which the X axis shows: a roll of 30 gives about (0.866, 0,
    // -0.5).
    Quaternion q1 = DegreesAbout(float3(0, 0, 1), -Yaw(q)) * q;
    Quaternion q2 = DegreesAbout(float3(1, 0, 0), -Pitch(q1)) * q1;
    float3 s = q2.XAxis();
    return std::atan2(-s.z, s.x) * RAD_TO_DEG + 0.0f;
}

Quaternion ShortestArc(float3 from, float3 to) {
    from.normalize();
    to.normalize();
    float3 c = cross(from, to);
    float d = dot(from, to);
    // Opposite directions would make s zero and the divisions below undefined. For x to y, d = 0
    // and s = 1.414, giving (0, 0, 0.707, 0.707), a quarter turn about z.
    if (d > -1.0f) {
        float s = std::sqrt((1.0f + d) * 2.0f);
        return Quaternion(c.x / s, c.y / s, c.z / s, s / 2.0f);
    }
    return Quaternion(1, 0, 0, 0);
}

float4x4 PoseMatrix(const float3& p, const Quaternion& q) {
    float3 ax = q.XAxis(), ay = q.YAxis(), az = q.ZAxis();
    float4x4 m = {{{ax.x, ax.y, ax.z, 0.0f},
                   {ay.x, ay.y, ay.z, 0.0f},
                   {az.x, az.y, az.z, 0.0f},
                   {p.x, p.y, p.z, 1.0f}}};
    return m;
}

// ------------------------------------------------------------------ planes

float3 TriangleNormal(const float3& v0, const float3& v1, const float3& v2) {
    float3 c = cross(v1 - v0, v2 - v1);
    float m = magnitude(c);
    if (m == 0.0f) return float3(1, 0, 0);
    return c / m;
}

// Hits count from the front only: v0 on or before the plane, v1 on or behind it, where the
// corners' winding decides which side is the front. The polygon must be convex for the edge tests.
// Both outputs may be null and are written only on a hit.
int SegmentPolygonHit(const float3* q, int n, const float3& v0, const float3& v1, float3* impact,
                      float3* normal) {
    // Newell-like sum of corner crosses: robust to a few collinear corners.
    float3 nrm;
    for (int i = 0; i < n; i++) {
        const float3& a = q[i];
        const float3& b = q[(i + 1) % n];
        const float3& c = q[(i + 2) % n];
        nrm += cross(b - a, c - b);
    }
    float m = magnitude(nrm);
    if (m == 0.0f) return 0;
    nrm = nrm / m;
    float d = -dot(nrm, q[0]);
    float a = dot(v0, nrm) + d;
    if (a < 0.0f) return 0;
    float b = dot(v1, nrm) + d;
    if (b > 0.0f) return 0;
    // a == b == 0: the segment lies in the plane. The quotient below would
    // be no number and fail every edge test; answer 0 without making a NaN.
    if (a - b == 0.0f) return 0;
    float t = a / (a - b);
    float3 h = v0 * (1.0f - t) + v1 * t;
    for (int i = 0; i < n; i++) {
        const float3& e0 = q[i];
        const float3& e1 = q[(i + 1) % n];
        // A point exactly on an edge gives 0 and still counts as inside.
        if (dot(nrm, cross(e1 - e0, h - e0)) < 0.0f) return 0;
    }
    if (normal) *normal = nrm;
    if (impact) *impact = h;
    return 1;
}

// The directions need not be unit length but must not be parallel, since c is their common
// perpendicular. Each closest point is where one line crosses the plane that holds the other line
// and c. The x axis and a line along y through (0, 5, 3) are 3 apart, at (0, 0, 0) and (0, 0, 3).
float LineLineClosest(const float3& p0, const float3& dir0, const float3& p1, const float3& dir1,
                      float3* out0, float3* out1) {
    float3 c = cross(dir0, dir1);
    c.normalize();
    float distance = std::fabs(dot(c, p1) - dot(c, p0));
    if (out0) {
        float3 n = normalize(cross(dir1, c));
        *out0 = LinePlaneIntersect(n, -dot(n, p1), p0, p0 + dir0);
    }
    if (out1) {
        float3 n = normalize(cross(dir0, c));
        *out1 = LinePlaneIntersect(n, -dot(n, p0), p1, p1 + dir1);
    }
    return distance;
}

// The point helpers keep the checked text "vertices.num" of the List form.
struct PointSpan {
    const float3* element;
    int num;
};

float3 BoundsMin(const float3* v, int n) {
    PointSpan vertices = {v, n};
    ZR_ASSERT(vertices.num);
    if (vertices.num <= 0) return float3();
    // Starting from a real point matters: from zero, a set with only positive coordinates would
    // get a wrong minimum. Each axis is taken alone, so the result need not be one of the points.
    float3 r = v[0];
    for (int i = 1; i < n; i++) {
        if (v[i].x < r.x) r.x = v[i].x;
        if (v[i].y < r.y) r.y = v[i].y;
        if (v[i].z < r.z) r.z = v[i].z;
    }
    return r;
}

float3 BoundsMax(const float3* v, int n) {
    PointSpan vertices = {v, n};
    ZR_ASSERT(vertices.num);
    if (vertices.num <= 0) return float3();
    float3 r = v[0];
    for (int i = 1; i < n; i++) {
        if (v[i].x > r.x) r.x = v[i].x;
        if (v[i].y > r.y) r.y = v[i].y;
        if (v[i].z > r.z) r.z = v[i].z;
    }
    return r;
}

int SupportIndex(const float3* v, int n, const float3& d) {
    PointSpan vertices = {v, n};
    ZR_ASSERT(vertices.num);
    if (vertices.num <= 0) return 0;
    int best = 0;
    float bestdot = dot(d, v[0]);
    for (int i = 1; i < n; i++) {
        float s = dot(d, v[i]);
        // Strictly greater, so the lowest index wins a tie. The length of d does not affect the
        // choice. An empty set also answers 0, so callers must check n before using the index.
        if (s > bestdot) {
            best = i;
            bestdot = s;
        }
    }
    return best;
}
