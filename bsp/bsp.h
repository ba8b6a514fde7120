// Solid-leaf BSP trees: the node type, the compiler, cells and boundary
// polygons of a tree, whole-tree transforms and the CSG merges.
//
// Plane of a node: dot(normal, p) + dist = 0; over = empty side, under =
// solid side. A leaf is solid (isleaf == UNDER) or empty (isleaf == OVER).
// Every node may carry its convex cell, the region of space it covers; only
// solid leaves hold boundary polygons (brep), each lying on the wall between
// the leaf's cell and an empty cell and facing out of the solid.
//
// A lean tree keeps cells only on its root and its solid leaves (what the
// hit queries, carves and boundary rebuilds read); the region of any other
// node is its parent's cut by the parent's plane on its side, down from the
// root's cell, and the merges work it out where they need it. A level's tree
// is lean (BSPDropSpareCells after loading, and carves leave what they make
// lean); compiled trees and those given cells by BSPAssignCells have a cell
// on every node.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"

class BrepFace; // geometry/brepface.h
class Convex;   // bsp/convex.h

// Tolerance of the compiler: classifying polygons while choosing and using
// partition planes. One unit in the last place below the float nearest 0.001.
// Clipping polygons and cells uses the narrower PAPERWIDTH.
const float FUZZYWIDTH = 0.0009999999f;

class BSPNode {
  public:
    float3 normal;            // plane normal; zero in leaves
    float dist = 0.0f;        // plane offset
    BSPNode* under = nullptr; // subtree on the under side; null in a leaf
    BSPNode* over = nullptr;  // subtree on the over side; null in a leaf
    Convex* cell = nullptr;   // owned; null until cells are assigned
    SlimList<BrepFace*> brep; // owned boundary polygons (solid leaves only)
    int hitslot = -1;         // its place in the hit queries' copy (bsp/bsphitcopy.cpp)
    // The kind, the two flags and the search mark share a word and the
    // polygons' list is one pointer, keeping the node at 56 bytes: a carved
    // level keeps hundreds of thousands of them.
    // The constructor gives them 0, false, true and 0.
    int isleaf : 3;      // 0 internal, UNDER solid leaf, OVER empty leaf
    bool hitstale : 1;   // a merge changed what lies below (BSPTreeChangedAlong)
    bool drawstale : 1;  // likewise for the drawn copy, or new (bsp/drawncopy.h)
    int searchmark : 27; // last solid-cell search that expanded this leaf (to BSP_SEARCHMARK_MOST)

    BSPNode(const float3& normal = float3(), float dist = 0.0f);
    // Deletes under, then over, then the cell, then brep from the last
    // polygon to the first.
    ~BSPNode();
    BSPNode(const BSPNode&) = delete;
    BSPNode& operator=(const BSPNode&) = delete;
    ZR_POOLED
};
static_assert(sizeof(BSPNode) <= 56, "BSPNode must stay compact");
// The largest search mark a node holds.
const int BSP_SEARCHMARK_MOST = (1 << 26) - 1;

// Counts tree changes, for what keeps a copy of a tree (the hit queries'
// compact copy of the level tree, the level's drawn copy). Making or
// deleting a node counts by itself; code that changes a node in place (a
// leaf's kind, a plane, its polygons) calls BSPTreeChanged.
extern unsigned long long bsptreechanges;
inline void BSPTreeChanged() {
    bsptreechanges++;
}
// Says that the changes since bsptreechanges was `before` were made to the
// tree under root (the same node before and after) by a merge that set
// hitstale on every node of the tree on its way down to what it changed:
// an unmarked node kept its subtree as it was. The hit queries' copy then
// makes again only the marked nodes and the new ones. The drawn copy reads
// drawstale, set with hitstale and also on the way down to every leaf whose
// polygons changed (BSPFacePush, BSPRebuildBrep); tesselcsg's carve tells
// it with LevelDrawDataChangedAlong.
void BSPTreeChangedAlong(const BSPNode* root, unsigned long long before);

// ---------------------------------------------------------------- compiling

// Compiles a tree from polygons (normals pointing out of the solid). The
// cell becomes the root's; kind (UNDER or OVER) is the kind of the single
// leaf made for an empty list. Reorders faces (by ascending area) but neither
// takes nor changes the polygons. The tree has cells on every node and no
// boundary polygons.
BSPNode* BSPCompile(List<BrepFace*>& faces, Convex* cell, int kind);

// Cost of partitioning faces inside cell by the plane (normal, dist); lower
// is better. Weighs the face counts on each side against the volumes of the
// two halves of the cell; falls back to counts when the cell is empty.
float PlaneCost(List<BrepFace*>& faces, const float3& normal, float dist, Convex* cell);

// ------------------------------------------------ cells, boundary polygons

// Appends one outward polygon per face of c, in face order (material 0).
void ConvexFaces(const Convex* c, List<BrepFace*>& faces);
// Appends one inward-facing polygon per face of c, last face first.
void ConvexFacesInward(const Convex* c, List<BrepFace*>& faces);

