// Polyhedral mass properties after Mirtich (1996). For a face with unit
// normal n and plane n·p + w = 0, projected along its dominant axis C onto
// the (A, B) plane, the divergence theorem turns each volume integral into
// face integrals F, and Green's theorem turns those into the projection
// integrals P over the face's edges; the face's C coordinate is recovered
// from the plane, c = -(n[A] a + n[B] b + w) / n[C].
#include "geometry/volint.h"

#include "geometry/polyhedron.h"

namespace {

// Integrals of 1, a, b, a² and so on over the face's shadow on the (A, B) plane. They carry the
// sign of the winding: P1 is the shadow's area, negative when the corners run clockwise in (A, B).
struct Projection {
    float P1 = 0, Pa = 0, Pb = 0, Paa = 0, Pab = 0, Pbb = 0, Paaa = 0, Paab = 0, Pabb = 0, Pbbb = 0;
};

// Walks the edges once, wrapping from the last corner to the first. Indices are not checked here;
// VolumeIntegrals skips faces with bad ones beforehand.
Projection ProjectionIntegrals(const Polyhedron* p, const Face* f, int A, int B) {
    Projection s;
    const int n = f->vertex.num;
    for (int i = 0; i < n; i++) {
        const float3& v0 = p->vertices[f->vertex[i]];
        const float3& v1 = p->vertices[f->vertex[(i + 1) % n]];
        const float a0 = v0[A], b0 = v0[B];
        const float a1 = v1[A], b1 = v1[B];
        const float da = a1 - a0, db = b1 - b0;
        const float a0_2 = a0 * a0, a0_3 = a0_2 * a0, a0_4 = a0_3 * a0;
        const float b0_2 = b0 * b0, b0_3 = b0_2 * b0, b0_4 = b0_3 * b0;
        const float a1_2 = a1 * a1, a1_3 = a1_2 * a1;
        const float b1_2 = b1 * b1, b1_3 = b1_2 * b1;

        // Each sum is a multiple of a power's mean along the edge: a² averages Ca / 3, a³ averages
        // Caa / 4. Nesting reuses the lower power's sum.
        const float C1 = a1 + a0;
        const float Ca = a1 * C1 + a0_2, Caa = a1 * Ca + a0_3, Caaa = a1 * Caa + a0_4;
        const float Cb = b1 * (b1 + b0) + b0_2, Cbb = b1 * Cb + b0_3, Cbbb = b1 * Cbb + b0_4;
        // The C sums are the weights of b1 and the K sums those of b0, because a²b and a³b mix
        // both coordinates along the edge.
        const float Cab = 3 * a1_2 + 2 * a1 * a0 + a0_2, Kab = a1_2 + 2 * a1 * a0 + 3 * a0_2;
        const float Caab = a0 * Cab + 4 * a1_3, Kaab = a1 * Kab + 4 * a0_3;
        const float Cabb = 4 * b1_3 + 3 * b1_2 * b0 + 2 * b1 * b0_2 + b0_3;
        const float Kabb = b1_3 + 2 * b1_2 * b0 + 3 * b1 * b0_2 + 4 * b0_3;

        s.P1 += db * C1;
        s.Pa += db * Ca;
        s.Paa += db * Caa;
        s.Paaa += db * Caaa;
        s.Pb += da * Cb;
        s.Pbb += da * Cbb;
        s.Pbbb += da * Cbbb;
        s.Pab += db * (b1 * Cab + b0 * Kab);
        s.Paab += db * (b1 * Caab + b0 * Kaab);
        s.Pabb += da * (a1 * Cabb + a0 * Kabb);
    }
    // The divisors join the factor from Green's theorem with that of the edge mean: Pa is half the
    // loop integral of a² db, so 2 * 3 = 6. Sums taken over da run the other way round the loop,
    // hence the negative ones. For the unit square only the edge (1,0) to (1,1) adds to Pa, giving
    // 3 / 6 = 0.5.
    s.P1 /= 2.0f;
    s.Pa /= 6.0f;
    s.Paa /= 12.0f;
    s.Paaa /= 20.0f;
    s.Pb /= -6.0f;
    s.Pbb /= -12.0f;
    s.Pbbb /= -20.0f;
    s.Pab /= 24.0f;
    s.Paab /= 60.0f;
    s.Pabb /= -60.0f;
    return s;
}

} // namespace

