// Convex cells: the box numbering, classification, cropping and volume.
#include "bsp/convex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using ConvexPtr = std::unique_ptr<Convex>;

ConvexPtr Crop(const Convex* c, const Plane& p, bool* refused = nullptr) {
    return ConvexPtr(ConvexCrop(c, p, refused));
}

// Start of the half-edge after e in its face loop.
int NextOf(const Convex* c, int e) {
    const HalfEdge* h = c->Edges().element;
    if (e + 1 < c->Edges().num && h[e + 1].p == h[e].p) return e + 1;
    while (e > 0 && h[e - 1].p == h[e].p)
        e--;
    return e;
}

// The vertex indices of every face loop, in face order.
std::vector<std::vector<int>> Loops(const Convex* c) {
    std::vector<std::vector<int>> loops;
    for (int e = 0; e < c->Edges().num; e++) {
        if (e == 0 || c->Edges()[e].p != c->Edges()[e - 1].p) loops.emplace_back();
        loops.back().push_back(c->Edges()[e].v);
    }
    return loops;
}

// Everything a cell promises: faces grouped in order with one loop per
// plane, every half-edge paired with the one running back along its edge,
// every loop corner on its face's plane, and every vertex inside or on
// every plane. Vertices need not all be used (a crop keeps the vertices on
// the plane even where no face remains).
void ExpectConsistent(const Convex* c, float tolerance = 2e-5f) {
    const int ne = c->Edges().num;
    ASSERT_LE(c->vertices.num, CONVEX_MAXVERTICES);
    ASSERT_LE(ne, CONVEX_MAXEDGES);
    int face = -1;
    for (int e = 0; e < ne; e++) {
        const HalfEdge& h = c->Edges()[e];
        ASSERT_LT(h.v, c->vertices.num) << "half-edge " << e;
        if (h.p != face) {
            ASSERT_EQ(h.p, face + 1) << "faces in order, none without a loop";
            face = h.p;
        }
        ASSERT_GE(h.adj, 0);
        ASSERT_LT(h.adj, ne);
        EXPECT_EQ(c->Edges()[h.adj].adj, e) << "adjacency symmetric at " << e;
        EXPECT_EQ(c->Edges()[h.adj].v, c->Edges()[NextOf(c, e)].v) << "opposite of " << e;
        EXPECT_NE(c->Edges()[h.adj].p, h.p) << "opposite on another face";
        const Plane& plane = c->Planes()[h.p];
        EXPECT_NEAR(dot(plane.normal, c->vertices[h.v]) + plane.dist, 0.0f, tolerance)
            << "vertex " << int(h.v) << " of face " << int(h.p);
    }
    EXPECT_EQ(face + 1, c->Planes().num);
    // Loops run counter-clockwise seen from outside: each face's area along
    // its own normal is not negative.
    std::vector<float3> area(c->Planes().num);
    for (int e = 0; e < ne; e++) {
        const float3& a = c->vertices[c->Edges()[e].v];
        const float3& b = c->vertices[c->Edges()[NextOf(c, e)].v];
        area[c->Edges()[e].p] += cross(a, b);
    }
    for (int i = 0; i < c->Planes().num; i++)
        EXPECT_GE(dot(area[i], c->Planes()[i].normal), -tolerance) << "orientation of face " << i;
    for (int i = 0; i < c->Planes().num; i++)
        for (int j = 0; j < c->vertices.num; j++)
            EXPECT_LE(dot(c->Planes()[i].normal, c->vertices[j]) + c->Planes()[i].dist, tolerance);
}

void ExpectEqualConvex(const Convex* a, const Convex* b) {
    ASSERT_EQ(a->vertices.num, b->vertices.num);
    ASSERT_EQ(a->Edges().num, b->Edges().num);
    ASSERT_EQ(a->Planes().num, b->Planes().num);
    for (int i = 0; i < a->vertices.num; i++)
        EXPECT_TRUE(a->vertices[i] == b->vertices[i]);
    for (int i = 0; i < a->Edges().num; i++) {
        EXPECT_EQ(a->Edges()[i].adj, b->Edges()[i].adj);
        EXPECT_EQ(a->Edges()[i].v, b->Edges()[i].v);
        EXPECT_EQ(a->Edges()[i].p, b->Edges()[i].p);
    }
    for (int i = 0; i < a->Planes().num; i++)
        EXPECT_TRUE(a->Planes()[i] == b->Planes()[i]);
}

