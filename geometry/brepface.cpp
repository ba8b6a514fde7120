// Operations on the BSP polygon.
#include "geometry/brepface.h"

#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Surfaces are told apart by their bits, so that a saved level writes back
// exactly what it read (-0 and 0 stay apart).
struct SurfaceKey {
    size_t operator()(const BrepSurface& s) const {
        unsigned char b[sizeof(BrepSurface)];
        std::memcpy(b, &s, sizeof b);
        size_t h = 1469598103934665603ull;
        for (unsigned char c : b)
            h = (h ^ c) * 1099511628211ull;
        return h;
    }
    bool operator()(const BrepSurface& a, const BrepSurface& b) const {
        return std::memcmp(&a, &b, sizeof(BrepSurface)) == 0;
    }
};
static_assert(sizeof(BrepSurface) == 40, "BrepSurface has no padding to compare");

struct SurfaceTable {
    std::vector<BrepSurface> at{BrepSurface()};
    std::unordered_map<BrepSurface, int, SurfaceKey, SurfaceKey> index{{BrepSurface(), 0}};
};

// Made on first use: polygons may be made while statics are constructed.
SurfaceTable& Surfaces() {
    static SurfaceTable* table = new SurfaceTable; // never freed: polygons outlive statics
    return *table;
}

} // namespace

int BrepSurfaceIndex(const BrepSurface& given) {
    const BrepSurface s = given; // given may lie in the table, which may move
    SurfaceTable& t = Surfaces();
    auto found = t.index.find(s);
    if (found != t.index.end()) return found->second;
    const int i = (int)t.at.size();
    t.at.push_back(s);
    t.index.emplace(s, i);
    return i;
}

const BrepSurface& BrepSurfaceAt(int index) {
    return Surfaces().at[index];
}

BrepFace* BrepFaceClone(const BrepFace* face) {
    BrepFace* f = new BrepFace(face->normal, face->dist);
    if (face->vertex.num) f->vertex.Allocate(face->vertex.num);
    for (int i = 0; i < face->vertex.num; i++)
        f->vertex.Add(face->vertex[i]);
    f->surface = face->surface;
    return f;
}

float BrepFaceArea(const BrepFace* face) {
    const int n = face->vertex.num;
    if (n == 0) return 0.0f;
    const float3* c = face->vertex.element;
    float area = 0.0f;
    // The fan from corner 0, written over i = 2 .. n+1 so that the two
    // wrap-around terms (which vanish) are kept as in the sum it stands for.
    for (int i = 2; i <= n + 1; i++) {
        const float3& a = c[(i - 1) % n];
        const float3& b = c[i % n];
        area += 0.5f * dot(face->normal, cross(a - c[0], b - a));
    }
    return area;
}

int BrepFaceTest(const BrepFace* face, const float3& normal, float dist, float t) {
    int flag = COPLANAR;
    for (int i = 0; i < face->vertex.num && flag != SPLIT; i++)
        flag |= PlaneTest(normal, dist, face->vertex[i], t);
    return flag;
}

BrepFace* BrepFaceClip(BrepFace* face, const float3& normal, float dist) {
    switch (BrepFaceTest(face, normal, dist, PAPERWIDTH)) {
    case COPLANAR:
    case UNDER:
        return face;
    case OVER:
        delete face;
        return nullptr;
    default:
        break;
    }
    // Inserting each crossing point after the first corner of its edge and
    // then dropping the corners over the plane comes to one walk that keeps
    // the corners not over the plane and emits a crossing point between
    // every OVER/UNDER pair. The crossing points are classified as lying on
    // the plane by construction: re-testing them could, after rounding, find
    // another crossing on the same edge and so never finish.
    const int n = face->vertex.num;
    const float3* c = face->vertex.element;
    List<float3> out(n + 2);
    int first = PlaneTest(normal, dist, c[0], PAPERWIDTH);
    int side = first;
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        const int next = j ? PlaneTest(normal, dist, c[j], PAPERWIDTH) : first;
        if (side != OVER) out.Add(c[i]);
        if ((side | next) == SPLIT) out.Add(LinePlaneIntersect(normal, dist, c[i], c[j]));
        side = next;
    }
    std::swap(face->vertex.element, out.element);
    std::swap(face->vertex.num, out.num);
    std::swap(face->vertex.array_size, out.array_size);
    return face;
}
