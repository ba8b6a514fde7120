#include "bsp/treebatch.h"

#include "platform/glcheck.h"

#include <GL/gl.h>

#include <algorithm>

void BatchClear(TreeBatch* batch, bool sorted) {
    for (int i = 0; i < batch->used; i++) {
        batch->buckets[i].vertices.clear();
        batch->buckets[i].indices.clear();
    }
    batch->used = 0;
    batch->sorted = sorted;
    batch->slice = 0;
    batch->slicepolygons = batch->polygons = 0;
}

// Polygons in the first slice; each later one holds as many as all before
// it, so a frame has few slices (few draws), the near ones small.
static constexpr int kFirstSlice = 256;

// The bucket a polygon of texture goes in: the last one when it has that
// texture, else (sorted) the one of this slice that has, else a new one.
static TreeBatch::Bucket& BucketOf(TreeBatch* batch, unsigned int texture) {
    if (batch->sorted) {
        const int before = batch->polygons - batch->slicepolygons; // in the slices before
        if (batch->slicepolygons >= std::max(kFirstSlice, before)) {
            batch->slice = batch->used;
            batch->slicepolygons = 0;
        }
        batch->polygons++;
        batch->slicepolygons++;
    }
    if (batch->used > batch->slice && batch->buckets[batch->used - 1].texture == texture)
        return batch->buckets[batch->used - 1];
    if (batch->sorted)
        for (int i = batch->slice; i < batch->used; i++)
            if (batch->buckets[i].texture == texture) return batch->buckets[i];
    if (batch->used == (int)batch->buckets.size()) batch->buckets.emplace_back();
    TreeBatch::Bucket& b = batch->buckets[batch->used++];
    b.texture = texture;
    return b;
}

void BatchFan(TreeBatch* batch, unsigned int texture, const TreeBatch::Vertex* fan, int n) {
    if (n <= 0) return;
    TreeBatch::Bucket& b = BucketOf(batch, texture);
    const unsigned int centre = (unsigned int)b.vertices.size();
    b.vertices.insert(b.vertices.end(), fan, fan + n + 1);
    for (int j = 0; j < n; j++)
        b.indices.insert(b.indices.end(), {centre, centre + 1 + j, centre + 1 + (j + 1) % n});
}

void BatchDraw(const TreeBatch& batch) {
    if (batch.used == 0) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    const GLsizei stride = sizeof(TreeBatch::Vertex);
    for (int i = 0; i < batch.used; i++) {
        const TreeBatch::Bucket& b = batch.buckets[i];
        const TreeBatch::Vertex* v = b.vertices.data();
        glVertexPointer(3, GL_FLOAT, stride, &v->x);
        glTexCoordPointer(2, GL_FLOAT, stride, &v->u);
        glColorPointer(4, GL_FLOAT, stride, &v->r);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawElements(GL_TRIANGLES, (GLsizei)b.indices.size(), GL_UNSIGNED_INT, b.indices.data());
    }
    GL_CHECK(glPopClientAttrib());
}
