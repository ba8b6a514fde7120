// The physics console names: energy, norotate, puttorest and the
// variables, through the console as a user types them.
#include "console/zrconsole.h"
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace physicsfixture;

namespace {

// Drives the physics console names through EvaluateCommand and checks both the text that comes
// back and the state left in the bodies. Each test builds its own Scene, and the command lines
// find the bodies by the names given there. Result texts are compared character for character,
// trailing space included. The last test checks which names exist in each of the two builds that
// TESSEL_CSG selects.
const float3 HALF(0.5f, 0.3f, 0.1f);

std::string Eval(const std::string& line) {
    return EvaluateCommand(line.c_str());
}

TEST(PhysicsCommands, ResultTexts) {
    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 0));
    (void)b;
    // The lines run in order against one body, so the energy line stands before puttorest box,
    // which raises rest and would change the printed rest=0.
    struct Case {
        const char* line;
        const char* result;
    } cases[] = {
        {"energy box", "E=1.0000  Ep=1.0000  Ek=0.0000  Er=0.0000  rest=0 "},
        {"energy nobody", "no such rigidbody"},
        {"energy Box", "no such rigidbody"}, // body names are case-sensitive
        {"norotate nobody", "No Object found of that name"},
        {"puttorest nobody", "no such body"},
        {"norotate box", "norotate - got it!"},
        {"puttorest box", "put body to rest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.line), c.result) << c.line;
}

// Ep = mass * (1 + 5 z) with the default gravity; Ek and Er from the motion.
TEST(PhysicsCommands, EnergyOfAMovingBody) {
    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 2));
    SetVelocity(b, float3(0, 3, 4));
    b->rest = 4;
    // Ep = 1 * (1 + 5 * 2) = 11 and Ek = 0.5 * (9 + 16) = 12.5, which add up to 23.5.
    EXPECT_EQ(Eval("energy box"), "E=23.5000  Ep=11.0000  Ek=12.5000  Er=0.0000  rest=4 ");
    b->mass = 2.0f; // mass and massinv are independent
    // The speed is still 5 after the change of mass, so both terms double: 2 * 11 = 22 and 0.5 * 2
    // * 25 = 25.
    EXPECT_EQ(Eval("energy box"), "E=47.0000  Ep=22.0000  Ek=25.0000  Er=0.0000  rest=4 ");
}

TEST(PhysicsCommands, PutToRestFreezesUntilHit) {
    Scene scene;
    scene.Floor();
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 3));
    SetVelocity(b, float3(1, 0, -2));
    b->rotation = float3(0.1f, 0, 0);
    EXPECT_EQ(Eval("puttorest box"), "put body to rest");
    // A body is frozen once rest is above dead; with dead at 99 this gives the 100 read back
    // below.
    EXPECT_EQ(b->rest, dead + 1);
    EXPECT_EQ(b->momentum, float3());
    EXPECT_EQ(b->rotation, float3());
    EXPECT_EQ(b->spin, float3());
    EXPECT_EQ(Eval("box.rest"), "100");
    // Fifty steps in mid-air: a body still awake would have dropped about 2.5 by the end.
    scene.Simulate(1.0f, 0.02f);
    EXPECT_EQ(b->position, float3(0, 0, 3));

    // A hit faster than 0.25 wakes it.
    SetVelocity(b, float3(0, 0, 1));
    scene.Step(0.02f);
    EXPECT_EQ(b->rest, 0);
    EXPECT_GT(b->position.z, 3.0f);
}

TEST(PhysicsCommands, NoRotateStopsTurning) {
    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
    EXPECT_EQ(Eval("norotate box"), "norotate - got it!");
    scene.Step(0.02f);
    Quaternion q = b->orientation;
    // An off-centre hit moves it but does not turn it.
    LevelImpulse(b, float3(0, 0, 1), b->position + float3(0.5f, 0.3f, -0.1f));
    EXPECT_EQ(b->spin, float3());
    scene.Simulate(0.2f, 0.02f);
    EXPECT_EQ(b->orientation, q);
    // Eleven steps of free fall alone would give about -1.1, so a value above -1 shows that the
    // hit did change the velocity.
    EXPECT_GT(Velocity(b).z, -1.0f);
}

TEST(PhysicsCommands, VariablesAndBodyMembers) {
    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
#if TESSEL_CSG
    // The two lists swap roles between the builds: what one must register, the other must not
    // know.
    const char* names[] = {"rungekutta", "restitution", "coloumb", "usetimeloss"};
    const char* absent[] = {"precise",    "elasticity", "lateral",
                            "filterslow", "edgelimit",  "filterimpact"};
    Eval("box.momentum 1 2 3");
#else
    const char* names[] = {"precise",    "elasticity", "lateral",
                           "filterslow", "edgelimit",  "filterimpact"};
    const char* absent[] = {"rungekutta", "restitution", "coloumb", "usetimeloss"};
    // The name is velocity in this build, yet the value is read back from the momentum field,
    // which matches at mass 1.
    Eval("box.velocity 1 2 3");
#endif
    EXPECT_EQ(b->momentum, float3(1, 2, 3));
    for (const char* n : names)
        EXPECT_NE(FindConsoleFunc(n), nullptr) << n;
    for (const char* n : absent)
        EXPECT_EQ(FindConsoleFunc(n), nullptr) << n;
    const char* common[] = {"begindeath",         "dead",    "nudge",   "timeToGoBallistic",
                            "gravity_multiplier", "springk", "damping", "averageimpact",
                            "hack_impulse",       "shadow",  "energy",  "norotate",
                            "puttorest"};
    for (const char* n : common)
        EXPECT_NE(FindConsoleFunc(n), nullptr) << n;
    EXPECT_EQ(Eval("dead"), "99");
    EXPECT_EQ(Eval("begindeath"), "10");
    Eval("box.massinv 0.5");
    EXPECT_EQ(b->massinv, 0.5f);
    EXPECT_EQ(b->mass, 1.0f);
}

} // namespace
