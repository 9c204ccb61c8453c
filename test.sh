#!/usr/bin/env bash
# Builds everything (Release, into build/) and runs every test, the window tests included.
# CELLPAINT_WERROR=ON (set by CI) turns warnings into errors; JOBS=n limits the parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh" test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_TESTS=ON \
    -DCELLPAINT_WERROR="${CELLPAINT_WERROR:-OFF}" >/dev/null
cmake --build "$root/build" -j "${JOBS:-$(nproc)}"
"$root/tools/run-tests.sh" "$root/build"
