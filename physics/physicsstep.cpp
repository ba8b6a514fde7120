// The frame's physics, in a fixed order: every dynamic body takes its time
// step, then every pair of bodies is tested and answered, then every dynamic
// body is swept against the level. Creation order decides who goes first.

#include "physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

static void SleepTogether(const Separator* sep) {
    RigidBody* a = sep->object1;
    RigidBody* b = sep->object2;
    if ((a->rest > dead) == (b->rest > dead)) return;
    RigidBody* awake = a->rest > dead ? b : a;
    if (AsGoodAsAsleep(awake) && sep->contactcount > 0 &&
        PhysicsTime() - sep->lastcontact <= timeToGoBallistic)
        PutToRest(awake);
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

// One pair's turn (a is body i): both must collide, not both be frozen, and
// their spheres meet. Returns whether a response ran (and so may have moved
// a body).
static bool TestPair(int i, RigidBody* a, RigidBody* b) {
    if (!a->collide || !b->collide) return false;
    if (a->rest > dead && b->rest > dead) return false;
    if (!SpheresMeet(a, b)) return false;
    float3 point, normal;
    Separator* sep = PairRecord(i, a, b);
    SleepTogether(sep);
    if (a->rest > dead && b->rest > dead) return false;
    if (!SeparatorContact(sep, &point, &normal)) return false;
    // The normal points from object 2 of the pair's record towards object 1,
    // which may be b and a.
    BodyImpulse(sep->object1, sep->object2, point, normal);
    // Let the cache see the pose after the response.
    SeparatorContact(sep, nullptr, nullptr);
    return true;
}

// Every pair (i, j), i < j, in creation order, from pair (fi, fj) on.
static void AllPairsFrom(int fi, int fj) {
    for (int i = fi; i < bodies.num; i++)
        for (int j = (i == fi ? fj : i + 1); j < bodies.num; j++)
            TestPair(i, bodies[i], bodies[j]);
}

// The pair loop visits every pair in creation order, but only pairs whose
// spheres meet and of which one body is awake do anything. The candidates
// are found by a sweep along x with every sphere grown by SLACK; a response
// moves bodies (the nudge), so while no body has moved further than SLACK
// since the sweep, no pair outside the candidates can meet. Should one move
// further, or a frozen body wake, the loop goes on over all remaining
// pairs: the outcome is that of the plain loop either way.
static const float SLACK = 0.1f;

namespace {
struct SweepEntry {
    float lo, hi;
    int index;
};
} // namespace

static std::vector<SweepEntry> sweep;
static std::vector<std::pair<int, int>> candidates;
static std::vector<int> firstof; // candidates of body i: firstof[i] .. firstof[i + 1]
static std::vector<int> partners;
static std::vector<int> sweepnext;
static std::vector<float3> sweptfrom;
static std::vector<char> frozenatsweep;

static bool MovedTooFar(int i) {
    float3 d = bodies[i]->position - sweptfrom[i];
    return !(dot(d, d) <= SLACK * SLACK);
}

static bool Frozen(const RigidBody* b) {
    return b->rest > dead;
}

int pairsweep = 1;

static void PairTests() {
    if (!pairsweep) {
        AllPairsFrom(0, 1);
        return;
    }
    int n = bodies.num;
    sweep.clear();
    candidates.clear();
    sweptfrom.resize(n);
    frozenatsweep.resize(n);
    int awake = 0;
    for (int i = 0; i < n; i++) {
        const RigidBody* b = bodies[i];
        sweptfrom[i] = b->position;
        frozenatsweep[i] = Frozen(b);
        // A sphere without a finite place or size never meets another.
        if (!b->collide || !std::isfinite(b->position.x) || !std::isfinite(b->position.y) ||
            !std::isfinite(b->position.z) || !std::isfinite(b->radius))
            continue;
        float r = b->radius + SLACK;
        sweep.push_back({b->position.x - r, b->position.x + r, i});
        if (!Frozen(b)) awake++;
    }
    // Two frozen bodies are never tested: a pile asleep costs no pair work.
    if (awake == 0) return;
    std::sort(sweep.begin(), sweep.end(), [](const SweepEntry& a, const SweepEntry& b) {
        return a.lo < b.lo || (a.lo == b.lo && a.index < b.index);
    });
    for (size_t k = 0; k < sweep.size(); k++) {
        const RigidBody* a = bodies[sweep[k].index];
        for (size_t m = k + 1; m < sweep.size() && sweep[m].lo <= sweep[k].hi; m++) {
            const RigidBody* b = bodies[sweep[m].index];
            if (Frozen(a) && Frozen(b)) continue;
            float3 d = a->position - b->position;
            float r = a->radius + b->radius + 2 * SLACK;
            if (dot(d, d) > r * r) continue;
            int i = std::min(sweep[k].index, sweep[m].index);
            int j = std::max(sweep[k].index, sweep[m].index);
            candidates.push_back({i, j});
        }
    }
    // Into creation order: by first body (counting), then each body's few
    // partners by index.
    firstof.assign(n + 1, 0);
    for (const auto& c : candidates)
        firstof[c.first + 1]++;
    for (int i = 0; i < n; i++)
        firstof[i + 1] += firstof[i];
    partners.resize(candidates.size());
    sweepnext.assign(firstof.begin(), firstof.end() - 1);
    for (const auto& c : candidates)
        partners[sweepnext[c.first]++] = c.second;

    for (int i = 0; i < n; i++) {
        int* first = partners.data() + firstof[i];
        int* last = partners.data() + firstof[i + 1];
        std::sort(first, last);
        for (int* p = first; p < last; p++) {
            int j = *p;
            if (!TestPair(i, bodies[i], bodies[j])) continue;
            // A contact may wake a frozen body, whose pairs with other
            // frozen bodies are no candidates.
            bool woke = (frozenatsweep[i] && !Frozen(bodies[i])) ||
                        (frozenatsweep[j] && !Frozen(bodies[j]));
            if (woke || MovedTooFar(i) || MovedTooFar(j)) {
                AllPairsFrom(i, j + 1);
                return;
            }
        }
    }
}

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
    for (int i = 0; i < bodies.num; i++)
        if (bodies[i]->dynamic) Integrate(bodies[i]);

    PairTests();

    // A frozen body that nothing moved this frame sweeps no motion: it
    // cannot meet the level it lay clear of.
    for (int i = 0; i < bodies.num; i++) {
        RigidBody* b = bodies[i];
        if (!b->dynamic) continue;
        if (Frozen(b) && b->position == b->oldposition && b->orientation == b->oldorientation)
            continue;
        LevelContacts(b);
    }
    for (int i = 0; i < bodies.num; i++)
        if (bodies[i]->dynamic) KeepFinite(bodies[i]);
}
