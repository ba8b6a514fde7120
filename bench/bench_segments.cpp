// Segment query workload: a million segments from random points in the room
// of the carving scene, before and after its 200 carves, at lengths 100 and
// 2. Prints one line per figure: "W3 engine scene=<s> len=<l> <key> <value>".
#include "bench/bench_report.h"
#include "bench/segment_queries.h"
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "bsp/convex.h"
#include "bsp/cutters.h"
#include "tests/scenes/carving_scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace carving;

static void Queries(const char* scene, BSPNode* tree, const std::vector<Segment>& segments,
                    float length) {
    QueryFigures f = TimeQueries(tree, segments, length);
    std::printf("W3 engine scene=%s len=%g segments_per_s %.0f\n", scene, length,
                f.segmentsPerSecond);
    std::printf("W3 engine scene=%s len=%g hit_fraction %.6f\n", scene, length,
                (double)f.hits / segments.size());
    std::printf("W3 engine scene=%s len=%g mean_hit_t %.6f\n", scene, length,
                f.hits ? f.tsum / f.hits : 0.0);
    // A start rounded onto a wall's plane lies in solid (a point on a plane
    // is under it) and hits where it starts; a ray tracer sees the room side.
    if (f.atstart)
        std::printf("# scene=%s len=%g hits_at_start %d (a start on a wall's plane)\n", scene,
                    length, f.atstart);
}

// What an exact walk could leave out of the tree: nodes heading subtrees
// whose leaves are all of one kind (a part meets nothing there, or hits
// where it enters), and nodes whose cell lies on one side of their plane.
struct TreeShape {
    int nodes = 0, singlekind = 0, onesided = 0;
};

// Leaf kinds below node: 1 empty, 2 solid, 3 both.
static int LeafKinds(const BSPNode* node, TreeShape& shape) {
    if (node->isleaf) return node->isleaf == UNDER ? 2 : 1;
    shape.nodes++;
    if (node->cell && node->cell->vertices.num) {
        int side = ConvexTest(node->cell, Plane(node->normal, node->dist));
        shape.onesided += side != SPLIT;
    }
    int kinds = LeafKinds(node->under, shape) | LeafKinds(node->over, shape);
    shape.singlekind += kinds != 3;
    return kinds;
}

static void PrintTreeShape(const char* scene, const BSPNode* tree) {
    TreeShape shape;
    LeafKinds(tree, shape);
    std::printf("# scene=%s nodes %d single_kind_subtree_nodes %d one_sided_cells %d\n", scene,
                shape.nodes, shape.singlekind, shape.onesided);
}

int main() {
    PrintBenchHeader("W3 segment queries: 1,000,000 segments from the room, HitCheck");
    std::vector<Segment> segments = RoomSegments(1000000);
    area.Clear();
    area.bsp = BuildLevel();
    PrintTreeShape("hand", area.bsp);
    Queries("hand", area.bsp, segments, 100);
    Queries("hand", area.bsp, segments, 2);
    MakeCutterShapes();
    for (int k = 1; k <= 200; k++)
        MakeCarve(k);
    PrintTreeShape("level200", area.bsp);
    Queries("level200", area.bsp, segments, 100);
    Queries("level200", area.bsp, segments, 2);
    area.Clear();
    return 0;
}
