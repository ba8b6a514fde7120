// Stacks of cubes in the real programs: placed one on the other they stand,
// keep their places, never gain energy and go to sleep together.
#include "tests/world/world_fixture.h"

#include <cstdlib>
#include <sstream>

namespace {

// An area file of one empty room lo..hi: the shell, a box turned inside
// out, so that everything around the room is solid.
std::string RoomArea(const float lo[3], const float hi[3]) {
    // Each side as a quad, counter-clockwise seen from inside the room;
    // corner i takes x from hi when bit 2 is set, y bit 1, z bit 0.
    static const int sides[6][4] = {{0, 2, 3, 1}, {6, 4, 5, 7}, {0, 1, 5, 4},
                                    {3, 2, 6, 7}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::ostringstream a;
    a << "shell\nverts 8\n";
    for (int i = 0; i < 8; i++)
        a << ((i & 4) ? hi[0] : lo[0]) << " " << ((i & 2) ? hi[1] : lo[1]) << " "
          << ((i & 1) ? hi[2] : lo[2]) << "\n";
    a << "tverts 1\n0 0 0\nfaces 12\n";
    for (const auto& q : sides) {
        a << q[0] << " " << q[1] << " " << q[2] << " 0 0 0 0 1\n";
        a << q[0] << " " << q[2] << " " << q[3] << " 0 0 0 0 1\n";
    }
    a << "endnode\nmultimaterial 1\nwall\n";
    return a.str();
}

struct Reading {
    Vec3 position;
    float energy = 0; // E of the energy text
    int rest = -1;
};

Reading Read(const std::string& answer) {
    Reading r;
    r.position = ParseVec3(answer);
    size_t e = answer.find("E=");
    if (e != std::string::npos) r.energy = std::strtof(answer.c_str() + e + 2, nullptr);
    size_t rest = answer.find("rest=");
    if (rest != std::string::npos) r.rest = std::atoi(answer.c_str() + rest + 5);
    return r;
}

struct StackCase {
    const char* program;
    int cubes;
    float height;  // of the 10 x 10 room
    float seconds; // all asleep by then
};

// The cubes (spawnbox c 0.5 0.5 0.5) go one above the other at (2, 2),
// 0.01 apart and 0.01 above the floor, at rest; the player stands at the
// room's middle, clear of them.
const float GAP = 0.01f;
const int EVERY = 20; // frames between readings

class Stacks : public ::testing::TestWithParam<StackCase> {};

TEST_P(Stacks, StandStillNeverGainEnergyAndSleepTogether) {
    const StackCase& c = GetParam();
    const float lo[3] = {-5, -5, 0}, hi[3] = {5, 5, c.height};
    WorldScript s;
    s.program = c.program;
    s.files["stackroom.area"] = RoomArea(lo, hi);
    s.At(0, "AreaLoad stackroom.area");
    const std::string state = c.program == std::string("tesselbsp") ? ".velocity" : ".momentum";
    std::vector<std::string> names;
    std::vector<float> start;
    for (int i = 0; i < c.cubes; i++) {
        std::string name = i == 0 ? "c" : "c" + std::to_string(i + 1);
        names.push_back(name);
        start.push_back(0.5f + GAP + i * (1 + GAP));
        s.At(1, "spawnbox c 0.5 0.5 0.5", "spawn" + name);
        s.At(1, name + ".position 2 2 " + std::to_string(start.back()));
        s.At(1, name + state + " 0 0 0");
    }
    s.frames = (int)(c.seconds / s.deltat + 0.5f);
    for (int f = EVERY; f <= s.frames; f += EVERY)
        for (const std::string& name : names)
            s.At(f, "echo [" + name + ".position] [energy " + name + "]",
                 name + "@" + std::to_string(f));
    WorldResult r = RunWorld(s, std::string("stack_") + c.program + std::to_string(c.cubes));
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
    for (const std::string& name : names)
        ASSERT_EQ(r["spawn" + name].rfind("Spawned box " + name + " at", 0), 0u)
            << r["spawn" + name];

    float previous = 1e30f;
    for (int f = EVERY; f <= s.frames; f += EVERY) {
        float total = 0;
        for (int i = 0; i < c.cubes; i++) {
            Reading b = Read(r[names[i] + "@" + std::to_string(f)]);
            ASSERT_GE(b.rest, 0) << r[names[i] + "@" + std::to_string(f)];
            total += b.energy;
            // In place: over (2, 2), never above where it started and not
            // sunk into the cubes under it.
            EXPECT_NEAR(b.position.x, 2.0f, 0.05f) << names[i] << " frame " << f;
            EXPECT_NEAR(b.position.y, 2.0f, 0.05f) << names[i] << " frame " << f;
            EXPECT_LE(b.position.z, start[i]) << names[i] << " frame " << f;
            EXPECT_GT(b.position.z, 0.5f + i - 0.01f) << names[i] << " frame " << f;
        }
        // Resting contacts trade a little motion for height every frame;
        // the total never climbs by more than that.
        EXPECT_LE(total, previous + 0.001f * c.cubes) << "frame " << f;
        previous = total;
    }
    for (const std::string& name : names)
        EXPECT_GT(Read(r[name + "@" + std::to_string(s.frames)]).rest, 99) << name << " asleep";
}

const StackCase kStacks[] = {
    {"tesselcsg", 2, 5, 30},  {"tesselbsp", 2, 5, 30},   {"tesselcsg", 5, 25, 30},
    {"tesselbsp", 5, 25, 30}, {"tesselcsg", 20, 25, 60},
};

INSTANTIATE_TEST_SUITE_P(Programs, Stacks, ::testing::ValuesIn(kStacks),
                         [](const ::testing::TestParamInfo<StackCase>& i) {
                             return std::string(i.param.program) + "_" +
                                    std::to_string(i.param.cubes);
                         });

} // namespace