Plane Through(const float3& normal, const float3& point) {
    float3 n = normalize(normal);
    return Plane(n, -dot(n, point));
}

TEST(Convex, BoxNumbering) {
    const float3 m(1, 2, 3), M(4, 6, 8);
    ConvexPtr box(ConvexBox(m, M));
    ASSERT_EQ(box->vertices.num, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(box->vertices[i].x, i & 4 ? M.x : m.x) << i;
        EXPECT_EQ(box->vertices[i].y, i & 2 ? M.y : m.y) << i;
        EXPECT_EQ(box->vertices[i].z, i & 1 ? M.z : m.z) << i;
    }
    const Plane planes[6] = {Plane(float3(-1, 0, 0), 1), Plane(float3(1, 0, 0), -4),
                             Plane(float3(0, -1, 0), 2), Plane(float3(0, 1, 0), -6),
                             Plane(float3(0, 0, -1), 3), Plane(float3(0, 0, 1), -8)};
    ASSERT_EQ(box->Planes().num, 6);
    for (int f = 0; f < 6; f++)
        EXPECT_TRUE(box->Planes()[f] == planes[f]) << "plane " << f;
    std::vector<std::vector<int>> loops = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                           {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    EXPECT_EQ(Loops(box.get()), loops);
    ExpectConsistent(box.get());
    EXPECT_FLOAT_EQ(ConvexVolume(box.get()), 3 * 4 * 5);

    ConvexPtr cube(ConvexCube(-2, 3));
    ConvexPtr same(ConvexBox(float3(-2, -2, -2), float3(3, 3, 3)));
    ExpectEqualConvex(cube.get(), same.get());
    EXPECT_FLOAT_EQ(ConvexVolume(cube.get()), 125);
    ConvexPtr unit(ConvexCube(0, 1));
    EXPECT_FLOAT_EQ(ConvexVolume(unit.get()), 1);
    EXPECT_EQ(sizeof(HalfEdge), 3u);
}

TEST(Convex, CopyAndTranslate) {
    ConvexPtr box(ConvexBox(float3(0, 0, 0), float3(1, 2, 3)));
    ConvexPtr cut = Crop(box.get(), Through(float3(1, 1, 1), float3(0.5f, 1, 1.5f)));
    ConvexPtr copy(ConvexCopy(cut.get()));
    ExpectEqualConvex(copy.get(), cut.get());
    EXPECT_NE(copy->vertices.element, cut->vertices.element);

    const float3 offset(10, -20, 0.5f);
    ConvexTranslate(copy.get(), offset);
    ExpectConsistent(copy.get(), 1e-4f);
    for (int i = 0; i < copy->vertices.num; i++)
        EXPECT_TRUE(copy->vertices[i] == cut->vertices[i] + offset);
    for (int i = 0; i < copy->Planes().num; i++) {
        EXPECT_TRUE(copy->Planes()[i].normal == cut->Planes()[i].normal);
        EXPECT_FLOAT_EQ(copy->Planes()[i].dist,
                        cut->Planes()[i].dist - dot(cut->Planes()[i].normal, offset));
    }
    EXPECT_NEAR(ConvexVolume(copy.get()), 3.0f, 1e-3f);
}

TEST(Convex, TestAgainstPlanes) {
    ConvexPtr cube(ConvexCube(0, 1));
    struct Case {
        const char* name;
        Plane plane;
        int expected;
    } cases[] = {
        {"own face, outside it", Plane(float3(0, 0, 1), -1), UNDER},
        {"own face flipped", Plane(float3(0, 0, -1), 1), OVER},
        {"through the middle", Plane(float3(0, 0, 1), -0.5f), SPLIT},
        {"far above", Plane(float3(0, 0, 1), -5), UNDER},
        {"far below", Plane(float3(0, 0, 1), 5), OVER},
        {"touching a corner", Through(float3(1, 1, 1), float3(1, 1, 1)), UNDER},
        {"diagonal", Through(float3(1, -1, 0), float3(0, 0, 0)), SPLIT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvexTest(cube.get(), c.plane), c.expected) << c.name;
    Convex empty;
    EXPECT_EQ(ConvexTest(&empty, Plane(float3(0, 0, 1), 1)), COPLANAR);
}

// The unit cube cropped by one plane: sizes of the result, its volume and
// whether the cutting plane was appended as the cap.
TEST(Convex, CropTable) {
    const float r3 = std::sqrt(3.0f);
    struct Case {
        const char* name;
        Plane plane;
        int vertices, planes, edges;
        float volume;
        bool cap;
    } cases[] = {
        {"missing it", Plane(float3(0, 0, 1), -2), 8, 6, 24, 1, false},
        {"along its top face", Plane(float3(0, 0, 1), -1), 8, 6, 24, 1, true},
        {"half way up", Plane(float3(0, 0, 1), -0.5f), 8, 6, 24, 0.5f, true},
        {"down to its bottom face", Plane(float3(0, 0, 1), 0), 4, 0, 0, 0, false},
        {"all over", Plane(float3(0, 0, 1), 1), 0, 0, 0, 0, false},
        {"diagonal x = y", Through(float3(1, -1, 0), float3(0, 0, 0)), 6, 5, 18, 0.5f, true},
        {"hexagon", Through(float3(1, 1, 1), float3(0.5f, 0.5f, 0.5f)), 10, 7, 30, 0.5f, true},
        {"corner kept", Through(float3(1, 1, 1), float3(0.5f, 0, 0)), 4, 4, 12, 1 / 48.f, true},
        {"corner off", Through(float3(-1, -1, -1), float3(0.5f, 0, 0)), 10, 7, 30, 47 / 48.f, true},
        {"touching a corner", Plane(float3(1, 1, 1) / r3, -r3), 8, 6, 24, 1, false},
        // The plane holds one edge from outside: the cut runs both ways
        // along it, and the cap is that edge's two half-edges.
        {"touching an edge", Through(float3(1, 0, 1), float3(1, 0, 1)), 8, 7, 26, 1, true},
    };
    ConvexPtr cube(ConvexCube(0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = true;
        ConvexPtr r = Crop(cube.get(), c.plane, &refused);
        EXPECT_FALSE(refused);
        EXPECT_EQ(r->vertices.num, c.vertices);
        EXPECT_EQ(r->Planes().num, c.planes);
        EXPECT_EQ(r->Edges().num, c.edges);
        EXPECT_NEAR(ConvexVolume(r.get()), c.volume, 1e-6f);
        ExpectConsistent(r.get());
        if (c.cap) {
            EXPECT_TRUE(r->Planes()[r->Planes().num - 1] == c.plane);
        } else if (c.planes == 6) {
            ExpectEqualConvex(r.get(), cube.get());
        }
    }
}

// The exact numbering, which trees, debris and files rely on.
TEST(Convex, CropNumbering) {
    ConvexPtr cube(ConvexCube(0, 1));
    {
        SCOPED_TRACE("z = 0.5");
        ConvexPtr r = Crop(cube.get(), Plane(float3(0, 0, 1), -0.5f));
        // Kept bottom corners in their old order, then the crossings in the
        // order the walk meets them.
        const float3 vertices[8] = {float3(0, 0, 0),    float3(0, 1, 0),    float3(1, 0, 0),
                                    float3(1, 1, 0),    float3(0, 0, 0.5f), float3(0, 1, 0.5f),
                                    float3(1, 1, 0.5f), float3(1, 0, 0.5f)};
        ASSERT_EQ(r->vertices.num, 8);
        for (int i = 0; i < 8; i++)
            EXPECT_TRUE(r->vertices[i] == vertices[i]) << i;
        std::vector<std::vector<int>> loops = {{0, 4, 5, 1}, {3, 6, 7, 2}, {0, 2, 7, 4},
                                               {6, 3, 1, 5}, {0, 1, 3, 2}, {5, 4, 7, 6}};
        EXPECT_EQ(Loops(r.get()), loops);
        for (int f = 0; f < 5; f++)
            EXPECT_TRUE(r->Planes()[f] == cube->Planes()[f]) << f;
    }
    {
        SCOPED_TRACE("z = 1");
        // The top face lies in the plane: dropped, and the cap takes its
        // place at the end, starting from the first face's cut edge.
        ConvexPtr r = Crop(cube.get(), Plane(float3(0, 0, 1), -1));
        for (int i = 0; i < 8; i++)
            EXPECT_TRUE(r->vertices[i] == cube->vertices[i]) << i;
        std::vector<std::vector<int>> loops = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                               {3, 7, 6, 2}, {0, 2, 6, 4}, {3, 1, 5, 7}};
        EXPECT_EQ(Loops(r.get()), loops);
    }
    {
        SCOPED_TRACE("diagonal x = y");
        ConvexPtr r = Crop(cube.get(), Through(float3(1, -1, 0), float3(0, 0, 0)));
        // Corners 4 and 5 go; 6 and 7 become 4 and 5. No crossing points.
        const float3 vertices[6] = {float3(0, 0, 0), float3(0, 0, 1), float3(0, 1, 0),
                                    float3(0, 1, 1), float3(1, 1, 0), float3(1, 1, 1)};
        ASSERT_EQ(r->vertices.num, 6);
        for (int i = 0; i < 6; i++)
            EXPECT_TRUE(r->vertices[i] == vertices[i]) << i;
        std::vector<std::vector<int>> loops = {
            {0, 1, 3, 2}, {3, 5, 4, 2}, {0, 2, 4}, {1, 5, 3}, {1, 0, 4, 5}};
        EXPECT_EQ(Loops(r.get()), loops);
        EXPECT_TRUE(r->Planes()[0] == cube->Planes()[0]);
        EXPECT_TRUE(r->Planes()[1] == cube->Planes()[3]);
        EXPECT_TRUE(r->Planes()[2] == cube->Planes()[4]);
        EXPECT_TRUE(r->Planes()[3] == cube->Planes()[5]);
    }
}

// Random planes, fixed seeds: after every crop the cell is consistent, and
// the two sides of each plane add up to the whole.
TEST(Convex, RandomCropsStayConsistent) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 1234u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(-1, 1);
        ConvexPtr cell(ConvexBox(float3(-1, -2, -0.5f), float3(2, 1, 0.5f)));
        for (int step = 0; step < 12; step++) {
            SCOPED_TRACE(step);
            float3 n(unit(rng), unit(rng), unit(rng));
            if (magnitude(n) < 0.1f) continue;
            // Through a point between the centroid and a corner, so most
            // planes really cut.
            float3 centre;
            for (int i = 0; i < cell->vertices.num; i++)
                centre += cell->vertices[i];
            centre /= (float)cell->vertices.num;
            const float3& corner = cell->vertices[rng() % cell->vertices.num];
            Plane p = Through(n, Lerp(centre, corner, 0.5f * (unit(rng) + 1) * 0.9f));
            const float whole = ConvexVolume(cell.get());
            bool r1 = true, r2 = true;
            ConvexPtr under = Crop(cell.get(), p, &r1);
            ConvexPtr over = Crop(cell.get(), -p, &r2);
            ASSERT_FALSE(r1 || r2);
            ExpectConsistent(under.get());
            ExpectConsistent(over.get());
            EXPECT_NEAR(ConvexVolume(under.get()) + ConvexVolume(over.get()), whole,
                        1e-5f * 18 + 1e-5f * whole);
            EXPECT_LE(ConvexTest(under.get(), p), UNDER);
            EXPECT_LE(ConvexTest(over.get(), -p), UNDER);
            cell = std::move(rng() % 2 ? under : over);
            if (cell->Planes().num == 0) break;
        }
    }
}

