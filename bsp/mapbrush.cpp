// Brush faces in double precision. A map gives each plane by three points
// with integer or short decimal coordinates; computed in float, planes that
// meet at shallow angles put their corners tens of units apart on large
// maps, so every step up to the polygons' corners stays in double.
#include "bsp/mapbrush.h"

#include <cmath>

namespace {

MapVec V(double x, double y, double z) {
    MapVec v;
    v.x = x, v.y = y, v.z = z;
    return v;
}
MapVec V(const double p[3]) {
    return V(p[0], p[1], p[2]);
}
MapVec operator-(const MapVec& a, const MapVec& b) {
    return V(a.x - b.x, a.y - b.y, a.z - b.z);
}
MapVec operator+(const MapVec& a, const MapVec& b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z);
}
MapVec operator*(const MapVec& a, double s) {
    return V(a.x * s, a.y * s, a.z * s);
}
double Dot(const MapVec& a, const MapVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
MapVec Cross(const MapVec& a, const MapVec& b) {
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double Length(const MapVec& a) {
    return std::sqrt(Dot(a, a));
}

// Corners this close to a plane count as on it, in map units: well below
// the 1/8 unit grids editors snap to, well above double rounding at 1e6.
const double ON_PLANE = 1.0e-5;
// Planes of one brush this close are the same plane.
const double SAME_NORMAL = 1.0e-9, SAME_DIST = 1.0e-6;
// Half the side of the square a face's polygon is cut from: beyond every
// coordinate a map may hold.
const double BIG = 4.0 * MAP_MAX_COORDINATE;

double Side(const MapPlane& p, const MapVec& v) {
    return Dot(p.normal, v) + p.dist;
}

// Keeps the part of the polygon under the plane (inside the brush).
void Clip(std::vector<MapVec>& poly, const MapPlane& p) {
    std::vector<MapVec> out;
    const size_t n = poly.size();
    out.reserve(n + 1);
    for (size_t i = 0; i < n; i++) {
        const MapVec& a = poly[i];
        const MapVec& b = poly[(i + 1) % n];
        double da = Side(p, a), db = Side(p, b);
        if (da <= ON_PLANE) out.push_back(a);
        if ((da < -ON_PLANE && db > ON_PLANE) || (da > ON_PLANE && db < -ON_PLANE))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    poly.swap(out);
}

// Drops corners that repeat their neighbour.
void Tidy(std::vector<MapVec>& poly) {
    std::vector<MapVec> out;
    for (size_t i = 0; i < poly.size(); i++) {
        const MapVec& next = poly[(i + 1) % poly.size()];
        if (Length(poly[i] - next) > ON_PLANE) out.push_back(poly[i]);
    }
    poly.swap(out);
}

} // namespace

bool MapFacePlane(const MapFace& f, MapPlane* out) {
    const MapVec p0 = V(f.p[0]), p1 = V(f.p[1]), p2 = V(f.p[2]);
    const MapVec n = Cross(p0 - p1, p2 - p1);
    const double len = Length(n);
    // Collinear, measured against the lengths of the two edges.
    const double scale = Length(p0 - p1) * Length(p2 - p1);
    if (!(len > 1.0e-12 * scale) || len == 0) return false;
    out->normal = n * (1.0 / len);
    out->dist = -Dot(out->normal, p1);
    return true;
}

bool MapBrushPolygons(const MapBrush& b, std::vector<MapPolygon>& out,
                      std::vector<int>* collinear) {
    out.clear();
    std::vector<MapPlane> planes;
    std::vector<int> faceof;
    for (int i = 0; i < (int)b.faces.size(); i++) {
        MapPlane p;
        if (MapFacePlane(b.faces[i], &p)) {
            planes.push_back(p);
            faceof.push_back(i);
        } else if (collinear) {
            collinear->push_back(i);
        }
    }
    const int n = (int)planes.size();
    auto same = [&](int i, int j) {
        return Dot(planes[i].normal, planes[j].normal) > 1.0 - SAME_NORMAL &&
               std::fabs(planes[i].dist - planes[j].dist) < SAME_DIST;
    };
    double volume = 0;
    for (int i = 0; i < n; i++) {
        bool repeated = false;
        for (int j = 0; j < i && !repeated; j++)
            repeated = same(i, j);
        if (repeated) continue;
        const MapPlane& p = planes[i];
        // A square in the plane, counter-clockwise about its normal.
        const MapVec& N = p.normal;
        MapVec axis = std::fabs(N.x) < std::fabs(N.y)
                          ? (std::fabs(N.x) < std::fabs(N.z) ? V(1, 0, 0) : V(0, 0, 1))
                          : (std::fabs(N.y) < std::fabs(N.z) ? V(0, 1, 0) : V(0, 0, 1));
        MapVec u = Cross(N, axis);
        u = u * (1.0 / Length(u));
        MapVec v = Cross(N, u);
        MapVec c = N * -p.dist;
        std::vector<MapVec> poly = {c - u * BIG - v * BIG, c + u * BIG - v * BIG,
                                    c + u * BIG + v * BIG, c - u * BIG + v * BIG};
        for (int j = 0; j < n && poly.size() >= 3; j++)
            if (j != i && !same(i, j)) Clip(poly, planes[j]);
        Tidy(poly);
        if (poly.size() < 3) continue;
        MapVec area;
        for (size_t k = 1; k + 1 < poly.size(); k++)
            area = area + Cross(poly[k] - poly[0], poly[k + 1] - poly[0]);
        const double a = 0.5 * Dot(area, N);
        if (!(a > ON_PLANE * ON_PLANE)) continue;
        // A corner out at the square's edge: the planes leave the brush open.
        for (const MapVec& q : poly)
            if (std::fabs(q.x) > 2 * MAP_MAX_COORDINATE ||
                std::fabs(q.y) > 2 * MAP_MAX_COORDINATE ||
                std::fabs(q.z) > 2 * MAP_MAX_COORDINATE) {
                out.clear();
                return false;
            }
        volume += a * -p.dist / 3.0; // divergence theorem: sum of area * height
        MapPolygon mp;
        mp.face = faceof[i];
        mp.plane = p;
        mp.corner = std::move(poly);
        out.push_back(std::move(mp));
    }
    if (out.size() < 4 || !(volume > 1.0e-6)) {
        out.clear();
        return false;
    }
    return true;
}

// ------------------------------------------------------------ texturing

namespace {

struct BaseAxes {
    MapVec normal, u, v;
};

// The standard projection's six directions, in the order that settles a tie.
const BaseAxes BASE_AXES[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},                                      // floor
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},                                     // ceiling
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},                                      // walls facing +-x
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, // walls facing +-y
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

double& Component(MapVec& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

int FirstNonZero(const MapVec& v) {
    return v.x != 0 ? 0 : v.y != 0 ? 1 : 2;
}

// Turns both axes by degrees in the plane of their two non-zero components,
// with exact values at the quarter turns.
void Rotate(MapVec& u, MapVec& v, double degrees) {
    double s, c;
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    if (r == 0) {
        s = 0, c = 1;
    } else if (r == 90) {
        s = 1, c = 0;
    } else if (r == 180) {
        s = 0, c = -1;
    } else if (r == 270) {
        s = -1, c = 0;
    } else {
        const double a = r * (M_PI / 180.0);
        s = std::sin(a), c = std::cos(a);
    }
    const int sv = FirstNonZero(u), tv = FirstNonZero(v);
    for (MapVec* axis : {&u, &v}) {
        double a = Component(*axis, sv), b = Component(*axis, tv);
        Component(*axis, sv) = c * a - s * b;
        Component(*axis, tv) = s * a + c * b;
    }
}

float3 F(const MapVec& v) {
    return float3((float)v.x, (float)v.y, (float)v.z);
}

} // namespace

void MapFaceMapping(const MapFace& f, const MapVec& normal, int width, int height, double scale,
                    float3* ugradient, float3* vgradient, float3* uvoffset) {
    MapVec U, W;
    if (f.valve) {
        U = V(f.uaxis), W = V(f.vaxis);
    } else {
        int best = 0;
        double bestdot = 0;
        for (int i = 0; i < 6; i++) {
            double d = Dot(normal, BASE_AXES[i].normal);
            if (d > bestdot) best = i, bestdot = d;
        }
        U = BASE_AXES[best].u, W = BASE_AXES[best].v;
        Rotate(U, W, f.rotation);
    }
    const double xs = f.xscale == 0 ? 1 : f.xscale;
    const double ys = f.yscale == 0 ? 1 : f.yscale;
    const double w = width > 0 ? width : 64, h = height > 0 ? height : 64;
    // p = q / scale for a point q of the scaled level.
    *ugradient = F(U * (1.0 / (xs * w * scale)));
    // v negated: the editors' v runs down the picture, ours up (see the header).
    *vgradient = F(W * (-1.0 / (ys * h * scale)));
    *uvoffset = float3((float)(f.xoff / w), (float)(-f.yoff / h), 0);
}
