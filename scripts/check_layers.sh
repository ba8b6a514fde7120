#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The folders depend
# one way, each only on those before it:
#   core, console, geometry, platform, bsp, physics, world, programs
# (console is the registry every module registers its names in, so geometry
# may include it and it includes no geometry). The physics does not use the
# machine either: it includes no platform, its clock is handed in. A call
# upward goes through a hook that the higher folder installs.
# The machine is one implementation of two: only platform/sdl/ includes SDL
# or OpenAL, or anything of platform/sdl/; the rest of the platform includes
# no GL either (the folders that draw do).
# Usage: check_layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
order=(core console geometry platform bsp physics world programs)
declare -A rank
for i in "${!order[@]}"; do
    rank[${order[$i]}]=$i
done
# Folders below a folder that it still must not include.
declare -A shunned=([physics]="platform")

bad=0
for folder in "${order[@]}"; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        included="$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$rest")"
        top="${included%%/*}"
        [ -n "${rank[$top]+set}" ] || continue
        if ((rank[$top] > rank[$folder])); then
            echo "${file#"$root"/}:$line: $folder/ includes $included from $top/, a folder above it"
            bad=1
        elif [[ " ${shunned[$folder]:-} " == *" $top "* ]]; then
            echo "${file#"$root"/}:$line: $folder/ includes $included from $top/, which it does without"
            bad=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.cpp' --include='*.h' \
        "$root/$folder" || true)
done
# The machine's own libraries, and where they may be included.
while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    included="$(sed -E 's/.*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<<"$rest")"
    relative="${file#"$root"/}"
    [[ "$relative" == platform/sdl/* ]] && continue
    case "$included" in
    SDL2/* | SDL.h | AL/* | platform/sdl/*)
        echo "$relative:$line: includes $included, which only the SDL machine (platform/sdl/) does"
        ;;
    GL/*)
        [[ "$relative" == platform/* ]] || continue
        echo "$relative:$line: includes $included: the platform draws only in its SDL machine (platform/sdl/)"
        ;;
    *) continue ;;
    esac
    bad=1
done < <(for folder in "${order[@]}"; do
    [ -d "$root/$folder" ] || continue
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.cpp' --include='*.h' \
        "$root/$folder" || true
done)
if ((bad)); then
    echo "folders depend one way: ${order[*]}"
    exit 1
fi
echo "folders depend one way: ${order[*]}"
