// The body record and its registry: unique names, per-body console names,
// initial values, mass properties, springs and world geometry.
#include "console/zrconsole.h"
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#if TESSEL_CSG
#include "bsp/convex.h"
#include "geometry/brepface.h"
#endif

using namespace physicsfixture;

namespace {

// Half extents of a cube with edges of length 1, so each corner lies sqrt(3 * 0.25) = sqrt(0.75)
// from the centre.
const float3 UNIT_HALF(0.5f, 0.5f, 0.5f);

// A body's name is the key both in the registry and in the console, so the test follows the two
// side by side: creation has to enter the name in both, and deletion has to remove it from both.
TEST(RigidBody, NamesAreMadeUniqueAndFreedWithTheBody) {
    Scene scene;
    RigidBody* a = scene.Box("box", UNIT_HALF, float3());
    RigidBody* b = scene.Box("box", UNIT_HALF, float3(3, 0, 0));
    RigidBody* c = scene.Box("box", UNIT_HALF, float3(6, 0, 0));
    EXPECT_STREQ(a->name, "box");
    EXPECT_STREQ(b->name, "box2");
    EXPECT_STREQ(c->name, "box3");
    EXPECT_EQ(FindRigidBody("box2"), b);
    EXPECT_EQ(FindRigidBody("Box2"), nullptr); // exact, case-sensitive
    EXPECT_NE(FindConsoleFunc("box2.position"), nullptr);

    delete b;
    EXPECT_EQ(FindRigidBody("box2"), nullptr);
    EXPECT_EQ(FindConsoleFunc("box2.position"), nullptr);
    EXPECT_EQ(FindConsoleFunc("box2.rest"), nullptr);
    EXPECT_NE(FindConsoleFunc("box.position"), nullptr); // box's names are not box2's
    // An ASSERT, because the next two lines index the list. The count also shows that nothing but
    // this scene's own bodies is registered.
    ASSERT_EQ(bodies.num, 2);
    EXPECT_EQ(bodies[0], a); // the others keep their order
    EXPECT_EQ(bodies[1], c);

    // The suffix is the lowest free number, not the body count plus one: two bodies remain, and
    // counting would give box3, which is still in use.
    RigidBody* d = scene.Box("box", UNIT_HALF, float3(9, 0, 0));
    EXPECT_STREQ(d->name, "box2");
}

// Thousands of one name count on; a freed number is the next one taken, and
// a name another base already made is passed over.
TEST(RigidBody, ManyBodiesOfOneNameCountOnAndTakeAFreedNumberFirst) {
    Scene scene;
    // The first body has no number and the second is box2, so made[i] is named box(i + 1): index
    // 1499 holds box1500 and index 2999 holds box3000.
    const int n = 3000;
    std::vector<RigidBody*> made;
    for (int i = 0; i < n; i++)
        made.push_back(scene.Box("box", UNIT_HALF, float3(3.0f * i, 0, 0)));
    EXPECT_STREQ(made[0]->name, "box");
    EXPECT_STREQ(made[n - 1]->name, "box3000");
    EXPECT_EQ(FindRigidBody("box1500"), made[1499]);
    EXPECT_NE(FindConsoleFunc("box1500.position"), nullptr);
    // The vector keeps its stale pointer at this index, so made[1499] must not be followed from
    // here on.
    delete made[1499];
    EXPECT_EQ(FindRigidBody("box1500"), nullptr);
    EXPECT_STREQ(scene.Box("box", UNIT_HALF, float3())->name, "box1500");
    // box300 itself is taken, so the suffix 2 is appended to the whole base, giving "box300" + "2"
    // = box3002. Digits that end a base are not read as a number to count on from.
    EXPECT_STREQ(scene.Box("box300", UNIT_HALF, float3())->name, "box3002");
    // box302 ... box309 are taken.
    EXPECT_STREQ(scene.Box("box30", UNIT_HALF, float3())->name, "box3010");
    // box3001 is the next free one; box3002 is passed.
    EXPECT_STREQ(scene.Box("box", UNIT_HALF, float3())->name, "box3001");
    EXPECT_STREQ(scene.Box("box", UNIT_HALF, float3())->name, "box3003");
}

// A base too long for a suffix is cut so that the suffix fits.
TEST(RigidBody, LongNamesStayWithinTheField) {
    Scene scene;
    // Longer than the 63 characters a name keeps, so even the first body, which needs no suffix,
    // loses 7 of them.
    std::string base(70, 'n');
    RigidBody* a = scene.Box(base.c_str(), UNIT_HALF, float3());
    RigidBody* b = scene.Box(base.c_str(), UNIT_HALF, float3(3, 0, 0));
    EXPECT_EQ(std::strlen(a->name), 63u);
    EXPECT_EQ(std::strlen(b->name), 63u);
    EXPECT_EQ(std::string(b->name), std::string(62, 'n') + "2");
}

// The build flag decides which fields the console shows: momentum in one build, velocity and
// constrain in the other. Each branch also checks that the other build's names are absent, so a
// field added to the console in one build belongs in that branch's list alone.
TEST(RigidBody, NullNameIsThingWithItsConsoleNames) {
    Scene scene;
    RigidBody* t = scene.Box(nullptr, UNIT_HALF, float3());
    EXPECT_STREQ(t->name, "thing");
#if TESSEL_CSG
    const char* members[] = {"position", "orientation", "momentum", "rotation",
                             "mass",     "massinv",     "rest",     "render"};
    EXPECT_EQ(FindConsoleFunc("thing.velocity"), nullptr);
    EXPECT_EQ(FindConsoleFunc("thing.constrain"), nullptr);
#else
    const char* members[] = {"position", "orientation", "velocity", "rotation", "mass",
                             "massinv",  "constrain",   "rest",     "render"};
    EXPECT_EQ(FindConsoleFunc("thing.momentum"), nullptr);
#endif
    for (const char* m : members)
        EXPECT_NE(FindConsoleFunc((std::string("thing.") + m).c_str()), nullptr) << m;

    // The names are bound to the body's own fields.
    EvaluateCommand("thing.position 1 2 3");
    // The command writes straight into the body's memory. This is why a body's console names have
    // to go when it is deleted: one left behind would write to freed storage.
    EXPECT_EQ(t->position, float3(1, 2, 3));
    EvaluateCommand("thing.rest 7");
    EXPECT_EQ(t->rest, 7);
}

// The body is built directly, not through the scene's helper, so the values seen are the
// constructor's own defaults.
TEST(RigidBody, InitialValuesAndMassProperties) {
    Scene scene;
    Polyhedron* cube = BoxPolyhedron(-UNIT_HALF, UNIT_HALF);
    RigidBody* b = new RigidBody("cube", cube);
    EXPECT_EQ(b->position, float3(0, 0, -3));
    EXPECT_EQ(b->orientation, Quaternion());
    EXPECT_EQ(b->momentum, float3());
    EXPECT_EQ(b->rotation, float3());
    EXPECT_EQ(b->mass, 1.0f);
    EXPECT_EQ(b->massinv, 1.0f);
    EXPECT_EQ(b->rest, 0);
    EXPECT_EQ(b->dynamic, 1);
    EXPECT_EQ(b->collide, 1);
    EXPECT_EQ(b->render, 1);
#if TESSEL_CSG
    EXPECT_EQ(b->impactsound, 1);
#else
    EXPECT_EQ(b->constrain, 0);
#endif
    EXPECT_NEAR(b->radius, std::sqrt(0.75f), 1e-6f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // A box of mass 1 has the moment (b * b + c * c) / 12 about an axis, with b and c the
            // edges across it. For the unit cube that is (1 + 1) / 12 = 1/6, and the inverse is 6.
            // The products off the diagonal vanish by symmetry.
            EXPECT_NEAR(b->tensor[i][j], i == j ? 1.0f / 6 : 0.0f, 1e-6f);
            EXPECT_NEAR(b->tensorinv[i][j], i == j ? 6.0f : 0.0f, 1e-4f);
        }
    EXPECT_EQ(bodies[bodies.num - 1], b);
    // A polyhedron passed to a body stays the caller's: deleting the body leaves it alone, so the
    // test frees it afterwards. The hull of a debris body is handled the other way round.
    delete b;
    delete cube;
}

#if TESSEL_CSG
// Covers the constructor that takes a convex hull and its faces instead of a polyhedron. Such a
// body has no shape, starts at the origin and not at z = -3, and has collision and impact sound
// switched off while it still moves.
TEST(RigidBody, DebrisBodyHasBoxInertiaAndNoContacts) {
    Scene scene;
    // Edges 2, 1 and 1, unequal so that a mix-up of axes shows: the moment about x is (1 + 1) /
    // 12, about y and z (4 + 1) / 12. The corner distance is sqrt(1 + 0.25 + 0.25) = sqrt(1.5).
    Convex* hull = ConvexBox(float3(-1, -0.5f, -0.5f), float3(1, 0.5f, 0.5f));
    List<BrepFace*> polys;
    polys.Add(new BrepFace(float3(0, 0, 1), -0.5f, 1));
    RigidBody* d = new RigidBody("debris", hull, polys);
    EXPECT_EQ(d->position, float3(0, 0, 0));
    EXPECT_EQ(d->shape, nullptr);
    EXPECT_EQ(d->convex, hull);
    ASSERT_NE(d->worldconvex, nullptr);
    // The world hull has to be a separate object, since posing it in place would overwrite the
    // body-space hull that later updates start from.
    EXPECT_NE(d->worldconvex, hull);
    ASSERT_EQ(d->brep.num, 1);
    // The same pointer, not a copy: the body takes the face over, and the entry in the local list
    // dangles once the body is deleted.
    EXPECT_EQ(d->brep[0], polys[0]);
    EXPECT_EQ(d->collide, 0);
    EXPECT_EQ(d->impactsound, 0);
    EXPECT_EQ(d->dynamic, 1);
    EXPECT_NEAR(d->radius, std::sqrt(1.5f), 1e-6f);
    EXPECT_NEAR(d->tensor.x.x, (1 + 1) / 12.0f, 1e-6f);
    EXPECT_NEAR(d->tensor.y.y, (4 + 1) / 12.0f, 1e-6f);
    EXPECT_NEAR(d->tensor.z.z, (4 + 1) / 12.0f, 1e-6f);

    // The world hull follows the pose, planes included.
    d->position = float3(0, 0, 5);
    d->orientation = Quaternion(float3(0, 0, 1), PI / 2);
    // Assigning position or orientation does not move the world vertices or planes; they stay in
    // the old pose until this call.
    UpdateWorldGeometry(d);
    ASSERT_EQ(d->worldverts.num, hull->vertices.num);
    // Inside a convex hull, dot(normal, p) + dist is at most 0 for every plane. If the planes
    // stayed behind while the vertices moved up by 5, the top plane z = 0.5 would give 5.5 - 0.5 =
    // 5 for a top vertex.
    for (int i = 0; i < hull->Planes().num; i++) {
        const Plane& p = d->worldconvex->Planes()[i];
        for (int v = 0; v < d->worldverts.num; v++)
            EXPECT_LE(dot(p.normal, d->worldverts[v]) + p.dist, 1e-5f);
    }
    EXPECT_NEAR(BoundsMax(d->worldverts).y, 1.0f, 1e-5f); // the long side now lies along y
    delete d; // frees the hull, its copy and the polygons
}
#endif

// Three bodies are joined in a triangle, so that each has two springs and one spring is left over
// when any body goes. Body a is the first end of one spring and the second end of the other, which
// shows that both ends list it.
TEST(RigidBody, SpringsAreListedByBothBodiesAndDieWithEither) {
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3());
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(3, 0, 0));
    RigidBody* c = scene.Box("c", UNIT_HALF, float3(6, 0, 0));
    Spring* ab = CreateSpring(a, float3(), b, float3(), 1.0f);
    Spring* ca = CreateSpring(c, float3(), a, float3(), 1.0f);
    Spring* bc = CreateSpring(b, float3(), c, float3(), 1.0f);
    ASSERT_EQ(a->springs.num, 2);
    EXPECT_EQ(a->springs[0], ab); // attachment order
    EXPECT_EQ(a->springs[1], ca);

    // Destroys ab and ca too, so those two pointers are dead from here on; only bc, which does not
    // touch a, remains in the lists of b and c.
    delete a;
    ASSERT_EQ(b->springs.num, 1);
    EXPECT_EQ(b->springs[0], bc);
    ASSERT_EQ(c->springs.num, 1);
    EXPECT_EQ(c->springs[0], bc);

    DeleteSpring(bc);
    EXPECT_EQ(b->springs.num, 0);
    EXPECT_EQ(c->springs.num, 0);
}

