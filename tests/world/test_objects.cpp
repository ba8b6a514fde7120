// Objects and spawn, through the programs.
#include "tests/world/world_fixture.h"

namespace {

// A cube of side 1 centred at (1, 2, 0), in the mesh file format.
const char* CubeMesh = R"(# a cube centred at 1 2 0
polyhedron
verts 8
0.5 1.5 -0.5
1.5 1.5 -0.5
0.5 2.5 -0.5
1.5 2.5 -0.5
0.5 1.5 0.5
1.5 1.5 0.5
0.5 2.5 0.5
1.5 2.5 0.5
faces 12
0 2 3 0 0 0 0 0
0 3 1 0 0 0 0 0
4 5 7 0 0 0 0 0
4 7 6 0 0 0 0 0
0 1 5 0 0 0 0 0
0 5 4 0 0 0 0 0
2 6 7 0 0 0 0 0
2 7 3 0 0 0 0 0
0 4 6 0 0 0 0 0
0 6 2 0 0 0 0 0
1 3 7 0 0 0 0 0
1 7 5 0 0 0 0 0
endnode
)";

// Four points in one plane: no solid to make a hull of.
const char* FlatMesh = R"(polyhedron
verts 4
0 0 0
1 0 0
1 1 0
0 1 0
faces 2
0 1 2 0 0 0 0 0
0 2 3 0 0 0 0 0
endnode
)";

const char* BadIndexMesh = R"(polyhedron
verts 3
0 0 0
1 0 0
0 1 0
faces 1
0 1 7 0 0 0 0 0
endnode
)";

// A cube of side 12: too large for the level contacts.
const char* HugeMesh = R"(polyhedron
verts 8
-6 -6 -6
6 -6 -6
-6 6 -6
6 6 -6
-6 -6 6
6 -6 6
-6 6 6
6 6 6
faces 12
0 2 3 0 0 0 0 0
0 3 1 0 0 0 0 0
4 5 7 0 0 0 0 0
4 7 6 0 0 0 0 0
0 1 5 0 0 0 0 0
0 5 4 0 0 0 0 0
2 6 7 0 0 0 0 0
2 7 3 0 0 0 0 0
0 4 6 0 0 0 0 0
0 6 2 0 0 0 0 0
1 3 7 0 0 0 0 0
1 7 5 0 0 0 0 0
endnode
)";

class ObjectsInBoth : public ::testing::TestWithParam<const char*> {};