// Classifying the part a crop would make, without making it, gives what
// classifying the crop gives: random cells, each tested against planes that
// miss it, cut it, hold one of its corners or pass at the paper's width.
TEST(Convex, TestOfACropWithoutMakingIt) {
    for (unsigned seed : {4u, 5u, 99u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(-1, 1);
        ConvexPtr cell(ConvexBox(float3(-1, -1, -1), float3(1, 1, 1)));
        auto random = [&](const Convex* c) {
            float3 n(unit(rng), unit(rng), unit(rng));
            if (magnitude(n) < 0.1f) n = float3(1, 0, 0);
            const float3& corner = c->vertices[rng() % c->vertices.num];
            switch (rng() % 4) {
            case 0: // through a corner
                return Through(n, corner);
            case 1: // the paper's width beyond a corner
                return Through(n, corner + normalize(n) * PAPERWIDTH * 0.5f);
            case 2: // far away
                return Through(n, normalize(n) * 5.0f);
            default:
                return Through(n, corner * (0.5f * (unit(rng) + 1)));
            }
        };
        for (int step = 0; step < 10 && cell->Planes().num; step++) {
            for (int k = 0; k < 20; k++) {
                const Plane crop = random(cell.get()), plane = random(cell.get());
                ConvexPtr part = Crop(cell.get(), crop);
                EXPECT_EQ(ConvexTestCropped(cell.get(), crop, plane), ConvexTest(part.get(), plane))
                    << "step " << step << " case " << k;
            }
            ConvexPtr next = Crop(cell.get(), random(cell.get()));
            if (next->Planes().num) cell = std::move(next);
        }
    }
}

// Planes that all but hold a face, an edge or a corner: rounding puts the
// corners near the plane on either side of the paper. A crop either comes
// back consistent with the volumes adding up or is refused as such.
TEST(Convex, NearlyCoplanarCropsAreSoundOrRefused) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> tiny(-3e-5f, 3e-5f);
    ConvexPtr cube(ConvexCube(0, 1));
    const float3 normals[] = {float3(0, 0, 1), float3(1, 0, 1), float3(1, 1, 1), float3(1, -1, 0)};
    const float3 points[] = {float3(0, 0, 1), float3(1, 0, 1), float3(1, 1, 1), float3(0, 0, 0)};
    int refusals = 0;
    for (int k = 0; k < 4; k++) {
        for (int trial = 0; trial < 200; trial++) {
            float3 n = normalize(normals[k] + float3(tiny(rng), tiny(rng), tiny(rng)));
            Plane p(n, -dot(n, points[k]) + tiny(rng));
            for (Plane q : {p, -p}) {
                bool refused = false;
                ConvexPtr r = Crop(cube.get(), q, &refused);
                if (refused) {
                    refusals++;
                    EXPECT_EQ(r->vertices.num + r->Edges().num + r->Planes().num, 0);
                    continue;
                }
                ExpectConsistent(r.get(), 1e-4f);
            }
            bool r1, r2;
            ConvexPtr a = Crop(cube.get(), p, &r1), b = Crop(cube.get(), -p, &r2);
            if (!r1 && !r2) {
                EXPECT_NEAR(ConvexVolume(a.get()) + ConvexVolume(b.get()), 1, 1e-4f);
            }
        }
    }
    EXPECT_EQ(refusals, 0);
}

