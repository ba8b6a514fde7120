// The frame's physics, in a fixed order: every dynamic body takes its time
// step, then every pair of bodies is tested and answered, then every dynamic
// body is swept against the level. Creation order decides who goes first.

#include "physics/pairgrid.h"
#include "physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

// Whether the bounding spheres of two bodies meet.
static bool SpheresMeet(const RigidBody* a, const RigidBody* b) {
    float3 d = a->position - b->position;
    float r = a->radius + b->radius;
    return dot(d, d) <= r * r;
}

// When one of two bodies in contact has fallen asleep, the other, past
// begindeath, touching it within the last timeToGoBallistic and slower than
// a resting body everywhere (no point of it moving faster), goes to sleep
// with it rather than counting on alone: the longer a body rests, the
// shorter its steps and the rarer its contacts, so the last stretch of
// counting takes seconds, and a pile settled late would still be counting
// long after its neighbours froze.
static bool AsGoodAsAsleep(const RigidBody* b) {
    if (b->rest <= begindeath) return false;
#if TESSEL_CSG
    float speed = magnitude(b->momentum * b->massinv);
#else
    float speed = magnitude(b->momentum);
#endif
    return speed <= RESTING_SPEED && magnitude(b->spin) * b->radius <= RESTING_SPEED;
}

// Returns whether it did (both bodies are frozen then).
static bool SleepTogether(const Separator* sep) {
    RigidBody* a = sep->object1;
    RigidBody* b = sep->object2;
    if ((a->rest > dead) == (b->rest > dead)) return false;
    RigidBody* awake = a->rest > dead ? b : a;
    if (!(AsGoodAsAsleep(awake) && sep->contactcount > 0 &&
          PhysicsTime() - sep->lastcontact <= timeToGoBallistic))
        return false;
    PutToRest(awake);
    return true;
}

// The records of body i's pairs met so far, by the other body: a body
// touches a few others, and a short list is quicker to search than all the
// records. Dropped whenever records are freed.
static std::vector<std::vector<std::pair<const RigidBody*, Separator*>>> pairrecords;
static int pairrecordsof = -1; // separatorsremoved when they were made

static Separator* PairRecord(int i, RigidBody* a, RigidBody* b) {
    if (pairrecordsof != separatorsremoved) {
        pairrecords.clear();
        pairrecordsof = separatorsremoved;
    }
    if ((int)pairrecords.size() < bodies.num) pairrecords.resize(bodies.num);
    std::vector<std::pair<const RigidBody*, Separator*>>& mine = pairrecords[i];
    for (const auto& r : mine)
        if (r.first == b) return r.second;
    Separator* sep = FindSeparator(a, b);
    mine.push_back({b, sep});
    return sep;
}

// Whether the bodies' boxes lie apart along some axis (a NaN never does).
static bool BoundsApart(const RigidBody* a, const RigidBody* b) {
    for (int k = 0; k < 3; k++)
        if (a->boundshi[k] < b->boundslo[k] || b->boundshi[k] < a->boundslo[k]) return true;
    return false;
}

// One pair's turn (a is body i): both must collide, not both be frozen, and
// their spheres meet. Returns whether a response ran (and so may have moved
// a body) or a body was put to sleep.
static bool TestPair(int i, RigidBody* a, RigidBody* b) {
    if (!a->collide || !b->collide) return false;
    if (a->rest > dead && b->rest > dead) return false;
    if (!SpheresMeet(a, b)) return false;
    // Two awake bodies whose boxes are apart do not touch: the spheres of
    // thin bodies in a pile meet far more often than the bodies do. Their
    // record is left as it is; its separating plane is brought up to date
    // once the boxes meet, which their margin makes a step or so before the
    // bodies do. A pair with a frozen body still looks at its record, which
    // may put the other to sleep.
    if (a->rest <= dead && b->rest <= dead && BoundsApart(a, b)) return false;
    float3 point, normal;
    Separator* sep = PairRecord(i, a, b);
    if (SleepTogether(sep)) return true;
    if (!SeparatorContact(sep, &point, &normal)) return false;
    // The normal points from object 2 of the pair's record towards object 1,
    // which may be b and a.
    BodyImpulse(sep->object1, sep->object2, point, normal);
    // Let the cache see the pose after the response.
    SeparatorContact(sep, nullptr, nullptr);
    return true;
}

