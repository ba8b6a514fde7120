#include "world/meshfile.h"

#include "bsp/levelreader.h"
#include "core/zrparse.h"
#include "geometry/polyhedron.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct MeshFace {
    int v[3];
    int t[3];
    int m;
    int line;
};

struct MeshBlock {
    std::vector<float3> verts;
    std::vector<float3> tverts;
    std::vector<MeshFace> faces;
};

// A list whose keyword the cursor has just passed: a count and exactly that
// many lines, or lines up to "endlist" (consumed) or the end of the file.
template <class Element> bool ReadList(LevelReader& r, const char* what, Element element) {
    int n;
    if (r.TryInt(&n)) {
        if (n < 0) {
            r.Fail("%s count %d is negative", what, n);
            return false;
        }
        for (int i = 0; i < n; i++) {
            if (!r.NextLine()) {
                r.Fail("file ends after %d of %d %s", i, n, what);
                return false;
            }
            if (!element()) return false;
        }
        return true;
    }
    while (r.NextLine()) {
        if (FirstWordEquals("endlist")) {
            SkipWord();
            return true;
        }
        if (!element()) return false;
    }
    return true;
}

bool ReadPoint(LevelReader& r, float3* v, const char* what) {
    return r.Float(&v->x, what) && r.Float(&v->y, what) && r.Float(&v->z, what);
}

bool ReadBlock(LevelReader& r, MeshBlock& b) {
    while (r.NextLine()) {
        if (FirstWordEquals("endnode")) return true;
        bool ok = true;
        if (FirstWordEquals("verts")) {
            SkipWord();
            ok = ReadList(r, "vertices", [&] {
                float3 v;
                if (!ReadPoint(r, &v, "vertex coordinate")) return false;
                b.verts.push_back(v);
                return true;
            });
        } else if (FirstWordEquals("tverts")) {
            SkipWord();
            ok = ReadList(r, "texture vertices", [&] {
                float3 t;
                if (!ReadPoint(r, &t, "texture coordinate")) return false;
                b.tverts.push_back(t);
                return true;
            });
        } else if (FirstWordEquals("faces")) {
            SkipWord();
            ok = ReadList(r, "faces", [&] {
                MeshFace f;
                int s;
                f.line = r.line;
                if (!r.Int(&f.v[0], "face vertex") || !r.Int(&f.v[1], "face vertex") ||
                    !r.Int(&f.v[2], "face vertex") || !r.Int(&s, "face smoothing group") ||
                    !r.Int(&f.t[0], "face texture vertex") ||
                    !r.Int(&f.t[1], "face texture vertex") ||
                    !r.Int(&f.t[2], "face texture vertex") || !r.Int(&f.m, "face material"))
                    return false;
                b.faces.push_back(f);
                return true;
            });
        }
        if (!ok) return false;
    }
    return true;
}

// Indices must lie inside the lists read: a mesh is never read out of bounds.
bool CheckBlock(LevelReader& r, const MeshBlock& b) {
    int nv = (int)b.verts.size();
    int nt = b.tverts.empty() ? 1 : (int)b.tverts.size();
    for (const MeshFace& f : b.faces) {
        for (int i = 0; i < 3; i++) {
            if (f.v[i] < 0 || f.v[i] >= nv) {
                r.FailAt(f.line, "face vertex index %d out of range (%d vertices)", f.v[i], nv);
                return false;
            }
            if (f.t[i] < 0 || f.t[i] >= nt) {
                r.FailAt(f.line, "face texture vertex index %d out of range (%d texture vertices)",
                         f.t[i], nt);
                return false;
            }
        }
        if (f.m < 0) {
            r.FailAt(f.line, "face material %d is negative", f.m);
            return false;
        }
    }
    return true;
}

Polyhedron* MakePolyhedron(const MeshBlock& b) {
    Polyhedron* p = new Polyhedron();
    for (const float3& v : b.verts)
        p->vertices.Add(v);
    for (const float3& t : b.tverts)
        p->tverts.Add(t);
    if (p->tverts.num == 0) p->tverts.Add(float3(0, 0, 0));
    for (const MeshFace& mf : b.faces) {
        Face* f = new Face();
        f->group = p;
        for (int i = 0; i < 3; i++) {
            f->vertex.Add(mf.v[i]);
            f->tverts.Add(mf.t[i]);
        }
        f->material = mf.m;
        p->face.Add(f);
        f->ComputePlane();
        f->ComputeArea();
    }
    return p;
}

} // namespace

Polyhedron* ReadMeshFile(const char* file, const char* keyword, bool* opened, bool* found,
                         char* message) {
    message[0] = 0;
    *found = false;
    *opened = PushInputFile(file);
    if (!*opened) return nullptr;
    LevelReader r(file);
    MeshBlock last;
    while (!r.Failed() && r.NextLine()) {
        if (!FirstWordEquals(keyword)) continue;
        MeshBlock b;
        if (!ReadBlock(r, b) || !CheckBlock(r, b)) break;
        last = std::move(b);
        *found = true;
    }
    PopInputFile();
    if (r.Failed()) {
        std::snprintf(message, MESHFILE_MESSAGE_SIZE, "%s", r.Message());
        return nullptr;
    }
    if (!*found) return nullptr;
    return MakePolyhedron(last);
}