// Deep chains of crops by planes through the cell's own vertices, as a
// compile makes them: cells of a large box get slivers and vertices that
// rounding leaves a hair's breadth apart, which the crop must merge. Every
// crop is consistent or refused with an empty result, refusals are very
// rare, and the halves of each plane add up where neither was refused.
TEST(Convex, PlanesThroughVerticesOfDeepCells) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> lattice(-4, 4);
    std::uniform_real_distribution<float> unit(0, 1);
    int crops = 0, refusals = 0;
    for (int run = 0; run < 150; run++) {
        ConvexPtr cell(ConvexBox(float3(-37, -12, -5), float3(41, 30, 17)));
        for (int step = 0; step < 25 && cell->vertices.num; step++) {
            float3 n(lattice(rng), lattice(rng), lattice(rng));
            if (n == float3()) continue;
            const float3& v = cell->vertices[rng() % cell->vertices.num];
            const float3& w = cell->vertices[rng() % cell->vertices.num];
            const Plane p = Through(n, rng() % 3 ? Lerp(v, w, unit(rng)) : v);
            bool r1, r2;
            ConvexPtr under = Crop(cell.get(), p, &r1), over = Crop(cell.get(), -p, &r2);
            crops += 2;
            refusals += r1 + r2;
            for (const Convex* r : {under.get(), over.get()}) {
                if (r->Edges().num == 0) {
                    EXPECT_EQ(r->Planes().num, 0);
                } else {
                    ExpectConsistent(r, 2e-3f);
                }
            }
            if (r1) {
                EXPECT_EQ(under->vertices.num + under->Edges().num + under->Planes().num, 0);
            }
            if (!r1 && !r2) {
                const float whole = ConvexVolume(cell.get());
                EXPECT_NEAR(ConvexVolume(under.get()) + ConvexVolume(over.get()), whole,
                            1e-4f * whole + 1e-3f);
            }
            ConvexPtr& next = rng() % 2 ? under : over;
            if (next->Planes().num) cell = std::move(next);
        }
    }
    EXPECT_LE(refusals * 1000, crops);
}