// Every pair (i, j), i < j, in creation order.
static void AllPairs() {
    for (int i = 0; i < bodies.num; i++)
        for (int j = i + 1; j < bodies.num; j++)
            TestPair(i, bodies[i], bodies[j]);
}

// The pair loop visits every pair in creation order, but only pairs whose
// spheres meet and of which one body is awake do anything, and of those
// with both awake only the ones whose boxes meet. The candidates are the
// pairs whose spheres, each grown by SLACK, met when the grid was made
// (and, both awake, their boxes grown by twice SLACK); a response moves
// bodies (the nudge), so while no body has moved further than SLACK from
// its anchor, no pair outside the candidates can meet. Should one move
// further, a frozen body wake (its pairs with frozen bodies were left out)
// or an awake one fall asleep (its pairs with awake ones whose boxes were
// apart were), the body is anchored again where it is and its pairs still
// to come are added: the outcome is that of the plain loop either way.
// The grid is made after the bodies' steps, so the slack only has to cover
// the nudges of one pair loop, which are small: a wider one gives more
// candidates that turn out apart.
static const float SLACK = 0.02f;
// Candidates ahead whose bodies are fetched, and, half as far, whose
// vertex and face arrays are (their bodies are in the cache by then).
static const int AHEAD = 8;

namespace {
// The pair search's state, kept from step to step for its memory.
struct PairSearch {
    PairGrid grid;
    std::vector<std::pair<int, int>> found;
    std::vector<int> firstof; // candidates of body i: partners[firstof[i] .. firstof[i + 1])
    std::vector<int> partners;
    std::vector<int> fill;
    std::vector<int> near;
    // Pairs added after a body was anchored again, in creation order.
    std::set<std::pair<int, int>> added;
};
} // namespace

static PairSearch search;

int pairsweep = 1;

static bool Frozen(const RigidBody* b) {
    return b->rest > dead;
}

// Whether body k left the reach its anchor allows, woke from a sleep the
// grid took it to be in, or fell asleep since (the grid left out its pairs
// with awake bodies whose boxes were apart, which the pair test passes by
// only while both are awake).
static bool Astray(int k) {
    int a = search.grid.anchorof[k];
    if (a < 0) return false;
    const PairGrid::Anchor& an = search.grid.anchors[a];
    if (an.frozen != Frozen(bodies[k])) return true;
    float3 d = bodies[k]->position - an.centre;
    return !(dot(d, d) <= SLACK * SLACK);
}

// Whether (i, j) is among the candidates of body i.
static bool Candidate(int i, int j) {
    const int* first = search.partners.data() + search.firstof[i];
    const int* last = search.partners.data() + search.firstof[i + 1];
    return std::binary_search(first, last, j) || search.added.count({i, j});
}

// Body k anchored again; its pairs after (i, j) that are not candidates yet
// become ones.
static void Reanchor(int k, int i, int j) {
    search.near.clear();
    PairGridReanchor(search.grid, k, search.near);
    for (int m : search.near) {
        std::pair<int, int> p(std::min(k, m), std::max(k, m));
        if (p <= std::make_pair(i, j) || Candidate(p.first, p.second)) continue;
        search.added.insert(p);
    }
}

