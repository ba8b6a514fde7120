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

# Every workload is single-threaded: each engine program runs pinned to the
# core that was idlest over the last second (from /proc/stat), and its peer
# right after it on the same core, so that both meet the same load and
# neither is moved between cores while it is timed. Node gets that core and
# the next idlest: its runtime has helper threads beside the one that works.
idlest_cores() {
    local before after
    before="$(grep '^cpu[0-9]' /proc/stat)"
    sleep 1
    after="$(grep '^cpu[0-9]' /proc/stat)"
    printf '%s\n%s\n' "$before" "$after" | awk '{
        idle = $5 + $6; total = 0
        for (i = 2; i <= NF; i++) total += $i
        core = substr($1, 4)
        if (core in idle0) print core, (total > total0[core] ? (idle - idle0[core]) / (total - total0[core]) : 0)
        else { idle0[core] = idle; total0[core] = total }
    }' | sort -k2,2gr | awk '{print $1}'
}
pin=()
pin2=()
choose_cores() {
    if ! command -v taskset >/dev/null || [ ! -r /proc/stat ]; then
        return
    fi
    local cores
    cores=($(idlest_cores))
    pin=(taskset -c "${cores[0]}")
    pin2=(taskset -c "${cores[0]},${cores[1]:-${cores[0]}}")
    echo "# core ${cores[0]}, the idlest, for the engine and its peer; ${pin2[2]} for a peer in Node"
}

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
    "${pin2[@]}" node "$root/bench/peer_manifold_carving.mjs" "$dir/carves.txt" "$dir" | grep -E '^(W[0-9]|#)'
}

echo "# $(uptime)"
# Engine and peer back to back, so that both meet the same load.
for program in bench_physics_pile peer_bullet_pile bench_carving peer_manifold_carving \
    bench_segments peer_embree_segments bench_maploading bench_soak; do
    binary="$build/bin/$program"
    [[ "$program" == bench_* ]] && choose_cores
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