// Inputs beyond the limits, or not shaped like a cell, are refused with an
// empty result; so are crops whose result would outgrow them.
TEST(Convex, LimitsAreEnforced) {
    ConvexPtr cube(ConvexCube(0, 1));
    const Plane half(float3(0, 0, 1), -0.5f);
    {
        // The cube with extra corners at its centre, one more than a crop takes.
        ConvexPtr big(new Convex());
        big->SetSizes(CONVEX_MAXVERTICES + 1, cube->Edges().num, cube->Planes().num);
        for (int i = 0; i <= CONVEX_MAXVERTICES; i++)
            big->vertices[i] = i < 8 ? cube->vertices[i] : float3(0.5f, 0.5f, 0.5f);
        for (int i = 0; i < cube->Edges().num; i++)
            big->Edges()[i] = cube->Edges()[i];
        for (int i = 0; i < cube->Planes().num; i++)
            big->Planes()[i] = cube->Planes()[i];
        bool refused = false;
        ConvexPtr r = Crop(big.get(), half, &refused);
        EXPECT_TRUE(refused);
        EXPECT_EQ(r->vertices.num + r->Edges().num + r->Planes().num, 0);
    }
    struct Broken {
        const char* name;
        int edge, adj, v, p;
    } broken[] = {
        {"vertex index past the vertices", 3, -2, 8, -1},
        {"plane index past the planes", 5, -2, -1, 6},
        {"opposite past the half-edges", 7, 24, -1, -1},
        {"opposite not paired", 7, CONVEX_UNPAIRED, -1, -1},
        {"faces out of order", 2, -2, -1, 3},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        ConvexPtr c(ConvexCopy(cube.get()));
        HalfEdge& h = c->Edges()[b.edge];
        if (b.adj != -2) h.adj = (unsigned char)b.adj;
        if (b.v >= 0) h.v = (unsigned char)b.v;
        if (b.p >= 0) h.p = (unsigned char)b.p;
        bool refused = false;
        ConvexPtr r = Crop(c.get(), half, &refused);
        EXPECT_TRUE(refused);
        EXPECT_EQ(r->Edges().num, 0);
    }
    {
        // Tangent planes of a sphere in a cube: the cell grows faces until
        // its next crop would outgrow the tables, and is then refused.
        std::mt19937 rng(5);
        std::normal_distribution<float> g;
        ConvexPtr cell(ConvexCube(-1, 1));
        bool refused = false;
        int crops = 0;
        while (!refused && crops < 1000) {
            float3 n(g(rng), g(rng), g(rng));
            if (magnitude(n) < 0.01f) continue;
            ConvexPtr next = Crop(cell.get(), Plane(normalize(n), -0.9f), &refused);
            crops++;
            if (refused) {
                EXPECT_EQ(next->vertices.num + next->Edges().num + next->Planes().num, 0);
                break;
            }
            ExpectConsistent(next.get(), 1e-4f);
            ASSERT_LE(next->Planes().num, CONVEX_MAXCROPPLANES);
            cell = std::move(next);
        }
        EXPECT_TRUE(refused);
        EXPECT_GT(cell->Planes().num, 20);
        EXPECT_GT(ConvexVolume(cell.get()), 4 * PI / 3 * 0.9f * 0.9f * 0.9f);
    }
}

} // namespace
