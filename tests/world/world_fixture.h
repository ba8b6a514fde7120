// Runs a program headless in a fresh directory holding the world's data
// files and a test level, with console lines at chosen frames, and reads
// back the answers by key.
#pragma once

#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

inline std::string WorldBinary(const std::string& program) {
    return program == "tesselbsp" ? TESSELBSP_BIN : TESSELCSG_BIN;
}

inline std::string WorldSource(const std::string& path) {
    return ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/" + path);
}

// The console name of a body's third state field: tesselbsp keeps the
// velocity there, tesselcsg the momentum.
inline std::string StateName(const std::string& program, const std::string& body) {
    return body + (program == "tesselbsp" ? ".velocity" : ".momentum");
}

// An area file of a plain room from lo to hi (a shell: the room empty, all
// around it solid), every face of material 1 "wall", laid out like the test
// levels under tests/data/world.
inline std::string RoomArea(float lx, float ly, float lz, float hx, float hy, float hz) {
    const float lo[3] = {lx, ly, lz}, hi[3] = {hx, hy, hz};
    // Corner k: x from hi when bit 0 is set, y bit 1, z bit 2; each side's
    // quad counter-clockwise seen from outside the box, with its axis.
    const int sides[6][5] = {{0, 2, 3, 1, 2}, {4, 5, 7, 6, 2}, {0, 1, 5, 4, 1},
                             {2, 6, 7, 3, 1}, {0, 4, 6, 2, 0}, {1, 3, 7, 5, 0}};
    std::string out = "shell\nverts 8\n", tverts = "tverts 24\n", faces = "faces 12\n";
    char line[128];
    float v[8][3];
    for (int k = 0; k < 8; k++) {
        for (int a = 0; a < 3; a++)
            v[k][a] = (k >> a) & 1 ? hi[a] : lo[a];
        std::snprintf(line, sizeof line, "%g %g %g\n", v[k][0], v[k][1], v[k][2]);
        out += line;
    }
    for (int f = 0; f < 6; f++) {
        // Turned inside out: the faces look into the room.
        const int loop[4] = {sides[f][3], sides[f][2], sides[f][1], sides[f][0]};
        const int axis = sides[f][4], a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
        for (int i = 0; i < 4; i++) {
            std::snprintf(line, sizeof line, "%g %g 0\n", v[loop[i]][a] / 4, v[loop[i]][b] / 4);
            tverts += line;
        }
        const int t0 = 4 * f, tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : tri) {
            std::snprintf(line, sizeof line, "%d %d %d 0 %d %d %d 1\n", loop[t[0]], loop[t[1]],
                          loop[t[2]], t0 + t[0], t0 + t[1], t0 + t[2]);
            faces += line;
        }
    }
    return out + tverts + faces + "endnode\nmultimaterial 1\nwall\n";
}

struct WorldScript {
    struct Line {
        int frame;
        std::string text;
        std::string key; // answers with a key can be read back
    };
    std::string program = "tesselcsg";
    std::string level; // file under tests/data/world, loaded before frame 1
    // FixDeltaT; 0.02 is a plain 50 frames a second.
    float deltat = 0.02f;
    int frames = 0;
    bool playerhull = true; // write data/playerhull into the directory
    std::vector<Line> lines;
    std::map<std::string, std::string> files; // extra files: name -> text

    WorldScript& At(int frame, const std::string& text, const std::string& key = "") {
        lines.push_back({frame, text, key});
        return *this;
    }
    // The same line at the end of each frame first .. last - 1 (inputs that a
    // binding would set every frame).
    WorldScript& Every(int first, int last, const std::string& text) {
        for (int f = first; f < last; f++)
            At(f, text);
        return *this;
    }
};

struct WorldResult {
    ProgramRun run;
    std::map<std::string, std::string> answers;

    const std::string& operator[](const std::string& key) const {
        static const std::string none = "<no answer>";
        auto it = answers.find(key);
        return it == answers.end() ? none : it->second;
    }
};

inline WorldResult RunWorld(const WorldScript& s, const std::string& dirname) {
    std::string dir = FreshDirectory(dirname);
    if (s.playerhull) WriteTextFile(dir + "/playerhull", WorldSource("data/playerhull"));
    WriteTextFile(dir + "/crate", WorldSource("data/crate"));
    for (const auto& f : s.files)
        WriteTextFile(dir + "/" + f.first, f.second);

    std::vector<WorldScript::Line> lines;
    char dt[64];
    std::snprintf(dt, sizeof dt, "FixDeltaT %g", s.deltat);
    lines.push_back({0, dt, ""});
    if (!s.level.empty()) {
        WriteTextFile(dir + "/" + s.level, WorldSource("tests/data/world/" + s.level));
        lines.push_back({0, "AreaLoad " + s.level, "areaload"});
    }
    for (const auto& l : s.lines)
        lines.push_back(l);

    std::vector<std::string> args = {"--headless", "--frames", std::to_string(s.frames)};
    for (const auto& l : lines) {
        args.push_back("--at");
        args.push_back(std::to_string(l.frame));
        args.push_back(l.text);
    }
    WorldResult r;
    r.run = RunProgram(WorldBinary(s.program), args, dir);
    // The answers come frame by frame, in command-line order within a frame.
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const WorldScript::Line& a, const WorldScript::Line& b) { return a.frame < b.frame; });
    std::vector<std::string> out = r.run.Lines();
    for (size_t i = 0; i < lines.size() && i < out.size(); i++)
        if (!lines[i].key.empty()) r.answers[lines[i].key] = out[i];
    return r;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 ParseVec3(const std::string& s) {
    Vec3 v;
    v.x = v.y = v.z = -12345.0f;
    std::sscanf(s.c_str(), "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

inline float ParseFloat(const std::string& s) {
    float v = -12345.0f;
    std::sscanf(s.c_str(), "%f", &v);
    return v;
}
