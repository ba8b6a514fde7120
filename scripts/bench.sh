#!/usr/bin/env bash
# Builds the benchmarks (Release, TESSEL_BENCH=ON) in build-bench/ and prints
# the workload lines: W1 physics pile, W2 CSG carving, W3 segment queries,
# each followed by its peer library's program when that was built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
# The build's packages and the peer libraries (Bullet, Embree).
bash "$root/scripts/install-deps.sh" bench >&2
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" >&2

# The level loads write their trees to the working directory: keep them
# in the build folder.
cd "$build"
echo "# $(uptime)"
# Engine and peer back to back, so that both meet the same load.
for program in bench_physics_pile peer_bullet_pile bench_carving bench_segments \
    peer_embree_segments; do
    binary="$build/bin/$program"
    if [ -x "$binary" ]; then
        # The workload lines and their comments; other figures stay out.
        "$binary" | grep -E '^(W[0-9]|#)'
    elif [[ "$program" == peer_* ]]; then
        echo "# $program: not in this build"
    else
        echo "# $program missing from the build" >&2
        exit 1
    fi
done
