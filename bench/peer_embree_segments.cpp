// The segment query workload run by Embree as a peer: the same two scenes
// (the carving level before and after its 200 carves) and the same
// segments, one ray at a time on one thread, against the fewest triangles
// that describe each scene: the uncarved level as its room's and pillars'
// sides (44 triangles), the carved one as the boundary polygons of each
// plane merged and cut into few triangles (bench/coplanar_mesh.h), as a
// mesh library gives that surface. Each scene is built at every build
// quality with and without the compact and robust flags; the fastest build
// gives the figures. Prints "W3 embree scene=<s> len=<l> <key> <value>",
// with segments_per_s from rtcIntersect1 (the nearest hit, as HitCheck
// gives it) and occluded_segments_per_s from rtcOccluded1.
#include "bench/bench_report.h"
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bench/coplanar_mesh.h"
#include "bsp/cutters.h"
#include "geometry/brepface.h"
#include "tests/scenes/carving_scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace carving;

typedef TriangleMesh Mesh;

// A list of polygons as a fan of triangles each.
static void AddPolygons(const List<BrepFace*>& polygons, Mesh* mesh) {
    for (int i = 0; i < polygons.num; i++) {
        const BrepFace* f = polygons[i];
        unsigned base = (unsigned)(mesh->vertices.size() / 3);
        for (int j = 0; j < f->vertex.num; j++) {
            mesh->vertices.push_back(f->vertex[j].x);
            mesh->vertices.push_back(f->vertex[j].y);
            mesh->vertices.push_back(f->vertex[j].z);
        }
        for (int j = 2; j < f->vertex.num; j++) {
            mesh->triangles.push_back(base);
            mesh->triangles.push_back(base + j - 1);
            mesh->triangles.push_back(base + j);
        }
    }
}

// The uncarved level as it is built, before any tree: the room's sides and
// the pillars' four walls (their ends lie in the floor and the ceiling).
static Mesh ShellMesh() {
    Mesh mesh;
    List<BrepFace*> faces;
    BoxSides(faces, {float3(-10, -10, 0), float3(10, 10, 5)}, 1, true);
    for (const float3& c : kPillars) {
        List<BrepFace*> sides;
        BoxSides(sides, {c + float3(-0.5f, -0.5f, 0), c + float3(0.5f, 0.5f, 5)}, 1, false);
        for (int i = 0; i < sides.num; i++) {
            if (sides[i]->normal.z != 0)
                delete sides[i];
            else
                faces.Add(sides[i]);
        }
        sides.num = 0;
    }
    AddPolygons(faces, &mesh);
    FreeFaces(faces);
    return mesh;
}

// How Embree builds the scene's tree: a build quality and scene flags.
struct Build {
    const char* name;
    RTCBuildQuality quality;
    RTCSceneFlags flags;
};

static const Build kBuilds[] = {
    {"low", RTC_BUILD_QUALITY_LOW, RTC_SCENE_FLAG_NONE},
    {"low_compact", RTC_BUILD_QUALITY_LOW, RTC_SCENE_FLAG_COMPACT},
    {"low_robust", RTC_BUILD_QUALITY_LOW, RTC_SCENE_FLAG_ROBUST},
    {"medium", RTC_BUILD_QUALITY_MEDIUM, RTC_SCENE_FLAG_NONE},
    {"medium_compact", RTC_BUILD_QUALITY_MEDIUM, RTC_SCENE_FLAG_COMPACT},
    {"medium_robust", RTC_BUILD_QUALITY_MEDIUM, RTC_SCENE_FLAG_ROBUST},
    {"high", RTC_BUILD_QUALITY_HIGH, RTC_SCENE_FLAG_NONE},
    {"high_compact", RTC_BUILD_QUALITY_HIGH, RTC_SCENE_FLAG_COMPACT},
    {"high_robust", RTC_BUILD_QUALITY_HIGH, RTC_SCENE_FLAG_ROBUST},
};

static RTCScene MakeScene(RTCDevice device, const Mesh& mesh, const Build& build) {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* v =
        (float*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                        3 * sizeof(float), mesh.vertices.size() / 3);
    std::copy(mesh.vertices.begin(), mesh.vertices.end(), v);
    unsigned* t =
        (unsigned*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                           3 * sizeof(unsigned), mesh.triangles.size() / 3);
    std::copy(mesh.triangles.begin(), mesh.triangles.end(), t);
    rtcSetGeometryBuildQuality(geometry, build.quality);
    rtcCommitGeometry(geometry);
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, build.quality);
    rtcSetSceneFlags(scene, build.flags);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

