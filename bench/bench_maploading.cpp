// Map loading workload: the brush maps bench1k and bench3k written by
// tools/make_map.py, each loaded five times by MapLoad (the median timed),
// then segment queries from starts in the map's box and 100 carves on its
// floors; last, frames of tesselcsg at 1024 x 768 on the loaded bench1k
// against the demo hall, in a real window on a private Xvfb.
//
// Usage: bench_maploading [MAP...]   (default: bench1k and bench3k, written
// by the generator into the working directory, and the frames; maps named
// on the command line are measured without frames). Each map is measured
// in a child process of its own, so that its peak memory is its own.
// Prints "W4 engine map=<name> <key> <value>".
#include "bench/bench_report.h"
#include "bench/segment_queries.h"
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "bsp/cutters.h"
#include "bsp/mapload.h"
#include "tests/platform/window_fixture.h"
#include "tests/scenes/carving_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace carving;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string MapName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.size() > 4 && base.compare(base.size() - 4, 4, ".map") == 0
               ? base.substr(0, base.size() - 4)
               : base;
}

struct Bounds {
    float3 lo = float3(1e30f, 1e30f, 1e30f), hi = float3(-1e30f, -1e30f, -1e30f);
    void Add(const float3& v) {
        lo = float3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = float3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    bool Holds(const float3& v, float margin) const {
        return v.x >= lo.x - margin && v.y >= lo.y - margin && v.z >= lo.z - margin &&
               v.x <= hi.x + margin && v.y <= hi.y + margin && v.z <= hi.z + margin;
    }
};

// The file's brush faces (its lines that start with a point) and the box of
// their points at the default scale: the map's box, since the generator's
// points are the brushes' corners.
int ReadFaceLines(const std::string& path, Bounds& box) {
    std::ifstream in(path);
    std::string line;
    int faces = 0;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '(') continue;
        faces++;
        float3 p[3];
        if (std::sscanf(line.c_str() + i, "( %f %f %f ) ( %f %f %f ) ( %f %f %f )", &p[0].x,
                        &p[0].y, &p[0].z, &p[1].x, &p[1].y, &p[1].z, &p[2].x, &p[2].y,
                        &p[2].z) == 9)
            for (const float3& v : p)
                box.Add(v * MAP_DEFAULT_SCALE);
    }
    return faces;
}

// What the level's boundary polygons hold: their box, how many reach out of
// the map's box or have corners that are not finite (left out of the box),
// and the floors (facing up) in the tree's order.
struct Survey {
    Bounds box;
    int outside = 0, notfinite = 0;
    std::vector<const BrepFace*> floors;
};

void SurveyTree(const BSPNode* n, const Bounds& mapbox, Survey& s) {
    if (!n) return;
    for (int i = 0; i < n->brep.Num(); i++) {
        const BrepFace* f = n->brep[i];
        bool finite = true, inside = true;
        for (int k = 0; k < f->vertex.num; k++) {
            const float3& v = f->vertex[k];
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
            inside = inside && mapbox.Holds(v, 0.01f);
        }
        s.notfinite += !finite;
        s.outside += finite && !inside;
        if (!finite) continue;
        for (int k = 0; k < f->vertex.num; k++)
            s.box.Add(f->vertex[k]);
        if (f->normal.z > 0.7f && f->vertex.num >= 3) s.floors.push_back(f);
    }
    SurveyTree(n->under, mapbox, s);
    SurveyTree(n->over, mapbox, s);
}

// W3's segments with their starts drawn in box instead of the room.
std::vector<Segment> BoxSegments(const Bounds& box, int count) {
    std::mt19937_64 rng(12345);
    auto u = [&rng]() { return (double)(rng() >> 11) * (1.0 / 9007199254740992.0); };
    std::vector<Segment> out;
    out.reserve(count);
    float3 size = box.hi - box.lo;
    while ((int)out.size() < count) {
        double x = box.lo.x + size.x * u(), y = box.lo.y + size.y * u(),
               z = box.lo.z + size.z * u(), dz = 2 * u() - 1, angle = 2 * 3.141592653589793 * u();
        double r = std::sqrt(1 - dz * dz);
        out.push_back(
            {float3((float)x, (float)y, (float)z),
             float3((float)(r * std::cos(angle)), (float)(r * std::sin(angle)), (float)dz)});
    }
    return out;
}

void Queries(const std::string& name, const std::vector<Segment>& segments, float length) {
    QueryFigures f = TimeQueries(area.bsp, segments, length);
    const char* n = name.c_str();
    std::printf("W4 engine map=%s scene=%s len=%g segments_per_s %.0f\n", n, n, length,
                f.segmentsPerSecond);
    std::printf("W4 engine map=%s scene=%s len=%g hit_fraction %.6f\n", n, n, length,
                (double)f.hits / segments.size());
    std::printf("W4 engine map=%s scene=%s len=%g mean_hit_t %.6f\n", n, n, length,
                f.hits ? f.tsum / f.hits : 0.0);
    // Most of a map's box is solid: a start there hits where it is.
    std::printf("# map=%s len=%g starts in solid %.6f\n", n, length,
                (double)f.atstart / segments.size());
}

