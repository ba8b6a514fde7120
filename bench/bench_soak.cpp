// Carving soak: thousands of boolop carves on the shipped levels, ten a
// frame, each followed by a frame: the world as the program runs it
// (picking, the player, the physics step with a few boxes, the camera
// holder: the camera's and the bodies' hit queries) and the drawing data of
// the level as tesselcsg draws it (bsprender 1: the tree's drawn copy),
// without the GL calls. Prints one line per figure: "W5 engine
// scene=<name> <key> <value>"; comments give the world's share alone.
#include "bench/bench_report.h"
#include "bsp/area.h"
#include "bsp/areasave.h"
#include "bsp/bsp.h"
#include "bsp/bsprender.h"
#include "bsp/convex.h"
#include "bsp/cutters.h"
#include "bsp/drawncopy.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"
#include "platform/zrclock.h"
#include "tests/scenes/carving_scene.h"
#include "world/worldshutdown.h"
#include "world/zrcamera.h"
#include "world/zrcamholder.h"
#include "world/zrobjcontrol.h"
#include "world/zrobject.h"
#include "world/zrpick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Soak {
    const char* name;
    const char* file;
    float3 lo, hi; // the box on whose sides the carves land
    int carves;
    float size; // 0: the size rule of the carving workload
};

const Soak kSoaks[] = {
    {"hall", "/data/hall.area", float3(-16, -12, 0), float3(16, 12, 8), 10000, 0},
    {"room", "/data/room.area", float3(-8, -6, 0), float3(8, 6, 6), 3000, 0.8f},
};

const int kCarvesPerFrame = 10;
const int kBoxes = 8;

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

// Carve k: on a side of the box, spread over it by the carving workload's
// sequences.
float3 CarvePoint(const Soak& s, int k) {
    const double a1 = 0.7548776662466927, a2 = 0.5698402909980532;
    const float u = (float)carving::Frac(0.5 + a1 * k), v = (float)carving::Frac(0.5 + a2 * k);
    const int side = k % 6, axis = side / 2;
    float3 p;
    p[(axis + 1) % 3] = s.lo[(axis + 1) % 3] + (s.hi[(axis + 1) % 3] - s.lo[(axis + 1) % 3]) * u;
    p[(axis + 2) % 3] = s.lo[(axis + 2) % 3] + (s.hi[(axis + 2) % 3] - s.lo[(axis + 2) % 3]) * v;
    p[axis] = side % 2 ? s.hi[axis] : s.lo[axis];
    return p;
}

float CarveSize(const Soak& s, int k) {
    const double phi = 0.6180339887498949;
    return s.size > 0 ? s.size : (float)(0.5 + 1.5 * carving::Frac(0.5 + phi * (k - 1)));
}

// The player (made by the first PlayerMove), the camera with its holder and
// a few boxes dropped near the middle of the floor.
void StartWorld() {
    maincamera = new Camera("camera");
    CamHolderCreate();
    player = nullptr;
    for (int i = 0; i < kBoxes; i++) {
        Polyhedron* shape = BoxPolyhedron(float3(-0.5f, -0.3f, -0.1f), float3(0.5f, 0.3f, 0.1f));
        KeepShape(shape);
        RigidBody* b = new RigidBody("box", shape);
        b->position = float3(-3.0f + 1.5f * (float)(i % 4), 2.0f + 2.0f * (float)(i / 4), 0.5f);
        b->orientation = YawPitchRoll(23.0f * (float)i, 0, 0);
        UpdateWorldGeometry(b);
    }
    FixDeltaT = 0.02f;
    DeltaT = 0.02f;
    GlobalTime = 0;
    bsprender = 1; // as the program's configuration sets it
}

void EndWorld() {
    FreeWorldBodies();
    delete maincamera;
    maincamera = nullptr;
    area.Clear();
}

// The world's share of a frame; the player stands and turns slowly.
void WorldFrame() {
    Camera* cam = maincamera;
    float3 start = cam->position;
    DragUpdate(0, start, start - cam->orientation.ZAxis() * 100.0f);
    moveturn = 0.5f;
    PlayerMove();
    PhysicsStep();
    PlayerCollide();
    CamHolderUpdate();
    GlobalTime += DeltaT;
}

// A frame, and the time of its world share in *world.
void Frame(double* world = nullptr) {
    auto start = std::chrono::steady_clock::now();
    WorldFrame();
    if (world) *world = Ms(start);
    UpdateLevelDrawData();
}

int MostPolygonsInALeaf(const BSPNode* n) {
    if (!n) return 0;
    return std::max(n->brep.Num(),
                    std::max(MostPolygonsInALeaf(n->under), MostPolygonsInALeaf(n->over)));
}

