#!/usr/bin/env bash
# Installs what is missing, builds tesselcsg and runs it in data/, where its
# configuration script, levels and sounds are. Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)"
cd "$root/data"
program="${TESSEL_PROGRAM:-tesselcsg}"
# Without a display there is no window to open: run a short headless session.
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: running $program headless for 100 frames" >&2
    set -- --headless --frames 100 --exec "AreaLoad hall.area" --at 100 "echo $program ran 100 frames"
fi
exec "$root/build/bin/$program" "$@"
