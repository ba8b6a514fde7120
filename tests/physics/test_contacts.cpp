// Contact detection between bodies: the deepest vertex, the separator cache
// and its exits, the contact normal and point, and the pairs that never
// touch.
#include "tests/physics/physics_fixture.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <string>

using namespace physicsfixture;

namespace {

const float3 UNIT_HALF(0.5f, 0.5f, 0.5f);

std::string Trace() {
    return SeparatorTrace();
}

TEST(DeepestVertex, TouchingIsNotContact) {
    Scene scene;
    List<float3> v;
    v.Add(float3(0, 0, 0));
    v.Add(float3(1, 0, 0));
    v.Add(float3(0, 1, 0));
    float3 p(7, 7, 7);
    float depth = 1;
    EXPECT_EQ(DeepestVertex(float3(0, 0, 1), 0.0f, v, &p, &depth), 0);
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(p, float3(7, 7, 7));

    // Below an upward plane: the deepest vertex lifted onto it and 0.0001 over.
    v.Add(float3(2, 3, -0.5f));
    v.Add(float3(4, 4, -0.5f)); // as deep, later: the first one counts
    EXPECT_EQ(DeepestVertex(float3(0, 0, 1), 0.0f, v, &p, &depth), 1);
    EXPECT_FLOAT_EQ(depth, -0.5f);
    EXPECT_NEAR(magnitude(p - float3(2, 3, 0.0001f)), 0.0f, 1e-6f);

    // Below a downward plane the point stays at the vertex, pushed 0.0001 on.
    List<float3> w;
    w.Add(float3(1, 1, 2));
    w.Add(float3(1, 1, 0.5f));
    EXPECT_EQ(DeepestVertex(float3(0, 0, -1), 1.0f, w, &p, &depth), 1);
    EXPECT_FLOAT_EQ(depth, -1.0f);
    EXPECT_NEAR(magnitude(p - float3(1, 1, 2.0001f)), 0.0f, 1e-6f);
}

TEST(BodyContact, ApartBodiesUseTheCachedFace) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(1.2f, 0, 0));
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 0);
    Separator* sep = FindSeparator(a, b);
    EXPECT_EQ(separators.num, 1);
    EXPECT_EQ(sep->kind, 1);
    ASSERT_GE(sep->f1, 0);
    EXPECT_EQ(sep->f2, -1);
    EXPECT_NEAR(magnitude(sep->normal - float3(1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_EQ(Trace(), "separator object 1 face " + std::to_string(sep->f1));

    // The gap is smaller than b's bounding sphere: the vertex test decides.
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 0);
    EXPECT_EQ(Trace(),
              "separator object 1 face " + std::to_string(sep->f1) + " (all vertices tested)");
    // Far apart: the sphere test alone.
    Scene::Place(b, float3(5, 0, 0));
    EXPECT_EQ(BodyContact(b, a, nullptr, nullptr), 0); // either order, the same record
    EXPECT_EQ(FindSeparator(b, a), sep);
    EXPECT_EQ(separators.num, 1);
    EXPECT_EQ(Trace(),
              "separator object 1 face " + std::to_string(sep->f1) + " (bounding sphere test)");
}

TEST(BodyContact, BodiesMadeInsideEachOtherTouchThroughTheShallowestWayOut) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0.3f, 0.2f, 0.1f));
    // b reaches 0.7 through a's +x face, 0.8 through +y, 0.9 through +z.
    float3 p, n;
    ASSERT_EQ(BodyContact(a, b, &p, &n), 1);
    EXPECT_NEAR(magnitude(n - float3(-1, 0, 0)), 0.0f, 1e-5f) << "from b towards a";
    EXPECT_EQ(Trace(), FindSeparator(a, b)->kind == 1
                           ? "separator object 1 face " + std::to_string(FindSeparator(a, b)->f1) +
                                 " (shallowest way out)"
                           : "separator object 2 face " + std::to_string(FindSeparator(a, b)->f2) +
                                 " (shallowest way out)");
    EXPECT_NE(FindSeparator(a, b)->kind, -1) << "the face is kept";
    // The response's push takes b out along x, and gives neither speed.
    BodyImpulse(a, b, p, n);
    EXPECT_NEAR(b->position.x, 1.0f, 1e-3f);
    EXPECT_NEAR(b->position.y, 0.2f, 1e-6f);
    EXPECT_NEAR(b->position.z, 0.1f, 1e-6f);
    EXPECT_EQ(Velocity(a), float3());
    EXPECT_EQ(Velocity(b), float3());
    // Out to within the push's small offset: touching, as bodies pushed
    // sideways are left.
    float lowest = 1e9f;
    for (int i = 0; i < b->worldverts.num; i++)
        lowest = std::min(lowest, b->worldverts[i].x);
    EXPECT_NEAR(lowest, 0.5f, 2e-4f);

    // Crossed cubes apart edge to edge only: no face parts them, and they
    // do not touch either.
    Scene crossed;
