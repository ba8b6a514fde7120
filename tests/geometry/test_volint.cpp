// Mass properties: volume integrals, centre of mass, inertia tensors.
#include "geometry/volint.h"

#include "geometry/polyhedron.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using PolyPtr = std::unique_ptr<Polyhedron>;

// A polyhedron from corners and faces given as corner indices in
// counter-clockwise order seen from outside.
PolyPtr Build(const std::vector<float3>& corners, const std::vector<std::vector<int>>& faces) {
    PolyPtr p(new Polyhedron());
    for (const float3& c : corners)
        p->vertices.Add(c);
    for (const std::vector<int>& loop : faces) {
        Face* f = new Face(p.get());
        for (int i : loop)
            f->vertex.Add(i);
    }
    return p;
}

// The box from m to M as six quads, or as twelve triangles.
PolyPtr Box(const float3& m, const float3& M, bool triangles = false) {
    std::vector<float3> corners;
    for (int i = 0; i < 8; i++)
        corners.push_back(float3(i & 4 ? M.x : m.x, i & 2 ? M.y : m.y, i & 1 ? M.z : m.z));
    const std::vector<std::vector<int>> quads = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                                 {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    if (!triangles) return Build(corners, quads);
    std::vector<std::vector<int>> tris;
    for (const auto& q : quads) {
        tris.push_back({q[0], q[1], q[2]});
        tris.push_back({q[0], q[2], q[3]});
    }
    return Build(corners, tris);
}

void ExpectMatrixNear(const float3x3& a, const float3x3& b, float tolerance) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
}

// Twelve times the tensor of a box about its centre, per unit mass.
float3x3 CentredBoxTensor(const float3& e) {
    return float3x3(e.y * e.y + e.z * e.z, 0, 0, 0, e.x * e.x + e.z * e.z, 0, 0, 0,
                    e.x * e.x + e.y * e.y);
}

void ExpectUnitBox(const Polyhedron* box) {
    VolumeSums s = VolumeIntegrals(box);
    EXPECT_NEAR(s.volume, 1, 1e-6f);
    EXPECT_NEAR(s.Tx, 0.5f, 1e-6f);
    EXPECT_NEAR(s.Ty, 0.5f, 1e-6f);
    EXPECT_NEAR(s.Tz, 0.5f, 1e-6f);
    for (float t : {s.Txx, s.Tyy, s.Tzz})
        EXPECT_NEAR(t, 1 / 3.f, 1e-6f);
    for (float t : {s.Txy, s.Tyz, s.Tzx})
        EXPECT_NEAR(t, 1 / 4.f, 1e-6f);
    float3 c = CentreOfMass(box);
    EXPECT_NEAR(c.x, 0.5f, 1e-6f);
    EXPECT_NEAR(c.y, 0.5f, 1e-6f);
    EXPECT_NEAR(c.z, 0.5f, 1e-6f);
    ExpectMatrixNear(InertiaTensor(box),
                     float3x3(2 / 3.f, -1 / 4.f, -1 / 4.f, -1 / 4.f, 2 / 3.f, -1 / 4.f, -1 / 4.f,
                              -1 / 4.f, 2 / 3.f),
                     1e-6f);
}

TEST(VolInt, UnitBox) {
    // Built here and by the engine's own box maker, which also links and
    // planes its faces: the integrals read only the corners.
    ExpectUnitBox(Box(float3(0, 0, 0), float3(1, 1, 1)).get());
    ExpectUnitBox(PolyPtr(BoxPolyhedron(float3(0, 0, 0), float3(1, 1, 1))).get());
}

// Boxes placed about the origin: the tensor about a box's own centre is
// diag(b²+c², a²+c², a²+b²)/12 per unit mass; quads and triangles agree.
TEST(VolInt, BoxTable) {
    struct Case {
        const char* name;
        float3 m, M;
    } cases[] = {
        {"unit cube centred", float3(-0.5f, -0.5f, -0.5f), float3(0.5f, 0.5f, 0.5f)},
        {"2 x 1 x 1 centred", float3(-1, -0.5f, -0.5f), float3(1, 0.5f, 0.5f)},
        {"flat plate", float3(-2, -3, -0.05f), float3(2, 3, 0.05f)},
        {"long rod", float3(-0.1f, -0.1f, -5), float3(0.1f, 0.1f, 5)},
    };
    for (const Case& c : cases) {
        for (bool triangles : {false, true}) {
            SCOPED_TRACE(c.name + std::string(triangles ? " (triangles)" : ""));
            PolyPtr box = Box(c.m, c.M, triangles);
            const float3 e = c.M - c.m;
            const float volume = e.x * e.y * e.z;
            VolumeSums s = VolumeIntegrals(box.get());
            EXPECT_NEAR(s.volume, volume, 1e-5f * volume);
            float3 centre = CentreOfMass(box.get());
            EXPECT_NEAR(magnitude(centre), 0, 1e-5f);
            float3x3 expected = CentredBoxTensor(e);
            for (int i = 0; i < 3; i++)
                expected[i] /= 12.0f;
            ExpectMatrixNear(InertiaTensor(box.get()), expected, 1e-5f * expected[0][0] + 1e-6f);
        }
    }
}