// Carve k = 1..100 at a point of a floor polygon, both picked by the same
// low-discrepancy sequences as W2's carves, at W2's sizes.
void Carves(const std::string& name, const std::vector<const BrepFace*>& floors) {
    const double a1 = 0.7548776662466927, a2 = 0.5698402909980532, phi = 0.6180339887498949;
    std::vector<float3> points;
    for (int j = 0; j < 100 && !floors.empty(); j++) {
        const BrepFace* f = floors[(size_t)(Frac(0.5 + a1 * j) * floors.size())];
        float3 centre;
        for (int k = 0; k < f->vertex.num; k++)
            centre = centre + f->vertex[k];
        centre = centre * (1.0f / f->vertex.num);
        float3 corner = f->vertex[j % f->vertex.num];
        points.push_back(centre + (corner - centre) * (float)(0.8 * Frac(0.5 + a2 * j)));
    }
    MakeCutterShapes();
    double sum = 0, worst = 0;
    int refused = 0;
    for (size_t j = 0; j < points.size(); j++) {
        std::string size = std::to_string(0.5 + 1.5 * Frac(0.5 + phi * j));
        seepoint = points[j];
        Clock::time_point start = Clock::now();
        refused += std::string(BoolOp(size.c_str())) != "OK";
        double ms = 1000 * Seconds(start);
        sum += ms;
        worst = std::max(worst, ms);
    }
    std::printf("W4 engine map=%s carve_ms_mean %.3f\n", name.c_str(),
                points.empty() ? 0.0 : sum / points.size());
    std::printf("W4 engine map=%s carve_ms_max %.3f\n", name.c_str(), worst);
    std::printf("W4 engine map=%s nodes_after_carves %d\n", name.c_str(), CountNodes(area.bsp));
    if (refused) std::printf("# map=%s carves refused %d\n", name.c_str(), refused);
}

// Leaves and the sum and largest of their depths, the root at depth 0.
void LeafDepths(const BSPNode* node, int depth, long* leaves, long* sum, int* most) {
    if (!node) return;
    if (node->isleaf) {
        (*leaves)++;
        *sum += depth;
        *most = std::max(*most, depth);
        return;
    }
    LeafDepths(node->under, depth + 1, leaves, sum, most);
    LeafDepths(node->over, depth + 1, leaves, sum, most);
}

// The first number after "OK: " in the loader's answer: the brushes.
int AnswerBrushes(const std::string& answer) {
    return answer.compare(0, 4, "OK: ") == 0 ? std::atoi(answer.c_str() + 4) : -1;
}

int MeasureMap(const std::string& path) {
    std::string name = MapName(path);
    std::vector<double> ms;
    std::string answer;
    for (int run = 0; run < 5; run++) {
        // What is timed is the making of a level, not the freeing of the
        // one before.
        area.Clear();
        Clock::time_point start = Clock::now();
        answer = MapLoad(path.c_str(), 0);
        ms.push_back(1000 * Seconds(start));
    }
    std::sort(ms.begin(), ms.end());
    double peak = PeakRssMiB();
    std::printf("# map=%s answer: %s\n", name.c_str(), answer.c_str());
    if (!area.bsp || AnswerBrushes(answer) < 0) {
        std::printf("# map=%s did not load\n", name.c_str());
        return 1;
    }
    const char* n = name.c_str();
    std::printf("W4 engine map=%s load_ms %.1f\n", n, ms[2]);
    std::printf("W4 engine map=%s brushes %d\n", n, AnswerBrushes(answer));
    Bounds mapbox;
    std::printf("W4 engine map=%s faces %d\n", n, ReadFaceLines(path, mapbox));
    std::printf("W4 engine map=%s nodes %d\n", n, CountNodes(area.bsp));
    std::printf("W4 engine map=%s polygons %d\n", n, CountPolygons(area.bsp));
    std::printf("W4 engine map=%s leak %d\n", n, answer.find("no leak") == std::string::npos);
    std::printf("W4 engine map=%s peak_rss_MiB %.1f\n", n, peak);
    long leaves = 0, depths = 0;
    int deepest = 0;
    LeafDepths(area.bsp, 0, &leaves, &depths, &deepest);
    std::printf("# map=%s leaf depth mean %.1f max %d over %ld leaves\n", n,
                leaves ? (double)depths / leaves : 0.0, deepest, leaves);
    std::fflush(stdout);
    Survey survey;
    SurveyTree(area.bsp, mapbox, survey);
    const Bounds& box = survey.box;
    std::printf("# map=%s box (%g %g %g) (%g %g %g); the polygons' (%g %g %g) (%g %g %g)\n", n,
                mapbox.lo.x, mapbox.lo.y, mapbox.lo.z, mapbox.hi.x, mapbox.hi.y, mapbox.hi.z,
                box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
    std::printf("# map=%s %zu floor polygons; polygons out of the map's box %d, with corners "
                "that are not finite %d\n",
                n, survey.floors.size(), survey.outside, survey.notfinite);
    Queries(name, BoxSegments(mapbox, 1000000), 100);
    std::fflush(stdout);
    Carves(name, survey.floors);
    std::fflush(stdout);
    area.Clear();
    return 0;
}

// ----------------------------------------------------------------- frames

const int kShortRun = 20, kLongRun = 620;

// Seconds of a windowed tesselcsg run of the given frames, the demo's own
// configuration first (the hall), then the lines; their answers in answers.
double RunSeconds(const std::string& dir, int frames, const std::vector<std::string>& lines,
                  std::vector<std::string>& answers) {
    std::vector<std::string> args = {"--width", "1024",     "--height",
                                     "768",     "--frames", std::to_string(frames)};
    for (const std::string& l : lines) {
        args.push_back("--exec");
        args.push_back(l);
    }
    Clock::time_point start = Clock::now();
    ProgramRun run = RunProgram(TESSELCSG_BIN, args, dir);
    double seconds = Seconds(start);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "tesselcsg failed (%d): %s\n", run.exitCode, run.err.c_str());
        return -1;
    }
    answers = run.Lines();
    return seconds;
}