#if TESSEL_BSP
    edgelimit = 14; // no edge-pair separators: faces only, as in tesselcsg
#endif
    const float h = std::sqrt(0.5f);
    RigidBody* c =
        crossed.Box("c", UNIT_HALF, float3(0, 0, 0), Quaternion(float3(0, 1, 0), PI / 4));
    RigidBody* d = crossed.Box("d", UNIT_HALF, float3(0, 0, 2 * h + 0.05f),
                               Quaternion(float3(1, 0, 0), PI / 4));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(BodyContact(c, d, nullptr, nullptr), 0);
    EXPECT_EQ(FindSeparator(c, d)->kind, -1);
}

// A body's contacts follow a change of its shape at its next pose: the
// cube cut back to x <= 0.3 no longer reaches the cube beside it, and its
// cut face is what keeps them apart.
TEST(BodyContact, ContactsFollowACutShape) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0.9f, 0, 0));
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 1);
    ClearSeparators();
    ASSERT_NE(a->shape->Crop(float3(1, 0, 0), -0.3f), nullptr);
    Scene::Place(a, float3(0, 0, 0));
    EXPECT_EQ(a->faces.num, a->shape->face.num);
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 0);
    Separator* sep = FindSeparator(a, b);
    EXPECT_EQ(sep->kind, 1);
    EXPECT_EQ(sep->f1, a->shape->face.num - 1) << "the cut face";
    EXPECT_NEAR(magnitude(sep->normal - float3(1, 0, 0)), 0.0f, 1e-6f);
}

// Placed face to face, to rounding, the cubes touch: pressed together they
// are in contact. Deeper inside each other they still never touch.
TEST(BodyContact, CubesPlacedFaceToFaceTouch) {
    const float overlaps[] = {0.0f, 0.0005f};
    for (float overlap : overlaps) {
        Scene scene;
        RigidBody* lower = scene.Box("lower", UNIT_HALF, float3(0, 0, 0.5f));
        RigidBody* upper = scene.Box("upper", UNIT_HALF, float3(0, 0, 1.5f - overlap));
        EXPECT_EQ(BodyContact(lower, upper, nullptr, nullptr), 0) << overlap;
        Scene::Place(upper, float3(0, 0, 1.49f));
        EXPECT_EQ(BodyContact(lower, upper, nullptr, nullptr), 1) << overlap;
    }
}

