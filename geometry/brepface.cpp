// Operations on the BSP polygon.
#include "geometry/brepface.h"

#include <utility>

BrepFace* BrepFaceClone(const BrepFace* face) {
    BrepFace* f = new BrepFace(face->normal, face->dist, face->material);
    if (face->vertex.num) f->vertex.Allocate(face->vertex.num);
    for (int i = 0; i < face->vertex.num; i++)
        f->vertex.Add(face->vertex[i]);
    f->ugradient = face->ugradient;
    f->vgradient = face->vgradient;
    f->uvoffset = face->uvoffset;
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
