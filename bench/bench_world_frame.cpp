// The world's share of a frame without drawing: picking (button up), the
// player walking, the physics step, the player's collision and the camera
// holder, in the shell's order, on the carved pillar room with 100 boxes.
// The boxes start in the air; "settle" times the first 300 frames (falling,
// bouncing, coming to rest), "rest" the frames after that.
#include "bsp/area.h"
#include "bsp/cutters.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"
#include "platform/zrclock.h"
#include "tests/scenes/carving_scene.h"
#include "world/zrcamera.h"
#include "world/zrcamholder.h"
#include "world/zrobjcontrol.h"
#include "world/worldshutdown.h"
#include "world/zrobject.h"
#include "world/zrpick.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

const int kBoxes = 100;
const int kSettleFrames = 300;

// The level of the carving scene after its first 20 carves, the player, the
// camera with its holder and the boxes on a grid clear of the pillars.
void BuildScene() {
    FreeWorldBodies();
    delete maincamera;
    area.Clear();
    MakeCutterShapes();
    area.bsp = carving::BuildLevel();
    for (int k = 1; k <= 20; k++)
        carving::MakeCarve(k);
    maincamera = new Camera("camera");
    CamHolderCreate();
    player = nullptr;
    int made = 0;
    for (int i = 0; i < 12 && made < kBoxes; i++) {
        for (int j = 0; j < 12 && made < kBoxes; j++) {
            float x = -8.25f + 1.5f * i, y = -8.25f + 1.5f * j;
            bool nearPillar = false;
            for (const float3& p : carving::kPillars)
                if (std::fabs(x - p.x) < 1.1f && std::fabs(y - p.y) < 1.1f) nearPillar = true;
            if (nearPillar || (std::fabs(x) < 1.0f && std::fabs(y - 1) < 1.0f)) continue;
            Polyhedron* shape =
                BoxPolyhedron(float3(-0.5f, -0.3f, -0.1f), float3(0.5f, 0.3f, 0.1f));
            KeepShape(shape);
            RigidBody* b = new RigidBody("box", shape);
            b->position = float3(x, y, 1.0f + 0.4f * (float)((i + j) % 5));
            b->orientation = YawPitchRoll(17.0f * (float)made, 5.0f * (float)(made % 7), 0);
            UpdateWorldGeometry(b);
            made++;
        }
    }
    FixDeltaT = 0.02f;
    DeltaT = 0.02f;
    GlobalTime = 0;
}

// One world frame; the player walks in a slow circle.
void Frame(int frame) {
    Camera* cam = maincamera;
    float3 start = cam->position;
    DragUpdate(0, start, start - cam->orientation.ZAxis() * 100.0f);
    moveforward = 1;
    moveturn = (frame / 50) % 2 ? 2.0f : -1.0f;
    PlayerMove();
    PhysicsStep();
    PlayerCollide();
    CamHolderUpdate();
    GlobalTime += DeltaT;
}

int Awake() {
    int n = 0;
    for (int i = 0; i < bodies.num; i++)
        n += bodies[i]->dynamic && bodies[i]->rest <= dead;
    return n;
}

void BM_WorldFrameSettle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BuildScene();
        state.ResumeTiming();
        for (int f = 0; f < kSettleFrames; f++)
            Frame(f);
    }
    state.counters["frames"] = kSettleFrames;
    state.counters["awake_after"] = Awake();
}
BENCHMARK(BM_WorldFrameSettle)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorldFrameRest(benchmark::State& state) {
    BuildScene();
    int f = 0;
    for (; f < kSettleFrames; f++)
        Frame(f);
    for (auto _ : state)
        Frame(f++);
    state.counters["awake"] = Awake();
    state.counters["bodies"] = bodies.num;
}
BENCHMARK(BM_WorldFrameRest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    FreeWorldBodies();
    delete maincamera;
    maincamera = nullptr;
    area.Clear();
    return 0;
}