// A face lying on a face is pushed at the middle of the touching corners;
// a single deepest corner is pushed at that corner.
TEST(ContactPoint, MiddleOfTheTouchingVertices) {
    struct Case {
        float3 half, at;
        Quaternion tilt;
        bool corner; // one corner lowest: the point is that corner
    } cases[] = {
        {UNIT_HALF, float3(0.2f, 0.1f, 0), Quaternion(), false},
        {UNIT_HALF, float3(0.2f, 0.1f, 0), Quaternion(float3(0, 0, 1), 0.3f), false},
        {float3(0.3f, 0.3f, 0.3f), float3(), Quaternion(float3(1, 1, 0), 0.1f), true},
    };
    for (const Case& c : cases) {
        Scene scene;
        RigidBody* lower = scene.Box("lower", UNIT_HALF, float3(0, 0, 0.5f));
        RigidBody* upper = scene.Box("upper", c.half, c.at + float3(0, 0, 2), c.tilt);
        EXPECT_EQ(BodyContact(lower, upper, nullptr, nullptr), 0);
        float lowest = LowestZ(upper) - upper->position.z;
        Scene::Place(upper, c.at + float3(0, 0, 0.995f - lowest), c.tilt);
        float3 p, n;
        ASSERT_EQ(BodyContact(lower, upper, &p, &n), 1) << Trace();
        float3 expected = c.at;
        if (c.corner) {
            const List<float3>& v = upper->worldverts;
            expected = v[0];
            for (int i = 1; i < v.num; i++)
                if (v[i].z < expected.z) expected = v[i];
        }
        EXPECT_NEAR(p.x, expected.x, 1e-4f);
        EXPECT_NEAR(p.y, expected.y, 1e-4f);
        EXPECT_NEAR(p.z, 1.0001f, 1e-4f); // lifted onto the top face, as before
    }
}

// A cube coming down onto a resting one, in either pair order: the plane
// they met through is the top of the lower cube or the bottom of the upper
// one; the normal points from object 2 to object 1.
TEST(BodyContact, FallingCubeOntoRestingCube) {
    for (int order = 0; order < 2; order++) {
        Scene scene;
        RigidBody* lower = scene.Box("lower", UNIT_HALF, float3(0, 0, 0.5f));
        RigidBody* upper = scene.Box("upper", UNIT_HALF, float3(0.1f, 0.05f, 1.6f),
                                     Quaternion(float3(0, 0, 1), 0.3f));
        RigidBody* first = order ? upper : lower;
        RigidBody* second = order ? lower : upper;
        EXPECT_EQ(BodyContact(first, second, nullptr, nullptr), 0);
        Separator* sep = FindSeparator(first, second);
        ASSERT_TRUE(sep->kind == 1 || sep->kind == 2);
        EXPECT_NEAR(std::fabs(sep->normal.z), 1.0f, 1e-5f);

        Scene::Place(upper, float3(0.1f, 0.05f, 1.45f), Quaternion(float3(0, 0, 1), 0.3f));
        float3 p, n;
        ASSERT_EQ(BodyContact(first, second, &p, &n), 1) << order;
        float3 towards1 = sep->object1 == upper ? float3(0, 0, 1) : float3(0, 0, -1);
        EXPECT_NEAR(magnitude(n - towards1), 0.0f, 1e-5f);
        // Lower's top face facing up lifts upper's deepest vertex onto it;
        // upper's bottom face facing down takes lower's deepest vertex and
        // moves it 0.0001 against the normal: 0.0001 over the top either way.
        EXPECT_NEAR(p.z, 1.0001f, 1e-5f);
        EXPECT_EQ(sep->contactcount, 1);
    }
}

// The contact count starts again when the pair was apart for longer than
// timeToGoBallistic.
TEST(BodyContact, ContactCountForgetsOldContacts) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0.5f));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 1.6f));
    BodyContact(a, b, nullptr, nullptr);
    Scene::Place(b, float3(0, 0, 1.45f));
    GlobalTime = 1.0f;
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 1);
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 1);
    Separator* sep = FindSeparator(a, b);
    EXPECT_EQ(sep->contactcount, 2);
    GlobalTime = 1.9f;
    BodyContact(a, b, nullptr, nullptr);
    EXPECT_EQ(sep->contactcount, 3);
    GlobalTime = 3.0f;
    BodyContact(a, b, nullptr, nullptr);
    EXPECT_EQ(sep->contactcount, 1);
}

