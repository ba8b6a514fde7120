// The drawn copy against one made whole, for the tests that carve a level
// and check that the patched copy is the copy a whole one would be.
#include "bsp/drawncopy.h"

#if TESSEL_CSG

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "geometry/brepface.h"

#include <cstdio>

namespace {

// Walks both copies in step, a node before its children, and returns the first mismatch, or an
// empty string when there is none. Node, face and point indices are never compared with each
// other, since a patched copy reuses freed places and numbers them differently.
std::string Difference(const DrawnTree& a, int ia, const DrawnTree& b, int ib,
                       const std::string& path) {
    // A negative index has no node to read: it is a missing child, or it carries the counts of a
    // subtree without faces, so equal values mean equal counts.
    if (ia < 0 || ib < 0)
        return ia == ib ? "" : path + ": a node in one copy, another or none in the other";
    const DrawnNode &na = a.nodes[ia], &nb = b.nodes[ib];
    const BSPNode &ta = *a.from[ia], &tb = *b.from[ib];
    if (na.isleaf != nb.isleaf || !(ta.normal == tb.normal) || ta.dist != tb.dist ||
        na.count != nb.count || na.abovenodes != nb.abovenodes ||
        na.aboveunfaced != nb.aboveunfaced)
        return path + ": the nodes differ";
    // The summaries' bounds are grid steps, which mean the same box only if origin and step agree
    // too.
    const DrawnSummary sa = DrawnSummaryOf(a, ia), sb = DrawnSummaryOf(b, ib);
    if (!std::equal(sa.lo, sa.lo + 3, sb.lo) || !std::equal(sa.hi, sa.hi + 3, sb.hi) ||
        !(a.boxorigin == b.boxorigin) || a.boxstep != b.boxstep || sa.nodes != sb.nodes ||
        sa.faces != sb.faces || sa.unfaced != sb.unfaced)
        return path + ": the subtrees' boxes or counts differ";
    for (int k = 0; k < na.count; k++) {
        const DrawnFace &fa = a.faces.items[na.first + k], &fb = b.faces.items[nb.first + k];
        const std::string at = path + " polygon " + std::to_string(k);
        // Surfaces are read from the tree's own polygons through from, so a face filed under the
        // wrong node shows here.
        const BrepFace &ta = DrawnSurface(a, ia, k), &tb = DrawnSurface(b, ib, k);
        const BrepSurface &sa = ta.Surface(), &sb = tb.Surface();
        if (sa.material != sb.material || !(ta.normal == tb.normal) ||
            !(sa.ugradient == sb.ugradient) || !(sa.vgradient == sb.vgradient) ||
            !(sa.uvoffset == sb.uvoffset) || !(DrawnCentroid(a, fa) == DrawnCentroid(b, fb)))
            return at + ": surface differs";
        if (DrawnCount(fa) != DrawnCount(fb))
            return at + ": " + std::to_string(DrawnCount(fa)) + " drawn corners against " +
                   std::to_string(DrawnCount(fb));
        for (int j = 0; j < DrawnCount(fa); j++) {
            // Compared by position and in order: the same outline begun at another corner counts
            // as different.
            const float3 &p = a.points.point[a.ids.items[DrawnFirst(fa) + j]].at,
                         &q = b.points.point[b.ids.items[DrawnFirst(fb) + j]].at;
            if (p == q) continue;
            char text[160];
            std::snprintf(text, sizeof text, " corner %d: %.7g %.7g %.7g against %.7g %.7g %.7g", j,
                          p.x, p.y, p.z, q.x, q.y, q.z);
            return at + text;
        }
    }
    // The path grows by a letter per level: "root uo" is the over child of the root's under child.
    std::string d = Difference(a, na.under, b, nb.under, path + "u");
    return d.empty() ? Difference(a, na.over, b, nb.over, path + "o") : d;
}

} // namespace

std::string DrawnCopyAgainstWhole() {
    // This must come before the whole copy: making that clears the tree's drawstale marks, and a
    // patch made afterwards would keep changed nodes as they were.
    UpdateDrawnTree(drawn, area.bsp);
    DrawnTree whole;
    // A copy never made before takes the MakeWhole path.
    UpdateDrawnTree(whole, area.bsp);
    return Difference(drawn, area.bsp ? drawn.top : -1, whole, area.bsp ? whole.top : -1, "root ");
}

#endif