static void PairTests() {
    if (!pairsweep) {
        AllPairs();
        return;
    }
    int n = bodies.num;
    PairSearch& s = search;
    PairGridBuild(s.grid, SLACK);
    // Two frozen bodies are never tested: a pile asleep costs no pair work.
    if (s.grid.awake == 0) return;
    s.found.clear();
    s.added.clear();
    PairGridPairs(s.grid, s.found);
    // Into creation order: by first body (counting), then each body's few
    // partners by index.
    s.firstof.assign(n + 1, 0);
    for (const auto& c : s.found)
        s.firstof[c.first + 1]++;
    for (int i = 0; i < n; i++)
        s.firstof[i + 1] += s.firstof[i];
    s.partners.resize(s.found.size());
    s.fill.assign(s.firstof.begin(), s.firstof.end() - 1);
    for (const auto& c : s.found)
        s.partners[s.fill[c.first]++] = c.second;
    for (int i = 0; i < n; i++)
        std::sort(s.partners.begin() + s.firstof[i], s.partners.begin() + s.firstof[i + 1]);

    for (int i = 0; i < n; i++) {
        // Body i's candidates from the grid and those added since, merged.
        int p = s.firstof[i], last = s.firstof[i + 1];
        for (;;) {
            int j = p < last ? s.partners[p] : n;
            bool fromadded =
                !s.added.empty() && s.added.begin()->first == i && s.added.begin()->second < j;
            if (fromadded) {
                j = s.added.begin()->second;
                s.added.erase(s.added.begin());
            } else if (p < last) {
                p++;
            } else {
                break;
            }
            // The bodies a few candidates ahead are fetched from memory
            // while this pair is worked out: in a large pile they are rarely
            // still in the cache. Their arrays are known only once the body
            // is in the cache, so they are fetched later, nearer their turn:
            // waiting for the body here would stall.
            if (p + AHEAD < (int)s.partners.size()) {
                const RigidBody* ahead = bodies[s.partners[p + AHEAD]];
                __builtin_prefetch(&ahead->position);
                __builtin_prefetch(&ahead->worldverts);
            }
            if (p + AHEAD / 2 < (int)s.partners.size()) {
                const RigidBody* near = bodies[s.partners[p + AHEAD / 2]];
                __builtin_prefetch(near->worldverts.element);
                __builtin_prefetch(near->faces.element);
            }
            if (!TestPair(i, bodies[i], bodies[j])) continue;
            if (Astray(i)) Reanchor(i, i, j);
            if (Astray(j)) Reanchor(j, i, j);
        }
    }
}

static const int LEVEL_AHEAD = 4; // bodies fetched ahead in the level sweep

static bool Finite(const float3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
static bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The last guard: a body whose step went non-finite (from values set on
// the console that no check foresaw, a momentum of 1e38 say) goes back to
// its pose before the step, at rest, and the user is told once. A nan left
// in place would spread to every body it touches.
static void KeepFinite(RigidBody* b) {
    if (Finite(b->position) && Finite(b->orientation) && Finite(b->momentum) &&
        Finite(b->rotation) && Finite(b->spin))
        return;
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "physics: body %s went non-finite and was put back at rest\n",
                     b->name);
    told = true;
    bool before = Finite(b->oldposition) && Finite(b->oldorientation);
    b->position = before ? b->oldposition : float3(0, 0, 0);
    b->orientation = before ? b->oldorientation : Quaternion();
    PutToRest(b);
}

void PhysicsStep() {
    IntegrateBodies();
    PairTests();

    // A frozen body that nothing moved this frame sweeps no motion: it
    // cannot meet the level it lay clear of. The sweep of a body moves only
    // that body, so each is checked for non-finite values right after its
    // own.
    for (int i = 0; i < bodies.num; i++) {
        // A large pile is rarely still in the cache: the next bodies are
        // fetched while this one is swept.
        if (i + LEVEL_AHEAD < bodies.num) PrefetchBody(bodies[i + LEVEL_AHEAD]);
        RigidBody* b = bodies[i];
        if (!b->dynamic) continue;
        if (!(Frozen(b) && b->position == b->oldposition && b->orientation == b->oldorientation))
            LevelContacts(b);
        KeepFinite(b);
    }
}