// Frames per second from the difference of a short and a long run, so that
// start-up and loading drop out.
double FramesPerSecond(const std::string& dir, const std::vector<std::string>& lines,
                       std::vector<std::string>& answers) {
    double a = RunSeconds(dir, kShortRun, lines, answers),
           b = RunSeconds(dir, kLongRun, lines, answers);
    return a >= 0 && b > a ? (kLongRun - kShortRun) / (b - a) : -1;
}

void MeasureFrames(const std::string& mapPath) {
    PrivateDisplay display;
    if (!display.Ok()) {
        std::printf("# frames: Xvfb could not be started\n");
        return;
    }
    PrepareWindowedEnvironment();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::string dir = FreshDirectory("bench-maploading");
    // The demo as it ships (its configuration loads the hall), and the map.
    std::string data = std::string(TESSEL_SOURCE_DIR) + "/data/";
    std::string copy = "cp '" + mapPath + "' '" + dir + "/'";
    for (const char* f :
         {"TesselCSG.cfg", "hall.area", "playerhull", "crate", "help.txt", "textures"})
        copy += " && cp -r '" + data + f + "' '" + dir + "/'";
    if (std::system(copy.c_str()) != 0) return;
    LinkSounds(dir);
    std::string map = MapName(mapPath);
    std::printf("# frames of tesselcsg at 1024x768 (its configuration: bsprender 1, a crate), "
                "%d frames after %d, Mesa software renderer; the better of two tries\n",
                kLongRun - kShortRun, kShortRun);
    std::fflush(stdout);
    double hall = 0, loaded = 0;
    std::vector<std::string> none, answers;
    for (int attempt = 0; attempt < 2; attempt++) {
        hall = std::max(hall, FramesPerSecond(dir, {}, none));
        loaded = std::max(loaded, FramesPerSecond(dir, {"MapLoad " + map + ".map"}, answers));
    }
    if (!answers.empty()) std::printf("# MapLoad %s.map: %s\n", map.c_str(), answers[0].c_str());
    std::printf("W4 engine map=hall fps_1024x768 %.1f\n", hall);
    std::printf("W4 engine map=%s fps_1024x768 %.1f\n", map.c_str(), loaded);
    std::printf("W4 engine map=%s fps_vs_hall %.3f\n", map.c_str(), hall > 0 ? loaded / hall : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    PrintBenchHeader("W4 map loading: MapLoad of generated brush maps, median of 5; queries, "
                     "carves and frames on the loaded level");
    std::vector<std::string> maps(argv + 1, argv + argc);
    if (maps.empty()) {
        for (const char* level : {"bench1k", "bench3k"}) {
            std::string cmd = std::string("python3 '") + TESSEL_SOURCE_DIR +
                              "/tools/make_map.py' " + level + " " + level + ".map >/dev/null";
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "bench_maploading: %s failed\n", cmd.c_str());
                return 1;
            }
            maps.push_back(std::string(level) + ".map");
        }
    }
    int failed = 0;
    for (const std::string& path : maps) {
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int code = MeasureMap(path);
            std::fflush(stdout);
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    if (argc == 1) MeasureFrames(maps.front());
    return failed ? 1 : 0;
}