VolumeSums VolumeIntegrals(const Polyhedron* p) {
    float T0 = 0;
    float3 T1, T2, TP;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        ZR_ASSERT(f->vertex.num>=3);
        if (f->vertex.num < 3) continue;
        // One index out of range drops the whole face, before any corner is read.
        bool inside = true;
        for (int j = 0; j < f->vertex.num; j++)
            inside &= f->vertex[j] >= 0 && f->vertex[j] < p->vertices.num;
        if (!inside) continue;
        const float3& v0 = p->vertices[f->vertex[0]];
        const float3 n = TriangleNormal(v0, p->vertices[f->vertex[1]], p->vertices[f->vertex[2]]);
        const float w = -dot(n, v0);

        // Project along the normal's largest component; ties go to the later
        // axis.
        const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
        // For a unit normal the largest component is at least 0.577 in size, which keeps the
        // divisions by n[C] well conditioned.
        const int C = (nx > ny && nx > nz) ? 0 : (ny > nz) ? 1 : 2;
        // The cyclic order keeps A, B, C right-handed, so the projected winding has the sign of
        // n[C]. C = 1 gives A = 2, B = 0.
        const int A = (C + 1) % 3, B = (A + 1) % 3;
        const Projection s = ProjectionIntegrals(p, f, A, B);

        // k1 undoes both the shrinking and the sign of the projection: a face with normal -z has
        // negative P1 and k1 = -1, so its area comes out positive. Each factor of c brings one
        // more power of k1.
        const float k1 = 1 / n[C], k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
        const float na = n[A], nb = n[B], nc = n[C];
        const float Fa = k1 * s.Pa;
        const float Fb = k1 * s.Pb;
        const float Fc = -k2 * (na * s.Pa + nb * s.Pb + w * s.P1);
        const float Faa = k1 * s.Paa;
        const float Fbb = k1 * s.Pbb;
        const float Fcc = k3 * (na * na * s.Paa + 2 * na * nb * s.Pab + nb * nb * s.Pbb +
                                w * (2 * (na * s.Pa + nb * s.Pb) + w * s.P1));
        const float Faaa = k1 * s.Paaa;
        const float Fbbb = k1 * s.Pbbb;
        // The cube of -(na a + nb b + w) / nc, expanded term by term; Fcc is the square in the
        // same way.
        const float Fccc =
            -k4 * (na * na * na * s.Paaa + 3 * na * na * nb * s.Paab + 3 * na * nb * nb * s.Pabb +
                   nb * nb * nb * s.Pbbb +
                   3 * w * (na * na * s.Paa + 2 * na * nb * s.Pab + nb * nb * s.Pbb) +
                   w * w * (3 * (na * s.Pa + nb * s.Pb) + w * s.P1));
        const float Faab = k1 * s.Paab;
        const float Fbbc = -k2 * (na * s.Pabb + nb * s.Pbbb + w * s.Pbb);
        const float Fcca = k3 * (na * na * s.Paaa + 2 * na * nb * s.Paab + nb * nb * s.Pabb +
                                 w * (2 * (na * s.Paa + nb * s.Pab) + w * s.Pa));

        // The volume is the surface integral of x * n.x, so the face integral of x is picked by
        // whichever role x has here. In a unit cube at the origin only the face x = 1 adds
        // anything, namely 1.
        T0 += n.x * (A == 0 ? Fa : B == 0 ? Fb : Fc);
        T1[A] += na * Faa;
        T1[B] += nb * Fbb;
        T1[C] += nc * Fcc;
        T2[A] += na * Faaa;
        T2[B] += nb * Fbbb;
        T2[C] += nc * Fccc;
        // The cyclic axes make these land as xy, yz, zx in x, y, z for every choice of C.
        TP[A] += na * Faab;
        TP[B] += nb * Fbbc;
        TP[C] += nc * Fcca;
    }
    VolumeSums r;
    r.volume = T0;
    // The halves and thirds come from the divergence theorem: x is the derivative of x² / 2, and
    // x² that of x³ / 3.
    r.Tx = T1.x / 2.0f;
    r.Ty = T1.y / 2.0f;
    r.Tz = T1.z / 2.0f;
    r.Txx = T2.x / 3.0f;
    r.Tyy = T2.y / 3.0f;
    r.Tzz = T2.z / 3.0f;
    r.Txy = TP.x / 2.0f;
    r.Tyz = TP.y / 2.0f;
    r.Tzx = TP.z / 2.0f;
    return r;
}

float3 CentreOfMass(const Polyhedron* p) {
    const VolumeSums s = VolumeIntegrals(p);
    return float3(s.Tx, s.Ty, s.Tz) / s.volume;
}

float3x3 InertiaTensor(const Polyhedron* p) {
    const VolumeSums s = VolumeIntegrals(p);
    // Dividing by the volume sets the density that gives mass 1. A unit cube centred on the origin
    // has Tyy = Tzz = 1/12, so its diagonal is 1/6.
    return float3x3(float3(s.Tyy + s.Tzz, -s.Txy, -s.Tzx) / s.volume,
                    float3(-s.Txy, s.Txx + s.Tzz, -s.Tyz) / s.volume,
                    float3(-s.Tzx, -s.Tyz, s.Txx + s.Tyy) / s.volume);
}

#if TESSEL_CSG
// Takes full side lengths; half extents would give a quarter of the tensor. Extents (2, 4, 6) with
// mass 3 give the diagonal 13, 10, 5.
float3x3 BoxInertia(const float3& extents, float mass) {
    const float twelfth = 0.083333336f;
    const float a2 = extents.x * extents.x, b2 = extents.y * extents.y, c2 = extents.z * extents.z;
    return float3x3(mass * (b2 + c2) * twelfth, 0, 0, 0, mass * (a2 + c2) * twelfth, 0, 0, 0,
                    mass * (a2 + b2) * twelfth);
}
#endif