TEST(RigidBody, WorldGeometryFollowsThePose) {
    Scene scene;
    // One corner is at the origin, so the box is not centred and its corner (1, 0, 0) is easy to
    // follow by hand.
    Polyhedron* shape = BoxPolyhedron(float3(0, 0, 0), float3(1, 1, 1));
    RigidBody* b = new RigidBody("turned", shape);
    b->position = float3(1, 2, 3);
    b->orientation = Quaternion(float3(0, 0, 1), PI / 2);
    UpdateWorldGeometry(b);
    ASSERT_EQ(b->worldverts.num, shape->vertices.num);
    int found = 0;
    for (int i = 0; i < shape->vertices.num; i++) {
        float3 expect = b->position + b->orientation * shape->vertices[i];
        EXPECT_NEAR(magnitude(b->worldverts[i] - expect), 0.0f, 1e-6f);
        // The expectation above uses the library's own rotation, so one corner is also checked
        // against plain numbers: a quarter turn about z takes (1, 0, 0) to (0, 1, 0), and adding
        // (1, 2, 3) gives (1, 3, 3). A turn the other way would give (1, 1, 3).
        if (shape->vertices[i] == float3(1, 0, 0)) {
            EXPECT_NEAR(magnitude(b->worldverts[i] - float3(1, 3, 3)), 0.0f, 1e-6f);
            found++;
        }
    }
    // Without this count the hand-worked check could be skipped unnoticed if no vertex matched.
    EXPECT_EQ(found, 1);
    delete b;
    delete shape;
}

} // namespace