static RTCRay Ray(const Segment& s, float length) {
    RTCRay r;
    r.org_x = s.origin.x;
    r.org_y = s.origin.y;
    r.org_z = s.origin.z;
    r.tnear = 0;
    r.dir_x = s.direction.x;
    r.dir_y = s.direction.y;
    r.dir_z = s.direction.z;
    r.time = 0;
    r.tfar = length;
    r.mask = 0xffffffffu;
    r.id = 0;
    r.flags = 0;
    return r;
}

static double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

struct Figures {
    double nearest = 0, occluded = 0, tsum = 0;
    int hits = 0, blocked = 0;
};

// The median rate of the passes over all segments; occluded queries too
// when asked.
static Figures Queries(RTCScene scene, const std::vector<Segment>& segments, float length,
                       int passes, bool occlusion) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::vector<double> nearest, occluded;
    Figures f;
    for (int pass = 0; pass < passes; pass++) {
        f.hits = 0;
        f.tsum = 0;
        auto start = std::chrono::steady_clock::now();
        for (const Segment& s : segments) {
            RTCRayHit rh;
            rh.ray = Ray(s, length);
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &context, &rh);
            if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
                f.hits++;
                f.tsum += rh.ray.tfar * magnitude(s.direction);
            }
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        nearest.push_back(segments.size() / seconds);
        if (!occlusion) continue;
        f.blocked = 0;
        start = std::chrono::steady_clock::now();
        for (const Segment& s : segments) {
            RTCRay r = Ray(s, length);
            rtcOccluded1(scene, &context, &r);
            if (r.tfar < 0) f.blocked++;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        occluded.push_back(segments.size() / seconds);
    }
    f.nearest = Median(nearest);
    if (occlusion) f.occluded = Median(occluded);
    return f;
}

static void Print(const char* name, float length, const Figures& f, size_t count) {
    std::printf("W3 embree scene=%s len=%g segments_per_s %.0f\n", name, length, f.nearest);
    std::printf("W3 embree scene=%s len=%g occluded_segments_per_s %.0f\n", name, length,
                f.occluded);
    std::printf("W3 embree scene=%s len=%g hit_fraction %.6f\n", name, length,
                (double)f.hits / count);
    std::printf("W3 embree scene=%s len=%g occluded_fraction %.6f\n", name, length,
                (double)f.blocked / count);
    std::printf("W3 embree scene=%s len=%g mean_hit_t %.6f\n", name, length,
                f.hits ? f.tsum / f.hits : 0.0);
}

// Every build tried on three passes of both lengths; the fastest (by the
// sum of the two rates' logarithms) is measured as the workload says.
static void Scene(RTCDevice device, const char* name, const Mesh& mesh,
                  const std::vector<Segment>& segments) {
    std::printf("W3 embree scene=%s triangles %zu\n", name, mesh.triangles.size() / 3);
    const Build* best = nullptr;
    double bestscore = 0;
    for (const Build& build : kBuilds) {
        RTCScene scene = MakeScene(device, mesh, build);
        const double r100 = Queries(scene, segments, 100, 3, false).nearest;
        const double r2 = Queries(scene, segments, 2, 3, false).nearest;
        rtcReleaseScene(scene);
        std::printf("# scene=%s build=%s len=100 segments_per_s %.0f len=2 segments_per_s %.0f\n",
                    name, build.name, r100, r2);
        const double score = std::log(r100) + std::log(r2);
        if (!best || score > bestscore) best = &build, bestscore = score;
    }
    std::printf("# scene=%s fastest build %s\n", name, best->name);
    RTCScene scene = MakeScene(device, mesh, *best);
    for (float length : {100.0f, 2.0f})
        Print(name, length, Queries(scene, segments, length, 5, true), segments.size());
    rtcReleaseScene(scene);
}

int main() {
    PrintBenchHeader("W3 segment queries, Embree peer: each scene's fewest triangles, its fastest "
                     "build, rtcIntersect1 and rtcOccluded1, one thread");
    RTCDevice device = rtcNewDevice("threads=1");
    std::vector<Segment> segments = RoomSegments(1000000);
    Scene(device, "hand", ShellMesh(), segments);
    area.Clear();
    area.bsp = BuildLevel();
    MakeCutterShapes();
    for (int k = 1; k <= 200; k++)
        MakeCarve(k);
    Scene(device, "level200", CoplanarMesh(area.bsp), segments);
    area.Clear();
    rtcReleaseDevice(device);
    return 0;
}
