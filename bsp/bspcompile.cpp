// The BSP compiler: chooses partition planes by a cost that weighs face
// counts against the volumes of the two halves of the cell, divides the
// polygon list and recurses. The same list and cell give the same tree on
// every run and in both programs: candidates are tried in a fixed order and
// only a strictly cheaper one replaces the best.
#include "bsp/bsp.h"

#include "bsp/convex.h"
#include "core/zrassert.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cmath>
#include <vector>

unsigned long long bsptreechanges = 0;

BSPNode::BSPNode(const float3& n, float d)
    : normal(n), dist(d), isleaf(0), hitstale(false), drawstale(true), searchmark(0) {
    BSPTreeChanged();
}

BSPNode::~BSPNode() {
    BSPTreeChanged();
    delete under;
    delete over;
    delete cell;
    for (int i = brep.Num() - 1; i >= 0; i--)
        delete brep[i];
}

namespace {

// Face counts of one candidate plane.
struct PlaneCounts {
    int coplanar = 0, under = 0, over = 0, split = 0;
    // The plane really separates polygons: some on each side, or some cut.
    bool Separates() const { return under * over > 0 || split > 0; }
};

// The corners of a polygon list in one array, so that the many candidate
// planes of one node classify the list without chasing pointers. Gives the
// same classes as BrepFaceTest.
class FlatFaces {
  public:
    explicit FlatFaces(const List<BrepFace*>& faces) : start(faces.num + 1) {
        int n = 0;
        for (int i = 0; i < faces.num; i++)
            n += faces[i]->vertex.num;
        corners.reserve(n);
        for (int i = 0; i < faces.num; i++) {
            start[i] = (int)corners.size();
            for (int j = 0; j < faces[i]->vertex.num; j++)
                corners.push_back(faces[i]->vertex[j]);
        }
        start[faces.num] = (int)corners.size();
    }
    int Count() const { return (int)start.size() - 1; }
    int Test(int i, const float3& normal, float dist, float t) const {
        int flag = COPLANAR;
        for (int k = start[i]; k < start[i + 1] && flag != SPLIT; k++)
            flag |= PlaneTest(normal, dist, corners[k], t);
        return flag;
    }

  private:
    std::vector<float3> corners;
    std::vector<int> start;
};

float CostAndCounts(const FlatFaces& faces, const float3& normal, float dist, Convex* cell,
                    PlaneCounts& counts) {
    counts = PlaneCounts();
    const int n = faces.Count();
    for (int i = 0; i < n; i++) {
        switch (faces.Test(i, normal, dist, FUZZYWIDTH)) {
        case COPLANAR:
            counts.coplanar++;
            break;
        case UNDER:
            counts.under++;
            break;
        case OVER:
            counts.over++;
            break;
        default:
            counts.split++;
            break;
        }
    }
    const int C = counts.coplanar, U = counts.under, O = counts.over, S = counts.split;
    if (!cell || cell->vertices.num == 0) return (float)(std::abs(O - U) + S - C);

    Convex* undercell = ConvexCrop(cell, Plane(normal, dist));
    Convex* overcell = ConvexCrop(cell, Plane(-normal, -dist));
    float volumeunder = ConvexVolume(undercell);
    float volumeover = ConvexVolume(overcell);
    delete undercell;
    delete overcell;
#if TESSEL_BSP
    // A crop that turned a cell inside out shows as a negative volume. When
    // the halves do not add up to the whole, the halves' sum is the measure.
    float volumetotal = ConvexVolume(cell);
    if (volumetotal != 0.0f &&
        std::fabs((volumeover + volumeunder - volumetotal) / volumetotal) > 0.01f)
        volumetotal = volumeover + volumeunder;
    if (volumetotal != 0.0f) {
        // clang-format off
        ZR_ASSERT(volumeover/volumetotal>=-0.01);
        ZR_ASSERT(volumeunder/volumetotal>=-0.01);
        // clang-format on
    }
#endif
    double cost = std::pow((double)U + 1.5 * S, 0.9) * volumeunder +
                  std::pow((double)O + 1.5 * S, 0.9) * volumeover;
    return (float)cost;
}

// Sorts faces in place by ascending area, smallest first.
void SortByArea(List<BrepFace*>& faces) {
    struct AreaKey {
        float area;
        BrepFace* face;
    };
    std::vector<AreaKey> keys(faces.num);
    std::vector<AreaKey*> face(faces.num);
    for (int i = 0; i < faces.num; i++) {
        keys[i] = {BrepFaceArea(faces[i]), faces[i]};
        face[i] = &keys[i];
    }
    // Stable, so that equal areas keep a reproducible order.
    std::stable_sort(face.begin(), face.end(),
                     [](const AreaKey* a, const AreaKey* b) { return a->area < b->area; });
    for (int i = 0; i < faces.num; i++)
        faces[i] = face[i]->face;
    // clang-format off
    if (faces.num >= 2) ZR_ASSERT(face[0]->area<=face[1]->area);
    // clang-format on
}

const int MAX_CANDIDATES = 50;   // face planes tried, from the smallest faces
const int AXIS_PLANES_ABOVE = 8; // axis planes are tried for longer lists
#if ZR_CHECKED
const float CHECKED_REACH = 512; // corners the division's checks hold for
#endif

} // namespace

