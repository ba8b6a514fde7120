#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Safe to run again: packages already present are not touched.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtest-dev libbenchmark-dev
    libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
    libopenal-dev libalut-dev libjpeg62-turbo-dev
    xvfb xdotool
)
# The benchmarks' peer libraries and Node, only on request ("install-deps.sh bench"):
# neither the programs nor the tests need them.
if [ "${1:-}" = "bench" ]; then
    packages+=(libbullet-dev libembree-dev)
    # Manifold's peer runs in Node with npm's manifold-3d. A node already on
    # the path, from wherever it came, is kept as it is.
    command -v node >/dev/null || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
