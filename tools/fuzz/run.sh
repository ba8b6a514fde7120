#!/usr/bin/env bash
# Builds the level-file fuzz target with clang and runs it.
#   tools/fuzz/run.sh [seconds] [csg|bsp|wad] [build dir]
# (default 180 s, the csg state, build-fuzz; wad fuzzes the texture
# collections' reader, seeded with small WADs that make_wad_seeds.py writes)
# The corpus starts from the committed levels and BSP files; crashes are
# left as crash-* files in the build directory (turn them into regression
# inputs under tests/data/).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-180}"
state="${2:-csg}"
build="${3:-$root/build-fuzz}"

cmake -S "$root/tools/fuzz" -B "$build" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_SANITIZE=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
if [ "$state" = wad ]; then
    cmake --build "$build" -j"$(nproc)" --target fuzz_wad
    mkdir -p "$build/corpus-wad"
    python3 "$root/tools/fuzz/make_wad_seeds.py" "$build/corpus-wad"
    cd "$build"
    exec ./fuzz_wad -max_total_time="$seconds" -max_len=65536 -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 corpus-wad
fi
cmake --build "$build" -j"$(nproc)" --target fuzz_levelfiles_$state

# Seeds: each file once per reader, the reader chosen by the first byte.
corpus="$build/corpus-$state"
mkdir -p "$corpus"
for f in "$root"/data/*.area "$root"/tests/data/*.area "$root"/tests/data/*/*.area \
    "$root"/tests/data/*.bsp; do
    [ -f "$f" ] || continue
    base="$(basename "$f")"
    for mode in 0 1 2 3; do
        { printf "\\x0$mode"; cat "$f"; } >"$corpus/seed-$mode-$base"
    done
done

# Brush maps, for the map reader and MapLoad.
for f in "$root"/tools/fuzz/maps/*.map; do
    [ -f "$f" ] || continue
    base="$(basename "$f")"
    for mode in 4 5; do
        { printf "\\x0$mode"; cat "$f"; } >"$corpus/seed-$mode-$base"
    done
done

cd "$build"
# Small inputs keep the whole AreaLoad quick; a slow input is a hang.
./fuzz_levelfiles_$state -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -dict="$root/tools/fuzz/levelfiles.dict" \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