float PlaneCost(List<BrepFace*>& faces, const float3& normal, float dist, Convex* cell) {
    PlaneCounts counts;
    return CostAndCounts(FlatFaces(faces), normal, dist, cell, counts);
}

namespace {

// The partition plane for a sorted, non-empty list: the cheapest face plane
// of the smallest polygons, then, for longer lists, any axis plane through
// one of their corners that is strictly cheaper and really separates.
Plane ChoosePlane(const List<BrepFace*>& faces, Convex* cell) {
    const BrepFace* splitface = nullptr; // the face of the first candidate
    Plane best;
    float bestcost = 0.0f;
    const int candidates = std::min(faces.num, MAX_CANDIDATES);
    const FlatFaces flat(faces);
    PlaneCounts counts;
    for (int i = 0; i < candidates; i++) {
        float cost = CostAndCounts(flat, faces[i]->normal, faces[i]->dist, cell, counts);
        if (!splitface || cost < bestcost) {
            if (!splitface) splitface = faces[i];
            best = Plane(faces[i]->normal, faces[i]->dist);
            bestcost = cost;
        }
    }
    if (faces.num > AXIS_PLANES_ABOVE) {
        static const float3 axes[3] = {float3(1, 0, 0), float3(0, 1, 0), float3(0, 0, 1)};
        for (int i = 0; i < candidates; i++) {
            const BrepFace* f = faces[i];
            for (int j = 0; j < f->vertex.num; j++) {
                const float3 v = f->vertex[j];
                for (int a = 0; a < 3; a++) {
                    float d = -v[a];
                    float cost = CostAndCounts(flat, axes[a], d, cell, counts);
                    if (cost < bestcost && counts.Separates()) {
                        best = Plane(axes[a], d);
                        bestcost = cost;
                    }
                }
            }
        }
    }
    ZR_ASSERT(splitface);
    return best;
}

} // namespace

BSPNode* BSPCompile(List<BrepFace*>& faces, Convex* cell, int kind) {
    if (faces.num == 0) {
        BSPNode* leaf = new BSPNode();
        leaf->isleaf = kind;
        leaf->cell = cell;
        return leaf;
    }
    SortByArea(faces);
    const Plane plane = ChoosePlane(faces, cell);
    BSPNode* node = new BSPNode(plane.normal, plane.dist);
    node->cell = cell;

    // Divide, walking from the last polygon to the first. Split pieces are
    // ours and only guide the choices below this node.
    List<BrepFace*> under, over, pieces;
    int coplanar = 0;
    for (int i = faces.num - 1; i >= 0; i--) {
        BrepFace* p = faces[i];
        switch (BrepFaceTest(p, node->normal, node->dist, FUZZYWIDTH)) {
        case OVER:
            over.Add(p);
            break;
        case UNDER:
            under.Add(p);
            break;
        case COPLANAR:
            coplanar++;
            break; // coplanar polygons end here
        default: {
            BrepFace* ovr = BrepFaceClip(BrepFaceClone(p), -node->normal, -node->dist);
            ZR_ASSERT(ovr);
            BrepFace* und = BrepFaceClip(BrepFaceClone(p), node->normal, node->dist);
            if (ovr) {
                over.Add(ovr);
                pieces.Add(ovr);
            }
            if (und) {
                under.Add(und);
                pieces.Add(und);
            }
            break;
        }
        }
    }
#if ZR_CHECKED
    // The checks' float sums are good to well within FUZZYWIDTH for corners
    // up to CHECKED_REACH units out; beyond, their rounding (and the
    // tolerance of the division, widened with it) outgrows FUZZYWIDTH.
    // clang-format off
    for (int i = 0; i < over.num; i++)
        for (int j = 0; j < over[i]->vertex.num; j++)
            if (MaxAbs(over[i]->Vertex(j)) <= CHECKED_REACH)
                ZR_ASSERT(dot(node->normal,over[i]->Vertex(j))+node->dist >= -FUZZYWIDTH);
    for (int i = 0; i < under.num; i++)
        for (int j = 0; j < under[i]->vertex.num; j++)
            if (MaxAbs(under[i]->Vertex(j)) <= CHECKED_REACH)
                ZR_ASSERT(dot(node->normal,under[i]->Vertex(j))+node->dist <= FUZZYWIDTH);
                // clang-format on
#endif
    // A sound polygon lies in its own plane, so every plane chosen removes
    // or separates something. One whose corners are off its plane (from a
    // bad level file) could come back whole on one side, again and again:
    // the division stops there.
    if (coplanar == 0 && pieces.num == 0 && (under.num == faces.num || over.num == faces.num)) {
        under.num = 0;
        over.num = 0;
    }

    Convex* undercell = cell ? ConvexCrop(cell, Plane(node->normal, node->dist)) : nullptr;
    Convex* overcell = cell ? ConvexCrop(cell, Plane(-node->normal, -node->dist)) : nullptr;
    node->under = BSPCompile(under, undercell, UNDER);
    node->over = BSPCompile(over, overcell, OVER);
    for (int i = pieces.num - 1; i >= 0; i--)
        delete pieces[i];
    return node;
}
