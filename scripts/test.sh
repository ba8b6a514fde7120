#!/usr/bin/env bash
# Installs what is missing, builds the tests (sanitizers and checks on) and
# runs every one of them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
jobs="$(nproc)"
# -O1 with line tables only: the sanitized build of both engine states stays
# quick on two cores, and reports still name file and line.
cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DTESSEL_TESTS=ON -DTESSEL_SANITIZE=ON -DTESSEL_CHECKS=ON >/dev/null
cmake --build "$root/build-test" -j"$jobs"
cd "$root/build-test"

# The window tests need a display: start a virtual one unless there is one.
if [ -z "${DISPLAY:-}" ]; then
    displayfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true; rm -f "$displayfile"' EXIT
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$displayfile")"
fi
ctest --output-on-failure -j"$jobs" --timeout 600
