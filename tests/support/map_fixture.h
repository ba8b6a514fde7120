// Small brush maps written by the tests: boxes, a sealed room, and the
// entities around them, in map units, in the standard projection unless a
// Valve 220 face is asked for.
#pragma once

#include <cstdio>
#include <string>

namespace mapfixture {

inline std::string Face(double ax, double ay, double az, double bx, double by, double bz, double cx,
                        double cy, double cz, const std::string& tex) {
    char line[256];
    std::snprintf(line, sizeof line, "( %g %g %g ) ( %g %g %g ) ( %g %g %g ) %s 0 0 0 1 1\n", ax,
                  ay, az, bx, by, bz, cx, cy, cz, tex.c_str());
    return line;
}

// An axis-aligned box brush; every face with texture tex.
inline std::string Box(double x0, double y0, double z0, double x1, double y1, double z1,
                       const std::string& tex = "wall") {
    return "{\n" + Face(x0, y0, z0, x0, y1, z0, x0, y0, z1, tex) + // -x
           Face(x1, y0, z0, x1, y0, z1, x1, y1, z0, tex) +         // +x
           Face(x0, y0, z0, x0, y0, z1, x1, y0, z0, tex) +         // -y
           Face(x0, y1, z0, x1, y1, z0, x0, y1, z1, tex) +         // +y
           Face(x0, y0, z0, x1, y0, z0, x0, y1, z0, tex) +         // -z
           Face(x0, y0, z1, x0, y1, z1, x1, y0, z1, tex) + "}\n";  // +z
}

// Six brushes, 16 thick, around the inside [x0,x1] x [y0,y1] x [z0,z1].
inline std::string Room(double x0, double y0, double z0, double x1, double y1, double z1,
                        const std::string& tex = "wall") {
    const double t = 16;
    return Box(x0 - t, y0 - t, z0 - t, x1 + t, y1 + t, z0, tex) +
           Box(x0 - t, y0 - t, z1, x1 + t, y1 + t, z1 + t, tex) +
           Box(x0 - t, y0 - t, z0, x0, y1 + t, z1, tex) +
           Box(x1, y0 - t, z0, x1 + t, y1 + t, z1, tex) + Box(x0, y0 - t, z0, x1, y0, z1, tex) +
           Box(x0, y1, z0, x1, y1 + t, z1, tex);
}

inline std::string World(const std::string& brushes, const std::string& keys = "") {
    return "// written by the tests\n{\n\"classname\" \"worldspawn\"\n" + keys + brushes + "}\n";
}

inline std::string Entity(const std::string& classname, const std::string& body) {
    return "{\n\"classname\" \"" + classname + "\"\n" + body + "}\n";
}

inline std::string Start(double x, double y, double z, double angle = 90) {
    char body[128];
    std::snprintf(body, sizeof body, "\"origin\" \"%g %g %g\"\n\"angle\" \"%g\"\n", x, y, z, angle);
    return Entity("info_player_start", body);
}

// The sealed box room: inside [-256,256] x [-256,256] x [0,192], start in
// the middle, 24 above the floor.
inline std::string BoxRoomMap() {
    return World(Room(-256, -256, 0, 256, 256, 192)) + Start(0, 0, 24);
}

// The box room with boxes on its floor that overlap (the first two), touch
// along a face (the second and third) and repeat (the first, twice), and a
// slanted six-sided pillar, start in a corner.
inline std::string OverlapMap(bool pillar = true) {
    std::string brushes = Room(-256, -256, 0, 256, 256, 192) + Box(0, 0, 0, 64, 64, 64) +
                          Box(32, 32, 0, 96, 96, 64) + Box(96, 0, 0, 160, 64, 64) +
                          Box(0, 0, 0, 64, 64, 64, "again");
    if (pillar)
        brushes += "{\n"
                   "( -100 -130 0 ) ( -100 -130 1 ) ( -75 -87 0 ) pillar 0 0 0 1 1\n"
                   "( -75 -87 0 ) ( -75 -87 1 ) ( -100 -44 0 ) pillar 0 0 0 1 1\n"
                   "( -100 -44 0 ) ( -100 -44 1 ) ( -150 -44 0 ) pillar 0 0 0 1 1\n"
                   "( -150 -44 0 ) ( -150 -44 1 ) ( -175 -87 0 ) pillar 0 0 0 1 1\n"
                   "( -175 -87 0 ) ( -175 -87 1 ) ( -150 -130 0 ) pillar 0 0 0 1 1\n"
                   "( -150 -130 0 ) ( -150 -130 1 ) ( -100 -130 0 ) pillar 0 0 0 1 1\n"
                   "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) pillar 0 0 0 1 1\n"
                   "( 0 0 150 ) ( 0 1 160 ) ( 1 0 150 ) pillar 0 0 0 1 1\n}\n";
    return World(brushes) + Start(-200, 200, 24, -45);
}

// Two rooms joined by a corridor 64 wide and 96 high along x.
// With doors, the far room is reached only through them; without, it is cut
// off and, no point entity in it, filled.
inline std::string TwoRoomsMap(bool doors) {
    // Each room's wall towards the other has a door 64 wide and 96 high.
    std::string walls;
    auto wallWithDoor = [&](double x0, double x1) {
        walls += Box(x0, -144, 0, x1, -32, 192) + Box(x0, 32, 0, x1, 144, 192) +
                 Box(x0, -32, 96, x1, 32, 192);
        if (!doors) walls += Box(x0, -32, 0, x1, 32, 96);
    };
    std::string left = Box(-528, -144, -16, -112, 144, 0) + Box(-528, -144, 192, -112, 144, 208) +
                       Box(-528, -144, 0, -512, 144, 192) + Box(-512, -144, 0, -128, -128, 192) +
                       Box(-512, 128, 0, -128, 144, 192);
    std::string right = Box(112, -144, -16, 528, 144, 0) + Box(112, -144, 192, 528, 144, 208) +
                        Box(512, -144, 0, 528, 144, 192) + Box(128, -144, 0, 512, -128, 192) +
                        Box(128, 128, 0, 512, 144, 192);
    wallWithDoor(-128, -112);
    wallWithDoor(112, 128);
    std::string corridor = Box(-112, -48, -16, 112, 48, 0) + Box(-112, -48, 96, 112, 48, 112) +
                           Box(-112, -48, 0, 112, -32, 96) + Box(-112, 32, 0, 112, 48, 96);
    return World(left + right + walls + corridor) + Start(-300, 0, 24);
}

// The part of the answers that says what was left out: none of anything.
inline const char* NothingLeftOut() {
    return "not solid: 0 trigger, 0 illusionary, 0 tool, 0 liquid, 0 door, 0 other, 0 blocks "
           "skipped";
}

} // namespace mapfixture
