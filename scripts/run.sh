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
if [ $# -eq 0 ]; then
    set -- --headless --frames 100 --exec "echo $program is running"
fi
exec "$root/build/bin/$program" "$@"