// Gives node the cell (owned, replacing any it had) and its descendants the
// crops of it down the tree.
void BSPAssignCells(BSPNode* node, Convex* cell);
// Makes the subtree at node lean: deletes the cells of node and every node
// below it but the solid leaves. For a whole tree, call it on the root's
// children, so the root keeps its cell.
void BSPDropSpareCells(BSPNode* node);
// Files face (ownership passes) or its pieces into the solid leaves below
// node; pieces reaching empty leaves are deleted, and so are slivers of
// fewer than three corners.
void BSPFacePush(BSPNode* node, BrepFace* face);
// Walks a polygon down the tree from node, cut at every plane it crosses; a
// polygon on a plane goes to the side it faces away from (the solid it
// bounds), or with WALK_COPLANAR_FACED to the side it faces. Each piece is
// handed with the leaf it reaches (null for a missing child) to reach, which
// takes it. Of the two pieces of a cut, the under one is walked first unless
// WALK_OVER_FIRST; the order is the order the pieces reach their leaves.
// With WALK_KEEP_SOLID or WALK_KEEP_EMPTY, reach deletes every piece but
// those reaching a leaf of that kind, and a piece that would reach another
// kind of leaf (or a missing child) straight from a cut is not made.
// WALK_MARK_DRAWN sets drawstale on every node the polygon passes and on
// the leaves it reaches, as BSPFacePush does.
enum {
    WALK_OVER_FIRST = 1,
    WALK_COPLANAR_FACED = 2,
    WALK_KEEP_SOLID = 4,
    WALK_KEEP_EMPTY = 8,
    WALK_MARK_DRAWN = 16,
};
typedef void (*FaceReach)(BSPNode* leaf, BrepFace* piece, void* data);
void BSPWalkFace(BSPNode* node, BrepFace* face, int how, FaceReach reach, void* data);
// Builds the boundary polygons of a tree with cells (or a lean one) from its
// empty cells and gives them the material and texture mapping of the source
// polygons they lie in. The sources are only read.
void BSPExtractBrep(BSPNode* root, List<BrepFace*>& sources);
// Gives every solid leaf whose cell reaches into the box [lo, hi] the
// boundary polygons that extraction would give it: one polygon for each
// stretch of its cell's sides that borders an empty leaf, facing into it.
// The polygons that lay in the leaf's sides are replaced, their surfaces
// (material, texture mapping) passed on to the new ones that lie in them;
// polygons elsewhere in the leaf stay. Only the sides reaching into the box
// are made again: the box holds all that changed, so a side beyond it
// borders what it bordered and keeps its polygons.
void BSPRebuildBrep(BSPNode* root, const float3& lo, const float3& hi);
// A solid leaf with more boundary polygons than this is split in two, its
// halves again while crowded, at most BSP_SPLIT_MOST_LEVELS deep (so a carve
// deepens the tree by a known bound).
const int BSP_LEAF_MOST_POLYGONS = 32;
const int BSP_SPLIT_MOST_LEVELS = 16;
// Splits every solid leaf with a cell reaching into the box [lo, hi] that
// holds more than BSP_LEAF_MOST_POLYGONS polygons: the leaf becomes a node
// whose plane, square to an axis, crosses its cell, over two solid leaves
// with the halves of the cell and of the polygons, split again while
// crowded. The solid and its surface stay as they were. Marks the way down
// to each split leaf as a merge marks its way (hitstale); true when any
// leaf was split. tesselcsg only: tesselbsp splits nothing, as its hit
// queries take a leaf on an over side for empty.
bool BSPSplitCrowdedLeaves(BSPNode* root, const float3& lo, const float3& hi);

// ----------------------------------------------------------- transforms

// Levels of nodes from the root to the deepest leaf, a missing child counted
// as a leaf: 0 for no tree, 1 for a single leaf. The stored trees' readers
// take at most LEVEL_MAX_TREE_DEPTH (bsp/levelreader.h).
int BSPLevels(const BSPNode* node);

// Deep copy (cells and boundary polygons included); null copies to null.
BSPNode* BSPCopy(const BSPNode* node);
// Moves every plane, cell and boundary polygon by offset; texture fields
// stay as they are.
void BSPTranslate(BSPNode* node, const float3& offset);
// Scales every plane, cell and boundary polygon about the origin by s;
// texture fields stay as they are.
void BSPScale(BSPNode* node, float s);

// --------------------------------------------------------------- merging
// Every node of the trees passed in must have a cell, or the trees be lean. The trees are
// consumed: their nodes are reused in the result or deleted. A null tree
// stands for no tree and yields the other one. The result's cells tile b's
// root cell: where a piece of a takes the place of one of b's leaves, its
// cells are cropped again from that leaf's cell, so a small tree (a carving
// shape, whose cells end at its own cube) merged into a large one leaves no
// region without a cell.

// Splits a tree by a plane into the part under it and the part over it
// (either may come back null), splitting cells and boundary polygons.
void BSPPartition(BSPNode* node, const float3& normal, float dist, BSPNode** under, BSPNode** over);
// Solid where a or b is solid; built on b's structure. Boundary polygons
// are carried along but not brought up to date.
BSPNode* BSPUnion(BSPNode* a, BSPNode* b);
// Solid where both are solid; built on b's structure. Boundary polygons of
// both trees survive where they bound the common solid; around the solid
// that b loses, the boundary is rebuilt (BSPRebuildBrep), so that a carve
// leaves each polygon there once, however often it is repeated, and the
// leaves there that became crowded are split (BSPSplitCrowdedLeaves).
BSPNode* BSPIntersect(BSPNode* a, BSPNode* b);

#if TESSEL_CSG
// Non-zero: the intersection may descend a without splitting it when b's
// cell lies wholly on one side of a's plane. Registered by the program.
extern int bspmergeallowswap;
#endif

// -------------------------------------------------------------- bevelling
#if TESSEL_BSP
// Non-zero: a level load bevels the level tree as its last step.
extern int bevelbsptree;
// Adds axis-aligned bevel planes below every solid leaf whose cell lacks a
// face in that direction, so that hit queries meet the cell's extent.
void BSPBevel(BSPNode* node);
#endif