// What the level's tree holds, by kind: the structs and the arrays of
// their lists as the block pools size them (capacity, rounded to 8); the
// arrays' share in use beside it.
struct TreeBytes {
    size_t nodes = 0, nodebytes = 0, breparrays = 0, brepused = 0;
    size_t cells = 0, cellbytes = 0, cellarrays = 0, cellused = 0;
    size_t polys = 0, polybytes = 0, polyarrays = 0, polyused = 0;
};

template <class T> size_t ArrayBytes(const List<T>& l) {
    return zrpool::Rounded(sizeof(T) * (size_t)l.array_size);
}

void CountTreeBytes(const BSPNode* n, TreeBytes& t) {
    if (!n) return;
    t.nodes++;
    t.nodebytes += sizeof(BSPNode);
    t.breparrays += zrpool::Rounded(n->brep.BlockBytes());
    t.brepused += sizeof(BrepFace*) * (size_t)n->brep.Num();
    if (const Convex* c = n->cell) {
        t.cells++;
        t.cellbytes += sizeof(Convex);
        // The cell's tables share one block.
        const size_t used = sizeof(float3) * (size_t)c->vertices.num +
                            sizeof(HalfEdge) * (size_t)c->Edges().num +
                            sizeof(Plane) * (size_t)c->Planes().num;
        t.cellarrays += zrpool::Rounded(used);
        t.cellused += used;
    }
    for (int i = 0; i < n->brep.Num(); i++) {
        const BrepFace* f = n->brep[i];
        t.polys++;
        t.polybytes += sizeof(BrepFace);
        t.polyarrays += ArrayBytes(f->vertex);
        t.polyused += sizeof(float3) * (size_t)f->vertex.num;
    }
    CountTreeBytes(n->under, t);
    CountTreeBytes(n->over, t);
}

void PrintTreeBytes(const char* scene) {
    TreeBytes t;
    CountTreeBytes(area.bsp, t);
    const double mb = 1e-6;
    std::printf("# scene=%s tree MB: nodes %zu x %zu = %.2f, their polygon lists %.2f (in use "
                "%.2f); cells %zu: %.2f + arrays %.2f (in use %.2f); polygons %zu: %.2f + "
                "corners %.2f (in use %.2f)\n",
                scene, t.nodes, sizeof(BSPNode), t.nodebytes * mb, t.breparrays * mb,
                t.brepused * mb, t.cells, t.cellbytes * mb, t.cellarrays * mb, t.cellused * mb,
                t.polys, t.polybytes * mb, t.polyarrays * mb, t.polyused * mb);
    // The pools' slabs by block size, and the part of them on the free lists.
    std::printf("# scene=%s pool MB (block size: slabs/free):", scene);
    for (size_t i = 1; i < sizeof(zrpool::pools) / sizeof(zrpool::pools[0]); i++) {
        const zrpool::Pool& p = zrpool::pools[i];
        if (!p.slabs) continue;
        size_t free = 0;
        for (const zrpool::FreeBlock* b = p.free; b; b = b->next)
            free++;
        std::printf(" %zu: %.2f/%.2f", i * zrpool::POOL_STEP,
                    p.slabs * zrpool::POOL_SLAB_BYTES * mb, free * i * zrpool::POOL_STEP * mb);
    }
    std::printf("\n");
}

// A hash of the level as saved (planes, leaf kinds, polygons) and of its
// cells, which the file leaves out: equal when a change to how the tree is
// kept leaves the level the same.
unsigned long long Fnv(unsigned long long h, const void* data, size_t bytes) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; i++)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

unsigned long long HashCells(const BSPNode* n, unsigned long long h) {
    for (; n; n = n->over) {
        if (const Convex* c = n->cell) {
            h = Fnv(h, c->vertices.element, sizeof(float3) * (size_t)c->vertices.num);
            // Field by field, each index as a 16-bit number: the hash stays
            // that of the cells whatever the half-edge's layout.
            for (int i = 0; i < c->Edges().num; i++) {
                const HalfEdge& e = c->Edges()[i];
                const unsigned short fields[3] = {e.adj, e.v, e.p};
                const unsigned char bytes[4] = {(unsigned char)(fields[0] & 255),
                                                (unsigned char)(fields[0] >> 8),
                                                (unsigned char)fields[1], (unsigned char)fields[2]};
                h = Fnv(h, bytes, sizeof(bytes));
            }
            h = Fnv(h, c->Planes().element, sizeof(Plane) * (size_t)c->Planes().num);
        }
        h = HashCells(n->under, h);
    }
    return h;
}

void PrintLevelHash(const char* scene) {
    const std::string file = std::string("soak_") + scene + ".area";
    const char* saved = SaveArea(file.c_str());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned long long start = 14695981039346656037ull;
    std::printf("# scene=%s saved %s, %zu bytes, hash %016llx; cells hash %016llx\n", scene, saved,
                bytes.size(), Fnv(start, bytes.data(), bytes.size()), HashCells(area.bsp, start));
}

double Mean(const std::vector<double>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += v[i];
    return to > from ? sum / (double)(to - from) : 0;
}

