#!/usr/bin/env bash
# Builds the level-file fuzz target with clang and runs it.
#   tools/fuzz/run.sh [seconds] [csg|bsp|wad] [build dir]
# (default 180 s, the csg state, build-fuzz; wad fuzzes the texture
# collections' reader, seeded with small WADs that make_wad_seeds.py writes)
# The csg state's level target also carves (mode 6); both states save and
# load back what they loaded (modes 3, 5, 6). The corpus starts from the
# committed levels and BSP files and the inputs kept under
# tests/data/fuzz-found; crashes are left as crash-* files in the build
# directory. Keep one that is fixed under tests/data/fuzz-found (the whole
# input, mode byte first): the test build replays every file there through
# the level target's checks in both states (FuzzReplay).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-180}"
state="${2:-csg}"
build="${3:-$root/build-fuzz}"

cmake -S "$root/tools/fuzz" -B "$build" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_SANITIZE=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
if [ "$state" = wad ]; then
    cmake --build "$build" -j"$jobs" --target fuzz_wad
    mkdir -p "$build/corpus-wad"
    python3 "$root/tools/fuzz/make_wad_seeds.py" "$build/corpus-wad"
    cd "$build"
    exec ./fuzz_wad -max_total_time="$seconds" -max_len=65536 -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 corpus-wad
fi
cmake --build "$build" -j"$jobs" --target fuzz_levelfiles_$state

# Seeds: each file once per reader, the reader chosen by the first byte;
# the small levels also moved far from the origin, and carved (mode 6: the
# number of carves, four bytes a carve, then the file).
corpus="$build/corpus-$state"
mkdir -p "$corpus"
moved() { # the level with every corner of its polyhedron blocks moved by $2
    awk -v d="$2" 'n > 0 && NF >= 3 { printf "%.9g %.9g %.9g\n", $1 + d, $2 + d, $3 + d; n--; next }
        { n = (tolower($1) == "verts" && NF >= 2) ? $2 : 0; print }' "$1"
}
carves=('\x04\x00\x80\x80\x64\xff\x3c\xc8\x32\x80\x00\x28\x96\x5a\xc8\x00\xc8'
    '\x0f\x00\x40\x40\x30\xff\x80\x20\x60\x80\xff\x70\x90\x20\x30\x00\x40\x60\x60\xff\xa0\x00\x10\x80\x20\x01\x00\x7f\xf0\xfe\xfe\x02\x10\x80\x80\x00\xff\x33\x66\x99\x40\xcc\x00\x11\x80\x44\x88\xff\x20\x00\xc0\x30\x50\xff\xff\x00\x08\x10\x20\xff\x40')
for f in "$root"/data/*.area "$root"/tests/data/*.area "$root"/tests/data/*/*.area \
    "$root"/tests/data/*.bsp; do
    [ -f "$f" ] || continue
    base="$(basename "$f")"
    for mode in 0 1 2 3; do
        { printf "\\x0$mode"; cat "$f"; } >"$corpus/seed-$mode-$base"
    done
    [ "$(wc -c <"$f")" -lt 3000 ] && [[ "$f" == *.area ]] || continue
    for d in 400 100000; do
        { printf '\x03'; moved "$f" "$d"; } >"$corpus/seed-3-$d-$base"
    done
    for k in 0 1; do
        { printf '\x06'; printf "${carves[$k]}"; cat "$f"; } >"$corpus/seed-6-$k-$base"
        { printf '\x06'; printf "${carves[$k]}"; moved "$f" 400; } >"$corpus/seed-6-$k-400-$base"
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
cp "$root"/tests/data/fuzz-found/* "$corpus/"

cd "$build"
# Small inputs keep the whole AreaLoad quick; a slow input is a hang.
./fuzz_levelfiles_$state -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -dict="$root/tools/fuzz/levelfiles.dict" \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
