#!/usr/bin/env bash
# Builds the benchmarks (Release, TESSEL_BENCH=ON) in build-bench/ and prints
# the workload lines: W1 physics pile, W2 CSG carving, W3 segment queries,
# each followed by its peer library's program when that was built (W2's,
# Manifold, runs in Node when node and npm are there), and W5 the carving
# soak.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
# The build's packages and the peer libraries (Bullet, Embree, Node).
bash "$root/scripts/install-deps.sh" bench >&2
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" >&2

# The level loads write their trees to the working directory: keep them
# in the build folder.
cd "$build"

# Every workload is single-threaded: engine and peers all run on one core
# (the last), so that none is moved between cores while it is timed.
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "$(($(nproc) - 1))")
fi

# W2's peer, Manifold: its WebAssembly build from npm, run by Node on the
# holes and carves that dump_cutter_shapes writes.
manifold_peer() {
    local dir="$build/manifold"
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        echo "# peer_manifold_carving: not in this build"
        return
    fi
    mkdir -p "$dir"
    cp "$root/bench/package.json" "$root/bench/package-lock.json" "$dir/"
    if ! npm ci --prefix "$dir" --no-audit --no-fund --ignore-scripts --loglevel=error >&2; then
        echo "# peer_manifold_carving: manifold-3d did not install"
        return
    fi
    "$build/bin/dump_cutter_shapes" >"$dir/carves.txt"
    "${pin[@]}" node "$root/bench/peer_manifold_carving.mjs" "$dir/carves.txt" "$dir" | grep -E '^(W[0-9]|#)'
}

echo "# $(uptime)"
# Engine and peer back to back, so that both meet the same load.
for program in bench_physics_pile peer_bullet_pile bench_carving peer_manifold_carving \
    bench_segments peer_embree_segments bench_soak; do
    binary="$build/bin/$program"
    if [ "$program" = peer_manifold_carving ]; then
        manifold_peer
    elif [ -x "$binary" ]; then
        # The workload lines and their comments; other figures stay out.
        "${pin[@]}" "$binary" | grep -E '^(W[0-9]|#)'
    elif [[ "$program" == peer_* ]]; then
        echo "# $program: not in this build"
    else
        echo "# $program missing from the build" >&2
        exit 1
    fi
done