void Run(Soak s) {
    std::string file = std::string(TESSEL_SOURCE_DIR) + s.file;
    if (std::strcmp(AreaLoad(file.c_str()), "OK") != 0) {
        std::printf("# %s did not load\n", file.c_str());
        return;
    }
    StartWorld();
    // The boxes come to rest before the carving starts.
    for (int f = 0; f < 100; f++)
        Frame();
    std::vector<double> carve, frame, world, idle, framecarves;
    for (int k = 1; k <= s.carves; k++) {
        seepoint = CarvePoint(s, k);
        const std::string size = std::to_string(CarveSize(s, k));
        auto start = std::chrono::steady_clock::now();
        BoolOp(size.c_str());
        carve.push_back(Ms(start));
        if (k % kCarvesPerFrame && k != s.carves) continue;
        start = std::chrono::steady_clock::now();
        double worldms = 0;
        Frame(&worldms);
        frame.push_back(Ms(start));
        world.push_back(worldms);
        framecarves.push_back(Mean(carve, carve.size() - kCarvesPerFrame, carve.size()) *
                              kCarvesPerFrame);
        // Now and then a frame with no carve before it, for comparison.
        if (k % 100 == 0) {
            start = std::chrono::steady_clock::now();
            Frame();
            idle.push_back(Ms(start));
        }
    }
    const size_t n = carve.size();
    std::printf("W5 engine scene=%s carve_ms_1-100_mean %.4f\n", s.name, Mean(carve, 0, 100));
    std::printf("W5 engine scene=%s carve_ms_last100_mean %.4f\n", s.name, Mean(carve, n - 100, n));
    std::printf("W5 engine scene=%s carve_ms_max %.4f\n", s.name,
                *std::max_element(carve.begin(), carve.end()));
    std::printf("W5 engine scene=%s frame_ms_after_carve_max %.4f\n", s.name,
                *std::max_element(frame.begin(), frame.end()));
    std::printf("W5 engine scene=%s frame_ms_after_carve_mean %.4f\n", s.name,
                Mean(frame, 0, frame.size()));
    std::printf("W5 engine scene=%s nodes_at_end %d\n", s.name, carving::CountNodes(area.bsp));
    std::printf("W5 engine scene=%s polys_at_end %d\n", s.name, carving::CountPolygons(area.bsp));
    std::printf("W5 engine scene=%s max_polys_in_a_leaf %d\n", s.name,
                MostPolygonsInALeaf(area.bsp));
    std::printf("W5 engine scene=%s peak_rss_MiB %.1f\n", s.name, PeakRssMiB());
    PrintTreeBytes(s.name);
    PrintLevelHash(s.name);
    std::printf("# scene=%s drawn copy at the end: %.1f MB in %zu nodes, %zu polygons' places, "
                "%zu corner ids, %zu points\n",
                s.name, DrawnCopyBytes(drawn) / 1e6, drawn.nodes.size(), drawn.faces.items.size(),
                drawn.ids.items.size(), drawn.points.point.size());
    // For the targets: the frames after carves against idle frames and the
    // carves of a frame, over the last thousand carves.
    const size_t last = std::min<size_t>(frame.size(), 100);
    std::printf("# scene=%s idle_frame_ms_mean %.4f idle_frame_ms_last10_mean %.4f "
                "frame_ms_after_carve_last100_mean %.4f carves_of_a_frame_ms_last100_mean %.4f "
                "carves_of_a_frame_ms_mean %.4f\n",
                s.name, Mean(idle, 0, idle.size()),
                Mean(idle, idle.size() - std::min<size_t>(idle.size(), 10), idle.size()),
                Mean(frame, frame.size() - last, frame.size()),
                Mean(framecarves, framecarves.size() - last, framecarves.size()),
                Mean(framecarves, 0, framecarves.size()));
    std::printf("# scene=%s world share: frame_ms_after_carve_max %.4f frame_ms_after_carve_mean "
                "%.4f\n",
                s.name, *std::max_element(world.begin(), world.end()),
                Mean(world, 0, world.size()));
    EndWorld();
}

} // namespace

// Each scene runs in a process of its own, so that its peak memory is its
// own; a scene name as the argument runs that one alone, and a number after
// it carves that many times instead (for a quicker look).
int main(int argc, char** argv) {
    PrintBenchHeader("W5 carving soak: boolop carves ten a frame on hall.area and room.area, "
                     "each frame as the program runs it headless");
    std::fflush(stdout);
    for (const Soak& s : kSoaks) {
        if (argc > 1 && std::strcmp(argv[1], s.name) != 0) continue;
        pid_t child = fork();
        if (child == 0) {
            MakeCutterShapes();
            Soak run = s;
            if (argc > 2) run.carves = std::max(100, std::atoi(argv[2]));
            Run(run);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || status != 0)
            std::printf("# scene=%s did not finish\n", s.name);
    }
    return 0;
}
