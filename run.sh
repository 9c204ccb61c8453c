#!/usr/bin/env bash
# Builds the editor (Release, into build/) and starts it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_TESTS=OFF >/dev/null
cmake --build "$root/build" --target cellpaint -j "$(nproc)"
exec "$root/build/cellpaint" "$@"