TEST(VolInt, TwoByOneByOneIsBoxInertia) {
    PolyPtr box = Box(float3(-1, -0.5f, -0.5f), float3(1, 0.5f, 0.5f));
    EXPECT_NEAR(VolumeIntegrals(box.get()).volume, 2, 1e-6f);
    const float3x3 t = InertiaTensor(box.get());
    ExpectMatrixNear(t, float3x3(1 / 6.f, 0, 0, 0, 5 / 12.f, 0, 0, 0, 5 / 12.f), 1e-6f);
#if TESSEL_CSG
    ExpectMatrixNear(t, BoxInertia(float3(2, 1, 1), 1), 1e-6f);
    // The closed form scales with the mass and has the exact single-precision
    // twelfth in it.
    const float3x3 b = BoxInertia(float3(3, 4, 5), 2);
    EXPECT_EQ(b[0][0], 2 * (16.0f + 25.0f) * 0.083333336f);
    EXPECT_EQ(b[1][1], 2 * (9.0f + 25.0f) * 0.083333336f);
    EXPECT_EQ(b[2][2], 2 * (9.0f + 16.0f) * 0.083333336f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (i != j) {
                EXPECT_EQ(b[i][j], 0.0f);
            }
#endif
}

// The corner tetrahedron has closed-form integrals: volume 1/6, first
// moments 1/24, second moments 1/60 and products 1/120.
TEST(VolInt, TetrahedronAndParallelAxes) {
    const std::vector<float3> corners = {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0),
                                         float3(0, 0, 1)};
    const std::vector<std::vector<int>> faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    PolyPtr tet = Build(corners, faces);
    VolumeSums s = VolumeIntegrals(tet.get());
    EXPECT_NEAR(s.volume, 1 / 6.f, 1e-7f);
    for (float t : {s.Tx, s.Ty, s.Tz})
        EXPECT_NEAR(t, 1 / 24.f, 1e-7f);
    for (float t : {s.Txx, s.Tyy, s.Tzz})
        EXPECT_NEAR(t, 1 / 60.f, 1e-7f);
    for (float t : {s.Txy, s.Tyz, s.Tzx})
        EXPECT_NEAR(t, 1 / 120.f, 1e-7f);

    // Moved away from the origin, the tensor about the origin is the one
    // about the centre plus the point-mass term of the centre (parallel
    // axes): |c|² I - c cᵀ per unit mass.
    const float3 c = CentreOfMass(tet.get());
    std::vector<float3> centred, moved;
    const float3 offset(3, -2, 5);
    for (const float3& v : corners) {
        centred.push_back(v - c);
        moved.push_back(v - c + offset);
    }
    const float3x3 about = InertiaTensor(Build(centred, faces).get());
    const float3x3 far = InertiaTensor(Build(moved, faces).get());
    const float3& o = offset;
    const float3x3 shift(dot(o, o) - o.x * o.x, -o.x * o.y, -o.x * o.z, -o.y * o.x,
                         dot(o, o) - o.y * o.y, -o.y * o.z, -o.z * o.x, -o.z * o.y,
                         dot(o, o) - o.z * o.z);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(far[i][j], about[i][j] + shift[i][j], 2e-4f) << i << "," << j;
    const float3 cm = CentreOfMass(Build(moved, faces).get());
    EXPECT_NEAR(cm.x, 3, 1e-5f);
    EXPECT_NEAR(cm.y, -2, 1e-5f);
    EXPECT_NEAR(cm.z, 5, 1e-5f);
}

// A hexagonal prism: faces of six corners are integrated over all their
// edges; the normal comes from the first three corners only.
TEST(VolInt, ManyCorneredFaces) {
    std::vector<float3> corners;
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 6; i++) {
            float a = i * PI / 3;
            corners.push_back(float3(std::cos(a) + 1, std::sin(a) - 2, k ? 1.5f : -0.5f));
        }
    std::vector<std::vector<int>> faces = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
    for (int i = 0; i < 6; i++) {
        int j = (i + 1) % 6;
        faces.push_back({i, j, j + 6, i + 6});
    }
    PolyPtr prism = Build(corners, faces);
    const float area = 1.5f * std::sqrt(3.0f);
    EXPECT_NEAR(VolumeIntegrals(prism.get()).volume, area * 2, 1e-5f);
    float3 c = CentreOfMass(prism.get());
    EXPECT_NEAR(c.x, 1, 1e-5f);
    EXPECT_NEAR(c.y, -2, 1e-5f);
    EXPECT_NEAR(c.z, 0.5f, 1e-5f);
}

TEST(VolInt, FaceWithoutThreeCornersFailsItsCheck) {
    PolyPtr box = Box(float3(0, 0, 0), float3(1, 1, 1));
    box->face[2]->vertex.num = 2;
#if ZR_CHECKED
    EXPECT_EQ(FailedCheck([&] { VolumeIntegrals(box.get()); }), "f->vertex.num>=3");
#else
    VolumeIntegrals(box.get()); // skipped, not read past its corners
#endif
}

} // namespace
