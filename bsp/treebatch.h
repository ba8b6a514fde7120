// The tree pass's polygons gathered into vertex arrays and drawn in a few
// calls. Mesa's software renderers take each glBegin/glEnd fan as a draw of
// its own, with the fixed cost of one, and each change of texture between
// draws costs as much again; gathered, the polygons that share a texture go
// in one glDrawElements.
//
// Sorted, a batch keeps one bucket a texture, the polygons in each in the
// order they came: for opaque drawing, where the depth test makes the order
// of the polygons invisible. The buckets are cut into slices of growing
// size in that order, so that polygons handed in near to far are still
// drawn about so and the depth test turns away what they hide before it is
// textured. Unsorted, a bucket is a run of consecutive
// polygons with the same texture and the order stays as handed in, as
// blending needs. Either way the triangles and their corners' order are
// those of the fans handed in, and the pixels those the fans drew.
#pragma once

#include <vector>

struct TreeBatch {
    struct Vertex {
        float x, y, z; // position
        float u, v;    // texture coordinates
        float r, g, b, a;
    };
    // Indices count from the bucket's first vertex: each draw hands the GL
    // only the vertices of its bucket.
    struct Bucket {
        unsigned int texture = 0;
        std::vector<Vertex> vertices;
        std::vector<unsigned int> indices;
    };
    bool sorted = false;
    std::vector<Bucket> buckets; // the first `used` are this frame's; the rest keep their memory
    int used = 0;
    // Sorted: the buckets from slice on take the polygons; those before
    // are drawn first. Polygons in this slice and in all before it.
    int slice = 0;
    int slicepolygons = 0, polygons = 0;
};

// Empties the batch, keeping its memory for the next frame.
void BatchClear(TreeBatch* batch, bool sorted);
// Adds a polygon of n corners drawn as a fan about a centre: fan holds the
// centre, then the n corners in order; the triangles are the centre's with
// corners j and j + 1 (the last with the first), as GL_TRIANGLE_FAN makes
// them.
void BatchFan(TreeBatch* batch, unsigned int texture, const TreeBatch::Vertex* fan, int n);
// Draws the buckets in order, each with its texture bound, through the
// current GL state (GL 1.1 client arrays, handed back as they were).
void BatchDraw(const TreeBatch& batch);
