// The segment query workload run by Embree as a peer: the same two scenes
// (the carving level before and after its 200 carves), turned into
// triangles from the tree's boundary polygons, and the same segments, one
// ray at a time on one thread. hand_shell is the uncarved level from its
// room and pillar boxes instead, with the fewest triangles. Prints "W3 embree scene=<s> len=<l>
// <key> <value>", with segments_per_s from rtcIntersect1 (the nearest hit, as HitCheck gives it)
// and occluded_segments_per_s from rtcOccluded1.
#include "bench/bench_report.h"
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/cutters.h"
#include "geometry/brepface.h"
#include "tests/scenes/carving_scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace carving;

struct Mesh {
    std::vector<float> vertices; // x, y, z per corner
    std::vector<unsigned> triangles;
};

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
// the pillars' (the fewest triangles the scene can have).
static Mesh ShellMesh() {
    Mesh mesh;
    List<BrepFace*> faces;
    BoxSides(faces, {float3(-10, -10, 0), float3(10, 10, 5)}, 1, true);
    for (const float3& c : kPillars)
        BoxSides(faces, {c + float3(-0.5f, -0.5f, 0), c + float3(0.5f, 0.5f, 5)}, 1, false);
    AddPolygons(faces, &mesh);
    FreeFaces(faces);
    return mesh;
}

// Every boundary polygon of the solid leaves, under side first.
static void CollectPolygons(const BSPNode* node, Mesh* mesh) {
    for (; node; node = node->over) {
        AddPolygons(node->brep, mesh);
        if (node->isleaf) return;
        CollectPolygons(node->under, mesh);
    }
}

static Mesh TreeMesh(const BSPNode* tree) {
    Mesh mesh;
    CollectPolygons(tree, &mesh);
    return mesh;
}

static RTCScene MakeScene(RTCDevice device, const Mesh& mesh, size_t* count) {
    *count = mesh.triangles.size() / 3;
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* v =
        (float*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                        3 * sizeof(float), mesh.vertices.size() / 3);
    std::copy(mesh.vertices.begin(), mesh.vertices.end(), v);
    unsigned* t =
        (unsigned*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                           3 * sizeof(unsigned), mesh.triangles.size() / 3);
    std::copy(mesh.triangles.begin(), mesh.triangles.end(), t);
    rtcCommitGeometry(geometry);
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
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

static void Queries(const char* name, RTCScene scene, const std::vector<Segment>& segments,
                    float length) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::vector<double> nearest, occluded;
    int hits = 0, blocked = 0;
    double tsum = 0;
    for (int pass = 0; pass < 5; pass++) {
        hits = 0;
        tsum = 0;
        auto start = std::chrono::steady_clock::now();
        for (const Segment& s : segments) {
            RTCRayHit rh;
            rh.ray = Ray(s, length);
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &context, &rh);
            if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
                hits++;
                tsum += rh.ray.tfar * magnitude(s.direction);
            }
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        nearest.push_back(segments.size() / seconds);

        blocked = 0;
        start = std::chrono::steady_clock::now();
        for (const Segment& s : segments) {
            RTCRay r = Ray(s, length);
            rtcOccluded1(scene, &context, &r);
            if (r.tfar < 0) blocked++;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        occluded.push_back(segments.size() / seconds);
    }
    std::printf("W3 embree scene=%s len=%g segments_per_s %.0f\n", name, length, Median(nearest));
    std::printf("W3 embree scene=%s len=%g occluded_segments_per_s %.0f\n", name, length,
                Median(occluded));
    std::printf("W3 embree scene=%s len=%g hit_fraction %.6f\n", name, length,
                (double)hits / segments.size());
    std::printf("W3 embree scene=%s len=%g occluded_fraction %.6f\n", name, length,
                (double)blocked / segments.size());
    std::printf("W3 embree scene=%s len=%g mean_hit_t %.6f\n", name, length,
                hits ? tsum / hits : 0.0);
}

static void Scene(RTCDevice device, const char* name, const Mesh& mesh,
                  const std::vector<Segment>& segments) {
    size_t triangles = 0;
    RTCScene scene = MakeScene(device, mesh, &triangles);
    std::printf("W3 embree scene=%s triangles %zu\n", name, triangles);
    Queries(name, scene, segments, 100);
    Queries(name, scene, segments, 2);
    rtcReleaseScene(scene);
}

int main() {
    PrintBenchHeader("W3 segment queries, Embree peer: the tree's boundary polygons as "
                     "triangles, rtcIntersect1 and rtcOccluded1, one thread");
    RTCDevice device = rtcNewDevice("threads=1");
    std::vector<Segment> segments = RoomSegments(1000000);
    area.Clear();
    area.bsp = BuildLevel();
    Scene(device, "hand", TreeMesh(area.bsp), segments);
    Scene(device, "hand_shell", ShellMesh(), segments);
    MakeCutterShapes();
    for (int k = 1; k <= 200; k++)
        MakeCarve(k);
    Scene(device, "level200", TreeMesh(area.bsp), segments);
    area.Clear();
    rtcReleaseDevice(device);
    return 0;
}