TEST_P(ObjectsInBoth, SpawnMakesObjectsFromMeshFiles) {
    WorldScript s;
    s.program = GetParam();
    s.files["box"] = CubeMesh;
    s.files["flat"] = FlatMesh;
    s.files["badindex"] = BadIndexMesh;
    s.files["huge"] = HugeMesh;
    s.files["nomesh"] = "# nothing here\nverts 3\n";
    s.At(0, "spawn box", "spawn");
    s.At(0, "box.position", "position");
    s.At(0, "box.displaymesh", "mesh");
    s.At(0, "spawn box", "spawn2");
    s.At(0, "box2.position", "position2");
    s.At(0, "box2.displaymesh", "mesh2");
    s.At(0, "spawn crate", "crate");
    s.At(0, "spawn missing", "missing");
    s.At(0, "spawn", "empty");
    s.At(0, "spawn nomesh", "nomesh");
    s.At(0, "nomesh.position", "nomesh made");
    s.At(0, "spawn flat", "flat");
    s.At(0, "flat.position", "flat made");
    s.At(0, "spawn badindex", "badindex");
    s.At(0, "badindex.position", "badindex made");
    s.At(0, "spawn " + std::string(80, 'x'), "long");
    s.At(0, "spawn huge", "huge");
    s.At(0, "huge.position", "huge made");
    WorldResult r = RunWorld(s, std::string("spawn_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["spawn"], "ok");
    Vec3 p = ParseVec3(r["position"]);
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 2, 1e-4);
    EXPECT_GT(std::stoi(r["mesh"]), 0);
    EXPECT_EQ(r["spawn2"], "ok");
    Vec3 p2 = ParseVec3(r["position2"]);
    EXPECT_NEAR(p2.z, 2, 1e-4);
    EXPECT_NE(r["mesh2"], r["mesh"]);
    EXPECT_EQ(r["crate"], "ok");
    EXPECT_EQ(r["missing"], "no such object available");
    EXPECT_EQ(r["empty"], "spawn: give the name of a mesh file");
    // Files that make no object answer why, and nothing is created.
    EXPECT_EQ(r["nomesh"], "no polyhedron in nomesh: nothing spawned");
    EXPECT_EQ(r["nomesh made"], "Function nomesh.position not found");
    EXPECT_EQ(r["flat"], "flat: mesh too flat for a hull: nothing spawned");
    EXPECT_EQ(r["flat made"], "Function flat.position not found");
    EXPECT_NE(r["badindex"].find("out of range"), std::string::npos) << r["badindex"];
    EXPECT_EQ(r["badindex made"], "Function badindex.position not found");
    EXPECT_NE(r["long"].find("longer than"), std::string::npos) << r["long"];
    EXPECT_NE(r["huge"].find("reaches 10.39 from its centre"), std::string::npos) << r["huge"];
    EXPECT_EQ(r["huge made"], "Function huge.position not found");
}

// The hull is centred on the centre of mass: the spawned cube's corners lie
// 0.5 from its position along each axis, so it comes to rest 0.5 above the
// floor.
TEST_P(ObjectsInBoth, SpawnedObjectFallsAndRestsOnItsHull) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.files["box"] = CubeMesh;
    s.frames = 400;
    s.At(0, "spawn box", "spawn");
    s.At(400, "box.position", "position");
    s.At(400, "player.headtilt", "headtilt");
    s.At(400, "player.groundcontact", "groundcontact");
    s.At(400, "player.diggy", "diggy");
    WorldResult r = RunWorld(s, std::string("spawn_fall_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["spawn"], "ok");
    Vec3 p = ParseVec3(r["position"]);
    EXPECT_NEAR(p.z, 0.5f, 0.02f);
    // The player's properties, as the controller writes them.
    EXPECT_FLOAT_EQ(ParseFloat(r["headtilt"]), 0);
    EXPECT_EQ(r["groundcontact"], "1");
    EXPECT_EQ(r["diggy"], "the dog");
}

// Two thousand crates, each with its console names: every one of them, and
// the names that were there before, answer afterwards. The crates stand on
// a grid 2 apart, made and read at the end of the first frame, which
// makes the player.
TEST_P(ObjectsInBoth, TwoThousandCratesAreAllFoundByName) {
    const int crates = 2000;
    WorldScript s;
    s.program = GetParam();
    s.frames = 1;
    auto name = [](int i) {
        return i == 0 ? std::string("crate") : "crate" + std::to_string(i + 1);
    };
    auto place = [](int i) {
        return std::to_string(2 * (i % 50)) + " " + std::to_string(2 * (i / 50)) + " 40";
    };
    for (int i = 0; i < crates; i++) {
        s.At(1, "spawn crate", "spawn" + std::to_string(i));
        s.At(1, name(i) + ".position " + place(i));
    }
    for (int i = 0; i < crates; i++) {
        s.At(1, name(i) + ".position", "position" + std::to_string(i));
        s.At(1, name(i) + ".displaymesh", "mesh" + std::to_string(i));
    }
    s.At(1, "camholder.camdist", "camdist");
    s.At(1, "player.position", "player");
    s.At(1, "find crate2000.", "find");
    WorldResult r = RunWorld(s, std::string("crates_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err.substr(0, 2000);
    EXPECT_EQ(r.run.err.find("not registered"), std::string::npos) << r.run.err.substr(0, 2000);
    // Each crate has its own display mesh, handed out in order.
    int first = std::atoi(r["mesh0"].c_str());
    EXPECT_GT(first, 0);
    int wrong = 0;
    for (int i = 0; i < crates && wrong < 5; i++) {
        std::string k = std::to_string(i);
        Vec3 p = ParseVec3(r["position" + k]);
        bool ok = r["spawn" + k] == "ok" && p.x == 2 * (i % 50) && p.y == 2 * (i / 50) &&
                  p.z == 40 && std::atoi(r["mesh" + k].c_str()) == first + i;
        EXPECT_TRUE(ok) << name(i) << ": " << r["spawn" + k] << " / " << r["position" + k] << " / "
                        << r["mesh" + k];
        wrong += !ok;
    }
    EXPECT_NE(r["camdist"].find("."), std::string::npos) << r["camdist"];
    EXPECT_NE(ParseVec3(r["player"]).x, -12345.0f) << r["player"];
    const bool bsp = GetParam() == std::string("tesselbsp");
    EXPECT_EQ(r["find"], std::string(bsp ? "crate2000.constrain " : "") +
                             "crate2000.displaymesh crate2000.mass crate2000.massinv " +
                             (bsp ? "" : "crate2000.momentum ") +
                             "crate2000.orientation crate2000.position crate2000.render "
                             "crate2000.rest crate2000.rotation" +
                             (bsp ? " crate2000.velocity" : ""));
}

INSTANTIATE_TEST_SUITE_P(World, ObjectsInBoth, ::testing::Values("tesselcsg", "tesselbsp"));

} // namespace