TEST(BodyContact, DestroyedBodiesLeaveNoSeparators) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(2, 0, 0));
    RigidBody* c = scene.Box("c", UNIT_HALF, float3(4, 0, 0));
    BodyContact(a, b, nullptr, nullptr);
    BodyContact(b, c, nullptr, nullptr);
    BodyContact(a, c, nullptr, nullptr);
    EXPECT_EQ(separators.num, 3);
    delete b;
    ASSERT_EQ(separators.num, 1);
    EXPECT_EQ(separators[0]->object1, a);
    EXPECT_EQ(separators[0]->object2, c);
}

#if TESSEL_BSP
// Two cubes turned so that an edge of one crosses an edge of the other:
// no face separates them, the plane through the two edges does.
TEST(BodyContact, EdgePairSeparator) {
    Scene scene;
    const float h = std::sqrt(0.5f); // half diagonal of a unit square
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0), Quaternion(float3(0, 1, 0), PI / 4));
    RigidBody* b =
        scene.Box("b", UNIT_HALF, float3(0, 0, 2 * h + 0.05f), Quaternion(float3(1, 0, 0), PI / 4));
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 0);
    Separator* sep = FindSeparator(a, b);
    ASSERT_EQ(sep->kind, 3);
    EXPECT_EQ(sep->f1, -1);
    EXPECT_EQ(sep->f2, -1);
    EXPECT_NEAR(std::fabs(sep->normal.z), 1.0f, 1e-5f);
    EXPECT_EQ(Trace().rfind("separator object 1 ", 0), 0u);

    // The cached pair settles the next test.
    EXPECT_EQ(BodyContact(a, b, nullptr, nullptr), 0);
    EXPECT_EQ(Trace().rfind("separator object 1: ", 0), 0u);

    // Over the edge limit only faces are searched: the pair never separates.
    Scene other;
    edgelimit = 14; // a cube has 8 + 6
    RigidBody* c = other.Box("c", UNIT_HALF, float3(0, 0, 0), Quaternion(float3(0, 1, 0), PI / 4));
    RigidBody* d =
        other.Box("d", UNIT_HALF, float3(0, 0, 2 * h + 0.05f), Quaternion(float3(1, 0, 0), PI / 4));
    EXPECT_EQ(BodyContact(c, d, nullptr, nullptr), 0);
    EXPECT_EQ(FindSeparator(c, d)->kind, -1);
}

// A record that names a face of each body at once is broken; the checks
// name the field.
TEST(BodyContact, InconsistentSeparatorFailsItsCheck) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 3));
    Separator* sep = FindSeparator(a, b);
    sep->f1 = 0;
    sep->f2 = 1;
    EXPECT_EQ(FailedCheck([&] { BodyContact(a, b, nullptr, nullptr); }), "sep->f2==-1");
    sep->f1 = -1;
    sep->f2 = -1;
    sep->e1 = 0;
    EXPECT_EQ(FailedCheck([&] { BodyContact(a, b, nullptr, nullptr); }), "sep->e2>=0");
}

// Coming together through the edge pair: the contact is at the midpoint of
// the edges' closest points, along the stored normal.
TEST(BodyContact, EdgePairContact) {
    Scene scene;
    const float h = std::sqrt(0.5f);
    Quaternion qa(float3(0, 1, 0), PI / 4), qb(float3(1, 0, 0), PI / 4);
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 0), qa);
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 2 * h + 0.05f), qb);
    BodyContact(a, b, nullptr, nullptr);
    ASSERT_EQ(FindSeparator(a, b)->kind, 3);
    Scene::Place(b, float3(0, 0, 2 * h - 0.02f), qb);
    float3 p, n;
    ASSERT_EQ(BodyContact(a, b, &p, &n), 1);
    EXPECT_NEAR(n.z, -1.0f, 1e-5f); // from b (object 2) towards a
    // Every pair of a crossing edge of a and of b at the same mean height
    // spans this plane; the first one found need not be the touching pair,
    // so only the height of the point is certain.
    EXPECT_NEAR(p.z, h - 0.01f, 1e-4f);
}
#endif

} // namespace
